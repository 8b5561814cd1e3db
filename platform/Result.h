#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>

// Why a call failed: the text a caller shows as it is (already translated where the unit
// translates, with the reason), the code (errno, or the unit's own code where the unit says
// so: the FTP session gives the server's reply code) and, for a unit that sorts its
// failures, their class (an enum of that unit, 0 where it has none).
struct TError {
    QString Message;
    int Code = 0;
    int Kind = 0;
};

// A value or a failure.
//   TResult<QByteArray> r = ReadAll(name);  if (!r) ErrorDialog(r.Message());
// A failure passes on to a result of another type as its error: `return r.Error();`.
template <typename T = void>
class [[nodiscard]] TResult
{
public:
    TResult(T value) : m_value(std::move(value)) {}
    TResult(TError error) : m_error(std::move(error)) {}
    static TResult Fail(int code, QString message, int kind = 0) { return TError{std::move(message), code, kind}; }

    bool Ok() const { return m_value.has_value(); }
    explicit operator bool() const { return Ok(); }
    // Only on success: a failure stops the program with its message, never reads garbage.
    const T &Value() const
    {
        if (!m_value)
            qFatal("TResult::Value() of a failure: %s", qUtf8Printable(m_error.Message));
        return *m_value;
    }
    T ValueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }
    int Code() const { return m_error.Code; }
    int Kind() const { return m_error.Kind; }
    const QString &Message() const { return m_error.Message; }
    const TError &Error() const { return m_error; }

private:
    std::optional<T> m_value;
    TError m_error;
};

// Nothing to hand back: success (also the default) or a failure.
template <>
class [[nodiscard]] TResult<void>
{
public:
    TResult() = default;
    TResult(TError error) : m_ok(false), m_error(std::move(error)) {}
    static TResult Success() { return TResult(); }
    static TResult Fail(int code, QString message, int kind = 0) { return TError{std::move(message), code, kind}; }

    bool Ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    int Code() const { return m_error.Code; }
    int Kind() const { return m_error.Kind; }
    const QString &Message() const { return m_error.Message; }
    const TError &Error() const { return m_error; }

private:
    bool m_ok = true;
    TError m_error;
};
