/*
 * Converts between HTML and plain text in both directions: entities and characters, the case of
 * tag names, re-wrapped source, escaped script arguments, and text with its tags taken out. The
 * functions keep no state between calls; they take strings, scan them by index and return new
 * ones, and the character list is passed in by those that need it. TagCase and HtmlToText share
 * the helpers that decide what starts a tag, where its name ends and where script or style content
 * stops, so a change there alters both. A comment, tag or raw text that is never closed runs to
 * the end of the input in both. JsArgument builds on EscapeHtmlText, so new replacements there
 * also reach script arguments.
 */
#include "editor/insert/HtmlConvert.h"

#include <QSet>

#include "editor/insert/HtmlCharList.h"

#include <QPair>
#include <QStringList>

namespace HtmlConvert {
namespace {

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// The no-break space is not in this set, so words joined by one count as a single word.
bool isSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v'; }

// Changes ASCII letters only and leaves everything else alone, so one character always gives one
// character. TagCase relies on that when it writes results back at the same index.
QChar caseOf(QChar c, bool upper)
{
    const char16_t u = c.unicode();
    if (upper && u >= u'a' && u <= u'z')
        return QChar(char16_t(u - 32));
    if (!upper && u >= u'A' && u <= u'Z')
        return QChar(char16_t(u + 32));
    return c;
}

void appendCodePoint(QString &out, int code)
{
    // A QChar holds 16 bits, so a code point above 0xFFFF has to go in as a surrogate pair:
    // 0x1F600 adds two QChars, D83D and DE00.
    if (code > 0xFFFF) {
        const char32_t cp = char32_t(code);
        out += QString::fromUcs4(&cp, 1);
    } else {
        out += QChar(char16_t(code));
    }
}

// Index of the ";" that closes an entity starting at amp: among the next nine characters.
int entityEnd(const QString &s, int amp)
{
    // With "&" at index 0 the last index looked at is 9, so the longest entity found has ten
    // characters, such as "&thetasym;". The limit also keeps a lone "&" in running text from
    // pairing with a distant ";".
    const int last = qMin(int(s.size()) - 1, amp + 9);
    for (int k = amp + 1; k <= last; ++k)
        if (s[k] == u';')
            return k;
    return -1;
}

// Code point of "&#233;" or "&#x263A;" (with "&" and ";"); 0 when it is none or invalid.
int numericReference(QStringView ent)
{
    // The shortest valid form is "&#1;", four characters; anything shorter has no digits.
    if (ent.size() < 4 || ent[1] != u'#')
        return 0;
    bool ok = false;
    int code = 0;
    // Drops "&#" in front and ";" behind: "&#233;" has six characters, so three are taken from
    // index 2, giving "233".
    const QStringView digits = ent.mid(2, ent.size() - 3);
    if (digits.startsWith(u'x') || digits.startsWith(u'X'))
        code = digits.mid(1).toInt(&ok, 16);
    else
        code = digits.toInt(&ok, 10);
    // Surrogate values and numbers past 0x10FFFF are no characters of their own. They give 0 like
    // a malformed reference, so HtmlToText goes on to ask the character list.
    if (!ok || code <= 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return code;
}

// Lower-case name of the element whose tag starts at s[pos] == '<' ("</p" gives "p").
QString tagNameAt(const QString &s, int pos, bool &endTag, int &afterName)
{
    const int n = int(s.size());
    int j = pos + 1;
    endTag = j < n && s[j] == u'/';
    if (endTag)
        ++j;
    const int start = j;
    // A "/" ends the name too, so "<br/>" gives "br". The slash of an end tag was already stepped
    // over above.
    while (j < n && !isSpace(s[j]) && s[j] != u'>' && s[j] != u'/')
        ++j;
    afterName = j;
    return s.mid(start, j - start).toLower();
}

// Index just past the ">" of the tag whose name ends at pos; quoted values may hold ">".
int tagEnd(const QString &s, int pos)
{
    const int n = int(s.size());
    int j = pos;
    bool afterEquals = false;
    while (j < n) {
        const QChar c = s[j];
        if (c == u'>')
            return j + 1;
        // A quote opens a value only after "=", with blanks allowed between. In <a title="x>y">
        // the first ">" is therefore passed over, while a stray apostrophe elsewhere in the tag
        // does not hide the real end.
        if ((c == u'"' || c == u'\'') && afterEquals) {
            const int close = int(s.indexOf(c, j + 1));
            // Without a closing quote the rest of the text counts as part of this tag.
            if (close < 0)
                return n;
            j = close + 1;
            afterEquals = false;
            continue;
        }
        if (c == u'=')
            afterEquals = true;
        else if (!isSpace(c))
            afterEquals = false;
        ++j;
    }
    return n;
}

bool startsTag(const QString &s, int i)
{
    // "<p", "</p": a tag; "a < b" is text.
    if (i + 1 >= s.size())
        return false;
    const QChar c = s[i + 1];
    if (isAsciiLetter(c))
        return true;
    // The letter is required after the slash as well, so "</>" and "</ p" are text.
    return c == u'/' && i + 2 < s.size() && isAsciiLetter(s[i + 2]);
}

// Index of the end tag that closes raw text (script, style) from pos, or the text's end.
int rawTextEnd(const QString &s, int pos, const QString &name)
{
    const QString close = QLatin1String("</") + name;
    const int n = int(s.size());
    int k = pos;
    while ((k = int(s.indexOf(close, k, Qt::CaseInsensitive))) >= 0) {
        const int after = k + int(close.size());
        // The name must end here, otherwise "</scripts>" would close a script. The result is the
        // index of the "<", so the caller's loop then handles the end tag like any other tag.
        if (after >= n || isSpace(s[after]) || s[after] == u'>' || s[after] == u'/')
            return k;
        k = after;
    }
    return n;
}

bool isRawTextElement(const QString &name) { return name == QLatin1String("script") || name == QLatin1String("style"); }

// Elements that end a block of text: their tags never join the words on both sides.
bool separatesWords(const QString &name)
{
    // Built once, on the first call. The lookup is case-sensitive, so entries must be lower case,
    // as tagNameAt returns them.
    static const QSet<QString> names = {
        "address", "article", "aside", "blockquote", "body", "caption", "center", "dd", "details",
        "dialog", "dir", "div", "dl", "dt", "fieldset", "figcaption", "figure", "footer", "form",
        "frame", "frameset", "h1", "h2", "h3", "h4", "h5", "h6", "head", "header", "hr", "html",
        "iframe", "legend", "li", "main", "menu", "nav", "noframes", "noscript", "ol", "optgroup",
        "option", "p", "pre", "section", "select", "summary", "table", "tbody", "td", "textarea",
        "tfoot", "th", "thead", "title", "tr", "ul"};
    return names.contains(name);
}

} // namespace

// Replaces each entity for which the list gives a character and copies the rest unchanged. After a
// miss the scan moves on by one character, not past the ";": if "&x&eacute;" is unknown as a
// whole, the "&eacute;" inside it is still found.
QString EntitiesToChars(const QString &s, const THtmlCharList &list)
{
    QString out;
    out.reserve(s.size());
    const int n = int(s.size());
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == u'&' && i < n - 1) {
            const int end = entityEnd(s, i);
            if (end > i) {
                const int code = list.GetIsoChar(s.mid(i, end - i + 1));
                if (code != 0) {
                    appendCodePoint(out, code);
                    i = end + 1;
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    return out;
}

QString CharsToEntities(const QString &s, const THtmlCharList &list)
{
    QString out;
    out.reserve(s.size() + s.size() / 8);
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        // Only the upper half of Latin-1 is looked up. "&", "<" and ">" pass through, so markup
        // and entities already in the text stay as they are, and a character without a name is
        // copied.
        if (u >= 160 && u <= 255) {
            const QString name = list.GetHtmlName(u);
            if (!name.isEmpty()) {
                out += name;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString TagCase(const QString &s, bool upper)
{
    // Reading goes on in s while changes go into this copy. Both keep the same length, so one
    // index serves for both.
    QString out = s;
    const int n = int(s.size());
    int i = 0;
    while (i < n) {
        if (s[i] != u'<') {
            ++i;
            continue;
        }
        if (i + 1 < n && s[i + 1] == u'!') {
            const bool comment = QStringView(s).mid(i, 4) == QLatin1String("<!--");
            // A comment ends at "-->", so a ">" inside it does not count; another "<!" construct,
            // such as a doctype, ends at its first ">". Neither has its case changed.
            const int end = comment ? int(s.indexOf(QLatin1String("-->"), i + 4)) : int(s.indexOf(u'>', i + 2));
            i = end < 0 ? n : end + (comment ? 3 : 1);
            continue;
        }
        if (i + 1 < n && s[i + 1] == u'?') {
            const int end = int(s.indexOf(QLatin1String("?>"), i + 2));
            i = end < 0 ? n : end + 2;
            continue;
        }
        if (!startsTag(s, i)) {
            ++i;
            continue;
        }
        bool endTag = false;
        int j = 0;
        const QString name = tagNameAt(s, i, endTag, j);
        // Starts just behind "<" and may include the "/" of an end tag, which caseOf leaves alone.
        for (int k = i + 1; k < j; ++k)
            out[k] = caseOf(s[k], upper);
        // Attributes: names change, values (quoted or not) stay.
        while (j < n && s[j] != u'>') {
            const QChar c = s[j];
            if (c == u'=') {
                ++j;
                while (j < n && isSpace(s[j]))
                    ++j;
                if (j < n && (s[j] == u'"' || s[j] == u'\'')) {
                    const int close = int(s.indexOf(s[j], j + 1));
                    j = close < 0 ? n : close + 1;
                } else {
                    // A "/" does not end an unquoted value, so in href=a/B the whole path keeps
                    // its case.
                    while (j < n && !isSpace(s[j]) && s[j] != u'>')
                        ++j;
                }
                continue;
            }
            // Quoted text without a "=" before it, as in a doctype-like tag, is skipped as a whole
            // and keeps its case.
            if (c == u'"' || c == u'\'') {
                const int close = int(s.indexOf(c, j + 1));
                j = close < 0 ? n : close + 1;
                continue;
            }
            out[j] = caseOf(c, upper);
            ++j;
        }
        i = j < n ? j + 1 : n;
        // Script and style content is case-sensitive and may hold "<" before a letter, as in
        // "a<B". The scan jumps to the end tag, whose own name is then converted by the next
        // round.
        if (!endTag && isRawTextElement(name))
            i = rawTextEnd(s, i, name);
    }
    return out;
}

// Returns start and length of the word around the caret, bounded by blanks and by the tags next to
// it. In "<b>word</b>" with the caret at 5 the search starts at index 4, stops left at ">" (2) and
// right at "<" (7), and gives {3, 4}.
QPair<int, int> EntityWordRange(const QString &text, int caret)
{
    const int n = int(text.size());
    if (n == 0)
        return {0, 0};
    // The caret stands between characters, so the one to its left is taken; the bounds keep a
    // caret at 0 or past the end inside the text.
    const int from = qBound(0, caret - 1, n - 1);
    int b = from;
    while (b >= 0 && text[b] != u'>' && !isSpace(text[b]))
        --b;
    int f = from;
    while (f < n && text[f] != u'<' && !isSpace(text[f]))
        ++f;
    const int start = b + 1;
    // When the character before the caret is a blank, both loops stop at once and the difference
    // is -1, which becomes an empty range.
    return {start, qMax(0, f - start)};
}

// Joins the text into one line, then breaks it again at blanks or behind tags, never inside a tag.
// The first line is counted from column, later ones from indent. With column 0, indent 0 and
// rightEdge 7, "aaa bbb ccc" gives "aaa bbb" and "ccc": a line may fill the edge exactly.
QString WrapText(const QString &selected, int column, int indent, int rightEdge)
{
    // Any line end is one blank; runs of blanks are one.
    QString s;
    s.reserve(selected.size());
    for (int i = 0; i < selected.size(); ++i) {
        QChar c = selected[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < selected.size() && selected[i + 1] == u'\n')
                ++i;
            c = u' ';
        }
        if (c == u' ' && !s.isEmpty() && s.back() == u' ')
            continue;
        s += c;
    }
    s = s.trimmed();
    const QString pad(qMax(0, indent), u' ');
    QString out = s.startsWith(u'<') ? QString() : pad;
    const int n = int(s.size());
    struct TState { bool tag = false, dq = false, sq = false; bool free() const { return !tag && !dq && !sq; } };
    TState st, before;
    // k is the column of the next character, i the scan position, f the start of the part not yet
    // written, and p the last place to break on this line, or -1.
    int k = column, i = 0, f = 0, p = -1;
    while (f < n) {
        if (i >= n) {
            out += s.mid(f);
            break;
        }
        const QChar c = s[i];
        // A break behind ">" is allowed only at the end or before a letter, digit or underscore,
        // so punctuation after "</b>" is not torn from its word.
        const bool tagEndCandidate =
            c == u'>' && (i == n - 1 || s[i + 1].isLetterOrNumber() || s[i + 1] == u'_');
        before = st;
        // Quotes count inside tags only: the apostrophe of "don't" is text.
        if (st.tag && c == u'"' && !st.sq)
            st.dq = !st.dq;
        else if (st.tag && c == u'\'' && !st.dq)
            st.sq = !st.sq;
        else if (!st.dq && !st.sq) {
            // "<!" does not count as an open tag, so comments and declarations can be broken at
            // their blanks.
            if (c == u'<' && !(i + 1 < n && s[i + 1] == u'!'))
                st.tag = true;
            else if (c == u'>')
                st.tag = false;
        }
        // The state was updated above, so the ">" that closes a tag already counts as free. Places
        // past the edge are not recorded.
        if (st.free() && (c == u' ' || tagEndCandidate) && k <= rightEdge)
            p = i;
        ++i;
        ++k;
        if (!(i >= n || (st.free() && k > rightEdge)))
            continue;
        if (k <= rightEdge) {
            out += s.mid(f);
            break;
        }
        int lineEnd, next;
        if (p < 0) {
            // No break position: the character that passed the margin starts the next line;
            // a tag or quote that ran past it stays whole on this one.
            lineEnd = i - 1;
            next = i - 1;
            // The first test takes at least one character per line; without it the loop would not
            // advance when a single character passes the edge.
            if (lineEnd <= f || !before.free()) {
                lineEnd = i;
                next = i;
            } else {
                // The character at i - 1 is scanned again on the next line, so its effect on the
                // state is taken back.
                st = before;
            }
        } else if (s[p] == u'>') {
            // The ">" stays on this line, whereas the blank in the branch below is replaced by the
            // line break. Both can reset the state because break places are recorded only outside
            // tags and quotes.
            lineEnd = p + 1;
            next = p + 1;
            st = TState();
        } else {
            lineEnd = p;
            next = p + 1;
            st = TState();
        }
        out += s.mid(f, lineEnd - f);
        f = next;
        i = f;
        k = indent;
        p = -1;
        // Added only while text is left, so the result never ends with a line break.
        if (f < n)
            out += QLatin1String("\r\n") + pad;
    }
    return out;
}

QString EscapeHtmlText(const QString &s)
{
    QString r = s;
    // Must come first, or the "&" of the entities made below would be escaped again.
    r.replace(QLatin1String("&"), QLatin1String("&amp;"));
    r.replace(QLatin1String("<"), QLatin1String("&lt;"));
    r.replace(QLatin1String(">"), QLatin1String("&gt;"));
    // The doubled marks have to be replaced before the single ones below, otherwise '' would turn
    // into two single quotes instead of one double quote.
    r.replace(QLatin1String("''"), QLatin1String("&quot;"));
    r.replace(QLatin1String("\""), QLatin1String("&quot;"));
    r.replace(QLatin1String("``"), QLatin1String("&quot;"));
    r.replace(QString::fromUtf8("´´"), QLatin1String("&quot;"));
    r.replace(QLatin1String("'"), QLatin1String("&lsquo;"));
    r.replace(QLatin1String("`"), QLatin1String("&lsquo;"));
    r.replace(QString::fromUtf8("´"), QLatin1String("&rsquo;"));
    return r;
}

// Turns text into the content of a script string that may run over several source lines. With
// rightEdge 8, "one two three" becomes " one two\" and, on the next line, " three". A rightEdge of
// 0 or less gives a single line.
QString JsArgument(const QString &text, int rightEdge)
{
    QString t;
    t.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r')
            t += u' ';
        else if (c == u'\n') {
            // The "\n" of a "\r\n" pair adds nothing, since its "\r" has already given the blank.
            if (i == 0 || text[i - 1] != u'\r')
                t += u' ';
        } else if (c == u'\\') {
            t += QLatin1String("\\\\");
        } else {
            t += c;
        }
    }
    t = EscapeHtmlText(t);
    QString out = QStringLiteral(" ");
    QString line;
    auto trimRight = [](QString &s) {
        int e = int(s.size());
        while (e > 0 && s[e - 1] == u' ')
            --e;
        s.truncate(e);
    };
    // Starting with a blank drops leading blanks of the text, as out already begins with one.
    QChar prev = u' ';
    for (const QChar c : std::as_const(t)) {
        QString trimmed = line;
        trimRight(trimmed);
        if (rightEdge > 0 && trimmed.size() >= rightEdge) {
            line = trimmed;
            const int blank = int(line.lastIndexOf(u' '));
            QString carried;
            if (blank >= 0) {
                // The blank moves to the next line along with the word. The backslash and line end
                // put between them add nothing to the string's value, so the words stay parted.
                carried = line.mid(blank) + c;
                line.truncate(blank);
            } else {
                // Without a blank the line is cut inside the word, which the script joins again.
                carried = c;
            }
            out += line + QLatin1String("\\\r\n");
            line = carried;
        } else if (!(c == u' ' && prev == u' ')) {
            line += c;
        }
        prev = c;
    }
    return out + line;
}

// Puts a backslash before each backslash and apostrophe: it's becomes it\'s. The enclosing quotes
// are not added.
QString JsSingleQuoted(const QString &s)
{
    QString r;
    r.reserve(s.size());
    for (const QChar c : s) {
        if (c == u'\\' || c == u'\'')
            r += u'\\';
        r += c;
    }
    return r;
}

// Writes the key, then each UTF-16 unit XORed with it, separated by colons: "a@b" with key 5 gives
// "5:100:69:103". A second XOR with the leading number restores the characters. An empty address
// gives just the key.
QString MailCode(const QString &address, int key)
{
    QString code = QString::number(key);
    for (const QChar c : address)
        code += u':' + QString::number(int(c.unicode()) ^ key);
    return code;
}

// Works in three steps: tags are removed and chosen ones leave "\r" as a line mark, then entities
// are decoded and blanks merged, then the text is split at the marks and written with "\r\n".
// Source line ends become blanks first, so in the first step only tags produce a "\r".
QString HtmlToText(const QString &html, const TRemoveTagsOptions &o, const THtmlCharList &list)
{
    const int n = int(html.size());
    // Tags out, chosen tags to line breaks ("\r"), line ends and tabs to blanks.
    QString t;
    t.reserve(n);
    int i = 0;
    while (i < n) {
        const QChar c = html[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && html[i + 1] == u'\n')
                ++i;
            t += u' ';
            ++i;
            continue;
        }
        if (c == u'\t') {
            t += u' ';
            ++i;
            continue;
        }
        if (c != u'<' || i + 1 >= n) {
            t += c;
            ++i;
            continue;
        }
        const QChar c1 = html[i + 1];
        if (c1 == u'!') {
            const bool comment = QStringView(html).mid(i, 4) == QLatin1String("<!--");
            const int end = comment ? int(html.indexOf(QLatin1String("-->"), i + 4)) : int(html.indexOf(u'>', i + 2));
            i = end < 0 ? n : end + (comment ? 3 : 1);
            continue;
        }
        if (c1 == u'?') {
            const int end = int(html.indexOf(u'>', i + 2));
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (!startsTag(html, i)) {
            t += c;
            ++i;
            continue;
        }
        // Guards the read of html[i + 3], the digit that tells "</h1>" from "</head>".
        if (i + 3 < n) {
            const QString two = html.mid(i + 1, 2).toLower();
            const QString three = html.mid(i + 1, 3).toLower();
            const QChar digit = html[i + 3];
            // Header cells are cells: "</th>" ends its line like "</td>"; the page title ends
            // its line like a headline.
            if ((o.UseNewline && two == QLatin1String("br"))
                || (o.UseListLine
                    && (three == QLatin1String("/li") || three == QLatin1String("/dt") || three == QLatin1String("/dd")))
                || (o.UseTableData && (three == QLatin1String("/td") || three == QLatin1String("/th")))
                || (o.UseHeadLine && two == QLatin1String("/h") && digit >= u'1' && digit <= u'9')
                || (o.UseHeadLine && html.mid(i + 1, 6).toLower() == QLatin1String("/title"))) {
                t += u'\r';
            } else if (o.UseParagraph && two == QLatin1String("/p")) {
                t += u'\r';
                // The second mark leaves an empty piece in the split below, which becomes the
                // empty line between paragraphs.
                if (o.ExtraLine)
                    t += u'\r';
            }
        }
        bool endTag = false;
        int afterName = 0;
        const QString name = tagNameAt(html, i, endTag, afterName);
        // Without a line break a block's tag still parts the words ("<th>A</th><th>B</th>"):
        // a blank, which the runs of blanks and the line trimming below take in.
        if (separatesWords(name))
            t += u' ';
        i = tagEnd(html, afterName);
        // Jumps over script and style content, so none of it reaches the text.
        if (!endTag && isRawTextElement(name))
            i = rawTextEnd(html, i, name);
    }

    // Entities to characters (the no-break space to a blank), runs of blanks to one blank.
    QString u;
    // Entities are decoded only after the tags are gone, so "&lt;b&gt;" ends up as the visible
    // text "<b>" and is not removed as a tag.
    u.reserve(t.size());
    const int m = int(t.size());
    for (int k = 0; k < m; ++k) {
        QChar c = t[k];
        if (c == u'&' && k < m - 1) {
            const int end = entityEnd(t, k);
            if (end > k) {
                const QStringView ent = QStringView(t).mid(k, end - k + 1);
                int code = numericReference(ent);
                if (code == 0)
                    code = list.GetUnicodeChar(ent.toString());
                if (code != 0) {
                    k = end;
                    if (code == 160 || code == u' ') {
                        if (u.isEmpty() || u.back() != u' ')
                            u += u' ';
                    } else if (code == u'\t' || code == u'\n' || code == u'\r') {
                        // A line end or tab written as an entity counts as a blank; otherwise
                        // "&#13;" would act as a line mark in the split.
                        if (u.isEmpty() || u.back() != u' ')
                            u += u' ';
                    } else {
                        appendCodePoint(u, code);
                    }
                    continue;
                }
            }
        }
        if (c == u' ' && !u.isEmpty() && u.back() == u' ')
            continue;
        u += c;
    }

    // Trim blanks and control characters at both ends.
    int b = 0, e = int(u.size());
    // Line marks are below the blank too, so tags at the start or end of the document leave no
    // empty lines there.
    while (b < e && u[b] <= u' ')
        ++b;
    while (e > b && u[e - 1] <= u' ')
        --e;
    if (b >= e)
        return {};
    // The pieces and words below are views into u, so u must stay unchanged until the loop is
    // done.
    const QStringView body = QStringView(u).mid(b, e - b);

    QString out;
    out.reserve(body.size() + body.size() / 40);
    const QLatin1String eol("\r\n");
    for (const QStringView piece : body.split(u'\r')) {
        const QStringView line = piece.trimmed();
        if (!o.Wrap) {
            out += line;
            out += eol;
            continue;
        }
        if (line.isEmpty()) {
            out += eol;
            continue;
        }
        QString current;
        for (const QStringView word : line.split(u' ', Qt::SkipEmptyParts)) {
            // current ends with a blank, so the sum is the line's length with the new word. At
            // LineLength 10, "abcd " and "efghi" make 10 and are parted: a line holds at most
            // LineLength - 1 characters, except that a longer single word stays whole.
            if (!current.isEmpty() && current.size() + word.size() >= o.LineLength) {
                current.chop(1);
                out += current;
                out += eol;
                current.clear();
            }
            current += word;
            current += u' ';
        }
        if (!current.isEmpty()) {
            current.chop(1);
            out += current;
            out += eol;
        }
    }
    return out;
}

} // namespace HtmlConvert
