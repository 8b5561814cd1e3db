/*
 * Table-driven tests for the number helpers: integers to grouped digits in several bases, the
 * parsers back to integers, floats with a prefix letter or a power of ten, and file sizes in both
 * directions. QtTest pairs each slot with the _data slot of the same name and runs it once per
 * row, so a column title must match the name and type of its QFETCH variable. The integer texts
 * are already converted while their table is built; the other tables hold plain input, and the
 * conversion runs in the test slot. The exception test has no table. No state passes from one row
 * to the next.
 */
#include "foundation/NumberUtils.h"

#include <QTest>

#include <cmath>

class tst_NumberUtils : public QObject
{
    Q_OBJECT

private slots:
    void integerTexts_data();
    void integerTexts();
    void parseBases_data();
    void parseBases();
    void plainParsersThrow();
    void floatToStrPrefix_data();
    void floatToStrPrefix();
    void floatToStrEng_data();
    void floatToStrEng();
    void strToFloatPrefix_data();
    void strToFloatPrefix();
    void fileSizeToStr_data();
    void fileSizeToStr();
    void strToFileSize_data();
    void strToFileSize();
};

void tst_NumberUtils::integerTexts_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    QTest::newRow("dec groups") << IntToDecGroups(0, 3, false, 1234567) << "1 234 567";
    // The width counts digits, not the blanks between groups: 1234567 is padded to the eight
    // digits 01234567 and then grouped from the right, which gives ten characters.
    QTest::newRow("dec groups zero padded") << IntToDecGroups(8, 3, true, 1234567) << "01 234 567";
    // Six digits fill two groups exactly. Grouping must not count the sign as a digit, or a blank
    // would follow the minus.
    QTest::newRow("negative: no blank after minus") << IntToDecGroups(0, 3, false, -123456) << "-123 456";
    // Width 7 puts three blanks before the four digits. The group blank comes on top, so the text
    // has eight characters, and the padding itself is not split into groups.
    QTest::newRow("width blanks stay in front") << IntToDecGroups(7, 3, false, 1234) << "   1 234";
    QTest::newRow("no groups") << IntToDecGroups(0, 0, false, 1234567) << "1234567";
    // The second argument is the least number of digits, the third the group size: 255 is FF,
    // padded to 00FF, then cut into pairs.
    QTest::newRow("hex groups") << IntToHexGroups(255, 4, 2) << "00 FF";
    QTest::newRow("bin groups") << IntToBinGroups(5, 8, 4) << "0000 0101";
    // A minimum of 0 digits still yields one digit for zero, never an empty text.
    QTest::newRow("oct of zero") << IntToOctGroups(0, 0, 0) << "0";
    QTest::newRow("oct groups") << IntToOctGroups(8, 4, 2) << "00 10";
    QTest::newRow("hex of max") << IntToHexGroups(0xFFFFFFFFu, 0, 4) << "FFFF FFFF";
    // The width covers the digits only, so the sign is added to the three digits and the zeros
    // stand behind it.
    QTest::newRow("zero pad sign first") << ZeroPadInt(3, -7) << "-007";
    // The magnitude 9223372036854775808 does not fit into a qint64, so this row breaks any
    // implementation that simply negates the value.
    QTest::newRow("zero pad int64 min") << ZeroPadInt(2, std::numeric_limits<qint64>::min())
                                        << "-9223372036854775808";
    QTest::newRow("width") << IntToStrWidth(5, 42) << "   42";
    QTest::newRow("width 0") << IntToStrWidth(0, 42) << "42";
    QTest::newRow("group text short") << GroupText("123", 3, ' ') << "123";
    QTest::newRow("fill left") << FillLeft("7", '0', 3) << "007";
    // Only the space character is removed; the tab at the end must survive.
    QTest::newRow("remove blanks") << RemoveBlanks(" 1 2\t") << "12\t";
}

void tst_NumberUtils::integerTexts()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

void tst_NumberUtils::parseBases_data()
{
    QTest::addColumn<int>("base");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qlonglong>("value");
    // The prefixes are $ for hex, % for octal and ! for binary. A minus may be followed by a
    // blank: "- 1F" is -(16 + 15) = -31.
    QTest::newRow("hex minus blank") << 16 << "- 1F" << true << -31LL;
    QTest::newRow("hex dollar") << 16 << "$1F" << true << 31LL;
    QTest::newRow("hex lower case") << 16 << "1f" << true << 31LL;
    QTest::newRow("hex groups") << 16 << "00 FF" << true << 255LL;
    QTest::newRow("hex dollar alone") << 16 << "$" << false << 0LL;
    QTest::newRow("hex empty") << 16 << "" << false << 0LL;
    QTest::newRow("hex bad digit") << 16 << "1G" << false << 0LL;
    QTest::newRow("hex 0x inside refused") << 16 << "0x1F" << false << 0LL;
    // Sixteen hex digits fill all 64 bits and are taken as a two's complement pattern, so all ones
    // read as -1 and are not an overflow. The next row has 17 digits and is refused.
    QTest::newRow("hex 64 bits") << 16 << "FFFF FFFF FFFF FFFF" << true << -1LL;
    QTest::newRow("hex too long") << 16 << "1 0000 0000 0000 0000" << false << 0LL;
    // Octal accepts its prefix without digits as zero, whereas the hex row with a lone $ expects a
    // failure.
    QTest::newRow("oct percent alone") << 8 << "%" << true << 0LL;
    QTest::newRow("oct") << 8 << "%17" << true << 15LL;
    QTest::newRow("oct bad digit") << 8 << "129" << false << 0LL;
    QTest::newRow("oct negative") << 8 << "-10" << true << -8LL;
    QTest::newRow("bin") << 2 << "!0000 0101" << true << 5LL;
    QTest::newRow("bin bad digit") << 2 << "102" << false << 0LL;
}

void tst_NumberUtils::parseBases()
{
    QFETCH(int, base);
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qlonglong, value);
    // No row expects 99, so the comparison below also proves that a failed parse sets the output
    // to 0 instead of leaving it untouched.
    qint64 v = 99;
    const bool r = base == 16 ? TryHexToInt64(text, v) : base == 8 ? TryOctToInt64(text, v) : TryBinToInt64(text, v);
    QCOMPARE(r, ok);
    QCOMPARE(v, value);
}

void tst_NumberUtils::plainParsersThrow()
{
    QCOMPARE(HexToInt64("$10"), 16);
    // QFAIL is reached only if the parser returns normally. The message must quote the input and
    // name the base, so its wording is part of what is checked.
    try {
        HexToInt64("zz");
        QFAIL("no error raised");
    } catch (const EConvertError &e) {
        QCOMPARE(e.Message(), QString("zz is not a valid hex value"));
    }
    try {
        OctToInt64("9");
        QFAIL("no error raised");
    } catch (const EConvertError &e) {
        QCOMPARE(e.Message(), QString("9 is not a valid octal value"));
    }
    try {
        BinToInt64("2");
        QFAIL("no error raised");
    } catch (const EConvertError &e) {
        QCOMPARE(e.Message(), QString("2 is not a valid binary value"));
    }
}

void tst_NumberUtils::floatToStrPrefix_data()
{
    QTest::addColumn<int>("digits");
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("expected");
    QTest::newRow("kilo") << 3 << 12345.0 << "12.3 k";
    // The value is 999 millionths, yet milli is expected, with a leading zero and three decimals.
    QTest::newRow("milli") << 3 << 0.000999 << "0.999 m";
    QTest::newRow("zero") << 3 << 0.0 << "0.000";
    QTest::newRow("micro sign") << 3 << 4.7e-6 << QString::fromUtf8("4.70 µ");
    QTest::newRow("negative mega") << 3 << -2.5e6 << "-2.50 M";
    // 2.5 is exact in binary, so this is a true tie, and the expected result is the even neighbour
    // 2 rather than 3.
    QTest::newRow("digits 1 rounds") << 1 << 2.5 << "2";
    // Rounding lifts the value to one, and the number of decimals must follow the rounded value:
    // two decimals as for 1.00, not the three that 0.999 gets. The next two rows check the same
    // step at 10 and 100.
    QTest::newRow("carry gives one more digit") << 3 << 0.99996 << "1.00";
    QTest::newRow("carry at ten") << 3 << 9.9996 << "10.0";
    QTest::newRow("carry at hundred") << 3 << 99.996 << "100";
    // No milli prefix is expected here: the text keeps the value below one and shows five decimals
    // for five digits.
    QTest::newRow("below one without prefix keeps its value") << 5 << 0.0999 << "0.09990";
}

void tst_NumberUtils::floatToStrPrefix()
{
    QFETCH(int, digits);
    QFETCH(double, x);
    QFETCH(QString, expected);
    QCOMPARE(FloatToStrPrefix(digits, ' ', '.', x), expected);
}

void tst_NumberUtils::floatToStrEng_data()
{
    QTest::addColumn<int>("digits");
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("expected");
    // With digits 0 the mantissa shows only the decimals it needs: 1500 is 1.5 times 10^3. For 2.0
    // the decimal separator goes as well.
    QTest::newRow("digits 0 drops zeros") << 0 << 1500.0 << "1.5E3";
    QTest::newRow("digits 0 drops separator") << 0 << 2.0 << "2";
    QTest::newRow("three digits") << 3 << 12500.0 << "12.5E3";
    QTest::newRow("negative exponent") << 3 << 0.00125 << "1.25E-3";
    QTest::newRow("digits 1") << 1 << 1499.6 << "1500";
}

void tst_NumberUtils::floatToStrEng()
{
    QFETCH(int, digits);
    QFETCH(double, x);
    QFETCH(QString, expected);
    QCOMPARE(FloatToStrEng(digits, '.', x), expected);
}

void tst_NumberUtils::strToFloatPrefix_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("decSep");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("kilo") << "12.5k" << QChar('.') << true << 12500.0;
    QTest::newRow("milli with blank") << "3 m" << QChar('.') << true << 0.003;
    QTest::newRow("micro sign") << QString::fromUtf8("2µ") << QChar('.') << true << 2e-6;
    QTest::newRow("u is no micro") << "2u" << QChar('.') << false << 0.0;
    QTest::newRow("no letter") << "42" << QChar('.') << true << 42.0;
    // Text made of blanks counts as empty and succeeds with 0, while text that is not a number
    // fails.
    QTest::newRow("empty is zero") << "  " << QChar('.') << true << 0.0;
    QTest::newRow("comma separator") << "1,5 k" << QChar(',') << true << 1500.0;
    // Only the separator passed in is accepted; a dot is not a fallback when the comma is set.
    QTest::newRow("dot with comma separator") << "1.5" << QChar(',') << false << 0.0;
    QTest::newRow("not a number") << "abc" << QChar('.') << false << 0.0;
}

void tst_NumberUtils::strToFloatPrefix()
{
    QFETCH(QString, text);
    QFETCH(QChar, decSep);
    QFETCH(bool, ok);
    QFETCH(double, value);
    double v = 0;
    QCOMPARE(TryStrToFloatPrefix(text, v, decSep), ok);
    // The value matters only after a success. The tolerance is relative above one and absolute
    // below: 12500 may differ by 1.25e-8, 0.003 by 1e-12.
    if (ok)
        QVERIFY2(std::fabs(v - value) <= 1e-12 * std::max(1.0, std::fabs(value)), qPrintable(QString::number(v)));
}

void tst_NumberUtils::fileSizeToStr_data()
{
    QTest::addColumn<qlonglong>("size");
    QTest::addColumn<bool>("dec1000");
    QTest::addColumn<bool>("dropZeros");
    QTest::addColumn<QString>("expected");
    // The 64-bit type makes the products below 64-bit too; 3 * k * k * k is 3221225472, which an
    // int cannot hold.
    const qlonglong k = 1024;
    QTest::newRow("bytes") << 1023LL << false << false << "1023 B";
    QTest::newRow("negative bytes") << -5LL << false << false << "-5 B";
    QTest::newRow("one KiB") << k << false << false << "1.00 KiB";
    // 1500 * 1024 = 1536000 bytes, divided by 1048576, is 1.4648, shown as 1.46.
    QTest::newRow("MiB two decimals") << 1500 * k << false << false << "1.46 MiB";
    QTest::newRow("drop zeros MiB") << 2 * k * k << false << true << "2 MiB";
    QTest::newRow("drop zeros GiB") << 3 * k * k * k << false << true << "3 GiB";
    QTest::newRow("GiB always two decimals") << 300 * k * k * k << false << false << "300.00 GiB";
    QTest::newRow("kB one decimal") << 12300LL << true << false << "12.3 kB";
    QTest::newRow("kB no decimals") << 123000LL << true << false << "123 kB";
    // Zeros are dropped only if all decimals are zero: 1536 / 1024 = 1.5 stays 1.50, while 2.00
    // becomes 2.
    QTest::newRow("drop zeros keeps real decimals") << 1536LL << false << true << "1.50 KiB";
}

void tst_NumberUtils::fileSizeToStr()
{
    QFETCH(qlonglong, size);
    QFETCH(bool, dec1000);
    QFETCH(bool, dropZeros);
    QFETCH(QString, expected);
    QCOMPARE(FileSizeToStr(size, dec1000, dropZeros, '.'), expected);
    // The separator must be the only difference between both calls, so the second expected text is
    // derived from the first.
    QString comma = expected;
    comma.replace('.', ',');
    QCOMPARE(FileSizeToStr(size, dec1000, dropZeros, ','), comma);
}

void tst_NumberUtils::strToFileSize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("decSep");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qlonglong>("size");
    // Units with an i count in steps of 1024, the others in steps of 1000, and a lone letter such
    // as T or k is decimal. So 1.5 KiB is 1536, but 1,5 k is 1500.
    QTest::newRow("KiB fraction") << "1.5 KiB" << QChar('.') << true << 1536LL;
    QTest::newRow("MB") << "2 MB" << QChar('.') << true << 2000000LL;
    QTest::newRow("T without blank") << "3T" << QChar('.') << true << 3000000000000LL;
    QTest::newRow("plain") << "700" << QChar('.') << true << 700LL;
    QTest::newRow("comma k") << "1,5 k" << QChar(',') << true << 1500LL;
    QTest::newRow("GB") << "1 GB" << QChar('.') << true << 1000000000LL;
    QTest::newRow("gib lower case") << "1 gib" << QChar('.') << true << 1073741824LL;
    QTest::newRow("TiB") << "4 TiB" << QChar('.') << true << 4398046511104LL;
    QTest::newRow("empty is zero") << "" << QChar('.') << true << 0LL;
    QTest::newRow("letter x") << "x" << QChar('.') << false << 0LL;
    QTest::newRow("B alone") << "B" << QChar('.') << false << 0LL;
    QTest::newRow("punctuation") << "5 ." << QChar('.') << false << 0LL;
    // About 1.1e20 bytes exceed the qint64 maximum of about 9.22e18. This must be reported as a
    // failure, not wrapped or clamped.
    QTest::newRow("overflow") << "99999999 TiB" << QChar('.') << false << 0LL;
}

void tst_NumberUtils::strToFileSize()
{
    QFETCH(QString, text);
    QFETCH(QChar, decSep);
    QFETCH(bool, ok);
    QFETCH(qlonglong, size);
    // The start value -1 shows that a refused text still sets the size to 0, as the failing rows
    // expect.
    qint64 s = -1;
    QCOMPARE(StrToFileSize(text, s, decSep), ok);
    QCOMPARE(s, size);
}

// This generates a main with a QCoreApplication, so no display is needed. The .moc include after
// it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_NumberUtils)
#include "tst_NumberUtils.moc"
