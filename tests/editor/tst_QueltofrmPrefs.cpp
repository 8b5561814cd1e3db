/*
 * Drives the program's main window through its menu actions and keys, then checks what the user
 * sees, what the settings hold and what lies on disk. Qt Test calls init() and cleanup() around
 * each test function and data row, so a run gets its own temporary folder and program object; the
 * test writes the files it needs and then calls start(). An action that opens a dialog does not
 * return until the dialog is closed, so the answer must be queued with OnNextModal() or
 * TScriptedPrompts before trigger(). The queued lambda notes what it saw in local variables, which
 * the test compares once trigger() has returned. The browser tests put small shell scripts in
 * place of real programs and wait for the file in which the script records its arguments.
 */
#include "editor/HtmlEdKeyDlg.h"
#include "editor/PreviewControl.h"
#include "editor/WebBrowser.h"
#include "editor/QueltoMDI.h"
#include "editor/Queltofrm.h"
#include "editor/StartScreen.h"
#include "foundation/InitProg.h"
#include "foundation/dialogs/InpNumber.h"
#include "foundation/dialogs/NumberEd.h"
#include "foundation/dialogs/TextDlg.h"
#include "platform/SynEdit.h"
#include "support/DialogsTestSupport.h"
#include "support/ModalWatch.h"
#include "support/ScriptedPrompts.h"
#include "support/TestProgram.h"
#include "support/TestSupport.h"
#include "support/TransferDialogDriver.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QComboBox>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>

#include <functional>
#include <optional>

namespace {
// Runs action on the next modal window once it is active, however long the program takes.
void OnNextModal(std::function<void(QWidget *modal)> action, QWidget *except = nullptr)
{
    // The action is stored for later and runs while the caller sits inside trigger(), so locals it
    // captures by reference must outlive that call. A caller that queues from inside an open
    // dialog passes that dialog as except.
    TModalWatch::Instance().OnNext(std::move(action), except);
}
} // namespace

// The smaller commands of the preferences menu, driven in the real main window.
class tst_QueltofrmPrefs : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void preferencesMenuInOrder();
    void autosaveInterval_data();
    void autosaveInterval();
    void autosaveOutOfRangeKeepsTheDialog_data();
    void autosaveOutOfRangeKeepsTheDialog();
    void referenceSource();
    void referenceReturnKeyFollowsTheLayout();
    void externalPreviewStartsTheBrowser();
    void externalBrowserMissingIsReported_data();
    void externalBrowserMissingIsReported();
    void externalPreviewOpensTheDefaultBrowser();
    void externalPreviewStartsADesktopEntry();
    void saveAsTemplateAsksBeforeOverwriting();
    void viewOptionsApplyToTheType();
    void updateViewRereadsTheExplorer();

private:
    THauptForm *start(const QStringList &files = {});
    // Declared before m_program, so that the folder outlives the program object even when the
    // members are destroyed without cleanup().
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TTestProgram> m_program;
};

void tst_QueltofrmPrefs::init()
{
    // The folder must exist first, because the program object is built on it.
    m_dir = std::make_unique<QTemporaryDir>();
    m_program = std::make_unique<TTestProgram>(*m_dir);
}

void tst_QueltofrmPrefs::cleanup()
{
    // Reverse order of init(): deleting the QTemporaryDir removes the folder from disk, so the
    // program that works in it has to go first.
    m_program.reset();
    m_dir.reset();
}

THauptForm *tst_QueltofrmPrefs::start(const QStringList &files)
{
    // Callers check the returned pointer with QVERIFY before they use it. Files passed here must
    // already have been written.
    return m_program->Start(files);
}

void tst_QueltofrmPrefs::preferencesMenuInOrder()
{
    THauptForm *form = start();
    QVERIFY(form);
    QMenu *prefs = form->findChild<QMenu *>(QStringLiteral("mnPreferences"));
    QVERIFY(prefs);
    QCOMPARE(prefs->title(), QStringLiteral("P&references"));
    QStringList shown;
    // Separators are entered as "-", so their position is compared along with the texts.
    for (QAction *a : prefs->actions())
        shown << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // The ampersands belong to the compared text, so a changed mnemonic letter fails the test just
    // as a changed word or order does.
    QCOMPARE(shown, QStringList({"&Editor", "&Printer", "Dictionaries ..", "&Default dictionary language",
                                 "HTML &Reference", "Pre&view", "External &browser ..", "File &transfer log",
                                 "Client certificate &password ..", "-", "Desktop &language"}));
    // Of the editor submenu just the two ends are fixed; entries may be added between them without
    // breaking this test.
    QMenu *editor = form->EditorPrefMenu();
    QCOMPARE(editor->actions().first()->text(), QStringLiteral("&View .."));
    QCOMPARE(editor->actions().last()->text(), QStringLiteral("&Autosave .."));
    QStringList refs;
    for (QAction *a : prefs->findChild<QMenu *>(QStringLiteral("mnHtmlReference"))->actions())
        refs << a->text();
    QCOMPARE(refs, QStringList({"as &Windows help file ..", "as &HTML files ..", "from Wiki .."}));
}

void tst_QueltofrmPrefs::autosaveInterval_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("checked");
    // The value expected in the settings; it is compared separately from the check mark, so 0 must
    // both clear the mark and be stored as 0.
    QTest::addColumn<int>("stored");
    QTest::newRow("seven minutes") << "7" << true << 7;
    QTest::newRow("zero switches it off") << "0" << false << 0;
}

void tst_QueltofrmPrefs::autosaveInterval()
{
    QFETCH(QString, typed);
    QFETCH(bool, checked);
    QFETCH(int, stored);
    THauptForm *form = start();
    QVERIFY(form);
    QAction *autoSave = form->Action(QStringLiteral("ActionAutoSave"));
    // Without the mark set at the start, the row with 7 minutes would prove nothing about the mark
    // and the row with 0 could not show it going away.
    QVERIFY(autoSave->isChecked()); // 5 minutes by default
    QString title;
    // A QVERIFY that fails in here returns from the lambda and not from the test function; the
    // comparisons after trigger() still run.
    OnNextModal([&](QWidget *modal) {
        auto *dlg = qobject_cast<TInputNumberDialog *>(modal);
        QVERIFY(dlg);
        title = dlg->windowTitle();
        dlg->NumEdit->setText(typed);
        QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
    });
    // Blocks until OKBtn has closed the dialog, so title is filled when the next line reads it.
    autoSave->trigger();
    QCOMPARE(title, QStringLiteral("Save text automatically"));
    QCOMPARE(autoSave->isChecked(), checked);
    QCOMPARE(form->Settings().Config.AutoSave, stored);
}

void tst_QueltofrmPrefs::autosaveOutOfRangeKeepsTheDialog_data()
{
    QTest::addColumn<bool>("click");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    const QString range = QStringLiteral("Error: Out of range (0 .. 99)");
    // Twenty nines are about 1e20, beyond even an unsigned 64-bit number (about 1.8e19). The text
    // therefore fails as a number, with a different message from 150, which reads well but lies
    // outside 0 .. 99.
    const QString digits = QStringLiteral("99999999999999999999");
    const QString noNumber = QStringLiteral("'%1' is not a valid integer value").arg(digits);
    // The click column selects the way OK is given: true uses the mouse on the button, false the
    // Return key in the field. Both ways must lead to the same message.
    QTest::newRow("OK clicked") << true << "150" << range;
    QTest::newRow("Enter pressed") << false << "150" << range;
    QTest::newRow("20 digits, OK clicked") << true << digits << noNumber;
    QTest::newRow("20 digits, Enter pressed") << false << digits << noNumber;
    // An emptied field would read as 0, which switches autosave off.
    QTest::newRow("emptied, OK clicked") << true << "" << "'' is not a valid integer value";
    QTest::newRow("emptied, Enter pressed") << false << "" << "'' is not a valid integer value";
    QTest::newRow("a lone sign") << false << "-" << "'-' is not a valid integer value";
}

// 150 is beyond 0 .. 99, 20 digits are no number the field can hold, an empty field is no
// answer: the dialog says so and stays open, whichever way OK is pressed.
void tst_QueltofrmPrefs::autosaveOutOfRangeKeepsTheDialog()
{
    QFETCH(bool, click);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    THauptForm *form = start();
    QVERIFY(form);
    QAction *autoSave = form->Action(QStringLiteral("ActionAutoSave"));
    QStringList messages;
    bool keptOpen = false;
    bool focusBack = false;
    OnNextModal([&](QWidget *modal) {
        auto *dlg = qobject_cast<TInputNumberDialog *>(modal);
        QVERIFY(dlg);
        // The key events below are meant for a field that already has the focus, so the event loop
        // runs until it does.
        QTRY_VERIFY(dlg->NumEdit->hasFocus());
        dlg->NumEdit->selectAll();
        // Clearing the field first matters for the rows with empty text: keyClicks() then types
        // nothing and the field stays empty. Going through keys instead of setText() also sends
        // the input through the field's own key handling.
        QTest::keyClick(dlg->NumEdit, Qt::Key_Delete);
        QTest::keyClicks(dlg->NumEdit, typed);
        // Every message that comes up is counted and closed.
        std::optional<DialogsTestSupport::TModalCloser> answer(std::in_place, dlg, &messages);
        if (click)
            QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
        else
            QTest::keyClick(dlg->NumEdit, Qt::Key_Return);
        // Keeps the event loop turning until the closer has noted a message, since the report need
        // not be there as soon as the click or key returns.
        QTRY_VERIFY(!messages.isEmpty());
        QCoreApplication::processEvents(); // a late second report would come up here
        // The closer ends here, before the dialog itself is examined and finished; from now on no
        // message is expected.
        answer.reset();
        keptOpen = dlg->isVisible();
        dlg->activateWindow();
        // focusWidget() of the dialog names the child that holds its focus, so this shows whether
        // the user can correct the entry without clicking into the field again.
        focusBack = dlg->focusWidget() == dlg->NumEdit;
        // Selecting first makes the typed 12 replace the rejected text. Since 12 lies in range, OK
        // now closes the dialog and lets trigger() return.
        dlg->NumEdit->selectAll();
        QTest::keyClicks(dlg->NumEdit, QStringLiteral("12"));
        QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
    });
    autoSave->trigger();
    // Comparing with a one-element list also fails when the same error is reported twice, for
    // instance once for the key and once for the button.
    QCOMPARE(messages, QStringList{message});
    QVERIFY(keptOpen);
    QVERIFY(focusBack);
    QCOMPARE(form->Settings().Config.AutoSave, 12);
}

void tst_QueltofrmPrefs::referenceSource()
{
    THauptForm *form = start();
    QVERIFY(form);
    const QString chm = m_dir->filePath(QStringLiteral("ref/html.chm"));
    QVERIFY(TestSupport::writeAll(chm, "ITSF"));
    TScriptedPrompts prompts;
    // The scripted answer has to be in place before trigger(), which asks for the file name at
    // once.
    prompts.ExpectOpenFileName(chm);
    form->findChild<QAction *>(QStringLiteral("ActionRefChm"))->trigger();
    const QString askedTitle = prompts.Last().Title, askedFilter = prompts.Last().Filter;
    QCOMPARE(askedTitle, QStringLiteral("Search for HTML reference"));
    QVERIFY2(askedFilter.contains(QStringLiteral("*.chm")), qPrintable(askedFilter));
    // Choosing the file must change both the mode and the path; the mark on the menu entry and the
    // enabled reference command follow from the same choice.
    QCOMPARE(form->Preview()->HtmlHelpMode(), hhChm);
    QCOMPARE(form->Preview()->HtmlRefPath(), chm);
    QVERIFY(form->findChild<QAction *>(QStringLiteral("ActionRefChm"))->isChecked());
    QVERIFY(form->Action(QStringLiteral("ActionReference"))->isEnabled());

    QString offered;
    OnNextModal([&](QWidget *modal) {
        auto *input = qobject_cast<TTextEingabe *>(modal);
        QVERIFY(input);
        // Read before setText() replaces it, as this is the address the dialog proposed.
        offered = input->TextFeld1->text();
        input->TextFeld1->setText(QStringLiteral("https://example.org/ref"));
        input->accept();
    });
    form->findChild<QAction *>(QStringLiteral("ActionRefWiki"))->trigger();
    // The setting is read after the new address was accepted, so this also requires that the
    // address typed here has not replaced HtmlWiki; it has to turn up in HtmlRefPath() instead.
    QCOMPARE(offered, form->Settings().Config.HtmlWiki);
    QCOMPARE(form->Preview()->HtmlHelpMode(), hhWiki);
    QCOMPARE(form->Preview()->HtmlRefPath(), QStringLiteral("https://example.org/ref"));
    QVERIFY(form->findChild<QAction *>(QStringLiteral("ActionRefWiki"))->isChecked());
    // The sources exclude one another: picking the wiki must take the mark from the file chosen
    // before.
    QVERIFY(!form->findChild<QAction *>(QStringLiteral("ActionRefChm"))->isChecked());
}

// F10 writes the preview file and starts the chosen browser with it as one argument, blanks
// and all.
// The "Html reference" command gets Ctrl+Shift+R in the keyboard dialog: the reference window's
// way back to the editor is that key, no longer F11.
void tst_QueltofrmPrefs::referenceReturnKeyFollowsTheLayout()
{
    THauptForm *form = start();
    QVERIFY(form);
    OnNextModal([&](QWidget *modal) {
        auto *dlg = qobject_cast<TKeyboardDialog *>(modal);
        QVERIFY(dlg);
        const int view = dlg->CategoryBox()->findText(QStringLiteral("View"));
        QVERIFY(view >= 0);
        dlg->CategoryBox()->setCurrentIndex(view);
        // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the user,
        // so it is emitted by hand for code that listens to that signal.
        emit dlg->CategoryBox()->activated(view); // as a choice in the drop-down
        QTreeWidget *list = dlg->CommandList();
        const QList<QTreeWidgetItem *> rows = list->findItems(QStringLiteral("Html reference"), Qt::MatchExactly, 0);
        QVERIFY(!rows.isEmpty());
        // visualItemRect() gives viewport coordinates; for a row scrolled out of view the click
        // below would land outside the visible list.
        list->scrollToItem(rows.first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(rows.first()).center());
        // The key combination is pressed in the field itself, so the focus goes there before the
        // key is sent.
        dlg->KeyField()->setFocus();
        QTest::keyClick(dlg->KeyField(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        // The new key is first assigned to the selected command, then the whole dialog is
        // confirmed.
        QTest::mouseClick(dlg->Button(QStringLiteral("btnChange")), Qt::LeftButton);
        QTest::mouseClick(dlg->Button(QStringLiteral("btnOk")), Qt::LeftButton);
    });
    form->findChild<QAction *>(QStringLiteral("ActionEditKeys"))->trigger();
    const QString reference = m_program->WebFile(QStringLiteral("ref.html"), "<html><body><p>reference</p></body></html>\r\n");
    form->Preview()->SetReference(hhHtml, reference);
    form->ShowStatus(true);
    form->Action("ActionReference")->trigger();
    TWebBrowserWin *window = form->Preview()->HelpWin();
    // Checked before use, as the window is fetched after the reference command has run.
    QVERIFY(window);
    QTRY_VERIFY(window->isVisible());
    // The shortcut sits on the reference window's own action and must match the combination typed
    // in the keyboard dialog, Ctrl+Shift+R.
    QCOMPARE(window->ActionEdit()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    QVERIFY(window->ActionEdit()->isVisible());
    window->close();
}

void tst_QueltofrmPrefs::externalPreviewStartsTheBrowser()
{
    const QString record = m_dir->filePath(QStringLiteral("args.txt"));
    const QString browser = m_dir->filePath(QStringLiteral("fake browser.sh"));
    // The script prints one argument a line into a .tmp file and renames it at the end. The record
    // therefore appears complete or not at all, and a test that waits for it to exist cannot read
    // half of it.
    QVERIFY(TestSupport::writeAll(browser, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                                               + record.toUtf8() + ".tmp\"\nmv \"" + record.toUtf8() + ".tmp\" \""
                                               + record.toUtf8() + "\"\n"));
    // The file was written as plain text; the owner's execute bit is added to its present
    // permissions so that it can be started.
    QFile::setPermissions(browser, QFile::permissions(browser) | QFile::ExeOwner);
    // Both the script's name and the page's folder contain a blank, so a command line split at
    // blanks would fail to start the script or would record the path in two lines.
    const QString page = m_program->WebFile(QStringLiteral("my site/page.html"), "<p>Hi</p>\n");
    THauptForm *form = start({page});
    QVERIFY(form);
    TScriptedPrompts prompts;
    prompts.ExpectOpenFileName(browser);
    form->Action(QStringLiteral("ActionExtBrowser"))->trigger();
    QCOMPARE(prompts.Last().Title, QStringLiteral("Search for external browser"));
    QCOMPARE(form->Settings().Config.ExternalBrowser, browser);
    QAction *ext = form->Action(QStringLiteral("ActionExtPreview"));
    QVERIFY(ext->isEnabled());
    ext->trigger();
    // The script is a separate process that finishes in its own time, hence the wait of up to ten
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 10000);
    // The preview file lies in the page's own folder and is named after the program, with a
    // leading tilde.
    const QString preview = QFileInfo(page).absolutePath() + QStringLiteral("/~") + PrgName + QStringLiteral(".html");
    // The whole record is compared: the path and one line end mean exactly one argument, with
    // nothing before or after it.
    QCOMPARE(QString::fromUtf8(TestSupport::readAll(record)), preview + QLatin1Char('\n'));
    QCOMPARE(TestSupport::readAll(preview), QByteArray("<p>Hi</p>\n"));
}

// A browser that cannot be started is reported with the reason; "$DIR" stands for the test's
// folder, "entry" is written to $DIR/b.desktop.
void tst_QueltofrmPrefs::externalBrowserMissingIsReported_data()
{
    QTest::addColumn<QString>("browser");
    QTest::addColumn<QByteArray>("entry");
    // True makes the test point PATH at an empty folder, so that no program can be found by its
    // bare name.
    QTest::addColumn<bool>("noToolOnPath");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("reason");
    QTest::newRow("program missing") << "/no/such/browser" << QByteArray() << false
                                     << "The external browser \"/no/such/browser\" could not be started!"
                                     << "No such file or directory";
    // The test writes "plain file" without an execute bit; it exists but may not be started, which
    // gives a different reason from a missing file.
    QTest::newRow("program not executable") << "$DIR/plain file" << QByteArray() << false
                                            << "The external browser \"$DIR/plain file\" could not be started!"
                                            << "Permission denied";
    QTest::newRow("desktop entry missing") << "$DIR/none.desktop" << QByteArray() << false
                                           << "The external browser \"$DIR/none.desktop\" could not be started!"
                                           << "No such file or directory";
    QTest::newRow("desktop entry without a command")
        << "$DIR/b.desktop" << QByteArray("[Desktop Entry]\nName=B\n") << false
        << "The external browser \"$DIR/b.desktop\" could not be started!"
        << "The desktop entry names no command (Exec).";
    // The quote before --new is never closed, so the command cannot be split into arguments.
    QTest::newRow("desktop entry badly quoted")
        << "$DIR/b.desktop" << QByteArray("[Desktop Entry]\nExec=browser \"--new %u\n") << false
        << "The external browser \"$DIR/b.desktop\" could not be started!"
        << "The command of the desktop entry is not quoted correctly.";
    // Here the entry itself is well formed and the failure comes from starting the program it
    // names, yet the heading still quotes the entry the user chose.
    QTest::newRow("program of the desktop entry missing")
        << "$DIR/b.desktop" << QByteArray("[Desktop Entry]\nExec=/no/such/program %u\n") << false
        << "The external browser \"$DIR/b.desktop\" could not be started!" << "No such file or directory";
    // An empty setting means the desktop's default browser, so the heading names xdg-open instead
    // of a path.
    QTest::newRow("no browser chosen, no xdg-open") << "" << QByteArray() << true
                                                    << "The default browser of the desktop could not be started (xdg-open)!"
                                                    << "No such file or directory";
}

void tst_QueltofrmPrefs::externalBrowserMissingIsReported()
{
    QFETCH(QString, browser);
    QFETCH(QByteArray, entry);
    QFETCH(bool, noToolOnPath);
    QFETCH(QString, heading);
    QFETCH(QString, reason);
    // The folder's name is not known when the data rows are built, so it is filled in here, in the
    // expected heading as well as in the setting.
    browser.replace("$DIR", m_dir->path());
    heading.replace("$DIR", m_dir->path());
    QVERIFY(TestSupport::writeAll(m_dir->filePath("plain file"), "#!/bin/sh\nexit 0\n"));
    if (!entry.isEmpty())
        QVERIFY(TestSupport::writeAll(m_dir->filePath("b.desktop"), entry));
    const QString page = m_program->WebFile(QStringLiteral("page.html"), "<p>Hi</p>\n");
    THauptForm *form = start({page});
    QVERIFY(form);
    // Set directly, without the chooser, so that names of files that do not exist can be tried
    // too.
    form->Settings().Config.ExternalBrowser = browser;
    // The environment belongs to the whole test process. It is put back right after trigger() and
    // before the comparisons, since a failed one returns at once and would leave the later tests
    // with the wrong PATH.
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir emptyBin;
    if (noToolOnPath)
        qputenv("PATH", emptyBin.path().toLocal8Bit());
    QString shown;
    OnNextModal([&](QWidget *modal) {
        shown = TransferDialogDriver::MessageText(modal);
        QTest::keyClick(modal, Qt::Key_Return);
    });
    form->Action(QStringLiteral("ActionExtPreview"))->trigger();
    qputenv("PATH", path);
    // Carriage returns go first, so "heading\r\nreason" and "heading\nreason" both split into two
    // lines.
    const QStringList lines = shown.remove(u'\r').split(u'\n');
    QCOMPARE(lines.value(0), heading);
    // Exactly two lines are allowed. value() yields an empty string for a missing line where an
    // index would assert, and the reason need only be contained, so text may stand around it.
    QVERIFY2(lines.size() == 2 && lines.value(1).contains(reason), qPrintable(shown));
}

namespace {
// A stand-in program that writes its arguments, one a line, to the record file when it runs.
bool writeRecorder(const QString &program, const QString &record)
{
    const QByteArray r = record.toUtf8();
    if (!TestSupport::writeAll(program, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + r
                                            + ".tmp\"\nmv \"" + r + ".tmp\" \"" + r + "\"\n"))
        return false;
    // False from either step tells the caller that the program cannot be used; the tests check it
    // with QVERIFY.
    return QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
}
} // namespace

// No browser chosen: F10 hands the preview file to the desktop's default browser (xdg-open),
// found on the PATH, as one argument.
void tst_QueltofrmPrefs::externalPreviewOpensTheDefaultBrowser()
{
    const QString bin = m_dir->filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    const QString record = m_dir->filePath(QStringLiteral("xdg-open.txt"));
    QVERIFY(writeRecorder(bin + QStringLiteral("/xdg-open"), record));
    const QString page = m_program->WebFile(QStringLiteral("my site, 100%/page.html"), "<p>Default</p>\n");
    THauptForm *form = start({page});
    QVERIFY(form);
    // The precondition of this test: with a browser set, xdg-open would not be the one to start.
    QVERIFY(form->Settings().Config.ExternalBrowser.isEmpty());
    QString message; // none may come up
    // Should an error box come up, it is noted and closed, so the test fails at the comparison
    // below instead of hanging in the box.
    OnNextModal([&](QWidget *modal) {
        message = TransferDialogDriver::MessageText(modal);
        QTest::keyClick(modal, Qt::Key_Return);
    });
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.toLocal8Bit() + ':' + path);
    // The real key is sent instead of triggering the action, so the shortcut is tested too. It
    // goes to the widget with the focus, or to the main window when no widget has it.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form, Qt::Key_F10);
    qputenv("PATH", path);
    // No dialog is expected here, so the queued action is still waiting; it is withdrawn because
    // it refers to locals of this function.
    TModalWatch::Instance().CancelPending();
    QCOMPARE(message, QString());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 10000);
    const QString preview = QFileInfo(page).absolutePath() + QStringLiteral("/~") + PrgName + QStringLiteral(".html");
    // The path arrives as plain text: the blank, the comma and the percent sign of "my site, 100%"
    // are not encoded, unlike the URL a desktop entry gets for %u.
    QCOMPARE(QString::fromUtf8(TestSupport::readAll(record)), preview + QLatin1Char('\n'));
    QCOMPARE(TestSupport::readAll(preview), QByteArray("<p>Default</p>\n"));
}

// The chooser starts among the desktop entries; an entry chosen is started by its command,
// with the preview file's URL in place of %u and no shell in between.
void tst_QueltofrmPrefs::externalPreviewStartsADesktopEntry()
{
    const QString record = m_dir->filePath(QStringLiteral("args.txt"));
    const QString program = m_dir->filePath(QStringLiteral("my browser"));
    QVERIFY(writeRecorder(program, record));
    const QString entry = m_dir->filePath(QStringLiteral("web browser.desktop"));
    // The program's path contains a blank and is therefore quoted in the Exec line; without the
    // quotes it would be read as two words.
    QVERIFY(TestSupport::writeAll(entry, "[Desktop Entry]\nType=Application\nName=Web\nExec=\""
                                             + program.toUtf8() + "\" --new-window %u\n"));
    // The folder name holds a command substitution, quotes and a pipe. If a shell read the
    // command, touch would run and leave a file named x behind.
    const QString page = m_program->WebFile(QStringLiteral("a $(touch x) \"b\"|c/page.html"), "<p>Hi</p>\n");
    THauptForm *form = start({page});
    QVERIFY(form);
    TScriptedPrompts prompts;
    prompts.ExpectOpenFileName(entry);
    form->Action(QStringLiteral("ActionExtBrowser"))->trigger();
    QCOMPARE(prompts.Last().Title, QStringLiteral("Search for external browser"));
    const QString startDir = prompts.Last().Dir, filter = prompts.Last().Filter;
    QCOMPARE(startDir, QStringLiteral("/usr/share/applications"));
    QVERIFY2(filter.startsWith(QLatin1String("Desktop entries (*.desktop)")), qPrintable(filter));
    // The setting keeps the path of the entry, not the command inside it.
    QCOMPARE(form->Settings().Config.ExternalBrowser, entry);
    form->Action(QStringLiteral("ActionExtPreview"))->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 10000);
    const QString preview = QFileInfo(page).absolutePath() + QStringLiteral("/~") + PrgName + QStringLiteral(".html");
    // Two lines are expected, the option and then the URL. Fully encoded, the blanks in the folder
    // name become %20 and the quotes %22.
    QCOMPARE(QString::fromUtf8(TestSupport::readAll(record)),
             QStringLiteral("--new-window\n") + QUrl::fromLocalFile(preview).toString(QUrl::FullyEncoded)
                 + QLatin1Char('\n'));
    // Looked for once the record exists, when the command has already run. A touched file would
    // land in the page's folder or in the current one, depending on where the command was started,
    // so both are checked.
    QVERIFY(!QFile::exists(QFileInfo(page).absolutePath() + QStringLiteral("/x")));
    QVERIFY(!QFile::exists(QStringLiteral("x")));
}

void tst_QueltofrmPrefs::saveAsTemplateAsksBeforeOverwriting()
{
    const QString page = m_program->WebFile(QStringLiteral("page.html"), "<p>New</p>\n");
    const QString folder = m_dir->filePath(QStringLiteral("web/tpl"));
    QVERIFY(QDir().mkpath(folder));
    // The user picks just a folder; the file name ~template.html is fixed by the program.
    const QString tpl = folder + QStringLiteral("/~template.html");
    THauptForm *form = start({page});
    QVERIFY(form);
    QAction *save = form->Action(QStringLiteral("ActionSaveTemplate"));
    QVERIFY(save->isEnabled());
    OnNextModal([&](QWidget *modal) { TransferDialogDriver::ChooseFolder(modal, folder); });
    save->trigger();
    // Kept whole, so that the second part can tell whether the file has been touched at all.
    const QByteArray first = TestSupport::readAll(tpl);
    QVERIFY2(first.startsWith("<p>New</p>"), first.constData());

    // The document must differ from the saved template now, otherwise overwriting it would leave
    // the same bytes and go unnoticed.
    form->ActiveDocument()->TextBuffer()->SetText(QStringLiteral("<p>Changed</p>"));
    QString question;
    OnNextModal([&](QWidget *modal) {
        // Queued from inside the folder dialog and before a folder is chosen, because that choice
        // brings up the question. The folder dialog is passed as except, as it is still the active
        // modal window and would otherwise be taken for the next one.
        OnNextModal([&](QWidget *box) {
            question = TransferDialogDriver::MessageText(box);
            // Escape declines, so the template must stay as it was.
            QTest::keyClick(box, Qt::Key_Escape);
        }, modal);
        TransferDialogDriver::ChooseFolder(modal, folder);
    });
    save->trigger();
    QCOMPARE(question, QStringLiteral("Overwrite existing template:\r\n%1?").arg(tpl));
    QCOMPARE(TestSupport::readAll(tpl), first);
}

// "View .." edits the options of the active document's type: its windows show them at once and
// the colour file is written beside the settings.
void tst_QueltofrmPrefs::viewOptionsApplyToTheType()
{
    const QString page = m_program->WebFile(QStringLiteral("page.html"), "<p>1</p>\n<p>2</p>\n");
    THauptForm *form = start({page});
    QVERIFY(form);
    OnNextModal([&](QWidget *modal) {
        auto *zeros = modal->findChild<QCheckBox *>(QStringLiteral("cbLeadingZeros"));
        QVERIFY(zeros);
        // The option is set in the dialog and must reach the properties kept for the document type
        // as well as the open window.
        zeros->setChecked(true);
        qobject_cast<QDialog *>(modal)->accept();
    });
    form->Action(QStringLiteral("ActionEditorView"))->trigger();
    QVERIFY(form->GutterProps(ftHtml).LeadingZeros);
    QTRY_COMPARE(form->ActiveDocument()->TextBuffer()->GutterText(2), QStringLiteral("0002"));
    // The file's name is derived from the settings file and the type's name.
    QVERIFY(QFile::exists(HighlighterFiles::FileNameFor(form->Paths().IniName, QStringLiteral("HTML"))));
}

// "Update view" in the folder tree's and the file list's popups shows what was made meanwhile.
void tst_QueltofrmPrefs::updateViewRereadsTheExplorer()
{
    const QString page = m_program->WebFile(QStringLiteral("site/page.html"), "<p>1</p>\n");
    const QString site = QFileInfo(page).absolutePath();
    THauptForm *form = start({page});
    QVERIFY(form);
    form->ShowFolderInTree(site);
    // The folder display may follow the request with a delay; the tests on the list make sense
    // only once it shows this folder.
    QTRY_COMPARE(form->ExplorerFolder(), site);
    // Reads the rows anew at each call, so QTRY_VERIFY sees rows that arrive between two attempts.
    auto listed = [form] {
        QStringList names;
        QAbstractItemModel *model = form->FileList()->model();
        const QModelIndex root = form->FileList()->rootIndex();
        for (int r = 0; r < model->rowCount(root); ++r)
            names << model->index(r, 0, root).data().toString();
        return names;
    };
    QTRY_VERIFY(listed().contains(QStringLiteral("page.html")));
    // Both are made after the list was first read, so they stand for changes from outside the
    // program.
    QVERIFY(TestSupport::writeAll(site + QStringLiteral("/new.css"), "p {}\n"));
    QVERIFY(QDir().mkpath(site + QStringLiteral("/img")));
    auto *updateList = form->findChild<QAction *>(QStringLiteral("itmUpdateList"));
    auto *updateTree = form->findChild<QAction *>(QStringLiteral("itmUpdateTree"));
    QVERIFY(updateList && updateTree);
    QCOMPARE(updateList->text(), QStringLiteral("&Update view"));
    updateList->trigger();
    QTRY_VERIFY(listed().contains(QStringLiteral("new.css")));
    updateTree->trigger();
    // Rereading the tree must not lose the current folder, on which the lines below build.
    QCOMPARE(form->ExplorerFolder(), site);
    auto *tree = form->FolderTree();
    // The children may be loaded after the expansion, so the test waits for a first row before it
    // reads one.
    tree->expand(tree->currentIndex());
    QTRY_VERIFY(tree->model()->rowCount(tree->currentIndex()) >= 1);
    // The test makes one subfolder in site, so img is expected in the first row.
    QVERIFY(tree->model()->index(0, 0, tree->currentIndex()).data().toString() == QStringLiteral("img"));
}

// Supplies main() with a QApplication, which the widgets need. The .moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_QueltofrmPrefs)
#include "tst_QueltofrmPrefs.moc"
