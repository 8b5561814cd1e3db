/*
 * Turns the active document into a file a browser can load and shows it in the preview window or
 * an external browser; it also opens the HTML reference and the help file. Document state comes in
 * through the ActiveDocument hook, writePreview puts it on disk and returns a file name, and the
 * preview, refresh and external commands pass that name on. m_written remembers what was put on
 * disk, both to skip a needless rewrite and to decide what RemovePreviewFiles may delete.
 * FormCreate corrects the stored reference mode; Init loads the two windows and binds the refresh.
 */
#include "editor/PreviewControl.h"

#include "editor/QueltoMDI.h"
#include "editor/QueltofrmSettings.h"
#include "editor/QueltofrmTemplates.h"
#include "editor/WebBrowser.h"
#include "editor/WebView.h"
#include "foundation/CBFunctions.h"
#include "foundation/GnuGetText.h"
#include "foundation/InitProg.h"
#include "foundation/MsgDialogs.h"
#include "platform/DesktopEntry.h"
#include "platform/SaveFile.h"
#include "platform/SynEdit.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

TPreviewDocument PreviewDocumentOf(const TMDIForm &doc)
{
    TPreviewDocument d;
    d.Caption = doc.Caption();
    d.FileName = doc.TextName();
    // A new document has no file yet, which sends its preview to the HtmPath folder in
    // writePreview. A saved one named "/w/site/a.html" gets the TextPath "/w/site/".
    d.NeverSaved = doc.Status() == tsNew;
    // A loaded document's folder is the one of its file (its TextPath is set on saving).
    d.TextPath = !d.NeverSaved && QFileInfo(d.FileName).isAbsolute()
                     ? QFileInfo(d.FileName).absolutePath() + QLatin1Char('/')
                     : doc.TextPath();
    d.FileType = doc.FileType();
    d.Encoding = doc.Encoding();
    d.UseBom = doc.UseBom();
    d.Text = doc.TextBuffer()->Text();
    return d;
}

namespace PreviewFile {

QString FileName(const QString &folder, const QString &programName, const QString &ext)
{
    return QDir(folder).filePath(QLatin1Char('~') + programName + QLatin1Char('.') + ext);
}

QByteArray Bytes(const QString &text, TSynEncoding encoding, bool useBom)
{
    const bool bom = encoding == seUTF16LE || encoding == seUTF16BE || (encoding == seUTF8 && useBom);
    return SynUnicode::Encode(text, encoding, bom);
}

} // namespace PreviewFile

namespace {

QString writeError(const QString &fileName, const QString &reason)
{
    QString msg = TryFormat(GnuGetText::dgettext(QStringLiteral("Units"), "Error writing to \"%s\""), fileName);
    if (!reason.isEmpty())
        msg += QStringLiteral("\r\n") + reason;
    return msg;
}

// Only the last suffix counts, in either case: "Page.HTT" is a template, "page.htt.html" is not.
bool isTemplate(const QString &fileName)
{
    return QFileInfo(fileName).suffix().compare(QLatin1String("htt"), Qt::CaseInsensitive) == 0;
}

} // namespace

TPreviewControl::TPreviewControl(QWidget *mainForm, TConfigSettings &config, THooks hooks)
    : ProgramName(PrgName), m_mainForm(mainForm), m_config(config), m_hooks(std::move(hooks))
{
    // The run time is started before the two windows are made, and only when no cache folder shows
    // that it already runs.
    if (WebViewRuntime::CacheFolder().isEmpty())
        WebViewRuntime::Start();
    m_preview = std::make_unique<TfrmWebView>(mainForm);
    m_helpWin = std::make_unique<TWebBrowserWin>(mainForm);
}

TPreviewControl::~TPreviewControl()
{
    // The windows go first, so that neither still shows a preview file when RemovePreviewFiles
    // deletes it; the run time ends only after both are gone.
    m_helpWin.reset();
    m_preview.reset();
    RemovePreviewFiles();
    WebViewRuntime::End();
}

// Keyed by absolute path, so a second write to the same name replaces the first state. It must run
// right after each write: a later change by another program would otherwise be recorded as ours.
void TPreviewControl::noteWritten(const QString &fileName) const
{
    const TFileState state = FileStateOf(fileName);
    if (state.Exists)
        m_written.insert(QFileInfo(fileName).absoluteFilePath(), state);
}

bool TPreviewControl::isOurs(const QString &fileName) const
{
    // A name this object never wrote is not found and counts as foreign. For a known name the
    // present state on disk must still match the one noteWritten stored, so a file edited since
    // then is foreign too.
    const QFileInfo info(fileName);
    const auto it = m_written.constFind(info.absoluteFilePath());
    // A link in its place is not what was written (the writer leaves a plain file).
    return it != m_written.constEnd() && !info.isSymLink() && info.isFile()
           && it->Unchanged(FileStateOf(fileName));
}

void TPreviewControl::RemovePreviewFiles()
{
    // isOurs looks names up in m_written, so the list may be emptied only after the loop. Files
    // changed by someone else stay on disk and are forgotten with the rest.
    for (auto it = m_written.constBegin(); it != m_written.constEnd(); ++it)
        if (isOurs(it.key()))
            QFile::remove(it.key());
    m_written.clear();
}

void TPreviewControl::showError(const QString &message) const
{
    if (m_hooks.ShowError)
        m_hooks.ShowError(message);
    else
        ErrorDialog(TMsgText::Plain(message));
}

void TPreviewControl::FormCreate()
{
    // Worked out in a local and stored at the end; the path itself is kept. A stored 7 is out of
    // range and becomes hhOff, and so does a 1 or 2 without an existing file.
    int mode = m_config.HTMLHelp;
    if (mode < hhOff || mode > hhWiki)
        mode = hhOff;
    if ((mode == hhChm || mode == hhHtml) && !QFileInfo(m_config.HTMLRefPath).isFile())
        mode = hhOff;
    if (mode == hhWiki && m_config.HTMLRefPath.trimmed().isEmpty())
        mode = hhOff;
    m_config.HTMLHelp = mode;
}

void TPreviewControl::Init(const QString &iniName)
{
    // The windows write their sections in this order (a new file gets "Reference" first).
    m_helpWin->LoadFromIni(iniName, QStringLiteral("Reference"));
    m_preview->LoadFromIni(iniName, QStringLiteral("Preview"));
    m_preview->SetOnRefresh([this](QObject *sender, QString &title, QString &url, QString &org) {
        RefreshPreview(sender, title, url, org);
    });
    // A stored Edge choice that fails falls back to the classic engine and clears the setting, so
    // the next saved settings no longer ask for Edge.
    if (m_config.EdgeBrowser && !m_preview->SetBrowserMode(true)) {
        showError(_("Edge browser not available"));
        m_preview->SetBrowserMode(false);
        m_config.EdgeBrowser = false;
    } else if (!m_config.EdgeBrowser) {
        m_preview->SetBrowserMode(false);
    }
}

// Returns the file to show, or an empty name with *error filled; error must not be null, since it
// is written without a test. A plain document is written as it is, while a ".htt" document is
// written to a ".htmp" copy that ProcessTemplate turns into the page.
QString TPreviewControl::writePreview(const TPreviewDocument &doc, QString *error) const
{
    const QString folder = doc.NeverSaved || doc.TextPath.isEmpty()
                               ? (m_hooks.HtmPath ? m_hooks.HtmPath() : QString())
                               : doc.TextPath;
    const QByteArray bytes = PreviewFile::Bytes(doc.Text, doc.Encoding, doc.UseBom);
    QString reason;
    if (!isTemplate(doc.FileName)) {
        const QString html = PreviewFile::FileName(folder, ProgramName, QStringLiteral("html"));
        // An unchanged text leaves the file as it is, so the preview need not load it again;
        // a file of the same bytes that this program did not write is written, so that it
        // is ours to remove at the end.
        if (QFileInfo(html).size() == bytes.size() && isOurs(html)) {
            QFile old(html);
            if (old.open(QIODevice::ReadOnly) && old.readAll() == bytes)
                return html;
        }
        if (const auto written = WriteFileAtomic(html, bytes); !written) {
            *error = writeError(html, written.Message());
            return QString();
        }
        noteWritten(html);
        return html;
    }
    const QString htmp = PreviewFile::FileName(folder, ProgramName, QStringLiteral("htmp"));
    if (const auto written = WriteFileAtomic(htmp, bytes); !written) {
        *error = writeError(htmp, written.Message());
        return QString();
    }
    // Without status output; the processor keeps the previous result as ".bak", which a
    // preview does not need.
    QString why;
    const QString htmlName = ProcessTemplate(htmp, {}, &why);
    // The copy was only input for the processor and goes whether or not processing succeeded.
    QFile::remove(htmp);
    QFile::remove(PreviewFile::FileName(folder, ProgramName, QStringLiteral("html.bak")));
    if (!htmlName.isEmpty())
        noteWritten(htmlName);
    if (htmlName.isEmpty()) {
        // The reason names the document, not the copy the preview processed.
        why.replace(QFileInfo(htmp).fileName(), QFileInfo(doc.FileName).fileName());
        *error = _("Error in HTT template") + QStringLiteral("\r\n") + why;
    }
    return htmlName;
}

void TPreviewControl::ActionPreview()
{
    // The command toggles: pressed while the preview is in front, it leads back to the main
    // window. Only the minimized flag is cleared, so a maximized window stays maximized.
    if (m_preview->isActiveWindow()) {
        if (m_mainForm) {
            m_mainForm->setWindowState(m_mainForm->windowState() & ~Qt::WindowMinimized);
            m_mainForm->raise();
            m_mainForm->activateWindow();
        }
        return;
    }
    const std::optional<TPreviewDocument> doc = m_hooks.ActiveDocument ? m_hooks.ActiveDocument()
                                                                       : std::nullopt;
    if (!doc || doc->FileType != ftHtml)
        return;
    QString error;
    const QString file = writePreview(*doc, &error);
    if (file.isEmpty()) {
        showError(error);
        return;
    }
    m_preview->ShowWebPage(m_mainForm, doc->Caption, file, doc->FileName);
}

// Unlike ActionPreview it does not test the file type. browser may be empty (xdg-open is used), a
// ".desktop" file whose command is read, or the program itself.
void TPreviewControl::ActionExtPreview(const QString &browser)
{
    const std::optional<TPreviewDocument> doc = m_hooks.ActiveDocument ? m_hooks.ActiveDocument()
                                                                       : std::nullopt;
    if (!doc)
        return;
    QString error;
    const QString file = writePreview(*doc, &error);
    if (file.isEmpty()) {
        showError(error);
        return;
    }
    // With no browser chosen, the desktop's default browser shows the file.
    const bool desktopDefault = browser.trimmed().isEmpty();
    const QString failed = desktopDefault
                               ? _("The default browser of the desktop could not be started (xdg-open)!")
                               : MsgFormat(_("The external browser \"%s\" could not be started!"), browser).message;
    DesktopEntry::TCommand command;
    if (desktopDefault) {
        command.Program = QStringLiteral("xdg-open");
        command.Arguments = QStringList{file};
    } else if (browser.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive)) {
        int code = 0;
        switch (DesktopEntry::ReadCommand(browser, file, command, &code)) {
        case DesktopEntry::TExecError::None: break;
        case DesktopEntry::TExecError::Unreadable:
            showError(failed + QStringLiteral("\r\n") + SystemErrorText(code));
            return;
        case DesktopEntry::TExecError::NoCommand:
            showError(failed + QStringLiteral("\r\n") + _("The desktop entry names no command (Exec)."));
            return;
        case DesktopEntry::TExecError::BadQuoting:
            showError(failed + QStringLiteral("\r\n") + _("The command of the desktop entry is not quoted correctly."));
            return;
        }
    } else {
        // The whole string is the program's name: "/opt/my browser/run" stays one name despite its
        // space, and options written behind a name are not split off.
        command.Program = browser;
        command.Arguments = QStringList{file};
    }
    // A program and its arguments: no command line is split, no shell reads the names.
    QProcess process;
    process.setProgram(command.Program);
    process.setArguments(command.Arguments);
    if (!command.WorkDir.isEmpty())
        process.setWorkingDirectory(command.WorkDir);
    // The browser runs on its own and outlives both this QProcess object and the editor; false
    // here means that it did not start, not that the page failed to load.
    if (!process.startDetached())
        showError(failed + QStringLiteral("\r\n") + process.errorString());
}

void TPreviewControl::RefreshPreview(QObject *sender, QString &title, QString &url, QString &org)
{
    // The references are answers to the preview window. Without a document they are left as they
    // came; for a document that is not HTML url comes back empty; else title, url and org are all
    // set, and url may still be empty.
    Q_UNUSED(sender);
    const std::optional<TPreviewDocument> doc = m_hooks.ActiveDocument ? m_hooks.ActiveDocument()
                                                                       : std::nullopt;
    if (!doc)
        return;
    if (doc->FileType != ftHtml) {
        url.clear();
        return;
    }
    title = doc->Caption;
    QString error;
    url = writePreview(*doc, &error);
    // A failed write keeps the old file, which is shown again.
    if (url.isEmpty() && !isTemplate(doc->FileName)) {
        // This must pick the folder by the same rule as writePreview, or the old file is sought in
        // the wrong place. A template is left out, so a template error gives an empty url rather
        // than an outdated page.
        const QString folder = doc->NeverSaved || doc->TextPath.isEmpty()
                                   ? (m_hooks.HtmPath ? m_hooks.HtmPath() : QString())
                                   : doc->TextPath;
        const QString old = PreviewFile::FileName(folder, ProgramName, QStringLiteral("html"));
        if (QFileInfo(old).isFile())
            url = old;
    }
    org = doc->FileName;
}

bool TPreviewControl::SetPreviewBrowser(bool edgeMode)
{
    // The setting changes only after the window accepted the engine, so a refusal leaves the
    // stored choice as it was.
    if (!m_preview->SetBrowserMode(edgeMode)) {
        showError(_("Edge browser not available"));
        return false;
    }
    m_config.EdgeBrowser = edgeMode;
    return true;
}

bool TPreviewControl::UseEdgeBrowser() const { return m_config.EdgeBrowser; }

THtmlHelp TPreviewControl::HtmlHelpMode() const { return THtmlHelp(m_config.HTMLHelp); }

QString TPreviewControl::HtmlRefPath() const { return m_config.HTMLRefPath; }

void TPreviewControl::SetReference(THtmlHelp mode, const QString &path)
{
    m_config.HTMLHelp = mode;
    m_config.HTMLRefPath = path;
}

bool TPreviewControl::openDocument(const QString &fileName) const
{
    if (!QFileInfo(fileName).isFile()) {
        showError(TryFormat(_("The file \"%s\" does not exist."), fileName));
        return false;
    }
    const QUrl url = QUrl::fromLocalFile(fileName);
    const bool ok = m_hooks.OpenUrl ? m_hooks.OpenUrl(url) : QDesktopServices::openUrl(url);
    if (!ok)
        showError(TryFormat(_("No program could be started to open \"%s\"."), fileName));
    return ok;
}

void TPreviewControl::ActionShowRef(const QKeySequence &shortcut)
{
    switch (HtmlHelpMode()) {
    case hhOff:
        return;
    case hhChm:
        openDocument(m_config.HTMLRefPath);
        return;
    case hhHtml:
        if (!QFileInfo(m_config.HTMLRefPath).isFile()) {
            showError(TryFormat(_("The file \"%s\" does not exist."), m_config.HTMLRefPath));
            return;
        }
        [[fallthrough]];
    case hhWiki:
        // A visible window is only brought to the front: a path set meanwhile by SetReference is
        // loaded when the command finds the window hidden.
        if (m_helpWin->isVisible()) {
            m_helpWin->setWindowState(m_helpWin->windowState() & ~Qt::WindowMinimized);
            m_helpWin->raise();
            m_helpWin->activateWindow();
            return;
        }
        m_helpWin->Execute(m_mainForm, _("Html reference"), m_config.HTMLRefPath, QString(), false,
                           shortcut);
        return;
    }
}

QString TPreviewControl::HelpFileName() const
{
    // The file name itself is a translatable text, so a message catalogue can name another help
    // file.
    return PrgPath + _("qlt-help.chm");
}

void TPreviewControl::ActionShowHelp()
{
    openDocument(HelpFileName());
}

void TPreviewControl::ClosePreview()
{
    // Only hidden: the window keeps living for the next ActionPreview, and the preview files stay
    // until RemovePreviewFiles.
    m_preview->hide();
}
