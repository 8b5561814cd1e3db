/*
 * Runs the editor's main window as a user would and checks tabs, status bar, command states,
 * dialogs and the bytes on disk. For every test Qt Test calls init, which makes a new temporary
 * folder and program. The test then writes its pages with file(), opens them with start(), and
 * triggers actions, keys or mouse clicks. A modal dialog blocks the call that raises it, so its
 * answer has to be set up before that call. File contents are compared byte by byte, because most
 * of the later tests are about encodings, byte-order marks and changes made outside the editor.
 */
#include "editor/ProjectCommands.h"
#include "editor/QueltoApp.h"
#include "editor/Queltofrm.h"
#include "editor/StartScreen.h"
#include "foundation/IniFileUtils.h"
#include "foundation/InitProg.h"
#include "foundation/MsgDialogs.h"
#include "support/ScriptedPrompts.h"
#include "support/EditorDialogAnswer.h"
#include "support/TestProgram.h"
#include "support/TestSupport.h"
#include "support/TransferDialogDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QClipboard>
#include <QDir>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QListWidget>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <cerrno>
#include <cstring>

// Qt Test runs the private slots as tests, except init and cleanup, which it calls around each
// test and each data row, and the _data slots, which supply the rows. No row can therefore see
// files or settings left by another.
class TestQueltofrm : public QObject
{
    Q_OBJECT

private slots:
    void idList_data();
    void idList();
    void fileTypeOfExt_data();
    void fileTypeOfExt();

    void init();
    void cleanup();
    void openSwitchAndClose();
    void openTwiceActivatesAndReloads();
    void reloadOfModifiedDocumentAsks();
    void closingOnlyDocumentLeavesNewOne();
    void cancelledCloseOfTheOnlyDocumentAddsNothing();
    void closeBringsMostRecentlyUsed();
    void dragReordersTabs();
    void ctrlClickClosesActive();
    void commandsFollowTheDocument();
    void saveAsAsksBeforeOverwriting();
    void saveAsHtmlFollowsTheNameAfterSaveAs_data();
    void saveAsHtmlFollowsTheNameAfterSaveAs();
    void insertionKeyIsOneUndoStep_data();
    void insertionKeyIsOneUndoStep();
    void ansiSaveOfUnstorableText_data();
    void ansiSaveOfUnstorableText();
    void saveAllAsksForEachDocument();
    void autosaveSkipsUnstorableText();
    void barInFileNameStaysInQuestion();
    void cancelledCloseAllKeepsDocument();
    void missingFileIsReported();
    void windowAndSplittersComeBack();
    void mouseBackAndForward();
    void wheelOverTabsSwitches();
    void spellingFromThePopup();
    void dictionariesToLoad();
    void tabSwitchAsksAboutAChangedFile_data();
    void tabSwitchAsksAboutAChangedFile();
    void saveAsksBeforeRecreatingADeletedFile();
    void pasteFollowsTheClipboardOnSwitch_data();
    void pasteFollowsTheClipboardOnSwitch();
    void failedTemplateRunSaysWhy_data();
    void failedTemplateRunSaysWhy();
    void everySaveKeepsTheBytesAFileWasReadIn();
    void conversionIsSavedByF2_data();
    void conversionIsSavedByF2();
    void conversionBackIsNoChangeOnlyWhenNoByteDiffers_data();
    void conversionBackIsNoChangeOnlyWhenNoByteDiffers();

private:
    THauptForm *start(const QStringList &args = {});
    // Writes the file under the web folder and returns its full path, ready to be handed to
    // start() or OpenFile().
    QString file(const QString &name, const QByteArray &content = "x\r\n");
    QStringList tabNames() const;

    // The program is built on this folder, so the folder has to outlive it. cleanup resets the two
    // in that order, and the order of declaration gives the same result on destruction.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TTestProgram> m_program;
};

void TestQueltofrm::idList_data()
{
    // Operations are separated by blanks: n adds a new id, a1 adds the given id, r3 removes one, x
    // is Next and p is Previous.
    QTest::addColumn<QString>("ops");
    QTest::addColumn<QString>("expected");  // the list after the operations, then the last result
    // Three new ids give 3,2,1, since each goes in front. Adding 1 again moves it to the front,
    // giving 1,3,2 with no duplicate.
    QTest::newRow("add puts in front") << "n n n a1" << "1,3,2 ->0";
    QTest::newRow("remove returns new first") << "n n n r3" << "2,1 ->2";
    QTest::newRow("remove last gives 0") << "n r1" << " ->0";
    // From 3,2,1 Next takes the last id to the front: 1,3,2, result 1. Previous in the row below
    // takes the first to the back: 2,1,3, result 2, the new front.
    QTest::newRow("next rotates to front") << "n n n x" << "1,3,2 ->1";
    QTest::newRow("previous rotates to back") << "n n n p" << "2,1,3 ->2";
    // The result 0 means there is no other id to switch to; ids themselves start at 1.
    QTest::newRow("next with one id") << "n x" << "1 ->0";
    QTest::newRow("previous with none") << "p" << " ->0";
}

void TestQueltofrm::idList()
{
    QFETCH(QString, ops);
    QFETCH(QString, expected);
    TIdList list;
    // Adding resets the result to 0, so the number after the arrow belongs to the last operation
    // and not to an earlier Remove or Next.
    int last = 0;
    for (const QString &op : ops.split(' ')) {
        switch (op.at(0).toLatin1()) {
        case 'n': list.Add(list.NewId()); last = 0; break;
        case 'a': list.Add(op.mid(1).toInt()); last = 0; break;
        case 'r': last = list.Remove(op.mid(1).toInt()); break;
        case 'x': last = list.Next(); break;
        case 'p': last = list.Previous(); break;
        }
    }
    QStringList items;
    for (int id : list.Items())
        items << QString::number(id);
    // An empty list joins to an empty string, which is why some expected values begin with the
    // blank before the arrow.
    QCOMPARE(items.join(',') + " ->" + QString::number(last), expected);
}

void TestQueltofrm::fileTypeOfExt_data()
{
    QTest::addColumn<QString>("ext");
    QTest::addColumn<int>("expected");
    QTest::newRow("html") << "html" << int(ftHtml);
    QTest::newRow("htt is html") << "htt" << int(ftHtml);
    QTest::newRow("css") << "css" << int(ftCss);
    QTest::newRow("perl") << "pl" << int(ftPerl);
    // The match is exact in case. openSwitchAndClose opens "c.TXT" and still gets ftText, so
    // folding the case is left to the caller.
    QTest::newRow("upper case does not match") << "HTM" << int(ftNone);
    QTest::newRow("unknown") << "md" << int(ftNone);
    QTest::newRow("leading dot dropped") << ".js" << int(ftJs);
}

void TestQueltofrm::fileTypeOfExt()
{
    QFETCH(QString, ext);
    QFETCH(int, expected);
    // The position of a list decides the file type, so the order here must stay as it is. The last
    // argument is the result when no list holds the extension.
    const QStringList lists = {"html,htm,htt", "css", "js", "php", "vbs", "pl", "txt"};
    QCOMPARE(int(FileTypeOfExt(ext, lists, ftNone)), expected);
}

void TestQueltofrm::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_program = std::make_unique<TTestProgram>(*m_dir);
}

void TestQueltofrm::cleanup()
{
    // The program goes first, as it still works with files in the folder that the next line
    // deletes.
    m_program.reset();
    m_dir.reset();
}

THauptForm *TestQueltofrm::start(const QStringList &args)
{
    return m_program->Start(args);
}

QString TestQueltofrm::file(const QString &name, const QByteArray &content)
{
    const QString path = m_dir->filePath("web/" + name);
    TestSupport::writeAll(path, content);
    return path;
}

// Reads the labels from left to right, so a comparison checks the order of the tabs as well as
// their names. start() must have run before.
QStringList TestQueltofrm::tabNames() const
{
    QStringList out;
    TFileTabBar *tabs = m_program->MainForm()->FileTabs();
    for (int i = 0; i < tabs->count(); ++i)
        out << tabs->tabText(i);
    return out;
}

void TestQueltofrm::openSwitchAndClose()
{
    const QString a = file("a.html", "<p>a</p>\r\n");
    const QString b = file("b.css", "p{}\r\n");
    THauptForm *form = start({a});
    QVERIFY(form);
    QCOMPARE(tabNames(), QStringList({"a.html"}));
    QVERIFY(form->OpenFile(b));
    QVERIFY(form->OpenFile(file("c.TXT")));
    QCOMPARE(tabNames(), QStringList({"a.html", "b.css", "c.TXT"}));
    QCOMPARE(form->ActiveDocument()->FileType(), ftText);
    // Panel 5 shows the file type and the full path, panel 4 the encoding in square brackets.
    QCOMPARE(StatusPanel(form, 5)->text(), "Text document: " + m_dir->filePath("web/c.TXT"));

    // Setting the tab by code must bring the document forward too, with its type and status
    // panels, and not only move the mark in the tab bar.
    form->FileTabs()->setCurrentIndex(1);
    QCOMPARE(form->ActiveDocument()->TextName(), b);
    QCOMPARE(form->ActiveDocument()->FileType(), ftCss);
    QCOMPARE(StatusPanel(form, 4)->text(), QString("[ANSI Latin 1]"));

    form->Action("ActionClose")->trigger();
    QCOMPARE(tabNames(), QStringList({"a.html", "c.TXT"}));
    QCOMPARE(form->Documents().size(), 2);
}

void TestQueltofrm::openTwiceActivatesAndReloads()
{
    const QString a = file("a.html", "one\r\n");
    THauptForm *form = start({a});
    QVERIFY(form->OpenFile(file("b.html")));
    QFile f(a);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("two\r\n");
    // Flushing comes before setting the time, because data still buffered would be written on
    // closing and give the file a new time stamp.
    f.flush();
    // The time is put 30 seconds ahead, since the first and the second write may come too close
    // together to be told apart by their time stamps.
    f.setFileTime(QDateTime::currentDateTime().addSecs(30), QFileDevice::FileModificationTime);
    f.close();
    QVERIFY(form->OpenFile(a));
    // Opening a path that is already open must go to its window; a third document would mean the
    // path was not recognised.
    QCOMPARE(form->Documents().size(), 2);
    QCOMPARE(form->ActiveDocument()->TextName(), a);
    QCOMPARE(form->ActiveDocument()->TextBuffer()->Text(), QString("two\r\n"));
}

void TestQueltofrm::reloadOfModifiedDocumentAsks()
{
    const QString a = file("a.html", "disk\r\n");
    THauptForm *form = start({a});
    TSynEdit *ed = form->ActiveDocument()->TextBuffer();
    ed->SetText("typed\r\n");
    // The flag is what brings up the question: openTwiceActivatesAndReloads does the same with an
    // unmodified document and is reloaded without being asked.
    ed->SetModified(true);
    QFile f(a);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("changed\r\n");
    f.flush();
    f.setFileTime(QDateTime::currentDateTime().addSecs(30), QFileDevice::FileModificationTime);
    f.close();
    QString asked;
    TransferDialogDriver::OnNextModal([&](QWidget *modal) {
        asked = TransferDialogDriver::MessageText(modal);
        // The button is found by its label. If no dialog appears, "asked" stays empty and the
        // check on its text below fails.
        for (QAbstractButton *b : modal->findChildren<QAbstractButton *>())
            if (b->text().contains("No"))
                b->click();
    });
    QVERIFY(form->OpenFile(a));
    QVERIFY2(asked.contains("changed on disk"), qPrintable(asked));
    QCOMPARE(ed->Text(), QString("typed\r\n"));
}

void TestQueltofrm::closingOnlyDocumentLeavesNewOne()
{
    THauptForm *form = start({file("only.html")});
    QCOMPARE(form->Documents().size(), 1);
    form->Action("ActionClose")->trigger();
    QCOMPARE(form->Documents().size(), 1);
    // The window is never left without a document: closing the last unmodified one puts a new,
    // unnamed one in its place.
    QVERIFY2(form->ActiveDocument()->Caption().startsWith("*New"), qPrintable(form->ActiveDocument()->Caption()));
    QCOMPARE(tabNames().size(), 1);
}

void TestQueltofrm::closeBringsMostRecentlyUsed()
{
    const QString a = file("a.html"), b = file("b.html"), c = file("c.html");
    THauptForm *form = start({a, b, c});
    // Opening the three again in this order fixes the order of use as c, b, a, whatever start()
    // left behind. Closing c must then lead to b, even though a is the first tab.
    QVERIFY(form->OpenFile(a));
    QVERIFY(form->OpenFile(b));
    QVERIFY(form->OpenFile(c));
    QCOMPARE(form->ActiveDocument()->TextName(), c);
    form->Action("ActionClose")->trigger();
    QCOMPARE(form->ActiveDocument()->TextName(), b);
    QCOMPARE(form->FileTabs()->tabText(form->FileTabs()->currentIndex()), QString("b.html"));
}

void TestQueltofrm::dragReordersTabs()
{
    THauptForm *form = start({file("a.html"), file("b.html"), file("c.html")});
    form->show();
    // Tab rectangles and mouse events need a window that has been laid out and shown, so the test
    // waits before it asks for positions.
    QVERIFY(QTest::qWaitForWindowExposed(form));
    TFileTabBar *tabs = form->FileTabs();
    QCOMPARE(tabNames(), QStringList({"a.html", "b.html", "c.html"}));
    const QPoint third = tabs->tabRect(2).center();
    const QPoint first = tabs->tabRect(0).center();
    QTest::mousePress(tabs, Qt::LeftButton, {}, third);
    QTest::mouseMove(tabs, first);
    QTest::mouseRelease(tabs, Qt::LeftButton, {}, first);
    // The third tab is dropped on the first, and the two others move right by one: a,b,c becomes
    // c,a,b.
    QCOMPARE(tabNames(), QStringList({"c.html", "a.html", "b.html"}));
    // Documents keep their tab position in WinIndex. It has to follow the drag, or later commands
    // would reach the wrong document.
    for (TMDIForm *doc : form->Documents())
        QCOMPARE(tabs->tabText(doc->WinIndex()), QFileInfo(doc->TextName()).fileName());

    // Released over the empty part of the row: nothing moves.
    const QPoint empty(tabs->width() - 2, tabs->height() / 2);
    // tabAt gives -1 where there is no tab. This makes sure that the three tabs leave free room at
    // the right end.
    QVERIFY(tabs->tabAt(empty) < 0);
    QTest::mousePress(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QTest::mouseMove(tabs, empty);
    QTest::mouseRelease(tabs, Qt::LeftButton, {}, empty);
    QCOMPARE(tabNames(), QStringList({"c.html", "a.html", "b.html"}));
}

void TestQueltofrm::ctrlClickClosesActive()
{
    THauptForm *form = start({file("a.html"), file("b.html")});
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    const QString active = form->ActiveDocument()->TextName();
    // The click lands on the first tab, but the document that has to go is the active one, which
    // the last check makes sure of.
    QTest::mouseClick(form->FileTabs(), Qt::LeftButton, Qt::ControlModifier, form->FileTabs()->tabRect(0).center());
    QCOMPARE(form->Documents().size(), 1);
    QVERIFY(form->ActiveDocument()->TextName() != active);
}

void TestQueltofrm::commandsFollowTheDocument()
{
    THauptForm *form = start({file("page.HTT"), file("plain.html")});
    QVERIFY(form->OpenFile(file("page.HTT")));
    QVERIFY(form->Action("ActionSaveHtml")->isEnabled());
    QVERIFY(!form->Action("ActionSave")->isEnabled());
    form->ActiveDocument()->TextBuffer()->SetModified(true);
    // Setting the flag by code is followed by ShowStatus, after which the command states are
    // checked.
    form->ShowStatus(false);
    QVERIFY(form->Action("ActionSave")->isEnabled());
    QVERIFY(form->Action("ActionSaveAll")->isEnabled());
    QVERIFY(form->OpenFile(file("plain.html")));
    QVERIFY(!form->Action("ActionSaveHtml")->isEnabled());
    QVERIFY(!form->Action("ActionSave")->isEnabled());
    // Save looks at the active document only, Save all at every open one: plain.html is unchanged,
    // while page.HTT behind it still waits to be saved.
    QVERIFY(form->Action("ActionSaveAll")->isEnabled());
}

void TestQueltofrm::saveAsAsksBeforeOverwriting()
{
    const QString a = file("a.html", "<p>a</p>\r\n");
    const QString taken = file("taken.html", "keep\r\n");
    const QString fresh = m_dir->filePath("web/fresh.html");
    THauptForm *form = start({a});
    TScriptedPrompts prompts;
    // Two names are scripted because No to the overwrite question must bring the name dialog up
    // again instead of ending the command. Pending() being 0 later proves that both were used.
    prompts.ExpectSaveFileName(taken);
    prompts.ExpectSaveFileName(fresh);
    // the overwrite question after the first name
    TransferDialogDriver::OnNextModal([](QWidget *modal) {
        for (QAbstractButton *b : modal->findChildren<QAbstractButton *>())
            if (b->text().contains("No"))
                b->click();
    });
    form->Action("ActionSaveAs")->trigger();
    QCOMPARE(prompts.Asked().size(), 2);
    QCOMPARE(prompts.Pending(), 0);
    // The refused file keeps its content, and only the second name receives the page and becomes
    // the document's name.
    QCOMPARE(TestSupport::readAll(taken), QByteArray("keep\r\n"));
    QCOMPARE(TestSupport::readAll(fresh), QByteArray("<p>a</p>\r\n"));
    QCOMPARE(form->ActiveDocument()->TextName(), fresh);
    QCOMPARE(tabNames(), QStringList({"fresh.html"}));
}

namespace {

// The byte E9 is an e with acute accent in both Windows-1252 and ISO-8859-1, but is not valid
// UTF-8 before "<". Tests that write ANSI pages compare the file on disk with this constant.
const QByteArray kAnsiPage = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                             "charset=ISO-8859-1\"></head>\r\n<body>caf\xE9</body></html>\r\n";

// Appends text at the end of the document as typing would.
void typeAtEnd(TMDIForm *doc, const QString &text)
{
    // The text goes in through the buffer and not through key events, so the modified flag is set
    // by hand to make Save and Close treat the document as changed.
    TSynEdit *ed = doc->TextBuffer();
    ed->InsertText(ed->TextLength(), text);
    ed->SetModified(true);
}

// Answers the next message box with the button of that name and hands back its text.
void answerNextMessage(const QString &button, QString *text)
{
    // The lambda runs later, when the dialog is up, so the string behind "text" must still exist
    // then. The button is found by its object name, which is independent of its label.
    TransferDialogDriver::OnNextModal([button, text](QWidget *modal) {
        *text = TransferDialogDriver::MessageText(modal);
        auto *b = modal->findChild<QAbstractButton *>(button);
        QVERIFY2(b, qPrintable(button));
        b->click();
    });
}

QByteArray withoutUtf8Bom(QByteArray bytes)
{
    // Lets a test compare the text alone where a UTF-8 save may or may not put a byte-order mark
    // in front.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return bytes;
}

} // namespace

void TestQueltofrm::saveAsHtmlFollowsTheNameAfterSaveAs_data()
{
    QTest::addColumn<QString>("opened"); // empty: File > New > Text document
    QTest::addColumn<QString>("savedAs");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("new text document saved as a template") << "" << "x.htt" << true;
    QTest::newRow("page saved as a template in capitals") << "plain.html" << "copy.HTT" << true;
    QTest::newRow("template saved as a page") << "page.htt" << "page.html" << false;
    QTest::newRow("template saved as text") << "page.htt" << "page.txt" << false;
}

// "Save as HTML" follows the window's file name after every save as, with no reopening.
void TestQueltofrm::saveAsHtmlFollowsTheNameAfterSaveAs()
{
    QFETCH(QString, opened);
    QFETCH(QString, savedAs);
    QFETCH(bool, enabled);
    // When the row opens no file, file() is not called, so the folder for the save has to be made
    // here.
    QVERIFY(QDir().mkpath(m_dir->filePath("web")));
    THauptForm *form = start(opened.isEmpty() ? QStringList() : QStringList{file(opened, "<p>a</p>\r\n")});
    QVERIFY(form);
    if (opened.isEmpty()) {
        form->Action("ActionNewText")->trigger();
        typeAtEnd(form->ActiveDocument(), QStringLiteral("a"));
    }
    // The state before the save: enabled for an opened template only. The empty name of a new text
    // document does not end in ".htt" and gives false.
    QCOMPARE(form->Action("ActionSaveHtml")->isEnabled(), opened.endsWith(".htt"));
    const QString target = m_dir->filePath("web/" + savedAs);
    TScriptedPrompts prompts;
    prompts.ExpectSaveFileName(target);
    form->Action("ActionSaveAs")->trigger();
    QCOMPARE(prompts.Pending(), 0);
    QCOMPARE(form->ActiveDocument()->TextName(), target);
    QVERIFY(QFileInfo::exists(target));
    // Type and command must follow the new name in both directions: page.htt saved as page.html
    // switches the command off, plain.html saved as copy.HTT switches it on, capitals included.
    QCOMPARE(form->Action("ActionSaveHtml")->isEnabled(), enabled);
}

void TestQueltofrm::insertionKeyIsOneUndoStep_data()
{
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<QString>("inserted");
    QTest::newRow("Ctrl+N, new line") << QKeySequence(Qt::ControlModifier | Qt::Key_N) << "a<br>\r\nb\r\n";
    QTest::newRow("Shift+Ctrl+H, horizontal line") << QKeySequence(Qt::ShiftModifier | Qt::ControlModifier | Qt::Key_H)
                                                   << "a<hr>\r\nb\r\n";
}

// A key that inserts a tag and a line break is one step for Undo (Alt+Backspace) and Redo.
void TestQueltofrm::insertionKeyIsOneUndoStep()
{
    QFETCH(QKeySequence, key);
    QFETCH(QString, inserted);
    THauptForm *form = start({file("a.html", "ab\r\n")});
    QVERIFY(form);
    TSynEdit *ed = form->ActiveDocument()->TextBuffer();
    QWidget *editor = ed->EditorWidget();
    editor->activateWindow();
    editor->setFocus();
    // Key commands need the editor to have the focus, and getting it may take a few turns of the
    // event loop, so the check is repeated until it holds.
    QTRY_VERIFY(editor->hasFocus());
    ed->SetCaretXY({2, 1});
    QTest::keyClick(editor, key[0].key(), key[0].keyboardModifiers());
    QCOMPARE(ed->Text(), inserted);
    // One Undo must take back both the tag and the line break. If they were two steps, half of the
    // insertion would still be there.
    QTest::keyClick(editor, Qt::Key_Backspace, Qt::AltModifier);
    QCOMPARE(ed->Text(), QStringLiteral("ab\r\n"));
    QTest::keyClick(editor, Qt::Key_Backspace, Qt::ShiftModifier | Qt::AltModifier);
    QCOMPARE(ed->Text(), inserted);
}

void TestQueltofrm::ansiSaveOfUnstorableText_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("cancel writes nothing") << "Cancel";
    QTest::newRow("UTF-8 rewrites the charset") << "Yes";
}

void TestQueltofrm::ansiSaveOfUnstorableText()
{
    QFETCH(QString, answer);
    const QString a = file("a.html", kAnsiPage);
    THauptForm *form = start({a});
    TMDIForm *doc = form->ActiveDocument();
    QVERIFY(doc);
    QCOMPARE(int(doc->Encoding()), int(seAnsi));
    // Two Hungarian letters and two Cyrillic ones have no place in Windows-1252, but the euro sign
    // has one (byte 80). The question must therefore name the first four and leave out U+20AC.
    typeAtEnd(doc, QStringLiteral("\u0151\u0171 \u0434\u0430 \u20AC"));
    QString question;
    answerNextMessage(answer, &question);
    form->Action("ActionSave")->trigger();
    QVERIFY2(question.contains("a.html") && question.contains("Windows-1252 cannot store:")
                 && question.contains(QStringLiteral("\u0151 (U+0151)"))
                 && question.contains(QStringLiteral("\u0171 (U+0171)")) && question.contains("U+0434")
                 && question.contains("U+0430") && !question.contains("U+20AC"),
             qPrintable(question));
    const QByteArray onDisk = TestSupport::readAll(a);
    // Cancel must leave no trace: the same bytes on disk, no temporary file beside it, and the
    // document still modified and still ANSI.
    if (answer == "Cancel") {
        QCOMPARE(onDisk, kAnsiPage);
        QCOMPARE(QDir(QFileInfo(a).path()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(doc->TextBuffer()->Modified());
        QCOMPARE(int(doc->Encoding()), int(seAnsi));
        return;
    }
    // Yes moves the document to UTF-8 for good and rewrites the declared charset from ISO-8859-1
    // to UTF-8, so that the page does not contradict its own bytes.
    QVERIFY(!doc->TextBuffer()->Modified());
    QCOMPARE(int(doc->Encoding()), int(seUTF8));
    const QString expected = QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                            "charset=UTF-8\"></head>\r\n<body>caf\u00E9</body></html>\r\n"
                                            "\u0151\u0171 \u0434\u0430 \u20AC");
    QCOMPARE(withoutUtf8Bom(onDisk), expected.toUtf8());
}

void TestQueltofrm::saveAllAsksForEachDocument()
{
    const QString lossy = file("lossy.html", kAnsiPage);
    const QString fine = file("fine.html", kAnsiPage);
    THauptForm *form = start({lossy, fine});
    QCOMPARE(form->Documents().size(), 2);
    // Both documents are changed, but only one has a letter outside Windows-1252. The other gets a
    // u with diaeresis, which is stored there as the single byte FC.
    for (TMDIForm *doc : form->Documents()) {
        if (doc->TextName() == lossy)
            typeAtEnd(doc, QStringLiteral("\u0151"));
        else
            typeAtEnd(doc, QStringLiteral("\u00FC"));
    }
    QString question;
    answerNextMessage("Cancel", &question);
    form->Action("ActionSaveAll")->trigger();
    QVERIFY2(question.contains("lossy.html"), qPrintable(question));
    QCOMPARE(TestSupport::readAll(lossy), kAnsiPage);
    // Cancelling the question for one document must not stop the round: the other one is written
    // all the same.
    QCOMPARE(TestSupport::readAll(fine), kAnsiPage + "\xFC");
}

// "&Close" on the only, changed document, its question cancelled: that document alone stays.
void TestQueltofrm::cancelledCloseOfTheOnlyDocumentAddsNothing()
{
    const QString only = file("only.html");
    THauptForm *form = start({only});
    TMDIForm *doc = form->ActiveDocument();
    typeAtEnd(doc, QStringLiteral("x"));
    QString question;
    answerNextMessage("Cancel", &question);
    form->Action("ActionClose")->trigger();
    QVERIFY2(question.contains("only.html"), qPrintable(question));
    // The comparison is by pointer, so a new document put in place of the old one would fail here
    // too. closingOnlyDocumentLeavesNewOne covers the case where the close goes through.
    QCOMPARE(form->Documents(), QList<TMDIForm *>{doc});
    QCOMPARE(form->ActiveDocument(), doc);
    QVERIFY(doc->TextBuffer()->Modified());
    QCOMPARE(tabNames(), QStringList{"only.html"});
}

void TestQueltofrm::autosaveSkipsUnstorableText()
{
    const QString lossy = file("lossy.html", kAnsiPage);
    const QString fine = file("fine.html", kAnsiPage);
    THauptForm *form = start({lossy, fine});
    for (TMDIForm *doc : form->Documents())
        typeAtEnd(doc, doc->TextName() == lossy ? QStringLiteral("\u0434") : QStringLiteral("\u00FC"));
    // Autosave writes a copy with ".tsv" added to the name and leaves the file itself alone. It
    // may not stop the user with a question, so text it cannot store gives a message in the status
    // bar and no copy.
    form->AutoSaveAll();
    QVERIFY(!QFileInfo::exists(lossy + ".tsv"));
    QCOMPARE(TestSupport::readAll(fine + ".tsv"), kAnsiPage + "\xFC");
    const QString said = form->statusBar()->currentMessage();
    QVERIFY2(said.contains("lossy.html") && said.contains("Windows-1252 cannot store"), qPrintable(said));
    // Said once: the next run keeps quiet about the same document.
    form->statusBar()->clearMessage();
    // The message was cleared first, so an empty status bar afterwards means that nothing was said
    // again. The copy is still not written, silence or not.
    form->AutoSaveAll();
    QVERIFY(form->statusBar()->currentMessage().isEmpty());
    QVERIFY(!QFileInfo::exists(lossy + ".tsv"));
    QCOMPARE(TestSupport::readAll(lossy), kAnsiPage);
}

void TestQueltofrm::barInFileNameStaysInQuestion()
{
    // The bar is an ordinary character in the file name. The question has to show the whole name
    // and not end or split at the bar.
    const QString name = file("x|y.html", "<p>a</p>\r\n");
    THauptForm *form = start({name});
    TMDIForm *doc = form->ActiveDocument();
    typeAtEnd(doc, "b");
    QString question;
    QString title;
    TransferDialogDriver::OnNextModal([&](QWidget *modal) {
        question = TransferDialogDriver::MessageText(modal);
        title = modal->windowTitle();
        // No closes the document without saving, which the comparison of the file with its first
        // content confirms at the end.
        modal->findChild<QAbstractButton *>("No")->click();
    });
    form->Action("ActionClose")->trigger();
    QCOMPARE(question, "Save " + name + "?");
    // The caption is the program's name and version, with one blank between them.
    QCOMPARE(title, "Quelto" + form->ProgVersText());
    QVERIFY2(title.startsWith("Quelto ") && !title.contains("  "), qPrintable(title));
    QCOMPARE(TestSupport::readAll(name), QByteArray("<p>a</p>\r\n"));
}

void TestQueltofrm::cancelledCloseAllKeepsDocument()
{
    THauptForm *form = start({file("a.html")});
    // A new document has no file name, so saving it has to go through the name dialog.
    TMDIForm *fresh = form->NewDocument(ftHtml, false);
    fresh->TextBuffer()->SetText("unsaved work");
    fresh->TextBuffer()->SetModified(true);
    // Yes to "Save changed files?", then the name dialog is cancelled.
    TransferDialogDriver::OnNextModal([](QWidget *modal) {
        for (QAbstractButton *b : modal->findChildren<QAbstractButton *>())
            if (b->text().contains("Yes"))
                b->click();
    });
    // False means that the close was broken off. Both documents must still be there, so the
    // unchanged a.html may not be closed before the others have been settled.
    QVERIFY(!form->CloseAllDocuments(true));
    QCOMPARE(form->Documents().size(), 2);
    QVERIFY(fresh->TextBuffer()->Modified());
    QCOMPARE(fresh->TextBuffer()->Text(), QString("unsaved work"));
}

void TestQueltofrm::missingFileIsReported()
{
    THauptForm *form = start({file("a.html")});
    QString text;
    TransferDialogDriver::OnNextModal([&](QWidget *modal) {
        text = TransferDialogDriver::MessageText(modal);
        // Accepting the box lets OpenFile return, and it must report false. If nothing was shown,
        // "text" stays empty and the check below fails.
        if (auto *d = qobject_cast<QDialog *>(modal))
            d->accept();
    });
    QVERIFY(!form->OpenFile(m_dir->filePath("web/none.html")));
    QVERIFY2(text.contains("none.html") && text.contains("not found"), qPrintable(text));
}

void TestQueltofrm::windowAndSplittersComeBack()
{
    QSize size;
    {
        THauptForm *form = start({file("a.html")});
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        // inside the offscreen screen (800 x 600): a place off the screen comes back inside
        form->move(60, 4);
        form->resize(700, 500);
        size = form->size(); // no lower than the window's least height
        QVERIFY2(form->frameGeometry().bottom() < 600, qPrintable(QString::number(form->frameGeometry().bottom())));
        form->LeftSplitter()->setSizes({300, 700});
        // setSizes does not send the signal that dragging the handle sends, so it is emitted here
        // to tell the window about the new split.
        emit form->LeftSplitter()->splitterMoved(300, 1);
        m_program->Stop();
    }
    // The settings are read straight from the file that the stopped program left. Every number has
    // the default 0, so a key that was not written shows up as a failure.
    const auto ini = TUnicodeIniFile::CreateForRead(m_dir->filePath("config/Koltrane/" + PrgName + ".ini"));
    QCOMPARE(ini->ReadInteger("Form", "Left", 0), 60);
    QCOMPARE(ini->ReadInteger("Form", "Top", 0), 4);
    QCOMPARE(ini->ReadInteger("Form", "Width", 0), 700);
    QCOMPARE(ini->ReadInteger("Form", "FormSplit", 0), 300);
    QCOMPARE(ini->ReadString("RecentFiles", "History0", ""), m_dir->filePath("web/a.html"));

    THauptForm *form = start();
    // The second run must give the same place and size. The height is compared through the size
    // measured before, because the window may have refused the 500 that was asked for.
    QCOMPARE(form->Settings().Form.HForm, QRect(QPoint(60, 4), size));
    QCOMPARE(form->Settings().Form.FormSplit, 300);
    QCOMPARE(form->size(), size);
}

void TestQueltofrm::mouseBackAndForward()
{
    const QString a = file("a.html"), b = file("b.html");
    THauptForm *form = start({a, b});
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QCOMPARE(form->ActiveDocument()->TextName(), b);
    QWidget *target = form->ActiveDocument()->TextBuffer();
    QTest::mouseClick(target, Qt::BackButton, {}, QPoint(5, 5));
    QCOMPARE(form->ActiveDocument()->TextName(), a);
    // After going back, the other document is in front, so its own editor must get the click; the
    // first target now belongs to the document behind.
    QTest::mouseClick(form->ActiveDocument()->TextBuffer(), Qt::ForwardButton, {}, QPoint(5, 5));
    QCOMPARE(form->ActiveDocument()->TextName(), b);
}

void TestQueltofrm::wheelOverTabsSwitches()
{
    const QString a = file("a.html"), b = file("b.html"), c = file("c.html");
    THauptForm *form = start({a, b, c});
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    TFileTabBar *tabs = form->FileTabs();
    QCOMPARE(tabs->currentIndex(), 2);
    auto wheel = [tabs](int delta) {
        const QPointF pos = tabs->tabRect(0).center();
        // The event is sent straight to the tab bar, with the first tab as its place. A delta of
        // 120 is one notch of a usual mouse wheel.
        QWheelEvent ev(pos, tabs->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(tabs, &ev);
    };
    wheel(-120);
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(form->ActiveDocument()->TextName(), b);
    // Wheeling down moves to the left, from tab 2 to 1 and then to 0. The extra notch at 0 must do
    // nothing: the switch stops at the end and does not jump to the last tab.
    wheel(-120);
    wheel(-120);
    QCOMPARE(tabs->currentIndex(), 0);
    wheel(120);
    QCOMPARE(form->ActiveDocument()->TextName(), b);
}

void TestQueltofrm::spellingFromThePopup()
{
    const QString a = file("a.html", "<p>A sentance here.</p>\r\n");
    THauptForm *form = start({a});
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    // Without the dictionary there would be no suggestions at all, so its absence is reported here
    // and not as a puzzling failure further down.
    QVERIFY2(form->DictLangIds().contains(1033), "the en_US dictionary beside the program did not load");
    TMDIForm *doc = form->ActiveDocument();
    QCOMPARE(doc->TextLangId(), 1033u);
    // Column 8 is the third letter of "sentance": the tag takes columns 1 to 3, "A" is 4, the
    // blank 5, and the word begins at 6. The popup works on the word at the caret.
    doc->TextBuffer()->SetCaretXY(TBufferCoord{8, 1});
    QWidget *editor = doc->TextBuffer()->EditorWidget();
    // Sending the signal stands in for the right-click that would open the popup.
    emit editor->customContextMenuRequested(QPoint(5, 5));
    QMenu *popup = doc->EditorPopup();
    QTRY_VERIFY(popup->isVisible());
    QAction *addWord = doc->findChild<QAction *>("actAddWord");
    QVERIFY(addWord->isVisible());
    QCOMPARE(addWord->text(), QString("&Add \"sentance\" to dictionary"));
    QMenu *suggestions = popup->findChild<QMenu *>("mnuSuggestions");
    QAction *fix = nullptr;
    // Menu texts may hold an "&" for the access key, which is taken out before comparing.
    for (QAction *s : suggestions->actions())
        if (s->text().remove('&') == "sentence")
            fix = s;
    QVERIFY2(fix, "no suggestion \"sentence\"");
    popup->hide();
    fix->trigger();
    // Only the misspelled word is replaced; the tags, the other words and the line break stay.
    QCOMPARE(doc->TextBuffer()->Text(), QString("<p>A sentence here.</p>\r\n"));

    // Plain text in another language: the document's own dictionary.
    TMDIForm *css = form->NewDocument(ftCss, false);
    emit css->TextBuffer()->EditorWidget()->customContextMenuRequested(QPoint(5, 5));
    QTRY_VERIFY(css->EditorPopup()->isVisible());
    QVERIFY(!css->findChild<QAction *>("actAddWord")->isVisible());
    css->EditorPopup()->hide();
}

void TestQueltofrm::dictionariesToLoad()
{
    THauptForm *form = start({file("a.html")});
    // At first the setting is empty although dictionaries are loaded, so an empty list does not
    // mean "none". Once a choice has been made, it holds the ids of the ticked languages.
    QVERIFY(form->Settings().Dictionaries.isEmpty());
    // Untick the first language, OK, then No to the restart question.
    QString unticked;
    QString title;
    TransferDialogDriver::OnNextModal([&unticked, &title](QWidget *modal) {
        title = modal->windowTitle();
        auto *list = modal->findChild<QListWidget *>();
        QVERIFY(list && list->count() >= 3);
        unticked = list->item(0)->text();
        list->item(0)->setCheckState(Qt::Unchecked);
        // The answer to the restart question is set up from inside the first dialog, because the
        // question comes only after that dialog has been accepted.
        TransferDialogDriver::OnNextModal([](QWidget *question) {
            for (QAbstractButton *b : question->findChildren<QAbstractButton *>())
                if (b->text().contains("No"))
                    b->click();
        });
        static_cast<QDialog *>(modal)->accept();
    });
    form->Action("ActionDictionaries")->trigger();
    // a title of its own, not the main window's
    QCOMPARE(title, QStringLiteral("Dictionaries"));
    QList<int> expected;
    // DictLangIds and DictLangList run in parallel, so the name that was unticked leads to the id
    // that must be missing.
    for (int i = 0; i < form->DictLangIds().size(); ++i)
        if (form->DictLangList().at(i) != unticked)
            expected << form->DictLangIds().at(i);
    QList<int> got = form->Settings().Dictionaries;
    // Both lists are sorted, as only the set of ids matters and not the order in which they were
    // saved.
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(got.size(), form->DictLangIds().size() - 1);
    QCOMPARE(got, expected);
    // No to the restart question keeps the program running with its window open.
    QVERIFY(form->isVisible());
}

namespace {

// Another program writes the file; sameTime keeps its modification time (to the
// millisecond) as it was, so that only the content tells the change.
void writeOutside(const QString &name, const QByteArray &bytes, bool sameTime)
{
    // The old time is read before the file is opened, because truncating and writing would already
    // change it.
    const QDateTime was = QFileInfo(name).lastModified();
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
    f.flush();
    // Otherwise the time is put 30 seconds after the old one, so that the change can be seen
    // however quickly the test runs.
    QVERIFY(f.setFileTime(sameTime ? was : was.addSecs(30), QFileDevice::FileModificationTime));
    f.close();
}

// Switches by a real click, so the whole path from the tab bar to the check for outside changes is
// gone through. The form must be shown first.
void clickTab(THauptForm *form, int index)
{
    QTest::mouseClick(form->FileTabs(), Qt::LeftButton, {}, form->FileTabs()->tabRect(index).center());
}

} // namespace

void TestQueltofrm::tabSwitchAsksAboutAChangedFile_data()
{
    QTest::addColumn<bool>("sameTime");
    QTest::addColumn<int>("reloadAnswer");
    QTest::addColumn<int>("saveAnswer"); // -1: F2 asks nothing
    QTest::addColumn<QString>("text");   // the editor's after the tab switch
    QTest::addColumn<QByteArray>("disk"); // the file's after F2
    // After Yes the buffer equals the file, so F2 has nothing to ask and the other program's text
    // stays.
    QTest::newRow("reloaded, F2 writes what was read") << false << int(mrYes) << -1 << "theirs, longer\r\n"
                                                       << QByteArray("theirs, longer\r\n");
    // The editor keeps "mine" with the typed "+". F2 then finds a file that is not the one it read
    // and asks a second time; No leaves the other program's bytes alone.
    QTest::newRow("kept, F2 refused") << false << int(mrNo) << int(mrNo) << "mine\r\n+"
                                      << QByteArray("theirs, longer\r\n");
    QTest::newRow("kept, F2 overwrites when told") << false << int(mrNo) << int(mrYes) << "mine\r\n+"
                                                   << QByteArray("mine\r\n+");
    // With the time stamp unchanged, comparing times alone would miss the change, yet both
    // questions have to come.
    QTest::newRow("changed with the old time stamp") << true << int(mrNo) << int(mrNo) << "mine\r\n+"
                                                     << QByteArray("theirs, longer\r\n");
}

void TestQueltofrm::tabSwitchAsksAboutAChangedFile()
{
    QFETCH(bool, sameTime);
    QFETCH(int, reloadAnswer);
    QFETCH(int, saveAnswer);
    QFETCH(QString, text);
    QFETCH(QByteArray, disk);
    const QString a = file("a.html", "mine\r\n");
    const QString b = file("b.html");
    THauptForm *form = start({a, b});
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QCOMPARE(form->ActiveDocument()->TextName(), b);
    // The document is changed in the background while b.html is in front, so there is both unsaved
    // typing and a new file on disk when the user comes back.
    typeAtEnd(form->Documents().at(form->WindowIndexOf(a)), "+");
    writeOutside(a, "theirs, longer\r\n", sameTime);

    TEditorDialogAnswer answers;
    answers.Queue(reloadAnswer);
    clickTab(form, 0);
    TMDIForm *doc = form->ActiveDocument();
    QCOMPARE(doc->TextName(), a);
    // Exactly one question: the tab switch may not ask twice for the same change.
    QCOMPARE(answers.Texts().size(), 1);
    QVERIFY2(answers.Texts().at(0).contains("was changed by another application!"), qPrintable(answers.Texts().at(0)));
    QCOMPARE(doc->TextBuffer()->Text(), text);

    // An answer is set up only where a question is expected. Texts() keeps growing, so the count
    // is 2 with a second question and stays 1 without.
    if (saveAnswer >= 0)
        answers.Queue(saveAnswer);
    QTest::keyClick(doc->TextBuffer()->EditorWidget(), Qt::Key_F2);
    QCOMPARE(answers.Texts().size(), saveAnswer >= 0 ? 2 : 1);
    if (saveAnswer >= 0)
        QVERIFY2(answers.Texts().at(1).contains("since it was read"), qPrintable(answers.Texts().at(1)));
    QCOMPARE(TestSupport::readAll(a), disk);
}

void TestQueltofrm::saveAsksBeforeRecreatingADeletedFile()
{
    const QString a = file("a.html", "mine\r\n");
    THauptForm *form = start({a, file("b.html")});
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    // The file is deleted while the other tab is in front, so the editor first learns of it on the
    // switch back.
    QVERIFY(QFile::remove(a));
    TEditorDialogAnswer answers;
    clickTab(form, 0);
    TMDIForm *doc = form->ActiveDocument();
    QCOMPARE(doc->TextName(), a);
    QCOMPARE(answers.Texts(), QStringList()); // nothing to read again
    typeAtEnd(doc, "+");
    // No must leave the file deleted. The text stays in the editor, so the same F2 with Yes can
    // write it afterwards.
    answers.Queue(mrNo);
    QTest::keyClick(doc->TextBuffer()->EditorWidget(), Qt::Key_F2);
    QCOMPARE(answers.Texts().size(), 1);
    QVERIFY2(answers.Texts().at(0).contains("no longer exists"), qPrintable(answers.Texts().at(0)));
    QVERIFY(!QFileInfo::exists(a));
    answers.Queue(mrYes);
    QTest::keyClick(doc->TextBuffer()->EditorWidget(), Qt::Key_F2);
    QCOMPARE(answers.Texts().size(), 2);
    QCOMPARE(TestSupport::readAll(a), QByteArray("mine\r\n+"));
    // Written now: the next F2 has nothing to ask.
    typeAtEnd(doc, "+");
    QTest::keyClick(doc->TextBuffer()->EditorWidget(), Qt::Key_F2);
    QCOMPARE(answers.Texts().size(), 2);
    QCOMPARE(TestSupport::readAll(a), QByteArray("mine\r\n++"));
}

void TestQueltofrm::pasteFollowsTheClipboardOnSwitch_data()
{
    QTest::addColumn<QString>("how"); // the way back to the other document
    QTest::newRow("its tab") << "tab";
    QTest::newRow("F8") << "F8";
    QTest::newRow("the document list") << "list";
}

void TestQueltofrm::pasteFollowsTheClipboardOnSwitch()
{
    QFETCH(QString, how);
    // The clipboard outlives a single test, so it is emptied here. Otherwise text from an earlier
    // row would enable Paste before anything was copied.
    QApplication::clipboard()->clear();
    const QString a = file("a.html", "copy me\r\n");
    THauptForm *form = start({a, file("b.html")});
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    TMDIForm *other = form->ActiveDocument();
    auto paste = [](TMDIForm *doc) { return doc->findChild<QAction *>("actPaste"); };
    // Paste has to start out disabled, or the check at the end would hold even if nothing had been
    // refreshed.
    QVERIFY(paste(other) && !paste(other)->isEnabled());
    clickTab(form, 0);
    TMDIForm *doc = form->ActiveDocument();
    QCOMPARE(doc->TextName(), a);
    // Seven characters from the start are "copy me", without the line break.
    doc->TextBuffer()->Select(0, 7);
    QTest::keyClick(doc->TextBuffer()->EditorWidget(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QString("copy me"));
    if (how == "tab")
        clickTab(form, 1);
    else if (how == "F8")
        QTest::keyClick(doc->TextBuffer()->EditorWidget(), Qt::Key_F8);
    else
        form->ActivateWindow(int(form->Documents().indexOf(other)));
    QCOMPARE(form->ActiveDocument(), other);
    // The copy was made while the other document was in the background, so its commands must be
    // brought up to date on becoming active, whichever of the three ways led there.
    QVERIFY(paste(other)->isEnabled());
    QVERIFY(other->ActionByTag(4806)->isEnabled()); // "Text as JS argument"
}

void TestQueltofrm::failedTemplateRunSaysWhy_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("tmpIsFolder");
    QTest::addColumn<QStringList>("reason"); // each part in the message
    QTest::newRow("no header") << QByteArray("<p>[%x]</p>\r\n") << false
                               << QStringList{"No header found in HTML template: t.htt"};
    QTest::newRow("header never ends") << QByteArray("<!-- #var\r\nx=1\r\n") << false
                                       << QStringList{"Unterminated header in HTML template: t.htt"};
    // A folder stands where the temporary output file should go, so opening it for writing fails
    // with "is a directory". The message must pass on the system's own text for that error.
    QTest::newRow("the output cannot be written")
        << QByteArray("<!-- #var\r\nx=1\r\n-->\r\n[%x]\r\n") << true
        << QStringList{"Error writing to \"", "t.tmp\"", QString::fromLocal8Bit(std::strerror(EISDIR))};
}

void TestQueltofrm::failedTemplateRunSaysWhy()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, tmpIsFolder);
    QFETCH(QStringList, reason);
    const QString t = file("t.htt", content);
    if (tmpIsFolder) {
        QVERIFY(QDir().mkpath(m_dir->filePath("web/t.tmp")));
        // With a file in it the folder is not empty, and the check at the end shows that cleaning
        // up after the failure did not remove it.
        TestSupport::writeAll(m_dir->filePath("web/t.tmp/keep"), "x");
    }
    THauptForm *form = start({t});
    TEditorDialogAnswer answers;
    form->Action("ActionSaveHtml")->trigger();
    QCOMPARE(answers.Texts().size(), 1);
    const QString said = answers.Texts().at(0);
    QVERIFY2(said.startsWith("Error writing HTML template!"), qPrintable(said));
    for (const QString &part : reason)
        QVERIFY2(said.contains(part), qPrintable(said));
    // A failed run may not leave a page behind, not even an empty or half-written one.
    QVERIFY(!QFileInfo::exists(m_dir->filePath("web/t.html")));
    if (tmpIsFolder)
        QCOMPARE(TestSupport::readAll(m_dir->filePath("web/t.tmp/keep")), QByteArray("x"));
}

// The first start's Default project (ANSI, "Use BOM" on): every file opened, typed at its
// start and saved by F2, then by Save all, by the autosave and by Save as, keeps every other
// byte, its byte-order mark or its lack of one, and its charset declaration.
void TestQueltofrm::everySaveKeepsTheBytesAFileWasReadIn()
{
    QByteArray late;
    // Over 21 KB of plain ASCII come before the first accented letter: 331 lines of 65 bytes,
    // 21515 in all. A check of the first few KB only would not see that the file is UTF-8.
    while (late.size() < 21 * 1024)
        late += "<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit.</p>\r\n";
    late += "<p>\xC2\xA9 2024 Andr\xC3\xA9, caf\xC3\xA9</p>\r\n";
    struct Case {
        const char *name;
        QByteArray bytes;
        int bom;          // bytes of the byte-order mark, where typing goes behind
        const char *shown; // the status bar's encoding
    };
    // Two rows test the limits of ANSI. ansi.html holds the byte 80, the euro sign in
    // Windows-1252, though it declares ISO-8859-1. invalid.txt begins with a valid UTF-8 pair, but
    // FF and FE never occur in UTF-8, so all of it is read as ANSI, and even 81 and 8D, which
    // Windows-1252 leaves without a character, must come back.
    const Case cases[] = {
        {"late.txt", late, 0, "UTF-8"},
        {"late.html", "<html><head><title>t</title></head><body>\r\n" + late + "</body></html>\r\n", 0, "UTF-8"},
        {"meta-charset.html", "<html><head><meta charset=\"utf-8\"></head><body>caf\xC3\xA9 \xC2\xA9</body></html>\r\n",
         0, "UTF-8"},
        {"http-equiv.html",
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head>\n"
         "<body>\xC3\xA9t\xC3\xA9</body></html>\n",
         0, "UTF-8"},
        {"beyond-latin.html", "<html><body>\xE2\x86\x92 \xE6\x97\xA5\xE6\x9C\xAC</body></html>\r\n", 0, "UTF-8"},
        {"ansi.html",
         "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\"></head>\r\n"
         "<body>caf\xE9 \x80</body></html>\r\n",
         0, "ANSI Latin 1"},
        {"invalid.txt", "Andr\xC3\xA9 \xFF\xFE bytes \x81\x8D\r\n", 0, "ANSI Latin 1"},
        {"bom.txt", "\xEF\xBB\xBF" "caf\xC3\xA9\r\n", 3, "UTF-8"},
    };
    QStringList files;
    for (const Case &c : cases)
        files << file(QString::fromLatin1(c.name), c.bytes);
    THauptForm *form = start(files);
    QVERIFY(form);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    const TProjectInfo *project = form->Projects()->ActProject();
    QVERIFY(project);
    // The project asks for ANSI and for a byte-order mark, the opposite of what most of the files
    // have. What a file was read in must win over both settings.
    QCOMPARE(int(project->ProjEncoding), int(seAnsi));
    QVERIFY(project->UseBom);
    QCOMPARE(form->Documents().size(), int(std::size(cases)));

    auto docOf = [&](const QString &name) -> TMDIForm * {
        for (TMDIForm *d : form->Documents())
            if (d->TextName() == name)
                return d;
        return nullptr;
    };
    auto typeAtStart = [&](TMDIForm *doc, char key) {
        // WinIndex is the document's place in the tab bar, so it can be used to bring the document
        // forward. The check after it catches any mismatch before a key goes to the wrong
        // document.
        form->FileTabs()->setCurrentIndex(doc->WinIndex());
        QCOMPARE(form->ActiveDocument(), doc);
        TSynEdit *ed = doc->TextBuffer();
        // The mark is not part of the text, so position 1,1 lies behind it in the file.
        ed->SetCaretXY({1, 1});
        QTest::keyClick(ed->EditorWidget(), key);
    };
    // Builds the wanted bytes by inserting the typed letters right behind the mark: at offset 3 in
    // bom.txt, at 0 in the others. Each round types at the start again, so X, then Y, then Z reads
    // "ZYX".
    auto expected = [&](const Case &c, const QByteArray &typed) { return QByteArray(c.bytes).insert(c.bom, typed); };
    TEditorDialogAnswer unexpected; // a question or notice would be refused and named below

    // F2
    for (size_t i = 0; i < std::size(cases); ++i) {
        TMDIForm *doc = docOf(files[int(i)]);
        QVERIFY(doc);
        typeAtStart(doc, 'X');
        QCOMPARE(StatusPanel(form, 4)->text(), QLatin1Char('[') + QLatin1String(cases[i].shown) + QLatin1Char(']'));
        QTest::keyClick(doc->TextBuffer()->EditorWidget(), Qt::Key_F2);
        QVERIFY(!doc->TextBuffer()->Modified());
        QCOMPARE(TestSupport::readAll(files[int(i)]), expected(cases[i], "X"));
    }
    // Save all (Ctrl+Shift+S)
    for (const QString &name : files)
        typeAtStart(docOf(name), 'Y');
    // One key press saves all the documents, so each file is checked only after the whole round.
    QTest::keyClick(form->ActiveDocument()->TextBuffer()->EditorWidget(), Qt::Key_S,
                    Qt::ControlModifier | Qt::ShiftModifier);
    for (size_t i = 0; i < std::size(cases); ++i) {
        QVERIFY(!docOf(files[int(i)])->TextBuffer()->Modified());
        QCOMPARE(TestSupport::readAll(files[int(i)]), expected(cases[i], "YX"));
    }
    // the autosave's copy
    for (const QString &name : files)
        typeAtStart(docOf(name), 'Z');
    // The copies have to keep the encoding and mark of their file just as a normal save does.
    form->AutoSaveAll();
    for (size_t i = 0; i < std::size(cases); ++i)
        QCOMPARE(TestSupport::readAll(files[int(i)] + QStringLiteral(".tsv")), expected(cases[i], "ZYX"));
    // Save as under the same type
    TScriptedPrompts prompts;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Looking up by the old path still works, because a document takes its new name only in
        // its own round, after this line.
        TMDIForm *doc = docOf(files[int(i)]);
        const QString copy = m_dir->filePath(QStringLiteral("web/copy-") + QString::fromLatin1(cases[i].name));
        prompts.ExpectSaveFileName(copy);
        form->FileTabs()->setCurrentIndex(doc->WinIndex());
        form->Action("ActionSaveAs")->trigger();
        QCOMPARE(TestSupport::readAll(copy), expected(cases[i], "ZYX"));
        // Saving under another name must not change the encoding either, so the panel shows the
        // same as after opening.
        QCOMPARE(StatusPanel(form, 4)->text(), QLatin1Char('[') + QLatin1String(cases[i].shown) + QLatin1Char(']'));
    }
    QCOMPARE(prompts.Pending(), 0);
    QCOMPARE(unexpected.Texts(), QStringList());
}

namespace {

// Right-click in the editor, "Change encoding", then the item: by the mouse.
void chooseEncodingItem(TMDIForm *doc, const QString &item)
{
    QWidget *editor = doc->TextBuffer()->EditorWidget();
    emit editor->customContextMenuRequested(QPoint(5, 5));
    QMenu *popup = doc->EditorPopup();
    QTRY_VERIFY(popup->isVisible());
    QMenu *enc = popup->findChild<QMenu *>(QStringLiteral("mnuEncoding"));
    QVERIFY(enc);
    // A submenu has no button of its own; its entry is the menuAction in the parent, whose
    // rectangle gives the place to click.
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(enc->menuAction()).center());
    QTRY_VERIFY(enc->isVisible());
    QAction *a = doc->findChild<QAction *>(item);
    // The action is looked up in the document, so it is also checked that the menu really offers
    // it before its place is used.
    QVERIFY2(a && enc->actions().contains(a), qPrintable(item));
    QTest::mouseClick(enc, Qt::LeftButton, {}, enc->actionGeometry(a).center());
    QTRY_VERIFY(!popup->isVisible());
}

// Project > Edit project: UTF-8, the mark as given, OK; then Yes to converting the open documents.
void projectToUtf8(THauptForm *form, bool bom, QString *question)
{
    // Two dialogs follow one another, the project's and then the question about the open
    // documents. Both answers are set up before the action is triggered, in the order in which the
    // dialogs come.
    TransferDialogDriver::OnNextModal([bom](QWidget *modal) {
        auto *utf8 = modal->findChild<QRadioButton *>(QStringLiteral("rbEncoding0"));
        auto *box = modal->findChild<QCheckBox *>(QStringLiteral("cbBom"));
        QVERIFY2(utf8 && box, modal->metaObject()->className());
        QTest::mouseClick(utf8, Qt::LeftButton);
        // A click toggles the box, so it is clicked only if it differs from the wanted state, and
        // it is read after the encoding has been chosen.
        if (box->isChecked() != bom)
            QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(box->isChecked(), bom);
        modal->findChild<QDialogButtonBox *>(QStringLiteral("buttons"))->button(QDialogButtonBox::Ok)->click();
    });
    answerNextMessage("Yes", question);
    form->Action("ActionProjectEdit")->trigger();
}

} // namespace

void TestQueltofrm::conversionIsSavedByF2_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("how"); // an item of "Change encoding", or the project's new encoding
    QTest::addColumn<QString>("shown"); // the status bar's encoding afterwards
    QTest::addColumn<QByteArray>("saved");
    // The two pages are the same text: E9 becomes C3 A9, FC becomes C3 BC, and 80 becomes E2 82
    // AC, the euro sign. Read as true Latin 1, 80 would be a control character, so the row shows
    // that ANSI means Windows-1252 here.
    const QByteArray ansiPage = "<html><body>caf\xE9 \x80 \xFC</body></html>\r\n";
    const QByteArray utf8Page = "<html><body>caf\xC3\xA9 \xE2\x82\xAC \xC3\xBC</body></html>\r\n";
    // The literal is split because "e" is a hex digit and would otherwise be taken into the escape
    // before it.
    const QByteArray ansiText = "Gr\xFC\xDF" "e\nzwei\n";
    const QByteArray utf8Text = "Gr\xC3\xBC\xC3\x9F" "e\nzwei\n";
    const QByteArray bom = "\xEF\xBB\xBF";
    QTest::newRow("Windows-1252 html without charset to UTF-8")
        << "a.html" << ansiPage << "actUtf8" << "UTF-8" << utf8Page;
    QTest::newRow("Windows-1252 html without charset to UTF-16 LE")
        << "a.html" << ansiPage << "actUtf16Le" << "UTF-16LE"
        << SynUnicode::Encode(QString::fromUtf8(utf8Page), seUTF16LE, true);
    QTest::newRow("Windows-1252 html with charset to UTF-8, the charset rewritten")
        << "a.html" << kAnsiPage << "actUtf8" << "UTF-8"
        << QByteArray("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                      "charset=UTF-8\"></head>\r\n<body>caf\xC3\xA9</body></html>\r\n");
    QTest::newRow("Windows-1252 text with LF to UTF-8") << "a.txt" << ansiText << "actUtf8" << "UTF-8" << utf8Text;
    QTest::newRow("UTF-8 text to ANSI") << "a.txt" << utf8Text << "actAnsi" << "ANSI Latin 1" << ansiText;
    QTest::newRow("UTF-8 text to UTF-16 BE") << "a.txt" << utf8Text << "actUtf16Be" << "UTF-16BE"
                                             << SynUnicode::Encode(QString::fromUtf8(utf8Text), seUTF16BE, true);
    // These two rows change the mark through the project: the first file gets one it did not have,
    // the second loses the one it was read with.
    QTest::newRow("byte-order mark on: project to UTF-8 with BOM")
        << "a.txt" << ansiText << "project with BOM" << "UTF-8" << bom + utf8Text;
    QTest::newRow("byte-order mark off: project to UTF-8 without BOM")
        << "a.txt" << bom + utf8Text << "project without BOM" << "UTF-8" << utf8Text;
}

// A deliberate change of the encoding or of the byte-order mark, in the first start's Default
// project (ANSI, BOM on): the document is changed (tab, Save), stays so after typing and its
// undo, Ctrl+F4 asks, and F2 writes the converted bytes.
void TestQueltofrm::conversionIsSavedByF2()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, how);
    QFETCH(QString, shown);
    QFETCH(QByteArray, saved);
    const QString path = file(name, bytes);
    // The second file keeps the window from falling back to a new document when the tested one is
    // closed at the end.
    THauptForm *form = start({path, file("other.html", "<p>other</p>\r\n")});
    QVERIFY(form);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    const TProjectInfo *project = form->Projects()->ActProject();
    QVERIFY(project && project->ProjEncoding == seAnsi && project->UseBom);
    TMDIForm *doc = form->Documents().at(form->WindowIndexOf(path));
    form->FileTabs()->setCurrentIndex(doc->WinIndex());
    QCOMPARE(form->ActiveDocument(), doc);
    TSynEdit *ed = doc->TextBuffer();
    const QString text = ed->Text();
    QVERIFY(!ed->Modified());
    // The starting point: unmodified, with Save disabled, so that everything seen below comes from
    // the conversion.
    QVERIFY(!form->Action("ActionSave")->isEnabled());

    if (how.startsWith("project")) {
        QString question;
        projectToUtf8(form, how == "project with BOM", &question);
        QCOMPARE(question, QString("Change encoding for all opened documents?"));
    } else {
        chooseEncodingItem(doc, how);
    }
    QCOMPARE(StatusPanel(form, 4)->text(), '[' + shown + ']');
    QVERIFY(ed->Modified());
    QVERIFY(form->FileTabs()->IsModified(doc->WinIndex()));
    QVERIFY(form->Action("ActionSave")->isEnabled());
    // Converting changes only the document in memory; the file keeps its old bytes until it is
    // saved.
    QCOMPARE(TestSupport::readAll(path), bytes);

    // Typing and its undo leave the conversion a change.
    const QString converted = ed->Text();
    QCOMPARE(converted == text, bytes != kAnsiPage); // only a charset declaration changes
    ed->SetCaretXY({1, 1});
    QWidget *editor = ed->EditorWidget();
    // Undo brings the text back to where it was after the conversion, not to what is on disk. The
    // modified flag must not be cleared on the way, or F2 would have nothing to save.
    QTest::keyClick(editor, Qt::Key_X);
    QTest::keyClick(editor, Qt::Key_Backspace, Qt::AltModifier); // "&Undo"
    QCOMPARE(ed->Text(), converted);
    QVERIFY(ed->Modified());

    // Ctrl+F4 asks; Cancel keeps the document.
    {
        TEditorDialogAnswer answers;
        answers.Queue(mrCancel);
        QTest::keyClick(editor, Qt::Key_F4, Qt::ControlModifier);
        QCOMPARE(answers.Texts().size(), 1);
        QVERIFY2(answers.Texts().at(0).startsWith("Save ") && answers.Texts().at(0).contains(name),
                 qPrintable(answers.Texts().at(0)));
        QVERIFY(form->Documents().contains(doc));
        QVERIFY(ed->Modified());
    }

    // F2 writes the converted text, asking nothing.
    TEditorDialogAnswer unexpected;
    QTest::keyClick(editor, Qt::Key_F2);
    QCOMPARE(unexpected.Texts(), QStringList());
    // Compared with the whole expected file, so line ends, the mark and a rewritten charset are
    // all covered.
    QCOMPARE(TestSupport::readAll(path), saved);
    QVERIFY(!ed->Modified());
    QVERIFY(!form->FileTabs()->IsModified(doc->WinIndex()));
    QVERIFY(!form->Action("ActionSave")->isEnabled());
    QCOMPARE(StatusPanel(form, 4)->text(), '[' + shown + ']');

    // Saved: Ctrl+F4 closes without a question, and the file reads back as written.
    QTest::keyClick(editor, Qt::Key_F4, Qt::ControlModifier);
    QCOMPARE(unexpected.Texts(), QStringList());
    // The window may go away only after the event loop has run, so the check is repeated for a
    // while.
    QTRY_VERIFY(!form->Documents().contains(doc));
    QVERIFY(m_program->MainForm()->OpenFile(path));
    // Opened anew, the file must be recognised by its own bytes as the encoding it was saved in,
    // although the project may still say ANSI.
    QCOMPARE(StatusPanel(form, 4)->text(), '[' + shown + ']');
    QVERIFY(!form->ActiveDocument()->TextBuffer()->Modified());
    QCOMPARE(TestSupport::readAll(path), saved);
}

void TestQueltofrm::conversionBackIsNoChangeOnlyWhenNoByteDiffers_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("changed"); // after UTF-8 and back to ANSI
    // Without a declaration the conversion leaves the text alone, so E9 turns into C3 A9 and back
    // into E9. The document then equals its file again and may count as unchanged.
    QTest::newRow("no charset declaration: every byte the file's again")
        << QByteArray("<html><body>caf\xE9</body></html>\r\n") << false;
    // The declaration was rewritten twice: edits, however they end.
    QTest::newRow("a charset declaration rewritten and back") << kAnsiPage << true;
}

void TestQueltofrm::conversionBackIsNoChangeOnlyWhenNoByteDiffers()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, changed);
    const QString path = file("a.html", bytes);
    THauptForm *form = start({path});
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    TMDIForm *doc = form->ActiveDocument();
    TSynEdit *ed = doc->TextBuffer();
    chooseEncodingItem(doc, "actUtf8");
    // After the first conversion both rows are changed; they part only on the way back.
    QVERIFY(ed->Modified());
    chooseEncodingItem(doc, "actAnsi");
    QCOMPARE(StatusPanel(form, 4)->text(), QString("[ANSI Latin 1]"));
    QCOMPARE(ed->Modified(), changed);
    QCOMPARE(form->Action("ActionSave")->isEnabled(), changed);
    QCOMPARE(form->FileTabs()->IsModified(doc->WinIndex()), changed);
    TEditorDialogAnswer answers;
    // An answer is set up for both rows, but only the changed document may use it, which the count
    // of texts below checks.
    answers.Queue(mrNo);
    QTest::keyClick(ed->EditorWidget(), Qt::Key_F4, Qt::ControlModifier);
    QCOMPARE(answers.Texts().size(), changed ? 1 : 0);
    QTRY_VERIFY(!form->Documents().contains(doc));
    // Nothing was saved in either row, and No throws the change away, so the file still has its
    // first bytes.
    QCOMPARE(TestSupport::readAll(path), bytes);
}

// Widgets need a QApplication, which this macro creates before running the tests. The include
// below it is needed because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestQueltofrm)
#include "tst_Queltofrm.moc"
