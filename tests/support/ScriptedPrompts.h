#pragma once

#include "foundation/dialogs/SelectFontDlg.h" // TFontSettings
#include "foundation/dialogs/UserPrompts.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <optional>

enum TPromptKind {
    pkOpenFileName,
    pkSaveFileName,
    pkChooseFolder,
    pkInputText,
    pkConfirm,
    pkShowError,
    pkShowInfo,
    pkSelectColor,
    pkSelectFont,
    pkPrintDialog,
    pkPrinterSetup
};

// One question as the program put it.
struct TAskedPrompt {
    TPromptKind Kind = pkOpenFileName;
    QWidget *Parent = nullptr;
    QString Title;          // the title, or the caption of a question or message
    QString Dir;            // file questions: the start; the folder picker: its start
    QString Home;           // the folder picker's home
    QString Filter;
    QString SelectedFilter;
    QString Proposed;
    QString DefaultSuffix;
    QString Text;           // the message, or the label of the input line
    QPoint Pos;
    TColor Color = 0;       // the colour offered
    TFontSettings Font;     // the font offered
    int PitchAndFamily = 0;
    const QPrinter *Printer = nullptr;
    std::optional<int> PageCount;
};

// Answers the program's questions from a script, in the order queued, and records each one.
// Installed for its lifetime. A question the script does not expect next (none left, or of
// another kind) fails the running test, naming the question, and is answered as cancelled;
// answers never asked for fail the test when the script ends.
class TScriptedPrompts : public TUserPrompts
{
public:
    TScriptedPrompts();
    ~TScriptedPrompts() override;

    // An empty name or folder, or no colour or font, is the user's cancel.
    void ExpectOpenFileName(const QString &answer);
    void ExpectSaveFileName(const QString &answer);
    void ExpectChooseFolder(const QString &answer);
    void ExpectInputText(const QString &answer);
    void ExpectConfirm(bool yes);
    void ExpectShowError();
    void ExpectShowInfo();
    void ExpectSelectColor(std::optional<TColor> answer);
    void ExpectSelectFont(std::optional<TFontSettings> answer);
    void ExpectPrintDialog(bool ok);
    void ExpectPrinterSetup(bool ok);

    // The questions answered so far, oldest first.
    const QList<TAskedPrompt> &Asked() const { return m_asked; }
    // The last one; a test failure when none came.
    TAskedPrompt Last() const;
    int Pending() const { return int(m_script.size()); }
    // The messages (or labels) of the questions of one kind, in order.
    QStringList Texts(TPromptKind kind) const;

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

private:
    struct TAnswer {
        TAnswer(TPromptKind kind, const QString &text) : Kind(kind), Text(text) {}
        TAnswer(TPromptKind kind, bool ok) : Kind(kind), Ok(ok) {}
        TPromptKind Kind;
        QString Text;
        bool Ok = false;
        std::optional<TColor> Color;
        std::optional<TFontSettings> Font;
    };
    // The queued answer for this question, or nothing (the test has failed).
    std::optional<TAnswer> take(const TAskedPrompt &asked);
    static TAskedPrompt fileAsked(TPromptKind kind, const TFileQuestion &question);

    TScopedPrompts m_scope;
    QList<TAnswer> m_script;
    QList<TAskedPrompt> m_asked;
};
