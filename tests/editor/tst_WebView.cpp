/*
 * Tests the preview window TfrmWebView together with PreviewSize and the cache folders of
 * WebViewRuntime. ShowWebPage() shows a page for an owner window; afterwards each activation of
 * the preview asks the owner's refresh handler for title, address and Org, and the window decides
 * whether to keep, reload or change the page. Tests trigger that by activating the owner and then
 * the preview. The other tests cover the size list, saved positions and the choice of engine. The
 * runtime is started once for all tests and ended by the last of them, so the order of the test
 * slots matters.
 */
#include "editor/WebView.h"

#include "foundation/IniFileUtils.h"
#include "platform/BrowserView.h"
#include "support/PreviewTestSupport.h"
#include "support/SettingsSave.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

using namespace PreviewTestSupport;

namespace {

// What the owner's refresh handler hands back.
struct TRefreshAnswer {
    QString title;
    QString url;
    QString org;
    // Counted by one handler only. Assigning a new brace list to the whole struct sets it back to
    // 0.
    int calls = 0;
};

// Shows the window and waits until it is really active. The refresh tests rely on this, since the
// handler is called on a change of activation.
bool activate(QWidget *w)
{
    w->show();
    w->raise();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

} // namespace

class tst_WebView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sizeTag_data();
    void sizeTag();
    void sizeListSetsBrowserArea_data();
    void sizeListSetsBrowserArea();
    void userSizeBecomesFirstEntry();
    void positionInSection_data();
    void positionInSection();
    void edgeRequestWithoutEngine();
    void showWebPageShowsFileInClassicEngine();
    void activationReloadsSameDocument();
    void activationReturnsFromFollowedLink();
    void activationNavigatesToOtherDocument();
    void activationWithoutHtmlKeepsPage();
    void escapeBringsCallerBack();
    void modernEngineStartsOnShowAndRenders();
    void cacheFoldersOfEndedRunsAreRemoved();
    // Must stay the last slot: Qt Test runs the slots in the order of their declaration, and this
    // one ends the runtime the others need.
    void cacheFolderLivesForOneRun();

private:
    QString page(const QString &name, const QString &title, const QColor &colour = Qt::red);
    QTemporaryDir m_dir;
};

void tst_WebView::initTestCase()
{
    QVERIFY(m_dir.isValid());
    WebViewRuntime::Start();
}

// Called again with the same name it rewrites the file, which is how a test plays an owner saving
// an edited document. A failed write gives a warning, since QVERIFY cannot be used in a function
// that returns a value.
QString tst_WebView::page(const QString &name, const QString &title, const QColor &colour)
{
    const QString file = m_dir.filePath(name);
    if (!WritePage(file, ColourPage(title, colour)))
        qWarning("cannot write %s", qPrintable(file));
    return file;
}

void tst_WebView::sizeTag_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("text");
    // The height sits in the upper 16 bits and the width in the lower: 768 * 65536 + 1024 =
    // 50332672.
    QTest::newRow("1024x768") << QSize(1024, 768) << ((768 << 16) | 1024) << "1024x768";
    // A height of 65535 sets the sign bit, so the tag is the negative number -65535. FromTag()
    // must still give 65535 for the height; a plain signed shift would give -1.
    QTest::newRow("odd size") << QSize(1, 65535) << int(0xFFFF0001u) << "1x65535";
}

void tst_WebView::sizeTag()
{
    QFETCH(QSize, size);
    QFETCH(int, tag);
    QFETCH(QString, text);
    QCOMPARE(PreviewSize::Tag(size), tag);
    QCOMPARE(PreviewSize::FromTag(tag), size);
    QCOMPARE(PreviewSize::Text(size), text);
}

void tst_WebView::sizeListSetsBrowserArea_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QSize>("area");
    QTest::newRow("640x480") << 1 << QSize(640, 480);
    QTest::newRow("800x600") << 2 << QSize(800, 600);
    QTest::newRow("1024x768") << 3 << QSize(1024, 768);
    QTest::newRow("1280x960") << 4 << QSize(1280, 960);
}

void tst_WebView::sizeListSetsBrowserArea()
{
    QFETCH(int, index);
    QFETCH(QSize, area);
    TfrmWebView w;
    // Matches no size in the data table, so each row has to cause a real change.
    w.SetBrowserArea(QSize(500, 300));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The user picks the entry with the keyboard: Down from the entry above it.
    w.SizeList()->setCurrentIndex(index - 1);
    w.SizeList()->setFocus();
    QTest::keyClick(w.SizeList(), Qt::Key_Down);
    QCOMPARE(w.SizeList()->currentIndex(), index);
    QTRY_COMPARE(w.BrowserAreaSize(), area);
    QTRY_COMPARE(w.Browser()->size(), area);
    // The tool panel keeps its height; the browser area alone takes up the change.
    QCOMPARE(w.ToolPanel()->height(), 36);
    // The list's own change does not become the user's size.
    QTRY_COMPARE(w.SizeList()->currentIndex(), index);
}

void tst_WebView::userSizeBecomesFirstEntry()
{
    TfrmWebView w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The window's height includes the tool panel, so its height is added to leave 500 for the
    // page: with a panel of 36 the window becomes 536 high.
    w.resize(700, 500 + w.ToolPanel()->height());
    QTRY_COMPARE(w.SizeList()->itemText(0), QStringLiteral("700x500"));
    QCOMPARE(w.SizeList()->currentIndex(), 0);
    w.SizeList()->setFocus();
    QTest::keyClick(w.SizeList(), Qt::Key_Down); // 640x480
    QTRY_COMPARE(w.BrowserAreaSize(), QSize(640, 480));
    QTest::keyClick(w.SizeList(), Qt::Key_Up);   // back to the user's size
    QTRY_COMPARE(w.BrowserAreaSize(), QSize(700, 500));
    // Picking 640x480 in between did not overwrite the user's entry, which is why Up could restore
    // 700x500.
    QCOMPARE(w.SizeList()->itemText(0), QStringLiteral("700x500"));
}

void tst_WebView::positionInSection_data()
{
    QTest::addColumn<bool>("maximised");
    QTest::newRow("normal window writes its place") << false;
    QTest::newRow("maximised window keeps the last normal values") << true;
}

void tst_WebView::positionInSection()
{
    QFETCH(bool, maximised);
    const QString ini = m_dir.filePath(QStringLiteral("place-%1.ini").arg(maximised));
    {
        const auto f = TUnicodeIniFile::CreateForWrite(ini);
        f->WriteInteger(QStringLiteral("Preview"), QStringLiteral("Left"), 30);
        f->WriteInteger(QStringLiteral("Preview"), QStringLiteral("Top"), 40);
        f->WriteInteger(QStringLiteral("Preview"), QStringLiteral("Width"), 720);
        f->WriteInteger(QStringLiteral("Preview"), QStringLiteral("Height"), 510);
        QVERIFY(f->Save());
    }
    {
        TfrmWebView w;
        w.LoadFromIni(ini, QStringLiteral("Preview"));
        // Width and Height in this section describe the browser area, without the tool panel, and
        // the loaded size becomes the first entry of the list.
        QCOMPARE(w.BrowserAreaSize(), QSize(720, 510));
        QCOMPARE(w.SizeList()->itemText(0), QStringLiteral("720x510"));
        QCOMPARE(w.SizeList()->currentIndex(), 0);
        QCOMPARE(w.pos(), QPoint(30, 40));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Changes the area after loading, so that the final checks can tell a saved value from the
        // one written above.
        w.SetBrowserArea(QSize(660, 420));
        QTRY_COMPARE(w.BrowserAreaSize(), QSize(660, 420));
        if (maximised) {
            w.showMaximized();
            QTRY_VERIFY(w.windowState() & Qt::WindowMaximized);
        }
        // Saved while the window is still open; the block ends before the file is read again.
        const auto saved = SaveSettingsInto(ini);
        QVERIFY2(saved, qPrintable(saved.Message()));
    }
    const auto f = TUnicodeIniFile::CreateForRead(ini);
    // A normal window writes its current 660x420. A maximised one leaves the 720x510 from the
    // file, not the size it had just before. Left is 30 in both rows, as the window was never
    // moved.
    QCOMPARE(f->ReadInteger(QStringLiteral("Preview"), QStringLiteral("Width"), 0), maximised ? 720 : 660);
    QCOMPARE(f->ReadInteger(QStringLiteral("Preview"), QStringLiteral("Height"), 0), maximised ? 510 : 420);
    QCOMPARE(f->ReadInteger(QStringLiteral("Preview"), QStringLiteral("Left"), 0), 30);
}

void tst_WebView::edgeRequestWithoutEngine()
{
    const bool saved = WebViewRuntime::CanUseWebView();
    WebViewRuntime::SetCanUseWebView(false);
    TfrmWebView w;
    // Put back as soon as the window is built. The window still reports no engine below, so it
    // keeps the answer it got during construction.
    WebViewRuntime::SetCanUseWebView(saved);
    QVERIFY(!w.CanUseWebView());
    // The refused request changes nothing: mode, icon text and engine stay classic. Asking for the
    // classic mode succeeds even though it is already set.
    QVERIFY(!w.SetBrowserMode(true));
    QVERIFY(!w.EdgeMode());
    QCOMPARE(w.EngineIcon()->toolTip(), QStringLiteral("Classic Browser"));
    QCOMPARE(w.Browser()->Engine(), beClassic);
    QVERIFY(w.SetBrowserMode(false));
}

void tst_WebView::showWebPageShowsFileInClassicEngine()
{
    const QString file = page(QStringLiteral("show.html"), QStringLiteral("Shown page"), QColor(0xff, 0, 0));
    QWidget main;
    TfrmWebView w(&main);
    w.ShowWebPage(&main, QStringLiteral("index.html"), file, QStringLiteral("/site/index.html"));
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), QStringLiteral("index.html"));
    QCOMPARE(w.Home(), file);
    QCOMPARE(w.Browser()->Engine(), beClassic);
    QCOMPARE(w.Browser()->Url(), QUrl::fromLocalFile(file));
    QCOMPARE(w.Browser()->Title(), QStringLiteral("Shown page"));
    // The address field shows the plain path, not the file URL that the browser holds.
    QTRY_COMPARE(w.UrlEdit()->text(), file);
    QTRY_COMPARE(PixelOf(w.Browser(), 60, 40), QColor(0xff, 0, 0));
}

void tst_WebView::activationReloadsSameDocument()
{
    const QString file = page(QStringLiteral("same.html"), QStringLiteral("First text"));
    QWidget main;
    main.resize(200, 100);
    TfrmWebView w(&main);
    TRefreshAnswer answer{QStringLiteral("same.html"), file, QStringLiteral("/site/same.html")};
    w.ShowWebPage(&main, answer.title, file, answer.org);
    QVERIFY(activate(&w));
    // Installed after the first activation, so the count starts with the next one. The answer is
    // captured by reference, and later changes to it reach the handler.
    w.SetOnRefresh([&answer](QObject *, QString &title, QString &url, QString &org) {
        ++answer.calls;
        title = answer.title;
        url = answer.url;
        org = answer.org;
    });
    // Starts counting after the first page has loaded.
    QSignalSpy loads(w.Browser(), &TBrowserView::loadFinished);
    // The preview is already active, so the owner must take the focus first; otherwise no new
    // activation would happen.
    QVERIFY(activate(&main));
    QVERIFY(activate(&w));
    QCOMPARE(answer.calls, 1);
    QCOMPARE(w.Org(), answer.org);
    // An unchanged file is not loaded again (the page keeps its scroll position).
    QCOMPARE(loads.count(), 0);
    // The owner rewrote the file for the same document: activation shows the new text.
    page(QStringLiteral("same.html"), QStringLiteral("Edited text"));
    // The changed title shows that the caption is taken over together with the reloaded page.
    answer.title = QStringLiteral("same.html *");
    QVERIFY(activate(&main));
    QVERIFY(activate(&w));
    QCOMPARE(answer.calls, 2);
    QCOMPARE(loads.count(), 1);
    QCOMPARE(w.Browser()->Title(), QStringLiteral("Edited text"));
    QCOMPARE(w.windowTitle(), QStringLiteral("same.html *"));
}

void tst_WebView::activationReturnsFromFollowedLink()
{
    const QString file = page(QStringLiteral("doc.html"), QStringLiteral("Document"));
    const QString other = page(QStringLiteral("linked.html"), QStringLiteral("Linked page"));
    QWidget main;
    TfrmWebView w(&main);
    TRefreshAnswer answer{QStringLiteral("doc.html"), file, QStringLiteral("/site/doc.html")};
    w.SetOnRefresh([&answer](QObject *, QString &title, QString &url, QString &org) {
        title = answer.title;
        url = answer.url;
        org = answer.org;
    });
    w.ShowWebPage(&main, answer.title, file, answer.org);
    QVERIFY(activate(&w));
    QCOMPARE(w.Browser()->Title(), QStringLiteral("Document"));
    // The user follows a link inside the preview, then edits the document.
    QVERIFY(w.Browser()->Navigate(QUrl::fromLocalFile(other)));
    QCOMPARE(w.Browser()->Title(), QStringLiteral("Linked page"));
    QVERIFY(activate(&main));
    QVERIFY(activate(&w));
    // The document's file has not changed since it was first shown. It is loaded again because the
    // browser stands on another address.
    QCOMPARE(w.Browser()->Url(), QUrl::fromLocalFile(file));
    QCOMPARE(w.Browser()->Title(), QStringLiteral("Document"));
}

void tst_WebView::activationNavigatesToOtherDocument()
{
    const QString first = page(QStringLiteral("first.html"), QStringLiteral("First document"));
    const QString second = page(QStringLiteral("second/~prev.html"), QStringLiteral("Second document"));
    QWidget main;
    TfrmWebView w(&main);
    TRefreshAnswer answer{QStringLiteral("first.html"), first, QStringLiteral("/site/first.html")};
    w.SetOnRefresh([&answer](QObject *, QString &title, QString &url, QString &org) {
        title = answer.title;
        url = answer.url;
        org = answer.org;
    });
    w.ShowWebPage(&main, answer.title, first, answer.org);
    QVERIFY(activate(&w));
    // Replaces the whole answer; the handler sees it at the next activation. Unlike a reload, this
    // also moves Home to the new file.
    answer = {QStringLiteral("second.html"), second, QStringLiteral("/site/second/second.html")};
    QVERIFY(activate(&main));
    QVERIFY(activate(&w));
    QCOMPARE(w.Browser()->Url(), QUrl::fromLocalFile(second));
    QCOMPARE(w.Browser()->Title(), QStringLiteral("Second document"));
    QCOMPARE(w.windowTitle(), QStringLiteral("second.html"));
    QCOMPARE(w.Org(), answer.org);
    QCOMPARE(w.Home(), second);
}

void tst_WebView::activationWithoutHtmlKeepsPage()
{
    const QString file = page(QStringLiteral("kept.html"), QStringLiteral("Kept page"));
    QWidget main;
    TfrmWebView w(&main);
    TRefreshAnswer answer{QStringLiteral("kept.html"), file, QStringLiteral("/site/kept.html")};
    w.SetOnRefresh([&answer](QObject *, QString &title, QString &url, QString &org) {
        title = answer.title;
        url = answer.url;
        org = answer.org;
    });
    w.ShowWebPage(&main, answer.title, file, answer.org);
    QVERIFY(activate(&w));
    // A style sheet is active now: the owner gives no page.
    answer = {QString(), QString(), QStringLiteral("/site/style.css")};
    QVERIFY(activate(&main));
    QVERIFY(activate(&w));
    QCOMPARE(w.Browser()->Url(), QUrl::fromLocalFile(file));
    QCOMPARE(w.windowTitle(), QStringLiteral("kept.html"));
    // Org follows the owner even though the empty title and address are ignored. It can therefore
    // name another document than the page on display.
    QCOMPARE(w.Org(), QStringLiteral("/site/style.css"));
}

void tst_WebView::escapeBringsCallerBack()
{
    const QString file = page(QStringLiteral("esc.html"), QStringLiteral("Esc"));
    QWidget main;
    main.resize(200, 100);
    QVERIFY(activate(&main));
    TfrmWebView w(&main);
    w.ShowWebPage(&main, QStringLiteral("esc.html"), file, QString());
    QVERIFY(activate(&w));
    // Escape hands the focus to the owner window and leaves the preview open.
    QTest::keyClick(&w, Qt::Key_Escape);
    QTRY_VERIFY(main.isActiveWindow());
    QVERIFY(w.isVisible());
}

void tst_WebView::modernEngineStartsOnShowAndRenders()
{
    QVERIFY2(WebViewRuntime::CanUseWebView(), "Qt WebEngine (QtWebEngineProcess and its resources) is missing");
    const QString file = page(QStringLiteral("modern.html"), QStringLiteral("Modern page"), QColor(0, 0x80, 0xff));
    QWidget main;
    TfrmWebView w(&main);
    // Succeeds before any engine runs: the mode is set at once, while the engine itself follows
    // when the window is shown.
    QVERIFY(w.SetBrowserMode(true));
    QVERIFY(w.EngineIcon()->toolTip().startsWith(QLatin1String("Edge Browser (Chromium ")));
    // Not started before the window is shown.
    QCOMPARE(w.Browser()->Engine(), beClassic);
    w.ShowWebPage(&main, QStringLiteral("modern.html"), file, QStringLiteral("/site/modern.html"));
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.Browser()->Engine(), beModern);
    // Title and pixels come from another process at their own time, so both are awaited; the title
    // alone would not prove that the page was painted.
    QTRY_COMPARE_WITH_TIMEOUT(w.Browser()->Title(), QStringLiteral("Modern page"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(PixelOf(w.Browser(), 60, 40), QColor(0, 0x80, 0xff), 10000);
    // The preview keeps its data in a subfolder of this run's cache folder.
    QVERIFY(QFileInfo(WebViewRuntime::CacheFolder() + QStringLiteral("/Preview")).isDir());
    // A switch back closes the window; the classic engine shows the next page.
    QVERIFY(w.SetBrowserMode(false));
    QVERIFY(!w.isVisible());
    w.ShowWebPage(&main, QStringLiteral("modern.html"), file, QStringLiteral("/site/modern.html"));
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.Browser()->Engine(), beClassic);
    QCOMPARE(w.Browser()->Title(), QStringLiteral("Modern page"));
}

// A killed run leaves its folder: the next start removes it, never one of a running program.
void tst_WebView::cacheFoldersOfEndedRunsAreRemoved()
{
    const QString root = QDir(qEnvironmentVariable("XDG_CACHE_HOME")).filePath(QStringLiteral("WebView2Cache"));
    QProcess ended;
    ended.start(QStringLiteral("true"), QStringList());
    QVERIFY(ended.waitForStarted());
    // Read while the process object still knows it, as QProcess gives 0 after the end.
    // waitForFinished() then also collects the process, so its entry in /proc disappears.
    const qint64 endedPid = ended.processId();
    QVERIFY(ended.waitForFinished());
    QProcess running;
    // Supplies the id of a living process; 60 seconds is far longer than the checks need.
    running.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    QVERIFY(running.waitForStarted());
    // The ended process's id, taken before it ended; else one above every id in use.
    QString dead = QString::number(endedPid);
    // The system may have given the id to a new process meanwhile, and its folder would then
    // rightly be kept. The substitute is 2147483646.
    if (endedPid <= 0 || QFileInfo::exists(QStringLiteral("/proc/") + dead))
        dead = QString::number(std::numeric_limits<int>::max() - 1);
    const QString live = QString::number(running.processId());
    // Two names are process ids, one ended and one running. "Default" is no number, and "0042" has
    // leading zeros that QString::number() never writes for an id, so neither counts as the folder
    // of a run.
    for (const QString &name : {dead, live, QStringLiteral("Default"), QStringLiteral("0042")})
        QVERIFY(TestSupport::writeAll(root + u'/' + name + QStringLiteral("/EBWebView/Local State"), "{}"));
    const QString own = WebViewRuntime::CacheFolder();
    WebViewRuntime::Start(); // as the next start of the program
    QVERIFY(!QFileInfo::exists(root + u'/' + dead));
    QVERIFY(QFileInfo::exists(root + u'/' + live + QStringLiteral("/EBWebView/Local State")));
    QVERIFY(QFileInfo::exists(root + QStringLiteral("/Default/EBWebView/Local State")));
    QVERIFY(QFileInfo::exists(root + QStringLiteral("/0042/EBWebView/Local State")));
    // The second start keeps the folder this run already has instead of taking another.
    QCOMPARE(WebViewRuntime::CacheFolder(), own);
    QVERIFY(QFileInfo(own).isDir());
    // Ended after the checks, because its folder is kept for as long as the process lives.
    running.kill();
    QVERIFY(running.waitForFinished());
    // The runtime left these folders alone, so the test removes them itself. The next test expects
    // the common root folder to be gone, which it could not be with them inside.
    for (const QString &name : {live, QStringLiteral("Default"), QStringLiteral("0042")})
        QVERIFY(QDir(root + u'/' + name).removeRecursively());
}

void tst_WebView::cacheFolderLivesForOneRun()
{
    // The folder exists since the runtime was started in initTestCase(), so this test shows its
    // whole life.
    const QString folder = WebViewRuntime::CacheFolder();
    const QString root = QDir(qEnvironmentVariable("XDG_CACHE_HOME")).filePath(QStringLiteral("WebView2Cache"));
    QVERIFY2(folder.startsWith(root + QLatin1Char('/')), qPrintable(folder));
    QVERIFY(QFileInfo(folder).isDir());
    // Removes this run's folder and also the root, which is empty by then. Afterwards the runtime
    // names no folder, so nothing that needs the modern engine may follow.
    WebViewRuntime::End();
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(!QFileInfo::exists(root));
    QVERIFY(WebViewRuntime::CacheFolder().isEmpty());
}

QTEST_MAIN(tst_WebView)
#include "tst_WebView.moc"
