/*
 * Checks the panel above the documents and the text macros kept on its page, in a started main
 * window: opening and sizing the panel, the macro commands, and the macro file across restarts.
 * Each test gets a fresh folder and program. Questions are modal and block the call that raises
 * them, so their answers are set up before the action is triggered. Macro texts are stored with CR
 * LF, while the preview reads them back with LF. Within a test the steps build on each other: list
 * rows, texts and the panel state carry over from one to the next.
 */
#include "editor/MacroPage.h"
#include "editor/Queltofrm.h"
#include "editor/QueltofrmMacros.h"
#include "editor/QueltofrmKeys.h"
#include "editor/StartScreen.h"
#include "editor/UpperPanel.h"
#include "foundation/PathUtils.h"
#include "foundation/dialogs/InpText.h"
#include "platform/SynEdit.h"
#include "support/DialogsTestSupport.h"
#include "support/EditorDialogAnswer.h"
#include "support/TestProgram.h"
#include "support/TestSupport.h"
#include "support/TransferDialogDriver.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolBar>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <sys/stat.h>

namespace {
// Answers the next description question with `text` typed into its field.
// `then` runs before OK is pressed (to queue the answer of a question that follows).
// typed: by key presses (the field completes a known description); else set as a whole.
void answerDescription(const QString &text, QString *title = nullptr, QString *initial = nullptr,
                       const std::function<void()> &then = {}, bool typed = true)
{
    // The values are captured by copy because the lambda runs after this function has returned.
    // The strings behind title and initial belong to the caller and must live until the dialog has
    // been answered.
    TransferDialogDriver::OnNextModal([text, title, initial, then, typed](QWidget *modal) {
        auto *dlg = qobject_cast<TInputTextDialog *>(modal);
        QVERIFY2(dlg, modal->metaObject()->className());
        if (title)
            *title = dlg->windowTitle();
        if (initial)
            *initial = dlg->TextFeld->currentText();
        // The field may open with a text in it, as when renaming. Clearing it first keeps the new
        // text from being added to the old one.
        dlg->TextFeld->lineEdit()->selectAll();
        QTest::keyClick(dlg->TextFeld->lineEdit(), Qt::Key_Delete);
        if (typed)
            QTest::keyClicks(dlg->TextFeld->lineEdit(), text);
        else
            dlg->TextFeld->setEditText(text);
        // The click on OK does not return while a follow-up question is open, so that question's
        // answer has to be armed before it.
        if (then)
            then();
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("OKBtn")), Qt::LeftButton);
    }, QApplication::activeModalWidget());
}

// Keeps the list order, so a comparison with the result checks the order of the macros as well as
// their names.
QStringList descriptions(const TMacroPage *page)
{
    QStringList out;
    for (const TMacro &m : page->Macros())
        out << m.Description;
    return out;
}

void selectAllAndPress(TSynEdit *ed, Qt::Key key, Qt::KeyboardModifiers mods)
{
    ed->SelectAll();
    ed->setFocus();
    QTest::keyClick(ed->EditorWidget(), key, mods);
}
} // namespace

// The upper panel of the main window and its macro page.
class TestQueltofrmMacros : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void macroPageStartsHidden();
    void toggleOpensAndCloses();
    void splitBarDragsHeight();
    void linkedPageTakesPanel();
    void editorPreferencesMenu();
    void macroCommandsInKeyTable_data();
    void macroCommandsInKeyTable();
    void macroPageAcrossRestart();
    void newMacroEdgeCases();
    void editStoresOnLeaving();
    void noMacroFileWhenSettingsFail();
    void macroFileErrorKeepsAFolderWithABar();
    void allSixButtonsAtTheDefaultWidth();
    void togglePlaces();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // Works in m_dir and is therefore declared after it: members are destroyed in reverse order.
    std::unique_ptr<TTestProgram> m_program;
};

void TestQueltofrmMacros::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_program = std::make_unique<TTestProgram>(*m_dir);
}

void TestQueltofrmMacros::cleanup()
{
    // Closing writes the settings and macro files, so the program must end while its folder still
    // exists.
    m_program.reset();
    m_dir.reset();
}

void TestQueltofrmMacros::macroPageStartsHidden()
{
    THauptForm *form = m_program->Start();
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QCOMPARE(form->UpperPanel()->PagesHeight(), 0);
    QVERIFY(!form->UpperPanel()->isVisible());
    // The macro page is already the current page while the panel is closed; closed means a height
    // of 0 and a hidden panel, not a missing page.
    QCOMPARE(form->UpperPanel()->CurrentPage(), form->Macros()->MacroPage());
    QCOMPARE(form->Macros()->MacroButton()->property("glyph").toString(), QString("DOWN"));
    QVERIFY(!form->Action("ActionShowMacros")->isChecked());
    QVERIFY(form->Macros()->MacroPage()->MinListWidth() > 6 * 16);
    QVERIFY(form->Settings().Form.MacroSplit >= form->Macros()->MacroPage()->MinListWidth());
}

void TestQueltofrmMacros::toggleOpensAndCloses()
{
    THauptForm *form = m_program->Start();
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    // EditSplit is the height the panel takes when it opens. Setting it by hand shows that the
    // toggle reads the stored value.
    form->Settings().Form.EditSplit = 160;
    QTest::mouseClick(form->Macros()->MacroButton(), Qt::LeftButton);
    QCOMPARE(form->UpperPanel()->PagesHeight(), 160);
    QVERIFY(form->UpperPanel()->isVisible());
    QCOMPARE(form->Macros()->MacroButton()->property("glyph").toString(), QString("UP"));
    QVERIFY(form->Action("ActionShowMacros")->isChecked());
    // Closing ends an edit of the macro text.
    form->Macros()->MacroPage()->Preview()->setReadOnly(false);
    // Opened by the button and closed by the action: both must work on the same state, and the
    // glyph and the check mark must follow either way.
    form->Action("ActionShowMacros")->trigger();
    QCOMPARE(form->UpperPanel()->PagesHeight(), 0);
    QVERIFY(form->Macros()->MacroPage()->Preview()->isReadOnly());
    QCOMPARE(form->Macros()->MacroButton()->property("glyph").toString(), QString("DOWN"));
}

void TestQueltofrmMacros::splitBarDragsHeight()
{
    THauptForm *form = m_program->Start();
    QVERIFY(form);
    form->resize(900, 700);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    form->Settings().Form.EditSplit = 150;
    form->Macros()->ShowMacroPanel(true);
    QWidget *bar = form->UpperPanel()->SplitBar();
    QTRY_VERIFY(bar->isVisible());
    // The press at y 1 and the release at y 41 make a drag of 40 down, so the height goes from 150
    // to 190. The live height and the stored setting must both take the new value.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(5, 1));
    QTest::mouseMove(bar, QPoint(5, 41));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(5, 41));
    QCOMPARE(form->UpperPanel()->PagesHeight(), 190);
    QCOMPARE(form->Settings().Form.EditSplit, 190);
    // Dragged up past the least height it stays at that height.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(5, 1));
    // This drag goes 301 up from a height of 190, which would give -111 without the lower limit.
    QTest::mouseMove(bar, QPoint(5, -300));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(5, -300));
    QCOMPARE(form->Settings().Form.EditSplit, TUpperPanel::MinDragHeight);
}

void TestQueltofrmMacros::linkedPageTakesPanel()
{
    THauptForm *form = m_program->Start();
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    form->Settings().Form.EditSplit = 140;
    // addTab makes the tab widget the parent of the page, so it is not deleted here.
    auto *leftPage = new QWidget;
    form->LeftPages()->addTab(leftPage, QStringLiteral("Other"));
    auto *results = new QLabel(QStringLiteral("results"));
    // Ties the label to the left page: while that page is current, the label fills the upper panel
    // at the stored height, even though the macro page is closed. The macro toggle is disabled for
    // that time, as it has no page to act on.
    form->LinkUpperPage(leftPage, results);
    form->LeftPages()->setCurrentWidget(leftPage);
    QCOMPARE(form->UpperPanel()->CurrentPage(), results);
    QCOMPARE(form->UpperPanel()->PagesHeight(), 140);
    QVERIFY(!form->Macros()->MacroButton()->isEnabled());
    QVERIFY(!form->Action("ActionShowMacros")->isEnabled());
    // Back on the first page: the macro page as the toggle left it (closed).
    form->LeftPages()->setCurrentIndex(0);
    QCOMPARE(form->UpperPanel()->CurrentPage(), form->Macros()->MacroPage());
    QCOMPARE(form->UpperPanel()->PagesHeight(), 0);
    QVERIFY(form->Macros()->MacroButton()->isEnabled());
    QVERIFY(form->Action("ActionShowMacros")->isEnabled());
    // The same way there and back with the macro page open: this time the return must bring back
    // the height of 140 and not 0, so the toggle's state is remembered in both cases.
    form->Macros()->ShowMacroPanel(true);
    form->LeftPages()->setCurrentWidget(leftPage);
    form->LeftPages()->setCurrentIndex(0);
    QCOMPARE(form->UpperPanel()->PagesHeight(), 140);
    QCOMPARE(form->Macros()->MacroButton()->property("glyph").toString(), QString("UP"));
}

void TestQueltofrmMacros::editorPreferencesMenu()
{
    THauptForm *form = m_program->Start();
    QVERIFY(form);
    QMenu *editor = form->EditorPrefMenu();
    QVERIFY(editor);
    QCOMPARE(editor->title(), QString("&Editor"));
    const QList<QAction *> prefs = form->findChild<QMenu *>(QStringLiteral("mnPreferences"))->actions();
    // A submenu stands in its parent's action list as its menuAction, so that is what has to be
    // compared.
    QCOMPARE(prefs.value(0), editor->menuAction());
}

// Each row ties an action to its command number, its name in the key table and its default key. An
// empty key means the command has a stroke entry without a key.
void TestQueltofrmMacros::macroCommandsInKeyTable_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("key");
    QTest::newRow("new") << "ActionMacroNew" << 3010 << "Save selected text as macro" << "Ctrl+Alt+M";
    QTest::newRow("delete") << "ActionMacroDelete" << 3011 << "Delete text macro" << "";
    QTest::newRow("insert") << "ActionMacroInsert" << 3012 << "Insert text macro to document" << "Ctrl+Shift+M";
    QTest::newRow("up") << "ActionMacroUp" << 3013 << "Move text macro up in list" << "";
    QTest::newRow("down") << "ActionMacroDown" << 3014 << "Move text macro down in list" << "";
    QTest::newRow("rename") << "ActionMacroRename" << 3015 << "Rename text macro" << "";
    QTest::newRow("replace") << "ActionMacroReplace" << 3016 << "Replace text macro with selection" << "";
    QTest::newRow("edit") << "ActionMacroEdit" << 3017 << "Enable text macro editing" << "";
}

void TestQueltofrmMacros::macroCommandsInKeyTable()
{
    QFETCH(QString, action);
    QFETCH(int, tag);
    QFETCH(QString, hint);
    QFETCH(QString, key);
    THauptForm *form = m_program->Start();
    QVERIFY(form);
    QAction *a = form->Action(action);
    QVERIFY(a);
    QCOMPARE(QueltoAction::Tag(a), tag);
    int category = -1;
    QString name;
    // The call fills category and name through its arguments. The name must equal the hint column,
    // so the key table lists the command under that text.
    QVERIFY(QueltoCommands().FindCommandCategory(tag, category, name));
    QCOMPARE(QueltoCommands().CategoryName(category), QString("Macros"));
    QCOMPARE(name, hint);
    const int stroke = form->Keyboard()->KeyStrokes().FindCommand(quint16(tag));
    // An entry is required for commands without a default key too; their short cut then turns into
    // an empty text.
    QVERIFY(stroke >= 0);
    QCOMPARE(SynKeys::ShortCutToText(form->Keyboard()->KeyStrokes()[stroke].ShortCut()), key);
}

void TestQueltofrmMacros::macroPageAcrossRestart()
{
    // The file has bare LF line ends on purpose: the first macro made from it shows the change to
    // CR LF.
    const QString lfFile = m_program->WebFile(QStringLiteral("lf.css"), "#nav {\n  color: red;\n}\n");
    THauptForm *form = m_program->Start({lfFile});
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    form->Macros()->ShowMacroPanel(true);
    TMacroPage *page = form->Macros()->MacroPage();
    QListWidget *list = page->MacroList();
    TMDIForm *lfDoc = form->ActiveDocument();
    QVERIFY(lfDoc);
    QCOMPARE(lfDoc->TextName(), lfFile);
    TSynEdit *lfEd = lfDoc->TextBuffer();

    // Ctrl+Alt+M makes a macro of the selection, kept with CR LF.
    QString title;
    // Has to come before the key press, which does not return until the description dialog is
    // closed.
    answerDescription(QStringLiteral("Nav style"), &title);
    selectAllAndPress(lfEd, Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(title, QString("New text macro"));
    QCOMPARE(page->Macros(), (QList<TMacro>{{"Nav style", "#nav {\r\n  color: red;\r\n}\r\n"}}));
    QCOMPARE(list->currentRow(), 0);
    // The stored text has CR LF, but toPlainText of the preview gives LF for each line end.
    QCOMPARE(page->Preview()->toPlainText(), QString("#nav {\n  color: red;\n}\n"));
    lfEd->SetBlock({1, 2}, {8, 2});
    answerDescription(QStringLiteral("Colour"));
    QTest::mouseClick(page->ToolBar()->widgetForAction(form->Action("ActionMacroNew")), Qt::LeftButton);
    QCOMPARE(descriptions(page), (QStringList{"Nav style", "Colour"}));

    // Ctrl+Shift+M inserts with the document's own line ends.
    TMDIForm *crlfDoc = form->NewDocument(ftText, false);
    TSynEdit *crlfEd = crlfDoc->TextBuffer();
    // Insert takes the macro of the current row, so the row is set and not left to what the last
    // step selected.
    list->setCurrentRow(0);
    crlfEd->setFocus();
    QTest::keyClick(crlfEd->EditorWidget(), Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(crlfEd->Text(), QString("#nav {\r\n  color: red;\r\n}\r\n"));
    // A double-click inserts into the active document at the caret.
    crlfEd->SetText(QStringLiteral("[]"));
    crlfEd->SetCaretXY({2, 1});
    QListWidgetItem *colour = list->item(1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(colour).center());
    // The single click before must select the row without inserting; only the double-click may
    // change the text.
    QCOMPARE(crlfEd->Text(), QString("[]"));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(colour).center());
    QCOMPARE(crlfEd->Text(), QString("[  color]"));

    // Rename, move, delete.
    list->setCurrentRow(1);
    QString initial;
    answerDescription(QStringLiteral("Text colour"), &title, &initial);
    form->Action("ActionMacroRename")->trigger();
    QCOMPARE(title, QString("Rename text macro"));
    QCOMPARE(initial, QString("Colour"));
    // Row 1 moves to row 0 and the selection goes with it. The second click on Up finds the macro
    // at the top and must change nothing; Down then restores the order.
    QTest::mouseClick(page->UpButton(), Qt::LeftButton);
    QCOMPARE(descriptions(page), (QStringList{"Text colour", "Nav style"}));
    QCOMPARE(list->currentRow(), 0);
    QTest::mouseClick(page->UpButton(), Qt::LeftButton);
    QCOMPARE(list->currentRow(), 0);
    QTest::mouseClick(page->DownButton(), Qt::LeftButton);
    QCOMPARE(descriptions(page), (QStringList{"Nav style", "Text colour"}));
    lfEd->SetText(QStringLiteral("gone"));
    // The new document became the active one, and the macro commands work on the active document,
    // so the LF file has to be brought back first.
    form->ActivateWindow(form->WindowIndexOf(lfFile));
    lfEd->SelectAll();
    answerDescription(QStringLiteral("Spare"));
    form->Action("ActionMacroNew")->trigger();
    {
        // The block limits the answer object to the one question about deleting.
        TEditorDialogAnswer answers;
        answers.Queue(6);
        form->Action("ActionMacroDelete")->trigger();
        QCOMPARE(answers.Texts(), QStringList{"Delete text macro \"Spare\"?"});
    }
    QCOMPARE(descriptions(page), (QStringList{"Nav style", "Text colour"}));
    // "Spare" stood in row 2, the last one, so the selection falls back to the row before it.
    QCOMPARE(list->currentRow(), 1);

    // The list comes back at the next start as it was left.
    const QList<TMacro> left = page->Macros();
    // A copy of the list was taken just before, because page and list belong to the first window
    // and are not to be used after this start.
    form = m_program->Start();
    QVERIFY(form);
    QCOMPARE(form->Macros()->MacroPage()->Macros(), left);
    // The macros come back, but not the selected row: it was 1 at the end of the first run and is
    // 0 now.
    QCOMPARE(form->Macros()->MacroPage()->MacroList()->currentRow(), 0);
    // The file starts with a UTF-8 byte order mark. A line with one "#" opens a macro and carries
    // its description; a text line that itself starts with "#" is written with a second one, so
    // "#nav {" becomes "##nav {". CR LF follows each text, which is why the first one, already
    // ending in CR LF, leaves an empty line.
    QCOMPARE(TestSupport::readAll(form->Macros()->MacroFileName()),
             QByteArray("\xEF\xBB\xBF#Nav style\r\n##nav {\r\n  color: red;\r\n}\r\n\r\n#Text colour\r\n  color\r\n"));
    QCOMPARE(form->Macros()->MacroPage()->Preview()->font().family(), form->EditorProps(ftHtml).Font.family());
}

void TestQueltofrmMacros::newMacroEdgeCases()
{
    THauptForm *form = m_program->Start();
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    TMacroPage *page = form->Macros()->MacroPage();
    TSynEdit *ed = form->ActiveDocument()->TextBuffer();
    ed->SetText(QStringLiteral("first"));
    ed->SelectAll();
    answerDescription(QStringLiteral("Greeting"));
    form->Action("ActionMacroNew")->trigger();
    // Differs in case only: asked to replace; Yes takes the new text and description.
    ed->SetText(QStringLiteral("second"));
    ed->SelectAll();
    QString question;
    // The answer is armed from inside the description dialog, since the question about replacing
    // comes up only when OK is pressed there. The entry is set as a whole, not typed.
    answerDescription(QStringLiteral("GREETING"), nullptr, nullptr,
                      [&question] { DialogsTestSupport::answerNextMessage(&question, true); }, false);
    form->Action("ActionMacroNew")->trigger();
    // (the field may complete the entry to the known description)
    QCOMPARE(question.toLower(), QString("replace text macro \"greeting\"?"));
    QCOMPARE(page->Count(), 1);
    QCOMPARE(page->Macros().value(0).Text, QString("second"));
    // Completion may have changed the case of the description, so the later messages are compared
    // with the name as it was really stored.
    const QString name = page->Macros().value(0).Description;
    QCOMPARE(name.toLower(), QString("greeting"));
    // A blank description is refused with a message.
    QString refused;
    answerDescription(QStringLiteral("   "), nullptr, nullptr,
                      [&refused] { DialogsTestSupport::answerNextMessage(&refused, true); });
    form->Action("ActionMacroNew")->trigger();
    QCOMPARE(refused, QString("A text macro needs a description!"));
    QCOMPARE(page->Count(), 1);
    // Replace with No keeps the text; with Yes takes the selection.
    ed->SetText(QStringLiteral("third"));
    ed->SelectAll();
    {
        TEditorDialogAnswer answers;
        // The answers are used in this order: the first trigger gets No and leaves "second", the
        // next gets Yes and stores "third".
        answers.Queue(7);
        answers.Queue(6);
        form->Action("ActionMacroReplace")->trigger();
        QCOMPARE(page->Macros().value(0).Text, QString("second"));
        form->Action("ActionMacroReplace")->trigger();
        QCOMPARE(answers.Texts().value(1), QString("Replace text macro \"%1\"?").arg(name));
    }
    QCOMPARE(page->Macros().value(0).Text, QString("third"));
    // Rename to blanks is refused.
    refused.clear();
    answerDescription(QStringLiteral(" "), nullptr, nullptr,
                      [&refused] { DialogsTestSupport::answerNextMessage(&refused, true); });
    form->Action("ActionMacroRename")->trigger();
    QCOMPARE(refused, QString("A text macro needs a description!"));
    QCOMPARE(descriptions(page), QStringList{name});
    // Nothing selected, or no document: New and Insert do nothing.
    ed->ClearSelection();
    // No answer is queued for this command or for Insert below, so both must return without
    // opening a dialog.
    form->Action("ActionMacroNew")->trigger();
    QVERIFY(form->CloseAllDocuments(false));
    form->Action("ActionMacroInsert")->trigger();
    QCOMPARE(page->Count(), 1);
}

void TestQueltofrmMacros::editStoresOnLeaving()
{
    THauptForm *form = m_program->Start();
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    form->activateWindow();
    // Keyboard focus needs an active window, and this test depends on the preview gaining and
    // losing focus.
    QVERIFY(QTest::qWaitForWindowActive(form));
    form->Macros()->ShowMacroPanel(true);
    TMacroPage *page = form->Macros()->MacroPage();
    TSynEdit *ed = form->ActiveDocument()->TextBuffer();
    ed->SetText(QStringLiteral("abc"));
    ed->SelectAll();
    answerDescription(QStringLiteral("M"));
    form->Action("ActionMacroNew")->trigger();
    // The offscreen platform activates no window after a dialog.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    QAction *edit = form->Action("ActionMacroEdit");
    QTest::mouseClick(page->ToolBar()->widgetForAction(edit), Qt::LeftButton);
    QVERIFY(edit->isChecked());
    QVERIFY(!page->Preview()->isReadOnly());
    QTRY_VERIFY(page->Preview()->hasFocus());
    // The caret goes to the end first, so Return and "def" follow "abc". The new line is then
    // stored as CR LF.
    QTest::keyClick(page->Preview(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(page->Preview(), Qt::Key_Return);
    QTest::keyClicks(page->Preview(), QStringLiteral("def"));
    // Leaving the field stores the edit and releases the button.
    page->MacroList()->setFocus();
    QTRY_VERIFY(!edit->isChecked());
    QVERIFY(page->Preview()->isReadOnly());
    QCOMPARE(page->Macros().value(0).Text, QString("abc\r\ndef"));
    // An emptied text is not stored.
    edit->trigger();
    page->Preview()->selectAll();
    QTest::keyClick(page->Preview(), Qt::Key_Delete);
    // The first trigger began the edit and this one ends it. The emptied preview must go back to
    // the stored text, or it would show something the list does not hold.
    edit->trigger();
    QCOMPARE(page->Macros().value(0).Text, QString("abc\r\ndef"));
    QCOMPARE(page->Preview()->toPlainText(), QString("abc\ndef"));
    // So does the main window's deactivation.
    edit->trigger();
    QTRY_VERIFY(page->Preview()->hasFocus());
    QTest::keyClicks(page->Preview(), QStringLiteral("?"));
    // A second top-level window takes the activation away from the main window.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QTRY_VERIFY(!edit->isChecked());
    // Where the caret stood when the edit began is not set here, so the check asks only whether
    // the character was stored, not where.
    QVERIFY(page->Macros().value(0).Text.contains(u'?'));
    other.close();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    // Closing the page ends an edit too.
    edit->trigger();
    QTest::keyClicks(page->Preview(), QStringLiteral("!"));
    // The panel is closed with the edit still on: the typed character must be stored first, and
    // the button released.
    form->Macros()->ShowMacroPanel(false);
    QVERIFY(!edit->isChecked());
    QVERIFY(page->Macros().value(0).Text.contains(u'!'));
}

void TestQueltofrmMacros::noMacroFileWhenSettingsFail()
{
    THauptForm *form = m_program->Start();
    QVERIFY(form);
    TSynEdit *ed = form->ActiveDocument()->TextBuffer();
    ed->SetText(QStringLiteral("kept"));
    ed->SelectAll();
    answerDescription(QStringLiteral("K"));
    form->Action("ActionMacroNew")->trigger();
    const QString mac = form->Macros()->MacroFileName();
    // A new macro is kept at once (a crash would lose it otherwise).
    const QByteArray written = TestSupport::readAll(mac);
    QVERIFY(written.contains("kept"));
    // Gives the file's inode number, or 0 if the file cannot be found. A rewrite with the same
    // bytes would escape a comparison of the contents, but not this one.
    auto inodeOf = [](const QString &name) {
        struct stat st {};
        return ::stat(QFile::encodeName(name).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
    };
    const quint64 inode = inodeOf(mac);
    // The settings file cannot be replaced: a folder stands in its place.
    QVERIFY(QFile::remove(m_program->IniFile()));
    QVERIFY(QDir().mkpath(m_program->IniFile() + QStringLiteral("/x")));
    TEditorDialogAnswer answers;
    m_program->Stop();
    // The failed settings file must be reported once, with no further message for the macro or key
    // file.
    QCOMPARE(answers.Texts().size(), 1);
    // Not written again at the end (every write replaces the file, a new inode).
    QCOMPARE(inodeOf(mac), inode);
    QCOMPARE(TestSupport::readAll(mac), written);
    // The key layout file is left out as well when the settings could not be written.
    QVERIFY(!QFileInfo::exists(ChangeExt(m_program->IniFile(), QStringLiteral("key"))));
}

// The page opened at its default list width: all six macro buttons stand in the tool bar, none
// in its overflow menu.
void TestQueltofrmMacros::allSixButtonsAtTheDefaultWidth()
{
    THauptForm *form = m_program->Start();
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    form->Action("ActionShowMacros")->trigger();
    QVERIFY(form->UpperPanel()->isVisible());
    auto *bar = form->Macros()->MacroPage()->findChild<QToolBar *>(QStringLiteral("tbMacros"));
    QVERIFY(bar);
    QCOMPARE(bar->actions().size(), 6);
    // The tool bar lays out its buttons after the panel has opened, so the test waits for the
    // first one before it looks at the rest.
    QTRY_VERIFY(bar->widgetForAction(bar->actions().first())->isVisible());
    // Collects the texts of the buttons out of sight, so a failure names them.
    QStringList hidden;
    for (QAction *a : bar->actions())
        if (!bar->widgetForAction(a) || !bar->widgetForAction(a)->isVisible())
            hidden << a->text();
    QCOMPARE(hidden, QStringList());
    // This is the object name Qt gives the overflow button of a tool bar; it may be missing or
    // hidden.
    const auto *extension = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
    QVERIFY(!extension || !extension->isVisible());
}

// The settings live in a folder "a|b...": the error names the whole macro file, the "|" is no
// caption mark.
void TestQueltofrmMacros::macroFileErrorKeepsAFolderWithABar()
{
    // init() has already set up a program in an ordinary folder. It goes before its folder is
    // replaced, as in cleanup().
    m_program.reset();
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/a|b-XXXXXX"));
    QVERIFY(m_dir->isValid());
    m_program = std::make_unique<TTestProgram>(*m_dir);
    // The expected name has to be worked out from the settings file, since there is no window to
    // ask before the start: same folder, same base name, ending "mac".
    const QString mac = QFileInfo(m_program->IniFile()).path() + u'/'
                        + QFileInfo(m_program->IniFile()).completeBaseName() + QStringLiteral(".mac");
    QVERIFY(QDir().mkpath(mac)); // a folder cannot be read as the macro file
    // The guard runs when the test function is left, also after a failed check, and so before
    // cleanup() ends the program.
    const auto removeFolder = qScopeGuard([&] { QDir(mac).removeRecursively(); }); // the end writes it again
    TEditorDialogAnswer answers;
    // Queued before the start because the reading error is reported while Start() is still
    // running.
    answers.Queue(1);
    THauptForm *form = m_program->Start();
    QVERIFY(form);
    QCOMPARE(form->Macros()->MacroFileName(), mac);
    QCOMPARE(answers.Texts().size(), 1);
    QVERIFY2(answers.Texts().at(0).startsWith(QStringLiteral("Error reading \"") + mac + u'"'),
             qPrintable(answers.Texts().at(0)));
}

// The macro toggle's places: the end of the view menu after a separator, the button right of
// "Select document" above the documents and after it in the tab order.
void TestQueltofrmMacros::togglePlaces()
{
    THauptForm *form = m_program->Start();
    QVERIFY(form);
    auto *view = form->findChild<QMenu *>(QStringLiteral("mnView"));
    QVERIFY(view);
    QStringList items;
    for (const QAction *a : view->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    QCOMPARE(items, (QStringList{"ActionPreview", "ActionExtPreview", "ActionReference", "ActionHelp", "-",
                                 "ActionShowMacros"}));
    const QList<QAction *> menus = form->menuBar()->actions();
    const auto *prefs = form->findChild<QMenu *>(QStringLiteral("mnPreferences"));
    QVERIFY(prefs);
    // Preferences must stand directly after the view menu in the menu bar.
    QCOMPARE(menus.indexOf(view->menuAction()) + 1, menus.indexOf(prefs->menuAction()));

    auto *row = form->findChild<QWidget *>(QStringLiteral("ViewPanel"));
    QVERIFY(row);
    QToolButton *button = form->Macros()->MacroButton();
    QCOMPARE(button->parentWidget(), row);
    QCOMPARE(row->layout()->count(), 2);
    // The row holds just two items, so index 1 puts the toggle after "Select document" at index 0.
    QCOMPARE(row->layout()->indexOf(button), 1);
    auto *selectDoc = qobject_cast<QToolButton *>(row->layout()->itemAt(0)->widget());
    QVERIFY(selectDoc);
    QCOMPARE(selectDoc->defaultAction(), form->Action("ActionSelectDoc"));
    // The tab order is separate from the layout order, so it is checked on its own.
    QCOMPARE(selectDoc->nextInFocusChain(), button);
}

QTEST_MAIN(TestQueltofrmMacros)
#include "tst_QueltofrmMacros.moc"
