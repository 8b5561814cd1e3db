/*
 * Tests a text against a list of wildcard masks or one regular expression. SetFilter checks and
 * stores the text for the mode chosen beforehand; on a bad one it falls back to the match-all
 * filter and throws. MatchesFilter then asks masksMatch, which splits the stored list and parses
 * its masks anew on every call, or expressionMatches, which reuses the compiled expression. Mask
 * list and expression are stored side by side, so switching modes loses neither. Masks ignore
 * case, while for expressions it is the constructor's choice.
 */
#include "foundation/TextFilter.h"

#include "foundation/GnuGetText.h"
#include "foundation/StringUtils.h"

#include <QStringList>

// Must stand before the include: it maps the pcre2 names to the 16-bit library, which reads
// QString's UTF-16 directly. Lengths and offsets below therefore count code units, not bytes.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

namespace {

struct CodeDeleter
{
    void operator()(pcre2_code *c) const { pcre2_code_free(c); }
};
struct MatchDataDeleter
{
    void operator()(pcre2_match_data *d) const { pcre2_match_data_free(d); }
};
struct MatchContextDeleter
{
    void operator()(pcre2_match_context *c) const { pcre2_match_context_free(c); }
};

// A pathological expression must fail, not hang the program.
constexpr uint32_t MatchLimit = 1000000;
constexpr uint32_t DepthLimit = 10000;

QString pcreMessage(int code)
{
    PCRE2_UCHAR buffer[256];
    const int n = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof buffer[0]);
    if (n < 0)
        return QStringLiteral("error %1").arg(code);
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), n);
}

// Items are taken from the left; the separator is consumed.
QString takeItem(QString &list, QChar sep)
{
    return ReadNextString(list, sep);
}

// Only a dot after the last slash counts: "a.b/c" has its dot at 1 and its slash at 3, so no
// extension, while ".rc" has one.
bool hasExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && dot > name.lastIndexOf(QLatin1Char('/'));
}

// Mask characters need the same mapping that Matches applies to the text, or they would not
// compare equal. at(0) is enough because the mapping is one character for one.
QChar foldCase(QChar c)
{
    return UpperCaseText(QString(c)).at(0);
}

} // namespace

EFilterError::EFilterError(const QString &message, const QString &detail)
    : std::runtime_error((detail.isEmpty() ? message : message + QStringLiteral(" (") + detail + QLatin1Char(')'))
                             .toStdString()),
      m_message(message), m_detail(detail)
{
}

// Parses the mask into upper-cased tokens from left to right. An empty mask gives no tokens and
// matches only the empty text.
bool TFileMask::SetMask(const QString &mask)
{
    m_tokens.clear();
    qsizetype i = 0;
    while (i < mask.size()) {
        const QChar c = mask.at(i);
        Token t;
        if (c == QLatin1Char('*')) {
            t.kind = Token::AnyRun;
            ++i;
        } else if (c == QLatin1Char('?')) {
            t.kind = Token::AnyChar;
            ++i;
        } else if (c == QLatin1Char('[')) {
            t.kind = Token::Set;
            ++i;
            if (i < mask.size() && mask.at(i) == QLatin1Char('!')) {
                t.negated = true;
                ++i;
            }
            bool closed = false;
            // A "]" ends the set wherever it stands, so "[]" matches no character and "[!]"
            // matches any one.
            while (i < mask.size()) {
                const QChar s = mask.at(i);
                if (s == QLatin1Char(']')) {
                    closed = true;
                    ++i;
                    break;
                }
                QChar to = s;
                // A range needs a character other than "]" after the dash: "[a-c]" stores the pair
                // "AC", "[a-]" the pairs "AA" and "--".
                if (i + 2 < mask.size() && mask.at(i + 1) == QLatin1Char('-') && mask.at(i + 2) != QLatin1Char(']')) {
                    to = mask.at(i + 2);
                    i += 3;
                } else {
                    ++i;
                }
                t.set += foldCase(s);
                t.set += foldCase(to);
            }
            if (!closed) {
                m_tokens.clear();
                return false;
            }
        } else {
            t.kind = Token::Literal;
            t.ch = foldCase(c);
            ++i;
        }
        m_tokens.push_back(t);
    }
    return true;
}

bool TFileMask::tokenMatches(const Token &token, QChar c) const
{
    switch (token.kind) {
    case Token::AnyChar:
        return true;
    case Token::Literal:
        return token.ch == c;
    case Token::Set: {
        bool in = false;
        for (qsizetype k = 0; k + 1 < token.set.size(); k += 2)
            if (c >= token.set.at(k) && c <= token.set.at(k + 1))
                in = true;
        return in != token.negated;
    }
    // Matches handles runs itself before it asks here.
    case Token::AnyRun:
        break;
    }
    return false;
}

bool TFileMask::Matches(const QString &text) const
{
    const QString t = UpperCaseText(text);
    // greedy scan that backs up to the last "*"
    size_t p = 0;
    qsizetype s = 0;
    size_t starP = size_t(-1);
    qsizetype starS = 0;
    while (s < t.size()) {
        if (p < m_tokens.size() && m_tokens[p].kind == Token::AnyRun) {
            starP = p++;
            starS = s;
        } else if (p < m_tokens.size() && tokenMatches(m_tokens[p], t.at(s))) {
            ++p;
            ++s;
        } else if (starP != size_t(-1)) {
            // On a mismatch the last star swallows one character more and the scan resumes behind
            // it. For "*.htm" and "a.b.htm" the dot at 1 fits but B is not H, so the star grows to
            // 2, then 3 characters, and the rest fits.
            p = starP + 1;
            s = ++starS;
        } else {
            return false;
        }
    }
    while (p < m_tokens.size() && m_tokens[p].kind == Token::AnyRun)
        ++p;
    return p == m_tokens.size();
}

// data is scratch space that each match overwrites, even from the const methods, so one filter
// must not match on two threads at once.
struct TTextFilter::Regex
{
    std::unique_ptr<pcre2_code, CodeDeleter> code;
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> data;
    std::unique_ptr<pcre2_match_context, MatchContextDeleter> context;
};

TTextFilter::TTextFilter(bool isFileFilter, bool ignoreCase)
    : m_isFileFilter(isFileFilter), m_ignoreCase(ignoreCase)
{
    Reset();
    // Until an expression is set, regular mode lets everything pass.
    m_expression = QStringLiteral(".");
    compile(m_expression, nullptr);
}

// Defined here because unique_ptr needs the complete Regex to delete it.
TTextFilter::~TTextFilter() = default;

void TTextFilter::Reset()
{
    m_regular = false;
    m_mode = fmOff;
    m_mask = QStringLiteral("*");
}

void TTextFilter::Assign(const TTextFilter &other)
{
    m_regular = other.m_regular;
    m_mode = other.m_mode;
    m_mask = other.m_mask;
    m_separator = other.m_separator;
}

QString TTextFilter::MatchAll() const
{
    return m_regular ? QStringLiteral(".") : QStringLiteral("*");
}

QString TTextFilter::Filter() const
{
    return m_regular ? m_expression : m_mask;
}

// The mode in force now decides how value is read, so call SetRegular first, and SetSeparator
// before passing a mask list.
void TTextFilter::SetFilter(const QString &value)
{
    if (m_regular)
        setExpression(value);
    else
        setMasks(value);
}

bool TTextFilter::compile(const QString &expression, QString *detail)
{
    // With the invalid-UTF option an unpaired surrogate in the text simply does not match instead
    // of raising an error; the expression itself must still be valid UTF-16.
    uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    if (m_ignoreCase)
        options |= PCRE2_CASELESS;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    auto regex = std::make_unique<Regex>();
    regex->code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.utf16()), PCRE2_SIZE(expression.size()),
                                    options, &errorCode, &errorOffset, nullptr));
    if (!regex->code) {
        if (detail)
            *detail = pcreMessage(errorCode) + QStringLiteral(" at offset %1").arg(errorOffset);
        return false;
    }
    regex->data.reset(pcre2_match_data_create_from_pattern(regex->code.get(), nullptr));
    regex->context.reset(pcre2_match_context_create(nullptr));
    if (!regex->data || !regex->context) {
        if (detail)
            *detail = QStringLiteral("out of memory");
        return false;
    }
    pcre2_set_match_limit(regex->context.get(), MatchLimit);
    pcre2_set_depth_limit(regex->context.get(), DepthLimit);
    // Replaced only once everything is built; a failure above leaves the former expression in use.
    m_regex = std::move(regex);
    return true;
}

// Searches anywhere in the text, unlike a mask, which must cover all of it. A negative result, be
// it no match or an exceeded limit, counts as not matched.
bool TTextFilter::expressionMatches(const QString &text) const
{
    if (!m_regex)
        return false;
    const int rc = pcre2_match(m_regex->code.get(), reinterpret_cast<PCRE2_SPTR>(text.utf16()),
                               PCRE2_SIZE(text.size()), 0, 0, m_regex->data.get(), m_regex->context.get());
    return rc >= 0;
}

void TTextFilter::setExpression(const QString &value)
{
    const QString expression = value.isEmpty() ? QStringLiteral(".") : value;
    QString detail;
    bool ok = compile(expression, &detail);
    if (ok) {
        // a match error (such as an exceeded limit) on a plain text also rejects it
        const QString probe = QStringLiteral("xyz");
        const int rc = pcre2_match(m_regex->code.get(), reinterpret_cast<PCRE2_SPTR>(probe.utf16()),
                                   PCRE2_SIZE(probe.size()), 0, 0, m_regex->data.get(), m_regex->context.get());
        if (rc < 0 && rc != PCRE2_ERROR_NOMATCH) {
            ok = false;
            detail = pcreMessage(rc);
        }
    }
    if (!ok) {
        m_expression = QStringLiteral(".");
        // m_regex may still hold the former expression or one the probe refused; compiling "."
        // brings it back in line with m_expression before the exception leaves.
        compile(m_expression, nullptr);
        throw EFilterError(GnuGetText::dgettext(QStringLiteral("Units"), "Illegal regular expression!"), detail);
    }
    m_expression = expression;
}

// In a file filter an item without an extension gets ".*": "read*|*.txt" becomes "read*.*|*.txt".
// So that this still finds names without a dot, masksMatch adds one to them.
void TTextFilter::setMasks(const QString &value)
{
    if (value.isEmpty()) {
        m_mask = QStringLiteral("*");
        return;
    }
    QString list = value;
    if (m_isFileFilter) {
        QStringList items;
        QString rest = value;
        while (!rest.isEmpty()) {
            QString item = takeItem(rest, m_separator);
            if (!item.isEmpty() && !hasExtension(item))
                item += QStringLiteral(".*");
            items.append(item);
        }
        list = items.join(m_separator);
    }
    m_mask = list;
    QString rest = list;
    while (!rest.isEmpty()) {
        const QString item = takeItem(rest, m_separator);
        TFileMask mask;
        if (!item.isEmpty() && !mask.SetMask(item)) {
            m_mask = QStringLiteral("*");
            throw EFilterError(GnuGetText::dgettext(QStringLiteral("Units"), "Illegal mask!"),
                               QStringLiteral("unclosed set in \"%1\"").arg(item));
        }
    }
}

// A leading "+" demands all items, otherwise one is enough; "!" negates a single item. With
// "+*.htm*|!*.bak.htm", "x.htm" passes both items, while "x.bak.htm" fits the second mask, which
// negated gives false.
bool TTextFilter::masksMatch(const QString &text) const
{
    QString rest = m_mask;
    if (rest.isEmpty())
        return true;
    const bool andList = rest.startsWith(QLatin1Char('+'));
    if (andList)
        rest.remove(0, 1);
    // The and-list builds on this value; it is also the answer when all items are empty, as in
    // "|".
    bool result = true;
    const bool textHasExt = hasExtension(text);
    while (!rest.isEmpty()) {
        QString item = takeItem(rest, m_separator);
        if (item.isEmpty())
            continue;
        const bool negate = item.startsWith(QLatin1Char('!'));
        if (negate)
            item.remove(0, 1);
        QString subject = text;
        // Lets "*.*" accept "readme", which is tested as "readme.".
        if (m_isFileFilter && item.contains(QLatin1Char('.')) && !textHasExt)
            subject += QLatin1Char('.');
        TFileMask mask;
        bool itemResult = mask.SetMask(item) && mask.Matches(subject);
        if (negate)
            itemResult = !itemResult;
        result = andList ? (itemResult && result) : itemResult;
        // Stops at the first item that settles the result: a false one in an and-list, a true one
        // otherwise.
        if (andList ? !result : result)
            break;
    }
    return result;
}

bool TTextFilter::MatchesFilter(const QString &text) const
{
    if (m_mode == fmOff)
        return true;
    const bool matched = m_regular ? expressionMatches(text) : masksMatch(text);
    return m_mode == fmExclude ? !matched : matched;
}
