#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <variant>

class QLocale;

// The one formatter for texts with placeholders. Every argument is checked
// against its placeholder, so a translated text with a wrong or missing
// placeholder yields an error instead of undefined behaviour.
//
// Placeholders: "%" [index ":"] ["-"] [width] ["." precision] type, where
// width and precision may be "*" (taken from the next integer argument) and
// type is one of
//   d  decimal integer (precision = minimum digits)
//   u  unsigned decimal integer
//   x  upper-case hexadecimal integer (precision = minimum digits)
//   f  fixed point (precision default 2)
//   n  fixed point with thousands separators (precision default 2)
//   e  scientific "-d.ddddE+ddd" (precision = significant digits, default 15)
//   g  shortest of e and f (precision = significant digits, default 15)
//   s  text (precision = maximum characters)
// "%%" gives one "%". "%1:s" uses argument 1; later placeholders continue
// with the argument after it. Integers are accepted by f, n, e and g.
// SafeFormat("%s has %d files", {"dir", 3}) -> "dir has 3 files"
namespace Format {

class TFormatArg
{
public:
    TFormatArg(int v) : m_value(qint64(v)) {}
    TFormatArg(unsigned v) : m_value(qint64(v)) {}
    TFormatArg(long v) : m_value(qint64(v)) {}
    TFormatArg(unsigned long v) : m_value(qint64(v)) {}
    TFormatArg(long long v) : m_value(qint64(v)) {}
    TFormatArg(unsigned long long v) : m_value(qint64(v)) {}
    TFormatArg(double v) : m_value(v) {}
    TFormatArg(const QString &v) : m_value(v) {}
    TFormatArg(const char *v) : m_value(QString::fromUtf8(v)) {}
    TFormatArg(QStringView v) : m_value(v.toString()) {}
    TFormatArg(QLatin1StringView v) : m_value(QString(v)) {}
    TFormatArg(QChar v) : m_value(QString(v)) {}
    TFormatArg(bool) = delete;

    bool isInteger() const { return std::holds_alternative<qint64>(m_value); }
    bool isFloat() const { return std::holds_alternative<double>(m_value); }
    bool isString() const { return std::holds_alternative<QString>(m_value); }
    qint64 integer() const { return std::get<qint64>(m_value); }
    double real() const { return isFloat() ? std::get<double>(m_value) : double(integer()); }
    const QString &string() const { return std::get<QString>(m_value); }

private:
    std::variant<qint64, double, QString> m_value;
};

using TFormatArgs = QList<TFormatArg>;

// Why a format failed: the placeholder's position (0-based) and a short text.
struct TFormatError
{
    qsizetype position = 0;
    QString message;
};

// The formatted text, or std::nullopt and the reason in *error.
// Numbers use the decimal and group separators of the given locale
// (QLocale() when none is given).
std::optional<QString> SafeFormat(const QString &fmt, const TFormatArgs &args,
                                  TFormatError *error = nullptr);
std::optional<QString> SafeFormat(const QString &fmt, const TFormatArgs &args,
                                  const QLocale &locale, TFormatError *error = nullptr);

} // namespace Format
