/*
 * Converts between numbers and the texts a user reads or types: integers in decimal, hex, octal
 * and binary, floats with significant digits and SI prefixes, and file sizes. Integer output goes
 * from digits through FillLeft for padding to GroupText for the blanks between groups. Float
 * output first passes ScaleToPrefix, which picks an index from 1 to 10; FloatToSignificant makes
 * the digits, and its callers turn the index into an exponent or a letter. The parsers return
 * false on bad text, and the throwing variants wrap them. The functions share no mutable state,
 * but a null decimal separator makes results depend on the default QLocale.
 */
#include "foundation/NumberUtils.h"

#include "foundation/CBFunctions.h"
#include "foundation/GnuGetText.h"
#include "foundation/StringUtils.h"

#include <QLocale>

#include <cmath>

namespace {

// Entry i belongs to index i + 1 and to the power 10^(3 * index - 18), so order and length are
// tied to the thresholds in ScaleToPrefix. The micro sign is U+00B5; a Greek mu (U+03BC) is a
// different character and does not match when parsing.
const char16_t PrefixLetters[10] = {u'f', u'p', u'n', u'\u00B5', u'm', u' ', u'k', u'M', u'G', u'T'};

QChar effectiveDecSep(QChar decSep)
{
    if (!decSep.isNull())
        return decSep;
    const QString dp = QLocale().decimalPoint();
    return dp.isEmpty() ? QLatin1Char('.') : dp.at(0);
}

// 10^n for -18 <= n <= 18, exact for n >= 0.
double power10(int n)
{
    double r = 1;
    for (int i = 0; i < std::abs(n); ++i)
        r *= 10;
    return n < 0 ? 1 / r : r;
}

QString unsignedDigits(quint64 v, int base)
{
    return QString::number(v, base).toUpper();
}

// The sign or padding blanks in front stay outside the groups.
QString groupNumber(const QString &s, int groupLen)
{
    // Grouping counts from the right end, so without this split a padded "   1234" could get
    // separators among its blanks, and "-123456" would become "- 123 456".
    qsizetype p = 0;
    while (p < s.size() && (s.at(p) == QLatin1Char(' ') || s.at(p) == QLatin1Char('-')))
        ++p;
    return s.left(p) + GroupText(s.mid(p), groupLen, QLatin1Char(' '));
}

// Removes "-" then the base prefix, then all blanks: "- $1 F" -> negative, "1F"
QString prepareBaseText(const QString &text, QChar prefix, bool &negative)
{
    QString t = text.trimmed();
    negative = t.startsWith(QLatin1Char('-'));
    if (negative)
        t.remove(0, 1);
    t = t.trimmed();
    if (t.startsWith(prefix))
        t.remove(0, 1);
    t.remove(QLatin1Char(' '));
    return t;
}

// Reads digits of a base up to 10. Empty text fails, but a lone prefix leaves no digits to loop
// over and succeeds with 0. "%17" in base 8 gives 1 * 8 + 7 = 15.
bool tryBaseDigits(const QString &text, QChar prefix, int base, qint64 &value)
{
    value = 0;
    if (text.isEmpty())
        return false;
    bool negative = false;
    const QString digits = prepareBaseText(text, prefix, negative);
    quint64 acc = 0; // wraps on overflow, as the stored values expect
    for (const QChar c : digits) {
        const int d = c.unicode() - '0';
        if (d < 0 || d >= base)
            return false;
        acc = acc * quint64(base) + quint64(d);
    }
    // The negation is done unsigned, where wrapping is well defined, and only the result is
    // converted to signed.
    value = negative ? qint64(0 - acc) : qint64(acc);
    return true;
}

[[noreturn]] void throwConvert(const QString &fmt, const QString &text)
{
    throw EConvertError(TryFormat(fmt, text));
}

} // namespace

QChar PrefixLetter(int index)
{
    if (index < 1 || index > 10)
        return QLatin1Char(' ');
    return QChar(PrefixLetters[index - 1]);
}

QString ZeroPadInt(int digits, qint64 value)
{
    const bool negative = value < 0;
    // Negating the lowest qint64 as a signed number would overflow; the unsigned subtraction
    // yields its magnitude 2^63. The sign is added after the padding, so it does not count towards
    // digits.
    const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    const QString d = FillLeft(QString::number(magnitude), QLatin1Char('0'), qMin(digits, 64));
    return negative ? QLatin1Char('-') + d : d;
}

QString IntToStrWidth(int width, qint64 value)
{
    const QString t = QString::number(value);
    return width <= 0 ? t : FillLeft(t, QLatin1Char(' '), qMin(width, 64));
}

QString IntToDecGroups(int digits, int groupLen, bool zeroPad, qint64 value)
{
    const QString t = zeroPad ? ZeroPadInt(digits, value) : IntToStrWidth(digits, value);
    return groupNumber(t, groupLen);
}

QString IntToHexGroups(quint32 value, int digits, int groupLen)
{
    // The cap of 64 bounds the padding, whatever width a caller asks for. A value with more digits
    // than requested is not cut, because FillLeft only adds.
    return GroupText(FillLeft(unsignedDigits(value, 16), QLatin1Char('0'), qMin(digits, 64)), groupLen,
                     QLatin1Char(' '));
}

QString IntToOctGroups(quint32 value, int digits, int groupLen)
{
    return GroupText(FillLeft(unsignedDigits(value, 8), QLatin1Char('0'), qMin(digits, 64)), groupLen,
                     QLatin1Char(' '));
}

QString IntToBinGroups(quint32 value, int digits, int groupLen)
{
    return GroupText(FillLeft(unsignedDigits(value, 2), QLatin1Char('0'), qMin(digits, 64)), groupLen,
                     QLatin1Char(' '));
}

QString GroupText(const QString &s, int groupLen, QChar ch)
{
    if (groupLen <= 0 || s.size() <= groupLen)
        return s;
    QString r = s;
    // Working from the right keeps the remaining positions valid after an insert. For "1234567"
    // and 3 the separators go in at 4 and then 1; the test p > 0 prevents one in front of the
    // first digit.
    for (qsizetype p = s.size() - groupLen; p > 0; p -= groupLen)
        r.insert(p, ch);
    return r;
}

QString FillLeft(const QString &s, QChar ch, int len)
{
    return s.size() >= len ? s : QString(len - s.size(), ch) + s;
}

QString RemoveBlanks(const QString &s)
{
    QString r = s;
    r.remove(QLatin1Char(' '));
    return r;
}

// Differs from the octal and binary readers in two ways: a lone "$" fails, since TryStrToInt64
// wants at least one digit, and a value beyond 64 bits fails instead of wrapping.
bool TryHexToInt64(const QString &text, qint64 &value)
{
    value = 0;
    if (text.isEmpty())
        return false;
    bool negative = false;
    const QString digits = prepareBaseText(text, QLatin1Char('$'), negative);
    // only hexadecimal digits: no sign or "0x" may sneak in behind the "$"
    for (const QChar c : digits)
        if (!c.isDigit() && !(c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F')))
            return false;
    qint64 v = 0;
    // The "$" is put back because TryStrToInt64 would otherwise read the digits as decimal. The
    // sign stays out and is applied below.
    if (!TryStrToInt64(QLatin1Char('$') + digits, v))
        return false;
    value = negative ? qint64(0 - quint64(v)) : v;
    return true;
}

bool TryOctToInt64(const QString &text, qint64 &value)
{
    return tryBaseDigits(text, QLatin1Char('%'), 8, value);
}

bool TryBinToInt64(const QString &text, qint64 &value)
{
    return tryBaseDigits(text, QLatin1Char('!'), 2, value);
}

qint64 HexToInt64(const QString &text)
{
    qint64 v = 0;
    if (!TryHexToInt64(text, v))
        throwConvert(GnuGetText::dgettext(QStringLiteral("Units"), "%s is not a valid hex value"), text);
    return v;
}

qint64 OctToInt64(const QString &text)
{
    qint64 v = 0;
    if (!TryOctToInt64(text, v))
        throwConvert(GnuGetText::dgettext(QStringLiteral("Units"), "%s is not a valid octal value"), text);
    return v;
}

qint64 BinToInt64(const QString &text)
{
    qint64 v = 0;
    if (!TryBinToInt64(text, v))
        throwConvert(GnuGetText::dgettext(QStringLiteral("Units"), "%s is not a valid binary value"), text);
    return v;
}

void ScaleToPrefix(double &x, double &factor, int &index)
{
    // Each bound is the smallest magnitude that moves on to the next index. Prefixes below 1 take
    // over at about 0.0999 of their unit, those above at about 0.999, so values from 0.0999 up to
    // 999 stay without a prefix.
    static const double thresholds[9] = {9.99e-14, 9.99e-11, 9.99e-8, 9.99e-5, 0.0999,
                                         999, 999000, 9.99e8, 9.99e11};
    const double a = std::fabs(x);
    // Written as a negated comparison so that NaN also lands here, along with zero and magnitudes
    // outside the prefix range. They keep their value, with index 6 and factor 1.
    if (!(a >= 1e-15) || a > 1e15) {
        index = 6;
        factor = 1;
        return;
    }
    index = 1;
    for (const double t : thresholds)
        if (a >= t)
            ++index;
    // For 0.05 four thresholds are reached, so index is 5, the factor is 10^3 and x becomes 50,
    // shown with "m".
    factor = power10(18 - 3 * index);
    x *= factor;
}

void FloatToSignificant(int digits, QString &text, int &index, QChar decSep, double x)
{
    double factor = 1;
    ScaleToPrefix(x, factor, index);
    const QChar sep = effectiveDecSep(decSep);
    const double b = std::fabs(x);
    const int n = qBound(2, digits, 8);
    // c is the number of digits in front of the separator. The bounds lie just below 1, 10 and
    // 100, so that a value a rounding error short of them already counts as the larger size.
    int c = b < 0.99999 ? 0 : b < 9.9999 ? 1 : b < 99.999 ? 2 : 3;
    // Rounds b to n significant digits and returns them as an integer. With n = 2 and 347 there
    // are more integer digits than significant ones: 34.7 rounds to 35 and is scaled back to 350.
    auto scaled = [&](int intDigits) {
        double e = std::rint(b * power10(n - intDigits));
        if (n < intDigits)
            e *= power10(intDigits - n);
        return e;
    };
    double e = scaled(c);
    // rounding may carry into a further integer digit: 0.9996 -> 1.00
    if (c < 3 && c < n && e >= power10(n)) {
        ++c;
        e = scaled(c);
    }
    // Values that round to nothing get n zeros and no minus sign, so a tiny negative number does
    // not show as "-0.000".
    if (e == 0) {
        text = QStringLiteral("0") + sep + QString(n, QLatin1Char('0'));
        return;
    }
    QString d = QString::number(qint64(e));
    // Without the fill the zeros after the separator would be lost: 0.0999 with n = 4 gives e =
    // 999, which must become "0.0999" and not "0.999".
    if (c == 0)
        d = QStringLiteral("0") + sep + FillLeft(d, QLatin1Char('0'), n);
    else if (c < n)
        d.insert(c, sep);
    text = x < 0 ? QLatin1Char('-') + d : d;
}

QString FloatToStrEng(int digits, QChar decSep, double x)
{
    if (digits == 1)
        return QString::number(qint64(std::rint(x)));
    QString text;
    int index = 6;
    // digits 0 means up to four significant digits with trailing zeros removed: 1500 becomes
    // "1.500" with index 7, then "1.5", then "1.5E3".
    FloatToSignificant(digits == 0 ? 4 : digits, text, index, decSep, x);
    if (digits == 0) {
        const QChar sep = effectiveDecSep(decSep);
        // Zeros may only go when a separator is present; in a plain integer they carry value.
        if (text.contains(sep)) {
            text = StripTrailingChar(text, QLatin1Char('0'));
            if (text.endsWith(sep))
                text.chop(1);
        }
    }
    if (index != 6)
        text += QLatin1Char('E') + QString::number(3 * index - 18);
    return text;
}

QString FloatToStrPrefix(int digits, QChar separator, QChar decSep, double x)
{
    if (digits == 1)
        return QString::number(qint64(std::rint(x)));
    QString text;
    int index = 6;
    FloatToSignificant(digits, text, index, decSep, x);
    if (index != 6)
        text += QString(separator) + PrefixLetter(index);
    return text;
}

bool TryStrToFloatSep(const QString &text, double &value, QChar decSep)
{
    const QChar sep = effectiveDecSep(decSep);
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (sep != QLatin1Char('.')) {
        // With another separator in force a "." is refused; after the replacement below it could
        // not be told from the real separator.
        if (t.contains(QLatin1Char('.')))
            return false;
        t.replace(sep, QLatin1Char('.'));
    }
    // Keeps words such as "inf" and "nan", inner blanks and group commas away from QLocale, which
    // could accept some of them.
    for (const QChar c : t)
        if (!(c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('+')
              || c == QLatin1Char('e') || c == QLatin1Char('E')))
            return false;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// Empty text counts as 0, while a failure leaves value untouched. Letters are case sensitive,
// since "m" and "M" are different prefixes.
bool TryStrToFloatPrefix(const QString &text, double &value, QChar decSep)
{
    QString t = text.trimmed();
    if (t.isEmpty()) {
        value = 0;
        return true;
    }
    int index = 6;
    const QChar last = t.at(t.size() - 1);
    if (!IsDigitChar(last)) {
        index = 0;
        for (int i = 1; i <= 10; ++i)
            if (i != 6 && PrefixLetter(i) == last)
                index = i;
        if (index == 0)
            return false;
        t.chop(1);
        t = t.trimmed();
    }
    double v = 0;
    if (!TryStrToFloatSep(t, v, decSep))
        return false;
    // divide by 10^(18 - 3i) with an exact power of ten either way
    const int expo = 3 * index - 18;
    // Negative powers of ten have no exact double, so "5m" is computed as 5 / 1000 rather than 5 *
    // 0.001.
    value = expo >= 0 ? v * power10(expo) : v / power10(-expo);
    return true;
}

bool IsRoundAt(int decimals, double x)
{
    if (decimals < 1)
        return true;
    if (decimals > 2)
        return false;
    // Compares the distance to the nearest integer with a fixed tolerance: 12.05 passes for one
    // decimal and fails for two.
    return std::fabs(x - std::rint(x)) < (decimals == 1 ? 0.1 : 0.01);
}

QString FileSizeToStr(qint64 size, bool dec1000, bool dropZeros, QChar decSep)
{
    static const char *const units1024[3] = {"KiB", "MiB", "GiB"};
    static const char *const units1000[3] = {"kB", "MB", "GB"};
    const double base = dec1000 ? 1000 : 1024;
    if (double(size) < base)
        return QString::number(size) + QStringLiteral(" B");
    double v = double(size) / base;
    int level = 1;
    if (v >= base) {
        v /= base;
        level = 2;
        if (v >= base) {
            v /= base;
            level = 3;
        }
    }
    // Shows about three significant digits below the top unit. The top level keeps two decimals
    // because it has no larger unit to move to, so its number can grow past base.
    int decimals = level == 3 ? 2 : v < 10 ? 2 : v < 100 ? 1 : 0;
    if (dropZeros && IsRoundAt(decimals, v))
        decimals = 0;
    QString t = QString::number(v, 'f', decimals);
    t.replace(QLatin1Char('.'), effectiveDecSep(decSep));
    return t + QLatin1Char(' ') + QLatin1String((dec1000 ? units1000 : units1024)[level - 1]);
}

// Takes the text apart from its end: an optional "B", an optional "i" that selects 1024, then the
// unit letter. "1.5 KiB" shrinks to "1.5 K", and 1.5 * 1024 gives 1536. Empty text is 0, a lone
// "B" fails, and size is 0 after every failure.
bool StrToFileSize(const QString &text, qint64 &size, QChar decSep)
{
    size = 0;
    QString t = text.trimmed();
    if (t.isEmpty())
        t = QStringLiteral("0");
    if (t.endsWith(QLatin1Char('B')) || t.endsWith(QLatin1Char('b')))
        t.chop(1);
    double base = 1000;
    if (t.endsWith(QLatin1Char('I')) || t.endsWith(QLatin1Char('i'))) {
        t.chop(1);
        base = 1024;
    }
    t = t.trimmed();
    if (t.isEmpty())
        return false;
    QChar last = t.at(t.size() - 1);
    if (last >= QLatin1Char('a') && last <= QLatin1Char('z'))
        last = QChar(char16_t(last.unicode() - 32));
    if (last < QLatin1Char('0'))
        return false;
    double multiplier = 1;
    QString number = t;
    if (last > QLatin1Char('9')) {
        const qsizetype blank = t.indexOf(QLatin1Char(' '));
        number = blank >= 0 ? t.left(blank) : t.left(t.size() - 1);
        const QString units = QStringLiteral("KMGT");
        const qsizetype power = units.indexOf(last);
        if (power < 0)
            return false;
        multiplier = std::pow(base, double(power + 1));
    }
    double v = 0;
    if (!TryStrToFloatSep(number, v, decSep))
        return false;
    const double bytes = std::rint(v * multiplier);
    // The limit lies just under 2^63, so the cast to qint64 stays in range; the negated form
    // refuses NaN too.
    if (!(std::fabs(bytes) < 9.2e18))
        return false;
    size = qint64(bytes);
    return true;
}
