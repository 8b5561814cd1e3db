/*
 * Drives the preview and help commands and checks the files, windows and messages they lead to.
 * Most tests use a fixture that hands the control hooks for the active document, the root folder,
 * errors and opened addresses; a test sets the document or the config, calls a command and reads
 * the results. A preview writes the document's text to a file named after the program, which the
 * preview window then loads. Two tests start the whole program instead, to look at engine loading
 * and at the removal of preview files on quitting.
 */
#include "editor/PreviewControl.h"

#include "editor/QueltoMDI.h"

#include "editor/QueltofrmSettings.h"
#include "editor/WebBrowser.h"
#include "editor/WebView.h"
#include "foundation/InitProg.h"
#include "platform/BrowserView.h"
#include "editor/Queltofrm.h"
#include "editor/StartScreen.h"
#include "support/PreviewTestSupport.h"
#include "support/TestProgram.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace PreviewTestSupport;

namespace {

// Asks for activation and waits for it, since the window system grants it later. The result is
// false if the window doesn't become active in time, so callers check it before relying on focus.
bool activate(QWidget *w)
{
    w->show();
    w->raise();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// A main window stand-in with one active document and recorded messages.
struct TFixture {
    // The root gets a trailing slash so that file names can simply be appended. With classicOnly
    // the modern engine is marked as not usable for the control created below.
    explicit TFixture(const QString &root, bool classicOnly = true)
        : root(root + QLatin1Char('/'))
    {
        WebViewRuntime::Start();
        if (classicOnly)
            WebViewRuntime::SetCanUseWebView(false);
        main.resize(300, 200);
        TPreviewControl::THooks hooks;
        // The hook returns a copy of doc at the time of the call, so a test can change doc between
        // two commands and the control sees the new state. An empty optional means that no
        // document is active.
        hooks.ActiveDocument = [this]() { return doc; };
        // Plain root would name the constructor parameter here, which has no trailing slash and
        // isn't captured.
        hooks.HtmPath = [this]() { return this->root; };
        hooks.ShowError = [this](const QString &message) { errors << message; };
        // The address is recorded before the result is given, so a test sees the attempt even when
        // openResult makes it fail.
        hooks.OpenUrl = [this](const QUrl &url) {
            opened << url;
            return openResult;
        };
        control = std::make_unique<TPreviewControl>(&main, config, hooks);
        control->ProgramName = QStringLiteral("Quelto");
    }

    // Makes a UTF-8 HTML document in the root folder the active one. The reference points into doc
    // itself, so changes made through it before a command reach the control; it must not be used
    // after doc is reset.
    TPreviewDocument &html(const QString &name, const QString &text)
    {
        TPreviewDocument d;
        d.Caption = name;
        d.FileName = root + name;
        d.TextPath = root;
        d.FileType = ftHtml;
        d.Encoding = seUTF8;
        d.Text = text;
        doc = d;
        return *doc;
    }
    // Matches the ProgramName set in the constructor: a tilde, the name and .html. It holds only
    // for documents whose preview goes to the root folder.
    QString previewFile() const { return root + QStringLiteral("~Quelto.html"); }

    QString root;
    QWidget main;
    // The control works on this very object. Tests fill it before FormCreate or Init and
    // afterwards read from it what the control has changed.
    TConfigSettings config;
    std::optional<TPreviewDocument> doc;
    QStringList errors;
    QList<QUrl> opened;
    bool openResult = true;
    // Declared last and therefore destroyed first, while the config and the members its hooks
    // refer to still exist.
    std::unique_ptr<TPreviewControl> control;
};

// The title tells which text was loaded, and the yellow is the colour the pixel checks wait for.
QString titled(const QString &title) { return ColourPage(title, Qt::yellow); }

// The few calls a document window makes while it loads and is edited.
class TFakeMain : public TMainWindowLink
{
public:
    // Counts up from 1, so each call gives a new id.
    int GetId() override { return ++m_id; }
    QString HtmPath() const override { return htmPath; }
    QString ProgVers() const override { return QStringLiteral("6.4"); }
    QString htmPath;

private:
    int m_id = 0;
};

} // namespace

class tst_PreviewControl : public QObject
{
    Q_OBJECT

private slots:
    void init();
    // Qt Test runs the slots in the order of their declaration. This one has to stay first,
    // because a test that loads the modern engine earlier would leave its library mapped in the
    // process.
    void startedProgramLoadsNoModernEngine();
    void previewFileBytes_data();
    void previewFileBytes();
    void previewShowsDocument();
    void documentWindowIsPreviewedInItsEncoding();
    void unsavedDocumentGoesToProjectsRoot();
    void templateDocument_data();
    void templateDocument();
    void otherTypesAreNotPreviewed();
    void writeFailureIsReported();
    void refreshWithoutDocumentChangesNothing();
    void refreshOfOtherTypeGivesNoPage();
    void refreshRewritesPreviewFile();
    void editedDocumentShowsOnActivation();
    void previewCommandTogglesBackToMainWindow();
    void referenceModeAtStart_data();
    void referenceModeAtStart();
    void chmReferenceOpensWithDesktopHandler_data();
    void chmReferenceOpensWithDesktopHandler();
    void htmlReferenceOpensReferenceWindow();
    void helpCommandTellsWhyItFails();
    void edgeUnavailable();
    void switchingEnginesRendersInBoth();
    void previewFilesGoAtTheEndOthersStay();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_PreviewControl::init()
{
    // Runs before each test and each data row, so preview files of one row can't be found by the
    // next. Replacing the pointer also deletes the former folder.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_PreviewControl::previewFileBytes_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<bool>("useBom");
    QTest::addColumn<QByteArray>("expected");
    const QString text = QStringLiteral("<p>caf\u00e9 \u20ac</p>\r\n");
    // In Windows-1252 é is E9 and € is 80. The euro sign matters here, as Latin-1 has no place for
    // it.
    QTest::newRow("ANSI") << int(seAnsi) << false << QByteArray("<p>caf\xe9 \x80</p>\r\n");
    QTest::newRow("ANSI never has a mark") << int(seAnsi) << true << QByteArray("<p>caf\xe9 \x80</p>\r\n");
    QTest::newRow("UTF-8 without mark") << int(seUTF8) << false << text.toUtf8();
    QTest::newRow("UTF-8 with mark") << int(seUTF8) << true << QByteArray("\xef\xbb\xbf") + text.toUtf8();
    QByteArray le("\xff\xfe", 2);
    QByteArray be("\xfe\xff", 2);
    for (const QChar c : text) {
        // € is U+20AC, so lo is AC and hi is 20: the little-endian file gets AC 20 and the
        // big-endian one 20 AC.
        const char lo = char(c.unicode() & 0xff);
        const char hi = char(c.unicode() >> 8);
        le.append(lo).append(hi);
        be.append(hi).append(lo);
    }
    QTest::newRow("UTF-16LE always has a mark") << int(seUTF16LE) << false << le;
    QTest::newRow("UTF-16BE always has a mark") << int(seUTF16BE) << false << be;
}

void tst_PreviewControl::previewFileBytes()
{
    QFETCH(int, encoding);
    QFETCH(bool, useBom);
    QFETCH(QByteArray, expected);
    TFixture f(m_dir->path());
    TPreviewDocument &d = f.html(QStringLiteral("page.html"), QStringLiteral("<p>caf\u00e9 \u20ac</p>\r\n"));
    // The reference from html() leads to the active document, so encoding and mark are in place
    // when the preview asks for it.
    d.Encoding = TSynEncoding(encoding);
    d.UseBom = useBom;
    f.control->ActionPreview();
    QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join(QLatin1Char('\n'))));
    QCOMPARE(TestSupport::readAll(f.previewFile()), expected);
    // The same bytes are expected from the encoding function called directly, which separates an
    // encoding error from one in writing the file.
    QCOMPARE(PreviewFile::Bytes(d.Text, d.Encoding, d.UseBom), expected);
}

void tst_PreviewControl::previewShowsDocument()
{
    TFixture f(m_dir->path());
    f.html(QStringLiteral("index.html"), titled(QStringLiteral("My site")));
    f.control->ActionPreview();
    TfrmWebView *w = f.control->PreviewWindow();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->windowTitle(), QStringLiteral("index.html"));
    QCOMPARE(w->Home(), f.previewFile());
    // The page is loaded from the preview file and not from index.html, while the window title
    // above is the document's caption.
    QCOMPARE(w->Browser()->Url(), QUrl::fromLocalFile(f.previewFile()));
    QCOMPARE(w->Browser()->Title(), QStringLiteral("My site"));
    // Painting can come later than the loaded title, so the pixel is polled until it turns yellow.
    QTRY_COMPARE(PixelOf(w->Browser(), 60, 40), QColor(Qt::yellow));
}

void tst_PreviewControl::documentWindowIsPreviewedInItsEncoding()
{
    // A real document window: loaded from a UTF-8 file with mark, then edited.
    TFixture f(m_dir->path());
    TFakeMain link;
    link.htmPath = f.root;
    const QString file = f.root + QStringLiteral("site/index.html");
    const QString text = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>Gr\u00fc\u00dfe</title></head>"
                                        "<body><p>\u20ac</p></body></html>\r\n");
    QVERIFY(TestSupport::writeAll(file, QByteArray("\xef\xbb\xbf") + text.toUtf8()));
    TMDIForm form(&link, ftHtml, nullptr);
    form.SetEncoding(seUTF8); // the project's encoding
    form.SetUseBom(true);
    QVERIFY(form.LoadText(file));
    QCOMPARE(form.Encoding(), seUTF8);
    // replace() changes the string it is called on, so it works on a copy and leaves the const
    // text alone.
    const QString edited = QString(text).replace(QStringLiteral("Gr\u00fc\u00dfe"), QStringLiteral("Edited \u00e4"));
    // Only the editor's buffer changes; the file on disk keeps its old title. The title checked at
    // the end can therefore only come from the buffer.
    form.TextBuffer()->SetText(edited);
    f.doc = PreviewDocumentOf(form);
    QCOMPARE(f.doc->FileName, file);
    QCOMPARE(f.doc->Caption, form.Caption());
    QCOMPARE(f.doc->FileType, ftHtml);
    f.control->ActionPreview();
    QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.join(QLatin1Char('\n'))));
    // The document has been loaded from site/, so its preview file lies in that folder and not in
    // the root.
    const QString preview = f.root + QStringLiteral("site/~Quelto.html");
    QCOMPARE(TestSupport::readAll(preview), SynUnicode::Encode(edited, form.Encoding(), form.UseBom()));
    // Looks at the mark by itself, because the comparison above takes its expected bytes from the
    // form's own settings and would also pass if both lacked it.
    QCOMPARE(TestSupport::readAll(preview).left(3), QByteArray("\xef\xbb\xbf"));
    TfrmWebView *w = f.control->PreviewWindow();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->Browser()->Title(), QStringLiteral("Edited \u00e4"));
    QCOMPARE(w->windowTitle(), form.Caption());
}

void tst_PreviewControl::unsavedDocumentGoesToProjectsRoot()
{
    TFixture f(m_dir->path());
    TPreviewDocument &d = f.html(QStringLiteral("Untitled1.html"), titled(QStringLiteral("New")));
    // NeverSaved has to win over TextPath. The path points to a folder the test doesn't create, so
    // following it would give no file in the root.
    d.NeverSaved = true;
    d.TextPath = m_dir->filePath(QStringLiteral("elsewhere/"));
    d.FileName = d.TextPath + QStringLiteral("Untitled1.html");
    f.control->ActionPreview();
    QVERIFY(QFileInfo(f.previewFile()).isFile());
    QVERIFY(!QFileInfo::exists(d.TextPath + QStringLiteral("~Quelto.html")));
}

void tst_PreviewControl::templateDocument_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shownTitle"); // empty: "Error in HTT template" with the reason
    // The header comment sets title to Processed, and that value takes the place of [%title] in
    // the page.
    QTest::newRow("template with header")
        << "<!-- #var\r\ntitle = Processed\r\n-->\r\n<html><head><title>[%title]</title></head></html>\r\n"
        << "Processed";
    QTest::newRow("template without header") << "<html><head><title>[%title]</title></head></html>" << "";
}

void tst_PreviewControl::templateDocument()
{
    QFETCH(QString, text);
    QFETCH(QString, shownTitle);
    TFixture f(m_dir->path());
    // html() has set the type to ftHtml and it stays so; the document is still handled as a
    // template, with its extension in capitals.
    TPreviewDocument &d = f.html(QStringLiteral("page.HTT"), text);
    d.Encoding = seUTF8;
    f.control->ActionPreview();
    // Checked ahead of the branch, so it holds for success and failure alike: no intermediate
    // file, no backup and no finished page.html may remain beside the template.
    QVERIFY(!QFileInfo::exists(f.root + QStringLiteral("~Quelto.htmp")));
    QVERIFY(!QFileInfo::exists(f.root + QStringLiteral("~Quelto.html.bak")));
    QVERIFY(!QFileInfo::exists(f.root + QStringLiteral("page.html")));
    TfrmWebView *w = f.control->PreviewWindow();
    if (shownTitle.isEmpty()) {
        QCOMPARE(f.errors,
                 QStringList{QStringLiteral("Error in HTT template\r\nNo header found in HTML template: page.HTT")});
        // A template that can't be processed must not bring up the window, which would have no new
        // page to show.
        QVERIFY(!w->isVisible());
        return;
    }
    QVERIFY(f.errors.isEmpty());
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->Browser()->Url(), QUrl::fromLocalFile(f.previewFile()));
    QCOMPARE(w->Browser()->Title(), shownTitle);
}

void tst_PreviewControl::otherTypesAreNotPreviewed()
{
    TFixture f(m_dir->path());
    // html() returns the stored document, so the type can be changed in the same statement.
    f.html(QStringLiteral("style.css"), QStringLiteral("p { color: red }")).FileType = ftCss;
    f.control->ActionPreview();
    QVERIFY(!QFileInfo::exists(f.previewFile()));
    QVERIFY(!f.control->PreviewWindow()->isVisible());
    // Second case in the same fixture: with no active document the command has to do nothing and
    // must not fail.
    f.doc.reset();
    f.control->ActionPreview();
    QVERIFY(!f.control->PreviewWindow()->isVisible());
}

void tst_PreviewControl::writeFailureIsReported()
{
    TFixture f(m_dir->path());
    TPreviewDocument &d = f.html(QStringLiteral("gone.html"), titled(QStringLiteral("x")));
    // The folder isn't created by the test, so opening the preview file for writing fails there.
    d.TextPath = m_dir->filePath(QStringLiteral("missing/folder/"));
    f.control->ActionPreview();
    QCOMPARE(f.errors.size(), 1);
    // Only the beginning is compared, as the text after the path may depend on the system's reason
    // for the failure.
    QVERIFY2(f.errors.at(0).startsWith(QStringLiteral("Error writing to \"%1~Quelto.html\"").arg(d.TextPath)),
             qPrintable(f.errors.at(0)));
    QVERIFY(!f.control->PreviewWindow()->isVisible());
}

void tst_PreviewControl::refreshWithoutDocumentChangesNothing()
{
    TFixture f(m_dir->path());
    QString title = QStringLiteral("t"), url = QStringLiteral("u"), org = QStringLiteral("o");
    // The three strings are passed by reference and filled by the call. Without an active document
    // they must keep the values the caller gave them.
    f.control->RefreshPreview(nullptr, title, url, org);
    QCOMPARE(title, QStringLiteral("t"));
    QCOMPARE(url, QStringLiteral("u"));
    QCOMPARE(org, QStringLiteral("o"));
}

void tst_PreviewControl::refreshOfOtherTypeGivesNoPage()
{
    TFixture f(m_dir->path());
    f.html(QStringLiteral("main.js"), QStringLiteral("let a;")).FileType = ftJs;
    // The address starts with a value so that the test shows it being cleared. This differs from
    // the case without a document, where it is left as it was.
    QString title, url = QStringLiteral("old"), org;
    f.control->RefreshPreview(nullptr, title, url, org);
    QVERIFY(url.isEmpty());
    QVERIFY(!QFileInfo::exists(f.previewFile()));
}

void tst_PreviewControl::refreshRewritesPreviewFile()
{
    TFixture f(m_dir->path());
    f.html(QStringLiteral("a.html"), QStringLiteral("<p>one</p>"));
    QString title, url, org;
    f.control->RefreshPreview(nullptr, title, url, org);
    QCOMPARE(title, QStringLiteral("a.html"));
    // The address comes back as a plain path of the preview file, while org names the document's
    // own file.
    QCOMPARE(url, f.previewFile());
    QCOMPARE(org, f.root + QStringLiteral("a.html"));
    QCOMPARE(TestSupport::readAll(url), QByteArray("<p>one</p>"));
    f.doc->Text = QStringLiteral("<p>two</p>");
    // The second call gets the strings filled by the first one and must still write the file anew
    // from the current text.
    f.control->RefreshPreview(nullptr, title, url, org);
    QCOMPARE(TestSupport::readAll(url), QByteArray("<p>two</p>"));
}

void tst_PreviewControl::editedDocumentShowsOnActivation()
{
    TFixture f(m_dir->path());
    f.control->Init(m_dir->filePath(QStringLiteral("q.ini")));
    f.html(QStringLiteral("edit.html"), titled(QStringLiteral("Before edit")));
    QVERIFY(activate(&f.main));
    f.control->ActionPreview();
    TfrmWebView *w = f.control->PreviewWindow();
    QVERIFY(activate(w));
    QCOMPARE(w->Browser()->Title(), QStringLiteral("Before edit"));
    // The user goes back to the editor, changes the text and returns to the preview.
    QVERIFY(activate(&f.main));
    // No command is given after this edit. The activation of the preview window alone has to fetch
    // the new text and caption.
    f.doc->Text = titled(QStringLiteral("After edit"));
    f.doc->Caption = QStringLiteral("edit.html *");
    QVERIFY(activate(w));
    // Compared without a retry, so the new page has to be loaded by the time the activation has
    // been handled.
    QCOMPARE(w->Browser()->Title(), QStringLiteral("After edit"));
    QCOMPARE(w->windowTitle(), QStringLiteral("edit.html *"));
}

void tst_PreviewControl::previewCommandTogglesBackToMainWindow()
{
    TFixture f(m_dir->path());
    f.html(QStringLiteral("t.html"), titled(QStringLiteral("Toggle")));
    QVERIFY(activate(&f.main));
    f.control->ActionPreview();
    QVERIFY(activate(f.control->PreviewWindow()));
    // The same command now runs with the preview active, and in that state it brings the main
    // window to the front. The preview stays open behind it, as the last check shows.
    f.control->ActionPreview();
    QTRY_VERIFY(f.main.isActiveWindow());
    QVERIFY(f.control->PreviewWindow()->isVisible());
}

void tst_PreviewControl::referenceModeAtStart_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<int>("mode");
    QTest::newRow("help file present") << int(hhChm) << true << int(hhChm);
    QTest::newRow("help file missing") << int(hhChm) << false << int(hhOff);
    QTest::newRow("HTML reference present") << int(hhHtml) << true << int(hhHtml);
    QTest::newRow("HTML reference missing") << int(hhHtml) << false << int(hhOff);
    // The test stores a web address for this mode, so the missing file must not turn the reference
    // off.
    QTest::newRow("wiki address needs no file") << int(hhWiki) << false << int(hhWiki);
    // The file exists in this row, so the mode can only be turned off because 7 isn't one of the
    // known values.
    QTest::newRow("unknown mode") << 7 << true << int(hhOff);
}

void tst_PreviewControl::referenceModeAtStart()
{
    QFETCH(int, stored);
    QFETCH(bool, fileExists);
    QFETCH(int, mode);
    TFixture f(m_dir->path());
    const QString file = m_dir->filePath(QStringLiteral("ref/index.html"));
    if (fileExists)
        QVERIFY(WritePage(file, titled(QStringLiteral("Ref"))));
    f.config.HTMLHelp = stored;
    f.config.HTMLRefPath = stored == hhWiki ? QStringLiteral("https://example.org/wiki") : file;
    // The stored mode and path are examined in this call, so both have to be in the config
    // beforehand.
    f.control->FormCreate();
    QCOMPARE(int(f.control->HtmlHelpMode()), mode);
    QCOMPARE(f.config.HTMLHelp, mode); // written back with the settings
    QCOMPARE(f.control->RefEnabled(), mode != hhOff);
    // A reference that is turned off because its file is missing is no error at the start; no
    // message may appear.
    QVERIFY(f.errors.isEmpty());
}

void tst_PreviewControl::chmReferenceOpensWithDesktopHandler_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("handlerWorks");
    QTest::addColumn<QString>("error");
    QTest::newRow("opened") << true << true << "";
    // The hook still records the address in this case, because it is asked and then answers false.
    QTest::newRow("no program for the file") << true << false << "No program could be started to open \"%1\".";
    QTest::newRow("file deleted since start") << false << true << "The file \"%1\" does not exist.";
}

void tst_PreviewControl::chmReferenceOpensWithDesktopHandler()
{
    QFETCH(bool, exists);
    QFETCH(bool, handlerWorks);
    QFETCH(QString, error);
    TFixture f(m_dir->path());
    const QString file = m_dir->filePath(QStringLiteral("html ref.chm"));
    QVERIFY(TestSupport::writeAll(file, "ITSF"));
    f.config.HTMLHelp = hhChm;
    f.config.HTMLRefPath = file;
    // The file must exist up to here, or the mode would already be hhOff. It is deleted only
    // afterwards, so that the command itself meets the missing file.
    f.control->FormCreate();
    if (!exists)
        QFile::remove(file);
    f.openResult = handlerWorks;
    f.control->ActionShowRef(QKeySequence(Qt::Key_F11));
    // A missing file is noticed before the hook is asked, so nothing is recorded then, even though
    // the handler would have worked.
    QCOMPARE(f.opened, exists ? QList<QUrl>{QUrl::fromLocalFile(file)} : QList<QUrl>{});
    QCOMPARE(f.errors, error.isEmpty() ? QStringList() : QStringList{error.arg(file)});
    // A help file in this mode is left to the desktop, so the program's own reference window stays
    // hidden.
    QVERIFY(!f.control->HelpWin()->isVisible());
}

void tst_PreviewControl::htmlReferenceOpensReferenceWindow()
{
    TFixture f(m_dir->path());
    const QString file = m_dir->filePath(QStringLiteral("ref/start.html"));
    QVERIFY(WritePage(file, titled(QStringLiteral("HTML reference start"))));
    f.config.HTMLHelp = hhHtml;
    f.config.HTMLRefPath = file;
    f.control->FormCreate();
    // The key given here turns up again as the shortcut of ActionEdit in the reference window.
    f.control->ActionShowRef(QKeySequence(Qt::Key_F11));
    TWebBrowserWin *w = f.control->HelpWin();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->windowTitle(), QStringLiteral("Html reference"));
    QCOMPARE(w->Browser()->Url(), QUrl::fromLocalFile(file));
    QCOMPARE(w->Browser()->Title(), QStringLiteral("HTML reference start"));
    QCOMPARE(w->ActionEdit()->shortcut(), QKeySequence(Qt::Key_F11));
    // Again while it is open: it only comes to the front.
    QVERIFY(activate(&f.main));
    f.control->ActionShowRef(QKeySequence(Qt::Key_F11));
    QTRY_VERIFY(w->isActiveWindow());
    // An HTML reference is shown in the program's own window, so the hook for the desktop is never
    // asked, not even by the second call.
    QVERIFY(f.opened.isEmpty());
}

void tst_PreviewControl::helpCommandTellsWhyItFails()
{
    const QString savedPath = PrgPath;
    // HelpFileName builds on this global path. It has to point to the temporary folder before the
    // commands run, so that the help file can first be missing and then be created.
    PrgPath = m_dir->path() + QLatin1Char('/');
    TFixture f(m_dir->path());
    const QString help = PrgPath + QStringLiteral("qlt-help.chm");
    QCOMPARE(f.control->HelpFileName(), help);
    f.control->ActionShowHelp();
    QCOMPARE(f.errors, QStringList{QStringLiteral("The file \"%1\" does not exist.").arg(help)});
    QVERIFY(TestSupport::writeAll(help, "ITSF"));
    f.errors.clear();
    f.control->ActionShowHelp();
    // Put back before the last two checks, because a failed check would leave the function at
    // once.
    PrgPath = savedPath;
    QCOMPARE(f.opened, QList<QUrl>{QUrl::fromLocalFile(help)});
    QVERIFY(f.errors.isEmpty());
}

void tst_PreviewControl::edgeUnavailable()
{
    TFixture f(m_dir->path(), true);
    // The refused switch returns false and leaves both the control and the window in classic mode,
    // as the checks below confirm.
    QVERIFY(!f.control->SetPreviewBrowser(true));
    QCOMPARE(f.errors, QStringList{QStringLiteral("Edge browser not available")});
    QVERIFY(!f.control->UseEdgeBrowser());
    QVERIFY(!f.control->PreviewWindow()->EdgeMode());
    // A stored Edge choice that fails at start is reported and replaced by the classic one.
    f.errors.clear();
    // Init reads the stored choice, so it is set just before. On failure the control changes the
    // config itself, which the last check looks at.
    f.config.EdgeBrowser = true;
    f.control->Init(m_dir->filePath(QStringLiteral("q.ini")));
    QCOMPARE(f.errors, QStringList{QStringLiteral("Edge browser not available")});
    QVERIFY(!f.config.EdgeBrowser);
}

void tst_PreviewControl::switchingEnginesRendersInBoth()
{
    // With false the fixture leaves the modern engine usable. Fixtures before this one have marked
    // it as not usable, so the next check holds only if Start determines the state again.
    TFixture f(m_dir->path(), false);
    QVERIFY2(WebViewRuntime::CanUseWebView(), "Qt WebEngine (QtWebEngineProcess and its resources) is missing");
    f.control->Init(m_dir->filePath(QStringLiteral("q.ini")));
    f.html(QStringLiteral("both.html"), titled(QStringLiteral("Classic first")));
    f.control->ActionPreview();
    TfrmWebView *w = f.control->PreviewWindow();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->Browser()->Engine(), beClassic);
    QCOMPARE(w->Browser()->Title(), QStringLiteral("Classic first"));

    QVERIFY(f.control->SetPreviewBrowser(true));
    QVERIFY(f.config.EdgeBrowser);
    // Switching the engine closes the preview and shows nothing by itself, so each switch is
    // followed by a new preview command.
    QVERIFY(!w->isVisible());
    f.doc->Text = titled(QStringLiteral("Modern next"));
    f.control->ActionPreview();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->Browser()->Engine(), beModern);
    // Qt WebEngine loads pages asynchronously and in processes of its own, so the title is polled
    // for up to 20 seconds. The classic engine's title is compared at once.
    QTRY_COMPARE_WITH_TIMEOUT(w->Browser()->Title(), QStringLiteral("Modern next"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(PixelOf(w->Browser(), 60, 40), QColor(Qt::yellow), 10000);

    QVERIFY(f.control->SetPreviewBrowser(false));
    QVERIFY(!f.config.EdgeBrowser);
    f.control->ActionPreview();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->Browser()->Engine(), beClassic);
    // The document hasn't changed since the modern preview, so the classic engine now has to show
    // that later text and not the page it had before.
    QCOMPARE(w->Browser()->Title(), QStringLiteral("Modern next"));
}

namespace {
// On Linux /proc/self/maps lists the files mapped into the process, so the library's name appears
// there once it is loaded. If the list can't be opened the result is false, the same as not
// loaded.
bool engineLibraryMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}
} // namespace

// Runs first: no other test of this process has started the engine yet.
void tst_PreviewControl::startedProgramLoadsNoModernEngine()
{
    QTemporaryDir dir;
    TTestProgram program(dir);
    const QString file = program.WebFile(QStringLiteral("first.html"), titled(QStringLiteral("First preview")).toUtf8());
    THauptForm *form = program.Start({file});
    QVERIFY(form);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    // The engine must already be known as usable while its library isn't mapped yet, so this has
    // to be found out without loading it.
    QVERIFY2(WebViewRuntime::CanUseWebView(), "Qt WebEngine (QtWebEngineProcess and its resources) is missing");
    QVERIFY(!BrowserEngines::ModernEngineLoaded());
    // Asks the system as well as the program's own record above, so a library pulled in by some
    // other way would also be noticed.
    QVERIFY(!engineLibraryMapped());

    // The first preview in the modern engine starts it and shows the page.
    QVERIFY(form->Preview()->SetPreviewBrowser(true));
    form->Preview()->ActionPreview();
    TfrmWebView *w = form->Preview()->PreviewWindow();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->Browser()->Engine(), beModern);
    QTRY_COMPARE_WITH_TIMEOUT(w->Browser()->Title(), QStringLiteral("First preview"), 20000);
    QVERIFY(BrowserEngines::ModernEngineLoaded());
    QVERIFY(engineLibraryMapped());
    form->Preview()->ClosePreview();
    program.Stop();
}

// Pages previewed in several folders, then File > Quit: the preview files the program wrote
// are gone; one that someone replaced or changed since, and one the program never wrote, stay.
void tst_PreviewControl::previewFilesGoAtTheEndOthersStay()
{
    QTemporaryDir dir;
    TTestProgram program(dir);
    QStringList pages;
    for (const char *folder : {"a", "b", "replaced", "changed", "a"})
        pages << program.WebFile(QString::fromLatin1(folder) + QStringLiteral("/page.html"),
                                 titled(QString::fromLatin1(folder)).toUtf8());
    // The fifth round of the loop only wrote a/page.html again. This puts a second page in its
    // place, so the first and the fifth page share one preview file in folder a.
    pages[4] = program.WebFile(QStringLiteral("a/second.html"), titled(QStringLiteral("second")).toUtf8());
    const QString untouched = program.WebFile(QStringLiteral("never/page.html"), "<p>x</p>");
    THauptForm *form = program.Start({});
    QVERIFY(form);
    QVERIFY(activate(form));
    // The name is taken from the running program, because the preview files are named after its
    // ProgramName.
    const QString name = QLatin1Char('~') + form->Preview()->ProgramName + QStringLiteral(".html");
    auto previewOf = [&](const QString &page) { return QFileInfo(page).dir().filePath(name); };
    // This file has exactly the name of a preview file but lies in a folder where nothing is
    // previewed. It shows that removal must not go by the name alone.
    QVERIFY(TestSupport::writeAll(previewOf(untouched), "the user's own"));
    for (const QString &page : pages) {
        QVERIFY(form->OpenFile(page));
        QCOMPARE(form->ActiveDocument()->TextName(), page);
        // F12 is sent to the editor widget, so the program's own key handling is tested along with
        // the preview.
        QTest::keyClick(form->ActiveDocument()->TextBuffer()->EditorWidget(), Qt::Key_F12);
        QVERIFY(QTest::qWaitForWindowExposed(form->Preview()->PreviewWindow()));
        // The pages are opened and not edited, so the preview must equal the page byte for byte.
        // For the fifth page this also shows that the shared file was written anew.
        QCOMPARE(TestSupport::readAll(previewOf(page)), TestSupport::readAll(page));
        form->Preview()->ClosePreview();
        // The main window has to be active again before the next key, since the preview command
        // behaves differently while the preview is in front.
        QVERIFY(activate(form));
    }
    // Another program's file in the place of one, and one written over in place.
    const QString replaced = previewOf(pages[2]);
    // Removing and writing gives a new file under the old name.
    QVERIFY(QFile::remove(replaced));
    QVERIFY(TestSupport::writeAll(replaced, "another program's"));
    const QString changed = previewOf(pages[3]);
    {
        // Here the file itself stays and only its contents are replaced, so a check for the file's
        // mere presence wouldn't notice the change.
        QFile f(changed);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(f.write("changed by hand") > 0);
    }
    for (TMDIForm *doc : form->Documents())
        QVERIFY(!doc->TextBuffer()->Modified());
    form->Action(QStringLiteral("ActionQuit"))->trigger();
    // The checks follow without a wait, so quitting and removing the files must be finished when
    // trigger() returns.
    QVERIFY(!form->isVisible());
    // This also covers the fifth page, whose preview had the same path.
    QVERIFY(!QFileInfo::exists(previewOf(pages[0])));
    QVERIFY(!QFileInfo::exists(previewOf(pages[1])));
    QCOMPARE(TestSupport::readAll(replaced), QByteArray("another program's"));
    QCOMPARE(TestSupport::readAll(changed), QByteArray("changed by hand"));
    QCOMPARE(TestSupport::readAll(previewOf(untouched)), QByteArray("the user's own"));
    // Nothing else of the program's is left in the folders.
    const auto files = [&](const char *folder) {
        // Hidden and system entries are included so that a leftover with a leading dot would show
        // up too. The names come sorted, which the expected lists rely on.
        return QDir(dir.filePath(QStringLiteral("web/") + QLatin1String(folder))).entryList(QDir::Files | QDir::Hidden | QDir::System);
    };
    QCOMPARE(files("a"), (QStringList{QStringLiteral("page.html"), QStringLiteral("second.html")}));
    QCOMPARE(files("b"), QStringList{QStringLiteral("page.html")});
}

// These tests show widgets, so they need the full application object and not the one without a
// GUI.
QTEST_MAIN(tst_PreviewControl)
#include "tst_PreviewControl.moc"
