/*
 * Starts the whole program against a temporary configuration and drives the log viewer through the
 * main window's ActionShowLog. Each test calls start(), which keeps the program in m_program and
 * hands out its main form; the log path comes from that form's Paths(). Log content is written
 * with TTransferLog to that path before the command is triggered, so the viewer reads a real file.
 * The viewer itself is reached through ShowTextDialog(), which gives a null pointer once the main
 * window is gone. cleanup() must end the program before the directory it works in is removed.
 */
#include "editor/QueltoApp.h"
#include "editor/StartScreen.h"
#include "editor/Queltofrm.h"
#include "editor/TransferLog.h"
#include "foundation/dialogs/ShowMemo.h"
#include "support/EditorDialogAnswer.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

// The main window's "Show log file" command and the viewer it runs.
class TestTransferLogViewer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void missingLogIsReported();
    void logShownBesideTheWindowWithRunsAndErrors();
    void viewerLivesWithTheMainWindow();

private:
    THauptForm *start();
    void writeRuns(THauptForm *form);

    // Declared before m_program, so that even plain destruction of the test object ends the
    // program before its directory is deleted.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TQueltoProgram> m_program;
};

void TestTransferLogViewer::init()
{
    // Every test gets a new directory, so no log or setting of an earlier test is left. The
    // environment variable has to be set before start() creates the program.
    m_dir = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", m_dir->filePath("config").toUtf8());
    // The ini file carries the name of the running test executable, without its last suffix,
    // because that executable is the application here.
    const QString prgName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    QVERIFY(TestSupport::writeAll(m_dir->filePath("config/Koltrane/" + prgName + ".ini"),
                                  "[Config]\r\nStdPath=" + m_dir->filePath("projects/").toUtf8() + "\r\n"));
}

void TestTransferLogViewer::cleanup()
{
    // MainForm() may be null after a failed start, so both pointers are checked before the close.
    if (m_program && m_program->MainForm())
        m_program->MainForm()->close();
    m_program.reset();
    m_dir.reset();
}

// Returns null when Start() refuses. The program object stays in m_program even then, and
// cleanup() disposes of it.
THauptForm *TestTransferLogViewer::start()
{
    m_program = std::make_unique<TQueltoProgram>();
    if (!m_program->Start({}))
        return nullptr;
    return m_program->MainForm();
}

// Two runs as the publishing commands write them.
void TestTransferLogViewer::writeRuns(THauptForm *form)
{
    TTransferLog log;
    log.LogName = form->Paths().LogName;
    log.ProgName = "Lindaro";
    log.ProgVersion = "6.4";
    for (const QString &title : {QStringLiteral("Transfer files to server"), QStringLiteral("Delete files on server")}) {
        // A failing QVERIFY leaves this helper but not the test that called it; the caller then
        // goes on and fails at its own comparisons.
        QVERIFY(log.OpenLog(true));
        log.WriteLogHeader(title);
        log.WriteLog(2, "FTP: example.org ==> /www");
        log.WriteLog(4, "Copy files");
        // The first four letters of the title make the file name, giving "Tran.html" in the first
        // run and "Dele.html" in the second.
        log.WriteLogError(8, "Error copying: " + title.left(4) + ".html");
        log.WriteLogSummary(4, 0, 1);
        log.CloseLog();
    }
}

void TestTransferLogViewer::missingLogIsReported()
{
    THauptForm *form = start();
    QVERIFY(form);
    QVERIFY(!QFileInfo::exists(form->Paths().LogName));
    // Must exist before the command is triggered, since the message appears during trigger().
    TEditorDialogAnswer answers;
    form->Action("ActionShowLog")->trigger();
    QCOMPARE(answers.Texts(), QStringList{"Log file not found!"});
    QVERIFY(!ShowTextDialog()->isVisible());
}

// The viewer opens beside the main window (not modal: nothing waits for it to close).
void TestTransferLogViewer::logShownBesideTheWindowWithRunsAndErrors()
{
    THauptForm *form = start();
    QVERIFY(form);
    writeRuns(form);
    form->move(60, 40);
    TShowTextDialog *viewer = ShowTextDialog();
    QVERIFY(viewer);

    // Describes the cursor as one string: "sel" or "at", the zero-based line where the selection
    // starts, then the message panel's text. With an empty panel the string ends in a space, as in
    // "sel 8 ".
    auto where = [viewer] {
        const QTextCursor c = viewer->Memo->textCursor();
        const QTextBlock b = viewer->Memo->document()->findBlock(c.selectionStart());
        return (c.hasSelection() ? "sel " : "at ") + QString::number(b.blockNumber()) + " "
               + viewer->MessagePanel->text();
    };
    form->Action("ActionShowLog")->trigger();

    QVERIFY(viewer->isVisible());
    QVERIFY(!viewer->isModal());
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(viewer->windowTitle(), "Quelto" + form->ProgVersText() + " [" + form->Paths().LogName + "]");
    // Beside the main window: below its menu bar, inside the screen.
    QVERIFY(viewer->frameGeometry().top()
            >= form->menuBar()->mapToGlobal(QPoint(0, form->menuBar()->height())).y());
    QVERIFY(viewer->screen()->availableGeometry().contains(viewer->frameGeometry()));
    QStringList visible;
    for (QWidget *b : viewer->TopPanel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (b->isVisible())
            visible << b->objectName();
    }
    // findChildren() gives the order of the child list; sorting makes the comparison independent
    // of it.
    visible.sort();
    QCOMPARE(visible, QStringList({"DeleteBtn", "EndeBtn", "NextErrBtn", "NextSectBtn", "PrevErrBtn",
                                   "PrevSectBtn", "PrintBtn", "SearchBtn"}));
    QStringList steps{where()};
    for (QToolButton *b : {viewer->PrevSectBtn, viewer->PrevSectBtn, viewer->PrevSectBtn, viewer->NextErrBtn,
                           viewer->NextErrBtn, viewer->NextErrBtn}) {
        QTest::mouseClick(b, Qt::LeftButton);
        steps << b->objectName() + ": " + where();
    }
    // Each run: 2 header lines, destination, phase, error, summary, "Finished", empty line.
    QCOMPARE(steps, QStringList({"at 16 ",
                                 "PrevSectBtn: sel 8 ",
                                 "PrevSectBtn: sel 0 ",
                                 "PrevSectBtn: at 0 No further sections!",
                                 "NextErrBtn: sel 4 ",
                                 "NextErrBtn: sel 12 ",
                                 "NextErrBtn: at 16 No further errors!"}));

    // A second "Show log file" brings the open viewer to the front with the log read again.
    TTransferLog log;
    log.LogName = form->Paths().LogName;
    log.ProgName = "Lindaro";
    QVERIFY(log.OpenLog(true));
    log.WriteLog(0, "one line more");
    log.CloseLog();
    form->Action("ActionShowLog")->trigger();
    QVERIFY(viewer->isVisible());
    QVERIFY(viewer->Memo->toPlainText().contains("one line more"));

    QTest::keyClick(viewer->Memo, Qt::Key_Escape);
    QVERIFY(!viewer->isVisible());
}

void TestTransferLogViewer::viewerLivesWithTheMainWindow()
{
    THauptForm *form = start();
    QVERIFY(form);
    // A QPointer turns null when the dialog is deleted, which a plain pointer could not show after
    // the program has ended.
    QPointer<TShowTextDialog> viewer = ShowTextDialog();
    QVERIFY(viewer);
    QCOMPARE(viewer->parent(), form);
    QVERIFY(!viewer->isVisible());
    form->close();
    m_program.reset();
    QVERIFY(viewer.isNull());
    QVERIFY(!ShowTextDialog());
}

QTEST_MAIN(TestTransferLogViewer)
#include "tst_TransferLogViewer.moc"
