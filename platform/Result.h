#pragma once

#include <QString>

#include <optional>
#include <utility>

// A value or a failure: the code (errno, or the unit's own code where the unit says so)
// and the text a caller shows as it is (already translated, with the reason).
//   TResult<QByteArray> r = ReadAll(name);  if (!r) ErrorDialog(r.Message());
template <typename T = void>
class [[nodiscard]] TResult
{
public:
    TResult(T value) : m_value(std::move(value)) {}
    static TResult Fail(int code, QString message) { return TResult(code, std::move(message)); }

    bool Ok() const { return m_value.has_value(); }
    explicit operator bool() const { return Ok(); }
    // Only on success.
    const T &Value() const { return *m_value; }
    int Code() const { return m_code; }
    const QString &Message() const { return m_message; }

private:
    TResult(int code, QString message) : m_code(code), m_message(std::move(message)) {}

    std::optional<T> m_value;
    int m_code = 0;
    QString m_message;
};

template <>
class [[nodiscard]] TResult<void>
{
public:
    static TResult Success() { return TResult(true, 0, QString()); }
    static TResult Fail(int code, QString message) { return TResult(false, code, std::move(message)); }

    bool Ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    int Code() const { return m_code; }
    const QString &Message() const { return m_message; }

private:
    TResult(bool ok, int code, QString message) : m_ok(ok), m_code(code), m_message(std::move(message)) {}

    bool m_ok;
    int m_code;
    QString m_message;
};
