/*
 * Table-driven tests for the free string functions behind StringUtils.h. Qt Test runs the private
 * slots in the order they are declared and calls a slot ending in _data first, to fill the table
 * whose rows the slot of the same base name then fetches by column name. Text positions in these
 * tables count from 1, and 0 means that nothing was found. The functions that read from lists cut
 * the item they return off the caller's string, so their tests work on a copy and compare what is
 * left as well as the item.
 */
#include "foundation/StringUtils.h"

#include <QTest>

class tst_StringUtils : public QObject
{
    Q_OBJECT

private slots:
    void caseMappingKeepsLength_data();
    void caseMappingKeepsLength();
    void lowerCaseChar();
    void textPos_data();
    void textPos();
    void textLastPos_data();
    void textLastPos();
    void charFilters_data();
    void charFilters();
    void positions_data();
    void positions();
    void insertDigitGroups_data();
    void insertDigitGroups();
    void escapes_data();
    void escapes();
    void escapePercentLastEscapesAgain();
    void countSubStr_data();
    void countSubStr();
    void readNextInt64_data();
    void readNextInt64();
    void readNextString_data();
    void readNextString();
    void readNextQuotedString_data();
    void readNextQuotedString();
    void quoteIfContains_data();
    void quoteIfContains();
    void abbreviations_data();
    void abbreviations();
    void matchOptionKey_data();
    void matchOptionKey();
};

void tst_StringUtils::caseMappingKeepsLength_data()
{
    // Column names and types must agree with the QFETCH lines of the test. The mode travels as an
    // int, which needs no meta-type for the enum, and is cast back to TTextChange there.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expected");
    QTest::newRow("upper ascii") << "abc" << int(tcUpper) << "ABC";
    QTest::newRow("upper umlauts") << QString::fromUtf8("äöü") << int(tcUpper) << QString::fromUtf8("ÄÖÜ");
    // Full Unicode upper-casing turns the sharp s into SS, which would make 7 characters out of 6.
    // The mapping leaves such a letter as it is.
    QTest::newRow("sharp s stays one character") << QString::fromUtf8("Straße") << int(tcUpper)
                                                << QString::fromUtf8("STRAßE");
    QTest::newRow("lower hungarian") << QString::fromUtf8("ŐRÜLT") << int(tcLower) << QString::fromUtf8("őrült");
    // The letter lies outside the 16-bit range and takes two QChars, so a mapping that looks at
    // single QChars would miss it. Both forms have size 2.
    QTest::newRow("supplementary letter") << QString::fromUtf8("𐐨") << int(tcUpper) << QString::fromUtf8("𐐀");
    QTest::newRow("none") << "MiXed" << int(tcNone) << "MiXed";
}

void tst_StringUtils::caseMappingKeepsLength()
{
    QFETCH(QString, text);
    QFETCH(int, mode);
    QFETCH(QString, expected);
    const QString r = ChangeTextCase(text, TTextChange(mode));
    QCOMPARE(r, expected);
    // Equal length means a position found in the mapped text points at the same character in the
    // original.
    QCOMPARE(r.size(), text.size());
}

void tst_StringUtils::lowerCaseChar()
{
    QCOMPARE(LowerCaseChar(QLatin1Char('Q')), QLatin1Char('q'));
    // In contrast to ChangeTextCase, this function leaves a letter outside ASCII alone.
    QCOMPARE(LowerCaseChar(QChar(0xC4)), QChar(0xC4)); // Ä stays
    QCOMPARE(LowerCaseChar(QLatin1Char('1')), QLatin1Char('1'));
}

void tst_StringUtils::textPos_data()
{
    QTest::addColumn<QString>("sub");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("expected");
    QTest::newRow("case-insensitive") << "B" << "abc" << 1 << 2;
    QTest::newRow("umlaut case") << QString::fromUtf8("Ä") << QString::fromUtf8("xä") << 1 << 2;
    QTest::newRow("absent") << "z" << "abc" << 1 << 0;
    // The search starts at the first b and finds the second a. The result still counts from the
    // start of the text, hence 3 and not 2.
    QTest::newRow("from offset") << "a" << "abab" << 2 << 3;
    QTest::newRow("offset beyond text") << "a" << "abab" << 5 << 0;
    // An empty search text counts as not found, whereas QString::indexOf would report a match at
    // the start.
    QTest::newRow("empty sub") << "" << "abc" << 1 << 0;
    // Had the sharp s been widened to two letters for the comparison, x would be reported at 3, a
    // wrong place in the original text.
    QTest::newRow("position after sharp s") << "X" << QString::fromUtf8("ßx") << 1 << 2;
}

void tst_StringUtils::textPos()
{
    QFETCH(QString, sub);
    QFETCH(QString, text);
    QFETCH(int, offset);
    QFETCH(int, expected);
    QCOMPARE(TextPos(sub, text, offset), expected);
    // Rows with offset 1 also check that leaving the offset out means the same.
    if (offset == 1)
        QCOMPARE(TextPos(sub, text), expected);
}

void tst_StringUtils::textLastPos_data()
{
    QTest::addColumn<QString>("sub");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("expected");
    QTest::newRow("from the end") << "ab" << "abcab" << 5 << 4;
    // Starting from 3 hides the match at 4, so the earlier one at 1 is returned.
    QTest::newRow("from 3") << "ab" << "abcab" << 3 << 1;
    QTest::newRow("case-insensitive") << "AB" << "abcab" << 5 << 4;
    // A start beyond the end of the text is accepted and gives 0.
    QTest::newRow("empty text") << "ab" << "" << 5 << 0;
    // The text ends after ab, so the third character of the search text has nothing to match. A
    // partial match at the end does not count.
    QTest::newRow("match must fit inside") << "abc" << "xab" << 3 << 0;
    QTest::newRow("none") << "q" << "abc" << 3 << 0;
}

void tst_StringUtils::textLastPos()
{
    QFETCH(QString, sub);
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, expected);
    QCOMPARE(TextLastPos(sub, text, from), expected);
    // The default start is the end of the text. The row with the empty text starts from 5, not
    // from its size 0, and so skips this check.
    if (from == text.size())
        QCOMPARE(TextLastPos(sub, text), expected);
}

void tst_StringUtils::charFilters_data()
{
    // The routine column names the function to call. The test fails on a name it does not know, so
    // a new keyword needs a branch in charFilters as well.
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The trailing blank survives, because trimming works on the left side alone.
    QTest::newRow("trim leading blanks and tabs") << "trim" << " \t a b " << "a b ";
    QTest::newRow("remove spaces keeps tabs") << "spaces" << " a\tb " << "a\tb";
    QTest::newRow("remove control chars") << "controls" << "a\tb\r\nc" << "abc";
    QTest::newRow("CR LF becomes one blank") << "breaks" << "one\r\ntwo" << "one two";
    // Compare the row above: a CR LF pair yields one blank, but an LF by itself yields none, so
    // the two words run together.
    QTest::newRow("lone LF removed") << "breaks" << "one\ntwo" << "onetwo";
    // The break written is a bare CR, not CR LF, so the text keeps its length.
    QTest::newRow("char to CR") << "tobreaks" << "a|b|" << "a\rb\r";
    QTest::newRow("strip leading") << "stripLead" << "xxaxx" << "axx";
    // The whole run of x at the end goes, while the run at the start stays.
    QTest::newRow("strip trailing") << "stripTrail" << "xxaxx" << "xxa";
    QTest::newRow("remove char") << "remove" << "xaxbx" << "ab";
    QTest::newRow("replace char") << "replace" << "xaxb" << "yayb";
}

void tst_StringUtils::charFilters()
{
    QFETCH(QString, routine);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QChar x = QLatin1Char('x');
    QString r;
    if (routine == "trim")
        r = TrimLeadingBlanks(text);
    else if (routine == "spaces")
        r = RemoveSpaces(text);
    else if (routine == "controls")
        r = RemoveControlChars(text);
    else if (routine == "breaks")
        r = LineBreaksToChar(text, QLatin1Char(' '));
    else if (routine == "tobreaks")
        r = CharToLineBreaks(text, QLatin1Char('|'));
    else if (routine == "stripLead")
        r = StripLeadingChar(text, x);
    else if (routine == "stripTrail")
        r = StripTrailingChar(text, x);
    else if (routine == "remove")
        r = RemoveChar(text, x);
    else if (routine == "replace")
        r = ReplaceChar(text, x, QLatin1Char('y'));
    else
        QFAIL("unknown routine");
    QCOMPARE(r, expected);
}

void tst_StringUtils::positions_data()
{
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("expected");
    QTest::newRow("first non-blank") << "blank" << " \tx" << 1 << 3;
    // The search starts on the blank at 2 and answers 3, counted from the start of the text and
    // not from the given position.
    QTest::newRow("first non-blank from inside") << "blank" << "a b" << 2 << 3;
    QTest::newRow("only blanks") << "blank" << "  " << 1 << 0;
    QTest::newRow("non-blank empty text") << "blank" << "" << 1 << 0;
    QTest::newRow("first non-digit") << "digit" << "12a" << 1 << 3;
    // When digits reach to the end the result is 0, not the length plus one. A caller that cuts
    // the text at this position has to treat 0 separately.
    QTest::newRow("digits to the end") << "digit" << "123" << 1 << 0;
    QTest::newRow("from beyond the end") << "digit" << "12a" << 5 << 0;
}

void tst_StringUtils::positions()
{
    QFETCH(QString, routine);
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, expected);
    // A routine name other than blank selects FirstNonDigitPos, without the check for unknown
    // names that charFilters has.
    QCOMPARE(routine == "blank" ? FirstNonBlankPos(text, from) : FirstNonDigitPos(text, from), expected);
}

void tst_StringUtils::insertDigitGroups_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fractionOnly");
    QTest::addColumn<QString>("expected");
    // Integer digits are grouped from the right, 1 234 567, and fraction digits from the left. The
    // fraction 891 is one full group and gets no separator after it.
    QTest::newRow("integer and fraction") << "1234567.891" << false << "1 234 567.891";
    // The minus sign is not counted as a digit and no separator follows it.
    QTest::newRow("negative") << "-1234" << false << "-1 234";
    // Grouping covers the leading run of digits. The letters behind it are appended unchanged.
    QTest::newRow("digits then letters") << "12345abc" << false << "12 345abc";
    // The fraction 2345678 is split from the decimal point onwards into 234, 567 and the remaining
    // 8.
    QTest::newRow("long fraction") << "1.2345678" << false << "1.234 567 8";
    // With fractionOnly the integer part 1234 stays in one piece, although it has more than three
    // digits.
    QTest::newRow("fraction only") << "1234.56789" << true << "1234.567 89";
    QTest::newRow("fraction only keeps minus") << "-1234" << true << "-1234";
    QTest::newRow("three digits no separator") << "123" << false << "123";
    QTest::newRow("trimmed") << " \t1234 " << false << "1 234";
    QTest::newRow("empty") << "" << false << "";
}

void tst_StringUtils::insertDigitGroups()
{
    QFETCH(QString, text);
    QFETCH(bool, fractionOnly);
    QFETCH(QString, expected);
    QCOMPARE(InsertDigitGroups(text, QLatin1Char(' '), fractionOnly, QLatin1Char('.')), expected);
    // A null QChar as separator turns grouping off, but the blanks around the text are still
    // removed.
    QCOMPARE(InsertDigitGroups(text, QChar(), fractionOnly, QLatin1Char('.')), text.trimmed());
}

void tst_StringUtils::escapes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("chars");
    QTest::addColumn<QString>("escaped");
    QTest::addColumn<QString>("unescaped");
    // An escape is a percent sign and four hex digits of the UTF-16 code. The slash is 2F, so it
    // becomes %002F.
    QTest::newRow("slash") << "a/b" << "/" << "a%002Fb" << "a/b";
    // The characters in chars are replaced one after another. The percent sign goes first and
    // gives 50%0025/x, then the slash is replaced, so the new percent sign of its escape is not
    // escaped again.
    QTest::newRow("percent first") << "50%/x" << "%/" << "50%0025%002Fx" << "50%/x";
    QTest::newRow("non-latin") << QString::fromUtf8("aő") << QString::fromUtf8("ő") << "a%0151"
                               << QString::fromUtf8("aő");
}

void tst_StringUtils::escapes()
{
    QFETCH(QString, text);
    QFETCH(QString, chars);
    QFETCH(QString, escaped);
    QFETCH(QString, unescaped);
    QCOMPARE(EscapeChars(text, chars), escaped);
    QCOMPARE(UnescapeChars(escaped), unescaped);
}

void tst_StringUtils::escapePercentLastEscapesAgain()
{
    // With the slash first, a/b becomes a%002Fb, and the second round then replaces that percent
    // sign by %0025. A caller that escapes the percent sign too must name it first to get the text
    // back.
    QCOMPARE(EscapeChars("a/b", "/%"), QString("a%0025002Fb"));
    // Unescaping is a single pass. The percent sign restored from %0025 is not read together with
    // the following 002F, so the result is a%002Fb and not a/b.
    QCOMPARE(UnescapeChars("a%0025002Fb"), QString("a%002Fb"));
}

void tst_StringUtils::countSubStr_data()
{
    QTest::addColumn<QString>("sub");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    // A match at the very start is left out, so an absolute path gives the same count as the
    // relative one in the next row.
    QTest::newRow("leading slash not counted") << "/" << "/a/b/c" << 2;
    QTest::newRow("relative path") << "/" << "a/b/c" << 2;
    // The search text fits at positions 1, 2 and 3. Leaving out the one at the start, as above,
    // the overlapping matches at 2 and 3 make 2.
    QTest::newRow("overlapping") << "aa" << "aaaa" << 2;
    QTest::newRow("empty sub") << "" << "abc" << 0;
}

void tst_StringUtils::countSubStr()
{
    QFETCH(QString, sub);
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(CountSubStr(sub, text), expected);
    // Hex digits may be lower case. A percent sign without four hex digits behind it is no escape
    // and stays, as in %zz and in %41. The check does not depend on the row and is repeated for
    // each.
    QCOMPARE(UnescapeChars("a%002fb%zz%41"), QString("a/b%zz%41"));
}

void tst_StringUtils::readNextInt64_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qlonglong>("value");
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("rest");
    // Columns value and error hold the result and the flag. A value of -7 is the default the test
    // passes in, so it marks rows where no number was read.
    QTest::newRow("blank, number, separator") << " 12;x" << 12LL << false << "x";
    // A bad item is still consumed together with its separator, so a loop over the list moves on
    // after an error.
    QTest::newRow("not a number") << "q;1" << -7LL << true << "1";
    QTest::newRow("empty item") << ";5" << -7LL << true << "5";
    // Nothing left to read is not an error, in contrast to the empty item before a separator in
    // the row above. Blanks alone count as nothing left.
    QTest::newRow("empty text gives default") << "" << -7LL << false << "";
    QTest::newRow("only blanks") << " \t" << -7LL << false << "";
    QTest::newRow("last item") << "42" << 42LL << false << "";
    QTest::newRow("negative") << "-5;" << -5LL << false << "";
    QTest::newRow("dollar hex") << "$FF;1" << 255LL << false << "1";
    QTest::newRow("0x hex") << "0x10;1" << 16LL << false << "1";
    QTest::newRow("64-bit") << "9223372036854775807" << 9223372036854775807LL << false << "";
    // One more than the largest 64-bit value is reported as an error and gives the default instead
    // of wrapping round.
    QTest::newRow("overflow") << "9223372036854775808" << -7LL << true << "";
    // Blanks are skipped before a number but not tolerated after it.
    QTest::newRow("trailing blank is an error") << "1 ;2" << -7LL << true << "2";
}

void tst_StringUtils::readNextInt64()
{
    QFETCH(QString, text);
    QFETCH(qlonglong, value);
    QFETCH(bool, error);
    QFETCH(QString, rest);
    QString s = text;
    // The flag has to start as false. A good item does not reset it, so one flag can gather the
    // errors of several reads.
    bool err = false;
    QCOMPARE(ReadNextInt64(s, QLatin1Char(';'), err, -7), value);
    QCOMPARE(err, error);
    QCOMPARE(s, rest);

    // the set form splits at any of its characters; the flag is never cleared
    QString t = "1,2;3";
    bool flag = true;
    QCOMPARE(ReadNextInt64(t, TSysCharSet{',', ';'}, flag, 0), 1);
    QCOMPARE(ReadNextInt64(t, TSysCharSet{',', ';'}, flag, 0), 2);
    QCOMPARE(t, QString("3"));
    QVERIFY(flag);

    // a character above 255 is tested by its low byte: U+013B ends the item like ';'
    QString wide = QString("7") + QChar(0x013B) + "8";
    // This overload has no error flag, and its last argument is the default. The low byte of
    // 0x013B is 0x3B, the code of the semicolon.
    QCOMPARE(ReadNextInt64(wide, QLatin1Char(';'), 0), 7);
    QCOMPARE(wide, QString("8"));
}

void tst_StringUtils::readNextString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("rest");
    QTest::newRow("two items") << "a,b" << "a" << "b";
    QTest::newRow("no separator") << "abc" << "abc" << "";
    QTest::newRow("empty") << "" << "" << "";
    // An empty item does not mean the end of the list. The rest tells the two cases apart.
    QTest::newRow("empty first item") << ",b" << "" << "b";
}

void tst_StringUtils::readNextString()
{
    QFETCH(QString, text);
    QFETCH(QString, item);
    QFETCH(QString, rest);
    // This call comes before the copy is taken. If ReadFirstString cut the item off like
    // ReadNextString, s would start at the second item and the next check would fail.
    QCOMPARE(ReadFirstString(text, QLatin1Char(',')), item);
    QString s = text;
    QCOMPARE(ReadNextString(s, QLatin1Char(',')), item);
    QCOMPARE(s, rest);
}

void tst_StringUtils::readNextQuotedString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("rest");
    QTest::newRow("quoted separator") << "\"a,b\",c" << "a,b" << "c";
    // Inside quotes two quote characters stand for one, so they do not end the item.
    QTest::newRow("doubled quotes") << "\"say \"\"hi\"\"\",x" << "say \"hi\"" << "x";
    QTest::newRow("unquoted") << " a,b" << "a" << "b";
    QTest::newRow("bare quote pair") << "\"\",b" << "" << "b";
    QTest::newRow("unclosed quote and one char") << "\"a" << "" << "";
    QTest::newRow("unclosed keeps text") << "\"abc" << "abc" << "";
    // Blanks between the closing quote and the separator are dropped.
    QTest::newRow("right-trimmed") << "\"a\"  ,b" << "a" << "b";
    QTest::newRow("empty") << "" << "" << "";
}

void tst_StringUtils::readNextQuotedString()
{
    QFETCH(QString, text);
    QFETCH(QString, item);
    QFETCH(QString, rest);
    QString s = text;
    QCOMPARE(ReadNextQuotedString(s, QLatin1Char(','), QLatin1Char('"')), item);
    QCOMPARE(s, rest);
}

void tst_StringUtils::quoteIfContains_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("chars");
    QTest::addColumn<QString>("expected");
    QTest::newRow("contains blank") << "my file" << " " << "\"my file\"";
    QTest::newRow("no such char") << "myfile" << " " << "myfile";
    // With no characters given, text that is not empty gets quoted regardless of its content.
    QTest::newRow("empty chars quote all") << "x" << "" << "\"x\"";
    // Quotes inside are doubled, which is the form ReadNextQuotedString turns back into single
    // ones.
    QTest::newRow("inner quotes doubled") << "a \"b\"" << " " << "\"a \"\"b\"\"\"";
    // Empty text stays empty instead of becoming a pair of quotes, even though empty chars would
    // otherwise ask for quoting.
    QTest::newRow("empty text") << "" << "" << "";
}

void tst_StringUtils::quoteIfContains()
{
    QFETCH(QString, text);
    QFETCH(QString, chars);
    QFETCH(QString, expected);
    QCOMPARE(QuoteIfContains(text, chars), expected);
}

void tst_StringUtils::abbreviations_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("expected");
    QTest::newRow("upper-case prefix") << "LA" << "lang" << true;
    // An empty part counts as an abbreviation, here of portable, so a caller that needs at least
    // one letter must check that itself.
    QTest::newRow("empty part") << "" << "portable" << true;
    QTest::newRow("longer than keyword") << "langs" << "lang" << false;
    QTest::newRow("whole keyword") << "ini" << "ini" << true;
    QTest::newRow("other word") << "lx" << "lang" << false;
}

void tst_StringUtils::abbreviations()
{
    QFETCH(QString, part);
    QFETCH(QString, keyword);
    QFETCH(bool, expected);
    QCOMPARE(IsAbbreviation(part, keyword), expected);
}

void tst_StringUtils::matchOptionKey_data()
{
    QTest::addColumn<QString>("arg");
    QTest::addColumn<bool>("matched");
    QTest::addColumn<QString>("rest");
    // The key ends at the first colon. Later colons belong to the value, which keeps paths that
    // contain one intact.
    QTest::newRow("value with colon") << "ini:/x/a:b.ini" << true << "/x/a:b.ini";
    QTest::newRow("abbreviated") << "IN:my.ini" << true << "my.ini";
    // The colon is required even when the key itself fits. Without a match the argument stays
    // unchanged, so it can be tried against the next key.
    QTest::newRow("no colon") << "ini" << false << "ini";
    QTest::newRow("other key") << "lang:de" << false << "lang:de";
}

void tst_StringUtils::matchOptionKey()
{
    QFETCH(QString, arg);
    QFETCH(bool, matched);
    QFETCH(QString, rest);
    // MatchOptionKey cuts the key and colon off arg when it matches, so arg is compared after this
    // call.
    QCOMPARE(MatchOptionKey(arg, "ini"), matched);
    QCOMPARE(arg, rest);
}

// No GUI application is needed here. The moc file is included because the class with Q_OBJECT is
// declared in this source file.
QTEST_GUILESS_MAIN(tst_StringUtils)
#include "tst_StringUtils.moc"
