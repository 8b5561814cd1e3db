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

    // The three commands, their menu places and the page settings dialog; the commands stay
    // disabled until a printer is chosen.
    void Install();
    // At the end of the window's start: the stored printer, else the system's default; none
    // (no queue) a PDF file printer.
    void SelectPrinter();
    // The printer in use (nullptr when none is installed); tests hand one in.
    QPrinter *Printer() const { return m_printer; }
    void SetPrinter(QPrinter *printer);
    TPageFormatDialog *PageDialog() const { return m_pageDialog; }

    void ActionPrintExecute();
    void ActionPrintSetupExecute();
    void ActionPrintLayoutExecute();

private:
    TMainWindowServices &m_services;
    QAction *m_print = nullptr;
    QAction *m_setup = nullptr;
    QAction *m_layout = nullptr;
    std::unique_ptr<QPrinter> m_ownPrinter;
    QPrinter *m_printer = nullptr;
    TPageFormatDialog *m_pageDialog = nullptr;
};
