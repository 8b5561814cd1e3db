/*
 * Puts questions to the user and turns the outcome of a dialog into a plain return value, where an
 * empty string or false stands for a cancel. Callers come in through Prompts(), which yields
 * whatever a TScopedPrompts has put in the one shared pointer, or else the built-in dialogs. Both
 * file questions run through one helper; the other methods forward to a dialog of their own and
 * keep no state between calls.
 */
#include "foundation/dialogs/UserPrompts.h"
#include "foundation/MsgDialogs.h"
#include "foundation/dialogs/InputString.h"
#include "foundation/dialogs/SelectColorDlg.h"
#include "foundation/dialogs/SelectFontDlg.h"
#include "foundation/dialogs/ShellDirDlg.h"

#include <QCursor>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace {

// Borrowed, not owned: the object must live as long as it is installed. Null selects the built-in
// dialogs.
TUserPrompts *installed = nullptr;

QString askFileName(const TFileQuestion &q, QFileDialog::AcceptMode mode)
{
    QFileDialog dlg(q.Parent, q.Title, q.Dir, q.Filter);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    if (mode == QFileDialog::AcceptSave) {
        dlg.setOption(QFileDialog::DontConfirmOverwrite);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
    } else {
        dlg.setFileMode(QFileDialog::ExistingFile);
    }
    if (!q.SelectedFilter.isEmpty())
        dlg.selectNameFilter(q.SelectedFilter);
    // With the suffix "key", a typed "german" comes back as "german.key", while "german.txt" stays
    // as it is.
    if (!q.DefaultSuffix.isEmpty())
        dlg.setDefaultSuffix(q.DefaultSuffix);
    if (!q.Proposed.isEmpty())
        dlg.selectFile(q.Proposed);
    // value(0) gives an empty string for an empty list, where an index would be out of range.
    return dlg.exec() == QDialog::Accepted ? dlg.selectedFiles().value(0) : QString();
}

} // namespace

QString TDialogPrompts::OpenFileName(const TFileQuestion &question)
{
    return askFileName(question, QFileDialog::AcceptOpen);
}

QString TDialogPrompts::SaveFileName(const TFileQuestion &question)
{
    return askFileName(question, QFileDialog::AcceptSave);
}

QString TDialogPrompts::ChooseFolder(const QString &title, const QString &start, const QString &home)
{
    // The picker takes its start folder and returns its choice in the same variable, so it works
    // on a copy of start.
    QString dir = start;
    return ExecuteShellDirDialog(title, false, true, home, dir) ? dir : QString();
}

QString TDialogPrompts::InputText(const QString &title, const QString &label)
{
    QString text;
    return ExecuteInputStringDialog(QCursor::pos(), title, label, text) ? text : QString();
}

bool TDialogPrompts::Confirm(QPoint pos, const QString &caption, const TMsgText &text)
{
    return ConfirmDialogAt(pos, caption, text);
}

void TDialogPrompts::ShowError(const TMsgText &text) { ErrorDialog(text, dmMainForm); }

void TDialogPrompts::ShowInfo(const TMsgText &text) { InfoDialog(text, dmMainForm); }

bool TDialogPrompts::SelectColor(QPoint pos, const QString &title, TColor &color)
{
    return ExecuteSelectColorDialog(pos, title, CustomColorList(), color);
}

bool TDialogPrompts::SelectFont(QPoint pos, int pitchAndFamily, TFontSettings &font)
{
    return ExecuteSelectFontDialog(pos, pitchAndFamily, CustomColorList(), font);
}

bool TDialogPrompts::PrintDialog(QWidget *parent, QPrinter &printer, std::optional<int> pageCount)
{
    QPrintDialog dialog(&printer, parent);
    if (pageCount) {
        // The lower bound of 1 keeps the range valid: 12 pages give 1..12, and 0 pages give 1..1.
        dialog.setMinMax(1, qMax(1, *pageCount));
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    }
    return dialog.exec() == QDialog::Accepted;
}

bool TDialogPrompts::PrinterSetup(QWidget *parent, QPrinter &printer, const QString &title)
{
    // The dialog only stores the choices in printer; a job begins when something paints on it.
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(title);
    return dialog.exec() == QDialog::Accepted;
}

TUserPrompts &Prompts()
{
    static TDialogPrompts dialogs;
    return installed ? *installed : dialogs;
}

// The old pointer is saved before the body overwrites it, so scopes nest; they must end in reverse
// order of their creation.
TScopedPrompts::TScopedPrompts(TUserPrompts &prompts) : m_previous(installed) { installed = &prompts; }

TScopedPrompts::~TScopedPrompts() { installed = m_previous; }
