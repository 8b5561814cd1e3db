#include "editor/QueltoApp.h"
#include "editor/StartScreen.h"
#include "editor/Queltofrm.h"
#include "editor/TransferLog.h"
#include "foundation/dialogs/ShowMemo.h"
#include "support/EditorDialogAnswer.h"
#include "support/TestSupport.h"
#include "support/TransferDialogDriver.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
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
    void logShownModalWithRunsAndErrors();
    void viewerLivesWithTheMainWindow();

private:
    THauptForm *start();
    void writeRuns(THauptForm *form);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TQueltoProgram> m_program;
};

void TestTransferLogViewer::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", m_dir->filePath("config").toUtf8());
    const QString prgName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    QVERIFY(TestSupport::writeAll(m_dir->filePath("config/Koltrane/" + prgName + ".ini"),
                                  "[Config]\r\nStdPath=" + m_dir->filePath("projects/").toUtf8() + "\r\n"));
}

void TestTransferLogViewer::cleanup()
{
    if (m_program && m_program->MainForm())
        m_program->MainForm()->close();
    m_program.reset();
    m_dir.reset();
}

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
        QVERIFY(log.OpenLog(true));
        log.WriteLogHeader(title);
        log.WriteLog(2, "FTP: example.org ==> /www");
        log.WriteLog(4, "Copy files");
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
    TEditorDialogAnswer answers;
    form->Action("ActionShowLog")->trigger();
    QCOMPARE(answers.Texts(), QStringList{"Log file not found!"});
    QVERIFY(!ShowTextDialog()->isVisible());
}

void TestTransferLogViewer::logShownModalWithRunsAndErrors()
{
    THauptForm *form = start();
    QVERIFY(form);
    writeRuns(form);
    form->move(60, 40);
    TShowTextDialog *viewer = ShowTextDialog();
    QVERIFY(viewer);

    bool modal = false;
    QString title;
    QPoint at;
    QStringList visible;
    QStringList steps;
    auto where = [viewer] {
        const QTextCursor c = viewer->Memo->textCursor();
        const QTextBlock b = viewer->Memo->document()->findBlock(c.selectionStart());
        return (c.hasSelection() ? "sel " : "at ") + QString::number(b.blockNumber()) + " "
               + viewer->MessagePanel->text();
    };
    TransferDialogDriver::OnNextModal([&](QWidget *w) {
        modal = w == viewer && viewer->isModal();
        title = viewer->windowTitle();
        at = viewer->pos();
        for (QWidget *b : viewer->TopPanel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (b->isVisible())
                visible << b->objectName();
        }
        steps << where();
        for (QToolButton *b : {viewer->PrevSectBtn, viewer->PrevSectBtn, viewer->PrevSectBtn,
                               viewer->NextErrBtn, viewer->NextErrBtn, viewer->NextErrBtn}) {
            QTest::mouseClick(b, Qt::LeftButton);
            steps << b->objectName() + ": " + where();
        }
        QTest::keyClick(viewer->Memo, Qt::Key_Escape);
    });
    form->Action("ActionShowLog")->trigger();

    QVERIFY(modal);
    QVERIFY(!viewer->isVisible());
    QCOMPARE(title, "Quelto" + form->ProgVersText() + " [" + form->Paths().LogName + "]");
    QCOMPARE(at, QPoint(80, 60));
    visible.sort();
    QCOMPARE(visible, QStringList({"DeleteBtn", "EndeBtn", "NextErrBtn", "NextSectBtn", "PrevErrBtn",
                                   "PrevSectBtn", "PrintBtn", "SearchBtn"}));
    // Each run: 2 header lines, destination, phase, error, summary, "Finished", empty line.
    QCOMPARE(steps, QStringList({"at 16 ",
                                 "PrevSectBtn: sel 8 ",
                                 "PrevSectBtn: sel 0 ",
                                 "PrevSectBtn: at 0 No further sections!",
                                 "NextErrBtn: sel 4 ",
                                 "NextErrBtn: sel 12 ",
                                 "NextErrBtn: at 16 No further errors!"}));
}

void TestTransferLogViewer::viewerLivesWithTheMainWindow()
{
    THauptForm *form = start();
    QVERIFY(form);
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
