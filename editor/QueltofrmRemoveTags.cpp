/*
 * Turns the HTML of the active document into plain text and shows it in a new text window beside
 * it. RemoveTags asks for the options, converts the whole text, derives a ".txt" name from the
 * document's own and fills a new form while the documents are frozen. The new text is marked as
 * modified and is not written to disk here. Its encoding is checked last, and replaced by UTF-8
 * when it cannot hold the text.
 */
#include "editor/QueltofrmRemoveTags.h"

#include "editor/MainWindowServices.h"
#include "editor/QueltoMDI.h"
#include "editor/QueltofrmTypes.h"
#include "editor/insert/HtmlCharDlg.h"
#include "editor/insert/HtmlConvert.h"
#include "editor/insert/RemoveTagsDlg.h"
#include "foundation/GnuGetText.h"
#include "foundation/MsgDialogs.h"
#include "foundation/PathUtils.h"

#include <QFileInfo>

namespace {

// "a/page.html" -> "a/page.txt"; a new document "*New1" -> "New1.txt" in its folder, else in
// fallbackFolder.
QString textFileName(const TMDIForm &doc, const QString &fallbackFolder)
{
    QString base = QFileInfo(doc.TextName()).completeBaseName();
    if (doc.Status() == tsNew && base.startsWith(u'*'))
        base.remove(0, 1);
    // The document's text folder comes first. An empty one is replaced by the folder of the file
    // name, but not for a new document, whose name has no folder; then the fallback applies.
    QString folder = doc.TextPath();
    if (folder.isEmpty() && doc.Status() != tsNew)
        folder = QFileInfo(doc.TextName()).absolutePath();
    if (folder.isEmpty())
        folder = fallbackFolder;
    return AddPathDelimiter(folder) + base + QStringLiteral(".txt");
}

// Fills the "%s" places from left to right, one per argument: "%s as %s" with {"a", "b"} gives "a
// as b". Arguments without a place left are dropped.
QString fillIn(QString fmt, const QStringList &args)
{
    for (const QString &a : args) {
        const int at = int(fmt.indexOf(QLatin1String("%s")));
        if (at < 0)
            break;
        fmt.replace(at, 2, a);
    }
    return fmt;
}

} // namespace

TRemoveTagsCommand::TRemoveTagsCommand(TMainWindowServices &services)
    : QObject(services.Window()), m_services(services)
{
    setObjectName(QStringLiteral("RemoveTagsCommand"));
}

TRemoveTagsCommand::~TRemoveTagsCommand() = default;

void TRemoveTagsCommand::Install()
{
    connect(&m_services, &TMainWindowServices::removeTagsRequested, this, &TRemoveTagsCommand::RemoveTags);
}

void TRemoveTagsCommand::RemoveTags()
{
    TMDIForm *doc = m_services.ActiveDocument();
    if (!doc)
        return;
    if (!m_removeTagsDialog)
        m_removeTagsDialog = new TRemoveTagsDialog(m_services.Window());
    if (!m_removeTagsDialog->Execute(RtOptions))
        return;
    const QString html = doc->TextBuffer()->Text();
    if (html.isEmpty())
        return;
    const QString text = HtmlConvert::HtmlToText(html, RtOptions, HtmlCharDialog()->CharList());
    if (text.isEmpty()) {
        ErrorDialog(_("No untagged text found!"));
        return;
    }
    const QString name = textFileName(*doc, m_services.HtmPath());
    const QFileInfo target(name);

    // Must be matched by the call with false below, so no return may come between the two.
    m_services.FreezeDocuments(true);
    TMDIForm *form = m_services.NewWindow(ftText);
    form->InitNewText(name, target.absolutePath(), form->Encoding());
    TSynEdit *ed = form->TextBuffer();
    ed->SetEolStyle(eolCrLf);
    ed->SetText(text);
    // After SetText, so that undo cannot lead back to the empty window; the modified mark is set
    // after both, because the text exists nowhere on disk yet.
    ed->ClearUndo();
    ed->SetCaretXY({1, 1});
    ed->SetModified(true);
    form->SetTextName(name);
    form->SetTextPath(AddPathDelimiter(target.absolutePath()));
    form->setWindowTitle(name);
    // Saving must ask before it replaces the file that is there (or picks a folder); a
    // file that appears meanwhile is asked about when the text is saved.
    form->SetStatus(target.exists() || target.isRelative() ? tsChange : tsOld);
    form->TakeDiskState();
    m_services.PlaceNewWindow(form, target.fileName(), TTabInfo{name, ftText}, doc);
    m_services.FreezeDocuments(false);
    if (!ed->CanEncodeText(form->Encoding())) {
        // Kept for the message, since the next line overwrites the form's encoding.
        const TSynEncoding was = form->Encoding();
        form->SetEncoding(seUTF8);
        InfoDialog(TMsgText::Plain(fillIn(_("The text of\r\n%s\r\nholds characters that %s cannot store.\r\n"
                                            "The document is stored as %s."),
                                          {name, HtmlCharset::EncodingName(was), HtmlCharset::EncodingName(seUTF8)})));
    }
    m_services.ShowStatus(true);
}
