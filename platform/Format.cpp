/*
 * Builds a text from a format string and a list of typed arguments in one pass from left to right.
 * SafeFormat copies plain characters, parses each placeholder into a TSpec, takes the next
 * argument, checks its type and formats it; width is applied last, to the finished piece. One
 * running argument index serves placeholders, explicit indexes and "*", so the order in which the
 * parts are read decides which argument each one gets. The first mismatch stops the work, and the
 * text built so far is dropped.
 */
#include "platform/Format.h"

#include <QLocale>

#include <cmath>

namespace Format {

namespace {

// One parsed placeholder. A width or precision of -1 means none was given, so that an explicit 0
// stays distinct: "%.0f" gives a whole number, "%f" two decimals.
struct TSpec
{
    bool leftAlign = false;
    int width = -1;
    int precision = -1;
    QChar type;
};

bool fail(TFormatError *error, qsizetype pos, const QString &message)
{
    if (error) {
        error->position = pos;
        error->message = message;
    }
    return false;
}

QString nonFinite(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

QString withDecimalSep(QString text, const QLocale &locale)
{
    const QString dp = locale.decimalPoint();
    if (dp != QLatin1String("."))
        text.replace(QLatin1Char('.'), dp);
    return text;
}

// 1234.5, 15 -> "1.23450000000000E+003"
QString formatExponent(double v, int precision, const QLocale &locale)
{
    if (!std::isfinite(v))
        return nonFinite(v);
    // A negative precision, the mark for none given, selects 15 digits. The 'e' format counts only
    // the digits after the point, hence the minus one below.
    const int digits = qBound(1, precision < 0 ? 15 : precision, 18);
    QString t = QString::number(v, 'e', digits - 1);
    const qsizetype e = t.indexOf(QLatin1Char('e'));
    const QString mantissa = t.left(e);
    const QString expo = t.mid(e + 1);
    const QChar sign = expo.at(0);
    const QString expDigits = expo.mid(1).rightJustified(3, QLatin1Char('0'));
    return withDecimalSep(mantissa, locale) + QLatin1Char('E') + sign + expDigits;
}

// Shortest form with up to precision significant digits: 1E20, 0.5, 1234.5
QString formatGeneral(double v, int precision, const QLocale &locale)
{
    if (!std::isfinite(v))
        return nonFinite(v);
    const int digits = qBound(1, precision < 0 ? 15 : precision, 18);
    QString t = QString::number(v, 'g', digits);
    const qsizetype e = t.indexOf(QLatin1Char('e'));
    if (e < 0)
        return withDecimalSep(t, locale);
    const QString mantissa = t.left(e);
    QString expo = t.mid(e + 1);
    // "1e-07" becomes "1E-7": a plus sign and leading zeros go, and the loop keeps at least one
    // digit.
    const bool negative = expo.startsWith(QLatin1Char('-'));
    expo.remove(0, 1);
    while (expo.size() > 1 && expo.startsWith(QLatin1Char('0')))
        expo.remove(0, 1);
    return withDecimalSep(mantissa, locale) + QLatin1Char('E') + (negative ? QStringLiteral("-") : QString())
           + expo;
}

QString formatFixed(double v, int precision, bool groups, const QLocale &locale)
{
    if (!std::isfinite(v))
        return nonFinite(v);
    const int decimals = qBound(0, precision < 0 ? 2 : precision, 18);
    QString t = QString::number(v, 'f', decimals);
    QString sign;
    // The sign comes off before grouping, or "-123456" would become "-,123,456".
    if (t.startsWith(QLatin1Char('-'))) {
        sign = QStringLiteral("-");
        t.remove(0, 1);
    }
    qsizetype dot = t.indexOf(QLatin1Char('.'));
    QString intPart = dot < 0 ? t : t.left(dot);
    const QString frac = dot < 0 ? QString() : t.mid(dot + 1);
    if (groups) {
        const QString gs = locale.groupSeparator();
        // Works from the right so that the remaining positions stay valid: "1234567" gets a
        // separator at 4, then at 1, giving "1,234,567".
        for (qsizetype p = intPart.size() - 3; p > 0; p -= 3)
            intPart.insert(p, gs);
    }
    QString r = sign + intPart;
    if (!frac.isEmpty())
        r += locale.decimalPoint() + frac;
    return r;
}

// Precision counts digits without the sign: -5 with precision 3 gives "-005".
QString zeroPadDigits(qint64 v, int precision)
{
    const bool negative = v < 0;
    // Unsigned subtraction also gives the magnitude of the lowest qint64, where negating v would
    // overflow.
    const quint64 magnitude = negative ? quint64(0) - quint64(v) : quint64(v);
    QString digits = QString::number(magnitude);
    if (precision > digits.size())
        digits = digits.rightJustified(qMin(precision, 64), QLatin1Char('0'));
    return negative ? QLatin1Char('-') + digits : digits;
}

// Reads ASCII digits at i and moves i past them; false, with value 0 and i unmoved, when there are
// none.
bool readNumber(const QString &fmt, qsizetype &i, int &value)
{
    const qsizetype start = i;
    qint64 v = 0;
    while (i < fmt.size() && fmt.at(i).isDigit() && fmt.at(i).unicode() < 128) {
        v = v * 10 + (fmt.at(i).unicode() - '0');
        // Capping at each step keeps a long run of digits from overflowing, while i still passes
        // over all of them.
        if (v > 100000)
            v = 100000;
        ++i;
    }
    value = int(v);
    return i > start;
}

} // namespace

std::optional<QString> SafeFormat(const QString &fmt, const TFormatArgs &args, TFormatError *error)
{
    return SafeFormat(fmt, args, QLocale(), error);
}

std::optional<QString> SafeFormat(const QString &fmt, const TFormatArgs &args, const QLocale &locale,
                                  TFormatError *error)
{
    QString out;
    out.reserve(fmt.size() + 16);
    qsizetype argIndex = 0;
    qsizetype i = 0;
    const qsizetype n = fmt.size();

    // Takes the next argument for "*" as an integer.
    auto starValue = [&](qsizetype pos, int &value) {
        if (argIndex >= args.size())
            return fail(error, pos, QStringLiteral("missing argument for '*'"));
        // The argument is used up here, so in "%*d" the width comes first and the number to print
        // after it.
        const TFormatArg &a = args.at(argIndex++);
        if (!a.isInteger())
            return fail(error, pos, QStringLiteral("'*' expects an integer"));
        value = int(qBound(qint64(-100000), a.integer(), qint64(100000)));
        return true;
    };

    while (i < n) {
        const QChar c = fmt.at(i);
        if (c != QLatin1Char('%')) {
            out.append(c);
            ++i;
            continue;
        }
        const qsizetype start = i;
        ++i;
        if (i >= n) {
            fail(error, start, QStringLiteral("'%' at the end of the text"));
            return std::nullopt;
        }
        if (fmt.at(i) == QLatin1Char('%')) {
            out.append(QLatin1Char('%'));
            ++i;
            continue;
        }
        TSpec spec;
        // index or width
        int number = -1;
        // A number directly after "%" may be an index or a width; only a following ":" tells. In
        // "%1:-8s" the reset below lets "-" and the width 8 be read, while "%5-d" keeps 5 as the
        // width and then fails on "-" as an unknown type.
        bool haveNumber = false;
        if (fmt.at(i) == QLatin1Char('*')) {
            ++i;
            if (!starValue(start, number))
                return std::nullopt;
            haveNumber = true;
        } else {
            haveNumber = readNumber(fmt, i, number);
        }
        if (haveNumber && i < n && fmt.at(i) == QLatin1Char(':')) {
            argIndex = number;
            ++i;
            haveNumber = false;
            number = -1;
        }
        if (!haveNumber && i < n && fmt.at(i) == QLatin1Char('-')) {
            spec.leftAlign = true;
            ++i;
        }
        if (!haveNumber && i < n) {
            if (fmt.at(i) == QLatin1Char('*')) {
                ++i;
                if (!starValue(start, number))
                    return std::nullopt;
                haveNumber = true;
            } else {
                haveNumber = readNumber(fmt, i, number);
            }
        }
        if (haveNumber)
            spec.width = number;
        if (i < n && fmt.at(i) == QLatin1Char('.')) {
            ++i;
            int prec = 0;
            if (i < n && fmt.at(i) == QLatin1Char('*')) {
                ++i;
                if (!starValue(start, prec))
                    return std::nullopt;
            } else if (!readNumber(fmt, i, prec)) {
                fail(error, start, QStringLiteral("precision without digits"));
                return std::nullopt;
            }
            spec.precision = prec;
        }
        if (i >= n) {
            fail(error, start, QStringLiteral("placeholder without a type"));
            return std::nullopt;
        }
        // Types are matched in lower case, so "%D" works like "%d".
        spec.type = fmt.at(i).toLower();
        ++i;
        if (argIndex >= args.size()) {
            fail(error, start, QStringLiteral("missing argument %1").arg(argIndex));
            return std::nullopt;
        }
        const TFormatArg &arg = args.at(argIndex++);
        QString text;
        const char16_t t = spec.type.unicode();
        switch (t) {
        case 'd':
        case 'u':
        case 'x':
            if (!arg.isInteger()) {
                // QString::arg leaves the first "%" and replaces "%1", so for d the message reads
                // "'%d' expects an integer".
                fail(error, start, QStringLiteral("'%%1' expects an integer").arg(spec.type));
                return std::nullopt;
            }
            if (t == 'd') {
                text = zeroPadDigits(arg.integer(), spec.precision);
            } else {
                // Negative values show as 64-bit two's complement: -1 with x gives sixteen F
                // digits. An unsigned 64-bit argument above the signed range comes back unchanged
                // here, though d would print it as negative.
                const quint64 u = quint64(arg.integer());
                text = t == 'u' ? QString::number(u) : QString::number(u, 16).toUpper();
                if (spec.precision > text.size())
                    text = text.rightJustified(qMin(spec.precision, 64), QLatin1Char('0'));
            }
            break;
        case 'f':
        case 'n':
        case 'e':
        case 'g':
            // Only text is refused; integers are converted to double, which may round them beyond
            // 2^53.
            if (arg.isString()) {
                fail(error, start, QStringLiteral("'%%1' expects a number").arg(spec.type));
                return std::nullopt;
            }
            if (t == 'e')
                text = formatExponent(arg.real(), spec.precision, locale);
            else if (t == 'g')
                text = formatGeneral(arg.real(), spec.precision, locale);
            else
                text = formatFixed(arg.real(), spec.precision, t == 'n', locale);
            break;
        case 's':
            if (!arg.isString()) {
                fail(error, start, QStringLiteral("'%s' expects a text"));
                return std::nullopt;
            }
            text = arg.string();
            // Cuts by UTF-16 units; a negative precision from "*" cuts nothing.
            if (spec.precision >= 0 && spec.precision < text.size())
                text.truncate(spec.precision);
            break;
        default:
            fail(error, start, QStringLiteral("unknown placeholder type '%1'").arg(spec.type));
            return std::nullopt;
        }
        // Pads with blanks and never shortens. A leading zero in the width has no effect: "%08d"
        // puts seven blanks before a 7, while "%.8d" puts seven zeros.
        if (spec.width > text.size())
            text = spec.leftAlign ? text.leftJustified(spec.width) : text.rightJustified(spec.width);
        out.append(text);
    }
    return out;
}

} // namespace Format
