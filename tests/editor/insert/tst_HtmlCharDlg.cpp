/*
 * Checks the special-character dialog and the list files behind it. Most tests write a small list
 * into a temporary folder, load it with LoadCharList and then compare groups, lookups and visible
 * rows; the later ones load the lists from the program's binary folder the same way and also run
 * HtmlConvert with them. Qt Test pairs a slot with the function of the same name ending in _data,
 * whose columns the slot fetches by name. Execute blocks while its window is open, so a test has
 * to register its reaction through TransferDialogDriver before calling it.
 */
#include "editor/insert/HtmlCharDlg.h"
#include "editor/insert/HtmlConvert.h"
#include "support/TestSupport.h"
#include "support/TransferDialogDriver.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace {

// QUELTO_BIN_DIR must be a string literal supplied by the build, because QStringLiteral accepts
// nothing else.
QString binFile(const char *name) { return QDir(QStringLiteral(QUELTO_BIN_DIR)).filePath(QString::fromLatin1(name)); }

// Joins both columns of each top-level item in display order, so one comparison covers sorting,
// hidden entries and entity names. A row reads like "alpha=&a;".
QStringList rows(const QTreeWidget *lv)
{
    QStringList out;
    for (int i = 0; i < lv->topLevelItemCount(); ++i)
        out << lv->topLevelItem(i)->text(0) + u'=' + lv->topLevelItem(i)->text(1);
    return out;
}

} // namespace

// Each slot that needs a dialog builds its own, so neither a loaded list nor the chosen group
// carries over to the next test.
class tst_HtmlCharDlg : public QObject
{
    Q_OBJECT
private slots:
    void loader_data();
    void loader();
    void utf8WithBomAndWindows1252();
    void fileForLanguage_data();
    void fileForLanguage();
    void missingLanguageFileReadsDefault();
    void listSortedAndHidden();
    void okInsertsTheSelectedEntity();
    void noListTellsTheUser();
    void shippedLists_data();
    void shippedLists();
    void shippedListsConvert_data();
    void shippedListsConvert();
};

void tst_HtmlCharDlg::loader_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QString>("iso");
    // Pairs are separated by blanks, then cut at the first "=" and at "/", so a name must hold
    // none of these. A code of 0 means that the lookup finds nothing usable.
    QTest::addColumn<QString>("lookups"); // name=unicode/iso ...
    // One "#" starts an ordinary group and "##" the ISO group. "&amp;" stands outside the marked
    // group, so its Unicode lookup gives 38 and its ISO lookup 0.
    QTest::newRow("two groups, the ISO one marked")
        << QByteArray("#Markup\r\nampersand|&amp;|38\r\n##ISO 8859-1\r\nno-break space|&nbsp;|160\r\n")
        << QStringList{"Markup", "ISO 8859-1"} << "ISO 8859-1" << "&amp;=38/0 &nbsp;=160/160";
    // The Unicode lookup goes through the groups in file order and stops at 1 in A. The ISO lookup
    // sees only the marked group B and gives 2.
    QTest::newRow("duplicate: the first in the file wins")
        << QByteArray("#A\nfirst|&x;|1\n##B\nsecond|&x;|2\n") << QStringList{"A", "B"} << "B" << "&x;=1/2";
    // The second bare "#" does not end the group Iso either: "&copy;" still lands there, which its
    // ISO code of 169 shows.
    QTest::newRow("a bare # starts no group")
        << QByteArray("#\n##Iso\n#\ncopy|&copy;|169\n") << QStringList{"Iso"} << "Iso" << "&copy;=169/169";
    // Entries ahead of the first heading go into a group with an empty name. The code "abc" is no
    // number and is looked up as 0.
    QTest::newRow("entry before any group, blanks trimmed")
        << QByteArray("  lead|&l;|5  \t\n\n##I\n x|&y;|abc\n") << QStringList{"", "I"} << "I" << "&l;=5/0 &y;=0/0";
    // A later "##" takes the mark away from the earlier group, so "&a;" keeps its Unicode code 160
    // but loses its ISO code.
    QTest::newRow("the last ISO mark wins")
        << QByteArray("##One\na|&a;|160\n##Two\nb|&b;|161\n") << QStringList{"One", "Two"} << "Two" << "&a;=160/0 &b;=161/161";
    // Without any "##" the ISO name stays empty. The lookup text "=0/0" asks for the empty name,
    // which must give 0 in both lookups.
    QTest::newRow("missing fields")
        << QByteArray("#G\nonly description\n") << QStringList{"G"} << "" << "=0/0";
}

void tst_HtmlCharDlg::loader()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, groups);
    QFETCH(QString, iso);
    QFETCH(QString, lookups);
    QTemporaryDir dir;
    QVERIFY(TestSupport::writeAll(dir.filePath("list.txt"), file));
    THtmlCharDialog dlg;
    // "none.txt" does not exist in the folder, so everything that is found must come from the
    // language file, the third argument.
    dlg.LoadCharList(dir.path(), QStringLiteral("none.txt"), QStringLiteral("list.txt"));
    const THtmlCharList &list = dlg.CharList();
    QStringList names;
    for (int g = 0; g < list.GroupCount(); ++g)
        names << list.Group(g).GroupName();
    QCOMPARE(names, groups);
    QCOMPARE(dlg.cbGroups->count(), int(groups.size()));
    QCOMPARE(dlg.cbGroups->currentIndex(), 0);
    QCOMPARE(list.IsoName(), iso);
    for (const QString &l : lookups.split(u' ')) {
        const QString name = l.section(u'=', 0, 0);
        const QString codes = l.section(u'=', 1);
        QCOMPARE(dlg.GetUnicodeChar(name), codes.section(u'/', 0, 0).toInt());
        QCOMPARE(dlg.GetIsoChar(name), codes.section(u'/', 1, 1).toInt());
        // The way back from code to name is checked only for entries with an ISO code; for 0 there
        // is no name to expect.
        const int isoCode = codes.section(u'/', 1, 1).toInt();
        if (isoCode != 0)
            QCOMPARE(dlg.GetHtmlName(isoCode), name);
    }
}

// A list may come in two encodings: the byte order mark selects UTF-8, and a file without it is
// read as Windows-1252.
void tst_HtmlCharDlg::utf8WithBomAndWindows1252()
{
    QTemporaryDir dir;
    // The mark stands right before "##". Left in the text, it would hide the heading, and the
    // entry would fall into a group without a name.
    QVERIFY(TestSupport::writeAll(dir.filePath("hu.txt"), "\xEF\xBB\xBF##Latin-1\nkis \xC5\x91 \xC3\xA9s \xC5\xB1|&ouml;|246\n"));
    // The literal is split after \xDF because the "e" that follows is a hex digit and would be
    // taken into the escape. Byte 0x80 is the euro sign in Windows-1252 but a control character in
    // Latin-1, so it tells the two apart.
    QVERIFY(TestSupport::writeAll(dir.filePath("de.txt"), "##Latin-1\ngro\xDF" "es \xC4|&Auml;|196\n\x80|&euro;|8364\n"));
    THtmlCharDialog hu;
    hu.LoadCharList(dir.path(), QString(), QStringLiteral("hu.txt"));
    QCOMPARE(hu.CharList().Group(0).Chars().at(0).Desc, QString::fromUtf8("kis ő és ű"));
    QCOMPARE(hu.CharList().GroupCount(), 1); // the mark is not part of the first group's name
    QCOMPARE(hu.CharList().Group(0).GroupName(), QStringLiteral("Latin-1"));
    THtmlCharDialog de;
    de.LoadCharList(dir.path(), QString(), QStringLiteral("de.txt"));
    QCOMPARE(de.CharList().Group(0).Chars().at(0).Desc, QString::fromUtf8("großes Ä"));
    QCOMPARE(de.CharList().Group(0).Chars().at(1).Desc, QString::fromUtf8("€"));
}

void tst_HtmlCharDlg::fileForLanguage_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("file");
    QTest::newRow("none") << "" << "html-codes.txt";
    // English has no file name of its own: "en" in either case gives the same name as an empty
    // code.
    QTest::newRow("en reads the default") << "en" << "html-codes.txt";
    QTest::newRow("EN in capitals") << "EN" << "html-codes.txt";
    QTest::newRow("de") << "de" << "html-codes-de.txt";
    QTest::newRow("hu") << "hu" << "html-codes-hu.txt";
}

void tst_HtmlCharDlg::fileForLanguage()
{
    QFETCH(QString, code);
    QFETCH(QString, file);
    QCOMPARE(HtmlCharListFileName(code), file);
}

void tst_HtmlCharDlg::missingLanguageFileReadsDefault()
{
    QTemporaryDir dir;
    QVERIFY(TestSupport::writeAll(dir.filePath("html-codes.txt"), "##Default\nx|&x;|160\n"));
    // This file must stay unread although it exists, because HtmlCharListFileName turns "en" into
    // "html-codes.txt".
    QVERIFY(TestSupport::writeAll(dir.filePath("html-codes-en.txt"), "##English file\ny|&y;|161\n"));
    THtmlCharDialog fr;
    fr.LoadCharList(dir.path(), QStringLiteral("html-codes.txt"), HtmlCharListFileName(QStringLiteral("fr")));
    QCOMPARE(fr.CharList().IsoName(), QStringLiteral("Default"));
    THtmlCharDialog en;
    en.LoadCharList(dir.path(), QStringLiteral("html-codes.txt"), HtmlCharListFileName(QStringLiteral("en")));
    QCOMPARE(en.CharList().IsoName(), QStringLiteral("Default"));
    THtmlCharDialog none;
    // A folder that does not exist leaves the list empty; loading reports this only through the
    // group count of 0.
    none.LoadCharList(dir.path() + QStringLiteral("/nowhere"), QStringLiteral("html-codes.txt"),
                      QStringLiteral("html-codes.txt"));
    QCOMPARE(none.CharList().GroupCount(), 0);
}

void tst_HtmlCharDlg::listSortedAndHidden()
{
    QTemporaryDir dir;
    // The entry without a description gets no row in the tree, yet stays in the list and can be
    // looked up. The file order zeta, alpha differs from the sorted order, so the sorting shows.
    QVERIFY(TestSupport::writeAll(dir.filePath("l.txt"),
                                  "#First\nzeta|&z;|1\n|&hidden;|2\nalpha|&a;|3\n#Second\nbeta|&b;|4\n"));
    THtmlCharDialog dlg;
    dlg.LoadCharList(dir.path(), QString(), QStringLiteral("l.txt"));
    QCOMPARE(rows(dlg.lvChars), QStringList({"alpha=&a;", "zeta=&z;"}));
    // The first row after sorting is already current, so OK has an entry to give before the user
    // picks one.
    QCOMPARE(dlg.lvChars->currentItem()->text(1), QStringLiteral("&a;"));
    QCOMPARE(dlg.GetUnicodeChar(QStringLiteral("&hidden;")), 2); // hidden, yet looked up
    dlg.cbGroups->setCurrentIndex(1);
    QCOMPARE(rows(dlg.lvChars), QStringList({"beta=&b;"}));
    // A second file appends; the groups keep their order of first appearance.
    QVERIFY(TestSupport::writeAll(dir.filePath("m.txt"), "#Third\ngamma|&g;|5\n#first\ndelta|&d;|6\n"));
    // "#first" meets the existing "First" regardless of case. Only Third is new, which makes three
    // groups, and delta is sorted in between alpha and zeta.
    dlg.LoadCharList(dir.path(), QString(), QStringLiteral("m.txt"));
    QCOMPARE(dlg.cbGroups->count(), 3);
    dlg.cbGroups->setCurrentIndex(0);
    QCOMPARE(rows(dlg.lvChars), QStringList({"alpha=&a;", "delta=&d;", "zeta=&z;"}));
}

void tst_HtmlCharDlg::okInsertsTheSelectedEntity()
{
    QTemporaryDir dir;
    // Row numbers below refer to the sorted view a, b, c, not to the file: row 2 is "&c;" and row
    // 1 is "&b;".
    QVERIFY(TestSupport::writeAll(dir.filePath("l.txt"), "#G\nb|&b;|1\na|&a;|2\nc|&c;|3\n#Empty\n"));
    THtmlCharDialog dlg;
    dlg.LoadCharList(dir.path(), QString(), QStringLiteral("l.txt"));
    QString entity;
    // Registered first, because Execute returns only after the window is closed. The lambda may
    // capture by reference since it runs while Execute is still on the stack.
    TransferDialogDriver::OnNextModal([&](QWidget *) {
        dlg.lvChars->setCurrentItem(dlg.lvChars->topLevelItem(2));
        dlg.OKBtn->click();
    });
    QVERIFY(dlg.Execute(QPoint(100, 100), entity));
    QCOMPARE(entity, QStringLiteral("&c;"));

    // A double click accepts too.
    TransferDialogDriver::OnNextModal([&](QWidget *) {
        QTreeWidgetItem *item = dlg.lvChars->topLevelItem(1);
        // Emitting the signal stands in for the mouse. Its handler has to accept the dialog, or
        // Execute would not return.
        emit dlg.lvChars->itemDoubleClicked(item, 0);
    });
    QVERIFY(dlg.Execute(QPoint(0, 0), entity));
    QCOMPARE(entity, QStringLiteral("&b;"));

    TransferDialogDriver::OnNextModal([&](QWidget *) { dlg.CancelBtn->click(); });
    // The preset value shows that a cancelled run does not touch the caller's string.
    entity = QStringLiteral("kept");
    QVERIFY(!dlg.Execute(QPoint(0, 0), entity));
    QCOMPARE(entity, QStringLiteral("kept"));

    // An empty group: OK gives nothing.
    dlg.cbGroups->setCurrentIndex(1);
    // With no row to take an entity from, Execute returns false even though OK was pressed.
    TransferDialogDriver::OnNextModal([&](QWidget *) { dlg.OKBtn->click(); });
    QVERIFY(!dlg.Execute(QPoint(0, 0), entity));
    // The choice of group stays for the next run.
    QCOMPARE(dlg.cbGroups->currentIndex(), 1);
}

void tst_HtmlCharDlg::noListTellsTheUser()
{
    THtmlCharDialog dlg;
    QString text;
    TransferDialogDriver::OnNextModal([&](QWidget *modal) {
        // The text is copied while the message box is open, as it may be gone once Execute
        // returns. Closing the box is what lets Execute go on.
        text = TransferDialogDriver::MessageText(modal);
        modal->close();
    });
    QString entity;
    QVERIFY(!dlg.Execute(QPoint(50, 50), entity));
    QVERIFY2(text.contains(QStringLiteral("No character table loaded!")), qPrintable(text));
}

void tst_HtmlCharDlg::shippedLists_data()
{
    QTest::addColumn<QString>("file");
    // LoadCharList falls back to the default file without a word, so the description in the right
    // language is the proof that the language's own file was read.
    QTest::addColumn<QString>("uumlDesc");
    QTest::newRow("default") << "html-codes.txt" << "small u with diaeresis";
    QTest::newRow("German") << "html-codes-de.txt" << QString::fromUtf8("kleines u mit Trema");
    QTest::newRow("Hungarian") << "html-codes-hu.txt" << QString::fromUtf8("kis u kettőspont ékezettel");
}

void tst_HtmlCharDlg::shippedLists()
{
    QFETCH(QString, file);
    QFETCH(QString, uumlDesc);
    THtmlCharDialog dlg;
    dlg.LoadCharList(QStringLiteral(QUELTO_BIN_DIR), QStringLiteral("html-codes.txt"), file);
    const THtmlCharList &list = dlg.CharList();
    const int iso = list.GroupIndex(list.IsoName());
    // QVERIFY leaves the test on failure, so a list without an ISO group never reaches Group()
    // with a negative index.
    QVERIFY(iso >= 0);
    // The ISO group holds every named character and "&amp;", but not the other markup
    // characters: converting those would turn a page's escaped text into tags.
    QList<int> codes;
    QString desc;
    for (const THtmlChar &c : list.Group(iso).Chars()) {
        codes << c.Value;
        if (c.Name == QLatin1String("&uuml;"))
            desc = c.Desc;
    }
    // 249 is the 252 named characters of HTML 4 less "&lt;", "&gt;" and "&quot;".
    QCOMPARE(codes.size(), 249);
    for (int code = 160; code <= 255; ++code)
        QVERIFY2(codes.contains(code), qPrintable(QString::number(code)));
    QCOMPARE(desc, uumlDesc);
    QCOMPARE(list.GetIsoChar(QStringLiteral("&amp;")), int(u'&'));
    for (const char *markup : {"&lt;", "&gt;", "&quot;"}) {
        QVERIFY(list.GetUnicodeChar(QLatin1String(markup)) > 0);
        QCOMPARE(list.GetIsoChar(QLatin1String(markup)), 0);
    }
    QCOMPARE(list.GetUnicodeChar(QStringLiteral("&euro;")), 8364);
    QCOMPARE(list.GetUnicodeChar(QStringLiteral("&hearts;")), 9829);
    int all = 0;
    for (int g = 0; g < list.GroupCount(); ++g)
        all += list.Group(g).Count();
    // The ISO group repeats entries of the other groups. Those hold 252 together, and its own 249
    // bring the sum to 501.
    QCOMPARE(all, 252 + 249);
    QVERIFY(QFileInfo::exists(binFile("html-codes.txt")));
}

void tst_HtmlCharDlg::shippedListsConvert_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("toChars");
    // Each row runs once per list file, so 12 rows give 36 tests. toChars selects the direction of
    // the conversion. In the first row "&amp;lt;" must end as "&lt;"; a second pass over the
    // result would make it "<".
    const struct {
        const char *name, *from, *to;
        bool toChars;
    } rows[] = {
        {"escaped ampersand, one pass", "&amp;lt;", "&lt;", true},
        {"ampersand", "Tom &amp; Jerry", "Tom & Jerry", true},
        {"escaped markup stays", "&lt;b&gt; &quot;x&quot;", "&lt;b&gt; &quot;x&quot;", true},
        {"punctuation", "a&mdash;b&ndash;c&hellip; &ldquo;q&rdquo; &lsquo;s&rsquo; &bull;",
         "a\u2014b\u2013c\u2026 \u201cq\u201d \u2018s\u2019 \u2022", true},
        {"symbols", "5&euro; &trade; &dagger;&permil;", "5\u20ac \u2122 \u2020\u2030", true},
        {"Latin-1", "Caf&eacute; Gr&uuml;&szlig;e &copy;&nbsp;", "Caf\u00e9 Gr\u00fc\u00dfe \u00a9\u00a0", true},
        {"Greek", "&alpha;&Omega;&sigmaf;", "\u03b1\u03a9\u03c2", true},
        {"arrows", "&larr;&rArr;&harr;", "\u2190\u21d2\u2194", true},
        {"mathematics", "&forall;x &isin; &real;: x&sup2; &ge; 0 &ne; &infin;",
         "\u2200x \u2208 \u211c: x\u00b2 \u2265 0 \u2260 \u221e", true},
        {"case and unknown names stay", "&Euro; &nope; &amp", "&Euro; &nope; &amp", true},
        {"characters to entities", "Gr\u00fc\u00dfe caf\u00e9 ", "Gr&uuml;&szlig;e caf&eacute; ", false},
        {"only Latin-1 becomes entities", "\u20ac & \u00e9 ", "\u20ac & &eacute; ", false},
    };
    // The file name goes in front of the row name, since the same row appears three times and the
    // names have to differ.
    for (const char *file : {"html-codes.txt", "html-codes-de.txt", "html-codes-hu.txt"})
        for (const auto &r : rows)
            QTest::newRow(qPrintable(QString::fromLatin1(file) + QStringLiteral(": ") + QLatin1String(r.name)))
                << QString::fromLatin1(file) << QString::fromUtf8(r.from) << QString::fromUtf8(r.to) << r.toChars;
}

void tst_HtmlCharDlg::shippedListsConvert()
{
    QFETCH(QString, file);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, toChars);
    THtmlCharDialog dlg;
    dlg.LoadCharList(QStringLiteral(QUELTO_BIN_DIR), QStringLiteral("html-codes.txt"), file);
    const THtmlCharList &list = dlg.CharList();
    // A translated list may differ in its descriptions but not in names, codes or ISO group, so
    // the expected text is the same for every file.
    QCOMPARE(toChars ? HtmlConvert::EntitiesToChars(from, list) : HtmlConvert::CharsToEntities(from, list), to);
}

// Widgets need a QApplication, which QTEST_MAIN creates. The moc file is included because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_HtmlCharDlg)
#include "tst_HtmlCharDlg.moc"
