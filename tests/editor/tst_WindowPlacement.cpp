// Where the program's windows open and which one is on top, under a real window manager
// (openbox on an X display of the test's own): a window manager's frame and stacking show
// only there.
#include "editor/FindReplDlg.h"
#include "editor/PreviewControl.h"
#include "editor/WebBrowser.h"
#include "editor/WebView.h"
#include "editor/insert/ImgMapEdit.h"
#include "editor/insert/InsertDialogs.h"
#include "foundation/GnuGetText.h"
#include "foundation/dialogs/ShowMemo.h"
#include "editor/QueltoMDI.h"
#include "editor/Queltofrm.h"
#include "editor/StartScreen.h"
#include "foundation/IniFileUtils.h"
#include "foundation/InitProg.h"
#include "foundation/MsgDialogs.h"
#include "platform/SynEdit.h"
#include "support/ModalWatch.h"
#include "support/TestProgram.h"
#include "support/TestSupport.h"
#include "support/WmDisplay.h"

#include <QAction>
#include <QComboBox>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QPushButton>
#include <QRadioButton>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// Milliseconds. Bounds both the wait for the started program's main window and the wait for its
// end after a close.
constexpr int kStartTimeout = 60000;

} // namespace

// Tests window places and stacking in two ways. The main window tests start the program as a child
// process, because they need a stored settings file and a real exit. The others run it inside the
// test through TTestProgram, so they can reach its dialogs directly. Either way the verdict comes
// from wm(), the window manager's view, and not from what Qt believes about its widgets.
class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this slot first and takes the rows of a test from the slot of the same name
    // ending in _data.
    void initTestCase();
    void mainWindowKeepsItsPlaceOverRestarts();
    void mainWindowOffScreenComesBack_data();
    void mainWindowOffScreenComesBack();
    void boxOfAWindowKeptOnTopIsTopmost_data();
    void boxOfAWindowKeptOnTopIsTopmost();
    void windowBesideTheMainWindowOpensBelowItsMenuBar_data();
    void windowBesideTheMainWindowOpensBelowItsMenuBar();
    void toolBarsShowEveryButton_data();
    void toolBarsShowEveryButton();

private:
    // Starts the program with the settings folder.
    bool startProgram(QProcess &child);
    // Its main window as the window manager has it; id 0 while there is none.
    TWmDisplay::TClient mainWindowOf(const QProcess &child);
    // Closes the main window through the window manager and waits for the program's end.
    bool closeProgram(QProcess &child, const TWmDisplay::TClient &main);
    // Has to lie below the folder startProgram hands over as XDG_CONFIG_HOME. Tests write it
    // before a start and the restart test reads it back at the end.
    QString iniName() const { return m_config + "/Koltrane/Quelto.ini"; }
    bool writeSettings(const QByteArray &form);

    // Dereferenced without a check: initTestCase has verified the pointer, and QtTest runs no test
    // function once that has failed.
    TWmDisplay &wm() { return *WmDisplayForTests(); }
    // Owns the folder that m_config and m_root lie in; the files go when the test object does.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_config;
    QString m_root;
};

void TestWindowPlacement::initTestCase()
{
    QVERIFY(WmDisplayForTests());
    // With another platform plugin the windows would not be X windows, and the ids compared below
    // would mean nothing to the window manager.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_config = m_dir->filePath("config");
    m_root = m_dir->filePath("root");
    QVERIFY(QDir().mkpath(m_root));
}

bool TestWindowPlacement::writeSettings(const QByteArray &form)
{
    // StdPath gets its closing slash here, as m_root has none.
    QByteArray ini = "[Config]\r\nStdPath=" + m_root.toUtf8() + "/\r\n";
    // Without a form the section is left out altogether, so the program starts with no stored
    // place. The form's lines must each end in \r\n, since callers may append more to them.
    if (!form.isEmpty())
        ini += "[Form]\r\n" + form;
    return TestSupport::writeAll(iniName(), ini);
}

bool TestWindowPlacement::startProgram(QProcess &child)
{
    // Starts from the test's own environment and swaps only the settings folder. An empty
    // environment would also lose variables the child needs, such as DISPLAY.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", m_config);
    child.setProcessEnvironment(env);
    // The child's error output appears among the test's own.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(TestSupport::binDir() + "/Quelto", {});
    // True as soon as the process runs, which is well before it has a window; callers therefore
    // poll mainWindowOf afterwards.
    if (!child.waitForStarted()) {
        qWarning("%s", qPrintable(child.errorString()));
        return false;
    }
    return true;
}

// The title alone would not be enough, as the About box is called "Quelto" too, so the client area
// must also be wider than 400 pixels. Processes are told apart by their id.
TWmDisplay::TClient TestWindowPlacement::mainWindowOf(const QProcess &child)
{
    // The program's window that the window manager shows with the program's title.
    for (const TWmDisplay::TClient &c : wm().ClientsOf(child.processId()))
        if (c.title.startsWith(QLatin1String("Quelto")) && c.client.width() > 400)
            return c;
    // The id 0 of an empty client counts as false, which keeps the callers' QTRY loops polling.
    return {};
}

// Asks for an ordinary close instead of ending the process, because the restart test depends on
// what the program stores on its way out. True only for a normal exit with code 0.
bool TestWindowPlacement::closeProgram(QProcess &child, const TWmDisplay::TClient &main)
{
    if (!wm().Close(main.id))
        return false;
    if (!child.waitForFinished(kStartTimeout)) {
        // A program that hangs is killed and waited for, so that the QProcess is not destroyed
        // while its process still runs.
        child.kill();
        child.waitForFinished();
        return false;
    }
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

// Started, closed and started again: the window opens where it was, at the same size.
void TestWindowPlacement::mainWindowKeepsItsPlaceOverRestarts()
{
    // No stored place for the first start; each later one finds what the run before it has left.
    QVERIFY(writeSettings({}));
    QList<TWmDisplay::TClient> seen;
    // Six starts make a small drift add up: a window that moved 3 pixels at each restart would be
    // 15 pixels off at the last one.
    for (int start = 0; start < 6; ++start) {
        QProcess child;
        TWmDisplay::TClient main;
        QVERIFY(startProgram(child));
        // The assignment is evaluated anew at each poll, so main holds the client that ended the
        // wait.
        QTRY_VERIFY_WITH_TIMEOUT((main = mainWindowOf(child)).id, kStartTimeout);
        seen.append(main);
        QVERIFY(closeProgram(child, main));
        qInfo("start %d: frame (%d,%d %dx%d) client (%d,%d %dx%d)", start, main.frame.x(), main.frame.y(),
              main.frame.width(), main.frame.height(), main.client.x(), main.client.y(), main.client.width(),
              main.client.height());
    }
    // Opened after the loop, when the sixth run has ended, and so compared with the last window
    // seen.
    const auto ini = TUnicodeIniFile::CreateForRead(iniName());
    for (int start = 1; start < seen.size(); ++start) {
        // Compared with the first start and not with the one before, otherwise a drift of one
        // pixel per start would pass as tolerance.
        QVERIFY2(qAbs(seen[start].frame.top() - seen[0].frame.top()) <= 1,
                 qPrintable(QStringLiteral("start %1: top %2, first %3").arg(start).arg(seen[start].frame.top())
                                .arg(seen[0].frame.top())));
        QVERIFY(qAbs(seen[start].frame.left() - seen[0].frame.left()) <= 1);
        QCOMPARE(seen[start].client.size(), seen[0].client.size());
    }
    // The window's outer corner and its inner size, as the settings file has always held them.
    QCOMPARE(ini->ReadInteger("Form", "Left", -1), seen.last().frame.left());
    QCOMPARE(ini->ReadInteger("Form", "Top", -1), seen.last().frame.top());
    QCOMPARE(ini->ReadInteger("Form", "Width", -1), seen.last().client.width());
    // The default -1 can't be a real width or height, so a missing key fails here.
    QCOMPARE(ini->ReadInteger("Form", "Height", -1), seen.last().client.height());
}

void TestWindowPlacement::mainWindowOffScreenComesBack_data()
{
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<QPoint>("expected"); // the frame's corner; -1: anywhere inside
    // The one row with an exact corner: this place is still on the screen, so the window has to be
    // left at 120,80 and not merely moved somewhere inside.
    QTest::newRow("stored by an older version") << QByteArray("Left=120\r\nTop=80\r\nWidth=800\r\nHeight=600\r\n")
                                                << QPoint(120, 80);
    QTest::newRow("monitor at the right gone")
        << QByteArray("Left=2100\r\nTop=100\r\nWidth=800\r\nHeight=600\r\n") << QPoint(-1, -1);
    QTest::newRow("above the screen") << QByteArray("Left=100\r\nTop=-400\r\nWidth=800\r\nHeight=600\r\n")
                                      << QPoint(-1, -1);
    QTest::newRow("left of and below the screen")
        << QByteArray("Left=-3000\r\nTop=1500\r\nWidth=800\r\nHeight=600\r\n") << QPoint(-1, -1);
    // Moving is not enough here: on a smaller screen a window of 2500x1800 passes only if it is
    // shrunk as well.
    QTest::newRow("larger than the screen")
        << QByteArray("Left=-50\r\nTop=-50\r\nWidth=2500\r\nHeight=1800\r\n") << QPoint(-1, -1);
}

// A place the screen no longer has: the whole window inside the screen's free area, the title bar
// within reach.
void TestWindowPlacement::mainWindowOffScreenComesBack()
{
    QFETCH(QByteArray, form);
    QFETCH(QPoint, expected);
    // State joins the [Form] section, which writeSettings puts last in the file.
    QVERIFY(writeSettings(form + "State=0\r\n"));
    QProcess child;
    TWmDisplay::TClient main;
    QVERIFY(startProgram(child));
    QTRY_VERIFY_WITH_TIMEOUT((main = mainWindowOf(child)).id, kStartTimeout);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Asks the window manager again at each poll, since the window may first be seen before it has
    // its final place or frame. As main is captured by reference, the failure message and the
    // corner check below use the latest frame.
    const auto inside = [&] {
        main = wm().Client(main.id);
        return screen.contains(main.frame);
    };
    QTRY_VERIFY2_WITH_TIMEOUT(inside(), qPrintable(QStringLiteral("frame (%1,%2 %3x%4) on %5x%6")
                                                      .arg(main.frame.x()).arg(main.frame.y())
                                                      .arg(main.frame.width()).arg(main.frame.height())
                                                      .arg(screen.width()).arg(screen.height())),
                              10000);
    // Rows with -1 have already passed by being inside.
    if (expected.x() >= 0)
        QCOMPARE(main.frame.topLeft(), expected);
    QVERIFY(closeProgram(child, main));
}

void TestWindowPlacement::boxOfAWindowKeptOnTopIsTopmost_data()
{
    QTest::addColumn<QString>("onTop"); // the window kept on top: replace, find, start
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("ask");   // how the box is asked for
    QTest::addColumn<QString>("title"); // the box's title
    // The document holds "cat cat cat" and no "dog": searching for cat leads to a confirmation,
    // searching for dog to the error box.
    QTest::newRow("Replace dialog: Replace all with confirmation")
        << "replace" << "cat" << "replace all" << "Confirm replacement";
    QTest::newRow("Replace dialog: Replace with confirmation") << "replace" << "cat" << "replace" << "Confirm replacement";
    QTest::newRow("Replace dialog: nothing found") << "replace" << "dog" << "replace all" << "Error";
    QTest::newRow("Find dialog: nothing found") << "find" << "dog" << "find" << "Error";
    QTest::newRow("Find dialog open: F3 in the document finds nothing") << "find" << "dog" << "F3" << "Error";
    QTest::newRow("Replace dialog open: About from the main window") << "replace" << "cat" << "about" << "Quelto";
    QTest::newRow("start screen: a message box") << "start" << "" << "error box" << "Error";
}

// A box asked while a window is kept on top opens above it and belongs to it for the window
// manager, which then keeps it above that window when it is clicked.
void TestWindowPlacement::boxOfAWindowKeptOnTopIsTopmost()
{
    QFETCH(QString, onTop);
    QFETCH(QString, search);
    QFETCH(QString, ask);
    QFETCH(QString, title);
    QTemporaryDir dir;
    TTestProgram program(dir);
    THauptForm *form = program.Start({program.WebFile(QStringLiteral("pets.html"), "cat cat cat\r\n")});
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowActive(form));
    QWidget *editor = form->ActiveDocument()->TextBuffer()->EditorWidget();
    QWidget *kept = nullptr;
    // Declared after program, so the start screen is destroyed before it.
    std::unique_ptr<TStartScreen> screen;
    TFindReplDialog *d = FindReplDialog();
    if (onTop == "start") {
        screen = std::make_unique<TStartScreen>(form);
        screen->ShowMsg(VersInfo);
        kept = screen.get();
    } else {
        editor->setFocus();
        QTRY_VERIFY(editor->hasFocus());
        QTest::keyClick(editor, onTop == "find" ? Qt::Key_F : Qt::Key_R, Qt::ControlModifier);
        QTRY_VERIFY(d->isVisible());
        // Typing then replaces whatever the search box already holds instead of adding to it.
        d->cbxSearch->lineEdit()->selectAll();
        QTest::keyClicks(d->cbxSearch->lineEdit(), search);
        if (onTop == "replace") {
            d->cbxReplace->lineEdit()->selectAll();
            QTest::keyClicks(d->cbxReplace->lineEdit(), QStringLiteral("bird"));
            // Without this a replacement would go through unasked, and there would be no box to
            // check.
            d->cbConfirm->setChecked(true);
        }
        // Makes the search independent of where the cursor stands.
        d->rbFromBeginning->click();
        kept = d;
    }
    // The starting point of the check: unless the window really is on top beforehand, a box above
    // it proves nothing.
    QTRY_COMPARE_WITH_TIMEOUT(wm().Topmost().id, quint32(kept->winId()), 10000);

    bool seen = false;
    // Has to be set before the box is asked for, as the check runs while the box is open.
    TModalWatch::Instance().OnNext(
        [&](QWidget *modal) {
            QCOMPARE(modal->windowTitle(), title);
            QTRY_COMPARE_WITH_TIMEOUT(wm().Topmost().id, quint32(modal->winId()), 10000);
            QVERIFY2(wm().Topmost().title.startsWith(title), qPrintable(wm().Topmost().title));
            QCOMPARE(wm().TransientFor(quint32(modal->winId())), quint32(kept->winId()));
            // Reached only when the checks above have passed: a failed one leaves the lambda
            // alone, not the test function, and the wait for seen then fails as well.
            seen = true;
            // All: a cancelled replacement says "not found" in another box
            if (auto *all = modal->findChild<QPushButton *>(QStringLiteral("btnAll")))
                QTest::mouseClick(all, Qt::LeftButton);
            else
                QTest::keyClick(modal, Qt::Key_Escape);
        },
        kept);
    if (ask == "replace all") {
        QTest::mouseClick(d->btnReplAll, Qt::LeftButton);
    } else if (ask == "replace" || ask == "find") {
        // The dialog is one object for both finding and replacing, and this button starts either.
        QTest::mouseClick(d->btnSearch, Qt::LeftButton);
    } else if (ask == "F3") {
        // the key of the document, the dialog kept on top still shown beside it
        editor->activateWindow();
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_F3);
    } else if (ask == "about") {
        form->findChild<QAction *>(QStringLiteral("ActionAbout"))->trigger();
    } else {
        // No parent is passed, so the box has to be tied to the start screen without the caller's
        // help.
        ErrorDialog(TMsgText::Plain(QStringLiteral("A box while the start screen shows")));
    }
    QTRY_VERIFY_WITH_TIMEOUT(seen, 20000);
    QCOMPARE(TModalWatch::Instance().Pending(), 0);
    // The next row waits for the dialog to become visible, which would tell it nothing if the
    // dialog were still open.
    d->close();
}

void TestWindowPlacement::windowBesideTheMainWindowOpensBelowItsMenuBar_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("transfer log viewer") << "log viewer";
    QTest::newRow("preview, classic browser") << "classic preview";
    // The two web engine rows differ in how the engine is chosen: this one switches it in the
    // running program, the next has it in the settings file before the start.
    QTest::newRow("preview, web engine") << "web engine preview";
    QTest::newRow("preview, web engine of the settings") << "stored web engine preview";
    QTest::newRow("reference window") << "reference";
}

// With the main window at the top of the screen: the window opens below its menu bar, whole on
// the screen, its title bar within reach.
void TestWindowPlacement::windowBesideTheMainWindowOpensBelowItsMenuBar()
{
    QFETCH(QString, window);
    QTemporaryDir dir;
    TTestProgram program(dir);
    const QString page = program.WebFile(QStringLiteral("page.html"), "<html><body><p>page</p></body></html>\r\n");
    // Must come before Start, so that the program finds the line when it reads its settings.
    if (window == "stored web engine preview")
        QVERIFY(TestSupport::writeAll(program.IniFile(), TestSupport::readAll(program.IniFile()) + "EdgeBrowser=1\r\n"));
    THauptForm *form = program.Start({page});
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowActive(form));
    // Frame and client area are equal until the window manager has put its frame around the
    // window. Measuring the menu bar earlier could give a position that the framing then shifts.
    QTRY_VERIFY(wm().Client(quint32(form->winId())).frame != wm().Client(quint32(form->winId())).client);
    // The first screen row below the menu bar; a frame whose top is exactly there still passes.
    const int menuBottom = form->menuBar()->mapToGlobal(QPoint(0, form->menuBar()->height())).y();
    // Triggers the same action a user would and only then asks for the window, which is the one
    // checked below.
    const auto open = [&]() -> QWidget * {
        if (window == "log viewer") {
            form->Action("ActionShowLog")->trigger();
            return ShowTextDialog();
        }
        if (window == "reference") {
            form->Action("ActionReference")->trigger();
            return form->Preview()->HelpWin();
        }
        form->Action("ActionPreview")->trigger();
        return form->Preview()->PreviewWindow();
    };
    // Gives the viewer a log to show before its action is triggered.
    if (window == "log viewer")
        QVERIFY(TestSupport::writeAll(form->Paths().LogName, "Quelto transfer\r\n*** error\r\n"));
    if (window == "reference") {
        form->Preview()->SetReference(hhHtml, page);
        form->ShowStatus(true);
    }
    if (window == "web engine preview")
        QVERIFY(form->Preview()->SetPreviewBrowser(true));
    // Proves that the row runs with the browser it names: true for both web engine rows, false for
    // the classic preview, the log viewer and the reference.
    QCOMPARE(form->Preview()->UseEdgeBrowser(), window.contains("web engine"));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Opened, closed and opened again.
    for (int time = 1; time <= 2; ++time) {
        QWidget *opened = open();
        QVERIFY(opened);
        QTRY_VERIFY_WITH_TIMEOUT(opened->isVisible(), 20000);
        TWmDisplay::TClient shown;
        // As the window manager shows it, frame and all.
        QTRY_VERIFY_WITH_TIMEOUT((shown = wm().Client(quint32(opened->winId()))).frame != shown.client, 20000);
        // Measured at the frame and not at the client area, as it is the title bar that must not
        // cover the menu bar.
        QVERIFY2(shown.frame.top() >= menuBottom, qPrintable(QStringLiteral("time %1: frame top %2, menu bar bottom %3")
                                                                 .arg(time).arg(shown.frame.top()).arg(menuBottom)));
        QVERIFY2(screen.contains(shown.frame),
                 qPrintable(QStringLiteral("time %1: frame (%2,%3 %4x%5)").arg(time).arg(shown.frame.x())
                                .arg(shown.frame.y()).arg(shown.frame.width()).arg(shown.frame.height())));
        opened->close();
        // Otherwise the wait for visibility in the second round could be met by the window of the
        // first.
        QTRY_VERIFY(!opened->isVisible());
    }
}

namespace {

// The buttons of the window's visible tool bars that are hidden behind a tool bar's extension.
QStringList hiddenToolButtons(QWidget *window)
{
    QStringList hidden;
    for (QToolBar *bar : window->findChildren<QToolBar *>()) {
        if (!bar->isVisible())
            continue;
        for (QAction *a : bar->actions()) {
            // Neither is expected to have a visible button, so they would be reported wrongly.
            if (a->isSeparator() || !a->isVisible())
                continue;
            QWidget *button = bar->widgetForAction(a);
            // A tool bar that is too narrow hides the button but leaves its action visible; this
            // difference gives the overflow away.
            if (!button || !button->isVisible())
                hidden << window->objectName() + "/" + bar->objectName() + ": " + a->text();
        }
        // The object name Qt itself gives to the extension button. Its being visible counts as a
        // find of its own, even if no single button was reported.
        const auto *extension = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
        if (extension && extension->isVisible())
            hidden << window->objectName() + "/" + bar->objectName() + ": \u00bb";
    }
    return hidden;
}

} // namespace

void TestWindowPlacement::toolBarsShowEveryButton_data()
{
    QTest::addColumn<QString>("lang");
    QTest::newRow("English") << "en";
    QTest::newRow("German") << "de";
    QTest::newRow("Hungarian") << "hu";
}

// The program's own windows at their default size: no button of a tool bar behind its "»".
void TestWindowPlacement::toolBarsShowEveryButton()
{
    QFETCH(QString, lang);
    QStringList hidden;
    {
        // The inner block ends the program before the language is reset and the result judged; the
        // list lives outside it.
        QTemporaryDir dir;
        TTestProgram program(dir);
        const QString page = program.WebFile(QStringLiteral("page.html"), "<html><body><p>page</p></body></html>\r\n");
        THauptForm *form = program.Start({page, QStringLiteral("-lang:") + lang});
        QVERIFY(form);
        // Tool bars are laid out for their real width only once the window is shown, so buttons
        // can't be judged before.
        QVERIFY(QTest::qWaitForWindowExposed(form));
        hidden << hiddenToolButtons(form);
        QList<QWidget *> windows{InsertDialogs::ImageMapEditor(), form->Preview()->PreviewWindow(),
                                 form->Preview()->HelpWin()};
        for (QWidget *w : windows) {
            QVERIFY(w);
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w));
            hidden << hiddenToolButtons(w);
            w->close();
        }
        // The editor is translated once, when made: the next language makes it anew.
        delete InsertDialogs::ImageMapEditor();
        delete FindReplDialog();
    }
    // The -lang: argument has changed the language of the test process itself, and other tests
    // compare English titles.
    GnuGetText::UseLanguage(QStringLiteral("C"));
    // Judged once at the end, so that a failure lists the hidden buttons of all four windows
    // together.
    QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(" | ")));
}

QUELTO_WM_TEST_MAIN(TestWindowPlacement)
#include "tst_WindowPlacement.moc"
