/*
 * Checks Format::SafeFormat, which fills placeholders from a list of typed arguments and returns
 * either the text or no value plus an error message. One table holds formats with their exact
 * output, a second one holds formats whose placeholders and arguments do not fit together and must
 * be refused. Both run in the C locale, so the expected separators do not depend on the machine; a
 * last test passes a German locale to show where the separators come from.
 */
#include "platform/Format.h"

#include <QLocale>
#include <QTest>

using Format::TFormatArg;
using Format::TFormatArgs;

Q_DECLARE_METATYPE(Format::TFormatArgs)

class tst_Format : public QObject
{
    Q_OBJECT

private slots:
    void formats_data();
    void formats();
    void mismatches_data();
    void mismatches();
    void localeSeparators();
};

void tst_Format::formats_data()
{
    QTest::addColumn<QString>("fmt");
    QTest::addColumn<TFormatArgs>("args");
    QTest::addColumn<QString>("expected");
    QTest::newRow("text") << "Error writing to \"%s\"" << TFormatArgs{"/a b"} << "Error writing to \"/a b\"";
    QTest::newRow("integer") << "%d files" << TFormatArgs{-42} << "-42 files";
    // The value does not fit into 32 bits, so any narrowing on the way would show.
    QTest::newRow("64-bit") << "%d" << TFormatArgs{qint64(9000000000LL)} << "9000000000";
    QTest::newRow("unsigned") << "%u" << TFormatArgs{7u} << "7";
    QTest::newRow("hex upper case") << "%x" << TFormatArgs{255} << "FF";
    QTest::newRow("hex min digits") << "%.4x" << TFormatArgs{255} << "00FF";
    // Precision counts digits without the sign: 5 is padded to 005 and the minus goes in front.
    QTest::newRow("decimal min digits") << "%.3d" << TFormatArgs{-5} << "-005";
    QTest::newRow("index form") << "%1:s before %0:s" << TFormatArgs{"a", "b"} << "b before a";
    // An index also moves the running position: after argument 1 the plain %s takes argument 2,
    // "c", and %0:s goes back to "a".
    QTest::newRow("index then sequence") << "%1:s %s %0:s" << TFormatArgs{"a", "b", "c"} << "b c a";
    QTest::newRow("fixed") << "%.2f" << TFormatArgs{1.005e3} << "1005.00";
    QTest::newRow("fixed default precision") << "%f" << TFormatArgs{0.5} << "0.50";
    // A float placeholder accepts an integer; the reverse, %d with 1.5, is among the mismatches.
    QTest::newRow("fixed from integer") << "%.1f" << TFormatArgs{3} << "3.0";
    QTest::newRow("fixed no decimals") << "%.0f" << TFormatArgs{2.4} << "2";
    // 1234567.25 is exact in binary, a true tie, so the result .3 shows rounding away from zero
    // and not to the even digit.
    QTest::newRow("thousands") << "%.1n" << TFormatArgs{1234567.25} << "1,234,567.3";
    // Without a precision there are 15 significant digits, one before the point and 14 after it,
    // and the exponent has at least three digits.
    QTest::newRow("exponent") << "%e" << TFormatArgs{1234.5} << "1.23450000000000E+003";
    // Here the precision counts significant digits, so 3 leaves two decimals.
    QTest::newRow("exponent precision") << "%.3e" << TFormatArgs{-0.000123} << "-1.23E-004";
    QTest::newRow("general") << "%g" << TFormatArgs{0.5} << "0.5";
    QTest::newRow("general large") << "%g" << TFormatArgs{1e20} << "1E20";
    QTest::newRow("percent") << "100%% of %d" << TFormatArgs{3} << "100% of 3";
    QTest::newRow("width right-aligned") << "[%5s]" << TFormatArgs{"ab"} << "[   ab]";
    QTest::newRow("width left-aligned") << "[%-5d]" << TFormatArgs{12} << "[12   ]";
    // The star takes the next argument as the width: 4 is the width and 7 the value.
    QTest::newRow("star width") << "[%*d]" << TFormatArgs{4, 7} << "[   7]";
    QTest::newRow("text precision cuts") << "%.2s" << TFormatArgs{"abcdef"} << "ab";
    QTest::newRow("upper-case type") << "%S=%D" << TFormatArgs{"n", 1} << "n=1";
    QTest::newRow("extra argument ignored") << "%s" << TFormatArgs{"a", 1} << "a";
    QTest::newRow("char argument") << "%s" << TFormatArgs{QChar(0x151)} << QString(QChar(0x151));
    QTest::newRow("no placeholders") << "plain" << TFormatArgs{} << "plain";
}

void tst_Format::formats()
{
    QFETCH(QString, fmt);
    QFETCH(TFormatArgs, args);
    QFETCH(QString, expected);
    Format::TFormatError error;
    const auto r = Format::SafeFormat(fmt, args, QLocale::c(), &error);
    // A failed check leaves the slot, so the result is dereferenced only when it holds a value.
    QVERIFY2(r.has_value(), qPrintable(error.message));
    QCOMPARE(*r, expected);
}

void tst_Format::mismatches_data()
{
    QTest::addColumn<QString>("fmt");
    QTest::addColumn<TFormatArgs>("args");
    QTest::newRow("number placeholder, text argument") << "%d" << TFormatArgs{"x"};
    QTest::newRow("text placeholder, number argument") << "%s" << TFormatArgs{5};
    QTest::newRow("float for integer") << "%d" << TFormatArgs{1.5};
    QTest::newRow("text for float") << "%.2f" << TFormatArgs{"1.5"};
    QTest::newRow("missing argument") << "%s and %s" << TFormatArgs{"a"};
    // Index 3 asks for a fourth argument, as counting starts at 0.
    QTest::newRow("index beyond arguments") << "%3:s" << TFormatArgs{"a"};
    QTest::newRow("unknown type") << "%k" << TFormatArgs{1};
    // A lone percent sign is an error and not text; a literal one has to be doubled.
    QTest::newRow("percent at end") << "50%" << TFormatArgs{};
    QTest::newRow("no type") << "%5" << TFormatArgs{1};
    QTest::newRow("star needs integer") << "%*d" << TFormatArgs{"w", 1};
    QTest::newRow("pointer type refused") << "%p" << TFormatArgs{1};
}

void tst_Format::mismatches()
{
    QFETCH(QString, fmt);
    QFETCH(TFormatArgs, args);
    Format::TFormatError error;
    const auto r = Format::SafeFormat(fmt, args, QLocale::c(), &error);
    QVERIFY(!r.has_value());
    QVERIFY(!error.message.isEmpty());
}

void tst_Format::localeSeparators()
{
    const QLocale de(QLocale::German, QLocale::Germany);
    QCOMPARE(*Format::SafeFormat("%.2f", {1.5}, de), QString("1,50"));
    QCOMPARE(*Format::SafeFormat("%.0n", {1234567}, de), QString("1.234.567"));
    // 1500 with three significant digits is 1,50E+003: the locale changes the decimal sign, not
    // the form of the exponent.
    QCOMPARE(*Format::SafeFormat("%.3e", {1500.0}, de), QString("1,50E+003"));
}

QTEST_GUILESS_MAIN(tst_Format)
#include "tst_Format.moc"
