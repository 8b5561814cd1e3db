/*
 * Exercises the storing of string lists as numbered keys of an ini section, the history rule that
 * puts the newest entry first, and the same steps applied to a QComboBox. The list tests mostly
 * use a TUnicodeIniFile with an empty name that is not saved, and compare raw keys with the lists
 * loaded back. Tests that go through a file name work in a QTemporaryDir, which is removed when
 * the test returns. Each test builds its own ini, list and combo, so they do not depend on one
 * another's order.
 */
#include "foundation/IniFileUtils.h"
#include "foundation/ListUtils.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so a check for leading
// bytes fails in both cases.
QByteArray readBytes(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class tst_ListUtils : public QObject
{
    Q_OBJECT

private slots:
    void saveWritesOnlyCount();
    void eraseSectionDropsOlderKeys();
    void loadSkipsGapsAndDuplicates();
    void loadMissingSectionKeepsList();
    void quoteSwapRoundTrip_data();
    void quoteSwapRoundTrip();
    void fileFormKeepsOtherSections();
    void addToHistory_data();
    void addToHistory();
    void comboStyleFollowsEntries();
    void comboHistoryRoundTrip();
    void dropDownListKeepsItsStyle();
};

void tst_ListUtils::saveWritesOnlyCount()
{
    TUnicodeIniFile ini(QString(), false, false);
    // Five entries with a limit of 3 write History0 to History2; the empty key name falls back to
    // "History".
    SaveListToIni(ini, "Hist", QString(), false, 3, {"a", "b", "c", "d", "e"}, false);
    QCOMPARE(ini.ReadSection("Hist"), (QStringList{"History0", "History1", "History2"}));
    QCOMPARE(ini.ReadString("Hist", "History2", "-"), QString("c"));
    // The limit is an upper bound: one entry under a limit of 10 writes Name0 and no empty keys
    // after it.
    SaveListToIni(ini, "Names", "Name", false, 10, {"x"}, false);
    QCOMPARE(ini.ReadSection("Names"), QStringList{"Name0"});
}

void tst_ListUtils::eraseSectionDropsOlderKeys()
{
    TUnicodeIniFile ini(QString(), false, false);
    SaveListToIni(ini, "Hist", QString(), false, 10, {"a", "b", "c", "d", "e"}, false);
    // Without the erase flag only History0 is overwritten, so History1 to History4 of the longer
    // list stay behind.
    SaveListToIni(ini, "Hist", QString(), false, 10, {"new"}, false);
    QCOMPARE(ini.ReadString("Hist", "History3", "-"), QString("d")); // not erased
    SaveListToIni(ini, "Hist", QString(), false, 10, {"new"}, true);
    QCOMPARE(ini.ReadSection("Hist"), QStringList{"History0"});
}

void tst_ListUtils::loadSkipsGapsAndDuplicates()
{
    TUnicodeIniFile ini(QString(), false, false);
    ini.WriteString("Hist", "History0", "word");
    ini.WriteString("Hist", "History1", "");
    ini.WriteString("Hist", "History2", "WORD");
    ini.WriteString("Hist", "History3", "other");
    ini.WriteString("Hist", "History4", "beyond count");
    QStringList list{"old"};
    // A count of 4 reads History0 to History3. The empty History1 is skipped without ending the
    // load, "WORD" is dropped as a duplicate of "word" regardless of case, and "old" goes because
    // the loaded entries replace the list.
    LoadListFromIni(ini, "Hist", QString(), false, 4, list);
    QCOMPARE(list, (QStringList{"word", "other"}));
}

void tst_ListUtils::loadMissingSectionKeepsList()
{
    TUnicodeIniFile ini(QString(), false, false);
    QStringList list{"kept"};
    // A section that does not exist leaves the list as it was, rather than emptying it.
    LoadListFromIni(ini, "Nothing", QString(), false, 5, list);
    QCOMPARE(list, QStringList{"kept"});
}

void tst_ListUtils::quoteSwapRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("loaded");
    QTest::newRow("double quotes") << "a \"b\" c" << "a #b# c" << "a \"b\" c";
    // The swap is not reversible for a value that already holds a hash: "#1" is stored unchanged
    // and loads as a double quote followed by 1.
    QTest::newRow("hash comes back as quote") << "#1" << "#1" << "\"1";
}

void tst_ListUtils::quoteSwapRoundTrip()
{
    QFETCH(QString, value);
    QFETCH(QString, stored);
    QFETCH(QString, loaded);
    TUnicodeIniFile ini(QString(), false, false);
    SaveListToIni(ini, "Q", QString(), true, 5, {value}, true);
    QCOMPARE(ini.ReadString("Q", "History0", QString()), stored);
    QStringList list;
    LoadListFromIni(ini, "Q", QString(), true, 5, list);
    QCOMPARE(list, QStringList{loaded});
}

void tst_ListUtils::fileFormKeepsOtherSections()
{
    QTemporaryDir dir;
    const QString name = dir.filePath("Quelto.ini");
    {
        // The inner block ends this object before the functions that take a file name open the
        // same file.
        TUnicodeIniFile ini(name, false, false);
        ini.WriteString("Other", "Key", QString::fromUtf8("wert ő"));
        QVERIFY(ini.Save());
    }
    QString error;
    // Erasing applies to the named section, so "Other" must survive the rewrite with its non-ASCII
    // value.
    QVERIFY2(SaveListToIni(name, "Files", "File", false, 5, {"/a.htm", "/b.htm"}, true, &error), qPrintable(error));
    QVERIFY(readBytes(name).startsWith("\xFF\xFE")); // still UTF-16LE with BOM
    const auto ini = TUnicodeIniFile::CreateForRead(name);
    QCOMPARE(ini->ReadString("Other", "Key", QString()), QString::fromUtf8("wert ő"));
    QStringList list;
    LoadListFromIni(name, "Files", "File", false, 5, list);
    QCOMPARE(list, (QStringList{"/a.htm", "/b.htm"}));

    // The parent directory does not exist, so the save must return false and fill in the error
    // text.
    QVERIFY(!SaveListToIni(dir.filePath("no/such/dir/x.ini"), "F", QString(), false, 5, {"a"}, false, &error));
    QVERIFY(!error.isEmpty());
}

void tst_ListUtils::addToHistory_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("max");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("third moves to top") << QStringList{"a", "b", "c", "d"} << "c" << 10
                                        << QStringList{"c", "a", "b", "d"};
    // Matching ignores case, and the moved entry takes the spelling just given.
    QTest::newRow("takes new spelling") << QStringList{"a", "Bee"} << "bee" << 10 << QStringList{"bee", "a"};
    QTest::newRow("new at top") << QStringList{"a"} << "n" << 10 << QStringList{"n", "a"};
    QTest::newRow("full list drops last") << QStringList{"a", "b", "c"} << "n" << 3 << QStringList{"n", "a", "b"};
    // A maximum of 2 does not cut a list of four: one entry goes in, the last drops out, and the
    // length stays 4.
    QTest::newRow("longer list stays as long") << QStringList{"a", "b", "c", "d"} << "n" << 2
                                               << QStringList{"n", "a", "b", "c"};
    QTest::newRow("empty text ignored") << QStringList{"a"} << "" << 3 << QStringList{"a"};
}

void tst_ListUtils::addToHistory()
{
    QFETCH(QStringList, before);
    QFETCH(QString, text);
    QFETCH(int, max);
    QFETCH(QStringList, after);
    QStringList list = before;
    AddToHistory(list, text, max);
    QCOMPARE(list, after);
}

void tst_ListUtils::comboStyleFollowsEntries()
{
    QComboBox combo;
    combo.setEditable(true);
    AddToComboHistory(&combo, "first");
    QCOMPARE(ComboStyle(&combo), csSimple);
    QCOMPARE(combo.currentText(), QString("first"));
    // Text typed into the edit field is not an item until AddComboTextToHistory puts it at index 0
    // and makes it current.
    combo.setEditText("second");
    AddComboTextToHistory(&combo);
    QCOMPARE(ComboStyle(&combo), csDropDown);
    QCOMPARE(combo.count(), 2);
    QCOMPARE(combo.itemText(0), QString("second"));
    QCOMPARE(combo.currentIndex(), 0);
}

void tst_ListUtils::comboHistoryRoundTrip()
{
    QTemporaryDir dir;
    const QString name = dir.filePath("h.ini");
    QComboBox source;
    source.setEditable(true);
    // With room for two, adding one, two, three leaves "three" and "two".
    source.setMaxVisibleItems(2);
    for (const char *t : {"one", "two", "three"})
        AddToComboHistory(&source, t);
    QCOMPARE(source.count(), 2); // the drop-down count limits the history
    QVERIFY(SaveComboToIni(name, "Combo", true, false, -1, &source));

    QComboBox target;
    target.setEditable(true);
    LoadComboFromIni(name, "Combo", &target, false, 5);
    QCOMPARE(target.count(), 2);
    QCOMPARE(target.itemText(0), QString("three"));
    QCOMPARE(target.currentText(), QString("three"));
    QCOMPARE(ComboStyle(&target), csDropDown);

    QComboBox single;
    single.setEditable(true);
    single.addItems({"a", "b"});
    LoadComboFromIni(name, "Missing", &single, false, 5);
    QCOMPARE(single.count(), 2);
    TUnicodeIniFile ini(name, false, false);
    // The earlier save left two keys here; without the erase the old second one would load next to
    // "only".
    ini.EraseSection("Combo");
    ini.WriteString("Combo", "History0", "only");
    QVERIFY(ini.Save());
    // Dropping from two entries to one must also bring the style back to csSimple.
    LoadComboFromIni(name, "Combo", &single, false, 5);
    QCOMPARE(single.count(), 1);
    QCOMPARE(ComboStyle(&single), csSimple);
}

void tst_ListUtils::dropDownListKeepsItsStyle()
{
    QComboBox combo; // not editable: a fixed choice
    // Adding an entry must not turn a fixed choice into an editable combo, although one entry
    // gives an editable combo csSimple.
    AddToComboHistory(&combo, "x");
    QCOMPARE(ComboStyle(&combo), csDropDownList);
    QVERIFY(!combo.isEditable());
}

// The combo tests need the application object that QTEST_MAIN creates, and the moc include is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_ListUtils)
#include "tst_ListUtils.moc"
