/*
 * Tests the text viewer from loading and decoding a file through navigation, searching, deleting
 * and printing to stored settings and translated captions. init gives each case an empty folder
 * and a new viewer; writeFile puts bytes there, and showLog opens them as a transfer log. Most
 * cases show the viewer without blocking and then send clicks and keys, while the modal ones queue
 * a callback before the call. Message boxes are answered by an object created beforehand, which
 * also records their texts. Where a file may change, its bytes are compared as well as the text
 * shown.
 */
#include "foundation/dialogs/ShowMemo.h"

#include "foundation/GnuGetText.h"
#include "foundation/IniFileUtils.h"
#include "foundation/dialogs/ListSelectDlg.h"
#include "platform/Win1252.h"
#include "support/EditorDialogAnswer.h"
#include "support/ScriptedPrompts.h"
#include "support/SettingsSave.h"
#include "support/TestSupport.h"
#include "support/TransferDialogDriver.h"

#include <QCheckBox>
#include <QFile>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QToolButton>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// Buttons of the transfer log view, used by showLog when a case names none. Cases about fonts,
// code pages or opening files pass their own set.
const TShowDlgButtons kLogButtons{sbErase, sbPrint, sbSearch, sbSection, sbError};

// Two runs of the transfer log as the publishing commands write it (CR LF, Windows-1252).
QByteArray twoRunLog()
{
    const QStringList lines = {
        "Lindaro (Vers. 6.4)",                        // 0
        "Transfer files to server: 01.02.2026 10:00", // 1
        "  FTP: example.org ==> /www",                // 2
        "    Copy files",                             // 3
        "        File copied: a.html - 2026-02-01 09:59:00", // 4
        "        *** Error copying: b.html",          // 5
        "    1 file(s) copied",                       // 6
        "Finished: 01.02.2026 10:00",                 // 7
        "",                                           // 8
        "Lindaro (Vers. 6.4)",                        // 9
        "Delete files on server: 01.02.2026 11:00",   // 10
        "      *** Error deleting: c.html",           // 11
        "      Directory deleted: alt",               // 12
        "Finished: 01.02.2026 11:00",                 // 13
        "",                                           // 14
    };
    return Win1252::encode(lines.join("\r\n") + "\r\n");
}

// Writes the byte order mark and then each 16-bit unit in the chosen order. U+03A9 becomes A9 03
// in little endian and 03 A9 in big endian; a character outside the basic plane is two units and
// needs no special case.
QByteArray utf16(const QString &text, bool bigEndian)
{
    QByteArray out = bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
    for (const QChar c : text) {
        const char hi = char(c.unicode() >> 8);
        const char lo = char(c.unicode() & 0xFF);
        out.append(bigEndian ? hi : lo);
        out.append(bigEndian ? lo : hi);
    }
    return out;
}

// Bytes of a literal with its zero bytes.
template <size_t N>
QByteArray raw(const char (&s)[N])
{
    // N includes the terminating zero of the literal, which is left out. Passing the length keeps
    // the inner zeros, where a plain C string would end at the first one.
    return QByteArray(s, qsizetype(N - 1));
}

// Gives the line, counted from 0, in which the selection starts, or -1 without a selection. The
// start is used and not the caret, so the result is the same whichever end the caret is on.
int selectedLine(const QPlainTextEdit *memo)
{
    const QTextCursor c = memo->textCursor();
    return c.hasSelection() ? memo->document()->findBlock(c.selectionStart()).blockNumber() : -1;
}

} // namespace

class tst_ShowMemo : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();


    void transferLogLayout();
    void lineZeroShowsTheEnd_data();
    void lineZeroShowsTheEnd();
    void zeroBytesOfEightBitTextDropped();
    void utf16Shown_data();
    void utf16Shown();
    void navigation_data();
    void navigation();
    void notFoundAtTheEnd_data();
    void notFoundAtTheEnd();
    void navigationSetsTheFindText();
    void findDialogAndNotFound();
    void deleteSelectionKeepsEncoding_data();
    void deleteSelectionKeepsEncoding();
    void failedWriteKeepsTheFile();
    void changedFileIsNotOverwritten();
    void deleteFileInModalViewer_data();
    void deleteFileInModalViewer();
    void printToPdf_data();
    void printToPdf();
    void printNeedsAPrinter();
    void printErrorIsReported();
    void printThroughThePrintDialog();
    void fontChosen_data();
    void fontChosen();
    void codePageFromThePickList();
    void invalidCodePageFallsBack();
    void missingFileIsReported();
    void executeWhileShownShowsTheFile();
    void escapeClosesAndUpdateShowsLoadError();
    void openAnotherFile();
    void viewSettingsRoundTrip();
    void translated_data();
    void translated();

private:
    QString writeFile(const QString &name, const QByteArray &bytes);
    void showLog(const QString &file, TShowDlgType type = stShow, int line = 0,
                 TShowDlgButtons buttons = kLogButtons);

    // Members are destroyed in reverse order, so with this order the viewer goes before the folder
    // that holds its file.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TShowTextDialog> m_viewer;
};

// Qt Test calls this before each test function and again for each data row, so the line, find text
// or code page of one row cannot reach the next.
void tst_ShowMemo::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_viewer = std::make_unique<TShowTextDialog>();
}

// The viewer is dropped first, so that it is gone before the folder with its file is removed.
void tst_ShowMemo::cleanup()
{
    m_viewer.reset();
    m_dir.reset();
}

// Stores the bytes unchanged and returns the full path, the form in which titles and messages are
// expected to name the file.
QString tst_ShowMemo::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(name);
    TestSupport::writeAll(path, bytes);
    return path;
}

void tst_ShowMemo::showLog(const QString &file, TShowDlgType type, int line, TShowDlgButtons buttons)
{
    m_viewer->Execute("Quelto - Vers. 6.4", file, "Previous section", "Next section", "Lindaro",
                      "Previous error", "Next error", "*** ", "*.log", QPoint(40, 30), line, type,
                      buttons, 0);
}

// ---- pure rules

// ---- the viewer

void tst_ShowMemo::transferLogLayout()
{
    const QString log = writeFile("quelto.log", twoRunLog());
    QWidget *modal = nullptr;
    QString title, tips, names;
    QList<int> xs, widths;
    QStringList visible;
    int closeRight = 0, panelWidth = 0;
    // Visibility is true only while the viewer is shown, and positions are final only then, so the
    // callback copies them into locals. The comparisons follow after the modal call.
    TransferDialogDriver::OnNextModal([&](QWidget *w) {
        modal = w;
        title = m_viewer->windowTitle();
        for (QWidget *b : m_viewer->TopPanel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (b->isVisible())
                visible << b->objectName();
        }
        // The order of this list is the expected order from left to right. The casts give the
        // different button classes one common type, which the braced list needs.
        for (QWidget *b : {static_cast<QWidget *>(m_viewer->PrintBtn), static_cast<QWidget *>(m_viewer->DeleteBtn),
                           static_cast<QWidget *>(m_viewer->SearchBtn), static_cast<QWidget *>(m_viewer->PrevSectBtn),
                           static_cast<QWidget *>(m_viewer->NextSectBtn), static_cast<QWidget *>(m_viewer->PrevErrBtn),
                           static_cast<QWidget *>(m_viewer->NextErrBtn)}) {
            xs << b->x();
            widths << b->width();
        }
        closeRight = m_viewer->EndeBtn->geometry().right();
        panelWidth = m_viewer->TopPanel->width();
        tips = m_viewer->PrevSectBtn->toolTip() + "," + m_viewer->NextSectBtn->toolTip() + ","
               + m_viewer->PrevErrBtn->toolTip() + "," + m_viewer->NextErrBtn->toolTip();
        // the arrows have no text: a screen reader says what the hint says
        names = m_viewer->PrevSectBtn->accessibleName() + "," + m_viewer->NextSectBtn->accessibleName() + ","
                + m_viewer->PrevErrBtn->accessibleName() + "," + m_viewer->NextErrBtn->accessibleName();
        QTest::mouseClick(m_viewer->EndeBtn, Qt::LeftButton);
    });
    showLog(log, stModal);
    QCOMPARE(modal, m_viewer.get());
    QVERIFY(!m_viewer->isVisible());
    QCOMPARE(title, "Quelto - Vers. 6.4 [" + log + "]");
    // The children come in the order of their creation, which is of no interest here, so the names
    // are sorted before they are compared.
    visible.sort();
    QCOMPARE(visible, QStringList({"DeleteBtn", "EndeBtn", "NextErrBtn", "NextSectBtn", "PrevErrBtn",
                                   "PrevSectBtn", "PrintBtn", "SearchBtn"}));
    // Side by side from x = 2, each overlapping its left neighbour by one pixel.
    int x = 2;
    for (int i = 0; i < xs.size(); ++i) {
        QCOMPARE(xs.at(i), x);
        // A button 30 pixels wide at x = 2 would put the next one at 2 + 30 - 1 = 31, so both
        // share one column of pixels.
        x += widths.at(i) - 1;
    }
    // QRect::right() is the last column inside the rectangle, so two columns of the panel stay
    // free beside the button.
    QCOMPARE(closeRight, panelWidth - 3);
    QCOMPARE(tips, "Previous section,Next section,Previous error,Next error");
    QCOMPARE(names, tips);
}

void tst_ShowMemo::lineZeroShowsTheEnd_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("caretLine");
    QTest::addColumn<QString>("display");
    QTest::newRow("line 0: the end") << 0 << 300 << " Line: 301 of 301";
    QTest::newRow("line 120") << 120 << 119 << " Line: 120 of 301";
    QTest::newRow("past the last line: the end") << 400 << 300 << " Line: 301 of 301";
}

void tst_ShowMemo::lineZeroShowsTheEnd()
{
    QFETCH(int, line);
    QFETCH(int, caretLine);
    QFETCH(QString, display);
    QByteArray bytes;
    for (int i = 1; i <= 300; ++i)
        bytes += "line " + QByteArray::number(i) + "\r\n";
    showLog(writeFile("long.log", bytes), stShow, line);
    QVERIFY(QTest::qWaitForWindowExposed(m_viewer.get()));
    const QTextCursor c = m_viewer->Memo->textCursor();
    QCOMPARE(c.blockNumber(), caretLine);
    QCOMPARE(m_viewer->LinePanel->text(), display);
    // The caret's line is in view.
    QTRY_VERIFY(m_viewer->Memo->viewport()->rect().contains(m_viewer->Memo->cursorRect().center()));
    // For the end it is not enough that the caret can be seen; the view has to be scrolled all the
    // way down.
    if (line == 0)
        QCOMPARE(m_viewer->Memo->verticalScrollBar()->value(), m_viewer->Memo->verticalScrollBar()->maximum());
}

void tst_ShowMemo::zeroBytesOfEightBitTextDropped()
{
    // There is no byte order mark, so the zeros do not make this UTF-16: the text is read as
    // Windows-1252, where C4 is Ä, and the zeros are left out.
    showLog(writeFile("z.log", raw("L\0i\0n\0e\r\n\0*** \xC4rger\0\r\n")));
    QCOMPARE(m_viewer->Memo->toPlainText(), "Line\n*** Ärger\n");
    QCOMPARE(m_viewer->TextFormat().CodePage, 1252);
}

void tst_ShowMemo::utf16Shown_data()
{
    QTest::addColumn<bool>("bigEndian");
    QTest::newRow("little endian") << false;
    QTest::newRow("big endian") << true;
}

void tst_ShowMemo::utf16Shown()
{
    QFETCH(bool, bigEndian);
    const QString text = "Lindaro (Vers. 6.4)\r\n    *** Fehler: Grüße \u03A9 \u2713\r\n";
    showLog(writeFile("u.log", utf16(text, bigEndian)));
    QCOMPARE(m_viewer->Memo->toPlainText(), DisplayText(text));
    // 1200 is the code page number of UTF-16 little endian and 1201 that of big endian.
    QCOMPARE(m_viewer->TextFormat().CodePage, bigEndian ? 1201 : 1200);
    QTest::mouseClick(m_viewer->PrevErrBtn, Qt::LeftButton);
    QCOMPARE(selectedLine(m_viewer->Memo), 1);
}

void tst_ShowMemo::navigation_data()
{
    QTest::addColumn<int>("startLine"); // 0: at the end
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("results"); // the selected line, "start" or "end", then "|" and panel 1
    // With no further hit the caret goes to the end of the text in the search direction, the
    // selection is dropped and the message panel says so. From the end upwards the sections are
    // therefore 9, then 0, then the start with the message.
    QTest::newRow("previous sections up to the start")
        << 0 << QStringList{"PrevSectBtn", "PrevSectBtn", "PrevSectBtn"}
        << QStringList{"9|", "0|", "start|No further sections!"};
    QTest::newRow("next sections down to the end")
        << 1 << QStringList{"NextSectBtn", "NextSectBtn", "NextSectBtn"}
        << QStringList{"0|", "9|", "end|No further sections!"};
    QTest::newRow("previous errors up to the start")
        << 0 << QStringList{"PrevErrBtn", "PrevErrBtn", "PrevErrBtn"}
        << QStringList{"11|", "5|", "start|No further errors!"};
    QTest::newRow("next errors down to the end")
        << 1 << QStringList{"NextErrBtn", "NextErrBtn", "NextErrBtn"}
        << QStringList{"5|", "11|", "end|No further errors!"};
    // The first jump fails and leaves its message; the second one succeeds, and its empty panel
    // text proves that the old message was removed.
    QTest::newRow("a found jump clears the message")
        << 0 << QStringList{"NextErrBtn", "PrevErrBtn"} << QStringList{"end|No further errors!", "11|"};
}

void tst_ShowMemo::navigation()
{
    QFETCH(int, startLine);
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, results);
    showLog(writeFile("quelto.log", twoRunLog()), stShow, startLine);
    QVERIFY(QTest::qWaitForWindowExposed(m_viewer.get()));
    // characterCount() includes the closing paragraph separator, so the last possible caret
    // position is one less.
    const int end = m_viewer->Memo->document()->characterCount() - 1;
    for (int i = 0; i < clicks.size(); ++i) {
        QTest::mouseClick(m_viewer->findChild<QToolButton *>(clicks.at(i)), Qt::LeftButton);
        const QTextCursor c = m_viewer->Memo->textCursor();
        QString where = QString::number(selectedLine(m_viewer->Memo));
        // Without a selection selectedLine gives -1, so the caret position is reported instead: by
        // name at both ends, as a number anywhere else, which would then show up in the failed
        // comparison.
        if (!c.hasSelection())
            where = c.position() == 0 ? "start" : c.position() == end ? "end" : QString::number(c.position());
        QCOMPARE(where + "|" + m_viewer->MessagePanel->text(), results.at(i));
    }
}

void tst_ShowMemo::notFoundAtTheEnd_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("scrolled");
    QTest::newRow("sections: the view follows the caret") << "NextSectBtn" << true;
    QTest::newRow("errors: the view stays") << "NextErrBtn" << false;
}

void tst_ShowMemo::notFoundAtTheEnd()
{
    QFETCH(QString, button);
    QFETCH(bool, scrolled);
    QByteArray bytes = "Lindaro (Vers. 6.4)\r\n    *** Error copying: a\r\n";
    // Two lines plus 300 make 302, and the line end of the last adds an empty one, so the end of
    // the text is block 302 counted from 0.
    for (int i = 0; i < 300; ++i)
        bytes += "        File copied: f" + QByteArray::number(i) + "\r\n";
    showLog(writeFile("tail.log", bytes), stShow, 1);
    QVERIFY(QTest::qWaitForWindowExposed(m_viewer.get()));
    QTest::mouseClick(m_viewer->findChild<QToolButton *>(button), Qt::LeftButton); // the one there is
    QCOMPARE(m_viewer->MessagePanel->text(), QString());
    QScrollBar *bar = m_viewer->Memo->verticalScrollBar();
    // The scroll position is taken after the successful jump, so that any difference comes from
    // the unsuccessful one alone.
    const int before = bar->value();
    QTest::mouseClick(m_viewer->findChild<QToolButton *>(button), Qt::LeftButton);
    QVERIFY(!m_viewer->MessagePanel->text().isEmpty());
    QCOMPARE(m_viewer->Memo->textCursor().blockNumber(), 302);
    // In both cases the caret goes to the end. Only the section button brings it into view; the
    // error button leaves the reader where the last error was.
    if (scrolled) {
        QVERIFY(bar->value() > before);
        QVERIFY(m_viewer->Memo->viewport()->rect().contains(m_viewer->Memo->cursorRect().center()));
    } else {
        QCOMPARE(bar->value(), before);
    }
}

void tst_ShowMemo::navigationSetsTheFindText()
{
    showLog(writeFile("quelto.log", twoRunLog()), stShow, 1);
    QVERIFY(QTest::qWaitForWindowExposed(m_viewer.get()));
    QTest::mouseClick(m_viewer->NextErrBtn, Qt::LeftButton);
    QCOMPARE(selectedLine(m_viewer->Memo), 5);
    QCOMPARE(m_viewer->FindDialog->FindText(), "*** ");
    QVERIFY(m_viewer->FindDialog->Down());
    QTest::keyClick(m_viewer->Memo, Qt::Key_F3);
    QCOMPARE(selectedLine(m_viewer->Memo), 11);
    QTest::keyClick(m_viewer->Memo, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(selectedLine(m_viewer->Memo), 5);
    QTest::mouseClick(m_viewer->PrevSectBtn, Qt::LeftButton);
    QCOMPARE(m_viewer->FindDialog->FindText(), "Lindaro");
    QVERIFY(!m_viewer->FindDialog->Down());
    QCOMPARE(selectedLine(m_viewer->Memo), 0);
    QTest::keyClick(m_viewer->Memo, Qt::Key_F3, Qt::ShiftModifier); // downwards now
    QCOMPARE(selectedLine(m_viewer->Memo), 9);
}

void tst_ShowMemo::findDialogAndNotFound()
{
    TEditorDialogAnswer answers;
    showLog(writeFile("quelto.log", twoRunLog()));
    QVERIFY(QTest::qWaitForWindowExposed(m_viewer.get()));
    QTest::keyClick(m_viewer->Memo, Qt::Key_F, Qt::ControlModifier);
    TShowFindDialog *find = m_viewer->FindDialog;
    QTRY_VERIFY(find->isVisible());
    QVERIFY(find->rbUp->isChecked()); // upwards after loading
    QTest::keyClicks(find->edFind, "copied");
    QTest::mouseClick(find->btnFind, Qt::LeftButton);
    QCOMPARE(selectedLine(m_viewer->Memo), 6);
    QTest::mouseClick(find->btnFind, Qt::LeftButton);
    QCOMPARE(selectedLine(m_viewer->Memo), 4);
    QTest::mouseClick(find->btnFind, Qt::LeftButton); // nothing above
    QTRY_COMPARE(answers.Texts(), QStringList{"\"copied\" not found!"});
    QCOMPARE(selectedLine(m_viewer->Memo), 4);
    // Back in the find dialog after the message: F3 works there too.
    find->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(find));
    QTest::mouseClick(find->rbDown, Qt::LeftButton);
    find->edFind->selectAll();
    QTest::keyClicks(find->edFind, "COPIED");
    // With case respected the capital letters match nothing in the log, which brings the second
    // message.
    QTest::mouseClick(find->cbCase, Qt::LeftButton);
    QTest::keyClick(find->edFind, Qt::Key_F3);
    QTRY_COMPARE(answers.Texts().size(), 2);
    QCOMPARE(answers.Texts().at(1), "\"COPIED\" not found!");
    m_viewer->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_viewer.get()));
    find->cbCase->setChecked(false);
    QTest::keyClick(m_viewer->Memo, Qt::Key_F3);
    QCOMPARE(answers.Texts().size(), 2);
    QCOMPARE(selectedLine(m_viewer->Memo), 6);
    QCOMPARE(m_viewer->Memo->textCursor().selectedText(), "copied");
}

void tst_ShowMemo::deleteSelectionKeepsEncoding_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<QByteArray>("after");
    // The literal is split after \xDF because a hex escape takes in as many hex digits as follow,
    // and the e would be read as one of them.
    QTest::newRow("Windows-1252 with CR LF, Del key")
        << QByteArray("Lindaro\r\n*** Gr\xFC\xDF" "e \x80\r\nEnde\r\n") << true << QByteArray("Lindaro\r\nEnde\r\n");
    QTest::newRow("Windows-1252 keeps the rest's bytes, button")
        << QByteArray("\xC4rger\r\nweg\r\n\xA9 2026") << false << QByteArray("\xC4rger\r\n\xA9 2026");
    // EF BB BF is the UTF-8 byte order mark. It must be written back together with the bare LF
    // line ends, which must not turn into CR LF.
    QTest::newRow("UTF-8 with BOM and LF")
        << QByteArray("\xEF\xBB\xBF\xCE\xA9\nx\n\xE2\x9C\x93\n") << false << QByteArray("\xEF\xBB\xBF\xCE\xA9\n\xE2\x9C\x93\n");
    QTest::newRow("UTF-16LE with BOM") << utf16("\u03A9\r\nx\r\n\u2713", false) << true << utf16("\u03A9\r\n\u2713", false);
    QTest::newRow("UTF-16BE with BOM") << utf16("\u03A9\r\nx\r\n\u2713", true) << false << utf16("\u03A9\r\n\u2713", true);
    // Line "b" goes together with its LF, while the CR LF before it and the CR after it stay. The
    // file is therefore not rewritten with one uniform line end.
    QTest::newRow("mixed line ends kept") << QByteArray("a\r\nb\nc\rd") << true << QByteArray("a\r\nc\rd");
}

void tst_ShowMemo::deleteSelectionKeepsEncoding()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, byKey);
    QFETCH(QByteArray, after);
    const QString file = writeFile("sel.log", before);
    TEditorDialogAnswer answers;
    answers.Queue(6); // Yes
    showLog(file, stShow, 1);
    QVERIFY(QTest::qWaitForWindowExposed(m_viewer.get()));
    m_viewer->Memo->setFocus();
    // The second line with its line end.
    QTest::keyClick(m_viewer->Memo, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(m_viewer->Memo, Qt::Key_Down);
    // Shift with Down extends the selection from the start of the second line to the start of the
    // third, so the line end is part of what gets deleted.
    QTest::keyClick(m_viewer->Memo, Qt::Key_Down, Qt::ShiftModifier);
    QVERIFY(m_viewer->Memo->textCursor().hasSelection());
    if (byKey)
        QTest::keyClick(m_viewer->Memo, Qt::Key_Delete);
    else
        QTest::mouseClick(m_viewer->DeleteBtn, Qt::LeftButton);
    QCOMPARE(answers.Texts(), QStringList{"Delete selected text?"});
    QCOMPARE(TestSupport::readAll(file), after);
    // Decoding the expected bytes afresh gives the text the viewer must show, so file and view are
    // checked against the same source. 0 is the code page value that showLog passes too.
    QCOMPARE(m_viewer->Memo->toPlainText(), DisplayText(DecodeShowText(after, 0).Text));
    QVERIFY(m_viewer->isVisible());
}

// Makes the rewriting of the log fail half way and requires that neither file nor view loses the
// selected line. The signal for an exceeded file size would end the process by default; since it
// is ignored, the write returns an error that the viewer can report.
void tst_ShowMemo::failedWriteKeepsTheFile()
{
    QByteArray before;
    for (int i = 0; i < 20; ++i)
        before += "line " + QByteArray::number(i) + "\r\n";
    const QString file = writeFile("full.log", before);
    TEditorDialogAnswer answers;
    answers.Queue(6); // Yes, delete
    showLog(file, stShow, 1);
    QVERIFY(QTest::qWaitForWindowExposed(m_viewer.get()));
    QTest::keyClick(m_viewer->Memo, Qt::Key_Down, Qt::ShiftModifier);
    // A file size limit below the new content makes the write fail, also for root.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered, because a process may raise it again up to the hard limit.
    // The remaining 19 lines take 162 bytes, far more than the 16 allowed.
    small.rlim_cur = 16;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    QTest::keyClick(m_viewer->Memo, Qt::Key_Delete);
    // The limit holds for the whole process, so it is lifted before the checks, which may have to
    // write output of their own.
    setrlimit(RLIMIT_FSIZE, &old);
    QCOMPARE(answers.Texts().size(), 2);
    QVERIFY2(answers.Texts().at(1).startsWith("Error writing to \"" + file + "\""), qPrintable(answers.Texts().at(1)));
    QCOMPARE(TestSupport::readAll(file), before);
    QCOMPARE(m_viewer->Memo->toPlainText(), DisplayText(QString::fromLatin1(before)));
    // The folder holds nothing but the log, so the failed attempt has left no partial file behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"full.log"});
}

void tst_ShowMemo::changedFileIsNotOverwritten()
{
    const QString file = writeFile("grows.log", "Lindaro\r\nrun 1\r\n");
    TEditorDialogAnswer answers;
    answers.Queue(6); // Yes, delete
    showLog(file, stShow, 1);
    QVERIFY(QTest::qWaitForWindowExposed(m_viewer.get()));
    QTest::keyClick(m_viewer->Memo, Qt::Key_Down, Qt::ShiftModifier);
    // Another run appends to the log while it is shown.
    QFile log(file);
    QVERIFY(log.open(QIODevice::Append));
    log.write("Lindaro\r\nrun 2\r\n");
    log.close();
    // Yes is answered to the first question, but the file no longer matches what was loaded. A
    // second message says so, and nothing is written, because rewriting from the old text would
    // lose the appended run.
    QTest::keyClick(m_viewer->Memo, Qt::Key_Delete);
    QCOMPARE(answers.Texts(), QStringList({"Delete selected text?",
                                           "\"" + file + "\" has been changed since it was loaded; nothing was deleted."}));
    QCOMPARE(TestSupport::readAll(file), QByteArray("Lindaro\r\nrun 1\r\nLindaro\r\nrun 2\r\n"));
    // The refusal also loads the file again, so the appended lines can be seen and a new selection
    // refers to the current content.
    QCOMPARE(m_viewer->Memo->toPlainText(), "Lindaro\nrun 1\nLindaro\nrun 2\n");
}

void tst_ShowMemo::deleteFileInModalViewer_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("kept");
    // The answers are the dialog result codes: 6 is Yes and 7 is No.
    QTest::newRow("No keeps the file and closes") << 7 << true;
    QTest::newRow("Yes deletes the file and closes") << 6 << false;
}

void tst_ShowMemo::deleteFileInModalViewer()
{
    QFETCH(int, answer);
    QFETCH(bool, kept);
    const QString log = writeFile("quelto.log", twoRunLog());
    TEditorDialogAnswer answers;
    m_viewer->setProperty("answeredByTest", true); // the answerer takes the questions only
    answers.Queue(answer);
    // With nothing selected the button asks about the whole file. The callback does not close the
    // viewer itself, so the modal call can return only because the viewer closes after either
    // answer.
    TransferDialogDriver::OnNextModal([&](QWidget *) {
        QTest::mouseClick(m_viewer->DeleteBtn, Qt::LeftButton);
    });
    showLog(log, stModal);
    QCOMPARE(answers.Texts(), QStringList{"Delete file \"" + log + "\"?"});
    QVERIFY(!m_viewer->isVisible());
    QCOMPARE(QFileInfo::exists(log), kept);
}

void tst_ShowMemo::printToPdf_data()
{
    QTest::addColumn<bool>("selection");
    QTest::addColumn<QString>("folder"); // below the temporary folder
    QTest::newRow("whole text on two pages") << false << "";
    QTest::newRow("selected lines") << true << "";
    // A folder name of 90 characters alone exceeds the room for the path, so the shortening is
    // tested wherever the temporary folder lies.
    QTest::newRow("a file deep in folders: its name is shortened") << false << QString(90, u'd') + "/logs";
}

void tst_ShowMemo::printToPdf()
{
    QFETCH(bool, selection);
    QFETCH(QString, folder);
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    QVERIFY2(!pdftotext.isEmpty(), "pdftotext is missing (Debian package poppler-utils)");
    QByteArray bytes;
    for (int i = 1; i <= 80; ++i)
        bytes += "line " + QByteArray::number(i) + "\r\n";
    // 150 characters without a blank do not fit on one printed line and offer no place for a break
    // between words.
    bytes += "        File copied: " + QByteArray(150, 'x') + "\r\n";
    if (!folder.isEmpty())
        QVERIFY(QDir(m_dir->path()).mkpath(folder));
    const QString log = writeFile(folder.isEmpty() ? "print.log" : folder + "/print.log", bytes);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_dir->filePath("out.pdf"));
    // The printer is set before the viewer opens, which makes the print button available on a
    // machine without any installed printer. Its output is a PDF whose text can be read back.
    m_viewer->SetPrinter(&printer);
    TScriptedPrompts prompts;
    prompts.ExpectPrintDialog(true);
    TEditorDialogAnswer answers;
    showLog(log);
    QVERIFY(QTest::qWaitForWindowExposed(m_viewer.get()));
    QVERIFY(m_viewer->PrintBtn->isEnabled());
    if (selection) {
        answers.Queue(6); // Yes, the selected lines
        QTest::keyClick(m_viewer->Memo, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(m_viewer->Memo, Qt::Key_Down);
        QTest::keyClick(m_viewer->Memo, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(m_viewer->Memo, Qt::Key_Right, Qt::ShiftModifier); // into line 3
    }
    QTest::mouseClick(m_viewer->PrintBtn, Qt::LeftButton);
    QVERIFY(prompts.Last().Printer == &printer);
    QCOMPARE(answers.Texts(), selection ? QStringList{"Print selected lines?"} : QStringList{});

    QProcess p;
    // The final "-" makes pdftotext write to standard output, and -layout keeps the arrangement of
    // the lines that the patterns below rely on.
    p.start(pdftotext, {"-layout", m_dir->filePath("out.pdf"), "-"});
    QVERIFY(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(text.contains("Quelto - Vers. 6.4"), qPrintable(text));
    QVERIFY2(text.contains("Page: 1"), qPrintable(text));
    // The file line holds at most 80 characters: the whole name when it fits, else its start and
    // its end around "...", whatever the length of the temporary folder.
    const QRegularExpression fileLine(QStringLiteral("^\\s*(File: .*\\S)\\s*$"), QRegularExpression::MultilineOption);
    const QString shown = fileLine.match(text).captured(1);
    QVERIFY2(shown.size() <= 80, qPrintable(shown));
    // "File: " takes 6 of the 80 characters, which leaves 74 for the path. How long that is
    // depends on the temporary folder, so the test chooses its expectation from the actual length.
    if (folder.isEmpty() && log.size() < 80 - 6) {
        QCOMPARE(shown, "File: " + log);
    } else {
        QVERIFY2(log.size() >= 80 - 6 && shown.startsWith("File: "), qPrintable(shown));
        const QString name = shown.mid(6);
        const qsizetype dots = name.indexOf(QStringLiteral("..."));
        QVERIFY2(dots >= 0, qPrintable(shown));
        // The text before the dots must begin the real path and the text after them must end it,
        // so nothing but the middle may be missing.
        QVERIFY2(log.startsWith(name.left(dots)) && log.endsWith(name.mid(dots + 3)), qPrintable(shown));
        QVERIFY2(name.endsWith("print.log"), qPrintable(shown));
    }
    if (selection) {
        QVERIFY2(text.contains("line 2") && text.contains("line 3"), qPrintable(text));
        QVERIFY2(!text.contains("line 1") && !text.contains("line 4"), qPrintable(text));
        QVERIFY(!text.contains("Page: 2"));
    } else {
        QVERIFY2(text.contains("line 1") && text.contains("line 80"), qPrintable(text));
        QVERIFY2(text.contains("Page: 2"), qPrintable(text));
        // The long line goes on after "* " on the next lines.
        QVERIFY2(text.contains("File copied:"), qPrintable(text));
        // Matches the printed continuation lines, which hold "* " and a run of x. Adding up the
        // runs gives 150 when the breaks neither drop nor repeat a character, and at least two
        // pieces show that the run itself was broken.
        const QRegularExpression cont(QStringLiteral("^\\s*\\* (x+)\\s*$"), QRegularExpression::MultilineOption);
        int xs = 0;
        int pieces = 0;
        for (auto it = cont.globalMatch(text); it.hasNext(); ++pieces)
            xs += int(it.next().capturedLength(1));
        QVERIFY2(pieces >= 2, qPrintable(text));
        QCOMPARE(xs, 150);
    }
}

void tst_ShowMemo::printNeedsAPrinter()
{
    showLog(writeFile("quelto.log", twoRunLog()));
    // Whether a printer is installed depends on the machine, so the expectation is taken from Qt:
    // button and stored printer name must both agree with it.
    const bool installed = !QPrinterInfo::availablePrinterNames().isEmpty();
    QCOMPARE(m_viewer->PrintBtn->isEnabled(), installed);
    QCOMPARE(m_viewer->PrinterSettings().PrtName.isEmpty(), !installed);
}

void tst_ShowMemo::printErrorIsReported()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The parent folder does not exist, so the PDF cannot be created. The error arises after the
    // print dialog was accepted, and the message has to name the output file.
    const QString pdf = m_dir->filePath("no such folder/out.pdf");
    printer.setOutputFileName(pdf);
    m_viewer->SetPrinter(&printer);
    TScriptedPrompts prompts;
    prompts.ExpectPrintDialog(true);
    TEditorDialogAnswer answers;
    showLog(writeFile("quelto.log", twoRunLog()));
    QTest::mouseClick(m_viewer->PrintBtn, Qt::LeftButton);
    QCOMPARE(answers.Texts(), QStringList{"Printing failed!\nError writing to \"" + pdf + "\""});
}

void tst_ShowMemo::fontChosen_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("expected");
    QTest::newRow("14 points") << 14 << 14;
    // Sizes outside 6 to 24 are not refused but moved to the nearest limit: 30 gives 24 and 4
    // gives 6.
    QTest::newRow("above 24: 24") << 30 << 24;
    QTest::newRow("below 6: 6") << 4 << 6;
}

void tst_ShowMemo::fontChosen()
{
    QFETCH(int, size);
    QFETCH(int, expected);
    m_viewer->Execute("Viewer", writeFile("f.txt", "text\r\n"), {}, {}, {}, {}, {}, {}, {}, QPoint(40, 30), 0,
                      stShow, {sbFont}, 0);
    QVERIFY(QTest::qWaitForWindowExposed(m_viewer.get()));
    bool fontDialog = false;
    TransferDialogDriver::OnNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFontDialog *>(modal);
        // Any other modal window leaves the flag false. The flag also requires that the choice was
        // restricted to monospaced fonts, which can be asked only while the dialog exists.
        fontDialog = dialog && dialog->testOption(QFontDialog::MonospacedFonts);
        if (dialog) {
            QFont f(QStringLiteral("DejaVu Sans Mono"), size);
            f.setBold(true);
            dialog->setCurrentFont(f);
            dialog->accept();
        }
    });
    QTest::mouseClick(m_viewer->FontBtn, Qt::LeftButton);
    QVERIFY(fontDialog);
    QCOMPARE(m_viewer->Memo->font().family(), "DejaVu Sans Mono");
    QCOMPARE(m_viewer->Memo->font().pointSize(), expected);
    QVERIFY(m_viewer->Memo->font().bold());
}

void tst_ShowMemo::printThroughThePrintDialog()
{
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    QVERIFY2(!pdftotext.isEmpty(), "pdftotext is missing (Debian package poppler-utils)");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_dir->filePath("dialog.pdf"));
    m_viewer->SetPrinter(&printer);
    showLog(writeFile("quelto.log", twoRunLog()));
    QString dialogClass;
    // No scripted answer is set up here, so the real print dialog opens and is confirmed with
    // Return. Its class name is noted while it exists and compared afterwards.
    TransferDialogDriver::OnNextModal([&](QWidget *modal) {
        dialogClass = QString::fromLatin1(modal->metaObject()->className());
        QTest::keyClick(modal, Qt::Key_Return); // the dialog's default: Print
    });
    QTest::mouseClick(m_viewer->PrintBtn, Qt::LeftButton);
    QVERIFY2(dialogClass.contains("PrintDialog"), qPrintable(dialogClass));
    QProcess p;
    p.start(pdftotext, {"-layout", m_dir->filePath("dialog.pdf"), "-"});
    QVERIFY(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(text.contains("*** Error deleting: c.html"), qPrintable(text));
}

void tst_ShowMemo::codePageFromThePickList()
{
    const QString file = writeFile("cp.txt", QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2\r\n"));
    m_viewer->Execute("Viewer", file, {}, {}, {}, {}, {}, {}, {}, QPoint(40, 30), 0, stShow,
                      {sbCodepage, sbFont}, 0);
    QVERIFY(QTest::qWaitForWindowExposed(m_viewer.get()));
    QCOMPARE(m_viewer->EncBtn->x(), 2 + m_viewer->FontBtn->width() - 1);
    // The same six bytes are a Russian word in code page 1251, but are shown as Windows-1252 until
    // another page is chosen.
    QCOMPARE(m_viewer->Memo->toPlainText(), "Ïðèâåò\n");
    QTest::mouseClick(m_viewer->EncBtn, Qt::LeftButton);
    TListSelectDialog *pick = m_viewer->ListSelectDialog;
    QTRY_VERIFY(pick->isVisible());
    QCOMPARE(pick->GetItem(0), " Automatic");
    QCOMPARE(pick->lbSelect->currentRow(), 0);
    // The list opens right below its button, with a gap of 2 pixels. Both points are turned into
    // screen coordinates because the list is a window of its own.
    QCOMPARE(pick->mapToGlobal(QPoint(0, 0)), m_viewer->EncBtn->mapToGlobal(QPoint(0, m_viewer->EncBtn->height() + 2)));
    int row = -1;
    // The row is found by the number at the end of its text, so the test does not depend on the
    // order or wording of the list. It must be above 0, as row 0 is the automatic choice.
    for (int i = 0; i < pick->Count(); ++i) {
        if (pick->GetItem(i).endsWith("(1251)"))
            row = i;
    }
    QVERIFY(row > 0);
    // The row has to be scrolled into view first; otherwise its rectangle lies outside the
    // viewport and the click would hit nothing.
    pick->lbSelect->scrollToItem(pick->lbSelect->item(row));
    QTest::mouseClick(pick->lbSelect->viewport(), Qt::LeftButton, {},
                      pick->lbSelect->visualItemRect(pick->lbSelect->item(row)).center());
    QTRY_VERIFY(!pick->isVisible());
    QCOMPARE(m_viewer->CodePage(), 1251);
    QCOMPARE(m_viewer->Memo->toPlainText(), "Привет\n");
}

void tst_ShowMemo::invalidCodePageFallsBack()
{
    TEditorDialogAnswer answers;
    // FF cannot occur in UTF-8, so the requested page 65001 does not fit this file. The viewer
    // says so and switches to 1252, where FF is ÿ.
    m_viewer->Execute("Viewer", writeFile("bad.txt", "a\xFF\r\n"), {}, {}, {}, {}, {}, {}, {},
                      QPoint(40, 30), 0, stShow, {sbCodepage}, 65001);
    QCOMPARE(answers.Texts(), QStringList{"Invalid code page - Windows default is used!"});
    QCOMPARE(m_viewer->CodePage(), 1252);
    QCOMPARE(m_viewer->Memo->toPlainText(), "aÿ\n");
}

void tst_ShowMemo::missingFileIsReported()
{
    TEditorDialogAnswer answers;
    const QString missing = m_dir->filePath("none.log");
    showLog(missing);
    QCOMPARE(answers.Texts(), QStringList{"File: \"" + missing + "\" not found!"});
    QVERIFY(!m_viewer->isVisible());
}

void tst_ShowMemo::executeWhileShownShowsTheFile()
{
    QByteArray many;
    for (int i = 1; i <= 50; ++i)
        many += "line " + QByteArray::number(i) + "\r\n";
    showLog(writeFile("first.log", "first\r\n"), stShow, 20);
    QVERIFY(QTest::qWaitForWindowExposed(m_viewer.get()));
    const QString second = writeFile("second.log", many);
    m_viewer->Execute("Other", second, {}, {}, {}, {}, {}, {}, {}, QPoint(300, 300), 0, stShow, {sbOpen}, 0);
    QCOMPARE(m_viewer->Memo->toPlainText(), DisplayText(QString::fromLatin1(many)));
    QCOMPARE(m_viewer->Memo->textCursor().blockNumber(), 19); // the earlier call's line
    QCOMPARE(m_viewer->windowTitle(), "Quelto - Vers. 6.4 [" + second + "]");
    QVERIFY(m_viewer->DeleteBtn->isVisible());
    QVERIFY(!m_viewer->OpenBtn->isVisible());
    QCOMPARE(m_viewer->pos(), QPoint(40, 30));
}

void tst_ShowMemo::escapeClosesAndUpdateShowsLoadError()
{
    const QString file = writeFile("gone.log", "one\r\n");
    // Asking for the open button brings the update button along, placed beside it with the usual
    // overlap of one pixel.
    showLog(file, stShow, 0, {sbOpen});
    QVERIFY(QTest::qWaitForWindowExposed(m_viewer.get()));
    QVERIFY(m_viewer->UpdateBtn->isVisible());
    QCOMPARE(m_viewer->UpdateBtn->x(), 2 + m_viewer->OpenBtn->width() - 1);
    QVERIFY(QFile::remove(file));
    QTest::mouseClick(m_viewer->UpdateBtn, Qt::LeftButton);
    // A file that has vanished while shown is reported in the text area itself and not by a
    // message box; the viewer stays open until Escape.
    QCOMPARE(m_viewer->Memo->toPlainText(), "*** Error loading file: \"" + file + "\"");
    QTest::keyClick(m_viewer->Memo, Qt::Key_Escape);
    QTRY_VERIFY(!m_viewer->isVisible());
}

void tst_ShowMemo::openAnotherFile()
{
    const QString first = writeFile("a.log", "first\r\n");
    const QString second = writeFile("sub/b.log", "second\r\n");
    TScriptedPrompts prompts;
    // The answer of the file dialog is laid down before the click. prompts also records the folder
    // and filter it was asked with: the folder is that of the file shown.
    prompts.ExpectOpenFileName(second);
    m_viewer->Execute("Viewer", first, {}, {}, {}, {}, {}, {}, "Log files|*.log|All files|*.*",
                      QPoint(40, 30), 0, stShow, {sbOpen}, 0);
    QTest::mouseClick(m_viewer->OpenBtn, Qt::LeftButton);
    QCOMPARE(prompts.Last().Dir, m_dir->path());
    // The filter given as pairs with bars is turned into Qt's notation. "*.*" becomes "*", because
    // a pattern with a dot would leave out names without one.
    QCOMPARE(prompts.Last().Filter, "Log files (*.log);;All files (*)");
    QCOMPARE(m_viewer->Memo->toPlainText(), "second\n");
    QCOMPARE(m_viewer->TextName(), second);
    QCOMPARE(m_viewer->windowTitle(), "Viewer [" + second + "]");
}

void tst_ShowMemo::viewSettingsRoundTrip()
{
    const QString ini = m_dir->filePath("viewer.ini");
    {
        auto w = TUnicodeIniFile::CreateForWrite(ini);
        w->WriteInteger("View", "Top", 60);
        w->WriteInteger("View", "Left", 70);
        w->WriteInteger("View", "Height", 300);
        w->WriteInteger("View", "Width", 420);
        w->WriteString("View", "FontName", "DejaVu Sans Mono");
        w->WriteInteger("View", "FontSize", 12);
        w->WriteInteger("View", "FontStyle", 1);
        QVERIFY(w->Save());
    }
    // Loading has to come before showing: the stored position then takes precedence over the point
    // that showLog passes.
    m_viewer->LoadViewSettings(ini);
    showLog(writeFile("quelto.log", twoRunLog()), stShow, 0);
    QVERIFY(QTest::qWaitForWindowExposed(m_viewer.get()));
    QCOMPARE(m_viewer->pos(), QPoint(70, 60)); // kept, not the caller's point
    QCOMPARE(m_viewer->size(), QSize(420, 300));
    QCOMPARE(m_viewer->Memo->font().family(), "DejaVu Sans Mono");
    QCOMPARE(m_viewer->Memo->font().pointSize(), 12);
    // The stored FontStyle of 1 is the bold bit, and it is read back as 1 after saving.
    QVERIFY(m_viewer->Memo->font().bold());
    // The size is changed after loading, so that the saved width and height can be told from the
    // values written at the start, while the font values must come through unchanged.
    m_viewer->resize(500, 320);
    const auto saved = SaveSettingsInto(ini);
    QVERIFY2(saved, qPrintable(saved.Message()));
    m_viewer.reset();
    const auto r = TUnicodeIniFile::CreateForRead(ini);
    QCOMPARE(r->ReadInteger("View", "Width", 0), 500);
    QCOMPARE(r->ReadInteger("View", "Height", 0), 320);
    QCOMPARE(r->ReadInteger("View", "FontSize", 0), 12);
    QCOMPARE(r->ReadInteger("View", "FontStyle", 0), 1);
    QCOMPARE(r->ReadString("View", "FontName", ""), "DejaVu Sans Mono");
}

void tst_ShowMemo::translated_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("texts"); // Delete, Close, line display, no further errors, hint
    // 16 is the line count of the two-run log with its empty last line. The end is shown first, so
    // the next error does not exist and the message appears.
    QTest::newRow("German") << "de"
                            << QStringList{"&Löschen", "Schließen", " Zeile: 16 von 16", "Keine weiteren Fehler!",
                                           "Zum nächsten Abschnitt"};
    QTest::newRow("Hungarian") << "hu"
                               << QStringList{"&Törlés", "Bezárás", " Sor: 16 / 16", "Nincs több hiba!",
                                              "Ugrás a következő szakaszra"};
}

void tst_ShowMemo::translated()
{
    QFETCH(QString, language);
    QFETCH(QStringList, texts);
    GnuGetText::UseLanguage(language);
    // The viewer built by init still has the captions of the former language, so a new one is made
    // after the switch.
    m_viewer = std::make_unique<TShowTextDialog>();
    // The hint is read before showLog, because the captions passed there replace the viewer's own
    // hints.
    const QString hint = m_viewer->NextSectBtn->toolTip();
    showLog(writeFile("quelto.log", twoRunLog()));
    QTest::mouseClick(m_viewer->NextErrBtn, Qt::LeftButton);
    const QStringList found = {m_viewer->DeleteBtn->text(), m_viewer->EndeBtn->text(), m_viewer->LinePanel->text(),
                               m_viewer->MessagePanel->text(), hint};
    // The language holds for the whole process, and a failed comparison leaves the function at
    // once. It is therefore set back first, and the texts are compared from the copy.
    GnuGetText::UseLanguage(QStringLiteral("C"));
    QCOMPARE(found, texts);
}

QTEST_MAIN(tst_ShowMemo)
#include "tst_ShowMemo.moc"
