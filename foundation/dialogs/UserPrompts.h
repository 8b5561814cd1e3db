#pragma once

#include "foundation/dialogs/StyleUtils.h" // TColor

#include <QPoint>
#include <QString>

#include <optional>

class QPrinter;
class QWidget;
struct TFontSettings;
struct TMsgText;

// A question for a file name. The filter has Qt's form: "Keyboard layout (*.key);;all (*)".
struct TFileQuestion {
    TFileQuestion(QWidget *parent, const QString &title, const QString &dir, const QString &filter)
        : Parent(parent), Title(title), Dir(dir), Filter(filter)
    {
    }

    QWidget *Parent = nullptr;
    QString Title;
    QString Dir;            // the start folder, or a file in it
    QString Filter;
    QString SelectedFilter; // the filter offered first; empty: the first one
    QString Proposed;       // save: the name offered
    QString DefaultSuffix;  // added to a typed name that has none
};

// The questions units put to the user. The program answers them with its dialogs
// (TDialogPrompts); tests install scripted answers instead.
class TUserPrompts
{
public:
    virtual ~TUserPrompts() = default;

    // An existing file; empty when cancelled.
    virtual QString OpenFileName(const TFileQuestion &question) = 0;
    // A file to write; empty when cancelled. The dialog does not ask about overwriting: callers do.
    virtual QString SaveFileName(const TFileQuestion &question) = 0;
    // A folder, starting at start; home is the folder the picker offers as its home. Empty when cancelled.
    virtual QString ChooseFolder(const QString &title, const QString &start, const QString &home) = 0;
    // One line of text, asked at the mouse; empty when cancelled.
    virtual QString InputText(const QString &title, const QString &label) = 0;
    // Yes or no at pos; true for yes.
    virtual bool Confirm(QPoint pos, const QString &caption, const TMsgText &text) = 0;
    // Messages centred on the main window.
    virtual void ShowError(const TMsgText &text) = 0;
    virtual void ShowInfo(const TMsgText &text) = 0;
    // The colour and font pickers at pos with the program's custom colours; false on cancel,
    // the value changed only on OK. pitchAndFamily filters the fonts (bit 0: fixed pitch).
    virtual bool SelectColor(QPoint pos, const QString &title, TColor &color) = 0;
    virtual bool SelectFont(QPoint pos, int pitchAndFamily, TFontSettings &font) = 0;
    // The print dialog; a page count limits the page range to 1..count. True on OK.
    virtual bool PrintDialog(QWidget *parent, QPrinter &printer, std::optional<int> pageCount) = 0;
    // The printer choice without printing. True on OK.
    virtual bool PrinterSetup(QWidget *parent, QPrinter &printer, const QString &title) = 0;
};

// The program's prompts: Qt's file and print dialogs (never the platform's own), the folder
// picker, the input line, the message boxes and the colour and font pickers.
class TDialogPrompts : public TUserPrompts
{
public:
    QString OpenFileName(const TFileQuestion &question) override;
    QString SaveFileName(const TFileQuestion &question) override;
    QString ChooseFolder(const QString &title, const QString &start, const QString &home) override;
    QString InputText(const QString &title, const QString &label) override;
    bool Confirm(QPoint pos, const QString &caption, const TMsgText &text) override;
    void ShowError(const TMsgText &text) override;
    void ShowInfo(const TMsgText &text) override;
    bool SelectColor(QPoint pos, const QString &title, TColor &color) override;
    bool SelectFont(QPoint pos, int pitchAndFamily, TFontSettings &font) override;
    bool PrintDialog(QWidget *parent, QPrinter &printer, std::optional<int> pageCount) override;
    bool PrinterSetup(QWidget *parent, QPrinter &printer, const QString &title) override;
};

// The prompts in use: the program's dialogs unless others are installed.
TUserPrompts &Prompts();

// Installs prompts while it lives (tests); the ones before come back after it.
class TScopedPrompts
{
public:
    explicit TScopedPrompts(TUserPrompts &prompts);
    ~TScopedPrompts();
    TScopedPrompts(const TScopedPrompts &) = delete;
    TScopedPrompts &operator=(const TScopedPrompts &) = delete;

private:
    TUserPrompts *m_previous;
};
