/*
 * Checks a history list that keeps the newest entry first, without duplicates and up to a maximum
 * length, and the combo box built on it. Changes to the list are passed on to the attached menus
 * and to a mirrored string list, so the tests change the list and then read those. The last tests
 * cover the ini file: the form in which entries are stored, gaps in the numbering, and the combo
 * box writing its entries when the settings are saved.
 */
#include "foundation/IniFileUtils.h"
#include "foundation/dialogs/HListBox.h"
#include "support/SettingsSave.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

class tst_HListBox : public QObject
{
    Q_OBJECT
private slots:
    void menuCaption_data();
    void menuCaption();
    void addMovesAndDrops();
    void emptyTextChangesNothing();
    void maxLenLimits_data();
    void maxLenLimits();
    void menuItemsFollowEntries();
    void clickReportsEntry();
    void radioMenuKeepsCheckedEntry();
    void mirrorList();
    void iniRoundTrip();
    void iniSkipsGaps();
    void comboStyleAndAutoUpdate();
    void comboWritesBackWithTheSettings();
};

void tst_HListBox::menuCaption_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hotKeys");
    QTest::addColumn<QString>("caption");
    QTest::newRow("first entry") << 0 << "a.html" << true << "1 a.html";
    // The number is the index plus one in upper-case hex: 9 gives A, 15 gives 10 and 99, the
    // hundredth entry, gives 64.
    QTest::newRow("10th entry is A") << 9 << "x" << true << "A x";
    QTest::newRow("16th entry is 10") << 15 << "x" << true << "10 x";
    QTest::newRow("100th entry is 64") << 99 << "x" << true << "64 x";
    // With hot keys the ampersand stays single, so Qt takes it as a mnemonic marker; doubled, as
    // in the next row, it is shown as a plain character.
    QTest::newRow("ampersand kept with hot keys") << 0 << "R&D" << true << "1 R&D";
    QTest::newRow("ampersand doubled without hot keys") << 0 << "R&D" << false << "1 R&&D";
}

void tst_HListBox::menuCaption()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(bool, hotKeys);
    QFETCH(QString, caption);
    QCOMPARE(HistoryMenuCaption(index, text, hotKeys), caption);
    // Reading the number back must undo the hex form, so "64 x" gives 100 again.
    QCOMPARE(HistoryMenuNumber(caption), index + 1);
    // The menu may have put its own hot-key marker in front.
    QCOMPARE(HistoryMenuNumber(QLatin1Char('&') + caption), index + 1);
}

void tst_HListBox::addMovesAndDrops()
{
    THistoryList list;
    // Fills the list exactly to its default maximum of 15, with e14 first and e0 last, so the next
    // new text must push one out.
    for (int i = 0; i < 15; ++i)
        list.AddString(QStringLiteral("e%1").arg(i));
    QCOMPARE(list.Count(), 15);
    QCOMPARE(list.Strings(0), QStringLiteral("e14"));
    list.AddString(QStringLiteral("new"));
    QCOMPARE(list.Count(), 15);
    QCOMPARE(list.Strings(0), QStringLiteral("new"));
    QCOMPARE(list.Strings(14), QStringLiteral("e1")); // e0 dropped
    // Matches "e5" without regard to case, so the old entry is replaced at the top and the count
    // stays the same.
    list.AddString(QStringLiteral("E5"));
    QCOMPARE(list.Count(), 15);
    QCOMPARE(list.Strings(0), QStringLiteral("E5")); // moved, new spelling
    QCOMPARE(list.IndexOf(QStringLiteral("e5")), 0);
    list.RemString(QStringLiteral("NEW"));
    QCOMPARE(list.Count(), 14);
    QCOMPARE(list.IndexOf(QStringLiteral("new")), -1);
}

void tst_HListBox::emptyTextChangesNothing()
{
    QMenu menu;
    THistoryList list;
    list.SetMenu(&menu);
    list.AddString(QStringLiteral("a"));
    QAction *item = menu.actions().value(0);
    QVERIFY(item);
    list.AddString(QString());
    QCOMPARE(list.Count(), 1);
    // The same action object shows that the menu was left alone; a rebuild would have made new
    // actions.
    QCOMPARE(menu.actions().value(0), item); // not rebuilt
}

void tst_HListBox::maxLenLimits_data()
{
    QTest::addColumn<int>("maxLen");
    QTest::addColumn<int>("expectedMax");
    QTest::addColumn<int>("expectedCount");
    // Lengths outside 1 to 100 are refused and the old maximum of 15 stays.
    QTest::newRow("zero ignored") << 0 << 15 << 15;
    QTest::newRow("101 ignored") << 101 << 15 << 15;
    // Shortening cuts from the old end: 14 to 10 remain, with 14 still first.
    QTest::newRow("five keeps entries 0-4") << 5 << 5 << 5;
    // Raising the maximum adds no entries, so the count stays at 15.
    QTest::newRow("100 allowed") << 100 << 100 << 15;
}

void tst_HListBox::maxLenLimits()
{
    QFETCH(int, maxLen);
    QFETCH(int, expectedMax);
    QFETCH(int, expectedCount);
    THistoryList list;
    for (int i = 0; i < 15; ++i)
        list.AddString(QString::number(i));
    list.SetMaxLen(maxLen);
    QCOMPARE(list.MaxLen(), expectedMax);
    QCOMPARE(list.Count(), expectedCount);
    QCOMPARE(list.Strings(0), QStringLiteral("14"));
}

void tst_HListBox::menuItemsFollowEntries()
{
    QMenu menu;
    menu.addAction(QStringLiteral("Open..."));
    QMenu copy;
    THistoryList list;
    // Set before the entries are added, so both menus are filled by the same updates.
    list.Menu2 = &copy;
    list.SetMenu(&menu);
    list.AddString(QStringLiteral("b"));
    list.AddString(QStringLiteral("a"));
    QList<QAction *> actions = menu.actions();
    QCOMPARE(actions.count(), 4); // own item, separator, two entries
    QVERIFY(actions.at(1)->isSeparator());
    QCOMPARE(actions.at(2)->text(), QStringLiteral("1 a"));
    QCOMPARE(actions.at(3)->text(), QStringLiteral("2 b"));
    // This menu had no items of its own, yet one action still stands ahead of the two entries, so
    // "2 b" is at position 2. An empty main menu gets no such action: its entries start at 0.
    QCOMPARE(copy.actions().count(), 3);
    QCOMPARE(copy.actions().at(2)->text(), QStringLiteral("2 b"));
    list.ClearAll();
    // Only what the list added is taken out; "Open..." belongs to the menu's owner and stays.
    QCOMPARE(menu.actions().count(), 1); // the separator goes too
    QCOMPARE(copy.actions().count(), 0);
}

void tst_HListBox::clickReportsEntry()
{
    QMenu menu;
    THistoryList list;
    list.SetMenu(&menu);
    list.AddString(QStringLiteral("second"));
    list.AddString(QStringLiteral("first"));
    QObject *sender = nullptr;
    QString text;
    list.OnAutoItemClick = [&](QObject *s, const QString &t) {
        sender = s;
        text = t;
    };
    // The newest entry is at 0, so action 1 is "second". The handler gets the plain text without
    // the menu number, and the menu as sender, not the clicked action.
    menu.actions().at(1)->trigger();
    QCOMPARE(text, QStringLiteral("second"));
    QCOMPARE(sender, &menu);

    THistoryList byIndex;
    QMenu menu2;
    byIndex.SetMenu(&menu2);
    byIndex.AddString(QStringLiteral("x"));
    // Starts at -1 because the expected index is 0; a handler that never ran would otherwise go
    // unnoticed.
    int index = -1;
    byIndex.OnAutoItemClickIndex = [&](QObject *, int i) { index = i; };
    menu2.actions().at(0)->trigger();
    QCOMPARE(index, 0);
}

void tst_HListBox::radioMenuKeepsCheckedEntry()
{
    QMenu menu;
    THistoryList list;
    list.SetMenu(&menu);
    list.SetRadioMenu(true);
    list.AddString(QStringLiteral("b"));
    list.AddString(QStringLiteral("a"));
    QVERIFY(list.SelectMenuItem(QStringLiteral("B")));
    QVERIFY(menu.actions().at(1)->isChecked());
    // A text that is not in the list reports failure and, as the checks below show, leaves "b"
    // checked.
    QVERIFY(!list.SelectMenuItem(QStringLiteral("zz")));
    // The order becomes "c", "a", "b", so the check has to follow the text from action 1 to action
    // 2 and not stay at its position.
    list.AddString(QStringLiteral("c")); // rebuild keeps the check on b
    QCOMPARE(menu.actions().at(2)->text(), QStringLiteral("3 b"));
    QVERIFY(menu.actions().at(2)->isChecked());
    QVERIFY(!menu.actions().at(0)->isChecked());
}

void tst_HListBox::mirrorList()
{
    QStringList mirror{QStringLiteral("fixed")};
    THistoryList list;
    list.AddString(QStringLiteral("x"));
    // Attaching copies the present entries behind the lines already there. Those lines are not the
    // list's: later updates and ClearAll replace only what follows "fixed".
    list.SetStrList(&mirror);
    QCOMPARE(mirror, QStringList({"fixed", "x"}));
    list.AddString(QStringLiteral("y"));
    QCOMPARE(mirror, QStringList({"fixed", "y", "x"}));
    list.ClearAll();
    QCOMPARE(mirror, QStringList({"fixed"}));
}

void tst_HListBox::iniRoundTrip()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("settings.ini"));
    THistoryList list;
    list.AddString(QStringLiteral("Ünïcödé ✓"));
    // An entry of one space is stored as "?" and turned back on loading, since a bare space would
    // be hard to keep as an ini value. It is the second newest, hence History1 below.
    list.AddString(QStringLiteral(" "));
    list.AddString(QStringLiteral("/home/user/site"));
    QVERIFY(list.SaveToIni(ini, QStringLiteral("Search"), true));
    const QByteArray bytes = TestSupport::readAll(ini);
    // FF FE is the byte order mark of UTF-16 little endian, which lets the non-Latin text survive.
    QVERIFY(bytes.startsWith("\xFF\xFE"));
    {
        const auto file = TUnicodeIniFile::CreateForRead(ini);
        QCOMPARE(file->ReadString(QStringLiteral("Search"), QStringLiteral("History1"), QString()),
                 QStringLiteral("?"));
    }
    THistoryList back;
    // The section was written as "Search"; the lower-case name must find it too.
    back.LoadFromIni(ini, QStringLiteral("search"));
    QCOMPARE(back.Items(), QStringList({"/home/user/site", " ", "Ünïcödé ✓"}));
}

void tst_HListBox::iniSkipsGaps()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("gaps.ini"));
    {
        const auto file = TUnicodeIniFile::CreateForWrite(ini);
        file->WriteString(QStringLiteral("H"), QStringLiteral("History0"), QStringLiteral("zero"));
        // History1 is left out on purpose: loading passes over the gap and goes on, so "two"
        // becomes the second entry.
        file->WriteString(QStringLiteral("H"), QStringLiteral("History2"), QStringLiteral("two"));
        file->WriteString(QStringLiteral("H"), QStringLiteral("History3"), QStringLiteral("?"));
        QVERIFY(file->Save());
    }
    THistoryList list;
    list.LoadFromIni(ini, QStringLiteral("H"));
    QCOMPARE(list.Items(), QStringList({"zero", "two", " "}));
}

void tst_HListBox::comboStyleAndAutoUpdate()
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *combo = new THistoryCombo(&form);
    auto *other = new QLineEdit(&form);
    layout->addWidget(combo);
    layout->addWidget(other);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // An empty history gives the simple style; the first stored entry ends it, as checked further
    // down.
    QVERIFY(combo->IsSimpleStyle());

    combo->setFocus();
    QTRY_VERIFY(combo->hasFocus());
    QTest::keyClicks(combo, QStringLiteral("index.html"));
    // Losing the focus is what stores the typed text; no Return is sent.
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    QCOMPARE(combo->HistoryList().Strings(0), QStringLiteral("index.html"));
    QCOMPARE(combo->count(), 1);
    QVERIFY(combo->Modified());
    QVERIFY(!combo->IsSimpleStyle());

    combo->SetReadOnly(true);
    // Read-only forces the simple style even though the history now has an entry.
    QVERIFY(combo->IsSimpleStyle());
    combo->SetReadOnly(false);
    // The start of an entry is enough and case does not matter. "x" finds nothing although
    // "index.html" contains it, so the match is not made inside the text.
    QCOMPARE(combo->FindItem(QStringLiteral("INDEX")), 0);
    QCOMPARE(combo->FindItem(QStringLiteral("x")), -1);
}

void tst_HListBox::comboWritesBackWithTheSettings()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("q.ini"));
    {
        const auto file = TUnicodeIniFile::CreateForWrite(ini);
        file->WriteString(QStringLiteral("Url"), QStringLiteral("History0"), QStringLiteral("old"));
        QVERIFY(file->Save());
    }
    {
        THistoryCombo combo;
        combo.LoadFromIni(ini, QStringLiteral("Url"));
        QCOMPARE(combo.count(), 1);
        // Only changes the combo box; the file gets the new entry when the settings are saved,
        // which must happen while the combo box still exists.
        combo.AddItem(QStringLiteral("https://example.org/"));
        const auto saved = SaveSettingsInto(ini);
        QVERIFY2(saved, qPrintable(saved.Message()));
    }
    THistoryList back;
    back.LoadFromIni(ini, QStringLiteral("Url"));
    // The new address stands before "old", so the save kept the loaded entry and the order.
    QCOMPARE(back.Items(), QStringList({"https://example.org/", "old"}));
}

QTEST_MAIN(tst_HListBox)
#include "tst_HListBox.moc"
