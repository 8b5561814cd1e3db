#include "editor/HtmlEdKeyDlg.h"
#include "editor/ProjectCommands.h"
#include "editor/ProjectDlg.h"
#include "publishing/TransferDlg.h"
#include "editor/QueltoApp.h"
#include "editor/StartScreen.h"
#include "editor/Queltofrm.h"
#include "editor/QueltofrmKeys.h"
#include "platform/SynEdit.h"
#include "publishing/TransferStat.h"
#include "editor/QueltofrmSearch.h"
#include "editor/TransferDriver.h"
#include "editor/TransferLog.h"
#include "foundation/dialogs/ShowMemo.h"
#include "support/FtpTestServers.h"
#include "support/TestProgram.h"
#include "support/TestSupport.h"
#include "support/TransferDialogDriver.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>

using namespace FtpTestServers;

namespace {

// The project's publishing settings for the pyftpdlib test server.
void publishTo(TProjectInfo &project, quint16 port)
{
    project.TransferMode = tmFtp;
    project.Host = "127.0.0.1";
    project.Port = port;
    project.Passive = true;
    project.Username = PyFtpd::user();
    project.Password = PyFtpd::password();
    project.RemotePath = "/site";
}

// The pyftpdlib server reading at most bytesPerSecond on data connections: an upload that
// takes a while.
bool startSlow(PyFtpd &server, int bytesPerSecond, QString *error)
{
    PyFtpd::Options options;
    options.readLimit = bytesPerSecond;
    return server.start(options, error);
}

// The transfer dialog: "All project files", Start.
void startAllFiles(QWidget *modal)
{
    auto *all = modal->findChild<QRadioButton *>("rbTransferMode2");
    auto *ok = modal->findChild<QPushButton *>("OkBtn");
    QVERIFY2(all && ok, modal->metaObject()->className());
    all->click();
    ok->click();
}

// The log read as bytes: every text checked here is plain ASCII.
int countIn(const QByteArray &log, const QByteArray &what)
{
    int n = 0;
    for (qsizetype at = log.indexOf(what); at >= 0; at = log.indexOf(what, at + 1))
        ++n;
    return n;
}

// A run goes on its own thread after the command returned: its end, with the summary closed.
void waitRun(THauptForm *form)
{
    TTransferDriver *driver = form->Transfer();
    if (!driver->Running())
        return;
    QSignalSpy finished(driver, &TTransferDriver::runFinished);
    QVERIFY(finished.wait(120000));
}

} // namespace

// The main window's publishing commands as commands of the key table.
class TestQueltofrmTransfer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void commandsInCatalogue_data();
    void commandsInCatalogue();
    void f9FromKeyTableStartsTransfer();
    void movedKeyFollowsTheTable();
    void activationBringsStatusOrDialogToFront();
    void transferWithUntitledDocument();
    void commandDuringUpload_data();
    void commandDuringUpload();
    void endDuringUpload_data();
    void endDuringUpload();
    void cancelDuringUpload_data();
    void cancelDuringUpload();
    void logViewerDuringUpload();

private:
    THauptForm *start();
    // Two projects, "a" in the folder "web" (active, index.html open) and "b" in "other".
    THauptForm *startTwoProjects();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TTestProgram> m_program;
};

void TestQueltofrmTransfer::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_program = std::make_unique<TTestProgram>(*m_dir);
}

void TestQueltofrmTransfer::cleanup()
{
    m_program.reset();
    m_dir.reset();
}

THauptForm *TestQueltofrmTransfer::start()
{
    return m_program->Start();
}

void TestQueltofrmTransfer::commandsInCatalogue_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("name");
    QTest::newRow("transfer files") << "ActionTransfer" << "Transfer files to server";
    QTest::newRow("delete server directory") << "ActionClearServer" << "Delete server directory";
    QTest::newRow("show log file") << "ActionShowLog" << "View transfer log file";
}

void TestQueltofrmTransfer::commandsInCatalogue()
{
    QFETCH(QString, action);
    QFETCH(QString, name);
    THauptForm *form = start();
    QVERIFY(form);
    QAction *a = form->Action(action);
    QVERIFY2(a, qPrintable(action));
    const int tag = QueltoAction::Tag(a);
    QVERIFY2(tag >= QueltoAction::FirstCommandTag, qPrintable(QString::number(tag)));
    int category = -1;
    QString shown;
    QVERIFY(QueltoCommands().FindCommandCategory(tag, category, shown));
    QCOMPARE(QueltoCommands().CategoryName(category), QString("Project"));
    QCOMPARE(shown, name);
    QVERIFY(form->Keyboard()->KeyStrokes().FindCommand(quint16(tag)) >= 0);
    // no other action of the main window carries the number
    int holders = 0;
    for (const char *other : {"ActionTransfer", "ActionClearServer", "ActionShowLog", "ActionNewCss",
                              "ActionPreview", "ActionHelp"})
        if (QAction *o = form->Action(QString::fromLatin1(other)); o && QueltoAction::Tag(o) == tag)
            ++holders;
    QCOMPARE(holders, 1);
}

void TestQueltofrmTransfer::f9FromKeyTableStartsTransfer()
{
    THauptForm *form = start();
    QVERIFY(form);
    QAction *transfer = form->Action("ActionTransfer");
    QVERIFY(transfer);
    const quint16 f9 = 0x78;
    QCOMPARE(form->Keyboard()->KeyStrokes().CommandOf(f9), quint16(QueltoAction::Tag(transfer)));
    QVERIFY2(transfer->text().endsWith("\tF9"), qPrintable(transfer->text()));
    // a project that publishes: the command is enabled
    TProjectInfo *project = form->Projects()->ActProject();
    QVERIFY(project);
    project->TransferMode = tmDirect;
    form->ShowStatus(false);
    QSignalSpy triggered(transfer, &QAction::triggered);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    // the transfer answers with a modal window (the transfer dialog or a message)
    TransferDialogDriver::OnNextModal([](QWidget *modal) { modal->close(); });
    QTest::keyClick(form, Qt::Key_F9);
    QCOMPARE(triggered.count(), 1);
}

void TestQueltofrmTransfer::movedKeyFollowsTheTable()
{
    THauptForm *form = start();
    QVERIFY(form);
    QAction *transfer = form->Action("ActionTransfer");
    QAction *log = form->Action("ActionShowLog");
    // the user gives F9 to "Show log file"
    const quint16 f9 = 0x78;
    const int i = form->Keyboard()->KeyStrokes().FindShortCut(f9);
    QVERIFY(i >= 0);
    form->Keyboard()->KeyStrokes()[i].SetShortCut(0);
    const int j = form->Keyboard()->KeyStrokes().FindCommand(quint16(QueltoAction::Tag(log)));
    QVERIFY(j >= 0);
    form->Keyboard()->KeyStrokes()[j].SetShortCut(f9);
    KeyLayout::UpdateKeyStrokes(form->Keyboard()->KeyStrokes(), {transfer, log});
    QSignalSpy sent(transfer, &QAction::triggered);
    QSignalSpy shown(log, &QAction::triggered);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    // the log command answers with a modal window (the viewer, or that there is no log yet)
    TransferDialogDriver::OnNextModal([](QWidget *modal) { modal->close(); });
    QTest::keyClick(form, Qt::Key_F9);
    QCOMPARE(sent.count(), 0);
    QCOMPARE(shown.count(), 1);
    QVERIFY(!transfer->text().contains("F9"));
}

// Switching back to the program brings a shown transfer status window to the front, else an
// open modal dialog; otherwise the document keeps the focus.
void TestQueltofrmTransfer::activationBringsStatusOrDialogToFront()
{
    THauptForm *form = start();
    QVERIFY(form);
    QWidget *status = form->TransferStatus();
    QVERIFY(status);
    auto activateProgram = [form] {
        form->activateWindow();
        QEvent activate(QEvent::ApplicationActivate);
        QCoreApplication::sendEvent(qApp, &activate);
    };
    status->show();
    activateProgram();
    QTRY_COMPARE(QApplication::activeWindow(), status);
    status->hide();

    QDialog dialog(form);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    activateProgram();
    QTRY_COMPARE(QApplication::activeWindow(), &dialog);
    dialog.hide();

    activateProgram();
    QTRY_COMPARE(QApplication::activeWindow(), form);
}

void TestQueltofrmTransfer::transferWithUntitledDocument()
{
    THauptForm *form = start();
    QVERIFY(form);
    TProjectInfo *project = form->Projects()->ActProject();
    QVERIFY(project);
    project->ProjPath = m_dir->filePath("web/");
    // the command follows the active project's transfer mode
    project->TransferMode = tmDirect;
    project->RemotePath = m_dir->filePath("dest");
    QVERIFY(form->NewDocument(ftHtml, false));
    QVERIFY(form->ActiveDocument());
    form->ShowStatus(false);
    // an untitled document is no file outside the project: the dialog opens on the changed files
    QString shown;
    TransferDialogDriver::OnNextModal([&](QWidget *modal) {
        shown = modal->metaObject()->className();
        modal->close();
    });
    form->Action("ActionTransfer")->trigger();
    waitRun(form);
    QCOMPARE(shown, QString("TTransferDialog"));
}

THauptForm *TestQueltofrmTransfer::startTwoProjects()
{
    const QString projects = m_dir->filePath("projects/Quelto-Projects/");
    for (const char *name : {"a", "b"}) {
        const QString root = m_dir->filePath(QString(name) == "a" ? "web/" : "other/");
        QDir().mkpath(root);
        if (!TestSupport::writeAll(projects + name + ".prj",
                                   QByteArray("[Project]\r\nName=") + name + "\r\nPath=" + root.toUtf8() + "\r\n"))
            return nullptr;
    }
    const QByteArray ini = "[Config]\r\nStdPath=" + m_dir->filePath("projects/").toUtf8() + "\r\n[Projects]\r\nCount=2\r\n"
                           "Active=0\r\nName00=" + projects.toUtf8() + "a.prj\r\nName01=" + projects.toUtf8() + "b.prj\r\n";
    if (!TestSupport::writeAll(m_program->IniFile(), ini))
        return nullptr;
    return m_program->Start({m_program->WebFile("index.html", "<html><body>Haus</body></html>\r\n")});
}

void TestQueltofrmTransfer::commandDuringUpload_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("F9 pressed") << "F9";
    QTest::newRow("a second start of the transfer") << "transfer";
    QTest::newRow("close project") << "close project";
    QTest::newRow("delete server directory") << "delete server directory";
    QTest::newRow("switch to the other project") << "switch project";
    QTest::newRow("search in files started") << "search";
}

// A command that must not run during an upload is disabled, and when its call still
// arrives it is refused with a message; the upload ends as it would alone.
void TestQueltofrmTransfer::commandDuringUpload()
{
    QFETCH(QString, command);
    PyFtpd server;
    QString error;
    // the big file takes a few seconds
    QVERIFY2(startSlow(server, 512 * 1024, &error), qPrintable(error));
    THauptForm *form = startTwoProjects();
    QVERIFY(form);
    QCOMPARE(form->Projects()->Count(), 2);
    TProjectInfo *project = form->Projects()->ActProject();
    QVERIFY(project);
    QCOMPARE(project->ProjName, QString("a"));
    publishTo(*project, server.port());
    const QByteArray big(1536 * 1024, 'p');
    const QString local = m_program->WebFile("big.png", big);
    const QString remote = server.root() + "/site/big.png";
    form->ShowStatus(false);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));

    QStringList enabledDuringUpload;
    QString refusal;
    bool acted = false;
    QString summaryClass;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        if (acted || !form->Transfer()->CopyThread() || QFileInfo(remote).size() <= 0)
            return;
        acted = true;
        for (const char *name : {"ActionTransfer", "ActionClearServer", "ActionProjectNew", "ActionProjectEdit",
                                 "ActionProjectLoad", "ActionProjectClose", "ActionProjectManager", "ActionRootDir"})
            if (form->Action(name)->isEnabled())
                enabledDuringUpload << name;
        if (form->findChild<QComboBox *>("cbProjects")->isEnabled())
            enabledDuringUpload << "cbProjects";
        if (form->findChild<QPushButton *>("btnStartSearch")->isEnabled())
            enabledDuringUpload << "btnStartSearch";
        TransferDialogDriver::OnNextModal([&](QWidget *modal) {
            refusal = TransferDialogDriver::MessageText(modal);
            if (refusal.isEmpty())
                refusal = modal->metaObject()->className();
            modal->close();
        });
        if (command == "F9")
            QTest::keyClick(form, Qt::Key_F9);
        else if (command == "transfer")
            form->Transfer()->ActionTransferExecute();
        else if (command == "close project")
            form->Projects()->CloseProject();
        else if (command == "delete server directory")
            form->Transfer()->ActionClearServerExecute();
        else if (command == "switch project")
            form->Projects()->SwitchProject(1);
        else
            form->SearchPages()->StartSearch();
        // the run's own summary comes last
        TransferDialogDriver::OnNextModal(
            [&](QWidget *modal) {
                summaryClass = modal->metaObject()->className();
                modal->close();
            },
            nullptr, 60000);
    });
    poll.start(5);
    TransferDialogDriver::OnNextModal(startAllFiles);
    form->Action("ActionTransfer")->trigger();
    waitRun(form);
    poll.stop();
    QVERIFY(acted);
    QCOMPARE(enabledDuringUpload, QStringList());
    QCOMPARE(refusal, QString("This command has to wait: the file transfer is still running."));
    QCOMPARE(summaryClass, QString("TTransferStatus"));
    // the run ended as it would alone
    QCOMPARE(TestSupport::readAll(remote), big);
    QCOMPARE(TestSupport::readAll(server.root() + "/site/index.html"), TestSupport::readAll(m_dir->filePath("web/index.html")));
    QCOMPARE(form->Projects()->ActProject(), project);
    QCOMPARE(form->Projects()->ProjectIndex(), 0);
    QCOMPARE(form->Projects()->Count(), 2);
    QCOMPARE(form->findChild<QComboBox *>("cbProjects")->currentIndex(), 0);
    const QByteArray log = TestSupport::readAll(form->Paths().LogName);
    QCOMPARE(countIn(log, "Transfer files to server"), 1);
    QCOMPARE(countIn(log, "Delete files on server"), 0);
    QCOMPARE(countIn(log, "    2 file(s) copied"), 1);
    QCOMPARE(countIn(log, "***"), 0);
    // afterwards everything is there again
    QVERIFY(form->Action("ActionTransfer")->isEnabled());
    QVERIFY(form->Action("ActionProjectClose")->isEnabled());
    QVERIFY(form->findChild<QComboBox *>("cbProjects")->isEnabled());
    QVERIFY(form->findChild<QPushButton *>("btnStartSearch")->isEnabled());
    Q_UNUSED(local);
}

void TestQueltofrmTransfer::endDuringUpload_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the window closed, the question answered Yes") << "close";
    QTest::newRow("SIGTERM") << "term";
    QTest::newRow("the window closed, the question answered No: the upload goes on") << "keep";
}

// The whole program in a child process, ended while it uploads: it ends within seconds,
// and the cut-off file on the server is gone or dated back.
void TestQueltofrmTransfer::endDuringUpload()
{
    QFETCH(QString, how);
    PyFtpd server;
    QString error;
    // the file would take 16 s
    QVERIFY2(startSlow(server, 256 * 1024, &error), qPrintable(error));
    const QString config = m_dir->filePath("child-config");
    const QString prgName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    QVERIFY(TestSupport::writeAll(config + "/Koltrane/" + prgName + ".ini",
                                  "[Config]\r\nStdPath=" + m_dir->filePath("child-projects/").toUtf8() + "\r\n"));
    const QString remote = server.root() + "/site/big.png";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", config);
    env.insert("UPLOAD_CHILD", how + "," + QString::number(server.port()) + "," + remote);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"-upload-child"});
    QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
    // everything the child said so far (reading takes it from the pipe)
    QByteArray said, complained;
    const auto output = [&] {
        said += child.readAllStandardOutput();
        complained += child.readAllStandardError();
        return QString::fromUtf8(said + complained.right(3000));
    };
    qint64 endAsked = 0; // when the end was asked for, ms since the epoch
    if (how == "term") {
        // the upload runs
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(remote).size() > 0 || child.state() == QProcess::NotRunning, 30000);
        QVERIFY2(child.state() == QProcess::Running, qPrintable(output()));
        endAsked = QDateTime::currentMSecsSinceEpoch();
        ::kill(pid_t(child.processId()), SIGTERM);
    }
    // the child closes its own window while it uploads; kept, the upload runs to its end
    if (!child.waitForFinished(how == "term" ? 12000 : 60000)) {
        child.kill();
        child.waitForFinished();
        QFAIL(qPrintable("the program did not end: " + output()));
    }
    const QString out = output();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(out));
    if (how != "term")
        QVERIFY2(out.contains("asked: A transfer is running: cancel it and quit?"), qPrintable(out));
    const QByteArray log = TestSupport::readAll(config + "/Koltrane/" + prgName + ".log");
    QCOMPARE(countIn(log, "Transfer files to server"), 1);
    if (how == "keep") {
        QCOMPARE(QFileInfo(remote).size(), qint64(4 << 20));
        QVERIFY2(log.contains("    1 file(s) copied"), log.constData());
        return;
    }
    if (how == "close") {
        const qsizetype at = out.indexOf("closed at: ");
        QVERIFY2(at >= 0, qPrintable(out));
        endAsked = out.mid(at + 11).section('\n', 0, 0).toLongLong();
    }
    const qint64 took = QDateTime::currentMSecsSinceEpoch() - endAsked;
    QVERIFY2(took < 10000, qPrintable(QString::number(took)));
    // a cut-off upload must not pass for the current file in the next run
    const QFileInfo left(remote);
    QVERIFY2(!left.exists() || left.lastModified().date().year() < 2000,
             qPrintable(QString::number(left.size()) + " " + left.lastModified().toString(Qt::ISODate)));
    // the worker handed over its last reports: the log names the file and ends the run
    // a cancel is logged as a cancel, never as an error
    QVERIFY2(log.contains("        Canceled by user: big.png"), log.constData());
    QVERIFY2(log.contains("    Canceled by user!"), log.constData());
    QVERIFY2(!log.contains(LogErrorMarker), log.constData());
    QVERIFY2(log.contains("Finished: "), log.constData());
}

void TestQueltofrmTransfer::cancelDuringUpload_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel clicked") << "click";
    QTest::newRow("Escape pressed") << "escape";
}

// The status window's Cancel during an upload reaches the running transfer: the upload stops
// half-way, the cut-off file does not pass for the current one, and the commands are back.
void TestQueltofrmTransfer::cancelDuringUpload()
{
    QFETCH(QString, how);
    PyFtpd server;
    QString error;
    // the file would take 16 s
    QVERIFY2(startSlow(server, 256 * 1024, &error), qPrintable(error));
    THauptForm *form = start();
    QVERIFY(form);
    TProjectInfo *project = form->Projects()->ActProject();
    QVERIFY(project);
    publishTo(*project, server.port());
    const QByteArray big(4 << 20, 'c');
    QVERIFY(TestSupport::writeAll(project->ProjPath + "big.png", big));
    const QString remote = server.root() + "/site/big.png";
    form->ShowStatus(false);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));

    bool cancelled = false;
    QString summaryClass;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        if (cancelled || !form->Transfer()->CopyThread() || QFileInfo(remote).size() <= 0)
            return;
        cancelled = true;
        TransferDialogDriver::OnNextModal(
            [&](QWidget *modal) {
                summaryClass = modal->metaObject()->className();
                modal->close();
            },
            nullptr, 30000);
        TTransferStatus *status = form->TransferStatus();
        if (how == "click")
            QTest::mouseClick(status->findChild<QPushButton *>("Button"), Qt::LeftButton);
        else
            QTest::keyClick(status, Qt::Key_Escape);
    });
    poll.start(5);
    TransferDialogDriver::OnNextModal(startAllFiles);
    form->Action("ActionTransfer")->trigger();
    waitRun(form);
    poll.stop();
    QVERIFY(cancelled);
    QCOMPARE(summaryClass, QString("TTransferStatus"));
    const QFileInfo left(remote);
    QVERIFY2(!left.exists() || (left.size() < big.size() && left.lastModified().date().year() < 2000),
             qPrintable(QString::number(left.size()) + " " + left.lastModified().toString(Qt::ISODate)));
    // the transfer log lies beside the settings file
    const QFileInfo ini(m_program->IniFile());
    const QByteArray log = TestSupport::readAll(ini.path() + "/" + ini.completeBaseName() + ".log");
    QCOMPARE(countIn(log, "Transfer files to server"), 1);
    // a cancel is logged as a cancel, never as an error
    QVERIFY2(log.contains("        Canceled by user: big.png"), log.constData());
    QVERIFY2(log.contains("    Canceled by user!"), log.constData());
    QVERIFY2(!log.contains(LogErrorMarker), log.constData());
    // the program goes on: the window is up and the commands are there again
    QVERIFY(form->isVisible());
    QVERIFY(form->Action("ActionTransfer")->isEnabled());
    QVERIFY(form->Action("ActionProjectClose")->isEnabled());
}

// "Show log file" during an upload opens the viewer beside the windows: the run goes on while
// it is open and ends with its summary, the viewer still up; the log being written cannot be
// erased from the viewer until the run is over.
void TestQueltofrmTransfer::logViewerDuringUpload()
{
    PyFtpd server;
    QString error;
    // the file takes about 3 s
    QVERIFY2(startSlow(server, 512 * 1024, &error), qPrintable(error));
    THauptForm *form = start();
    QVERIFY(form);
    TProjectInfo *project = form->Projects()->ActProject();
    QVERIFY(project);
    publishTo(*project, server.port());
    const QByteArray big(1536 * 1024, 'v');
    QVERIFY(TestSupport::writeAll(project->ProjPath + "big.png", big));
    const QString remote = server.root() + "/site/big.png";
    form->ShowStatus(false);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    TShowTextDialog *viewer = ShowTextDialog();
    QVERIFY(viewer);

    bool opened = false;
    bool enabled = false, beside = false, eraseOffered = true;
    qint64 openedAt = 0;
    QString logShown;
    bool viewerUpAtSummary = false;
    qint64 summaryAt = 0;
    QString summaryClass;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        if (opened || !form->Transfer()->CopyThread() || QFileInfo(remote).size() <= 0)
            return;
        opened = true;
        enabled = form->Action("ActionShowLog")->isEnabled();
        TransferDialogDriver::OnNextModal(
            [&](QWidget *modal) {
                summaryAt = QDateTime::currentMSecsSinceEpoch();
                summaryClass = modal->metaObject()->className();
                viewerUpAtSummary = viewer->isVisible();
                modal->close();
            },
            nullptr, 60000);
        openedAt = QDateTime::currentMSecsSinceEpoch();
        form->Action("ActionShowLog")->trigger();
        beside = viewer->isVisible() && !viewer->isModal() && !QApplication::activeModalWidget();
        eraseOffered = viewer->DeleteBtn->isVisible();
        logShown = viewer->Memo->toPlainText();
    });
    poll.start(5);
    TransferDialogDriver::OnNextModal(startAllFiles);
    form->Action("ActionTransfer")->trigger();
    waitRun(form);
    poll.stop();
    QVERIFY(opened);
    QVERIFY(enabled);
    QVERIFY(beside);
    QVERIFY(!eraseOffered);
    QVERIFY2(logShown.contains("Transfer files to server"), qPrintable(logShown));
    QCOMPARE(summaryClass, QString("TTransferStatus"));
    // the run came to its end while the viewer was open: nothing waited for it
    QVERIFY(viewerUpAtSummary);
    QVERIFY(viewer->isVisible());
    QVERIFY2(summaryAt - openedAt < 30000, qPrintable(QString::number(summaryAt - openedAt)));
    QCOMPARE(TestSupport::readAll(remote), big);
    const QByteArray log = TestSupport::readAll(form->Paths().LogName);
    QVERIFY2(log.contains(" file(s) copied"), log.constData());
    QVERIFY2(!log.contains(LogErrorMarker), log.constData());
    // after the run the viewer, opened anew, offers erasing again and shows the whole run
    QTest::keyClick(viewer->Memo, Qt::Key_Escape);
    QVERIFY(!viewer->isVisible());
    form->Action("ActionShowLog")->trigger();
    QVERIFY(viewer->isVisible());
    QVERIFY(viewer->DeleteBtn->isVisible());
    QVERIFY(viewer->Memo->toPlainText().contains("file(s) copied"));
    viewer->close();
}

namespace {

// The child of endDuringUpload: the program as main() runs it; once its window is up it
// publishes a big file, and in "close" mode closes its window while the upload runs.
struct TUploadChild {
    QString how;
    quint16 port = 0;
    QString remote;
};

TUploadChild &uploadChild()
{
    static TUploadChild c;
    return c;
}

void driveUploadChild(THauptForm *form)
{
    const TUploadChild &c = uploadChild();
    TProjectInfo *project = form->Projects()->ActProject();
    publishTo(*project, c.port);
    TestSupport::writeAll(project->ProjPath + "big.png", QByteArray(4 << 20, 'q'));
    form->ShowStatus(false);
    if (c.how == "close" || c.how == "keep") {
        auto *poll = new QTimer(form);
        QObject::connect(poll, &QTimer::timeout, form, [form, poll] {
            if (!form->Transfer()->CopyThread() || QFileInfo(uploadChild().remote).size() <= 0)
                return;
            poll->stop();
            const QString answer = uploadChild().how == "keep" ? "No" : "Yes";
            TransferDialogDriver::OnNextModal([answer](QWidget *modal) {
                std::printf("asked: %s\n", qPrintable(TransferDialogDriver::MessageText(modal)));
                std::fflush(stdout);
                for (QPushButton *b : modal->findChildren<QPushButton *>())
                    if (b->text().remove('&') == answer) {
                        b->click();
                        return;
                    }
                modal->close();
            });
            form->close();
            std::printf("closed at: %lld\n", QDateTime::currentMSecsSinceEpoch());
            std::fflush(stdout);
            // the run goes on to its summary
            if (answer == "No")
                TransferDialogDriver::OnNextModal([](QWidget *modal) { modal->close(); }, nullptr, 60000);
        });
        poll->start(5);
    }
    // the program ends once the run has ended
    if (c.how == "keep")
        QObject::connect(form->Transfer(), &TTransferDriver::runFinished, form, [form] { form->close(); });
    TransferDialogDriver::OnNextModal(startAllFiles);
    form->Action("ActionTransfer")->trigger();
}

void startUploadChild()
{
    // runs inside the application's constructor: the window comes later
    auto *wait = new QTimer(qApp);
    QObject::connect(wait, &QTimer::timeout, qApp, [wait] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *form = qobject_cast<THauptForm *>(w); form && form->isVisible()) {
                wait->stop();
                wait->deleteLater();
                QTimer::singleShot(0, form, [form] { driveUploadChild(form); });
                return;
            }
    });
    wait->start(20);
}

int runUploadChild(char *program)
{
    const QStringList parts = QString::fromLocal8Bit(qgetenv("UPLOAD_CHILD")).split(',');
    if (parts.size() != 3)
        return 2;
    uploadChild() = {parts.at(0), quint16(parts.at(1).toUInt()), parts.at(2)};
    qAddPreRoutine(startUploadChild);
    int argc = 1;
    char *argv[] = {program, nullptr};
    return RunQuelto(argc, argv);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "-upload-child") == 0)
        return runUploadChild(argv[0]);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestQueltofrmTransfer tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_QueltofrmTransfer.moc"
