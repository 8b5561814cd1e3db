#include "editor/HtmlEdKeyDlg.h"
#include "editor/ProjectCommands.h"
#include "editor/ProjectDlg.h"
#include "publishing/TransferDlg.h"
#include "editor/QueltoApp.h"
#include "editor/StartScreen.h"
#include "editor/Queltofrm.h"
#include "platform/SynEdit.h"
#include "publishing/TransferStat.h"
#include "support/TestProgram.h"
#include "support/TestSupport.h"
#include "support/TransferDialogDriver.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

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

private:
    THauptForm *start();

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
    QVERIFY(form->ActKeyStrokes.FindCommand(quint16(tag)) >= 0);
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
    QCOMPARE(form->ActKeyStrokes.CommandOf(f9), quint16(QueltoAction::Tag(transfer)));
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
    const int i = form->ActKeyStrokes.FindShortCut(f9);
    QVERIFY(i >= 0);
    form->ActKeyStrokes[i].SetShortCut(0);
    const int j = form->ActKeyStrokes.FindCommand(quint16(QueltoAction::Tag(log)));
    QVERIFY(j >= 0);
    form->ActKeyStrokes[j].SetShortCut(f9);
    KeyLayout::UpdateKeyStrokes(form->ActKeyStrokes, {transfer, log});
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
    TProjectInfo project;
    project.ProjPath = m_dir->filePath("web/");
    project.TransferMode = tmDirect;
    project.RemotePath = m_dir->filePath("dest");
    form->TransferProject = [&project] { return &project; };
    // the command follows the active project's transfer mode
    form->Projects()->ActProject()->TransferMode = tmDirect;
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
    QCOMPARE(shown, QString("TTransferDialog"));
}

QTEST_MAIN(TestQueltofrmTransfer)
#include "tst_QueltofrmTransfer.moc"
