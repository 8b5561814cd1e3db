/*
 * Matches the questions put to the prompts interface against a queue of expected answers. The
 * Expect calls append to m_script; each question method packs its arguments into a TAskedPrompt
 * and passes it to take(), which checks the kind at the head of the queue, records the question in
 * m_asked and removes the answer. The method then turns that answer into its own return type, and
 * a missing answer reads as a cancel. An answer therefore has to be queued before the code under
 * test asks.
 */
#include "support/ScriptedPrompts.h"
#include "foundation/MsgDialogs.h"

#include <QTest>

namespace {

const char *kindName(TPromptKind kind)
{
    // There is no default branch, so a compiler can warn when a new kind has no name here; "?" is
    // left for values outside the enum.
    switch (kind) {
    case pkOpenFileName: return "OpenFileName";
    case pkSaveFileName: return "SaveFileName";
    case pkChooseFolder: return "ChooseFolder";
    case pkInputText: return "InputText";
    case pkConfirm: return "Confirm";
    case pkShowError: return "ShowError";
    case pkShowInfo: return "ShowInfo";
    case pkSelectColor: return "SelectColor";
    case pkSelectFont: return "SelectFont";
    case pkPrintDialog: return "PrintDialog";
    case pkPrinterSetup: return "PrinterSetup";
    }
    return "?";
}

QString describe(const TAskedPrompt &asked)
{
    QString d = QString::fromLatin1(kindName(asked.Kind));
    // Empty parts are skipped: a Confirm with title "Quit", text "Save?" and no folder reads
    // Confirm "Quit" "Save?".
    for (const QString &part : {asked.Title, asked.Text, asked.Dir})
        if (!part.isEmpty())
            d += QStringLiteral(" \"") + part + u'"';
    return d;
}

void fail(const QString &message)
{
    // The reported position is this line, not the test's, so the message must identify the
    // question by itself. Unlike the QFAIL macro, the call does not make the caller return.
    QTest::qFail(qPrintable(message), __FILE__, __LINE__);
}

} // namespace

TScriptedPrompts::TScriptedPrompts() : m_scope(*this) {}

TScriptedPrompts::~TScriptedPrompts()
{
    // A test that has failed may have stopped before its remaining questions; a second message
    // about them would only distract from the first.
    if (m_script.isEmpty() || QTest::currentTestFailed())
        return;
    QStringList left;
    for (const TAnswer &a : std::as_const(m_script))
        left << QString::fromLatin1(kindName(a.Kind));
    fail(QStringLiteral("Scripted prompts: these answers were never asked for: ") + left.join(QStringLiteral(", ")));
}

// The QString parameter matters: a bare string literal passed to TAnswer would convert to bool and
// choose the constructor that sets Ok, leaving Text empty.
void TScriptedPrompts::ExpectOpenFileName(const QString &answer) { m_script.append(TAnswer(pkOpenFileName, answer)); }
void TScriptedPrompts::ExpectSaveFileName(const QString &answer) { m_script.append(TAnswer(pkSaveFileName, answer)); }
void TScriptedPrompts::ExpectChooseFolder(const QString &answer) { m_script.append(TAnswer(pkChooseFolder, answer)); }
void TScriptedPrompts::ExpectInputText(const QString &answer) { m_script.append(TAnswer(pkInputText, answer)); }
void TScriptedPrompts::ExpectConfirm(bool yes) { m_script.append(TAnswer(pkConfirm, yes)); }
// The true is only a filler, since ShowError() ignores the answer; the entry serves to be ticked
// off in its turn.
void TScriptedPrompts::ExpectShowError() { m_script.append(TAnswer(pkShowError, true)); }
void TScriptedPrompts::ExpectShowInfo() { m_script.append(TAnswer(pkShowInfo, true)); }
void TScriptedPrompts::ExpectSelectColor(std::optional<TColor> answer)
{
    // Ok merely mirrors whether a colour is present; SelectColor() decides by Color alone.
    TAnswer a(pkSelectColor, answer.has_value());
    a.Color = answer;
    m_script.append(a);
}
void TScriptedPrompts::ExpectSelectFont(std::optional<TFontSettings> answer)
{
    TAnswer a(pkSelectFont, answer.has_value());
    a.Font = answer;
    m_script.append(a);
}
void TScriptedPrompts::ExpectPrintDialog(bool ok) { m_script.append(TAnswer(pkPrintDialog, ok)); }
void TScriptedPrompts::ExpectPrinterSetup(bool ok) { m_script.append(TAnswer(pkPrinterSetup, ok)); }

TAskedPrompt TScriptedPrompts::Last() const
{
    if (m_asked.isEmpty()) {
        // The failure does not end the test function, so a default record follows, whose Kind
        // reads pkOpenFileName.
        fail(QStringLiteral("Scripted prompts: no question was asked"));
        return {};
    }
    return m_asked.constLast();
}

QStringList TScriptedPrompts::Texts(TPromptKind kind) const
{
    QStringList texts;
    for (const TAskedPrompt &asked : m_asked)
        if (asked.Kind == kind)
            texts << asked.Text;
    return texts;
}

// Both failures return before either list changes, so a wrong question is not recorded and uses up
// no answer. With Confirm and ShowInfo queued, a ShowInfo question fails, Confirm stays at the
// head, and a Confirm asked next is still answered.
std::optional<TScriptedPrompts::TAnswer> TScriptedPrompts::take(const TAskedPrompt &asked)
{
    // This has to come first, as constFirst() needs a non-empty list.
    if (m_script.isEmpty()) {
        fail(QStringLiteral("Scripted prompts: unexpected question ") + describe(asked));
        return std::nullopt;
    }
    if (m_script.constFirst().Kind != asked.Kind) {
        fail(QStringLiteral("Scripted prompts: question ") + describe(asked) + QStringLiteral(", but the script expects ")
             + QString::fromLatin1(kindName(m_script.constFirst().Kind)));
        return std::nullopt;
    }
    m_asked.append(asked);
    return m_script.takeFirst();
}

TAskedPrompt TScriptedPrompts::fileAsked(TPromptKind kind, const TFileQuestion &question)
{
    TAskedPrompt asked;
    asked.Kind = kind;
    // Parent remains a plain pointer, to be followed only while that widget lives; the strings are
    // copies.
    asked.Parent = question.Parent;
    asked.Title = question.Title;
    asked.Dir = question.Dir;
    asked.Filter = question.Filter;
    asked.SelectedFilter = question.SelectedFilter;
    asked.Proposed = question.Proposed;
    asked.DefaultSuffix = question.DefaultSuffix;
    return asked;
}

QString TScriptedPrompts::OpenFileName(const TFileQuestion &question)
{
    const auto answer = take(fileAsked(pkOpenFileName, question));
    // A scripted cancel and a failed question both give the caller an empty name; only the failure
    // marks the test.
    return answer ? answer->Text : QString();
}

QString TScriptedPrompts::SaveFileName(const TFileQuestion &question)
{
    const auto answer = take(fileAsked(pkSaveFileName, question));
    return answer ? answer->Text : QString();
}

QString TScriptedPrompts::ChooseFolder(const QString &title, const QString &start, const QString &home)
{
    TAskedPrompt asked;
    asked.Kind = pkChooseFolder;
    asked.Title = title;
    asked.Dir = start;
    asked.Home = home;
    const auto answer = take(asked);
    return answer ? answer->Text : QString();
}

QString TScriptedPrompts::InputText(const QString &title, const QString &label)
{
    TAskedPrompt asked;
    asked.Kind = pkInputText;
    asked.Title = title;
    // The label is stored in Text so that Texts(pkInputText) can list it.
    asked.Text = label;
    const auto answer = take(asked);
    return answer ? answer->Text : QString();
}

bool TScriptedPrompts::Confirm(QPoint pos, const QString &caption, const TMsgText &text)
{
    TAskedPrompt asked;
    asked.Kind = pkConfirm;
    asked.Pos = pos;
    // The explicit caption wins; with an empty one and a text.caption of "Print", the recorded
    // title is "Print".
    asked.Title = caption.isEmpty() ? text.caption : caption;
    asked.Text = text.message;
    const auto answer = take(asked);
    return answer && answer->Ok;
}

void TScriptedPrompts::ShowError(const TMsgText &text)
{
    TAskedPrompt asked;
    asked.Kind = pkShowError;
    asked.Title = text.caption;
    asked.Text = text.message;
    take(asked);
}

void TScriptedPrompts::ShowInfo(const TMsgText &text)
{
    TAskedPrompt asked;
    asked.Kind = pkShowInfo;
    asked.Title = text.caption;
    asked.Text = text.message;
    take(asked);
}

bool TScriptedPrompts::SelectColor(QPoint pos, const QString &title, TColor &color)
{
    TAskedPrompt asked;
    asked.Kind = pkSelectColor;
    asked.Pos = pos;
    asked.Title = title;
    // Recorded before the answer is applied, so the record keeps the colour offered and not the
    // one chosen.
    asked.Color = color;
    const auto answer = take(asked);
    // The first test covers a failed question, the second a scripted cancel; either way the
    // caller's colour stays untouched.
    if (!answer || !answer->Color)
        return false;
    color = *answer->Color;
    return true;
}

bool TScriptedPrompts::SelectFont(QPoint pos, int pitchAndFamily, TFontSettings &font)
{
    TAskedPrompt asked;
    asked.Kind = pkSelectFont;
    asked.Pos = pos;
    asked.Font = font;
    asked.PitchAndFamily = pitchAndFamily;
    const auto answer = take(asked);
    // As with the colour, font is overwritten only when the script supplies one.
    if (!answer || !answer->Font)
        return false;
    font = *answer->Font;
    return true;
}

bool TScriptedPrompts::PrintDialog(QWidget *parent, QPrinter &printer, std::optional<int> pageCount)
{
    TAskedPrompt asked;
    asked.Kind = pkPrintDialog;
    asked.Parent = parent;
    // Only the address is kept, so a test may follow it only while the caller's printer exists.
    // The printer itself is not changed here.
    asked.Printer = &printer;
    asked.PageCount = pageCount;
    const auto answer = take(asked);
    return answer && answer->Ok;
}

bool TScriptedPrompts::PrinterSetup(QWidget *parent, QPrinter &printer, const QString &title)
{
    TAskedPrompt asked;
    asked.Kind = pkPrinterSetup;
    asked.Parent = parent;
    asked.Printer = &printer;
    asked.Title = title;
    const auto answer = take(asked);
    return answer && answer->Ok;
}
