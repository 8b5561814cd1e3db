// The main window as a user meets it: the whole program offscreen, driven by keys and clicks.
#include "editor/FileReplDlg.h"
#include "editor/FindReplDlg.h"
#include "editor/MacroPage.h"
#include "editor/PreviewControl.h"
#include "editor/QueltoMDI.h"
#include "editor/QueltofrmSearch.h"
#include "editor/SelectProjectDlg.h"
#include "editor/WebBrowser.h"
#include "editor/MainToolBar.h"
#include "editor/ProjectCommands.h"
#include "editor/ProjectDlg.h"
#include "editor/Queltofrm.h"
#include "editor/QueltofrmMacros.h"
#include "editor/QueltofrmKeys.h"
#include "editor/QueltofrmPrint.h"
#include "editor/StartScreen.h"
#include "foundation/GnuGetText.h"
#include "foundation/IniFileUtils.h"
#include "foundation/dialogs/HListBox.h"
#include "foundation/dialogs/ShowMemo.h"
#include "foundation/dialogs/ShellDirDlg.h"
#include "publishing/TransferStat.h"
#include "platform/SynEditKeyCmds.h"
#include "support/ScriptedPrompts.h"
#include "support/TestProgram.h"
#include "support/LanguageWalk.h"
#include "support/TestSupport.h"
#include "support/TransferDialogDriver.h"

#include <Qsci/qsciscintilla.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDeadlineTimer>
#include <QDir>
#include <QAbstractProxyModel>
#include <QFileSystemModel>
#include <QTreeView>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QTimer>
#include <QTreeWidget>
#include <QScreen>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <memory>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

// Drives the main window through Qt Test: init() and cleanup() wrap every test function and data
// row, so each case gets its own temporary folder and program object. file() writes pages into the
// project's web folder and start() launches the window on them. Where an action opens a modal
// dialog, the test first arms a handler with TransferDialogDriver::OnNextModal and then triggers
// the action, because the trigger does not return until the dialog ends. Handlers pass what they
// saw to the test through captured locals, which are checked once the dialog is gone. Tests of
// stored settings call Stop() and then start() again in the same folder.
class TestQueltofrmWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tabsOfReopenedProjectAreVisible();
    void windowCloseCanBeCancelled_data();
    void windowCloseCanBeCancelled();
    void publishingFollowsTransferMode();
    void leftPanelShowsEveryPage_data();
    void leftPanelShowsEveryPage();
    void newDocumentDeclaresTheProjectEncoding_data();
    void newDocumentDeclaresTheProjectEncoding();
    void spellingCommandsOnlyWhereChecked();
    void helpWithoutHelpFileSaysSo();
    void mainToolBarHasIconButtons();
    void everyEditingCommandHasANumber();
    void saveKeysAndBrowserKeys();
    void statusFollowsTheKeys();
    void findDialogTakesTheKeyboard();
    void reopenedCaretShowsItsLineFromTheLeft();
    void gutterWidensWithLineCount();
    void transferWindowsKeepTheirSettings();
    void windowsOverItLeaveMenusAndTabsInSight_data();
    void windowsOverItLeaveMenusAndTabsInSight();
    void projectDialogStaysOnScreen_data();
    void projectDialogStaysOnScreen();
    void folderPickerAsksInItsBody();
    void explorerOpensOnTheProjectFolder();
    void fileListShowsWholeNames();
    void everyTextInTheInterfaceLanguage_data();
    void everyTextInTheInterfaceLanguage();
    void everyDialogInTheInterfaceLanguage_data();
    void everyDialogInTheInterfaceLanguage();
    void datesAndNumbersInTheInterfaceLanguage_data();
    void datesAndNumbersInTheInterfaceLanguage();
    void fileListsInTheInterfaceLanguage_data();
    void fileListsInTheInterfaceLanguage();
    void languageOfTheCommandLineInTheMenu_data();
    void languageOfTheCommandLineInTheMenu();

private:
    THauptForm *start(const QStringList &args = {});
    // The active project publishes web/ into the folder dest/ (made here).
    bool publishToFolder(THauptForm *form);
    QString file(const QString &name, const QByteArray &content = "<p>x</p>\r\n");
    static QAbstractButton *button(QWidget *modal, const QString &text);
    // Texts of the next popup menu that trigger opens; closes it.
    static QStringList popupTexts(const std::function<void()> &trigger);

    // The program is built on a reference to this folder, so the folder is declared first: members
    // are destroyed in reverse order, and the program goes while its folder still exists.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TTestProgram> m_program;
};

void TestQueltofrmWindow::init()
{
    // The order matters: the program's constructor is handed the folder, so the folder has to
    // exist by then.
    m_dir = std::make_unique<QTemporaryDir>();
    m_program = std::make_unique<TTestProgram>(*m_dir);
}

// Qt Test also calls this after a failed case, so a test that returned early with its window open
// is torn down here. The order is the reverse of init(): program first, folder last.
void TestQueltofrmWindow::cleanup()
{
    m_program.reset();
    // The shared find dialog is translated once, when made: the next language makes it anew.
    delete FindReplDialog();
    m_dir.reset();
    // The chosen language is process-wide state that outlives the program object; without this
    // step a German case would colour the English texts the next case compares.
    GnuGetText::UseLanguage(QStringLiteral("C"));
}

void TestQueltofrmWindow::languageOfTheCommandLineInTheMenu_data()
{
    // QTest::addColumn fixes name and type of each column, and QFETCH in the test has to ask for
    // the same name and type or the case aborts.
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("fileMenu");
    QTest::addColumn<QStringList>("marked"); // the checked items of "Desktop language"
    QTest::newRow("-lang:HU: Hungarian texts, no item marked") << "-lang:HU" << "&Fájl" << QStringList();
    QTest::newRow("-lang:hu: Hungarian marked") << "-lang:hu" << "&Fájl" << QStringList{"Magyar"};
    QTest::newRow("-lang:de: German marked") << "-lang:de" << "&Datei" << QStringList{"Deutsch"};
}

// The menu marks the language the list holds exactly; an upper-case code from the command line
// finds the catalogues but no entry, so nothing is marked, the system's entry neither.
void TestQueltofrmWindow::languageOfTheCommandLineInTheMenu()
{
    QFETCH(QString, argument);
    QFETCH(QString, fileMenu);
    QFETCH(QStringList, marked);
    THauptForm *form = start({argument});
    QVERIFY(form);
    // Menus are looked up by object name, which stays the same in every language, and only then is
    // the translated title compared.
    QCOMPARE(form->findChild<QMenu *>(QStringLiteral("mnFile"))->title(), fileMenu);
    QStringList checked;
    // Texts of all checked items are gathered and the whole list compared, so a second marked
    // language fails as surely as a missing one.
    for (QAction *a : form->findChild<QMenu *>(QStringLiteral("mnDesktopLanguage"))->actions())
        if (a->isChecked())
            checked << a->text();
    QCOMPARE(checked, marked);
}

// Returns false when there is no active project or the target folder cannot be made; mkpath also
// succeeds for a folder that already exists. The project fields are set directly, and
// ShowStatus(false) afterwards lets the commands follow: publishingFollowsTransferMode finds
// ActionTransfer enabled after the same two steps.
bool TestQueltofrmWindow::publishToFolder(THauptForm *form)
{
    TProjectInfo *project = form->Projects()->ActProject();
    if (!project || !QDir().mkpath(m_dir->filePath("dest")))
        return false;
    project->TransferMode = tmDirect;
    project->ProjPath = m_dir->filePath("web/");
    project->RemotePath = m_dir->filePath("dest/");
    form->ShowStatus(false);
    return true;
}

// Returns null both when the program gives no form and when the window is not exposed within Qt's
// default wait, so callers check the pointer before they use it. Called without arguments after a
// Stop(), it shows what the program restores from its stored state.
THauptForm *TestQueltofrmWindow::start(const QStringList &args)
{
    THauptForm *form = m_program->Start(args);
    if (form) {
        form->show();
        if (!QTest::qWaitForWindowExposed(form))
            return nullptr;
    }
    return form;
}

// The returned name serves as a start argument and as the path the test reads back later. The file
// lands in the web folder below the temporary directory: a file made here as "b.css" is opened
// elsewhere in these tests as "web/b.css".
QString TestQueltofrmWindow::file(const QString &name, const QByteArray &content)
{
    return m_program->WebFile(name, content);
}

// Compares the whole caption after removing the mnemonic marks, so "&Yes" is found as "Yes". The
// text has to be given without marks, and a translated one must have them stripped first. Only a
// copy of the caption is changed. Null means no such button.
QAbstractButton *TestQueltofrmWindow::button(QWidget *modal, const QString &text)
{
    for (QAbstractButton *b : modal->findChildren<QAbstractButton *>())
        if (b->text().remove(QLatin1Char('&')) == text)
            return b;
    return nullptr;
}

namespace {
// Check boxes and radio buttons take clicks on their indicator.
void clickBox(QAbstractButton *box)
{
    // Without a position QTest::mouseClick aims at the widget's centre, which in a box stretched
    // wider than its label can miss the sensitive part. For a box 20 pixels high the click goes to
    // (6, 10).
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// Watches a folder being opened and closed again by any thread of the process: a reader that
// lists it opens it, reads every entry and closes it.
class TFolderReadWatch
{
public:
    // The watch counts from this moment on, so the object has to exist before the read it should
    // see is started. If either call fails, the matching member stays negative and Valid() reports
    // it.
    explicit TFolderReadWatch(const QString &folder)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // A directory cannot be opened for writing, so its closing arrives as IN_CLOSE_NOWRITE.
        // IN_ONLYDIR makes the call fail for a path that is not a directory.
        if (m_fd >= 0)
            m_watch = inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                                        IN_OPEN | IN_CLOSE_NOWRITE | IN_ONLYDIR);
    }
    // Closing the inotify descriptor also removes its watch, so m_watch needs no step of its own.
    ~TFolderReadWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // To be checked before waiting: without a descriptor and a watch no event can arrive.
    bool Valid() const { return m_fd >= 0 && m_watch >= 0; }
    // Blocks (the GUI thread does not run) until the folder was opened and every opening
    // was closed again, or the time runs out.
    bool WaitForFinishedRead(int timeoutMs)
    {
        // One deadline covers the whole wait. Events that do not finish it use up the remaining
        // time instead of starting it again.
        QDeadlineTimer deadline(timeoutMs);
        int opens = 0;
        int closes = 0;
        // The test for opens > 0 keeps the loop from ending at once on 0 and 0. One reader gives
        // 1/0, then 1/1 and the end; with two overlapping readers 2/1 goes on waiting and 2/2
        // ends.
        while (!(opens > 0 && closes >= opens)) {
            pollfd pfd{m_fd, POLLIN, 0};
            // Poll gets only the time still left. A timeout and a poll error both end the wait
            // with false.
            const int left = int(deadline.remainingTime());
            if (left <= 0 || ::poll(&pfd, 1, left) <= 0)
                return false;
            // The kernel writes inotify_event records straight into this buffer, and the alignment
            // is what lets the bytes be read through a pointer to that type.
            alignas(inotify_event) char buffer[4096];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            // One read can deliver several records. A failed read gives n = -1, so the loop body
            // is skipped and the outer loop polls again.
            for (ssize_t at = 0; n > 0 && at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len == 0) { // the folder itself, not an entry in it
                    if (event->mask & IN_OPEN)
                        ++opens;
                    if (event->mask & IN_CLOSE_NOWRITE)
                        ++closes;
                }
                // Records have no fixed length: a header is followed by len bytes of padded name.
                // With a 16-byte header and len 16 the next record starts 32 bytes on; stepping by
                // the header alone would read a name as an event.
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return true;
    }

private:
    // A negative value means "not obtained" in both members; the destructor and Valid() rely on
    // it.
    int m_fd = -1;
    int m_watch = -1;
};
} // namespace

// Works for a trigger that blocks in the menu's own event loop and for one that returns at once.
// The timer fires inside either loop, and the wait after trigger() covers the second case.
QStringList TestQueltofrmWindow::popupTexts(const std::function<void()> &trigger)
{
    QStringList texts;
    bool found = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The active popup can be null or some other kind of popup on a given tick; such ticks do
        // nothing and the next one, 5 ms later, looks again.
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget()); menu && menu->isVisible()) {
            // The timer stops first, so no later tick collects the same menu twice. The texts are
            // read before close(), which may end the menu's life.
            poll.stop();
            found = true;
            QSet<const QObject *> seen;
            LanguageWalk::CollectTexts(menu, texts, seen);
            menu->close();
        }
    });
    poll.start(5);
    trigger();
    // When no menu comes up within 5 seconds, a marker line takes the place of the texts, so the
    // caller does not get an empty list that looks like a menu without entries.
    if (!QTest::qWaitFor([&] { return found; }, 5000))
        texts << QStringLiteral("(no popup menu came up)");
    return texts;
}

// Two runs in one temporary folder: the first opens three files and stops, the second gets no file
// names and has to bring them back from what was stored.
void TestQueltofrmWindow::tabsOfReopenedProjectAreVisible()
{
    {
        THauptForm *form = start({file("a.html"), file("b.css", "p{}\r\n"), file("c.txt", "c\r\n")});
        QVERIFY(form);
        QCOMPARE(form->FileTabs()->count(), 3);
        // Stop() ends the first run before the second start, so the list of open files has been
        // stored by the time it is read. The form pointer is not used after it; the inner block
        // keeps it out of reach.
        m_program->Stop();
    }
    // The project opens its three files again: their tabs can be clicked.
    THauptForm *form = start();
    QVERIFY(form);
    TFileTabBar *tabs = form->FileTabs();
    QCOMPARE(tabs->count(), 3);
    // The count can be right while the bar is still hidden or has no height, so visibility, height
    // and the place of a tab are each checked before the click.
    QTRY_VERIFY(tabs->isVisible());
    QVERIFY2(tabs->height() >= 21, qPrintable(QString::number(tabs->height())));
    // Index 1 is the second tab. Its centre has to lie inside the bar, or the simulated click
    // would miss the tab and the comparison below would say nothing about it.
    const QRect second = tabs->tabRect(1);
    QVERIFY(second.isValid() && tabs->rect().contains(second.center()));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, second.center());
    // Compared with the name the tab itself carries, so the test does not depend on the order in
    // which the files came back.
    QCOMPARE(form->ActiveDocument()->TextName(), tabs->Info(1).Filename);
}

void TestQueltofrmWindow::windowCloseCanBeCancelled_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closed");
    QTest::newRow("cancel keeps the window and the text") << "Cancel" << false;
    QTest::newRow("no closes without saving") << "No" << true;
}

// The same handler serves both rows. It notes the captions on offer and then presses the row's
// button; "Cancel" must keep window and text, "No" must close, and neither may write the file.
void TestQueltofrmWindow::windowCloseCanBeCancelled()
{
    QFETCH(QString, answer);
    QFETCH(bool, closed);
    const QString name = file("a.html", "old\r\n");
    THauptForm *form = start({name});
    QVERIFY(form);
    // The modified flag is set explicitly after the text, so the question on closing does not hang
    // on whether SetText marks the buffer.
    form->ActiveDocument()->TextBuffer()->SetText("typed");
    form->ActiveDocument()->TextBuffer()->SetModified(true);
    QStringList buttons;
    // Armed before close(), since close() stays inside the question until it is answered. The
    // captions are copied before the click, while the dialog surely still exists.
    TransferDialogDriver::OnNextModal([&](QWidget *modal) {
        for (QAbstractButton *b : modal->findChildren<QAbstractButton *>())
            buttons << b->text().remove(QLatin1Char('&'));
        button(modal, answer)->click();
    });
    // QWidget::close() returns false when the window refuses to close, which is how the cancelled
    // question shows here.
    QCOMPARE(form->close(), closed);
    QVERIFY2(buttons.contains("Yes") && buttons.contains("No") && buttons.contains("Cancel"),
             qPrintable(buttons.join(',')));
    QCOMPARE(form->isVisible(), !closed);
    if (!closed) {
        QVERIFY(form->ActiveDocument()->TextBuffer()->Modified());
        QCOMPARE(form->ActiveDocument()->TextBuffer()->Text(), QString("typed"));
    }
    // Holds for both rows: the file keeps its old bytes, because "typed" was never saved.
    QCOMPARE(TestSupport::readAll(name), QByteArray("old\r\n"));
}

// The project starts with tmOff, so the publishing commands begin disabled. The second half
// switches the mode in the project itself and refreshes the window to see the commands follow.
void TestQueltofrmWindow::publishingFollowsTransferMode()
{
    THauptForm *form = start({file("a.html")});
    QVERIFY(form);
    TProjectInfo *project = form->Projects()->ActProject();
    QVERIFY(project);
    QCOMPARE(project->TransferMode, tmOff);
    QVERIFY(!form->Action("ActionTransfer")->isEnabled());
    QVERIFY(!form->Action("ActionClearServer")->isEnabled());
    // F9 does nothing then, and shows nothing.
    QTest::keyClick(form->ActiveDocument()->TextBuffer()->EditorWidget(), Qt::Key_F9);
    // A key click is handled before QTest::keyClick returns, so a modal message it left standing
    // would be visible here.
    QVERIFY(!QApplication::activeModalWidget());

    project->TransferMode = tmDirect;
    // The mode was written straight into the project, so the window is told to bring its commands
    // up to date before they are checked.
    form->ShowStatus(false);
    QVERIFY(form->Action("ActionTransfer")->isEnabled());
    QVERIFY(form->Action("ActionClearServer")->isEnabled());
}

void TestQueltofrmWindow::leftPanelShowsEveryPage_data()
{
    QTest::addColumn<QString>("lang");
    // An empty code means that no -lang argument is passed at all.
    QTest::newRow("English") << "";
    QTest::newRow("German") << "de";
    QTest::newRow("Hungarian") << "hu";
}

// At the window's default size the left panel's three pages are all in sight, none behind a
// scroll arrow, and their captions whole in every language. A width the user gives the panel
// comes back at the next start.
void TestQueltofrmWindow::leftPanelShowsEveryPage()
{
    QFETCH(QString, lang);
    const QStringList args = lang.isEmpty() ? QStringList() : QStringList{"-lang:" + lang};
    // QVERIFY and QCOMPARE return only from the function they stand in, here the lambda. A failure
    // inside it does not stop the test, which is why the caller asks currentTestFailed()
    // afterwards.
    const auto everyPageInSight = [](THauptForm *form, bool whole) {
        auto *pages = form->findChild<QTabWidget *>(QStringLiteral("pcLeft"));
        QVERIFY(pages);
        QTabBar *bar = pages->tabBar();
        QCOMPARE(bar->count(), 3);
        // The captions are collected only to name them all in the failure message about the bar's
        // width.
        QStringList captions;
        for (int i = 0; i < bar->count(); ++i)
            captions << bar->tabText(i);
        // Each tab's rectangle has to lie wholly within the bar. A tab that begins in sight but
        // runs past the right edge fails, and the message names its right end and the bar's width.
        for (int i = 0; i < bar->count(); ++i)
            QVERIFY2(bar->rect().contains(bar->tabRect(i)),
                     qPrintable(bar->tabText(i) + QStringLiteral(" at ") + QString::number(bar->tabRect(i).right())
                                + QStringLiteral(" of ") + QString::number(bar->width())));
        // A QTabBar keeps its scroll arrows as child tool buttons and shows them when the tabs do
        // not fit, so a visible one means that a page has to be scrolled to.
        for (const QToolButton *arrow : bar->findChildren<QToolButton *>())
            QVERIFY(!arrow->isVisible());
        // Tabs can fit because their captions were shortened, which the rectangles do not show. A
        // bar at least as wide as its size hint has room for the full texts.
        if (whole)
            QVERIFY2(bar->width() >= bar->sizeHint().width(),
                     qPrintable(captions.join(QStringLiteral(", ")) + QStringLiteral(" need ")
                                + QString::number(bar->sizeHint().width()) + QStringLiteral(", have ")
                                + QString::number(bar->width())));
    };
    int userWidth = 0;
    {
        THauptForm *form = start(args);
        QVERIFY(form);
        QVERIFY(QTest::qWaitForWindowExposed(form));
        everyPageInSight(form, true);
        // Without this check a failure in the lambda would be followed by the second run and its
        // own follow-up errors.
        if (QTest::currentTestFailed())
            return;
        // The user drags the panel wider.
        const int given = form->LeftSplitter()->sizes().value(0) + 60;
        // The two sizes add up to the window's width: a panel of 200 in a window of 1000 becomes
        // 260 beside 740.
        form->LeftSplitter()->setSizes({given, form->width() - given});
        // setSizes() does not emit splitterMoved; Qt sends that signal only for a dragged handle.
        // The test emits it so that the program learns of the width as it would from the user.
        // Handle 1 is the one between the first two panes.
        emit form->LeftSplitter()->splitterMoved(given, 1);
        m_program->Stop();
        userWidth = given;
    }
    THauptForm *form = start(args);
    QVERIFY(form);
    // Compared exactly, so a width that is rounded or scaled on its way through the stored
    // settings fails.
    QCOMPARE(form->LeftSplitter()->sizes().value(0), userWidth);
    everyPageInSight(form, true);
}

void TestQueltofrmWindow::newDocumentDeclaresTheProjectEncoding_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("charset");
    // The encoding travels as an int, because a table column needs a type known to Qt's meta-type
    // system. The test casts it back and also compares the document's encoding as an int.
    QTest::newRow("UTF-8 project") << int(seUTF8) << "UTF-8";
    QTest::newRow("UTF-16 project") << int(seUTF16LE) << "UTF-16";
    QTest::newRow("ANSI project") << int(seAnsi) << "ISO-8859-1";
}

// A new style sheet says in its @charset what its bytes will be: the project's encoding.
void TestQueltofrmWindow::newDocumentDeclaresTheProjectEncoding()
{
    QFETCH(int, encoding);
    QFETCH(QString, charset);
    THauptForm *form = start();
    QVERIFY(form);
    TProjectInfo *project = form->Projects()->ActProject();
    QVERIFY(project);
    project->ProjEncoding = TSynEncoding(encoding);
    // The project's encoding has to be set before this trigger, since the new document takes it
    // over when it is made.
    form->Action("ActionNewCss")->trigger();
    TMDIForm *css = form->ActiveDocument();
    QCOMPARE(css->FileType(), ftCss);
    QCOMPARE(int(css->Encoding()), encoding);
    // Lines count from 1, so this is the first line; in the UTF-8 row it must read @charset
    // "UTF-8"; and nothing more.
    QCOMPARE(css->TextBuffer()->LineText(1), QStringLiteral("@charset \"") + charset + QStringLiteral("\";"));
}

// The spelling commands belong to the document, not to the main window, so each of the two
// documents is asked for its own actions. Both are open at once, which also shows that one does
// not switch the other's commands.
void TestQueltofrmWindow::spellingCommandsOnlyWhereChecked()
{
    THauptForm *form = start({file("a.html"), file("b.css", "p{}\r\n")});
    QVERIFY(form);
    // The file is already open from the start arguments; opening it again makes it the active
    // document, whichever one the start left in front.
    QVERIFY(form->OpenFile(m_dir->filePath("web/b.css")));
    TMDIForm *css = form->ActiveDocument();
    QCOMPARE(css->FileType(), ftCss);
    for (const char *name : {"actNextMisspelling", "actAddWord"})
        QVERIFY2(!css->findChild<QAction *>(name)->isEnabled(), name);
    // F6 in a style sheet shows no "No more misspellings" message.
    QTest::keyClick(css->TextBuffer()->EditorWidget(), Qt::Key_F6);
    QVERIFY(!QApplication::activeModalWidget());

    QVERIFY(form->OpenFile(m_dir->filePath("web/a.html")));
    TMDIForm *html = form->ActiveDocument();
    QCOMPARE(html->FileType(), ftHtml);
    for (const char *name : {"actNextMisspelling", "actAddWord"})
        QVERIFY2(html->findChild<QAction *>(name)->isEnabled(), name);
}

// Presses F1 in the editor and expects a message naming the help file, instead of silence. The
// handler closes the message, because the key click may not return before that.
void TestQueltofrmWindow::helpWithoutHelpFileSaysSo()
{
    THauptForm *form = start({file("a.html")});
    QVERIFY(form);
    QString text;
    TransferDialogDriver::OnNextModal([&](QWidget *modal) {
        text = TransferDialogDriver::MessageText(modal);
        if (auto *d = qobject_cast<QDialog *>(modal))
            d->accept();
    });
    QTest::keyClick(form->ActiveDocument()->TextBuffer()->EditorWidget(), Qt::Key_F1);
    // Waits with QTRY, because the message may come up only after the key click has been handled.
    // On failure the text found so far is printed.
    QTRY_VERIFY2(text.contains("qlt-help.chm"), qPrintable(text));
}

// Checks the buttons against the table MainToolBar::Buttons(), then the tips: built from the
// action's text and key, and renewed after a key has changed.
void TestQueltofrmWindow::mainToolBarHasIconButtons()
{
    THauptForm *form = start({file("a.html")});
    QVERIFY(form);
    TMDIForm *doc = form->ActiveDocument();
    // The bar is searched in the document's own panel, so it is the active document's bar that is
    // measured.
    auto *bar = doc->LokPanel()->findChild<QToolBar *>("tbMain");
    QVERIFY(bar);
    QTRY_VERIFY(bar->isVisible());
    // Direct children only: tool buttons nested inside another widget on the bar would otherwise
    // spoil the list that is compared by order.
    const QList<QToolButton *> buttons = bar->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
    QStringList shown;
    for (QToolButton *b : buttons) {
        if (!b->defaultAction())
            continue; // the bar's extension button
        shown << b->defaultAction()->objectName();
        QVERIFY2(!b->icon().isNull(), qPrintable(b->defaultAction()->objectName()));
        QCOMPARE(b->size(), QSize(26, 26));
        QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonIconOnly);
        // QToolBar hides the buttons that do not fit and offers them behind its extension button,
        // so a hidden one here means the bar is too narrow.
        QVERIFY2(b->isVisible(), qPrintable(b->defaultAction()->objectName() + " is in the overflow"));
    }
    QStringList expected;
    for (const MainToolBar::TButton &row : MainToolBar::Buttons())
        expected << QString::fromLatin1(row.Action);
    // Comparing lists checks completeness, order and duplicates in one step. The fixed count after
    // it catches a row dropped from the table itself, which would shorten both lists alike.
    QCOMPARE(shown, expected);
    QCOMPARE(shown.size(), 20);
    // The tabs draw their file type's icon from the same theme.
    for (int t = 0; t < FileTypeCount; ++t)
        QVERIFY2(!MainToolBar::FileTypeIcon(t).isNull(), qPrintable(QString::number(t)));

    auto *undo = doc->findChild<QAction *>("actUndo");
    // The key stands in brackets after the text without its mark. An action without a key, like
    // "Edit tag", gets no brackets.
    QCOMPARE(MainToolBar::ToolTip(undo), QString("Undo (Alt+Backspace)"));
    QCOMPARE(MainToolBar::ToolTip(doc->findChild<QAction *>("actReplace")), QString("Replace (Ctrl+R)"));
    QCOMPARE(MainToolBar::ToolTip(doc->findChild<QAction *>("actEditTag")), QString("Edit tag"));
    // A changed key shows in the tip.
    QueltoAction::SetShortCut(undo, quint16(0x4000 | 'Z'));
    // The tip is read from the button after a tool-tip event, as when the mouse rests on it.
    // sendEvent() handles the event before it returns, so the renewed text can be compared at
    // once, without waiting for the tip window.
    QToolButton *undoButton = qobject_cast<QToolButton *>(bar->widgetForAction(undo));
    QHelpEvent tip(QEvent::ToolTip, QPoint(5, 5), undoButton->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(undoButton, &tip);
    QCOMPARE(undoButton->toolTip(), QString("Undo (Ctrl+Z)"));
}

// First ties each editing command to its fixed number and shows that the key table knows it; then
// moves a key in the table and sees the editor obey.
void TestQueltofrmWindow::everyEditingCommandHasANumber()
{
    THauptForm *form = start({file("a.html")});
    QVERIFY(form);
    TMDIForm *doc = form->ActiveDocument();
    // The numbers are written out instead of taken from the program, so renumbering a command
    // fails here before it can break key tables stored under the old numbers.
    const struct { const char *name; int tag; } expected[] = {
        {"actUndo", 2014}, {"actRedo", 2015}, {"actCut", 2016}, {"actCopy", 2017}, {"actPaste", 2018},
        {"actFind", 2019}, {"actReplace", 2022}, {"actFindNext", 2032}, {"actFindPrevious", 2037},
        {"actSearchBracket", 2038}, {"actDecodeText", 2039}, {"actColumnMode", 4421},
        {"actSelectWord", 4422}, {"actSetBookmark", 4423}, {"actDeleteBookmarks", 4424},
        {"actSelectPath", 4425},
    };
    for (const auto &e : expected) {
        QAction *a = doc->findChild<QAction *>(e.name);
        QVERIFY2(a, e.name);
        QCOMPARE(QueltoAction::Tag(a), e.tag);
        // Each comparison adds 0 or 1. The document's and the main window's actions are counted
        // together, because both draw on one range of numbers and a shared number would make a key
        // ambiguous.
        int holders = 0;
        for (QAction *other : doc->ActionList())
            holders += QueltoAction::Tag(other) == e.tag;
        for (QAction *other : form->Actions())
            holders += QueltoAction::Tag(other) == e.tag;
        QVERIFY2(holders == 1, e.name);
        // The key table and so the key file hold the command.
        QVERIFY2(form->Keyboard()->KeyStrokes().FindCommand(quint16(e.tag)) >= 0, e.name);
    }
    // A key moved in the table moves the command: Ctrl+F now finds the matching bracket.
    TSynEdit *ed = doc->TextBuffer();
    ed->SetText("(ab)");
    ed->SetCaretXY({1, 1});
    // Gives 0x4046: the letter's code with the bit that stands for Ctrl, as the expected tip "Undo
    // (Ctrl+Z)" for 0x4000 | 'Z' shows.
    const quint16 ctrlF = quint16(0x4000 | 'F');
    // Takes Ctrl+F away from whatever command holds it, by writing 0 as "no key". Otherwise two
    // commands would share the key and the outcome would depend on which is found first.
    for (int i = 0; i < form->Keyboard()->KeyStrokes().Count(); ++i) {
        if (form->Keyboard()->KeyStrokes()[i].ShortCut() == ctrlF)
            form->Keyboard()->KeyStrokes()[i].SetShortCut(0);
    }
    // FindCommand returns an index into the table. It can be used unchecked here, since the loop
    // above has already shown that 2038, the bracket search, is found.
    form->Keyboard()->KeyStrokes()[form->Keyboard()->KeyStrokes().FindCommand(2038)].SetShortCut(ctrlF);
    // The changed table is handed to the document before the key is pressed, so that its editor
    // works with the new assignment.
    doc->SetKeyStrokes(form->Keyboard()->KeyStrokes());
    QTest::keyClick(ed->EditorWidget(), Qt::Key_F, Qt::ControlModifier);
    // In "(ab)" the caret starts at column 1 before the opening bracket, and the closing one is
    // character 4. Together with the hidden find dialog this shows that the key has left its old
    // command.
    QCOMPARE(ed->CaretXY().Char, 4);
    QVERIFY(!FindReplDialog()->isVisible());
}

// Two keys for saving and two for switching documents, each sent to the editor widget as if typed
// there.
void TestQueltofrmWindow::saveKeysAndBrowserKeys()
{
    const QString a = file("a.html", "a\r\n");
    const QString b = file("b.html", "b\r\n");
    THauptForm *form = start({a, b});
    QVERIFY(form);
    // Makes a.html the active document after b.html was opened, so there is a previous document
    // for the Back key to return to.
    QVERIFY(form->OpenFile(a));
    TSynEdit *ed = form->ActiveDocument()->TextBuffer();
    // The text has no line end, and the comparison below is byte for byte, so a line end added
    // while saving would fail.
    ed->SetText("saved by F2");
    ed->SetModified(true);
    QTest::keyClick(ed->EditorWidget(), Qt::Key_F2);
    QCOMPARE(TestSupport::readAll(a), QByteArray("saved by F2"));
    ed->SetText("saved by Ctrl+S");
    ed->SetModified(true);
    QTest::keyClick(ed->EditorWidget(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(TestSupport::readAll(a), QByteArray("saved by Ctrl+S"));

    // The keyboard's Back and Forward keys switch documents like the mouse buttons.
    QCOMPARE(form->ActiveDocument()->TextName(), a);
    QTest::keyClick(ed->EditorWidget(), Qt::Key_Back);
    QCOMPARE(form->ActiveDocument()->TextName(), b);
    // Sent to the editor of the document now in front. The local variable ed still belongs to
    // a.html, which is no longer active.
    QTest::keyClick(form->ActiveDocument()->TextBuffer()->EditorWidget(), Qt::Key_Forward);
    QCOMPARE(form->ActiveDocument()->TextName(), a);
}

// The caret's place follows the keys (after the editor's own repaint); the Save command
// follows the first change at once, so that a save key right after it saves.
void TestQueltofrmWindow::statusFollowsTheKeys()
{
    const QString a = file("a.html", "ab\r\ncd\r\n");
    THauptForm *form = start({a});
    QVERIFY(form);
    TSynEdit *ed = form->ActiveDocument()->TextBuffer();
    ed->EditorWidget()->setFocus();
    // Panel 1 shows line and column, both from 1. simplified() removes padding, so only the
    // numbers and the colon count.
    QTRY_COMPARE(StatusPanel(form, 1)->text().simplified(), QString("1: 1"));
    QVERIFY(!form->findChild<QAction *>("ActionSave")->isEnabled());
    QTest::keyClick(ed->EditorWidget(), Qt::Key_X);
    QVERIFY(form->findChild<QAction *>("ActionSave")->isEnabled());
    QTest::keyClicks(ed->EditorWidget(), "yz");
    QTest::keyClick(ed->EditorWidget(), Qt::Key_Down); // the caret keeps its column past the end
    QTRY_COMPARE(StatusPanel(form, 1)->text().simplified(), QString("2: 4"));
    QTest::keyClick(ed->EditorWidget(), Qt::Key_S, Qt::ControlModifier);
    // The second line is still "cd" although the caret stood at column 4, two places past its end:
    // moving there must not add blanks to the text.
    QCOMPARE(TestSupport::readAll(a), QByteArray("xyzab\r\ncd\r\n"));
    QTest::keyClick(ed->EditorWidget(), Qt::Key_End);
    QTRY_COMPARE(StatusPanel(form, 1)->text().simplified(), QString("2: 3"));
    QTest::keyClick(ed->EditorWidget(), Qt::Key_Up);
    QTRY_COMPARE(StatusPanel(form, 1)->text().simplified(), QString("1: 3"));
    QTest::keyClick(ed->EditorWidget(), Qt::Key_End);
    // The line "xyzab" has five characters, so its end is column 6.
    QTRY_COMPARE(StatusPanel(form, 1)->text().simplified(), QString("1: 6"));
}

// Opens the find dialog with Ctrl+F and checks its place, who gets the typed characters, and that
// Escape closes it.
void TestQueltofrmWindow::findDialogTakesTheKeyboard()
{
    THauptForm *form = start({file("a.html", "one two one\r\n")});
    QVERIFY(form);
    TSynEdit *ed = form->ActiveDocument()->TextBuffer();
    ed->EditorWidget()->setFocus();
    QTest::keyClick(ed->EditorWidget(), Qt::Key_F, Qt::ControlModifier);
    // One dialog object is shared by the whole program, so the test asks for it by function
    // instead of searching the window's children.
    TFindReplDialog *dlg = FindReplDialog();
    QTRY_VERIFY(dlg->isVisible());
    // Not over the menu bar at the screen's corner, and inside the work area.
    const QRect area = dlg->screen()->availableGeometry();
    // frameGeometry() includes the title bar and borders, so a dialog whose title sticks out above
    // the screen fails too.
    QVERIFY2(area.contains(dlg->frameGeometry()), qPrintable(QStringLiteral("%1,%2").arg(dlg->x()).arg(dlg->y())));
    QVERIFY(dlg->geometry().intersects(form->geometry()));
    QVERIFY(dlg->pos() != QPoint(0, 0));
    // Typing goes into the search text, not into the document.
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == dlg);
    // The keys go to whichever widget holds the focus, not to a named field; that proves the
    // search text has the focus without any click.
    QTest::keyClicks(QApplication::focusWidget(), "two");
    QCOMPARE(dlg->FindText(), QString("two"));
    QCOMPARE(ed->Text(), QString("one two one\r\n"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!dlg->isVisible());
}

// Stores a caret far down a long file, starts again and asks Scintilla what part of the text is in
// view.
void TestQueltofrmWindow::reopenedCaretShowsItsLineFromTheLeft()
{
    QByteArray text;
    for (int i = 0; i < 60; ++i)
        text += "line " + QByteArray::number(i) + " " + QByteArray(30, 'x') + "\r\n";
    const QString name = file("long.html", text);
    {
        THauptForm *form = start({name});
        QVERIFY(form);
        // The column comes first and the line second, as the two comparisons of Char and Line
        // after the second start show.
        form->ActiveDocument()->TextBuffer()->SetCaretXY({20, 50});
        m_program->Stop();
    }
    THauptForm *form = start();
    QVERIFY(form);
    TSynEdit *ed = form->ActiveDocument()->TextBuffer();
    QCOMPARE(ed->CaretXY().Line, 50);
    QCOMPARE(ed->CaretXY().Char, 20);
    auto *sci = qobject_cast<QsciScintilla *>(ed->EditorWidget());
    QVERIFY(sci);
    // An x offset of 0 means the text is not scrolled sideways. The view may still be settling
    // after the start, hence the wait.
    QTRY_COMPARE(int(sci->SendScintilla(QsciScintillaBase::SCI_GETXOFFSET)), 0);
    const int first = int(sci->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE));
    const int shown = int(sci->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
    QVERIFY2(first <= 49 && 49 < first + shown, qPrintable(QStringLiteral("%1 %2").arg(first).arg(shown)));
}

// Measures the line-number margin with one short file, with 120000 lines and with a single line
// again.
void TestQueltofrmWindow::gutterWidensWithLineCount()
{
    THauptForm *form = start({file("a.html")});
    QVERIFY(form);
    TSynEdit *ed = form->ActiveDocument()->TextBuffer();
    auto *sci = qobject_cast<QsciScintilla *>(ed->EditorWidget());
    QVERIFY(sci);
    const int small = sci->marginWidth(0);
    QString many;
    for (int i = 0; i < 120000; ++i)
        many += QStringLiteral("x\r\n");
    ed->SetText(many);
    const int wide = sci->marginWidth(0);
    const int digitWidth = QFontMetrics(sci->font()).horizontalAdvance(QLatin1Char('9'));
    // Six-digit line numbers need more room than the short file's. At least one digit's width is
    // asked for instead of an exact value, so the margin's own padding does not matter.
    QVERIFY2(wide >= small + digitWidth, qPrintable(QStringLiteral("%1 -> %2").arg(small).arg(wide)));
    ed->SetText("x");
    // Shrinking is checked as well: the margin has to return to the very width it had, not stay at
    // its widest.
    QCOMPARE(sci->marginWidth(0), small);
}

void TestQueltofrmWindow::projectDialogStaysOnScreen_data()
{
    QTest::addColumn<int>("mode");
    // The number becomes part of an object name: 1 selects the radio button "rbTransfer1", 2
    // "rbTransfer2".
    QTest::newRow("direct") << 1;
    QTest::newRow("FTP") << 2;
}

// Opens the project dialog near the bottom edge, lets the chosen transfer page change its size and
// checks that the dialog and its OK button are still on screen.
void TestQueltofrmWindow::projectDialogStaysOnScreen()
{
    QFETCH(int, mode);
    THauptForm *form = start({file("a.html")});
    QVERIFY(form);
    const QRect area = form->screen()->availableGeometry();
    QRect dialogRect;
    QRect okRect;
    bool okVisible = false;
    bool fitted = false;
    TransferDialogDriver::OnNextModal([&](QWidget *modal) {
        auto *rb = modal->findChild<QAbstractButton *>(QStringLiteral("rbTransfer%1").arg(mode));
        if (rb)
            rb->click();
        // Grown by the chosen page, then fitted.
        fitted = QTest::qWaitFor([&] { return area.contains(modal->frameGeometry()); }, 3000);
        dialogRect = modal->frameGeometry();
        // If there is no OK button, okVisible stays false and the test fails on that, not on a
        // null pointer.
        if (QAbstractButton *ok = button(modal, "OK")) {
            // isVisible() stays true for a button cut off by its parent's edge; the visible region
            // is empty then, so both are asked.
            okVisible = ok->isVisible() && !ok->visibleRegion().isEmpty();
            okRect = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
        }
        qobject_cast<QDialog *>(modal)->reject();
    });
    // With an area from 0 to 1079 the dialog is asked for at height 1029, where no dialog of this
    // kind fits below. It has to be moved up to pass.
    form->Projects()->EditProject(QPoint(area.left() + 40, area.bottom() - 50));
    QVERIFY2(area.contains(dialogRect), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                                      .arg(dialogRect.x()).arg(dialogRect.y())
                                                      .arg(dialogRect.width()).arg(dialogRect.height())
                                                      .arg(area.width()).arg(area.height())));
    QVERIFY(fitted);
    QVERIFY(okVisible);
    QVERIFY(area.contains(okRect));
}

// The picker is opened on a folder far down a list of sixty. Inside the handler the prompt is read
// and the tree watched until the current row is in view; then the dialog is dismissed so that the
// call returns.
void TestQueltofrmWindow::folderPickerAsksInItsBody()
{
    // A folder deep below many others: the picker must scroll to it.
    for (int i = 0; i < 60; ++i)
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("tree/f%1").arg(i, 2, 10, QLatin1Char('0')))));
    // The names are padded to two digits, f00 to f59, so sorting by name puts f55 near the end,
    // where it needs scrolling.
    const QString chosen = m_dir->filePath("tree/f55");
    THauptForm *form = start({file("a.html")});
    QVERIFY(form);
    QString prompt;
    bool chosenInView = false;
    TransferDialogDriver::OnNextModal([&](QWidget *modal) {
        // A label that exists but is hidden counts as no prompt: the string stays empty and the
        // comparison after the dialog fails.
        if (auto *label = modal->findChild<QLabel *>("laPrompt"))
            prompt = label->isVisible() ? label->text() : QString();
        auto *tree = modal->findChild<QTreeView *>("ShellTreeView");
        if (tree) {
            chosenInView = QTest::qWaitFor([&] {
                // visualRect() is empty for a row not laid out yet, so validity is checked first.
                // The centre then has to fall inside the viewport, which rules out a row scrolled
                // away.
                const QRect r = tree->visualRect(tree->currentIndex());
                return r.isValid() && tree->viewport()->rect().contains(r.center());
            }, 5000);
        }
        qobject_cast<QDialog *>(modal)->reject();
    });
    // The last argument is both input and result, so a copy is passed and the expected path stays
    // untouched.
    QString dir = chosen;
    ExecuteShellDirDialog(QStringLiteral("Root directory for projects"), false, true, QString(), dir);
    QCOMPARE(prompt, QString("Root directory for projects"));
    QVERIFY(chosenInView);
}

// The list's name column holds the longest name, in a panel narrower than it; a width the
// user gives the column stays when the list is read again.
void TestQueltofrmWindow::fileListShowsWholeNames()
{
    THauptForm *form = start();
    QVERIFY(form);
    const QString web = m_dir->filePath("site/names");
    QVERIFY(QDir().mkpath(web));
    const QString longName = QStringLiteral("50% off, a|b and the rest of a long page name.html");
    QVERIFY(TestSupport::writeAll(web + QLatin1Char('/') + longName, "<p>x</p>"));
    QVERIFY(TestSupport::writeAll(web + "/a.html", "<p>x</p>"));
    TProjectInfo *project = form->Projects()->ActProject();
    QVERIFY(project);
    project->ProjPath = web + QLatin1Char('/');
    // The project is opened again by its index, which makes the explorer go to the folder just
    // written into it.
    form->Projects()->OpenProject(form->Projects()->ProjectIndex());
    auto *list = form->findChild<QTreeView *>("ShellListView");
    QVERIFY(list);
    // Qt's file model reads folders in a thread of its own and fills in rows later, so the row
    // counts are waited for, with a limit generous enough for a loaded machine.
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(list->rootIndex()), 2, 20000);
    const int nameWidth = list->fontMetrics().horizontalAdvance(longName);
    // Guards the test's own premise: with a short name or a very wide panel, the check that the
    // column has grown would prove little.
    QVERIFY(nameWidth > list->viewport()->width() / 2);
    // Strictly wider than the bare text, since the column also has to hold the icon and margins
    // beside the name.
    QTRY_VERIFY2_WITH_TIMEOUT(list->header()->sectionSize(0) > nameWidth,
                              qPrintable(QString::number(list->header()->sectionSize(0))), 20000);
    list->header()->resizeSection(0, 90);
    // a longer name comes in while the list is shown
    QVERIFY(TestSupport::writeAll(web + QLatin1Char('/') + longName + ".bak.html", "<p>x</p>"));
    // The third row proves that the new file has arrived, and with it the moment at which the
    // column could have been widened again.
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(list->rootIndex()), 3, 20000);
    // Lets work queued by the new row run first. Without it the width could be compared before a
    // late resize gets its turn.
    QCoreApplication::processEvents();
    QCOMPARE(list->header()->sectionSize(0), 90);
}

// Follows the explorer through several project folders: one deep in a crowded folder, one made
// inside the folder on show, and one made while that folder is being read. After each step the
// folder is checked at once and the rows are waited for, since the models load in the background.
void TestQueltofrmWindow::explorerOpensOnTheProjectFolder()
{
    THauptForm *form = start();
    QVERIFY(form);
    // Deep in a crowded folder the tree's first layout does not reach it.
    for (int i = 0; i < 80; ++i)
        QVERIFY(QDir().mkpath(m_dir->filePath(QString::asprintf("site/a%02d", i))));
    // Sorted by name, "web" comes after the eighty folders a00 to a79, so its row is the last of
    // 81.
    const QString web = m_dir->filePath("site/web");
    QVERIFY(QDir().mkpath(web));
    // A small window keeps the tree from showing all 81 rows, so the folder is in view only if the
    // tree scrolls to it.
    form->resize(800, 600);
    TProjectInfo *project = form->Projects()->ActProject();
    QVERIFY(project);
    project->ProjPath = web + QLatin1Char('/');
    QFile page(web + "/index.html");
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.close();
    // As at start-up: the project opens before the window is shown, on folders not read yet.
    form->hide();
    form->findChild<QAction *>("itmUpdateTree")->trigger();
    form->Projects()->OpenProject(form->Projects()->ProjectIndex());
    form->show();
    // Checked without waiting: the explorer has to know its folder as soon as the project is open,
    // even while the models are still loading.
    QCOMPARE(form->ExplorerFolder(), web);

    // The user sees it: the folder's row is in the tree's view, its files in the list.
    auto *tree = form->findChild<QTreeView *>("ShellTreeView");
    auto *list = form->findChild<QTreeView *>("ShellListView");
    QVERIFY(tree && list);
    // Once the folders beside it are read, it is still in view.
    QTRY_COMPARE_WITH_TIMEOUT(tree->model()->rowCount(tree->currentIndex().parent()), 81, 20000);
    // The row was perhaps in view before its 80 neighbours came in above it and pushed it down, so
    // it is looked for again after the full count is reached.
    QTRY_VERIFY_WITH_TIMEOUT(tree->viewport()->rect().contains(tree->visualRect(tree->currentIndex()).center()), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(list->rootIndex()), 1, 20000);
    QCOMPARE(list->model()->index(0, 0, list->rootIndex()).data().toString(), QString("index.html"));
    // "Update view" reads the tree anew, while its folders load one by one.
    form->findChild<QAction *>("itmUpdateTree")->trigger();
    QCOMPARE(form->ExplorerFolder(), web);
    QTRY_COMPARE_WITH_TIMEOUT(tree->model()->rowCount(tree->currentIndex().parent()), 81, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(tree->viewport()->rect().contains(tree->visualRect(tree->currentIndex()).center()), 20000);
    // A project folder made inside the folder the list shows, as on the first start.
    project->ProjPath = m_dir->filePath("site/");
    form->Projects()->OpenProject(form->Projects()->ProjectIndex());
    // Waits until "site" is fully listed, so that the next folder is really made inside a folder
    // already on show.
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(list->rootIndex()), 81, 20000);
    const QString fresh = m_dir->filePath("site/new");
    QVERIFY(QDir().mkpath(fresh));
    QFile other(fresh + "/other.css");
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();
    project->ProjPath = fresh + QLatin1Char('/');
    form->Projects()->OpenProject(form->Projects()->ProjectIndex());
    QCOMPARE(form->ExplorerFolder(), fresh);
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(list->rootIndex()), 1, 20000);
    QCOMPARE(list->model()->index(0, 0, list->rootIndex()).data().toString(), QString("other.css"));
    // A folder made while the list's model reads its parent (the first start makes the default
    // project's folder so): the finished read lacks it, the model drops it and reads it again.
    project->ProjPath = m_dir->filePath("site/");
    form->Projects()->OpenProject(form->Projects()->ProjectIndex());
    // Set up before the list is told to read again; the opening of "site" would otherwise be
    // missed and the wait below would run out.
    TFolderReadWatch siteRead(m_dir->filePath("site"));
    QVERIFY(siteRead.Valid());
    form->findChild<QAction *>("itmUpdateList")->trigger(); // a new model starts reading "site"
    // Its reader thread lists "site" before the folder exists.
    QVERIFY(siteRead.WaitForFinishedRead(20000));
    // The wait above ran no event loop, so the model has not yet taken in the finished listing.
    // The folder made now is on disk but not in that listing, which is the case to be tested.
    const QString late = m_dir->filePath("site/late");
    QVERIFY(QDir().mkpath(late));
    QFile lateFile(late + "/late.html");
    QVERIFY(lateFile.open(QIODevice::WriteOnly));
    lateFile.close();
    project->ProjPath = late + QLatin1Char('/');
    form->Projects()->OpenProject(form->Projects()->ProjectIndex());
    // The list shows a proxy model. The count of all entries in "site" has to come from the file
    // model underneath, whose indexes are not those of the view.
    auto *source = qobject_cast<QFileSystemModel *>(
        qobject_cast<QAbstractProxyModel *>(list->model())->sourceModel());
    QVERIFY(source);
    // The 80 numbered folders plus web, new and late make 83. Reaching it shows that the parent
    // was read again after the late folder was missed.
    QTRY_COMPARE_WITH_TIMEOUT(source->rowCount(source->index(m_dir->filePath("site"))), 83, 20000);
    // Reading again can replace rows, so the list's root is compared by its path: it has to point
    // at the late folder, not at a parent or at nothing.
    QTRY_COMPARE_WITH_TIMEOUT(list->rootIndex().data(QFileSystemModel::FilePathRole).toString(), late, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(list->rootIndex()), 1, 20000);
}

// Writes settings into the ini file before the start, finds them in the windows, changes one and
// reads the file again after Stop().
void TestQueltofrmWindow::transferWindowsKeepTheirSettings()
{
    QFile ini(m_program->IniFile());
    // Appending keeps what the test program has already put into the file; the two sections just
    // follow it.
    QVERIFY(ini.open(QIODevice::Append));
    ini.write("[TransferStatus]\r\nLeft=77\r\nTop=66\r\nWidth=520\r\nHeight=330\r\n"
              "[TransferFilter]\r\nHistory0=*.css\r\nHistory1=*.png\r\n");
    ini.close();
    {
        THauptForm *form = start({file("a.html")});
        QVERIFY(form);
        auto *status = form->findChild<TTransferStatus *>();
        QVERIFY(status);
        QCOMPARE(status->pos(), QPoint(77, 66));
        // The transfer dialog offers the stored filters.
        QVERIFY(publishToFolder(form));
        QStringList filters;
        // The handler gathers the entries of all combo boxes in the dialog, so the test need not
        // know which one holds the filters. It closes the dialog without starting a transfer.
        TransferDialogDriver::OnNextModal([&filters](QWidget *modal) {
            for (QComboBox *c : modal->findChildren<QComboBox *>())
                for (int i = 0; i < c->count(); ++i)
                    filters << c->itemText(i);
            modal->close();
        });
        form->Action("ActionTransfer")->trigger();
        QVERIFY2(filters.contains("*.css") && filters.contains("*.png"), qPrintable(filters.join(',')));
        // Moved while the program runs, so 140 and 120 can reach the file only by being stored at
        // its end.
        status->move(140, 120);
        m_program->Stop();
    }
    const auto stored = TUnicodeIniFile::CreateForRead(m_program->IniFile());
    // The default of 0 differs from the expected values, so an entry missing from the file fails
    // as well.
    QCOMPARE(stored->ReadInteger("TransferStatus", "Left", 0), 140);
    QCOMPARE(stored->ReadInteger("TransferStatus", "Top", 0), 120);
    QCOMPARE(stored->ReadString("TransferFilter", "History0", ""), QString("*.css"));
}

void TestQueltofrmWindow::windowsOverItLeaveMenusAndTabsInSight_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("preview") << "preview";
    QTest::newRow("transfer status") << "transfer status";
}

// In the first-start settings the preview (1024x768 at 10,10) and the transfer status window
// (never placed) would cover the main window's menu bar on a screen the main window fills:
// both open inside the screen, below the menu bar and above the document tabs.
void TestQueltofrmWindow::windowsOverItLeaveMenusAndTabsInSight()
{
    QFETCH(QString, window);
    THauptForm *form = start({file("a.html"), file("b.html")});
    QVERIFY(form);
    const QRect available = form->screen()->availableGeometry();
    form->setGeometry(available);
    // A window system may apply a new geometry later, so the exact size is waited for before
    // positions on screen are measured.
    QTRY_COMPARE(form->geometry(), available);
    QMenuBar *menu = form->menuBar();
    auto *tabs = form->findChild<QTabBar *>("TCFiles");
    QVERIFY(tabs);
    QTRY_VERIFY(menu->isVisible() && tabs->isVisible());
    // The first screen row below the menu bar. It and the top of the tabs are taken in global
    // coordinates, since the other windows are measured on the screen as well.
    const int menuBottom = menu->mapToGlobal(QPoint(0, menu->height())).y();
    const int tabsTop = tabs->mapToGlobal(QPoint(0, 0)).y();
    QRect placed;
    if (window == "preview") {
        form->Action("ActionPreview")->trigger();
        QWidget *preview = form->Preview()->PreviewWindow();
        QVERIFY(preview);
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        // Measured while the window is open, frame included, because its title bar could cover the
        // menu as well.
        placed = preview->frameGeometry();
        preview->close();
    } else {
        QVERIFY(publishToFolder(form));
        // Two handlers in a row: the first gets the transfer dialog and arms the second before
        // accept(), since accepting starts the transfer whose status window is to be measured.
        TransferDialogDriver::OnNextModal([&placed](QWidget *transfer) {
            TransferDialogDriver::OnNextModal([&placed](QWidget *status) {
                placed = status->frameGeometry();
                status->close();
            }, transfer);
            qobject_cast<QDialog *>(transfer)->accept();
        });
        form->Action("ActionTransfer")->trigger();
        // A default QRect is invalid, so it becomes valid only when the inner handler has measured
        // the status window.
        QTRY_VERIFY(placed.isValid());
    }
    const QString where = QString("%1,%2 %3x%4; menu bar ends at %5, tabs start at %6")
                              .arg(placed.x()).arg(placed.y()).arg(placed.width()).arg(placed.height())
                              .arg(menuBottom).arg(tabsTop);
    QVERIFY2(available.contains(placed), qPrintable(where));
    // With the menu bar ending at 25 and the tabs starting at 700, the window may cover rows 25 to
    // 699: QRect::bottom() is the last row inside, hence the strict comparison for the tabs.
    QVERIFY2(placed.top() >= menuBottom, qPrintable(where));
    QVERIFY2(placed.bottom() < tabsTop, qPrintable(where));
}

void TestQueltofrmWindow::everyTextInTheInterfaceLanguage_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("viewMenu");
    QTest::newRow("German") << "de" << "&Ansicht";
    QTest::newRow("Hungarian") << "hu" << "&Nézet";
}

// Walks the texts of the main window, the document's panel, its context menu and the status bar,
// then those of the dialogs, and lets LanguageWalk::Untranslated name what is left in English.
void TestQueltofrmWindow::everyTextInTheInterfaceLanguage()
{
    QFETCH(QString, lang);
    QFETCH(QString, viewMenu);
    // Made before the start, so that the explorer's list has a folder whose type can be compared.
    QVERIFY(QDir().mkpath(m_dir->filePath("web/sub")));
    THauptForm *form = start({file("a.html"), file("b.css", "p{}\r\n"), "-lang:" + lang});
    QVERIFY(form);
    // Qt's own file views: the type of a folder in the explorer's file list.
    const QString folderType = GnuGetText::dgettext(QStringLiteral("Runtime10"), "Folder");
    // If the catalogue had no entry, the lookup would return "Folder" itself, and the comparison
    // below would accept the English word.
    QVERIFY(folderType != "Folder");
    // The lambda is called anew on each try, so the rows are read again until the folder's row has
    // arrived. Column 0 holds the name and column 2 the type; a missing row counts as false.
    QTRY_VERIFY([&] {
        QAbstractItemModel *model = form->FileList()->model();
        const QModelIndex root = form->FileList()->rootIndex();
        for (int r = 0; r < model->rowCount(root); ++r)
            if (model->index(r, 0, root).data().toString() == "sub")
                return model->index(r, 2, root).data().toString() == folderType;
        return false;
    }());
    QStringList texts;
    QSet<const QObject *> seen;
    LanguageWalk::CollectTexts(form, texts, seen);
    LanguageWalk::CollectTexts(form->ActiveDocument()->LokPanel(), texts, seen);
    LanguageWalk::CollectTexts(form->ActiveDocument()->EditorPopup(), texts, seen);
    for (int i = 0; i < 6; ++i)
        texts << StatusPanel(form, i)->text();
    // A positive check beside the search for English texts: the language's own View menu has to be
    // among the texts, so an empty or partial walk cannot pass.
    QVERIFY2(texts.contains(viewMenu), qPrintable(texts.join(" | ")));
    QStringList bad = LanguageWalk::Untranslated(texts);
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join(" | ")));

    // The dialogs the main window opens.
    TMDIForm *doc = form->ActiveDocument();
    // Both commands show the same shared dialog. It is not modal, so the trigger returns and the
    // test itself waits, reads and closes it.
    for (const char *name : {"actFind", "actReplace"}) {
        doc->findChild<QAction *>(name)->trigger();
        QTRY_VERIFY(FindReplDialog()->isVisible());
        QStringList dlgTexts;
        QSet<const QObject *> dlgSeen;
        LanguageWalk::CollectTexts(FindReplDialog(), dlgTexts, dlgSeen);
        bad = LanguageWalk::Untranslated(dlgTexts);
        QVERIFY2(bad.isEmpty(), qPrintable(QString::fromLatin1(name) + ": " + bad.join(" | ")));
        FindReplDialog()->close();
    }
    QStringList modalTexts;
    int inspected = 0;
    // Used for four dialogs in turn. The texts go into one list, and the counter shows afterwards
    // that each of them really came up.
    auto inspect = [&modalTexts, &inspected](QWidget *modal) {
        ++inspected;
        QSet<const QObject *> s;
        LanguageWalk::CollectTexts(modal, modalTexts, s);
        modal->close();
    };
    TransferDialogDriver::OnNextModal(inspect);
    form->Action("ActionAbout")->trigger();
    TransferDialogDriver::OnNextModal(inspect);
    form->Projects()->EditProject(QPoint(50, 50));
    TransferDialogDriver::OnNextModal(inspect);
    form->Action("ActionDictionaries")->trigger();
    // Has to come before the transfer command, which is disabled while the project's transfer mode
    // is off.
    QVERIFY(publishToFolder(form));
    TransferDialogDriver::OnNextModal(inspect);
    form->Action("ActionTransfer")->trigger();
    QCOMPARE(inspected, 4); // about box, project, dictionaries and transfer dialogs
    bad = LanguageWalk::Untranslated(modalTexts);
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join(" | ")));
    // The message about a template whose characters the project's encoding cannot store, and its caption.
    QString message, caption;
    TransferDialogDriver::OnNextModal([&](QWidget *modal) {
        message = TransferDialogDriver::MessageText(modal);
        caption = modal->windowTitle();
        modal->close();
    });
    // With an empty path the template would be written relative to the current directory, outside
    // the test's folder.
    QVERIFY(!form->HtmPath().isEmpty());
    // The two bytes are UTF-8 for U+0151, a letter that ISO-8859-1, for one, does not contain.
    QVERIFY(TestSupport::writeAll(QDir(form->HtmPath()).filePath("~template.html"),
                                  "<meta charset=\"UTF-8\">\r\n<p>\xC5\x91</p>\r\n"));
    QVERIFY(form->NewDocument(ftHtml, false));
    // An empty message would mean the handler never ran. The English beginning is excluded by
    // itself as well, so this does not rest on the general check alone.
    QVERIFY2(!message.isEmpty() && LanguageWalk::Untranslated({message, caption}).isEmpty()
                 && !message.startsWith("The text of"),
             qPrintable(caption + ": " + message));
    // Dates in the interface language: the about box names the program file's date.
    QVERIFY(QLocale().name().startsWith(lang));
}

void TestQueltofrmWindow::everyDialogInTheInterfaceLanguage_data()
{
    QTest::addColumn<QString>("lang");
    QTest::newRow("German") << "de";
    QTest::newRow("Hungarian") << "hu";
}

// Opens a long list of dialogs one after another in a single run of the program. Faults are
// collected in a list instead of ending the test, so one run reports all of them; only an unknown
// name or a failed start stops it early.
void TestQueltofrmWindow::everyDialogInTheInterfaceLanguage()
{
    QFETCH(QString, lang);
    // The shared file replace dialog and the folder picker made without an owner are translated
    // once too: this language makes them anew.
    delete FileReplaceDialog();
    // Deleting one picker may take another with it. A QPointer turns null then, and deleting null
    // does nothing, where a plain pointer would be deleted twice.
    QList<QPointer<QWidget>> pickers;
    // The pickers are listed first and deleted in a second loop, so that no widget disappears
    // while the others are still being looked through.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<TShellDirDialog *>(w))
            pickers << w;
    for (const QPointer<QWidget> &w : std::as_const(pickers))
        delete w.data();
    // Each dialog in turn, opened as the user opens it; what it shows is checked at the end.
    QString dialog;
    QStringList texts;
    QStringList problems;
    int shown = 0;
    // Each call starts with a new set of seen objects, so a widget can be walked again for a later
    // dialog. Repeated texts are dropped at the end of the round.
    const auto collect = [&texts](QWidget *w) {
        QSet<const QObject *> seen;
        LanguageWalk::CollectTexts(w, texts, seen);
    };
    // Collects the next modal widget's texts and closes it.
    const auto inspect = [&](QWidget *modal) {
        ++shown;
        collect(modal);
        modal->close();
    };
    // For a trigger that opens exactly one modal dialog. The handler is armed first; when none
    // appears within 5 seconds that is noted, and the round goes on.
    const auto modal = [&](const std::function<void()> &trigger) {
        TransferDialogDriver::OnNextModal(inspect);
        trigger();
        if (!QTest::qWaitFor([&] { return shown > 0; }, 5000))
            problems << dialog + ": no dialog came up";
    };
    // Takes the place of QVERIFY inside the loop: it notes the failed condition under the dialog's
    // name and does not return from the test.
    const auto expect = [&](bool ok, const char *what) {
        if (!ok)
            problems << dialog + ": " + QLatin1String(what);
    };

    QStringList startTexts;
    QTimer startPoll;
    {
        // The start screen lives only while start() runs, so it cannot be opened later like the
        // others. A timer with interval 0 looks for it whenever events are handled during the
        // start.
        connect(&startPoll, &QTimer::timeout, this, [&startTexts] {
            for (QWidget *w : QApplication::allWidgets())
                if (auto *s = qobject_cast<TStartScreen *>(w); s && s->isVisible()) {
                    QSet<const QObject *> seen;
                    LanguageWalk::CollectTexts(s, startTexts, seen);
                }
        });
        startPoll.start(0);
    }
    // The misspelt word serves several rounds: as the search text, as the word to replace and
    // under the caret for the spelling menu. The named anchor gives the anchor page something to
    // list.
    const QString a = file("a.html", "<p>A sentance here.</p>\r\n<a name=\"top\">top</a>\r\n");
    THauptForm *form = start({a, file("b.css", "p{}\r\n"), "-lang:" + lang});
    QVERIFY(form);
    // Stopped once the form is up, so later rounds do not add to the start screen's texts.
    startPoll.stop();
    TMDIForm *doc = form->ActiveDocument();
    // Printing into a PDF file in the temporary folder lets the print dialogs open on a machine
    // without a printer.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_dir->filePath("out.pdf"));
    TProjectInfo *project = form->Projects()->ActProject();
    QVERIFY(project);

    // Each name selects a branch in the loop below; a name without a branch ends in QFAIL. The
    // question about saving comes last and must be cancelled, because closing would end the window
    // all rounds use.
    const char *const dialogs[] = {
        "start screen", "options dialog", "keyboard dialog", "keyboard overview", "default keyboard question",
        "spelling popup", "search in files", "file replace dialog", "local anchors", "page settings",
        "printer options", "print dialog", "autosave", "wiki reference", "reference file", "external browser",
        "save as template", "template folder", "text macros", "select project", "reference window",
        "no more misspellings", "explorer menus", "tab menu", "recent files menu",
        "log viewer", "missing log", "missing file", "preview window", "project order", "new subdirectory",
        "open file", "save as", "root directory", "font of the options", "colour of the options",
        "new text macro", "clear recent files question", "options for a style sheet", "delete file question",
        "invalid keyboard layout", "replace confirmation", "transfer status", "save changes question"};
    for (const char *name : dialogs) {
        dialog = QString::fromLatin1(name);
        // Texts and counter start afresh for each dialog, or an earlier dialog would satisfy the
        // waits of a later one.
        texts.clear();
        shown = 0;
        // Earlier rounds may have changed or replaced the active document, so a.html is brought to
        // the front and the pointer fetched again.
        form->OpenFile(a);
        doc = form->ActiveDocument();
        if (dialog == "options dialog") {
            modal([&] { form->Action("ActionEditorView")->trigger(); });
        } else if (dialog == "keyboard dialog") {
            modal([&] { form->Action("ActionEditKeys")->trigger(); });
        } else if (dialog == "keyboard overview") {
            // The overview opens from within the keyboard dialog, so the handler for it is armed
            // inside the handler of the first dialog, before the button is clicked.
            TransferDialogDriver::OnNextModal([&](QWidget *keys) {
                TransferDialogDriver::OnNextModal(inspect, keys);
                if (QAbstractButton *all = button(keys, GnuGetText::gettext("Overview")))
                    all->click();
                keys->close();
            });
            form->Action("ActionEditKeys")->trigger();
            expect(QTest::qWaitFor([&] { return shown > 0; }, 5000), "no overview came up");
        } else if (dialog == "default keyboard question") {
            modal([&] { form->Action("ActionDefaultKeys")->trigger(); });
        } else if (dialog == "search in files" || dialog == "file replace dialog") {
            TSearchPages *pages = form->SearchPages();
            // The page has to be the current one, since simulated mouse clicks are meant for
            // widgets on show.
            form->LeftPages()->setCurrentWidget(pages->SearchPage());
            pages->SearchPage()->findChild<THistoryCombo *>("hcSearch")->SetText("sentance");
            clickBox(pages->SearchPage()->findChild<QRadioButton *>("rbSearchOpen"));
            if (dialog == "file replace dialog") {
                // Files on disk are replaced with a question each.
                clickBox(pages->SearchPage()->findChild<QRadioButton *>("rbSearchFolder"));
                pages->SearchPage()->findChild<THistoryCombo *>("hcSearchDir")->SetText(m_dir->filePath("web"));
                // Restricts the search to html files, so a.html with its single hit is what the
                // replacement asks about.
                pages->SearchPage()->findChild<THistoryCombo *>("hcSearchTypes")->SetText("html");
                auto *replace = pages->SearchPage()->findChild<QCheckBox *>("cbReplace");
                // A click toggles the box, so it is clicked only while it is off.
                if (!replace->isChecked())
                    clickBox(replace);
                pages->SearchPage()->findChild<THistoryCombo *>("hcReplace")->SetText("sentence");
                pages->SearchPage()->findChild<QCheckBox *>("cbConfirm")->setChecked(true);
                // "Are you sure ...?", then the question for the one hit.
                TransferDialogDriver::OnNextModal([&](QWidget *sure) {
                    ++shown;
                    collect(sure);
                    TransferDialogDriver::OnNextModal(inspect, sure);
                    // The translation carries its own mnemonic mark. It is removed here, because
                    // button() compares against captions already stripped of theirs.
                    if (QAbstractButton *yes = button(sure, GnuGetText::dgettext("Runtime10", "&Yes").remove('&')))
                        yes->click();
                    else
                        sure->close();
                });
            }
            // The handlers for the two questions are armed by now; this click starts a replacement
            // that stops to ask.
            QTest::mouseClick(pages->SearchPage()->findChild<QPushButton *>("btnStartSearch"), Qt::LeftButton);
            auto *status = pages->SearchPage()->findChild<QLabel *>("laSearchStatus");
            // A status text alone may belong to a search still running. The start button being
            // enabled again as well marks the end.
            expect(QTest::qWaitFor([&] { return !status->text().isEmpty() && pages->SearchPage()->findChild<QPushButton *>("btnStartSearch")->isEnabled(); }, 5000), "!status->text().isEmpty() && pages->SearchPage()->findChild<QPushButton *>(\"btnStartSearch\")->isEnabled()");
            if (dialog == "file replace dialog")
                expect(QTest::qWaitFor([&] { return shown >= 2; }, 5000), "no confirmation came up");
            else
                expect(QTest::qWaitFor([&] { return pages->ResultsPage()->findChild<QTreeWidget *>()->topLevelItemCount() > 0; }, 5000), "pages->ResultsPage()->findChild<QTreeWidget *>()->topLevelItemCount() > 0");
            collect(pages->SearchPage());
            collect(pages->ResultsPage());
        } else if (dialog == "local anchors") {
            TSearchPages *pages = form->SearchPages();
            form->LeftPages()->setCurrentWidget(pages->AnchorPage());
            // The anchors are found in the active document, where the link named "top" gives the
            // tree at least one entry. Tree and status line are both waited for before the page is
            // read.
            QTest::mouseClick(pages->AnchorPage()->findChild<QPushButton *>("btnSearchAnchors"), Qt::LeftButton);
            expect(QTest::qWaitFor([&] { return pages->AnchorPage()->findChild<QTreeWidget *>("tvAnchors")->topLevelItemCount() > 0; }, 5000), "pages->AnchorPage()->findChild<QTreeWidget *>(\"tvAnchors\")->topLevelItemCount() > 0");
            expect(QTest::qWaitFor([&] { return !pages->AnchorPage()->findChild<QLabel *>("laAnchorStatus")->text().isEmpty(); }, 5000), "!pages->AnchorPage()->findChild<QLabel *>(\"laAnchorStatus\")->text().isEmpty()");
            collect(pages->AnchorPage());
        } else if (dialog == "page settings") {
            form->Printing()->SetPrinter(&printer);
            modal([&] { form->Action("ActionPrintLayout")->trigger(); });
        } else if (dialog == "printer options") {
            form->Printing()->SetPrinter(&printer);
            modal([&] { form->Action("ActionPrintSetup")->trigger(); });
        } else if (dialog == "print dialog") {
            form->Printing()->SetPrinter(&printer);
            modal([&] { form->Action("ActionPrint")->trigger(); });
        } else if (dialog == "autosave") {
            modal([&] { form->Action("ActionAutoSave")->trigger(); });
        } else if (dialog == "wiki reference") {
            modal([&] { form->findChild<QAction *>("ActionRefWiki")->trigger(); });
        } else if (dialog == "reference file") {
            TDialogPrompts dialogs; // the real file dialog, over the test program's cancel
            TScopedPrompts real(dialogs);
            modal([&] { form->findChild<QAction *>("ActionRefHtml")->trigger(); });
        } else if (dialog == "external browser") {
            TDialogPrompts dialogs;
            TScopedPrompts real(dialogs);
            modal([&] { form->Action("ActionExtBrowser")->trigger(); });
        } else if (dialog == "save as template") {
            // The folder picker, then the question before an existing template is overwritten.
            const QString web = m_dir->filePath("web");
            // The template has to exist already, or there would be no question about overwriting
            // it after the folder is chosen.
            file("~template.html", "<p>old</p>\r\n");
            TransferDialogDriver::OnNextModal([&](QWidget *picker) {
                ++shown;
                collect(picker);
                // Armed before the folder is chosen, because choosing ends the picker and leads
                // straight to the second dialog.
                TransferDialogDriver::OnNextModal(inspect);
                TransferDialogDriver::ChooseFolder(picker, web);
            });
            form->Action("ActionSaveTemplate")->trigger();
            expect(QTest::qWaitFor([&] { return shown == 2; }, 5000), "both dialogs");
        } else if (dialog == "template folder") {
            // A folder without a template makes the program answer with a second dialog, which is
            // the one wanted here beside the picker.
            expect(QDir().mkpath(m_dir->filePath("web/empty")), "QDir().mkpath(m_dir->filePath(\"web/empty\"))");
            const QString empty = m_dir->filePath("web/empty");
            TransferDialogDriver::OnNextModal([&](QWidget *picker) {
                ++shown;
                collect(picker);
                TransferDialogDriver::OnNextModal(inspect);
                TransferDialogDriver::ChooseFolder(picker, empty);
            });
            form->NewDocument(ftHtml, true);
            expect(QTest::qWaitFor([&] { return shown == 2; }, 5000), "both dialogs");
        } else if (dialog == "text macros") {
            form->Action("ActionShowMacros")->trigger();
            expect(QTest::qWaitFor([&] { return form->Macros()->MacroPage()->isVisible(); }, 5000), "form->Macros()->MacroPage()->isVisible()");
            collect(form->Macros()->MacroPage());
        } else if (dialog == "transfer status") {
            expect(publishToFolder(form), "publishToFolder(form)");
            TransferDialogDriver::OnNextModal([&](QWidget *transfer) {
                ++shown;
                collect(transfer);
                // The status window waits with its summary at the end.
                TransferDialogDriver::OnNextModal(inspect, transfer);
                qobject_cast<QDialog *>(transfer)->accept();
            });
            form->Action("ActionTransfer")->trigger();
            expect(QTest::qWaitFor([&] { return shown >= 2; }, 10000), "no transfer dialog and summary came up");
            // The copied file shows that the texts come from a transfer that really ran, not from
            // a status window left empty.
            expect(QTest::qWaitFor([&] { return QFileInfo::exists(m_dir->filePath("dest/a.html")); }, 5000), "QFileInfo::exists(m_dir->filePath(\"dest/a.html\"))");
            collect(form->TransferStatus());
        } else if (dialog == "select project") {
            TransferDialogDriver::OnNextModal(inspect);
            int index = 0;
            form->Projects()->SelectDialog()->Execute(form->windowTitle(), {project->ProjName, "Second"}, index);
            expect(shown > 0, "shown > 0");
        } else if (dialog == "start screen") {
            // Nothing is opened in this round; the texts were gathered during the start and are
            // only taken over here.
            expect(!startTexts.isEmpty(), "the start screen was not seen");
            texts << startTexts;
        } else if (dialog == "reference window") {
            const QString reference = file("ref.html", "<html><body><p>reference</p></body></html>\r\n");
            form->Preview()->SetReference(hhHtml, reference);
            form->ShowStatus(true);
            form->Action("ActionReference")->trigger();
            TWebBrowserWin *window = form->Preview()->HelpWin();
            // The reference window is not modal, so no handler is involved: the test waits for it,
            // reads it and closes it. A null pointer counts as not shown.
            expect(QTest::qWaitFor([&] { return window && window->isVisible(); }, 5000),
                   "no reference window came up");
            if (window) {
                collect(window);
                window->close();
            }
        } else if (dialog == "spelling popup") {
            expect(doc->TextLangId() != 0, "doc->TextLangId() != 0");
            doc->TextBuffer()->SetCaretXY(TBufferCoord{8, 1});
            texts << popupTexts([&] {
                emit doc->TextBuffer()->EditorWidget()->customContextMenuRequested(QPoint(5, 5));
            });
            expect(doc->findChild<QAction *>("actAddWord")->isVisible(), "doc->findChild<QAction *>(\"actAddWord\")->isVisible()");
        } else if (dialog == "no more misspellings") {
            // The misspelling is replaced by correct text, so F6 finds nothing to stop at and has
            // to say so.
            doc->TextBuffer()->SetText("<p>A sentence here.</p>\r\n");
            modal([&] { QTest::keyClick(doc->TextBuffer()->EditorWidget(), Qt::Key_F6); });
        } else if (dialog == "explorer menus") {
            for (QTreeView *view : {form->FolderTree(), form->FileList()})
                texts << popupTexts([view] { emit view->customContextMenuRequested(QPoint(5, 5)); });
        } else if (dialog == "tab menu") {
            TFileTabBar *tabs = form->FileTabs();
            texts << popupTexts([tabs] {
                // Sent as an event and not as a signal, so that the tab bar handles it like a
                // right click on its first tab. It needs the position both within the bar and on
                // the screen.
                QContextMenuEvent event(QContextMenuEvent::Mouse, tabs->tabRect(0).center(),
                                        tabs->mapToGlobal(tabs->tabRect(0).center()));
                QApplication::sendEvent(tabs, &event);
            });
        } else if (dialog == "recent files menu") {
            QMenu *recent = form->findChild<QMenu *>("mnRecent");
            texts << popupTexts([recent] { emit recent->customContextMenuRequested(QPoint(5, 5)); });
            // "Clear list" asks before it clears.
        } else if (dialog == "log viewer") {
            QFile log(form->Paths().LogName);
            expect(log.open(QIODevice::WriteOnly), "log.open(QIODevice::WriteOnly)");
            log.write("Quelto transfer\r\n*** error\r\n");
            log.close();
            // The viewer stays beside the main window, not modal.
            form->Action("ActionShowLog")->trigger();
            TShowTextDialog *viewer = ShowTextDialog();
            expect(viewer && viewer->isVisible() && !viewer->isModal(), "no log viewer beside the window");
            if (viewer) {
                collect(viewer);
                viewer->close();
            }
        } else if (dialog == "missing log") {
            // The log viewer's round has written this file, so it is removed first to bring up the
            // message about a missing log.
            QFile::remove(form->Paths().LogName);
            modal([&] { form->Action("ActionShowLog")->trigger(); });
        } else if (dialog == "save changes question") {
            doc->TextBuffer()->SetText("typed");
            doc->TextBuffer()->SetModified(true);
            TransferDialogDriver::OnNextModal([&](QWidget *question) {
                ++shown;
                collect(question);
                // Pressed by its translated caption. Closing has to be refused, and the check
                // after it sees close() return false.
                button(question, GnuGetText::dgettext("Runtime10", "Cancel"))->click();
            });
            expect(!form->close(), "!form->close()");
            expect(shown > 0, "shown > 0");
        } else if (dialog == "missing file") {
            modal([&] { form->OpenFile(m_dir->filePath("web/gone.html")); });
        } else if (dialog == "preview window") {
            form->Action("ActionPreview")->trigger();
            QWidget *window = form->Preview()->PreviewWindow();
            expect(QTest::qWaitFor([&] { return window && window->isVisible(); }, 10000), "no preview came up");
            if (window) {
                collect(window);
                window->close();
            }
        } else if (dialog == "project order") {
            modal([&] { form->Action("ActionProjectManager")->trigger(); });
        } else if (dialog == "new subdirectory") {
            auto *newDir = form->findChild<QAbstractButton *>("btnNewDir");
            expect(newDir, "no button for a new folder");
            if (newDir) {
                texts << newDir->toolTip();
                modal([&] { newDir->click(); });
            }
        } else if (dialog == "open file" || dialog == "save as") {
            // The test program answers the file dialogs: their title and file types are checked.
            TScriptedPrompts prompts;
            if (dialog == "save as")
                prompts.ExpectSaveFileName(QString());
            else
                prompts.ExpectOpenFileName(QString());
            // The scripted prompts stand in for the system's file dialogs and record what was
            // asked, so title and file types are read from the record afterwards.
            form->Action(dialog == "save as" ? "ActionSaveAs" : "ActionOpen")->trigger();
            for (const TAskedPrompt &asked : prompts.Asked()) {
                ++shown;
                texts << asked.Title;
                // A filter such as "Pages (*.html);;Texts (*.txt)" is split at ";;" and cut before
                // " (", leaving "Pages" and "Texts". The patterns are not language and would only
                // be reported as untranslated.
                for (const QString &type : asked.Filter.split(";;"))
                    texts << type.left(type.indexOf(" ("));
            }
            expect(shown > 0, "no file dialog came up");
        } else if (dialog == "root directory") {
            modal([&] { form->Action("ActionRootDir")->trigger(); });
        } else if (dialog == "font of the options" || dialog == "colour of the options") {
            const char *name = dialog.startsWith("font") ? "btnFont" : "btnBgColor";
            // Font and colour dialogs open from a button of the options dialog, so the inner
            // handler is armed first; the options dialog is closed when the click has returned.
            TransferDialogDriver::OnNextModal([&, name](QWidget *options) {
                TransferDialogDriver::OnNextModal(inspect, options);
                if (auto *b = options->findChild<QAbstractButton *>(QLatin1String(name)))
                    b->click();
                options->close();
            });
            form->Action("ActionEditorView")->trigger();
            expect(QTest::qWaitFor([&] { return shown > 0; }, 5000), "no dialog came up");
        } else if (dialog == "new text macro") {
            doc->TextBuffer()->SelectAll();
            modal([&] { form->findChild<QAction *>("ActionMacroNew")->trigger(); });
        } else if (dialog == "clear recent files question") {
            QMenu *recent = form->findChild<QMenu *>("mnRecent");
            // The question appears while the menu is still handling the key, so its handler has to
            // be armed before the menu is driven by the timer.
            TransferDialogDriver::OnNextModal(inspect);
            QTimer poll;
            connect(&poll, &QTimer::timeout, this, [&poll] {
                if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget()); menu && !menu->actions().isEmpty()) {
                    poll.stop();
                    // The first entry is made active and chosen with Return, as from the keyboard.
                    // The timer was stopped before, because this key click can last as long as the
                    // question is open.
                    menu->setActiveAction(menu->actions().constFirst());
                    QTest::keyClick(menu, Qt::Key_Return);
                }
            });
            poll.start(5);
            emit recent->customContextMenuRequested(QPoint(5, 5));
            expect(QTest::qWaitFor([&] { return shown > 0; }, 5000), "no question came up");
        } else if (dialog == "options for a style sheet") {
            // Brings the style sheet to the front, so the same options command opens with a style
            // sheet as the active document.
            form->OpenFile(m_dir->filePath("web/b.css"));
            modal([&] { form->Action("ActionEditorView")->trigger(); });
        } else if (dialog == "delete file question") {
            QTreeView *list = form->FileList();
            const QString css = m_dir->filePath("web/b.css");
            form->ShowFileInExplorer(css);
            // The list fills in the background, so the row is looked for until it appears. Making
            // it current matters, because the delete button acts on the selected file.
            expect(QTest::qWaitFor([&] {
                       const QModelIndex root = list->rootIndex();
                       for (int r = 0; r < list->model()->rowCount(root); ++r)
                           if (list->model()->index(r, 0, root).data().toString() == "b.css") {
                               list->setCurrentIndex(list->model()->index(r, 0, root));
                               return true;
                           }
                       return false;
                   }, 5000), "b.css is not in the explorer");
            if (auto *del = form->findChild<QAbstractButton *>("btnDelFile")) {
                texts << del->toolTip();
                modal([&] { del->click(); });
            }
            // The question was only closed, never agreed to, so the file must still be there.
            expect(QFileInfo::exists(css), "the question did not keep the file");
        } else if (dialog == "invalid keyboard layout") {
            const QString bad = file("bad.key", "not a layout\r\n");
            TScriptedPrompts prompts;
            // The scripted answer gives the name of a file that holds no key layout, so the load
            // button leads to the error message that is to be read.
            prompts.ExpectOpenFileName(bad);
            TransferDialogDriver::OnNextModal([&](QWidget *keys) {
                TransferDialogDriver::OnNextModal(inspect, keys);
                if (auto *load = keys->findChild<QAbstractButton *>("btnLoad"))
                    load->click();
                keys->close();
            });
            form->Action("ActionEditKeys")->trigger();
            expect(QTest::qWaitFor([&] { return shown > 0; }, 5000), "no error came up");
            for (const TAskedPrompt &asked : prompts.Asked()) {
                texts << asked.Title;
                for (const QString &type : asked.Filter.split(";;"))
                    texts << type.left(type.indexOf(" ("));
            }
        } else if (dialog == "replace confirmation") {
            // Two hits: cancelling at the first leaves one untouched, so the question is seen
            // before the search has run to its end.
            doc->TextBuffer()->SetText("ab ab\r\n");
            doc->findChild<QAction *>("actReplace")->trigger();
            TFindReplDialog *find = FindReplDialog();
            find->cbConfirm->setChecked(true);
            find->SetFindText("ab");
            find->SetReplaceText("c");
            find->rbFromBeginning->click();
            TransferDialogDriver::OnNextModal([&](QWidget *question) {
                ++shown;
                collect(question);
                // A message after the cancelled replacement is walked too.
                TransferDialogDriver::OnNextModal(inspect, question);
                if (auto *cancel = question->findChild<QAbstractButton *>("btnCancel"))
                    cancel->click();
                else
                    question->close();
            }, find);
            // The find dialog is given to the driver above as already open, so the next window it
            // meets is the confirmation.
            find->btnSearch->click();
            expect(QTest::qWaitFor([&] { return shown > 0; }, 5000), "no question came up");
            find->close();
            // The text was changed only for this round; without the modified mark it raises no
            // question about saving in a later one.
            doc->TextBuffer()->SetModified(false);
        } else {
            QFAIL(qPrintable("no way to open " + dialog));
        }
        // Drops a handler whose dialog never came. Left armed, it would catch the next round's
        // dialog and report it under the wrong name.
        TransferDialogDriver::CancelPending();
        // Key texts are the platform's names of the keys (Ctrl+Shift+Home, F1), in every language.
        if (dialog.startsWith("keyboard"))
            for (int i = 0; i < form->Keyboard()->KeyStrokes().Count(); ++i)
                texts.removeAll(SynKeys::ShortCutToText(form->Keyboard()->KeyStrokes()[i].ShortCut()));
        texts.removeDuplicates();
        // An empty list would pass the language check, so a dialog that showed no text is reported
        // by itself.
        if (texts.isEmpty())
            problems << dialog + ": nothing shown";
        const QStringList bad = LanguageWalk::Untranslated(texts);
        if (!bad.isEmpty())
            problems << dialog + ": " + bad.join(" | ");
    }
    // One line for each problem, all dialogs together.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));
}


void TestQueltofrmWindow::datesAndNumbersInTheInterfaceLanguage_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("undoTip");
    QTest::newRow("German") << "de" << "," << "Rückgängig (Alt+Rücktaste)";
    QTest::newRow("Hungarian") << "hu" << "," << "Visszavonás (Alt+Backspace)";
}

// Compares the about box, a tool tip and the sizes shown during a transfer with what QLocale and
// the data row give for the language.
void TestQueltofrmWindow::datesAndNumbersInTheInterfaceLanguage()
{
    QFETCH(QString, lang);
    QFETCH(QString, decimal);
    QFETCH(QString, undoTip);
    // The 1536 bytes are exactly 1.5 KiB, a size that cannot be shown without a decimal sign.
    THauptForm *form = start({file("a.html"), file("big.html", QByteArray(1536, 'x')), "-lang:" + lang});
    QVERIFY(form);
    // The about box names the program file's date in the language's short form.
    QString about;
    TransferDialogDriver::OnNextModal([&](QWidget *modal) {
        about = TransferDialogDriver::MessageText(modal);
        modal->close();
    });
    form->Action("ActionAbout")->trigger();
    // The expected date is taken from the running program file itself, so the test does not depend
    // on when it was built.
    const QDate built = QFileInfo(QCoreApplication::applicationFilePath()).lastModified().date();
    const QString date = QLocale(lang).toString(built, QLocale::ShortFormat);
    QVERIFY2(about.contains(date), qPrintable(date + " not in: " + about));
    // Keys are named as the platform names them in the language.
    QCOMPARE(MainToolBar::ToolTip(form->ActiveDocument()->findChild<QAction *>("actUndo")), undoTip);

    // A transfer of a file of 1.5 KiB shows its size with the language's decimal sign.
    QVERIFY(publishToFolder(form));
    QStringList progress;
    TTransferStatus *status = form->TransferStatus();
    QTimer poll;
    // The size is shown only while the transfer runs, so a timer with interval 0 notes each label
    // text containing "KiB" whenever events are handled.
    connect(&poll, &QTimer::timeout, this, [&] {
        for (QLabel *l : status->findChildren<QLabel *>())
            if (l->text().contains("KiB"))
                progress << l->text();
    });
    poll.start(0);
    QString summary;
    TransferDialogDriver::OnNextModal([&summary](QWidget *transfer) {
        // The summary is put together from all labels of the status window before it is closed;
        // the text being no longer empty tells the test that the transfer has ended.
        TransferDialogDriver::OnNextModal([&summary](QWidget *status) {
            for (QLabel *l : status->findChildren<QLabel *>())
                summary += l->text();
            status->close();
        }, transfer);
        qobject_cast<QDialog *>(transfer)->accept();
    });
    form->Action("ActionTransfer")->trigger();
    QTRY_VERIFY(QFileInfo::exists(m_dir->filePath("dest/big.html")));
    QTRY_VERIFY(!summary.isEmpty());
    poll.stop();
    progress.removeDuplicates();
    // The loop below would pass on an empty list, so at least one size must have been seen.
    QVERIFY2(!progress.isEmpty(), "no size shown");
    // 1536 / 1024 = 1.5, shown with two decimals as "1,50 KiB" in both languages.
    for (const QString &t : std::as_const(progress))
        QVERIFY2(t.contains("1" + decimal + "50 KiB"), qPrintable(t));
}

void TestQueltofrmWindow::fileListsInTheInterfaceLanguage_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("size");
    // The expected size comes from a file of 2000 bytes: 2000 / 1024 = 1.953, cut to "1,95". The
    // date is the fixed time 5:06:07 of 4 March 2026 in the language's short form, without
    // seconds.
    QTest::newRow("German") << "de" << "04.03.26 05:06" << "1,95 KiB";
    QTest::newRow("Hungarian") << "hu" << "2026. 03. 04. 5:06" << "1,95 KiB";
}

// The explorer's file list and the folder picker's files show dates and sizes as the
// interface language writes them, not in the C locale.
void TestQueltofrmWindow::fileListsInTheInterfaceLanguage()
{
    QFETCH(QString, lang);
    QFETCH(QString, date);
    QFETCH(QString, size);
    const QString page = file("list.html", QByteArray(2000, 'x'));
    // At 530 bytes this one stays below 1 KiB and is expected in whole bytes, "530 B".
    const QString small = file("small.css", QByteArray(530, 'y'));
    for (const QString &f : {page, small}) {
        QFile touched(f);
        QVERIFY(touched.open(QIODevice::ReadWrite));
        // The time is set before the program starts, so the list reads it with its first look at
        // the folder and does not have to notice a change.
        QVERIFY(touched.setFileTime(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)), QFileDevice::FileModificationTime));
    }
    THauptForm *form = start({page, "-lang:" + lang});
    QVERIFY(form);
    // Returns size and date, columns 1 and 3, of the row with the given name. An empty list means
    // that the row is not there, or not yet, and the waits below build on that.
    const auto rowTexts = [](QAbstractItemView *view, const QString &name) {
        QAbstractItemModel *model = view->model();
        const QModelIndex root = view->rootIndex();
        for (int r = 0; r < model->rowCount(root); ++r)
            if (model->index(r, 0, root).data().toString() == name)
                return QStringList{model->index(r, 1, root).data().toString(),
                                   model->index(r, 3, root).data().toString()};
        return QStringList();
    };
    QTreeView *list = form->FileList();
    QTRY_VERIFY(!rowTexts(list, "list.html").isEmpty() && !rowTexts(list, "small.css").isEmpty());
    QCOMPARE(rowTexts(list, "list.html"), QStringList({size, date}));
    QCOMPARE(rowTexts(list, "small.css"), QStringList({"530 B", date}));

    QStringList picked;
    TransferDialogDriver::OnNextModal([&](QWidget *modal) {
        // The picker lists files only while this box is on; it may be on already, and a click
        // would then hide them.
        if (auto *show = modal->findChild<QCheckBox *>("cbxFiles"); show && !show->isChecked())
            show->click();
        auto *files = modal->findChild<QTreeView *>("ShellListView");
        // If the file does not appear within 10 seconds, picked stays empty and the comparison
        // after the dialog fails.
        if (files && QTest::qWaitFor([&] { return !rowTexts(files, "list.html").isEmpty(); }, 10000))
            picked = rowTexts(files, "list.html");
        qobject_cast<QDialog *>(modal)->reject();
    });
    QString dir = QFileInfo(page).absolutePath();
    ExecuteShellDirDialog(QStringLiteral("Files"), false, true, QString(), dir);
    QCOMPARE(picked, QStringList({size, date}));

    // A document without a language of its own: the file-size dialog offers the decimal
    // comma of the interface language.
    TMDIForm *doc = form->ActiveDocument();
    QVERIFY(doc);
    // A language of the document's own could decide the decimal sign, so it is taken away; what
    // DecComma() then returns can only come from the interface language.
    doc->SetTextLangId(0);
    QVERIFY(doc->DecComma());
}

// Makes main() with a QApplication and runs the private slots. The class with Q_OBJECT is defined
// in this source file, so its moc output has to be included at the end, after the class.
QTEST_MAIN(TestQueltofrmWindow)
#include "tst_QueltofrmWindow.moc"
