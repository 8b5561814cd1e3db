#include "editor/HtmlEdKeyDlg.h"

#include "support/TestSupport.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
constexpr quint16 C = scCtrl, S = scShift;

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
    void keyFileRoundTrip();
    void keyFileSizeRule_data();
    void keyFileSizeRule();
    void keyFileLayout();
};

void tst_HtmlEdKeyDlg::catalogueStartsWithEditorCommands()
{
    TQueltoCommands cmds;
    QCOMPARE(cmds.Count(), 1);
    QCOMPARE(cmds.CategoryName(0), QStringLiteral("Editor"));
    QCOMPARE(cmds.Category(0).Count(), 74);
    QCOMPARE(TQueltoCommands::EditorCommandCount(), 74);
    QCOMPARE(cmds.Category(0).Command(0).Value, 1);
    QCOMPARE(cmds.Category(0).Command(73).Value, 198);
    QCOMPARE(cmds.GetCommandName(310, 0), QStringLiteral("To marker 9"));
    QCOMPARE(cmds.GetCommandName(360, -1), QStringLiteral("Set marker 9"));
    QCOMPARE(cmds.GetCommandName(9999, -1), QString());
    cmds.AddCommand(QStringLiteral("File"), QStringLiteral("Open file"), 1002);
    cmds.AddCommand(QStringLiteral("file"), QStringLiteral("Save file"), 1003);
    QCOMPARE(cmds.Count(), 2);
    int cat = -1;
    QString name;
    QVERIFY(cmds.FindCommandCategory(1003, cat, name));
    QCOMPARE(cat, 1);
    QCOMPARE(name, QStringLiteral("Save file"));
    QCOMPARE(cmds.GetCommandName(1003, 0), QString());
}

void tst_HtmlEdKeyDlg::defaultEditorKeys()
{
    TSynEditKeyStrokes ks;
    ks.SetDefaultEditorKeys();
    QCOMPARE(ks.Count(), 77);
    QCOMPARE(ks.CommandOf(C | 'N'), quint16(ecInsertLine));
    QCOMPARE(ks.CommandOf(S | VK::Delete), quint16(ecCut));
    // Row mode and "To lower case" share Ctrl+Shift+L: the first stroke wins.
    QCOMPARE(ks.CommandOf(C | S | 'L'), quint16(ecLineSelect));
    QCOMPARE(ks[ks.FindCommand(ecDeleteBOL)].ShortCut(), quint16(0));
    QCOMPARE(ks.CommandOf(C | S | '9'), quint16(ecSetMarker9));
    QCOMPARE(ks[76].Command, quint16(ecSelWord));
}

void tst_HtmlEdKeyDlg::laterActionWinsKey_data()
{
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
    KeyLayout::SetDefaultKeyStrokes(ks, main.list, doc.list);
    QCOMPARE(ks.Count(), 77 + 5);
    QCOMPARE(ks.CommandOf(key), winner);
    int n = 0;
    for (const TSynEditKeyStroke &s : ks.Items())
        n += s.ShortCut() == key;
    QCOMPARE(n, strokesWithKey);
    // The losers keep their command without a key.
    QVERIFY(ks.FindCommand(ecInsertLine) >= 0);
    QCOMPARE(ks[ks.FindCommand(ecInsertLine)].ShortCut(), quint16(0));
}

void tst_HtmlEdKeyDlg::tag1001IsNoCommand()
{
    Actions main;
    main.add(1001, C | 'Q', QStringLiteral("File"), QStringLiteral("New HTML"));
    TSynEditKeyStrokes ks;
    KeyLayout::SetDefaultKeyStrokes(ks, main.list, {});
    QCOMPARE(ks.Count(), 77);
    TQueltoCommands cmds;
    KeyLayout::RegisterActionCommands(cmds, main.list);
    QCOMPARE(cmds.Count(), 1);
    KeyLayout::AddMissingActionCommands(ks, main.list);
    QCOMPARE(ks.Count(), 77);
}

void tst_HtmlEdKeyDlg::registerActionCommandsByCategory()
{
    Actions main, doc;
    main.add(1002, 0, QStringLiteral("File"), QStringLiteral("Save"));
    doc.add(4001, 0, QStringLiteral("Insert"), QStringLiteral("Bold"));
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
    ks.Add(ecSelectAll, C | 'A');
    KeyLayout::AddMissingEditorCommands(ks);
    QCOMPARE(ks.Count(), 74);
    KeyLayout::AddMissingActionCommands(ks, doc.list);
    QCOMPARE(ks.Count(), 76);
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
    ks.Add(4001, 0);
    ks.Add(4001, C | 'J');
    KeyLayout::UpdateKeyStrokes(ks, doc.list);
    QCOMPARE(QueltoAction::ShortCut(bold), quint16(0));
    QCOMPARE(QueltoAction::ShortCut(other), quint16(C | 'K'));
    QVERIFY(bold->shortcut().isEmpty());
    QCOMPARE(KeyLayout::FindActionForShortCut(doc.list, C | 'K'), other);
}

void tst_HtmlEdKeyDlg::keyFileRoundTrip()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Quelto.key"));
    Actions main, doc;
    main.add(1002, C | 'S', QStringLiteral("File"), QStringLiteral("Save"));
    TSynEditKeyStrokes ks;
    QVERIFY(!KeyLayout::InitKeyStrokes(ks, file, main.list, doc.list));
    QCOMPARE(ks.Count(), 78);
    ks[0].SetShortCut(C | S | 'Q');
    QString err;
    QVERIFY2(KeyLayout::SaveToFile(file, ks, &err), qPrintable(err));
    QCOMPARE(QFileInfo(file).size(), qint64(4 + 10 * 78));
    // A new action joins with its own key; the stored layout stays.
    doc.add(4001, C | 'B', QStringLiteral("Insert"), QStringLiteral("Bold"));
    TSynEditKeyStrokes loaded;
    QVERIFY(KeyLayout::InitKeyStrokes(loaded, file, main.list, doc.list));
    QCOMPARE(loaded.Count(), 79);
    QCOMPARE(loaded[0], ks[0]);
    QCOMPARE(loaded.CommandOf(C | 'B'), quint16(4001));
}

void tst_HtmlEdKeyDlg::keyFileSizeRule_data()
{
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
    loaded.Add(ecCut);
    QCOMPARE(KeyLayout::LoadFromFile(file, loaded), valid);
    QCOMPARE(loaded.Count(), valid ? 2 : 1);
    Actions none;
    TSynEditKeyStrokes init;
    QCOMPARE(KeyLayout::InitKeyStrokes(init, file, none.list, none.list), valid);
    QCOMPARE(init.Count(), valid ? 74 : 77);
}

void tst_HtmlEdKeyDlg::keyFileLayout()
{
    TSynEditKeyStrokes ks;
    ks.Add(ecSelWord, C | S | 'W');
    ks.Add(4001, scAlt | VK::F1);
    const QByteArray expected("\x02\x00\x00\x00"
                              "\x57\x00\x05\x00\x00\x00\x00\x00\xC6\x00"
                              "\x70\x00\x02\x00\x00\x00\x00\x00\xA1\x0F", 24);
    QCOMPARE(ks.ToBytes(), expected);
    QCOMPARE(SynKeys::ShortCutToText(C | S | VK::Home), QStringLiteral("Ctrl+Shift+Home"));
    QCOMPARE(SynKeys::ShortCutToText(VK::F1), QStringLiteral("F1"));
}

QTEST_MAIN(tst_HtmlEdKeyDlg)
#include "tst_HtmlEdKeyDlg.moc"
