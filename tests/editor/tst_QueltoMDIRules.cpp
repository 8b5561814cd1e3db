/*
 * Checks four text rules that need no window: finding the charset value in a meta tag, finding the
 * caret line among template lines, mapping encodings to charset names and back, and wording the
 * list of characters that cannot be stored. Qt Test runs a test slot once for each row its _data
 * twin adds, and QFETCH reads the row's columns by name and type, so both must agree with
 * addColumn. The rows share no state, and the main macro starts no GUI application.
 */
#include "editor/QueltoMDIRules.h"

#include <QTest>

class tst_QueltoMDIRules : public QObject
{
    Q_OBJECT

private slots:
    void metaCharsetRule_data();
    void metaCharsetRule();
    void charsetNames_data();
    void charsetNames();
    void unstorableCharsText_data();
    void unstorableCharsText();
    void caretLineRule_data();
    void caretLineRule();
};

void tst_QueltoMDIRules::metaCharsetRule_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("value"); // empty = not found
    QTest::newRow("classic") << QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">") << QStringLiteral("iso-8859-1");
    QTest::newRow("content first, single quotes") << QStringLiteral("<META CONTENT='text/html;charset=UTF-8' HTTP-EQUIV='content-type'>") << QStringLiteral("UTF-8");
    QTest::newRow("unquoted attributes") << QStringLiteral("<meta http-equiv=Content-Type content=\"text/html; charset=windows-1252\" />") << QStringLiteral("windows-1252");
    QTest::newRow("spaces around =") << QStringLiteral("<meta http-equiv = \"Content-Type\" content = \"text/html; charset = utf-8 \">") << QStringLiteral("utf-8");
    QTest::newRow("html5 meta charset") << QStringLiteral("<head><meta charset=\"utf-8\"><title>x</title>") << QStringLiteral("utf-8");
    QTest::newRow("html5 unquoted") << QStringLiteral("<meta charset=UTF-16>") << QStringLiteral("UTF-16");
    // The first tag has "charset=" in its content but no http-equiv, so "fake" must be passed over
    // and the search must go on to the second tag.
    QTest::newRow("other meta tags first") << QStringLiteral("<meta name=\"description\" content=\"charset=fake\">\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">") << QStringLiteral("UTF-8");
    QTest::newRow("text outside the tag is not touched") << QStringLiteral("<p>http-equiv=\"Content-Type\" charset=UTF-8\"</p>") << QString();
    QTest::newRow("inside a comment") << QStringLiteral("<!-- <meta charset=\"utf-8\"> -->") << QString();
    // Here "charset=x" stands behind the tag's end, so a search that ran past the closing bracket
    // would report it.
    QTest::newRow("content type without charset") << QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html\"><p>charset=x\"</p>") << QString();
    // "metadata" begins with "meta", so comparing only the first four letters would give a false
    // match.
    QTest::newRow("metadata tag is no meta") << QStringLiteral("<metadata charset=\"utf-8\">") << QString();
    QTest::newRow("no tag") << QStringLiteral("<html></html>") << QString();
}

void tst_QueltoMDIRules::metaCharsetRule()
{
    QFETCH(QString, html);
    QFETCH(QString, value);
    const HtmlCharset::TRange r = HtmlCharset::FindMetaCharset(html);
    // An empty expected value stands for "not found". When found, the range must cut out the bare
    // value, without quotes or blanks around it.
    QCOMPARE(r.Found(), !value.isEmpty());
    if (r.Found())
        QCOMPARE(html.mid(r.Start, r.Length), value);
}


void tst_QueltoMDIRules::caretLineRule_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("chr");
    QTest::newRow("last line") << QStringList{"<p>", "$2,4"} << 1 << 2 << 4;
    // "$12" comes later but has no comma, so "$3,1" at index 2 is the last line that fits.
    QTest::newRow("php and jquery lines are no caret lines")
        << QStringList{"$x = 1;", "$(document).ready();", "$3,1", "$12"} << 2 << 3 << 1;
    QTest::newRow("the last of several") << QStringList{"$1,1", "a", "$5,7"} << 2 << 5 << 7;
    // Letters for digits, trailing text and a leading blank each rule a line out. The 1 and 1
    // expected here are also what caretLineRule passes in.
    QTest::newRow("none") << QStringList{"$a,b", "$1,2 x", " $1,2"} << -1 << 1 << 1;
    QTest::newRow("zero counts as 1") << QStringList{"$0,0"} << 0 << 1 << 1;
}

void tst_QueltoMDIRules::caretLineRule()
{
    QFETCH(QStringList, lines);
    QFETCH(int, index);
    QFETCH(int, line);
    QFETCH(int, chr);
    int l = 1, c = 1;
    QCOMPARE(TemplateCaret::FindLast(lines, l, c), index);
    QCOMPARE(l, line);
    QCOMPARE(c, chr);
}


void tst_QueltoMDIRules::charsetNames_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("readBack"); // the encoding the name stands for
    QTest::newRow("UTF-8") << int(seUTF8) << QStringLiteral("UTF-8") << int(seUTF8);
    QTest::newRow("both UTF-16 orders are one name: little endian") << int(seUTF16LE) << QStringLiteral("UTF-16") << int(seUTF16LE);
    // The name does not carry the byte order, so big endian does not survive the round trip.
    QTest::newRow("big endian gives that name too") << int(seUTF16BE) << QStringLiteral("UTF-16") << int(seUTF16LE);
    QTest::newRow("ANSI is Latin 1") << int(seAnsi) << QStringLiteral("ISO-8859-1") << int(seAnsi);
}

void tst_QueltoMDIRules::charsetNames()
{
    QFETCH(int, encoding);
    QFETCH(QString, name);
    QFETCH(int, readBack);
    QCOMPARE(HtmlCharset::CharsetName(TSynEncoding(encoding)), name);
    QCOMPARE(int(HtmlCharset::EncodingOfCharset(name)), readBack);
    // The name is looked up without regard to case or blanks around it: " utf-8" with a tab behind
    // it counts as "UTF-8".
    QCOMPARE(int(HtmlCharset::EncodingOfCharset(QStringLiteral(" ") + name.toLower() + QStringLiteral("\t"))), readBack);
}

void tst_QueltoMDIRules::unstorableCharsText_data()
{
    QTest::addColumn<QList<char32_t>>("chars");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("text");
    QTest::newRow("glyph and code") << QList<char32_t>{0x151, 0x434} << 5 << QStringLiteral("\u0151 (U+0151), \u0434 (U+0434)");
    // One list entry is a whole code point, though a QString holds this one as two UTF-16 units.
    // Codes are padded to four digits, and longer ones are kept in full.
    QTest::newRow("beyond the basic plane") << QList<char32_t>{0x1F600} << 5 << QStringLiteral("\U0001F600 (U+1F600)");
    QTest::newRow("a control character shows its code only") << QList<char32_t>{0x7} << 5 << QStringLiteral("U+0007");
    QTest::newRow("more than max end in dots") << QList<char32_t>{0x151, 0x171, 0x434} << 2
                                                << QStringLiteral("\u0151 (U+0151), \u0171 (U+0171), ...");
    QTest::newRow("none") << QList<char32_t>{} << 5 << QString();
}

void tst_QueltoMDIRules::unstorableCharsText()
{
    QFETCH(QList<char32_t>, chars);
    QFETCH(int, max);
    QFETCH(QString, text);
    QCOMPARE(UnstorableCharsText(chars, max), text);
}

QTEST_GUILESS_MAIN(tst_QueltoMDIRules)
#include "tst_QueltoMDIRules.moc"
