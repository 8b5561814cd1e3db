/*
 * Tests the keyboard layout code from the stroke table up to the dialogs that edit it. The first
 * tests work without widgets: they fill a TSynEditKeyStrokes from defaults and action lists, look
 * keys and commands up in it, and send it through a key file. The dialog tests run TKeyboardDialog
 * modally on a small fixed table, with callbacks queued beforehand to press its buttons and answer
 * its questions, and then check what came back into the caller's table. The last tests cover the
 * sortable key overview and the field that reads a key press. Most tests build their own tables,
 * so they don't depend on run order; the exception is the shared command catalogue, which
 * registerFileCategory extends once.
 */
#include "editor/HtmlEdKeyDlg.h"

#include "support/DialogsTestSupport.h"
#include "support/ScriptedPrompts.h"
#include "support/TestSupport.h"
#include "support/TransferDialogDriver.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {
// Modifier bits to be OR-ed with a character or a VK code into one 16-bit shortcut, as in C | S |
// 'L' for Ctrl+Shift+L. Zero stands for "no key" throughout these tests.
constexpr quint16 C = scCtrl, S = scShift;

// An action list together with the owner of its actions. Members are destroyed in reverse order,
// so the list goes first and the owner then deletes the actions through Qt's parent relation.
struct Actions {
    QObject owner;
    TActionList list;
    QAction *add(int tag, quint16 sc, const QString &cat, const QString &hint)
    {
        auto *a = new QAction(hint, &owner);
        QueltoAction::Setup(a, tag, sc, cat, hint);
        list.append(a);
        return a;
    }
};
} // namespace

// Qt Test runs each private slot as a test function. A slot ending in _data isn't run by itself:
// it supplies the rows for the slot of the same name, which reads them with QFETCH.
class tst_HtmlEdKeyDlg : public QObject
{
    Q_OBJECT
private slots:
    void catalogueStartsWithEditorCommands();
    void defaultEditorKeys();
    void laterActionWinsKey_data();
    void laterActionWinsKey();
    void tag1001IsNoCommand();
    void registerActionCommandsByCategory();
    void addMissingCommands();
    void updateKeyStrokesTakesFirstStroke();
    void shortCutIndexFollowsKeyChanges();
    void keyFileRoundTrip();
    void keyFileSizeRule_data();
    void keyFileSizeRule();
    void keyFileLayout();
    void defaultsLeaveSharedKeyOffLowerCase();
    void dialogCategoryChange();
    void dialogChangeCode_data();
    void dialogChangeCode();
    void dialogDeleteCode();
    void dialogLoad_data();
    void dialogLoad();
    void dialogSaveBytes();
    void dialogSaveFailureNamesTheFileOnce();
    void dialogOkAgainstCancel_data();
    void dialogOkAgainstCancel();
    void overviewSorting();
    void hotKeyFieldReadsLikeDispatch_data();
    void hotKeyFieldReadsLikeDispatch();
};

namespace {

// Commands of a small table for the dialog tests (one action category "File").
TSynEditKeyStrokes dialogTable()
{
    // The order matters, since tests compare the rows in table order. Five strokes belong to the
    // Editor category and 1002 to "File", so the dialog first lists five rows although the table
    // holds six strokes.
    TSynEditKeyStrokes ks;
    ks.Add(ecLeft, VK::Left);
    ks.Add(ecLineSelect, C | S | 'L');
    ks.Add(ecLowerCase, C | S | 'L'); // a key file of older defaults: two holders
    ks.Add(ecUpperCase, C | S | 'U');
    ks.Add(ecSelWord, 0);
    ks.Add(1002, C | 'S');
    return ks;
}

void registerFileCategory()
{
    // QueltoCommands() is shared by the tests in this process, and more than one test needs the
    // "File" category. The flag makes the registration happen once, whichever of them runs first.
    static bool done = false;
    if (done)
        return;
    done = true;
    QueltoCommands().AddCommand(QStringLiteral("File"), QStringLiteral("Save file"), 1002);
    QueltoCommands().AddCommand(QStringLiteral("File"), QStringLiteral("Open file"), 1003);
}

QTreeWidgetItem *rowNamed(QTreeWidget *list, const QString &name)
{
    const QList<QTreeWidgetItem *> found = list->findItems(name, Qt::MatchExactly, 0);
    // value(0) yields a null pointer when no row has exactly this name in its first column,
    // instead of asserting as at(0) would.
    return found.value(0);
}

void clickRow(QTreeWidget *list, QTreeWidgetItem *item)
{
    // The click goes to viewport coordinates, so the row has to be scrolled into view first;
    // otherwise its rectangle may lie outside the visible area and the click would miss it.
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

// Runs Execute with `steps` on the shown dialog, which then closes by OK or Cancel.
bool runDialog(TKeyboardDialog &dlg, TSynEditKeyStrokes &ks, const std::function<void()> &steps, bool ok = true)
{
    // The callback must be queued before Execute, which doesn't return until the dialog is closed.
    // A failing QVERIFY or QCOMPARE inside `steps` only leaves that lambda, so the closing click
    // still follows and the test doesn't hang in the modal loop.
    TransferDialogDriver::OnNextModal([&dlg, steps, ok](QWidget *) {
        steps();
        QTest::mouseClick(dlg.Button(ok ? QStringLiteral("btnOk") : QStringLiteral("btnCancel")), Qt::LeftButton);
    });
    return dlg.Execute(ks);
}

QString keyOf(const TSynEditKeyStrokes &ks, int command)
{
    // Keeps two cases apart: "missing" means that the table has no stroke for the command, while
    // an empty text means that the stroke is there but has no key.
    const int i = ks.FindCommand(quint16(command));
    return i < 0 ? QStringLiteral("missing") : SynKeys::ShortCutToText(ks[i].ShortCut());
}

} // namespace

void tst_HtmlEdKeyDlg::catalogueStartsWithEditorCommands()
{
    // A catalogue of its own rather than the shared one, so the counts below hold no matter which
    // categories other tests have registered.
    TQueltoCommands cmds;
    QCOMPARE(cmds.Count(), 1);
    QCOMPARE(cmds.CategoryName(0), QStringLiteral("Editor"));
    QCOMPARE(cmds.Category(0).Count(), 74);
    QCOMPARE(TQueltoCommands::EditorCommandCount(), 74);
    QCOMPARE(cmds.Category(0).Command(0).Value, 1);
    QCOMPARE(cmds.Category(0).Command(73).Value, 198);
    // The second argument limits the search to one category, while -1 searches them all. An
    // unknown command gives an empty name, and so does a known one looked up in the wrong
    // category, as 1003 in category 0 further down.
    QCOMPARE(cmds.GetCommandName(310, 0), QStringLiteral("To marker 9"));
    QCOMPARE(cmds.GetCommandName(360, -1), QStringLiteral("Set marker 9"));
    QCOMPARE(cmds.GetCommandName(9999, -1), QString());
    cmds.AddCommand(QStringLiteral("File"), QStringLiteral("Open file"), 1002);
    // Category names match without regard to case: "file" joins "File", which leaves two
    // categories rather than three.
    cmds.AddCommand(QStringLiteral("file"), QStringLiteral("Save file"), 1003);
    QCOMPARE(cmds.Count(), 2);
    int cat = -1;
    QString name;
    QVERIFY(cmds.FindCommandCategory(1003, cat, name));
    QCOMPARE(cat, 1);
    QCOMPARE(name, QStringLiteral("Save file"));
    QCOMPARE(cmds.GetCommandName(1003, 0), QString());
    // Registered again (a new window in another language): the newer name, no second entry.
    cmds.AddCommand(QStringLiteral("File"), QStringLiteral("Datei speichern"), 1003);
    QCOMPARE(cmds.Category(1).Count(), 2);
    QVERIFY(cmds.FindCommandCategory(1003, cat, name));
    QCOMPARE(name, QStringLiteral("Datei speichern"));
    // The renamed command also keeps its place: 1003 is still the second entry of its category.
    QCOMPARE(cmds.Category(1).Command(1).Value, 1003);
}

void tst_HtmlEdKeyDlg::defaultEditorKeys()
{
    TSynEditKeyStrokes ks;
    ks.SetDefaultEditorKeys();
    // This counts strokes, not commands, so it differs from the 74 commands of the catalogue.
    QCOMPARE(ks.Count(), 77);
    QCOMPARE(ks.CommandOf(C | 'N'), quint16(ecInsertLine));
    QCOMPARE(ks.CommandOf(S | VK::Delete), quint16(ecCut));
    // Row mode and "To lower case" share Ctrl+Shift+L: the first stroke wins.
    QCOMPARE(ks.CommandOf(C | S | 'L'), quint16(ecLineSelect));
    QCOMPARE(ks[ks.FindCommand(ecDeleteBOL)].ShortCut(), quint16(0));
    QCOMPARE(ks.CommandOf(C | S | '9'), quint16(ecSetMarker9));
    // The last stroke, index 76 of 77, pins the end of the default table.
    QCOMPARE(ks[76].Command, quint16(ecSelWord));
}

void tst_HtmlEdKeyDlg::laterActionWinsKey_data()
{
    // Each row names a key, the command that must answer to it once both action lists are applied,
    // and the number of strokes that may still carry it. That number is 1 in each row, because a
    // key taken over is removed from its former holders.
    QTest::addColumn<quint16>("key");
    QTest::addColumn<quint16>("winner");
    QTest::addColumn<int>("strokesWithKey");
    QTest::newRow("document action takes Ctrl+N from Insert line") << quint16(C | 'N') << quint16(4010) << 1;
    QTest::newRow("document action overrides main action") << quint16(VK::F1 + 1) << quint16(4011) << 1;
    QTest::newRow("key held by two default strokes") << quint16(C | S | 'L') << quint16(4012) << 1;
    QTest::newRow("main action takes Ctrl+S") << quint16(C | 'S') << quint16(1002) << 1;
}

void tst_HtmlEdKeyDlg::laterActionWinsKey()
{
    QFETCH(quint16, key);
    QFETCH(quint16, winner);
    QFETCH(int, strokesWithKey);
    Actions main, doc;
    main.add(1002, C | 'S', QStringLiteral("File"), QStringLiteral("Save"));
    main.add(1003, VK::F1 + 1, QStringLiteral("File"), QStringLiteral("Rename"));
    doc.add(4010, C | 'N', QStringLiteral("Insert"), QStringLiteral("New line"));
    doc.add(4011, VK::F1 + 1, QStringLiteral("Insert"), QStringLiteral("F2 thing"));
    doc.add(4012, C | S | 'L', QStringLiteral("Insert"), QStringLiteral("List"));
    TSynEditKeyStrokes ks;
    // The editor defaults come first, then the main actions, then the document actions, and a
    // later one takes the key. With F2, for example, 1003 from the main list gets it first and
    // then loses it to 4011 from the document list.
    KeyLayout::SetDefaultKeyStrokes(ks, main.list, doc.list);
    // Losing a key never removes a stroke, so the five actions simply add to the 77 defaults.
    QCOMPARE(ks.Count(), 77 + 5);
    QCOMPARE(ks.CommandOf(key), winner);
    int n = 0;
    // Counts the holders directly, because CommandOf returns a single command and can't show that
    // a second stroke still has the key.
    for (const TSynEditKeyStroke &s : ks.Items())
        n += s.ShortCut() == key;
    QCOMPARE(n, strokesWithKey);
    // The losers keep their command without a key.
    QVERIFY(ks.FindCommand(ecInsertLine) >= 0);
    // Holds for each data row, since action 4010 with Ctrl+N is in the document list every time.
    QCOMPARE(ks[ks.FindCommand(ecInsertLine)].ShortCut(), quint16(0));
}

void tst_HtmlEdKeyDlg::tag1001IsNoCommand()
{
    Actions main;
    // The only action in the list, so any effect of tag 1001 would show in the counts. Building
    // the defaults, registering commands and adding missing ones must all pass over it.
    main.add(1001, C | 'Q', QStringLiteral("File"), QStringLiteral("New HTML"));
    TSynEditKeyStrokes ks;
    KeyLayout::SetDefaultKeyStrokes(ks, main.list, {});
    QCOMPARE(ks.Count(), 77);
    TQueltoCommands cmds;
    KeyLayout::RegisterActionCommands(cmds, main.list);
    // Only "Editor" is there: a skipped action doesn't leave an empty "File" category behind
    // either.
    QCOMPARE(cmds.Count(), 1);
    KeyLayout::AddMissingActionCommands(ks, main.list);
    QCOMPARE(ks.Count(), 77);
}

void tst_HtmlEdKeyDlg::registerActionCommandsByCategory()
{
    Actions main, doc;
    main.add(1002, 0, QStringLiteral("File"), QStringLiteral("Save"));
    doc.add(4001, 0, QStringLiteral("Insert"), QStringLiteral("Bold"));
    // Comes from the second list and is spelled "file", yet it has to land in the category that
    // the first list created, at index 1.
    doc.add(4002, 0, QStringLiteral("file"), QStringLiteral("Print"));
    TQueltoCommands cmds;
    KeyLayout::RegisterActionCommands(cmds, main.list);
    KeyLayout::RegisterActionCommands(cmds, doc.list);
    QCOMPARE(cmds.Categories(), (QStringList{QStringLiteral("Editor"), QStringLiteral("File"),
                                             QStringLiteral("Insert")}));
    QCOMPARE(cmds.GetCommandName(4002, 1), QStringLiteral("Print"));
}

void tst_HtmlEdKeyDlg::addMissingCommands()
{
    Actions doc;
    doc.add(4001, C | 'B', QStringLiteral("Insert"), QStringLiteral("Bold"));
    doc.add(4002, C | 'A', QStringLiteral("Insert"), QStringLiteral("Anchor"));
    TSynEditKeyStrokes ks;
    // One editor command is already present, so completing the table adds the other 73 and gives
    // 74. The two actions then make 76.
    ks.Add(ecSelectAll, C | 'A');
    KeyLayout::AddMissingEditorCommands(ks);
    QCOMPARE(ks.Count(), 74);
    KeyLayout::AddMissingActionCommands(ks, doc.list);
    QCOMPARE(ks.Count(), 76);
    // A free key goes to the added action. When completing a table the existing holder wins, the
    // reverse of SetDefaultKeyStrokes, where the later action takes the key.
    QCOMPARE(ks.CommandOf(C | 'B'), quint16(4001));
    // The key is taken: the action's stroke stays without key.
    QCOMPARE(ks.CommandOf(C | 'A'), quint16(ecSelectAll));
    QCOMPARE(ks[ks.FindCommand(4002)].ShortCut(), quint16(0));
}

void tst_HtmlEdKeyDlg::updateKeyStrokesTakesFirstStroke()
{
    Actions doc;
    QAction *bold = doc.add(4001, C | 'B', QStringLiteral("Insert"), QStringLiteral("Bold"));
    QAction *other = doc.add(4003, C | 'K', QStringLiteral("Insert"), QStringLiteral("Other"));
    TSynEditKeyStrokes ks;
    // Two strokes for one command. The first decides even though it has no key: Ctrl+J from the
    // second is ignored, and the action loses the Ctrl+B it started with.
    ks.Add(4001, 0);
    ks.Add(4001, C | 'J');
    KeyLayout::UpdateKeyStrokes(ks, doc.list);
    QCOMPARE(QueltoAction::ShortCut(bold), quint16(0));
    // The table has no stroke for 4003, so that action keeps the key it had.
    QCOMPARE(QueltoAction::ShortCut(other), quint16(C | 'K'));
    QVERIFY(bold->shortcut().isEmpty());
    QCOMPARE(KeyLayout::TShortCutIndex().Find(doc.list, C | 'K'), other);
}

// The index a window keeps for its key presses: the first holder of a key, an own key
// before a second one, and a key that changes after it was built.
void tst_HtmlEdKeyDlg::shortCutIndexFollowsKeyChanges()
{
    Actions doc;
    QAction *bold = doc.add(4001, C | 'B', QStringLiteral("Insert"), QStringLiteral("Bold"));
    QAction *twin = doc.add(4002, C | 'B', QStringLiteral("Insert"), QStringLiteral("Twin"));
    QAction *second = doc.add(4003, 0, QStringLiteral("Insert"), QStringLiteral("Second"));
    // This action stands before `own` in the list but holds Ctrl+K only as its second key, so list
    // order alone would give the wrong answer below.
    QueltoAction::SetSecondShortCut(second, C | 'K');
    QAction *own = doc.add(4004, C | 'K', QStringLiteral("Insert"), QStringLiteral("Own"));
    // One index serves the whole test. Every lookup after a change therefore shows that the index
    // notices the change, which a freshly built one would not prove.
    KeyLayout::TShortCutIndex index;
    QCOMPARE(index.Find(doc.list, C | 'J'), nullptr);
    // Key 0 must find nothing, although `second` has 0 as its own key.
    QCOMPARE(index.Find(doc.list, 0), nullptr);
    QCOMPARE(index.Find(doc.list, C | 'B'), bold);  // the first holder of a key
    QCOMPARE(index.Find(doc.list, C | 'K'), own);   // an own key before a second one
    QueltoAction::SetShortCut(bold, C | 'J');
    QCOMPARE(index.Find(doc.list, C | 'B'), twin);
    QCOMPARE(index.Find(doc.list, C | 'J'), bold);
    QueltoAction::SetShortCut(own, 0);
    // With the own key gone, the second key of the earlier action becomes the answer.
    QCOMPARE(index.Find(doc.list, C | 'K'), second);
    QAction *late = doc.add(4005, C | 'L', QStringLiteral("Insert"), QStringLiteral("Late"));
    // The index also follows a list that has grown since the previous lookup.
    QCOMPARE(index.Find(doc.list, C | 'L'), late);
}

void tst_HtmlEdKeyDlg::keyFileRoundTrip()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Quelto.key"));
    Actions main, doc;
    main.add(1002, C | 'S', QStringLiteral("File"), QStringLiteral("Save"));
    TSynEditKeyStrokes ks;
    // The file doesn't exist yet: InitKeyStrokes returns false but still fills the table, here
    // with 77 defaults and the one main action.
    QVERIFY(!KeyLayout::InitKeyStrokes(ks, file, main.list, doc.list));
    QCOMPARE(ks.Count(), 78);
    // Makes the layout differ from the defaults, so that comparing stroke 0 after loading proves
    // that it came from the file.
    ks[0].SetShortCut(C | S | 'Q');
    const auto saved = KeyLayout::SaveToFile(file, ks);
    QVERIFY2(saved, qPrintable(saved.Message()));
    // A key file is a 4-byte head followed by 10 bytes for each stroke: 4 + 10 * 78 = 784 bytes.
    QCOMPARE(QFileInfo(file).size(), qint64(4 + 10 * 78));
    // A new action joins with its own key; the stored layout stays.
    doc.add(4001, C | 'B', QStringLiteral("Insert"), QStringLiteral("Bold"));
    TSynEditKeyStrokes loaded;
    QVERIFY(KeyLayout::InitKeyStrokes(loaded, file, main.list, doc.list));
    // 78 strokes from the file plus the new document action, which wasn't known when the file was
    // saved.
    QCOMPARE(loaded.Count(), 79);
    QCOMPARE(loaded[0], ks[0]);
    QCOMPARE(loaded.CommandOf(C | 'B'), quint16(4001));
}

void tst_HtmlEdKeyDlg::keyFileSizeRule_data()
{
    // The size has to match the stroke count exactly. Two strokes make 4 + 2 * 10 = 24 bytes, so
    // 25 and 23 are both refused.
    QTest::addColumn<int>("delta");
    QTest::addColumn<bool>("valid");
    QTest::newRow("exact size") << 0 << true;
    QTest::newRow("one byte more") << 1 << false;
    QTest::newRow("one byte less") << -1 << false;
}

void tst_HtmlEdKeyDlg::keyFileSizeRule()
{
    QFETCH(int, delta);
    QFETCH(bool, valid);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("x.key"));
    TSynEditKeyStrokes ks;
    ks.Add(ecCopy, C | 'C');
    ks.Add(ecPaste, C | 'V');
    QByteArray bytes = ks.ToBytes();
    if (delta > 0)
        bytes += '\0';
    else if (delta < 0)
        bytes.chop(1);
    QVERIFY(TestSupport::writeAll(file, bytes));
    TSynEditKeyStrokes loaded;
    // A marker stroke that shows what loading does to a filled table: success replaces it, giving
    // 2 strokes and not 3, and failure leaves this one alone.
    loaded.Add(ecCut);
    QCOMPARE(KeyLayout::LoadFromFile(file, loaded), valid);
    QCOMPARE(loaded.Count(), valid ? 2 : 1);
    Actions none;
    TSynEditKeyStrokes init;
    QCOMPARE(KeyLayout::InitKeyStrokes(init, file, none.list, none.list), valid);
    // A good file is completed from 2 strokes to the 74 editor commands. A refused one is replaced
    // by the 77 default strokes, as if there were no file.
    QCOMPARE(init.Count(), valid ? 74 : 77);
}

void tst_HtmlEdKeyDlg::keyFileLayout()
{
    TSynEditKeyStrokes ks;
    ks.Add(ecSelWord, C | S | 'W');
    ks.Add(4001, scAlt | VK::F1);
    // The length is given because the literal contains zero bytes, at which QByteArray would
    // otherwise stop. 24 is the 4-byte head plus two strokes of 10 bytes.
    const QByteArray expected("\x02\x00\x00\x00"
                              "\x57\x00\x05\x00\x00\x00\x00\x00\xC6\x00"
                              "\x70\x00\x02\x00\x00\x00\x00\x00\xA1\x0F", 24);
    QCOMPARE(ks.ToBytes(), expected);
    QCOMPARE(SynKeys::ShortCutToText(C | S | VK::Home), QStringLiteral("Ctrl+Shift+Home"));
    QCOMPARE(SynKeys::ShortCutToText(VK::F1), QStringLiteral("F1"));
}

void tst_HtmlEdKeyDlg::defaultsLeaveSharedKeyOffLowerCase()
{
    TSynEditKeyStrokes ks;
    ks.SetDefaultEditorKeys();
    QCOMPARE(ks.Count(), 77);
    QCOMPARE(ks[ks.FindCommand(ecLineSelect)].ShortCut(), quint16(C | S | 'L'));
    // The key never reached "To lower case": the stroke stays, without key.
    QCOMPARE(ks[ks.FindCommand(ecLowerCase)].ShortCut(), quint16(0));
    int holders = 0;
    for (const TSynEditKeyStroke &s : ks.Items())
        holders += s.ShortCut() == quint16(C | S | 'L');
    QCOMPARE(holders, 1);
}

void tst_HtmlEdKeyDlg::dialogCategoryChange()
{
    // Has to come before the dialog is used, or there is no second category for the Down key to
    // reach.
    registerFileCategory();
    TKeyboardDialog dlg;
    TSynEditKeyStrokes ks = dialogTable();
    QStringList editorRows, fileRows, overviewRows;
    QString shownCommand;
    // The lambda only collects texts, and the comparisons follow once the dialog is closed. A
    // failure there ends the test itself and not just the callback.
    runDialog(dlg, ks, [&] {
        QTreeWidget *list = dlg.CommandList();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            editorRows << list->topLevelItem(i)->text(0) + u'=' + list->topLevelItem(i)->text(1);
        // Down moves the category box from "Editor" to "File", which must refill the command list.
        QTest::keyClick(dlg.CategoryBox(), Qt::Key_Down);
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            fileRows << list->topLevelItem(i)->text(0) + u'=' + list->topLevelItem(i)->text(1);
        // Nothing was clicked in the new list, so this shows that changing the category selects
        // its first command and displays its key.
        shownCommand = dlg.CommandLabel()->text() + u'/' + dlg.KeyField()->text();
        // The overview lists every stroke with a key of the dialog's copy.
        TransferDialogDriver::OnNextModal([&](QWidget *modal) {
            auto *overview = qobject_cast<TShowKeyCodes *>(modal);
            QVERIFY(overview);
            for (int i = 0; i < overview->KeyList()->topLevelItemCount(); ++i)
                overviewRows << overview->KeyList()->topLevelItem(i)->text(0);
            overview->accept();
        }, &dlg);
        // The overview is modal too. Its callback is queued first, because this click doesn't
        // return before the overview is closed.
        QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("btnAll")), Qt::LeftButton);
    });
    // In the table's order, keys shown as text, "(none)" without key.
    QCOMPARE(editorRows, (QStringList{"One character left=Left", "Row mode=Ctrl+Shift+L", "To lower case=Ctrl+Shift+L",
                                      "To upper case=Ctrl+Shift+U", "Select word=(none)"}));
    QCOMPARE(fileRows, QStringList{"Save file=Ctrl+S"});
    QCOMPARE(shownCommand, QString("Save file/Ctrl+S"));
    // Five of the six strokes, sorted by key text and regardless of the category on show. "Select
    // word" is left out for lack of a key, and Ctrl+Shift+L appears once per holder.
    QCOMPARE(overviewRows, (QStringList{"Ctrl+S", "Ctrl+Shift+L", "Ctrl+Shift+L", "Ctrl+Shift+U", "Left"}));
}

void tst_HtmlEdKeyDlg::dialogChangeCode_data()
{
    // select a command, press a key, press "Change code", answer any question
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("answer"); // 0 no question expected, 6 Yes, 7 No
    // The command that the question must name. When two others hold the key it is the first of
    // them, and when the selected command is itself a holder it is the other one.
    QTest::addColumn<QString>("named");
    QTest::addColumn<QStringList>("after"); // keys of Row mode, lower, upper, select word
    const int cs = int(Qt::ControlModifier | Qt::ShiftModifier);
    // The keys of dialogTable() in the order of the `after` column, used by the rows where
    // answering No must leave them untouched. An empty text means no key.
    const QStringList before{"Ctrl+Shift+L", "Ctrl+Shift+L", "Ctrl+Shift+U", ""};
    QTest::newRow("free key, no question") << "Select word" << int(Qt::Key_Q) << int(Qt::ControlModifier) << 0
                                           << QString() << QStringList{"Ctrl+Shift+L", "Ctrl+Shift+L", "Ctrl+Shift+U", "Ctrl+Q"};
    QTest::newRow("used key, Yes moves it") << "Select word" << int(Qt::Key_U) << cs << 6 << "To upper case"
                                            << QStringList{"Ctrl+Shift+L", "Ctrl+Shift+L", "", "Ctrl+Shift+U"};
    QTest::newRow("used key, No changes nothing") << "Select word" << int(Qt::Key_U) << cs << 7 << "To upper case"
                                                  << before;
    QTest::newRow("doubly held key, Yes takes it from both")
        << "Select word" << int(Qt::Key_L) << cs << 6 << "Row mode" << QStringList{"", "", "Ctrl+Shift+U", "Ctrl+Shift+L"};
    QTest::newRow("doubly held key, No") << "Select word" << int(Qt::Key_L) << cs << 7 << "Row mode" << before;
    // The selected command already has the key, yet there is still a question because "To lower
    // case" has it as well. Yes leaves Row mode as the only holder.
    QTest::newRow("own key names the other holder")
        << "Row mode" << int(Qt::Key_L) << cs << 6 << "To lower case" << QStringList{"Ctrl+Shift+L", "", "Ctrl+Shift+U", ""};
}

void tst_HtmlEdKeyDlg::dialogChangeCode()
{
    QFETCH(QString, command);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, answer);
    QFETCH(QString, named);
    QFETCH(QStringList, after);
    TKeyboardDialog dlg;
    TSynEditKeyStrokes ks = dialogTable();
    // Stays as it is when no question appears, which is how the row with answer 0 is checked after
    // the run.
    QString message = QStringLiteral("no question");
    QString rowKey;
    const bool ok = runDialog(dlg, ks, [&] {
        QTreeWidgetItem *row = rowNamed(dlg.CommandList(), command);
        QVERIFY(row);
        clickRow(dlg.CommandList(), row);
        QCOMPARE(dlg.CommandLabel()->text(), command);
        QTest::keyClick(dlg.KeyField(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Queued before the click, since the question is modal and the click waits for its answer.
        if (answer != 0)
            DialogsTestSupport::answerNextMessage(&message, answer == 6);
        QTest::mouseClick(dlg.Button(QStringLiteral("btnChange")), Qt::LeftButton);
        // Asks the list for its current row again instead of reusing `row`, to check that the
        // selection is still on the same command after the change.
        QTreeWidgetItem *now = dlg.CommandList()->currentItem();
        QVERIFY(now);
        QCOMPARE(now->text(0), command);
        rowKey = now->text(1);
    });
    QVERIFY(ok);
    if (answer == 0) {
        QCOMPARE(message, QString("no question"));
    } else {
        QVERIFY2(message.contains(named), qPrintable(message));
        // The expected key text goes through the same conversion from a Qt key, so the question
        // has to name the key just as the field shows it.
        QVERIFY2(message.contains(SynKeys::ShortCutToText(SynKeys::ShortCutFromQt(key, Qt::KeyboardModifiers(modifiers)))),
                 qPrintable(message));
    }
    const QStringList keys{keyOf(ks, ecLineSelect), keyOf(ks, ecLowerCase), keyOf(ks, ecUpperCase), keyOf(ks, ecSelWord)};
    QCOMPARE(keys, after);
    // The data rows select only "Row mode" or "Select word", which are the first and last entries
    // of `after`.
    const int shownIndex = command == QLatin1String("Row mode") ? 0 : 3;
    // The list writes "(none)" where keyOf gives an empty text.
    QCOMPARE(rowKey, after.at(shownIndex).isEmpty() ? QString("(none)") : after.at(shownIndex));
    // Moving a key away from its holders must not drop their strokes from the table.
    QCOMPARE(ks.Count(), dialogTable().Count());
}

void tst_HtmlEdKeyDlg::dialogDeleteCode()
{
    TKeyboardDialog dlg;
    TSynEditKeyStrokes ks = dialogTable();
    runDialog(dlg, ks, [&] {
        clickRow(dlg.CommandList(), rowNamed(dlg.CommandList(), QStringLiteral("To upper case")));
        QTest::mouseClick(dlg.Button(QStringLiteral("btnDelete")), Qt::LeftButton);
        QCOMPARE(dlg.CommandList()->currentItem()->text(1), QString("(none)"));
        QCOMPARE(dlg.KeyField()->text(), QString());
    });
    // The cleared key reaches the caller's table through OK, and another command keeps its key.
    QCOMPARE(keyOf(ks, ecUpperCase), QString());
    QCOMPARE(keyOf(ks, ecLeft), QString("Left"));
}

void tst_HtmlEdKeyDlg::dialogLoad_data()
{
    QTest::addColumn<int>("extraBytes");
    QTest::addColumn<bool>("loads");
    QTest::newRow("good file, completed by the missing commands") << 0 << true;
    QTest::newRow("one byte too many") << 1 << false;
    QTest::newRow("truncated") << -3 << false;
}

void tst_HtmlEdKeyDlg::dialogLoad()
{
    QFETCH(int, extraBytes);
    QFETCH(bool, loads);
    QTemporaryDir dir;
    // A "%1", a bar and a comma in the name make the message check below fail if the name is
    // altered while the message is being put together.
    const QString file = dir.filePath(QStringLiteral("my layout %1|, x.key"));
    TSynEditKeyStrokes stored;
    stored.Add(ecSelWord, C | 'Q');
    QByteArray bytes = stored.ToBytes();
    // A positive value pads the file and a negative one shortens it. For 0 the else branch chops
    // nothing, so the good file stays as it was written.
    if (extraBytes > 0)
        bytes += QByteArray(extraBytes, '\0');
    else
        bytes.chop(-extraBytes);
    QVERIFY(TestSupport::writeAll(file, bytes));
    TKeyboardDialog dlg;
    dlg.StartFolder = dir.path();
    TScriptedPrompts prompts;
    prompts.ExpectOpenFileName(file);
    // The dialog leaves completing a loaded layout to this callback. The file holds a single
    // stroke, and the callback brings it up to the 74 editor commands.
    dlg.CompleteLayout = [](TSynEditKeyStrokes &ks) { KeyLayout::AddMissingEditorCommands(ks); };
    TSynEditKeyStrokes ks = dialogTable();
    QString message;
    int rows = -1;
    runDialog(dlg, ks, [&] {
        // Only a refused file brings up a message. An answer queued for a good file would wait for
        // a dialog that never comes.
        if (!loads)
            DialogsTestSupport::answerNextMessage(&message);
        QTest::mouseClick(dlg.Button(QStringLiteral("btnLoad")), Qt::LeftButton);
        rows = dlg.CommandList()->topLevelItemCount();
    });
    const TAskedPrompt asked = prompts.Last();
    QCOMPARE(asked.Title, QString("Load keyboard layout"));
    QCOMPARE(asked.Dir, dir.path());
    QCOMPARE(asked.Filter, QString("Keyboard layout (*.key);;all (*)"));
    if (loads) {
        QCOMPARE(ks.Count(), 74);
        QCOMPARE(keyOf(ks, ecSelWord), QString("Ctrl+Q"));
        // Loading replaces the table instead of merging into it: the file has no stroke for this
        // command, so its earlier key Left is gone and it returns without one.
        QCOMPARE(keyOf(ks, ecLeft), QString());
        QCOMPARE(rows, 74);
    } else {
        QVERIFY2(message.contains(file), qPrintable(message));
        // After a refused file the whole table is unchanged, and the list still shows its five
        // Editor rows.
        QCOMPARE(ks, dialogTable());
        QCOMPARE(rows, 5);
    }
}

void tst_HtmlEdKeyDlg::dialogSaveBytes()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("saved.key"));
    TKeyboardDialog dlg;
    TScriptedPrompts prompts;
    prompts.ExpectSaveFileName(file);
    TSynEditKeyStrokes ks;
    ks.Add(ecLeft, VK::Left);
    ks.Add(ecSelWord, 0);
    // Save must write the dialog's edited copy, not the caller's table. The run changes a key,
    // saves and then cancels, so the new key may appear in the file only.
    runDialog(dlg, ks, [&] {
        clickRow(dlg.CommandList(), rowNamed(dlg.CommandList(), QStringLiteral("Select word")));
        QTest::keyClick(dlg.KeyField(), Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::mouseClick(dlg.Button(QStringLiteral("btnChange")), Qt::LeftButton);
        QTest::mouseClick(dlg.Button(QStringLiteral("btnSave")), Qt::LeftButton);
    }, false);
    QCOMPARE(prompts.Last().DefaultSuffix, QString("key"));
    // The explicit length is needed because of the zero bytes in the literal: a 4-byte head and
    // two strokes of 10 bytes make 24.
    const QByteArray expected("\x02\x00\x00\x00"
                              "\x25\x00\x00\x00\x00\x00\x00\x00\x01\x00"
                              "\x57\x00\x05\x00\x00\x00\x00\x00\xC6\x00", 24);
    QCOMPARE(TestSupport::readAll(file), expected);
    // Cancel after saving: the caller's table is as before.
    QCOMPARE(keyOf(ks, ecSelWord), QString());
}

// A folder that does not exist, its name with a "|": one message, titled like the dialog, naming
// the file once with the system's reason.
void tst_HtmlEdKeyDlg::dialogSaveFailureNamesTheFileOnce()
{
    QTemporaryDir dir;
    // The parent folder is never created, so opening the file for writing must fail.
    const QString file = dir.filePath(QStringLiteral("no|such dir/lay out.key"));
    TKeyboardDialog dlg;
    TScriptedPrompts prompts;
    prompts.ExpectSaveFileName(file);
    TSynEditKeyStrokes ks = dialogTable();
    QString message, title;
    runDialog(dlg, ks, [&] {
        // Reads the title and text while the message box still exists, then closes it so that the
        // click on Save can return.
        DialogsTestSupport::whenModal([&](QWidget *modal) {
            title = modal->windowTitle();
            if (auto *label = modal->findChild<QLabel *>(QStringLiteral("Message")))
                message = label->text();
            modal->close();
        });
        QTest::mouseClick(dlg.Button(QStringLiteral("btnSave")), Qt::LeftButton);
    });
    QCOMPARE(title, dlg.windowTitle());
    QCOMPARE(message.count(file), 1);
    QVERIFY2(message.startsWith(QStringLiteral("Error writing to \"") + file + u'"'), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("No such file or directory")), qPrintable(message));
    QVERIFY(!QFileInfo::exists(file));
}

void tst_HtmlEdKeyDlg::dialogOkAgainstCancel_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK copies the edit back") << true;
    QTest::newRow("Cancel leaves the table") << false;
}

void tst_HtmlEdKeyDlg::dialogOkAgainstCancel()
{
    QFETCH(bool, ok);
    TKeyboardDialog dlg;
    TSynEditKeyStrokes ks = dialogTable();
    const bool result = runDialog(dlg, ks, [&] {
        clickRow(dlg.CommandList(), rowNamed(dlg.CommandList(), QStringLiteral("One character left")));
        // Tab normally moves the focus to the next widget. The field has to take it as the new key
        // instead, or the change below would have nothing to apply.
        QTest::keyClick(dlg.KeyField(), Qt::Key_Tab);
        QTest::mouseClick(dlg.Button(QStringLiteral("btnChange")), Qt::LeftButton);
    }, ok);
    QCOMPARE(result, ok);
    QCOMPARE(keyOf(ks, ecLeft), ok ? QString("Tab") : QString("Left"));
    // A second run starts from the caller's table again.
    QString shown;
    // Runs the same dialog object again, to show that it holds nothing over from the cancelled
    // edit. This run ends with Cancel, so it can't alter the table itself.
    runDialog(dlg, ks, [&] { shown = rowNamed(dlg.CommandList(), QStringLiteral("One character left"))->text(1); }, false);
    QCOMPARE(shown, ok ? QString("Tab") : QString("Left"));
}

void tst_HtmlEdKeyDlg::overviewSorting()
{
    registerFileCategory();
    TSynEditKeyStrokes ks;
    ks.Add(ecUpperCase, C | S | 'U');
    ks.Add(1002, C | 'S');
    // With no category to name it, the command appears with empty texts in columns 1 and 2, which
    // also puts it first when sorting by either.
    ks.Add(9999, scAlt | 'Z'); // a command of no category
    ks.Add(ecSelWord, 0);      // no key: not listed
    ks.Add(ecLeft, VK::Left);
    TShowKeyCodes overview;
    auto column = [&overview](int c) {
        QStringList out;
        for (int i = 0; i < overview.KeyList()->topLevelItemCount(); ++i)
            out << overview.KeyList()->topLevelItem(i)->text(c);
        return out;
    };
    // Show with a capital fills the list, while Qt's show() puts the window on screen. The window
    // must be exposed before the header clicks below, which rely on its real layout.
    overview.Show(ks, false);
    overview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&overview));
    // Sorted by key text at first. Four of the five strokes are listed, since the one without a
    // key is left out.
    QCOMPARE(column(0), (QStringList{"Alt+Z", "Ctrl+S", "Ctrl+Shift+U", "Left"}));
    QHeaderView *header = overview.KeyList()->header();
    // Clicks just inside the left edge of the column's header, in the coordinates of the header's
    // viewport.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(2) + 5, 5));
    QCOMPARE(column(2), (QStringList{"", "One character left", "Save file", "To upper case"}));
    QCOMPARE(column(1), (QStringList{"", "Editor", "File", "Editor"}));
    // The column stays chosen for the next showing.
    overview.Show(ks, false);
    QCOMPARE(overview.SortColumn(), 2);
    // The same rows ordered by command name: the nameless one, then "One character left", "Save
    // file" and "To upper case".
    QCOMPARE(column(0), (QStringList{"Alt+Z", "Left", "Ctrl+S", "Ctrl+Shift+U"}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(1) + 5, 5));
    // Two rows share the category "Editor", so only the first and last rows are checked and the
    // order within the tie is left open.
    QCOMPARE(column(1).first(), QString());
    QCOMPARE(column(1).last(), QString("File"));
}

void tst_HtmlEdKeyDlg::hotKeyFieldReadsLikeDispatch_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("shown");
    QTest::newRow("shifted symbol is its key") << int(Qt::Key_Exclam) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                               << "Ctrl+Shift+1";
    QTest::newRow("back tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "Shift+Tab";
    QTest::newRow("escape is a key too") << int(Qt::Key_Escape) << 0 << "Esc";
    QTest::newRow("enter") << int(Qt::Key_Return) << int(Qt::AltModifier) << "Alt+Enter";
    // The expected text is the F1 that the test sets beforehand: pressing only a modifier must not
    // replace the key already in the field.
    QTest::newRow("modifier alone keeps the key") << int(Qt::Key_Control) << int(Qt::ControlModifier) << "F1";
}

void tst_HtmlEdKeyDlg::hotKeyFieldReadsLikeDispatch()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, shown);
    THotKeyEdit field;
    // A known starting key, so that a press which changes nothing can be told from one that
    // empties the field.
    field.SetHotKey(VK::F1);
    QTest::keyClick(&field, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(field.text(), shown);
    // Checks the stored shortcut as well as the displayed text, because the two could differ.
    QCOMPARE(SynKeys::ShortCutToText(field.HotKey()), shown);
}

// QTEST_MAIN supplies main() with the application object that the widgets need. The moc output is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_HtmlEdKeyDlg)
#include "tst_HtmlEdKeyDlg.moc"
