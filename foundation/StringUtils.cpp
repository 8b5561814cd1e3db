/*
 * Text helpers for case-insensitive search, trimming, digit grouping, escaping and reading items
 * off the front of a string. Positions taken and returned by the search functions count from 1,
 * and 0 means not found, while the code inside works with indexes from 0. Case-insensitive
 * functions go through mapCase, which keeps the length, so a position in the mapped text is also
 * valid in the original. The ReadNext functions consume their string argument: each call removes
 * one item and its separator, so a list is read by calling them repeatedly.
 */
#include "foundation/StringUtils.h"

#include <QLocale>

#include <limits>

TSysCharSet::TSysCharSet(std::initializer_list<char> chars)
{
    for (const char c : chars)
        insert(c);
}

namespace {

// Simple (one-to-one) case mapping per code point. A mapping that would change
// the UTF-16 length (a BMP letter whose partner lies outside it) is skipped.
template<typename Map>
QString mapCase(const QString &s, Map map)
{
    QString r = s;
    const qsizetype n = r.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = r.at(i);
        // Letters outside the BMP take two UTF-16 units and must be mapped as one code point. A
        // surrogate without its partner falls through to the single-unit path below.
        if (c.isHighSurrogate() && i + 1 < n && r.at(i + 1).isLowSurrogate()) {
            const char32_t cp = QChar::surrogateToUcs4(c, r.at(i + 1));
            const char32_t m = map(cp);
            if (QChar::requiresSurrogates(m)) {
                r[i] = QChar(QChar::highSurrogate(m));
                r[i + 1] = QChar(QChar::lowSurrogate(m));
            }
            ++i;
            continue;
        }
        const char32_t m = map(char32_t(c.unicode()));
        if (!QChar::requiresSurrogates(m))
            r[i] = QChar(char16_t(m));
    }
    return r;
}

// Covers tab, line breaks and the other control characters as well as the blank, but not the
// no-break space U+00A0.
bool isBlankOrControl(QChar c) { return c.unicode() <= 32; }

QString trimBlanksAndControls(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlankOrControl(s.at(b)))
        ++b;
    while (e > b && isBlankOrControl(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

QString trimLeftBlanksAndControls(const QString &s)
{
    qsizetype b = 0;
    while (b < s.size() && isBlankOrControl(s.at(b)))
        ++b;
    return s.mid(b);
}

QString trimRightBlanksAndControls(const QString &s)
{
    qsizetype e = s.size();
    while (e > 0 && isBlankOrControl(s.at(e - 1)))
        --e;
    return s.left(e);
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

QString UpperCaseText(const QString &s)
{
    return mapCase(s, [](char32_t c) { return QChar::toUpper(c); });
}

QString LowerCaseText(const QString &s)
{
    return mapCase(s, [](char32_t c) { return QChar::toLower(c); });
}

bool SameText(const QString &a, const QString &b)
{
    // Comparing sizes first is a valid shortcut because mapCase does not change the length. For
    // the same reason a letter and a two-letter spelling of its upper case are not equal.
    return a.size() == b.size() && UpperCaseText(a) == UpperCaseText(b);
}

QChar LowerCaseChar(QChar ch)
{
    const char16_t u = ch.unicode();
    // Handles only A to Z; letters with accents come back unchanged, unlike in LowerCaseText.
    if (u >= 'A' && u <= 'Z')
        return QChar(char16_t(u + 32));
    return ch;
}

int TextPos(const QString &subStr, const QString &s)
{
    return TextPos(subStr, s, 1);
}

// The result counts from the start of s, not from offset: "b" in "abAB" from 3 gives 4. An offset
// below 1 is taken as 1, one behind the end finds nothing.
int TextPos(const QString &subStr, const QString &s, int offset)
{
    if (subStr.isEmpty() || s.isEmpty())
        return 0;
    if (offset < 1)
        offset = 1;
    if (offset > s.size())
        return 0;
    const qsizetype i = UpperCaseText(s).indexOf(UpperCaseText(subStr), offset - 1);
    return i < 0 ? 0 : int(i + 1);
}

int TextLastPos(const QString &subStr, const QString &s, int from)
{
    if (subStr.isEmpty() || s.isEmpty() || subStr.size() > s.size())
        return 0;
    const QString us = UpperCaseText(s);
    const QString usub = UpperCaseText(subStr);
    // from is the highest start position allowed, cut to the last place where subStr still fits.
    // For "ab" in "abab" that is 4 - 2 + 1 = 3, which also keeps the comparison inside the text.
    int p = int(qMin<qsizetype>(from, s.size() - subStr.size() + 1));
    for (; p >= 1; --p) {
        if (QStringView(us).mid(p - 1, usub.size()) == usub)
            return p;
    }
    return 0;
}

int TextLastPos(const QString &subStr, const QString &s)
{
    return TextLastPos(subStr, s, int(s.size()));
}

QString ChangeTextCase(const QString &s, TTextChange mode)
{
    switch (mode) {
    case tcLower:
        return LowerCaseText(s);
    case tcUpper:
        return UpperCaseText(s);
    case tcNone:
        break;
    }
    return s;
}

QString Spaces(int n)
{
    return n <= 0 ? QString() : QString(n, QLatin1Char(' '));
}

QString TrimLeadingBlanks(const QString &s)
{
    qsizetype b = 0;
    while (b < s.size() && (s.at(b) == QLatin1Char(' ') || s.at(b) == QLatin1Char('\t')))
        ++b;
    return s.mid(b);
}

QString RemoveSpaces(const QString &s)
{
    return RemoveChar(s, QLatin1Char(' '));
}

QString RemoveControlChars(const QString &s)
{
    QString r;
    r.reserve(s.size());
    for (const QChar c : s)
        if (c.unicode() >= 32)
            r.append(c);
    return r;
}

QString LineBreaksToChar(const QString &s, QChar ch)
{
    // The order matters: "\r" must be replaced before control characters are removed. The removal
    // then drops "\n", so a "\r\n" pair yields one ch. A "\n" on its own and tabs vanish without a
    // replacement, and so would a ch below 32.
    return RemoveControlChars(ReplaceChar(s, QLatin1Char('\r'), ch));
}

QString CharToLineBreaks(const QString &s, QChar ch)
{
    return ReplaceChar(s, ch, QLatin1Char('\r'));
}

int FirstNonBlankPos(const QString &s, int from)
{
    if (from < 1)
        from = 1;
    for (qsizetype i = from - 1; i < s.size(); ++i)
        if (s.at(i) != QLatin1Char(' ') && s.at(i) != QLatin1Char('\t'))
            return int(i + 1);
    return 0;
}

QString RepeatChar(QChar ch, int count)
{
    return count <= 0 ? QString() : QString(count, ch);
}

bool IsEmptyStr(const QString &s)
{
    return s.isEmpty();
}

QString ReplaceChar(const QString &s, QChar oldCh, QChar newCh)
{
    QString r = s;
    r.replace(oldCh, newCh);
    return r;
}

QString StripLeadingChar(const QString &s, QChar ch)
{
    qsizetype b = 0;
    while (b < s.size() && s.at(b) == ch)
        ++b;
    return s.mid(b);
}

QString StripTrailingChar(const QString &s, QChar ch)
{
    qsizetype e = s.size();
    while (e > 0 && s.at(e - 1) == ch)
        --e;
    return s.left(e);
}

QString RemoveChar(const QString &s, QChar ch)
{
    QString r = s;
    r.remove(ch);
    return r;
}

bool IsDigitChar(QChar ch)
{
    // Accepts ASCII digits only, whereas QChar::isDigit also takes digits of other scripts; the
    // parsers subtract '0' and depend on this.
    return ch.unicode() >= '0' && ch.unicode() <= '9';
}

int FirstNonDigitPos(const QString &s, int from)
{
    if (from < 1)
        from = 1;
    for (qsizetype i = from - 1; i < s.size(); ++i)
        if (!IsDigitChar(s.at(i)))
            return int(i + 1);
    return 0;
}

QString InsertDigitGroups(const QString &s, QChar sep, bool fractionOnly)
{
    const QString dp = QLocale().decimalPoint();
    return InsertDigitGroups(s, sep, fractionOnly, dp.isEmpty() ? QLatin1Char('.') : dp.at(0));
}

// Groups digits by three on both sides of the separator. d is the position, from 1, of the decimal
// separator, or of the place just behind the integer digits if there is none; e is the position
// just behind the fraction. "1234567.12345" has d = 8 and e = 14 and becomes "1 234 567.123 45"
// with a blank as sep.
QString InsertDigitGroups(const QString &s, QChar sep, bool fractionOnly, QChar decimalSep)
{
    QString r = trimBlanksAndControls(s);
    if (r.isEmpty() || sep.isNull())
        return r;
    QString minus;
    // The sign is set aside so that it does not count as a digit position, and is put back on
    // every return below.
    if (r.startsWith(QLatin1Char('-'))) {
        minus = QStringLiteral("-");
        r.remove(0, 1);
    }
    const qsizetype dpIndex = r.indexOf(decimalSep);
    const bool hasDecimal = dpIndex >= 0;
    int d = hasDecimal ? int(dpIndex + 1) : 0;
    if (!hasDecimal && fractionOnly)
        return minus + r;
    int e = FirstNonDigitPos(r, d + 1);
    if (e == 0) {
        if (!hasDecimal)
            d = int(r.size() + 1);
        e = int(r.size() + 1);
    } else if (!hasDecimal) {
        // Text behind an integer, such as a unit, ends the digits: "12345 kHz" gets d = 6 and
        // becomes "12 345 kHz".
        d = e;
    }
    // Fraction digits are positions d+1 .. e-1; insert from the right so that
    // earlier positions stay valid.
    const int fraction = e - d - 1;
    if (fraction > 0) {
        // The fraction comes before the integer part, because inserting on the left would shift d.
        // The (fraction - 1) avoids a separator behind a fraction of exactly three digits.
        for (int k = (fraction - 1) / 3; k >= 1; --k)
            r.insert(d + 3 * k, sep);
    }
    if (!fractionOnly) {
        // Stopping at p > 1 prevents a separator in front of the first digit, as in "123", where p
        // starts at 1.
        for (int p = d - 3; p > 1; p -= 3)
            r.insert(p - 1, sep);
    }
    return minus + r;
}

// Writes each listed character as "%" and four hex digits, "/" as "%002F". Every pass also scans
// what earlier passes produced, so a "%" in chars must come first, and hex digits must not be
// listed.
QString EscapeChars(const QString &s, const QString &chars)
{
    QString r = s;
    for (const QChar c : chars) {
        const QString esc = QStringLiteral("%%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        r.replace(c, esc);
    }
    return r;
}

QString UnescapeChars(const QString &s)
{
    QString r;
    r.reserve(s.size());
    qsizetype i = 0;
    while (i < s.size()) {
        // Needs four characters behind the "%". If they are missing or not hex, the "%" is copied
        // as it stands and reading goes on with the next character.
        if (s.at(i) == QLatin1Char('%') && i + 4 < s.size()) {
            int code = 0;
            bool ok = true;
            for (int k = 1; ok && k <= 4; ++k) {
                const int h = hexValue(s.at(i + k));
                ok = h >= 0;
                code = code * 16 + h;
            }
            if (ok) {
                r.append(QChar(char16_t(code)));
                i += 5;
                continue;
            }
        }
        r.append(s.at(i));
        ++i;
    }
    return r;
}

int CountSubStr(const QString &subStr, const QString &s)
{
    if (subStr.isEmpty())
        return 0;
    int n = 0;
    qsizetype i = s.indexOf(subStr, 1);
    while (i >= 0) {
        ++n;
        i = s.indexOf(subStr, i + 1);
    }
    return n;
}

// Accepts leading blanks, one sign, then decimal digits or hex digits after "$" or "0x". Trailing
// characters, blanks included, make it fail, and value is written only on success.
bool TryStrToInt64(const QString &s, qint64 &value)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && (s.at(i) == QLatin1Char(' ') || s.at(i) == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < n && (s.at(i) == QLatin1Char('-') || s.at(i) == QLatin1Char('+'))) {
        negative = s.at(i) == QLatin1Char('-');
        ++i;
    }
    bool hex = false;
    if (i < n && s.at(i) == QLatin1Char('$')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && s.at(i) == QLatin1Char('0')
               && (s.at(i + 1) == QLatin1Char('x') || s.at(i + 1) == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    if (i >= n)
        return false;
    quint64 acc = 0;
    if (hex) {
        // Hexadecimal covers all 64 bits: $FFFFFFFFFFFFFFFF is -1.
        for (; i < n; ++i) {
            const int h = hexValue(s.at(i));
            // Fails as soon as the next shift would push set bits out at the top, so leading zeros
            // do no harm.
            if (h < 0 || acc > (std::numeric_limits<quint64>::max() >> 4))
                return false;
            acc = (acc << 4) | quint64(h);
        }
        const qint64 v = qint64(acc);
        value = negative ? qint64(0 - acc) : v;
        return true;
    }
    // The negative range reaches one further than the positive, so -9223372036854775808 is
    // accepted.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    for (; i < n; ++i) {
        if (!IsDigitChar(s.at(i)))
            return false;
        const quint64 digit = s.at(i).unicode() - '0';
        // Tests for overflow before it happens. At 922337203685477580 a next digit 7 still fits
        // the positive limit; for 8 the quotient is one smaller than acc and the text is refused.
        if (acc > (limit - digit) / 10)
            return false;
        acc = acc * 10 + digit;
    }
    value = negative ? qint64(0 - acc) : qint64(acc);
    return true;
}

// Empty text gives def without an error, but an empty item between separators is an error. error
// is only ever set, so the caller must clear it first and can check it once after several reads.
qint64 ReadNextInt64(QString &s, const TSysCharSet &seps, bool &error, qint64 def)
{
    s = trimLeftBlanksAndControls(s);
    if (s.isEmpty())
        return def;
    qsizetype end = 0;
    while (end < s.size() && !seps.contains(s.at(end)))
        ++end;
    const QString item = s.left(end);
    // The item is removed before it is converted, so a loop moves on even past a bad one. qMin
    // covers the last item, which has no separator behind it.
    s.remove(0, qMin(end + 1, s.size()));
    qint64 v = 0;
    if (!TryStrToInt64(item, v)) {
        error = true;
        return def;
    }
    return v;
}

qint64 ReadNextInt64(QString &s, QChar sep, bool &error, qint64 def)
{
    TSysCharSet set;
    // The set takes char, so only the low byte of sep gets in; a separator above U+00FF cannot be
    // used here.
    set.insert(char(sep.unicode() & 0xFF));
    return ReadNextInt64(s, set, error, def);
}

qint64 ReadNextInt64(QString &s, QChar sep, qint64 def)
{
    bool error = false;
    return ReadNextInt64(s, sep, error, def);
}

// Both "a" and "a," leave s empty after returning "a", so a loop that runs until s is empty does
// not see an empty last item.
QString ReadNextString(QString &s, QChar sep)
{
    const qsizetype i = s.indexOf(sep);
    if (i < 0) {
        const QString item = s;
        s.clear();
        return item;
    }
    const QString item = s.left(i);
    s.remove(0, i + 1);
    return item;
}

QString ReadFirstString(const QString &s, QChar sep)
{
    const qsizetype i = s.indexOf(sep);
    return i < 0 ? s : s.left(i);
}

QString ReadNextQuotedString(QString &s, QChar sep, QChar quote)
{
    s = trimLeftBlanksAndControls(s);
    if (s.isEmpty())
        return QString();
    if (s.at(0) != quote)
        return ReadNextString(s, sep);
    bool inside = true;
    qsizetype end = 1;
    for (; end < s.size(); ++end) {
        const QChar c = s.at(end);
        // A doubled quote switches inside off and on again, so it needs no case of its own. From
        // \"a\"\"b\",c without the backslashes, the item ends at the comma, the result is a\"b
        // with a single quote, and s keeps c.
        if (c == quote)
            inside = !inside;
        else if (c == sep && !inside)
            break;
    }
    QString item = trimRightBlanksAndControls(s.left(end));
    s.remove(0, qMin(end + 1, s.size()));
    if (item.size() < 3)
        return QString();
    item.remove(0, 1);
    // An unclosed quote keeps its last character.
    if (item.endsWith(quote))
        item.chop(1);
    item.replace(QString(2, quote), QString(quote));
    return item;
}

QString QuoteIfContains(const QString &s, const QString &chars)
{
    if (s.isEmpty())
        return s;
    // An empty chars asks for quotes in every case, except for an empty s, which has already been
    // returned.
    bool quote = chars.isEmpty();
    for (const QChar c : chars) {
        if (s.contains(c)) {
            quote = true;
            break;
        }
    }
    if (!quote)
        return s;
    QString inner = s;
    // Doubling matches what ReadNextQuotedString undoes. It happens only when quotes are added, so
    // chars should list the quote itself if the text may contain one.
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

bool IsAbbreviation(const QString &part, const QString &keyword)
{
    if (part.size() > keyword.size())
        return false;
    // Only part is lowered, so keyword must be given in lower case. An empty part matches every
    // keyword.
    return LowerCaseText(part) == keyword.left(part.size());
}

// On a match arg keeps only what follows the colon: "Out:file" with "output" becomes "file".
// Otherwise arg is unchanged. An empty key, as in ":x", matches too.
bool MatchOptionKey(QString &arg, const QString &keyword)
{
    const qsizetype i = arg.indexOf(QLatin1Char(':'));
    if (i < 0 || !IsAbbreviation(arg.left(i), keyword))
        return false;
    arg.remove(0, i + 1);
    return true;
}
