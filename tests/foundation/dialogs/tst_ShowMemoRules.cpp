/*
 * Table-driven checks of the functions that turn a file's bytes into text for a viewer, turn that
 * text back into bytes, and count, map and break its lines. Each slot ending in _data fills a
 * table, and the slot of the same name without the ending runs once for each row, fetching the
 * columns by name and type. Decoding and encoding share a format of code page and BOM flag, so
 * what was read can be written back the same way. Line breaks are normalized for display, and
 * positions in the shown text are then mapped back to the raw text.
 */
#include "foundation/dialogs/ShowMemoRules.h"

#include <QTest>

class tst_ShowMemoRules : public QObject
{
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void encodeInTheFormatRead_data();
    void encodeInTheFormatRead();
    void displayText_data();
    void displayText();
    void rawPosition_data();
    void rawPosition();
    void shownLineCount_data();
    void shownLineCount();
    void breakPrintLine_data();
    void breakPrintLine();
};

void tst_ShowMemoRules::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // 0 leaves the choice to the function: a BOM selects 65001, 1200 or 1201, and without one the
    // bytes are read as 1252.
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("readAs");
    QTest::addColumn<bool>("bom");
    QTest::addColumn<bool>("failed");
    // Seven bytes give five characters because both zero bytes go. QByteArrayLiteral is needed, as
    // a plain char pointer would end at the first zero. The "e" stands in its own literal since
    // \xDF would otherwise take it as a further hex digit.
    QTest::newRow("8-bit text loses its zero bytes") << QByteArrayLiteral("G\0r\xFC\0\xDF" "e") << 0 << "Grüße" << 1252 << false << false;
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F" "e") << 0 << "Grüße" << 65001 << true << false;
    QTest::newRow("UTF-8 without BOM is read as ANSI") << QByteArray("\xC3\xBC") << 0 << "Ã¼" << 1252 << false << false;
    QTest::newRow("UTF-16LE keeps its zero bytes") << QByteArrayLiteral("\xFF\xFE" "A\0" "\xA9\x03" "\r\0" "\n\0") << 0 << "A\u03A9\r\n" << 1200 << true << false;
    QTest::newRow("UTF-16BE keeps its zero bytes") << QByteArrayLiteral("\xFE\xFF" "\0A" "\x03\xA9" "\0\r" "\0\n") << 0 << "A\u03A9\r\n" << 1201 << true << false;
    QTest::newRow("chosen Cyrillic") << QByteArray("\xCF\xF0\xE8") << 1251 << "\u041F\u0440\u0438" << 1251 << false << false;
    QTest::newRow("chosen UTF-16LE without BOM") << QByteArrayLiteral("a\0b\0") << 1200 << "ab" << 1200 << false << false;
    QTest::newRow("chosen UTF-8 skips its BOM") << QByteArray("\xEF\xBB\xBFx") << 65001 << "x" << 65001 << true << false;
    // Just one BOM is consumed: of the seven bytes the first three set the flag, the next three
    // become a real U+FEFF character, and the last is "x".
    QTest::newRow("UTF-8: a U+FEFF behind the BOM stays")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx") << 0 << QStringLiteral(u"\uFEFFx") << 65001 << true << false;
    QTest::newRow("UTF-16LE: a U+FEFF behind the BOM stays")
        << QByteArrayLiteral("\xFF\xFE" "\xFF\xFE" "x\0") << 0 << QStringLiteral(u"\uFEFFx") << 1200 << true << false;
    QTest::newRow("UTF-16BE: a U+FEFF behind the BOM stays")
        << QByteArrayLiteral("\xFE\xFF" "\xFE\xFF" "\0x") << 0 << QStringLiteral(u"\uFEFFx") << 1201 << true << false;
    QTest::newRow("chosen UTF-8: a U+FEFF behind the BOM stays")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx") << 65001 << QStringLiteral(u"\uFEFFx") << 65001 << true << false;
    // The byte FF cannot occur in UTF-8, so the whole input is read again as 1252, where it is
    // "ÿ". The format then names 1252, not the page asked for.
    QTest::newRow("invalid UTF-8 falls back to ANSI") << QByteArray("a\xFF" "b") << 65001 << "aÿb" << 1252 << false << true;
    // The fallback follows the 8-bit rule too, so three bytes give two characters.
    QTest::newRow("unknown code page falls back") << QByteArrayLiteral("a\0b") << 4711 << "ab" << 1252 << false << true;
}

void tst_ShowMemoRules::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, codePage);
    QFETCH(QString, text);
    QFETCH(int, readAs);
    QFETCH(bool, bom);
    QFETCH(bool, failed);
    const TShowTextDecoded d = DecodeShowText(bytes, codePage);
    QCOMPARE(d.Text, text);
    QCOMPARE(d.Format.CodePage, readAs);
    QCOMPARE(d.Format.Bom, bom);
    QCOMPARE(d.CodePageFailed, failed);
    // The round trip holds only where nothing was lost. Zero bytes dropped from 8-bit text cannot
    // come back, and a fallback format is not the one asked for. The condition also leaves out the
    // UTF-16 rows, which all contain zero bytes; the encoding table covers that direction.
    if (!failed && bytes.count('\0') == 0)
        QCOMPARE(EncodeShowText(d.Text, d.Format), bytes);
}

void tst_ShowMemoRules::rawPosition_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("expected");
    QTest::newRow("before a CR LF") << "a\r\nb" << 1 << 1;
    // Shown position 2 is the "b". The CR LF before it takes two raw characters but one shown,
    // hence raw position 3.
    QTest::newRow("after a CR LF") << "a\r\nb" << 2 << 3;
    QTest::newRow("LF and CR count once") << "a\nb\rc" << 4 << 4;
    // A position beyond the text is clamped to its length, here 2.
    QTest::newRow("past the end") << "ab" << 9 << 2;
}

void tst_ShowMemoRules::rawPosition()
{
    QFETCH(QString, raw);
    QFETCH(int, shown);
    QFETCH(int, expected);
    QCOMPARE(RawTextPosition(raw, shown), expected);
}

void tst_ShowMemoRules::breakPrintLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("fits") << "abc def" << 8 << QStringList{"abc def"};
    // "abc def " is exactly 8 wide, and adding "ghi" would make 11. Pieces after the first start
    // with "* ", which counts towards the width.
    QTest::newRow("grows to the last blank that fits") << "abc def ghi" << 8 << QStringList{"abc def ", "* ghi"};
    // "C:\dir\" is 7 wide and would be 11 with "sub\". The last piece, "* file.txt", fills the 10
    // exactly.
    QTest::newRow("backslashes of a path")
        << "C:\\dir\\sub\\file.txt" << 10 << QStringList{"C:\\dir\\", "* sub\\", "* file.txt"};
    QTest::newRow("closing braces") << "a{b}c{d}e" << 6 << QStringList{"a{b}", "* c{d}", "* e"};
    QTest::newRow("no break character: between characters")
        << "abcdefghijkl" << 5 << QStringList{"abcde", "* fgh", "* ijk", "* l"};
    // The piece up to the blank is 9 wide, so it is cut between characters. The blank is kept and
    // opens the rest of the third piece, which is why two blanks follow its asterisk.
    QTest::newRow("first piece too wide: between characters")
        << "abcdefgh ij" << 5 << QStringList{"abcde", "* fgh", "*  ij"};
    // Each piece takes at least one character even when nothing fits, so the breaking always moves
    // forward and ends.
    QTest::newRow("narrower than a character") << "abc" << 0 << QStringList{"a", "* b", "* c"};
    QTest::newRow("empty line") << "" << 5 << QStringList{""};
}

void tst_ShowMemoRules::breakPrintLine()
{
    QFETCH(QString, line);
    QFETCH(int, width);
    QFETCH(QStringList, pieces);
    // The measuring function is passed in. Counting one unit per character keeps the expected
    // pieces independent of any font.
    QCOMPARE(BreakPrintLine(line, width, [](const QString &s) { return int(s.size()); }), pieces);
}

void tst_ShowMemoRules::encodeInTheFormatRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("codePage");
    QTest::addColumn<bool>("bom");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ansi") << "Gr\u00FC\u00DFe \u20AC" << 1252 << false << QByteArray("Gr\xFC\xDF" "e \x80");
    // The flag matters for the Unicode pages alone; an 8-bit page writes no mark, so one byte
    // comes out.
    QTest::newRow("ansi ignores a bom flag") << "a" << 1252 << true << QByteArray("a");
    QTest::newRow("utf-8 with bom") << "\u00FC" << 65001 << true << QByteArray("\xEF\xBB\xBF\xC3\xBC");
    QTest::newRow("utf-8 without bom") << "\u00FC" << 65001 << false << QByteArray("\xC3\xBC");
    QTest::newRow("utf-16le without bom") << "ab" << 1200 << false << QByteArrayLiteral("a\0b\0");
    QTest::newRow("utf-16be with bom") << "A\u03A9" << 1201 << true << QByteArrayLiteral("\xFE\xFF" "\0A" "\x03\xA9");
    QTest::newRow("chosen cyrillic") << "\u041F\u0440\u0438" << 1251 << false << QByteArray("\xCF\xF0\xE8");
    // A number no converter knows writes what the viewer would read: Windows-1252.
    QTest::newRow("unknown code page as ansi") << "\u00E4" << 4711 << false << QByteArray("\xE4");
}

void tst_ShowMemoRules::encodeInTheFormatRead()
{
    QFETCH(QString, text);
    QFETCH(int, codePage);
    QFETCH(bool, bom);
    QFETCH(QByteArray, bytes);
    QCOMPARE(EncodeShowText(text, TShowTextFormat{codePage, bom}), bytes);
}

void tst_ShowMemoRules::displayText_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("shown");
    QTest::newRow("cr lf") << "a\r\nb" << "a\nb";
    QTest::newRow("lone cr") << "a\rb" << "a\nb";
    QTest::newRow("lf stays") << "a\nb" << "a\nb";
    // Only CR directly followed by LF forms a pair; in the opposite order each counts by itself.
    QTest::newRow("lf cr is two breaks") << "a\n\rb" << "a\n\nb";
    QTest::newRow("cr cr lf") << "a\r\r\nb" << "a\n\nb";
    QTest::newRow("trailing break") << "a\r\n" << "a\n";
}

// The second check ties two functions together: the end of the shown text must lead to the end of
// the raw text. For "a\r\r\nb" this is shown position 4 and raw position 5.
void tst_ShowMemoRules::displayText()
{
    QFETCH(QString, raw);
    QFETCH(QString, shown);
    QCOMPARE(DisplayText(raw), shown);
    // Every shown position maps back into the raw text.
    QCOMPARE(RawTextPosition(raw, int(shown.size())), int(raw.size()));
}

void tst_ShowMemoRules::shownLineCount_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("lines");
    // A line counts when a break ends it or when characters remain after the last break. So "a\nb"
    // is one break plus a rest, and "a\nb\n" is two breaks with nothing left: both give 2.
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("one line without break") << "a" << 1;
    QTest::newRow("one line with break") << "a\n" << 1;
    QTest::newRow("two lines, last unterminated") << "a\nb" << 2;
    QTest::newRow("two lines, both terminated") << "a\nb\n" << 2;
    QTest::newRow("a lone break is one empty line") << "\n" << 1;
    QTest::newRow("empty lines count") << "\n\n\n" << 3;
}

void tst_ShowMemoRules::shownLineCount()
{
    QFETCH(QString, shown);
    QFETCH(int, lines);
    QCOMPARE(ShownLineCount(shown), lines);
}

QTEST_GUILESS_MAIN(tst_ShowMemoRules)
#include "tst_ShowMemoRules.moc"
