#pragma once

#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

// Decides whether a text, as a rule a file name, passes: by a list of
// wildcard masks ("*.htm|*.html", "+*.htm*|!*.bak.htm") or by one regular
// expression (PCRE2).

// An invalid filter. Message() is the translated text for the user; Detail()
// says what the engine refused ("missing closing parenthesis at offset 1").
class EFilterError : public std::runtime_error
{
public:
    EFilterError(const QString &message, const QString &detail = QString());
    QString Message() const { return m_message; }
    QString Detail() const { return m_detail; }

private:
    QString m_message;
    QString m_detail;
};

enum TFilterMode : int { fmOff = 0, fmInclude = 1, fmExclude = 2 };

// One wildcard mask: "*" any run, "?" one character, "[a-c]" one of a set,
// "[!a-c]" one character not in it; letters without regard to case.
class TFileMask
{
public:
    // False for an invalid mask (an unclosed set).
    bool SetMask(const QString &mask);
    bool Matches(const QString &text) const;

private:
    struct Token
    {
        enum Kind { Literal, AnyChar, AnyRun, Set } kind = Literal;
        QChar ch;
        QString set; // pairs of (from, to) characters
        bool negated = false;
    };
    bool tokenMatches(const Token &token, QChar c) const;

    std::vector<Token> m_tokens;
};

class TTextFilter
{
public:
    TTextFilter(bool isFileFilter, bool ignoreCase);
    ~TTextFilter();
    TTextFilter(const TTextFilter &) = delete;
    TTextFilter &operator=(const TTextFilter &) = delete;

    // Mask mode, fmOff, mask list "*".
    void Reset();
    // Copies regular flag, mode, mask list and separator.
    void Assign(const TTextFilter &other);
    bool MatchesFilter(const QString &text) const;

    // The expression in regular mode, the mask list in mask mode.
    QString Filter() const;
    // Stores and checks the filter; an invalid one is replaced by MatchAll()
    // and EFilterError is thrown.
    void SetFilter(const QString &value);

    TFilterMode Mode() const { return m_mode; }
    void SetMode(TFilterMode mode) { m_mode = mode; }
    bool Regular() const { return m_regular; }
    void SetRegular(bool regular) { m_regular = regular; }
    QChar Separator() const { return m_separator; }
    void SetSeparator(QChar separator) { m_separator = separator; }
    // The filter text that lets everything pass: "." or "*".
    QString MatchAll() const;

private:
    struct Regex;

    void setMasks(const QString &value);
    void setExpression(const QString &value);
    bool masksMatch(const QString &text) const;
    bool expressionMatches(const QString &text) const;
    // Compiles the expression; false with the engine's reason in *detail.
    bool compile(const QString &expression, QString *detail);

    bool m_isFileFilter = false;
    bool m_ignoreCase = false;
    bool m_regular = false;
    TFilterMode m_mode = fmOff;
    QString m_mask = QStringLiteral("*");
    QChar m_separator = QLatin1Char('|');
    QString m_expression;
    std::unique_ptr<Regex> m_regex;
};
