/*
 * Drives the keyboard layout dialog and its two menu commands in a started main window, then
 * checks the stroke table, the menu texts and the document's editor. Each run gets a fresh
 * temporary folder, so a layout saved by one test is not met by the next. A modal dialog blocks
 * the trigger that opens it, so the steps inside it are queued beforehand. The restart test goes
 * through edit, save, restart and load in one piece, and its later stages rely on what the earlier
 * ones left.
 */
#include "editor/HtmlEdKeyDlg.h"
#include "editor/Queltofrm.h"
#include "editor/QueltofrmKeys.h"
#include "editor/StartScreen.h"
#include "platform/SynEdit.h"
#include "support/DialogsTestSupport.h"
#include "support/EditorDialogAnswer.h"
#include "support/ScriptedPrompts.h"
#include "support/TestProgram.h"
#include "support/TestSupport.h"
#include "support/TransferDialogDriver.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {
// A short cut is one word: modifier bits joined with the key's character code, so C | S | 'L'
// stands for Ctrl+Shift+L.
constexpr quint16 C = scCtrl, S = scShift;

QTreeWidgetItem *rowNamed(QTreeWidget *list, const QString &name)
{
    return list->findItems(name, Qt::MatchExactly, 0).value(0);
}

void clickRow(QTreeWidget *list, const QString &name)
{
    QTreeWidgetItem *item = rowNamed(list, name);
    QVERIFY2(item, qPrintable(name));
    // visualItemRect works in viewport coordinates, so a row scrolled out of sight would put the
    // click outside the viewport.
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

void chooseCategory(TKeyboardDialog *dlg, const QString &name)
{
    QComboBox *box = dlg->CategoryBox();
    const int target = box->findText(name);
    QVERIFY2(target >= 0, qPrintable(name));
    box->setFocus();
    // Walks one entry per key press: from index 0 to target 3 takes three Down keys. Setting the
    // index by code would not emit the combo box's activated signal. The check above keeps a
    // missing name, index -1, from looping here without end.
    while (box->currentIndex() != target)
        QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
}

// Gives the command the key in the dialog, answering "Overwrite?" with Yes; the question
// comes up only when a stroke holds the key.
void assignKey(TKeyboardDialog *dlg, const QString &command, Qt::Key key, Qt::KeyboardModifiers mods,
               bool asks)
{
    clickRow(dlg->CommandList(), command);
    QTest::keyClick(dlg->KeyField(), key, mods);
    QString question;
    // The message box blocks inside the mouse click, so the answer has to be armed first. When no
    // question comes, the string stays empty and the pending answer is withdrawn, or it would wait
    // for a later message.
    DialogsTestSupport::answerNextMessage(&question, true);
    QTest::mouseClick(dlg->Button(QStringLiteral("btnChange")), Qt::LeftButton);
    DialogsTestSupport::cancelPending();
    QCOMPARE(!question.isEmpty(), asks);
    if (asks)
        QVERIFY2(question.contains(QStringLiteral("Overwrite?")), qPrintable(question));
}

QString menuKey(const QAction *a)
{
    // Qt shows the part of an action's text after a tab as its key. A text of "Save", tab, "F2"
    // gives "F2"; one without a tab gives an empty string, which the tests read as no key shown.
    const int tab = int(a->text().indexOf(u'\t'));
    return tab < 0 ? QString() : a->text().mid(tab + 1);
}
} // namespace

// Preferences > Editor > Keyboard in the real main window.
class TestQueltofrmKeys : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void menuItems();
    void editedLayoutAcrossRestart();
    void defaultLayout_data();
    void defaultLayout();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after the folder it works in, so it is destroyed before it.
    std::unique_ptr<TTestProgram> m_program;
};

void TestQueltofrmKeys::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_program = std::make_unique<TTestProgram>(*m_dir);
}

void TestQueltofrmKeys::cleanup()
{
    // The program writes its files while closing, so it has to end before the folder is removed.
    m_program.reset();
    m_dir.reset();
}

void TestQueltofrmKeys::menuItems()
{
    THauptForm *form = m_program->Start();
    QVERIFY(form);
    QMenu *keys = form->EditorPrefMenu()->findChild<QMenu *>(QStringLiteral("mnKeyboard"));
    QVERIFY(keys);
    QCOMPARE(keys->title(), QString("&Keyboard .."));
    QCOMPARE(keys->actions().value(0), form->Action("ActionEditKeys"));
    QCOMPARE(keys->actions().value(1), form->Action("ActionDefaultKeys"));
    QCOMPARE(form->Action("ActionEditKeys")->text(), QString("&Edit layout ..."));
    QCOMPARE(form->Action("ActionDefaultKeys")->text(), QString("&Default layout ..."));
    // Created once, reused.
    QVERIFY(form->Keyboard()->KeyboardDialog());
    QCOMPARE(form->Keyboard()->KeyboardDialog()->Overview, form->Keyboard()->KeyCodesOverview());
}

void TestQueltofrmKeys::editedLayoutAcrossRestart()
{
    THauptForm *form = m_program->Start();
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    const QString defaults = m_dir->filePath(QStringLiteral("defaults.key"));
    const QString edited = m_dir->filePath(QStringLiteral("edited.key"));
    // Ctrl+S starts out free in the stroke table, where 0 means no command. That is why the later
    // assignment must raise no question.
    QCOMPARE(form->Keyboard()->KeyStrokes().CommandOf(C | 'S'), quint16(0));
    TKeyboardDialog *dlg = form->Keyboard()->KeyboardDialog();
    TScriptedPrompts prompts;
    // The names are handed out in this order: the first save in the dialog writes the untouched
    // layout, the second the edited one.
    prompts.ExpectSaveFileName(defaults);
    prompts.ExpectSaveFileName(edited);
    TransferDialogDriver::OnNextModal([&](QWidget *) {
        QTest::mouseClick(dlg->Button(QStringLiteral("btnSave")), Qt::LeftButton);
        // "Row mode" gives Ctrl+Shift+L to "To lower case"; Ctrl+S, Save's fixed second key
        // and no stroke's, goes to "Save all files" without a question.
        assignKey(dlg, QStringLiteral("To lower case"), Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier, true);
        chooseCategory(dlg, QStringLiteral("File"));
        assignKey(dlg, QStringLiteral("Save all files"), Qt::Key_S, Qt::ControlModifier, false);
        QTest::mouseClick(dlg->Button(QStringLiteral("btnSave")), Qt::LeftButton);
        QTest::mouseClick(dlg->Button(QStringLiteral("btnOk")), Qt::LeftButton);
    });
    form->Action("ActionEditKeys")->trigger();
    QCOMPARE(prompts.Asked().size(), 2);
    for (const TAskedPrompt &asked : prompts.Asked())
        QCOMPARE(asked.Dir, form->Paths().AppPath);
    QVERIFY(QFileInfo::exists(defaults));
    // The second save came after both changes, so its bytes must match the table that OK put to
    // use.
    QCOMPARE(TestSupport::readAll(edited), form->Keyboard()->KeyStrokes().ToBytes());

    // Called once per program start, with the form passed in since a restart gives a new one. A
    // failed QCOMPARE leaves just the lambda, hence the currentTestFailed test after each call.
    auto check = [&prompts](THauptForm *f) {
        QCOMPARE(menuKey(f->Action("ActionSaveAll")), QString("Ctrl+S"));
        // Save keeps its own other key
        QCOMPARE(menuKey(f->Action("ActionSave")), QString("F2"));
        TMDIForm *doc = f->ActiveDocument();
        QVERIFY(doc);
        TSynEdit *ed = doc->TextBuffer();
        ed->SetText(QStringLiteral("ABC"));
        ed->SelectAll();
        ed->setFocus();
        QTest::keyClick(ed->EditorWidget(), Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(ed->Text(), QString("abc"));
        // In the default layout Ctrl+Shift+L runs ecLineSelect; the normal mode shows that the old
        // command does not run along with the new one.
        QCOMPARE(ed->SelectionMode(), smNormal);
        // Save all is enabled with a modified document; its name question gets no name.
        f->ShowStatus(false);
        QVERIFY(f->Action("ActionSaveAll")->isEnabled());
        QSignalSpy saveAll(f->Action("ActionSaveAll"), &QAction::triggered);
        QSignalSpy save(f->Action("ActionSave"), &QAction::triggered);
        prompts.ExpectSaveFileName(QString());
        QTest::keyClick(ed->EditorWidget(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(saveAll.count(), 1);
        QCOMPARE(save.count(), 0);
    };
    check(form);
    if (QTest::currentTestFailed())
        return;

    // The layout file is written at close and read at the next start.
    form = m_program->Start();
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QCOMPARE(form->Keyboard()->KeyStrokes().ToBytes(), TestSupport::readAll(edited));
    check(form);
    if (QTest::currentTestFailed())
        return;

    // Loading the saved defaults brings the old keys back.
    dlg = form->Keyboard()->KeyboardDialog();
    prompts.ExpectOpenFileName(defaults);
    TransferDialogDriver::OnNextModal([&](QWidget *) {
        QTest::mouseClick(dlg->Button(QStringLiteral("btnLoad")), Qt::LeftButton);
        QTest::mouseClick(dlg->Button(QStringLiteral("btnOk")), Qt::LeftButton);
    });
    form->Action("ActionEditKeys")->trigger();
    QCOMPARE(menuKey(form->Action("ActionSave")), QString("F2")); // Ctrl+S is its second key
    QCOMPARE(menuKey(form->Action("ActionSaveAll")), QString("Ctrl+Shift+S"));
    QCOMPARE(form->Keyboard()->KeyStrokes().CommandOf(C | S | 'L'), quint16(ecLineSelect));
    // The open document's editor holds strokes of its own, which must follow the loaded layout.
    QCOMPARE(form->ActiveDocument()->TextBuffer()->KeyStrokes(), form->Keyboard()->KeyStrokes());
}

void TestQueltofrmKeys::defaultLayout_data()
{
    QTest::addColumn<bool>("withDocument");
    QTest::newRow("with a document") << true;
    QTest::newRow("without a document: nothing, no question") << false;
}

void TestQueltofrmKeys::defaultLayout()
{
    QFETCH(bool, withDocument);
    THauptForm *form = m_program->Start();
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    TMDIForm *doc = form->ActiveDocument();
    QVERIFY(doc);
    // A layout where "Save file" holds the key of a document command and Home runs nothing.
    QAction *save = form->Action("ActionSave");
    // Takes the first matching command that has a key, so docKey is not 0 and can clash with "Save
    // file".
    QAction *docAction = nullptr;
    for (QAction *a : doc->ActionList())
        if (QueltoAction::Tag(a) > 1001 && QueltoAction::ShortCut(a) != 0) {
            docAction = a;
            break;
        }
    QVERIFY(docAction);
    const quint16 docKey = QueltoAction::ShortCut(docAction);
    TSynEditKeyStrokes &ks = form->Keyboard()->KeyStrokes();
    // ks is a reference, so this edits the window's own table without the dialog. UpdateKeyStrokes
    // then has to bring the action texts in line, which the next check confirms.
    ks[ks.FindCommand(quint16(QueltoAction::Tag(save)))].SetShortCut(docKey);
    ks[ks.FindCommand(ecLineStart)].SetShortCut(0);
    KeyLayout::UpdateKeyStrokes(ks, form->Actions());
    QCOMPARE(menuKey(save), SynKeys::ShortCutToText(docKey));
    const TSynEditKeyStrokes before = ks;
    if (!withDocument) {
        QVERIFY(form->CloseAllDocuments(false));
        QVERIFY(!form->ActiveDocument());
    }
    TEditorDialogAnswer answers;
    answers.Queue(6);
    form->Action("ActionDefaultKeys")->trigger();
    if (!withDocument) {
        QVERIFY(answers.Texts().isEmpty());
        QCOMPARE(ks, before);
        // The checks below use doc and docAction, both taken from the document closed above, so
        // this row must stop here.
        return;
    }
    QCOMPARE(answers.Texts(), QStringList{"Reset keyboard layout to default?"});
    QCOMPARE(ks.CommandOf(VK::Home), quint16(ecLineStart));
    // The key runs the document's command now, and no menu shows it at "Save file".
    QCOMPARE(ks.CommandOf(docKey), quint16(QueltoAction::Tag(docAction)));
    QCOMPARE(menuKey(save), QString());
    QCOMPARE(menuKey(docAction), SynKeys::ShortCutToText(docKey));
    QCOMPARE(doc->TextBuffer()->KeyStrokes(), ks);
}

QTEST_MAIN(TestQueltofrmKeys)
#include "tst_QueltofrmKeys.moc"
