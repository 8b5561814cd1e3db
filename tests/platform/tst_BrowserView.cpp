#include "platform/BrowserView.h"

#include "support/PreviewTestSupport.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <memory>

#include <unistd.h>

using namespace PreviewTestSupport;

class tst_BrowserView : public QObject
{
    Q_OBJECT

private slots:
    void urlFromText_data();
    void urlFromText();
    void sandboxSwitchOnlyForRoot();
    void modernEngineInstalled();
    void modernEngineMissingHelper();
    void classicRendersLocalPage();
    void classicReadsThePageAsTheEditorDoes_data();
    void classicReadsThePageAsTheEditorDoes();
    void classicRefusesOtherAddresses_data();
    void classicRefusesOtherAddresses();
    void classicFollowsLocalLinksOnly();
    void classicReloadReadsFileAgain();
    void sideButtonsAskForHistory();
    void modernRendersPage();

private:
    QTemporaryDir m_dir;
};

void tst_BrowserView::urlFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QUrl>("expected");
    QTest::newRow("file name") << "/tmp/a.html" << QUrl(QStringLiteral("file:///tmp/a.html"));
    QTest::newRow("file name with blank and hash")
        << "/tmp/a b#1.html" << QUrl::fromLocalFile(QStringLiteral("/tmp/a b#1.html"));
    QTest::newRow("web address") << "https://example.org/x?y=1" << QUrl(QStringLiteral("https://example.org/x?y=1"));
    QTest::newRow("file address stays") << "file:///srv/r.html" << QUrl(QStringLiteral("file:///srv/r.html"));
    QTest::newRow("empty") << "" << QUrl();
}

void tst_BrowserView::urlFromText()
{
    QFETCH(QString, text);
    QFETCH(QUrl, expected);
    QCOMPARE(BrowserEngines::UrlFromText(text), expected);
}

void tst_BrowserView::sandboxSwitchOnlyForRoot()
{
    const QByteArray saved = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    BrowserEngines::PrepareModernEngine();
    const QByteArray now = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", saved);
    if (geteuid() == 0)
        QCOMPARE(now, QByteArray("1"));
    else
        QVERIFY2(now.isEmpty(), "the sandbox must stay on for ordinary users");
}

void tst_BrowserView::modernEngineInstalled()
{
    QString reason;
    QVERIFY2(BrowserEngines::ModernEngineInstalled(&reason),
             qPrintable(QStringLiteral("Qt WebEngine is missing: ") + reason));
    QVERIFY(reason.isEmpty());
    QVERIFY(BrowserEngines::ModernEngineVersion().startsWith(QLatin1String("Chromium ")));
}

void tst_BrowserView::modernEngineMissingHelper()
{
    const QString missing = m_dir.filePath(QStringLiteral("no/QtWebEngineProcess"));
    qputenv("QTWEBENGINE_PROCESS_PATH", missing.toLocal8Bit());
    QString reason;
    const bool installed = BrowserEngines::ModernEngineInstalled(&reason);
    qunsetenv("QTWEBENGINE_PROCESS_PATH");
    QVERIFY(!installed);
    QCOMPARE(reason, missing);
}

void tst_BrowserView::classicRendersLocalPage()
{
    const QString file = m_dir.filePath(QStringLiteral("red.html"));
    QVERIFY(WritePage(file, ColourPage(QStringLiteral("Red block"), QColor(0xff, 0, 0))));
    TClassicBrowserView view;
    view.resize(500, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy loaded(&view, &TBrowserView::loadFinished);
    QVERIFY(view.Navigate(QUrl::fromLocalFile(file)));
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(loaded.at(0).at(0).toBool(), true);
    QCOMPARE(view.Title(), QStringLiteral("Red block"));
    QCOMPARE(view.Url(), QUrl::fromLocalFile(file));
    QTRY_COMPARE(PixelOf(view.TextBrowser()->viewport(), 60, 40), QColor(0xff, 0, 0));
}

void tst_BrowserView::classicReadsThePageAsTheEditorDoes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ANSI, no declaration") << QByteArray("<p>caf\xe9 \x80</p>");
    QTest::newRow("UTF-8, no declaration") << QByteArray("<p>caf\xc3\xa9 \xe2\x82\xac</p>");
    QTest::newRow("UTF-8 with a BOM") << QByteArray("\xef\xbb\xbf<p>caf\xc3\xa9 \xe2\x82\xac</p>");
    QTest::newRow("UTF-8 declared") << QByteArray("<meta charset=\"utf-8\"><p>caf\xc3\xa9 \xe2\x82\xac</p>");
}

// The page's letters come out as the document window shows them.
void tst_BrowserView::classicReadsThePageAsTheEditorDoes()
{
    QFETCH(QByteArray, bytes);
    const QString file = m_dir.filePath(QStringLiteral("letters.html"));
    QVERIFY(TestSupport::writeAll(file, bytes));
    TClassicBrowserView view;
    QVERIFY(view.Navigate(QUrl::fromLocalFile(file)));
    QCOMPARE(view.TextBrowser()->toPlainText(), QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac"));
}

void tst_BrowserView::classicRefusesOtherAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("http") << "http://127.0.0.1:9/page.html";
    QTest::newRow("https") << "https://example.org/";
    QTest::newRow("data") << "data:text/html,<b>x</b>";
}

void tst_BrowserView::classicRefusesOtherAddresses()
{
    QFETCH(QString, address);
    const QString file = m_dir.filePath(QStringLiteral("start.html"));
    QVERIFY(WritePage(file, ColourPage(QStringLiteral("Start"), Qt::green)));
    TClassicBrowserView view;
    QVERIFY(view.Navigate(QUrl::fromLocalFile(file)));
    QVERIFY(!view.Navigate(QUrl(address)));
    QCOMPARE(view.Url(), QUrl::fromLocalFile(file));
    QCOMPARE(view.Title(), QStringLiteral("Start"));
}

void tst_BrowserView::classicFollowsLocalLinksOnly()
{
    const QString first = m_dir.filePath(QStringLiteral("links.html"));
    const QString second = m_dir.filePath(QStringLiteral("second.html"));
    QVERIFY(WritePage(first, QStringLiteral("<html><head><title>Links</title></head><body>"
                                            "<a href=\"second.html\">local</a></body></html>")));
    QVERIFY(WritePage(second, ColourPage(QStringLiteral("Second"), Qt::blue)));
    TClassicBrowserView view;
    QVERIFY(view.Navigate(QUrl::fromLocalFile(first)));
    emit view.TextBrowser()->anchorClicked(QUrl(QStringLiteral("http://127.0.0.1:9/x.html")));
    QCOMPARE(view.Url(), QUrl::fromLocalFile(first));
    emit view.TextBrowser()->anchorClicked(QUrl(QStringLiteral("second.html")));
    QCOMPARE(view.Url(), QUrl::fromLocalFile(second));
    QCOMPARE(view.Title(), QStringLiteral("Second"));
    view.GoBack();
    QCOMPARE(view.Url(), QUrl::fromLocalFile(first));
    view.GoForward();
    QCOMPARE(view.Url(), QUrl::fromLocalFile(second));
}

void tst_BrowserView::classicReloadReadsFileAgain()
{
    const QString file = m_dir.filePath(QStringLiteral("changing.html"));
    QVERIFY(WritePage(file, ColourPage(QStringLiteral("Before"), Qt::red)));
    TClassicBrowserView view;
    view.Reload(false); // no location yet: nothing happens
    QVERIFY(view.Url().isEmpty());
    QVERIFY(view.Navigate(QUrl::fromLocalFile(file)));
    QVERIFY(WritePage(file, ColourPage(QStringLiteral("After"), Qt::red)));
    view.Reload(true);
    QCOMPARE(view.Title(), QStringLiteral("After"));
    // Navigating to the address shown reads it again too.
    QVERIFY(WritePage(file, ColourPage(QStringLiteral("Again"), Qt::red)));
    QVERIFY(view.Navigate(QUrl::fromLocalFile(file)));
    QCOMPARE(view.Title(), QStringLiteral("Again"));
}

void tst_BrowserView::sideButtonsAskForHistory()
{
    TClassicBrowserView view;
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy back(&view, &TBrowserView::historyBackRequested);
    QSignalSpy forward(&view, &TBrowserView::historyForwardRequested);
    QWidget *target = view.TextBrowser()->viewport();
    QTest::mousePress(target, Qt::BackButton, {}, QPoint(20, 20));
    QTest::mousePress(target, Qt::ForwardButton, {}, QPoint(20, 20));
    QTest::keyClick(view.TextBrowser(), Qt::Key_Back);
    QCOMPARE(back.count(), 2);
    QCOMPARE(forward.count(), 1);
}

void tst_BrowserView::modernRendersPage()
{
    const QString file = m_dir.filePath(QStringLiteral("green.html"));
    QVERIFY(WritePage(file, ColourPage(QStringLiteral("Green block"), QColor(0, 0xc0, 0))));
    const QString storage = m_dir.filePath(QStringLiteral("engine"));
    QWidget host;
    host.resize(500, 400);
    TBrowserView *view = BrowserEngines::CreateModernView(storage, &host);
    view->resize(500, 400);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QCOMPARE(view->Engine(), beModern);
    QSignalSpy loaded(view, &TBrowserView::loadFinished);
    QVERIFY(view->Navigate(QUrl::fromLocalFile(file)));
    QVERIFY2(loaded.wait(20000), "the modern engine did not finish loading the page");
    QCOMPARE(loaded.last().at(0).toBool(), true);
    QTRY_COMPARE(view->Title(), QStringLiteral("Green block"));
    QCOMPARE(view->Url(), QUrl::fromLocalFile(file));
    QTRY_COMPARE_WITH_TIMEOUT(PixelOf(view, 60, 40), QColor(0, 0xc0, 0), 10000);
    QVERIFY(QFileInfo(storage).isDir());
}

QTEST_MAIN(tst_BrowserView)
#include "tst_BrowserView.moc"
