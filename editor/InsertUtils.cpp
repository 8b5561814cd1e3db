/*
 * Edits and inspects one TSynEdit on behalf of the insertion commands. Inserted text goes through
 * InsertText, which adapts line ends and replaces the selection; the line, tag, CSS and value
 * helpers build on it and then place the caret or selection. The query functions leave the
 * document alone and report positions or text. Caret columns and lines count from 1, while
 * character indexes and string offsets count from 0, so many expressions add or subtract one.
 */
#include "editor/InsertUtils.h"

#include "editor/insert/URLDialog.h"
#include "platform/SynEditKeyCmds.h"

namespace InsertUtils {
namespace {

QString withLineEnds(const TSynEdit &ed, QString s)
{
    // Only "\r\n" pairs are converted, so a lone "\n" in s stays as it is.
    const QString eol = ed.LineBreak();
    if (eol != QLatin1String("\r\n"))
        s.replace(QLatin1String("\r\n"), eol);
    return s;
}

QString blanks(int n) { return QString(qMax(0, n), QLatin1Char(' ')); }

bool isHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

int hexPart(const QString &s, int from)
{
    // The digits are checked first because toInt alone would also accept a sign or blanks, such as
    // "+5". A string that ends too early counts as 0 too.
    if (from + 2 > s.size() || !isHex(s[from]) || !isHex(s[from + 1]))
        return 0;
    return s.mid(from, 2).toInt(nullptr, 16);
}

} // namespace

void InsertText(TSynEdit &ed, const QString &s, int caretDelta)
{
    ed.SetSelText(withLineEnds(ed, s));
    if (caretDelta != 0) {
        TBufferCoord c = ed.CaretXY();
        // The column stops at 1, so a large negative delta never moves the caret to the line
        // above.
        c.Char = qMax(1, c.Char + caretDelta);
        ed.SetCaretXY(c);
    }
}

int IndentPosition(const TSynEdit &ed)
{
    const int tab = qMax(1, ed.TabWidth());
    if (!(ed.Options() & eoAutoIndent))
        return tab;
    const QString line = ed.LineText(ed.CaretY());
    int width = 0;
    for (const QChar c : line) {
        if (c == QLatin1Char(' '))
            ++width;
        else if (c == QLatin1Char('\t'))
            width += tab - width % tab;
        else
            break;
    }
    return width == 0 ? tab : width;
}

QString ExpandPlaceholders(const TSynEdit &ed, const QString &s)
{
    QString r = s;
    r.replace(QLatin1String("%indent%"), blanks(IndentPosition(ed)), Qt::CaseInsensitive);
    r.replace(QLatin1String("%tab%"), blanks(ed.TabWidth()), Qt::CaseInsensitive);
    return r;
}

void InsertLines(TSynEdit &ed, const QStringList &lines, int count, int caretColumn, int lineOffset)
{
    // Taken before the insertion moves the caret, since lineOffset counts from this line.
    const int line = ed.CaretY();
    QString text;
    // All lines are expanded before anything is inserted, so "%indent%" is measured on the
    // original caret line for each of them.
    for (int i = 0; i < count && i < lines.size(); ++i)
        text += ExpandPlaceholders(ed, lines[i]) + QLatin1String("\r\n");
    InsertText(ed, text);
    ed.SetCaretXY({caretColumn, line + lineOffset});
}

// Works in one of three ways: inline tags around the text, an empty block with the caret inside,
// or a block around the selection. In CSS documents an HTML tag is first turned into a selector
// block, which then takes one of the two block paths.
void WrapTags(TSynEdit &ed, TFileTypes fileType, QString openTag, QString closeTag, bool isInline)
{
    const int tab = ed.TabWidth();
    // "<p>" becomes "p {" and "<p class=x>" becomes "p:? {". Tags beginning with "<!" and text
    // that is no tag keep their form.
    if (fileType == ftCss && openTag.startsWith(QLatin1Char('<')) && openTag.size() > 1
        && openTag[1] != QLatin1Char('!') && openTag.contains(QLatin1Char('>'))) {
        const int gt = openTag.indexOf(QLatin1Char('>'));
        const int blank = openTag.indexOf(QLatin1Char(' '));
        const bool attrs = blank >= 0 && blank < gt;
        const QString name = openTag.mid(1, (attrs ? blank : gt) - 1);
        openTag = name + (attrs ? QLatin1String(":? {") : QLatin1String(" {"));
        closeTag = blanks(tab) + QLatin1Char('}');
        isInline = false;
    }

    if (isInline) {
        if (!ed.SelAvail()) {
            // The caret steps back over the closing tag, so with "<b></b>" it moves 4 columns and
            // stands between the two.
            InsertText(ed, openTag + closeTag, -int(closeTag.size()));
            return;
        }
        const QString sel = ed.SelText();
        const int start = ed.SelStart();
        ed.BeginUndoBlock();
        InsertText(ed, openTag + sel + closeTag);
        ed.EndUndoBlock();
        // Selects the original text again, without the tags: a selection that started at 10 starts
        // at 13 after "<b>" is put before it.
        ed.Select(start + int(openTag.size()), int(sel.size()));
        return;
    }

    const bool hadSel = ed.SelAvail();
    // Copied before the selection is removed or overwritten below; it is inserted again from this
    // copy.
    const QString sel = ed.SelText();
    const TBufferCoord begin = hadSel ? ed.BlockBegin() : ed.CaretXY();
    // Number of columns before the block, used as its indentation: a start in column 5 gives 4
    // blanks.
    int d = begin.Char - 1;
    ed.BeginUndoBlock();
    if (d > 1) {
        const QString line = ed.LineText(begin.Line);
        bool text = false;
        for (int i = 0; i < d - 1 && i < line.size(); ++i)
            if (line[i] != QLatin1Char(' ') && line[i] != QLatin1Char('\t'))
                text = true;
        if (text) {
            // The selected text moves into the new block; it is not left behind as a copy.
            if (hadSel)
                ed.SetSelText(QString());
            // The break goes in at the end of the line, so text behind the caret stays where it
            // was. The length is read only now, because removing the selection changes the line.
            ed.SetCaretXY({int(ed.LineText(begin.Line).size()) + 1, begin.Line});
            ed.ExecuteCommand(ecLineBreak);
            d = 0;
        }
    }
    if (!hadSel) {
        const int line = ed.CaretY();
        InsertText(ed, openTag + QLatin1String("\r\n") + blanks(d + tab) + QLatin1String("\r\n") + blanks(d)
                           + closeTag);
        ed.EndUndoBlock();
        // Puts the caret on the blank middle line: with d = 4 and a tab width of 2 that is column
        // 7. The line number was taken after a possible line break above.
        ed.SetCaretXY({d + tab + 1, line + 1});
        return;
    }
    InsertText(ed, openTag + QLatin1String("\r\n") + blanks(d));
    // Both ends are read from the caret and not computed from the size of sel, because InsertText
    // may change its length when it adapts line ends.
    const int selFrom = ed.RowColToCharIndex(ed.CaretXY());
    InsertText(ed, sel);
    const int selTo = ed.RowColToCharIndex(ed.CaretXY());
    InsertText(ed, QLatin1String("\r\n") + blanks(d) + closeTag);
    ed.EndUndoBlock();
    ed.Select(selFrom, selTo - selFrom);
}

void InsertCss(TSynEdit &ed, TFileTypes fileType, const QString &s)
{
    InsertText(ed, s);
    if (fileType == ftCss)
        ed.ExecuteCommand(ecLineBreak);
}

void InsertValue(TSynEdit &ed, TFileTypes fileType, const QString &fmt, const QString &value)
{
    QString s = fmt;
    s.replace(QLatin1String("%s"), value);
    // With the format "color: %s;" and no value, "color: ;" is inserted and the caret stands
    // before the semicolon.
    InsertText(ed, s, value.isEmpty() ? -1 : 0);
    // Without a value the caret waits inside the declaration; a break there would split it.
    if (fileType == ftCss && !value.isEmpty())
        ed.ExecuteCommand(ecLineBreak);
}

QString ColorToText(quint32 color)
{
    // Red comes first in the text but sits in the low byte: 0x0080FF gives "FF8000". Bits above
    // the lowest 24 are dropped.
    return QStringLiteral("%1%2%3")
        .arg(color & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((color >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((color >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

quint32 TextToColor(const QString &s)
{
    return quint32(hexPart(s, 0)) | quint32(hexPart(s, 2)) << 8 | quint32(hexPart(s, 4)) << 16;
}

TTagMark FindTagAtCursor(const TSynEdit &ed, TFileTypes fileType)
{
    TTagMark mark;
    if (fileType != ftHtml)
        return mark;
    const int total = ed.TextLength();
    if (total == 0)
        return mark;
    // Line by line outwards from the caret: every click asks, and a copy of a big document
    // per click cost seconds and its size twice over. Line ends hold neither "<" nor ">".
    const int before = qMin(ed.RowColToCharIndex(ed.CaretXY()), total) - 1;
    // With the caret before the first character there is nothing to its left, so it stands in no
    // tag.
    if (before < 0)
        return mark;
    const TBufferCoord at = ed.CharIndexToRowCol(before);
    int openLine = 0;
    int openCol = -1;
    for (int line = at.Line; line >= 1 && openLine == 0; --line) {
        const QString t = ed.LineText(line);
        // The caret's line is searched from the character before the caret, earlier lines from
        // their end. The limit to the last character covers a position within the line end.
        int k = line == at.Line ? qMin(at.Char - 1, int(t.size()) - 1) : int(t.size()) - 1;
        while (k >= 0 && t[k] != QLatin1Char('<') && t[k] != QLatin1Char('>'))
            --k;
        if (k >= 0) {
            // Meeting ">" first means that the nearest tag is already closed and the caret is
            // outside it.
            if (t[k] != QLatin1Char('<'))
                return mark;
            openLine = line;
            openCol = k;
        }
    }
    if (openLine == 0)
        return mark;
    const int i = ed.RowColToCharIndex({openCol + 1, openLine});
    // Counts nested brackets, so in <a href="<b>"> the inner ">" only lowers the depth to 1 and
    // the last one ends the tag. The end index lies just behind that bracket; it stays -1 when the
    // tag is never closed.
    int end = -1, depth = 0;
    const int lines = ed.LineCount();
    for (int line = openLine; line <= lines && end < 0; ++line) {
        const QString t = ed.LineText(line);
        for (int k = line == openLine ? openCol : 0; k < t.size(); ++k) {
            if (t[k] == QLatin1Char('<'))
                ++depth;
            else if (t[k] == QLatin1Char('>') && --depth == 0) {
                end = ed.RowColToCharIndex({k + 2, line});
                break;
            }
        }
    }
    const QString head = ed.TextRange(i, qMin(i + 4, total)).toLower();
    // A link is any "<a" start tag with an href attribute, wherever that attribute stands.
    QString url, rest;
    // A tag without its closing bracket can pass only by its first four characters, since
    // splitting the attributes needs the whole tag.
    const bool link = head.startsWith(QLatin1String("<a")) && head.size() > 2 && head[2].isSpace()
        && (head == QLatin1String("<a h")
            || (end > 0 && LinkAttributes::SplitStartTag(ed.TextRange(i, end), QStringLiteral("href"), url, rest)));
    if (link)
        mark.TagType = ttHRef;
    else if (head == QLatin1String("<img"))
        mark.TagType = ttImg;
    else
        return mark;
    mark.TagStart = ed.CharIndexToRowCol(i);
    // For an unclosed tag both marks are equal, which gives an empty range.
    mark.TagEnd = end > 0 ? ed.CharIndexToRowCol(end) : mark.TagStart;
    return mark;
}

QString SelectionOrWord(const TSynEdit &ed)
{
    return ed.SelAvail() ? ed.SelText() : ed.WordAtCursor();
}

bool MatchingBracket(const TSynEdit &ed, TBufferCoord &pos)
{
    static const QString open = QStringLiteral("([{<"), close = QStringLiteral(")]}>");
    const QString text = ed.Text();
    const int caret = ed.RowColToCharIndex(ed.CaretXY());
    // The character after the caret is tried first, then the one before it. The first bracket
    // found decides: if it has no partner, the other side is not tried.
    for (int at : {caret, caret - 1}) {
        if (at < 0 || at >= text.size())
            continue;
        const QChar c = text[at];
        int kind = int(open.indexOf(c));
        const bool forward = kind >= 0;
        if (!forward)
            kind = int(close.indexOf(c));
        if (kind < 0)
            continue;
        const QChar self = forward ? open[kind] : close[kind];
        const QChar partner = forward ? close[kind] : open[kind];
        int depth = 0;
        // The walk starts on the bracket itself, so depth is 1 after the first step. From the
        // first character of "((a))" it goes 1, 2, 1, 0 and stops at index 4. Other kinds of
        // bracket are ignored.
        for (int i = at; i >= 0 && i < text.size(); i += forward ? 1 : -1) {
            if (text[i] == self)
                ++depth;
            else if (text[i] == partner && --depth == 0) {
                pos = ed.CharIndexToRowCol(i);
                return true;
            }
        }
        return false;
    }
    return false;
}

QString DecodeSource(const TSynEdit &ed, TFileTypes fileType)
{
    if (ed.SelAvail())
        return ed.SelText();
    if (fileType != ftHtml)
        return QString();
    const QString text = ed.Text();
    const int from = ed.RowColToCharIndex(ed.CaretXY()) - 1;
    if (from < 0 || from >= text.size())
        return QString();
    const int openQuote = text.lastIndexOf(QLatin1Char('\''), from);
    // Both searches include the character before the caret. If that is a quote, they find the same
    // position and the result is empty.
    const int closeQuote = text.indexOf(QLatin1Char('\''), from);
    if (openQuote < 0 || closeQuote < 0 || closeQuote <= openQuote)
        return QString();
    return text.mid(openQuote + 1, closeQuote - openQuote - 1);
}

QString DecodeText(const QString &text)
{
    if (!text.contains(QLatin1Char(':')))
        return QString();
    QString s = text;
    if (s.startsWith(QLatin1Char('\'')))
        s.remove(0, 1);
    if (s.endsWith(QLatin1Char('\'')))
        s.chop(1);
    const QStringList parts = s.split(QLatin1Char(':'));
    bool ok = false;
    // The part before the first colon is the key; the characters start with part 1. Only the low
    // byte of the key takes part in the xor, so 259 works like 3.
    const int key = parts.first().trimmed().toInt(&ok);
    if (!ok || key == 0)
        return QString();
    QString out;
    for (int i = 1; i < parts.size(); ++i) {
        const int n = parts[i].trimmed().toInt(&ok);
        if (ok) // a part that is no number gives no character
            out += QChar(char16_t((key & 255) ^ n));
    }
    return out;
}

int NextBookmark(const TSynEdit &ed, int &markCount)
{
    for (int i = 0; i < 10; ++i)
        if (!ed.IsBookmark(i))
            return i;
    // All ten are in use: with markCount at 9, bookmark 9 is returned and the count wraps to 0.
    // The caller keeps the count between calls, and it must be within 0..9.
    const int n = markCount;
    markCount = (markCount + 1) % 10;
    return n;
}

} // namespace InsertUtils
