/*
 * Turns editor encodings into charset names and back, finds the charset an HTML page or style
 * sheet declares, lists characters for a message, and reads and writes template caret lines.
 * FindMetaCharset walks the text from one "<" to the next and has parseAttributes cut each meta
 * tag into ranges. Those are offsets into the whole text, so a caller can replace the value in
 * place. Nothing here keeps state between calls.
 */
#include "editor/QueltoMDIRules.h"

#include <QRegularExpression>

QString UnstorableCharsText(const QList<char32_t> &chars, int max)
{
    QStringList parts;
    for (qsizetype i = 0; i < chars.size() && i < max; ++i) {
        const char32_t cp = chars.at(i);
        const QString glyph = QChar::isPrint(cp) ? QString::fromUcs4(&cp, 1) : QString();
        // Only the hex number is padded, and longer ones keep their digits: a tab gives "U+0009",
        // 0x1F600 gives "U+1F600".
        const QString code = QStringLiteral("U+") + QString::number(uint(cp), 16).toUpper().rightJustified(4, u'0');
        parts << (glyph.isEmpty() ? code : glyph + QStringLiteral(" (") + code + QLatin1Char(')'));
    }
    if (chars.size() > max)
        parts << QStringLiteral("...");
    return parts.join(QLatin1String(", "));
}

namespace {

// ---- meta tag parsing --------------------------------------------------------

struct Attr { QString name; int valueStart; int valueLength; };

bool isSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f'; }

// Attributes of the tag whose name ends at `pos`; returns the offset after the tag's ">".
int parseAttributes(const QString &t, int pos, QList<Attr> &attrs)
{
    const int n = int(t.size());
    while (pos < n) {
        while (pos < n && (isSpace(t[pos]) || t[pos] == u'/'))
            ++pos;
        if (pos >= n)
            break;
        if (t[pos] == u'>')
            return pos + 1;
        const int nameStart = pos;
        while (pos < n && !isSpace(t[pos]) && t[pos] != u'=' && t[pos] != u'>' && t[pos] != u'/')
            ++pos;
        const QString name = t.mid(nameStart, pos - nameStart).toLower();
        while (pos < n && isSpace(t[pos]))
            ++pos;
        if (pos < n && t[pos] == u'=') {
            ++pos;
            while (pos < n && isSpace(t[pos]))
                ++pos;
            if (pos < n && (t[pos] == u'"' || t[pos] == u'\'')) {
                const QChar q = t[pos];
                const int vs = pos + 1;
                // Searching for the same quote lets a ">" or the other quote stand inside the
                // value. Without a closing quote the value runs to the end of the text.
                int ve = t.indexOf(q, vs);
                if (ve < 0)
                    ve = n;
                attrs.append({name, vs, ve - vs});
                pos = ve + 1;
            } else {
                const int vs = pos;
                while (pos < n && !isSpace(t[pos]) && t[pos] != u'>')
                    ++pos;
                attrs.append({name, vs, pos - vs});
            }
        } else if (!name.isEmpty()) {
            attrs.append({name, pos, 0});
        }
    }
    return n;
}


} // namespace

namespace HtmlCharset {

QString CharsetName(TSynEncoding encoding)
{
    switch (encoding) {
    case seUTF8: return QStringLiteral("UTF-8");
    case seUTF16LE:
    case seUTF16BE: return QStringLiteral("UTF-16");
    case seAnsi: break;
    }
    return QStringLiteral("ISO-8859-1");
}

// Unlike CharsetName this tells the byte orders apart. Its results are not meant for
// EncodingOfCharset, where "UTF-16LE" matches nothing and gives seAnsi.
QString EncodingName(TSynEncoding encoding)
{
    switch (encoding) {
    case seUTF8: return QStringLiteral("UTF-8");
    case seUTF16LE: return QStringLiteral("UTF-16LE");
    case seUTF16BE: return QStringLiteral("UTF-16BE");
    case seAnsi: break;
    }
    return QStringLiteral("Windows-1252");
}

// Both byte orders share the name "UTF-16", so " utf-16 " gives seUTF16LE, the first in the list.
TSynEncoding EncodingOfCharset(const QString &charset)
{
    for (TSynEncoding e : {seUTF8, seUTF16LE, seUTF16BE, seAnsi})
        if (CharsetName(e).compare(charset.trimmed(), Qt::CaseInsensitive) == 0)
            return e;
    return seAnsi;
}

TRange FindMetaCharset(const QString &text, int *tagEnd)
{
    const int n = int(text.size());
    int pos = 0;
    while (pos < n) {
        const int lt = text.indexOf(u'<', pos);
        if (lt < 0)
            break;
        if (text.mid(lt, 4) == QLatin1String("<!--")) {
            const int end = text.indexOf(QLatin1String("-->"), lt + 4);
            // A comment that never closes hides the rest of the text, so the search ends.
            if (end < 0)
                break;
            pos = end + 3;
            continue;
        }
        // The character after the name must end it, or "<metadata>" would pass as a meta tag. The
        // length test comes first because it guards text[lt + 5].
        if (text.mid(lt + 1, 4).compare(QLatin1String("meta"), Qt::CaseInsensitive) != 0
            || lt + 5 >= n || !(isSpace(text[lt + 5]) || text[lt + 5] == u'/' || text[lt + 5] == u'>')) {
            pos = lt + 1;
            continue;
        }
        QList<Attr> attrs;
        pos = parseAttributes(text, lt + 5, attrs);
        // Written for each meta tag parsed, even one without a charset, so it is meaningful only
        // when the returned range is Found().
        if (tagEnd)
            *tagEnd = pos;
        const Attr *content = nullptr;
        bool contentType = false;
        for (const Attr &a : attrs) {
            // A non-empty charset attribute wins at once. The http-equiv form has to wait for the
            // end of the loop, since content may come before or after it.
            if (a.name == QLatin1String("charset") && a.valueLength > 0)
                return {a.valueStart, a.valueLength};
            if (a.name == QLatin1String("http-equiv")
                && text.mid(a.valueStart, a.valueLength).trimmed().compare(QLatin1String("content-type"),
                                                                             Qt::CaseInsensitive) == 0)
                contentType = true;
            if (a.name == QLatin1String("content") && !content)
                content = &a;
        }
        if (!contentType || !content)
            continue;
        // "text/html; charset=utf-8": the parameter value, up to ";", a blank or the end.
        const QString value = text.mid(content->valueStart, content->valueLength);
        int p = 0;
        // Loops because "charset" may occur without a "=" after it; the search then resumes behind
        // that word.
        while ((p = value.indexOf(QLatin1String("charset"), p, Qt::CaseInsensitive)) >= 0) {
            int q = p + 7;
            while (q < value.size() && isSpace(value[q]))
                ++q;
            if (q < value.size() && value[q] == u'=') {
                ++q;
                while (q < value.size() && isSpace(value[q]))
                    ++q;
                int e = q;
                while (e < value.size() && value[e] != u';' && !isSpace(value[e]))
                    ++e;
                if (e > q)
                    return {content->valueStart + q, e - q};
            }
            p += 7;
        }
    }
    return {};
}

QString LeadingCharsetRule(const QString &text)
{
    static const QLatin1String rule("@charset \"");
    if (!text.startsWith(rule))
        return {};
    const int end = int(text.indexOf(u'"', rule.size()));
    // The quote search covers the whole text, so the limit of 40 characters rejects a distant,
    // unrelated quote.
    if (end < 0 || end - rule.size() > 40)
        return {};
    return text.mid(rule.size(), end - rule.size());
}

} // namespace HtmlCharset

namespace TemplateCaret {

int FindLast(const QStringList &lines, int &line, int &chr)
{
    // Nine digits at most keep each number within int, so toInt cannot overflow.
    static const QRegularExpression re(QStringLiteral("^\\$(\\d{1,9}),(\\d{1,9})$"));
    for (int i = int(lines.size()) - 1; i >= 0; --i) {
        const QRegularExpressionMatch m = re.match(lines[i]);
        if (m.hasMatch()) {
            line = qMax(1, m.captured(1).toInt());
            chr = qMax(1, m.captured(2).toInt());
            return i;
        }
    }
    return -1;
}

// Writes the form FindLast reads: 12 and 5 give "$12,5".
QString Format(int line, int chr)
{
    return QStringLiteral("$%1,%2").arg(line).arg(chr);
}

} // namespace TemplateCaret
