#pragma once

#include <QObject>

#include <memory>

class QAction;
class QPrinter;
class TMainWindowServices;
class TPageFormatDialog;

// Printing of the active document: the print command in the file menu, the printer choice
// and the page settings under Preferences > "&Printer".
class TPrintCommands : public QObject
{
    Q_OBJECT

public:
    explicit TPrintCommands(TMainWindowServices &services);
    ~TPrintCommands() override;

    // The three commands and their menu places; they stay disabled until the start is through
    // (SelectPrinter).
    void Install();
    // At the end of the window's start: the commands are on, and the printer is chosen when it
    // is first needed (asking for the printers loads the system's print support): the stored
    // printer, else the system's default; none (no queue) a PDF file printer.
    void SelectPrinter();
    // The printer in use, chosen now when still to be chosen (nullptr until the start is
    // through); tests hand one in.
    QPrinter *Printer();
    void SetPrinter(QPrinter *printer);
    // Made when first needed.
    TPageFormatDialog *PageDialog();

    void ActionPrintExecute();
    void ActionPrintSetupExecute();
    void ActionPrintLayoutExecute();

private:
    void choosePrinter();

    TMainWindowServices &m_services;
    QAction *m_print = nullptr;
    QAction *m_setup = nullptr;
    QAction *m_layout = nullptr;
    std::unique_ptr<QPrinter> m_ownPrinter;
    QPrinter *m_printer = nullptr;
    bool m_choosePrinter = false;
    TPageFormatDialog *m_pageDialog = nullptr;
};
