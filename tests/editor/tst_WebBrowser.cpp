/*
 * Tests the browser window TWebBrowserWin on small coloured pages written into a temporary
 * directory. Most tests hold a TClassicOnly while the window is created, so that pages load in the
 * QTextBrowser-based engine, whose address and title can be checked right after a call; one test
 * runs the modern engine and waits for its results. Execute() is the entry point in nearly all of
 * them: with a shortcut it shows the window and returns at once, without one it blocks until the
 * user closes the window. WebViewRuntime is started before the first test and ended after the
 * last, and its switch for the modern engine is shared by all tests.
 */
#include "editor/WebBrowser.h"

#include "foundation/IniFileUtils.h"
#include "platform/BrowserView.h"
#include "support/DialogsTestSupport.h"
#include "support/PreviewTestSupport.h"
#include "support/SettingsSave.h"

#include <QAccessible>
#include <QAction>
#include <QToolBar>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

using namespace PreviewTestSupport;

namespace {

// Gives the window the keyboard focus and waits until the window system confirms it. The result is
// false after the wait times out, so callers wrap it in QVERIFY.
bool activate(QWidget *w)
{
    w->show();
    w->raise();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// The classic engine for the windows created while this lives.
struct TClassicOnly {
    // The initialiser runs before the constructor's body, so this holds the value from before the
    // switch was turned off. The destructor puts it back, also when a failed check leaves the test
    // early.
    bool saved = WebViewRuntime::CanUseWebView();
    TClassicOnly() { WebViewRuntime::SetCanUseWebView(false); }
    ~TClassicOnly() { WebViewRuntime::SetCanUseWebView(saved); }
};

} // namespace

class tst_WebBrowser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void localFileOpensAsFileUrl();
    void sameAddressOnlyBringsToFront();
    void shortcutSwitchesBackToCaller();
    void modalRunEndsWithOkOrCancel_data();
    void modalRunEndsWithOkOrCancel();
    void sizeButtonsSetBrowserArea_data();
    void sizeButtonsSetBrowserArea();
    void historyByMouseButtonsAndKeys();
    void classicEngineTellsWhyAnAddressFails();
    void stateAndPlaceInSection_data();
    void stateAndPlaceInSection();
    void modernEngineRendersReference();
    void addressFieldAndButtonNamesAtDefaultSize();

private:
    QString page(const QString &name, const QString &title, const QColor &colour = Qt::red);
    QTemporaryDir m_dir;
};

void tst_WebBrowser::initTestCase()
{
    QVERIFY(m_dir.isValid());
    WebViewRuntime::Start();
}

void tst_WebBrowser::cleanupTestCase()
{
    WebViewRuntime::End();
}

// Warns instead of using QVERIFY, because that macro returns without a value and so cannot stand
// in a function returning QString. A page with a name used before is written over.
QString tst_WebBrowser::page(const QString &name, const QString &title, const QColor &colour)
{
    const QString file = m_dir.filePath(name);
    if (!WritePage(file, ColourPage(title, colour)))
        qWarning("cannot write %s", qPrintable(file));
    return file;
}

void tst_WebBrowser::localFileOpensAsFileUrl()
{
    TClassicOnly classic;
    // The blank and the "#" are deliberate test input: read as a URL, the text after "#" would be
    // a fragment and the file name would be cut at "index ". QUrl::fromLocalFile() encodes both
    // characters.
    const QString file = page(QStringLiteral("ref dir/index #1.html"), QStringLiteral("Reference start"));
    QWidget main;
    TWebBrowserWin w(&main);
    // The browser view does not exist until Execute() is called.
    QVERIFY(!w.Browser());
    QVERIFY(!w.Execute(&main, QStringLiteral("Html reference"), file, QString(), false,
                       QKeySequence(Qt::Key_F11)));
    QVERIFY(w.isVisible());
    QVERIFY(!w.isModal());
    QVERIFY(w.Browser());
    QCOMPARE(w.Browser()->Url(), QUrl::fromLocalFile(file));
    QCOMPARE(w.Browser()->Title(), QStringLiteral("Reference start"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Html reference"));
    QCOMPARE(w.Home(), file);
    // The address field shows the plain path, although the browser itself holds a file URL.
    QCOMPARE(w.UrlEdit()->text(), file);
}

void tst_WebBrowser::sameAddressOnlyBringsToFront()
{
    TClassicOnly classic;
    const QString file = page(QStringLiteral("same.html"), QStringLiteral("Same"));
    QWidget main;
    TWebBrowserWin w(&main);
    w.Execute(&main, QStringLiteral("Html reference"), file, QString(), false, QKeySequence(Qt::Key_F11));
    // The caller is brought to the front first; otherwise the window could still be active from
    // the first Execute() and the check below would prove nothing.
    QVERIFY(activate(&main));
    // Created after the first page has loaded, so it counts loads caused by the second Execute()
    // alone.
    QSignalSpy loads(w.Browser(), &TBrowserView::loadFinished);
    QVERIFY(!w.Execute(&main, QStringLiteral("Other caption"), file, QString(), false,
                       QKeySequence(Qt::Key_F11)));
    QTRY_VERIFY(w.isActiveWindow());
    QCOMPARE(loads.count(), 0);
    // The caption passed with the repeated address is not taken over.
    QCOMPARE(w.windowTitle(), QStringLiteral("Html reference"));
}

void tst_WebBrowser::shortcutSwitchesBackToCaller()
{
    TClassicOnly classic;
    const QString file = page(QStringLiteral("keys.html"), QStringLiteral("Keys"));
    QWidget main;
    main.resize(200, 100);
    TWebBrowserWin w(&main);
    // The fifth argument is true here as in the modal test below; what differs is the shortcut.
    // Given one, the window runs beside its caller and offers ActionEdit with that key in place of
    // ActionExit.
    w.Execute(&main, QStringLiteral("Html reference"), file, QString(), true, QKeySequence(Qt::Key_F11));
    QVERIFY(!w.ActionExit()->isVisible());
    QVERIFY(w.ActionEdit()->isVisible());
    QCOMPARE(w.ActionEdit()->shortcut(), QKeySequence(Qt::Key_F11));
    QVERIFY(activate(&w));
    QTest::keyClick(&w, Qt::Key_F11);
    QTRY_VERIFY(main.isActiveWindow());
    // Switching back leaves the browser window open behind the caller.
    QVERIFY(w.isVisible());
}

void tst_WebBrowser::modalRunEndsWithOkOrCancel_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("Enter closes with OK") << true;
    QTest::newRow("Esc closes with Cancel") << false;
}

void tst_WebBrowser::modalRunEndsWithOkOrCancel()
{
    QFETCH(bool, ok);
    TClassicOnly classic;
    const QString first = page(QStringLiteral("modal.html"), QStringLiteral("Modal"));
    const QString second = page(QStringLiteral("typed.html"), QStringLiteral("Typed"));
    QWidget main;
    TWebBrowserWin w(&main);
    bool exitVisible = false;
    bool editVisible = true;
    QString titleAfterEnter;
    // Queued before Execute(), since that call blocks until the window closes; the function then
    // runs inside its event loop. Capturing locals by reference works because they outlive that
    // call.
    QTimer::singleShot(0, &w, [&]() {
        if (!QTest::qWaitForWindowActive(&w)) {
            // Without this the test would hang in Execute() when the window never becomes active.
            w.reject();
            return;
        }
        // Read while the window is open, because isVisible() is false for every action's button
        // and child once the window is hidden; the checks follow after Execute() returns.
        exitVisible = w.ActionExit()->isVisible();
        editVisible = w.ActionEdit()->isVisible();
        // Enter in the address navigates and leaves the window open.
        w.UrlEdit()->setFocus();
        w.UrlEdit()->setText(second);
        QTest::keyClick(w.UrlEdit(), Qt::Key_Return);
        titleAfterEnter = w.Browser()->Title();
        // The key goes to the page and not to the address field, where Enter would navigate again
        // instead of closing the window.
        QTest::keyClick(w.Browser()->findChild<QTextBrowser *>(), ok ? Qt::Key_Return : Qt::Key_Escape);
    });
    // An empty key sequence makes this run modal. The result tells OK from Cancel.
    const bool result = w.Execute(&main, QStringLiteral("Choose"), first, QString(), true, QKeySequence());
    QCOMPARE(result, ok);
    QVERIFY(exitVisible);
    QVERIFY(!editVisible);
    QCOMPARE(titleAfterEnter, QStringLiteral("Typed"));
    QVERIFY(!w.isVisible());
}

void tst_WebBrowser::sizeButtonsSetBrowserArea_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QSize>("area");
    QTest::newRow("640x480") << "btnSize1" << QSize(640, 480);
    QTest::newRow("800x600") << "btnSize2" << QSize(800, 600);
    QTest::newRow("1024x768") << "btnSize3" << QSize(1024, 768);
}

void tst_WebBrowser::sizeButtonsSetBrowserArea()
{
    QFETCH(QString, button);
    QFETCH(QSize, area);
    TClassicOnly classic;
    QWidget main;
    TWebBrowserWin w(&main);
    w.Execute(&main, QStringLiteral("Html reference"), page(QStringLiteral("size.html"), QStringLiteral("Size")),
              QString(), false, QKeySequence(Qt::Key_F11));
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The buttons are looked up by object name, so the names in the data table must match those of
    // the window.
    auto *b = w.findChild<QPushButton *>(button);
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
    // A resize passes through the window system and may arrive later, hence the repeated
    // comparison. The area and the view inside it are checked separately.
    QTRY_COMPARE(w.BrowserAreaSize(), area);
    QTRY_COMPARE(w.Browser()->size(), area);
}

void tst_WebBrowser::historyByMouseButtonsAndKeys()
{
    TClassicOnly classic;
    const QString first = page(QStringLiteral("h1.html"), QStringLiteral("First"));
    const QString second = page(QStringLiteral("h2.html"), QStringLiteral("Second"));
    QWidget main;
    TWebBrowserWin w(&main);
    w.Execute(&main, QStringLiteral("Html reference"), first, QString(), false, QKeySequence(Qt::Key_F11));
    QVERIFY(activate(&w));
    // Adds a second entry to the history; the first came from Execute(). All steps below move
    // between these two.
    QVERIFY(w.Browser()->Navigate(QUrl::fromLocalFile(second)));
    // A QTextBrowser is a scroll area and receives its mouse events on the viewport, so a press
    // sent to the browser itself would miss the normal path.
    QWidget *viewport = w.Browser()->findChild<QTextBrowser *>()->viewport();
    // The press alone goes back; no release is sent.
    QTest::mousePress(viewport, Qt::BackButton, {}, QPoint(30, 30));
    QCOMPARE(w.Browser()->Url(), QUrl::fromLocalFile(first));
    QTest::mousePress(viewport, Qt::ForwardButton, {}, QPoint(30, 30));
    QCOMPARE(w.Browser()->Url(), QUrl::fromLocalFile(second));
    QTest::keyClick(&w, Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(w.Browser()->Url(), QUrl::fromLocalFile(first));
    QTest::keyClick(&w, Qt::Key_Left, Qt::AltModifier); // at the start: nothing happens
    QCOMPARE(w.Browser()->Url(), QUrl::fromLocalFile(first));
    QTest::keyClick(&w, Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(w.Browser()->Url(), QUrl::fromLocalFile(second));
    // Home is the address given to Execute(), here the first page.
    w.ActionHome()->trigger();
    QCOMPARE(w.Browser()->Url(), QUrl::fromLocalFile(first));
}

void tst_WebBrowser::classicEngineTellsWhyAnAddressFails()
{
    TClassicOnly classic;
    QWidget main;
    TWebBrowserWin w(&main);
    QString text;
    // Set up before Execute(), because the message is modal and would block the test with nobody
    // to close it. If the dialog has no label named "Message", the text stays empty and the
    // comparison below fails.
    DialogsTestSupport::whenModal([&text](QWidget *modal) {
        if (auto *label = modal->findChild<QLabel *>(QStringLiteral("Message")))
            text = label->text();
        modal->close();
    });
    const QString address = QStringLiteral("https://example.org/wiki/HTML");
    QVERIFY(!w.Execute(&main, QStringLiteral("Html reference"), address, QString(), false,
                       QKeySequence(Qt::Key_F11)));
    QCOMPARE(text, QStringLiteral("The classic browser shows local files only: \"%1\"").arg(address));
    QVERIFY(!w.isVisible());
}

void tst_WebBrowser::stateAndPlaceInSection_data()
{
    QTest::addColumn<bool>("maximised");
    QTest::newRow("normal window") << false;
    QTest::newRow("maximised window keeps its last normal place") << true;
}

void tst_WebBrowser::stateAndPlaceInSection()
{
    QFETCH(bool, maximised);
    TClassicOnly classic;
    // The flag is part of the name, so the two rows do not share a file.
    const QString ini = m_dir.filePath(QStringLiteral("ref-%1.ini").arg(maximised));
    {
        const auto f = TUnicodeIniFile::CreateForWrite(ini);
        f->WriteInteger(QStringLiteral("Reference"), QStringLiteral("Left"), 20);
        f->WriteInteger(QStringLiteral("Reference"), QStringLiteral("Top"), 25);
        f->WriteInteger(QStringLiteral("Reference"), QStringLiteral("Width"), 610);
        f->WriteInteger(QStringLiteral("Reference"), QStringLiteral("Height"), 455);
        QVERIFY(f->Save());
    }
    {
        QWidget main;
        TWebBrowserWin w(&main);
        w.LoadFromIni(ini, QStringLiteral("Reference"));
        QCOMPARE(w.size(), QSize(610, 455));
        QCOMPARE(w.pos(), QPoint(20, 25));
        w.Execute(&main, QStringLiteral("Html reference"), page(QStringLiteral("st.html"), QStringLiteral("St")),
                  QString(), false, QKeySequence(Qt::Key_F11));
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Differs from the loaded 610x455, so the checks at the end can tell a newly saved size
        // from the one already in the file.
        w.resize(630, 470);
        QTRY_COMPARE(w.size(), QSize(630, 470));
        if (maximised) {
            w.showMaximized();
            QTRY_VERIFY(w.windowState() & Qt::WindowMaximized);
        }
        const auto saved = SaveSettingsInto(ini);
        QVERIFY2(saved, qPrintable(saved.Message()));
    }
    const auto f = TUnicodeIniFile::CreateForRead(ini);
    // The defaults -1 and 0 differ from the expected values of their keys, so a missing key fails
    // the test. A normal window stores its current 630x470 with state 0. A maximised one stores
    // state 2 and leaves 610x455 as it was, not the 630x470 it had just before.
    QCOMPARE(f->ReadInteger(QStringLiteral("Reference"), QStringLiteral("State"), -1), maximised ? 2 : 0);
    QCOMPARE(f->ReadInteger(QStringLiteral("Reference"), QStringLiteral("Width"), 0), maximised ? 610 : 630);
    QCOMPARE(f->ReadInteger(QStringLiteral("Reference"), QStringLiteral("Height"), 0), maximised ? 455 : 470);
}

void tst_WebBrowser::modernEngineRendersReference()
{
    // A missing engine fails the test instead of skipping it.
    QVERIFY2(WebViewRuntime::CanUseWebView(), "Qt WebEngine (QtWebEngineProcess and its resources) is missing");
    const QString file = page(QStringLiteral("modern-ref.html"), QStringLiteral("Modern reference"),
                              QColor(0xff, 0x80, 0));
    QWidget main;
    TWebBrowserWin w(&main);
    w.Execute(&main, QStringLiteral("Html reference"), file, QString(), false, QKeySequence(Qt::Key_F11));
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.Browser()->Engine(), beModern);
    // The modern engine loads in another process, so the title arrives later; the long limit
    // leaves time for its first start.
    QTRY_COMPARE_WITH_TIMEOUT(w.Browser()->Title(), QStringLiteral("Modern reference"), 20000);
    // The title can be known before anything is painted. The pixel's colour proves that the page
    // was really drawn.
    QTRY_COMPARE_WITH_TIMEOUT(PixelOf(w.Browser(), 60, 40), QColor(0xff, 0x80, 0), 10000);
    QTRY_COMPARE(w.UrlEdit()->text(), file);
}

// At its default size the window leaves the address field room for an address, and every tool
// button tells a screen reader what it does.
void tst_WebBrowser::addressFieldAndButtonNamesAtDefaultSize()
{
    TClassicOnly classic;
    const QString file = page(QStringLiteral("size.html"), QStringLiteral("Size"));
    QWidget main;
    TWebBrowserWin w(&main);
    w.Execute(&main, QStringLiteral("Html reference"), file, QString(), false, QKeySequence(Qt::Key_F11));
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // No settings are loaded in this test, so this is the size the window starts with.
    QCOMPARE(w.size(), QSize(600, 450));
    // Measured in the field's own font, so the demand grows with the font of the machine running
    // the test.
    const int room = w.UrlEdit()->fontMetrics().horizontalAdvance(QStringLiteral("file:///usr/share/doc/html/"));
    QVERIFY2(w.UrlEdit()->width() >= room, qPrintable(QString::number(w.UrlEdit()->width())));
    // Names are collected rather than checked one by one, so a failure lists every button without
    // a name at once.
    QStringList unnamed;
    for (QAction *a : {w.ActionRefresh(), w.ActionBack(), w.ActionHome(), w.ActionFwd(), w.ActionEdit(),
                       w.ActionExit(), w.ActionCancel()}) {
        QWidget *button = w.ToolBar()->widgetForAction(a);
        QVERIFY(button);
        QAccessibleInterface *acc = QAccessible::queryAccessibleInterface(button);
        QVERIFY(acc);
        if (acc->text(QAccessible::Name).isEmpty())
            unnamed << a->objectName();
    }
    QCOMPARE(unnamed, QStringList());
    QAccessibleInterface *back = QAccessible::queryAccessibleInterface(w.ToolBar()->widgetForAction(w.ActionBack()));
    QCOMPARE(back->text(QAccessible::Name), QStringLiteral("Previous page"));
}

QTEST_MAIN(tst_WebBrowser)
#include "tst_WebBrowser.moc"
