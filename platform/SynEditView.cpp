/*
 * Controls how the editor presents its text, mostly by translating settings into Scintilla calls.
 * Font and colour setters store their value and then run applyHighlighter, because lexer styles
 * carry their own fonts and colours. Lines and characters are counted from 1 or in UTF-16 units on
 * the outside, while Scintilla wants lines from 0 and UTF-8 byte positions, so most methods
 * convert between them. Display rows are a third count, which differs from document lines once
 * wrapping is on.
 */
#include "platform/SynEdit.h"

#include "platform/SynSciWidget.h"

#include <QFontMetrics>
#include <QTimer>

#include <vector>

// What the editor shows and how: gutter, options, fonts and colours, scrolling, underlines.

using namespace SynSci;

// ---- view ------------------------------------------------------------------

bool TSynEdit::WordWrap() const { return m_sci->wrapMode() != QsciScintilla::WrapNone; }

void TSynEdit::SetWordWrap(bool wrap)
{
    m_sci->setWrapMode(wrap ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
}

void TSynEdit::SetGutter(bool visible, bool showLineNumbers, bool leadingZeros, int digitCount)
{
    m_gutterVisible = visible;
    m_gutterLineNumbers = showLineNumbers;
    m_gutterLeadingZeros = leadingZeros;
    // At most 12 digits, which fits the 24-byte buffers that read margin texts back.
    m_gutterDigits = qBound(1, digitCount, 12);
    applyGutter();
}

void TSynEdit::applyGutter()
{
    const bool numbers = m_gutterVisible && m_gutterLineNumbers;
    // At least the configured digits, more when the document has more lines.
    m_gutterShownDigits = qMax(m_gutterDigits, DecimalDigits(m_sci->lines()));
    if (numbers && m_gutterLeadingZeros) {
        // Drawn as the margin's own texts; the type alone decides (setMarginLineNumbers(false)
        // would turn the margin into a symbol margin, which draws no text).
        m_sci->setMarginType(kLineNumberMargin, QsciScintilla::TextMarginRightJustified);
        fillLineNumberTexts();
    } else {
        // Texts left from the leading-zero mode are dropped before the margin goes back to
        // Scintilla's own numbers.
        m_sci->clearMarginText();
        m_sci->setMarginType(kLineNumberMargin, QsciScintilla::NumberMargin);
        m_sci->setMarginLineNumbers(kLineNumberMargin, numbers);
    }
    // The width is that of a string of nines, one digit longer than needed as padding: with 4
    // digits the margin is as wide as "99999".
    if (numbers)
        m_sci->setMarginWidth(kLineNumberMargin, QString(m_gutterShownDigits + 1, u'9'));
    else
        m_sci->setMarginWidth(kLineNumberMargin, 0);
    m_sci->setMarginWidth(kBookmarkMargin, m_gutterVisible ? 14 : 0);
}

QString TSynEdit::GutterText(int line) const
{
    // Read back from the margin as it is set up, so a margin that draws nothing says so.
    if (line < 1 || line > m_sci->lines() || m_sci->marginWidth(kLineNumberMargin) <= 0)
        return {};
    const long type = send(SB::SCI_GETMARGINTYPEN, kLineNumberMargin);
    if (type == SB::SC_MARGIN_NUMBER)
        return QString::number(line);
    if (type != SB::SC_MARGIN_TEXT && type != SB::SC_MARGIN_RTEXT)
        return {};
    // Called without a buffer, the message returns only the length. A text of 24 bytes or more is
    // refused, so the zeroed buffer always keeps a terminator.
    char shown[24] = {};
    if (send(SB::SCI_MARGINGETTEXT, line - 1) >= long(sizeof shown))
        return {};
    sendPtr(SB::SCI_MARGINGETTEXT, line - 1, shown);
    return QString::fromLatin1(shown);
}

// Writes the zero-padded numbers for the lines in view only, so the cost does not grow with the
// document. Lines scrolled into view later need another call.
void TSynEdit::fillLineNumberTexts()
{
    if (!(m_gutterVisible && m_gutterLineNumbers && m_gutterLeadingZeros))
        return;
    const int lineCount = m_sci->lines();
    const int firstShown = int(send(SB::SCI_GETFIRSTVISIBLELINE));
    const int first = int(send(SB::SCI_DOCLINEFROMVISIBLE, firstShown));
    // One line more than the rows on screen reach, but never past the last line of the document.
    const int last = qMin(lineCount - 1,
                          int(send(SB::SCI_DOCLINEFROMVISIBLE, firstShown + send(SB::SCI_LINESONSCREEN))) + 1);
    const int digits = qMax(m_gutterDigits, DecimalDigits(lineCount));
    for (int line = first; line <= last; ++line) {
        // With 4 digits, line index 6 becomes "0007".
        const QByteArray text = QByteArray::number(line + 1).rightJustified(digits, '0');
        char shown[24] = {};
        // A line that already shows the right text is skipped, since setting it again would notify
        // and redraw the margin for nothing.
        if (send(SB::SCI_MARGINGETTEXT, line) == text.size() && text.size() < int(sizeof shown)) {
            sendPtr(SB::SCI_MARGINGETTEXT, line, shown);
            if (text == shown)
                continue;
        }
        m_sci->setMarginText(line, QString::fromLatin1(text), QsciScintillaBase::STYLE_LINENUMBER);
    }
}

void TSynEdit::SetOptions(quint32 options)
{
    m_options = options;
    m_sci->setAutoIndent(options & eoAutoIndent);
    m_sci->setIndentationsUseTabs(!(options & eoTabsToSpaces));
    m_sci->setTabIndents(options & eoSmartTabs);
    m_sci->setBackspaceUnindents(options & eoSmartTabDelete);
    m_sci->setWhitespaceVisibility(options & eoShowSpecialChars ? QsciScintilla::WsVisible
                                                                : QsciScintilla::WsInvisible);
    m_sci->setEolVisibility(options & eoShowSpecialChars);
    // Virtual space is always on for rectangular selections, so a column block can reach past the
    // end of short lines; the option only adds it for the caret.
    send(SB::SCI_SETVIRTUALSPACEOPTIONS,
         SB::SCVS_RECTANGULARSELECTION | ((options & eoScrollPastEol) ? SB::SCVS_USERACCESSIBLE : 0));
    // The sense is inverted: 1 stops scrolling at the last line, 0 lets it go on below.
    send(SB::SCI_SETENDATLASTLINE, (options & eoScrollPastEof) ? 0 : 1);
    send(SB::SCI_SETMOUSESELECTIONRECTANGULARSWITCH, (options & eoAltSetsColumnMode) ? 1 : 0);
}

int TSynEdit::TabWidth() const { return m_sci->tabWidth(); }

void TSynEdit::SetTabWidth(int width)
{
    m_sci->setTabWidth(qMax(1, width));
    // An indentation width of 0 makes Scintilla use the tab width, so the two cannot drift apart.
    m_sci->setIndentationWidth(0);
}

// A column of 0 or less hides the line.
void TSynEdit::SetRightEdge(int column)
{
    m_rightEdge = column;
    if (column > 0) {
        m_sci->setEdgeMode(QsciScintilla::EdgeLine);
        m_sci->setEdgeColumn(column);
    } else {
        m_sci->setEdgeMode(QsciScintilla::EdgeNone);
    }
}

void TSynEdit::SetEditorFont(const QFont &font)
{
    m_font = font;
    m_sci->setFont(font);
    QFont gutterFont = font;
    // Two points smaller than the text but at least 6: 10 gives 8, and 7 gives 6. A font sized in
    // pixels reports -1 points and so gets 6 as well.
    gutterFont.setPointSizeF(qMax(6.0, font.pointSizeF() - 2));
    m_sci->setMarginsFont(gutterFont);
    applyHighlighter();
    // Comes after the margin font is set, because the margin width is measured in digits of that
    // font.
    applyGutter();
}

void TSynEdit::SetFontColor(const QColor &color)
{
    // With highlighting on, applyHighlighter builds a new lexer and the text is styled afresh, so
    // an unchanged colour stops here.
    if (color == m_fontColor)
        return;
    m_fontColor = color;
    applyHighlighter();
}

void TSynEdit::SetColor(const QColor &color)
{
    m_color = color;
    m_sci->setPaper(color);
    applyHighlighter();
}

// Document line of the topmost display row, from 1. If a wrapped line is partly scrolled off, this
// is still that line, and passing it to SetTopLine goes back to its first row.
int TSynEdit::TopLine() const
{
    return int(send(SB::SCI_DOCLINEFROMVISIBLE, send(SB::SCI_GETFIRSTVISIBLELINE))) + 1;
}

void TSynEdit::SetTopLine(int line)
{
    send(SB::SCI_SETFIRSTVISIBLELINE, send(SB::SCI_VISIBLEFROMDOCLINE, qMax(0, line - 1)));
}

int TSynEdit::LinesInWindow() const { return int(send(SB::SCI_LINESONSCREEN)); }

// Scrolls to the caret at once, or leaves m_scrollCaretPending for eventFilter to do it when the
// viewport is shown or resized. Repeated calls before that lead to a single scroll to wherever the
// caret then is.
void TSynEdit::EnsureCursorVisible()
{
    // Before the view is shown with its width, Scintilla would scroll the caret's column to the
    // left edge: the line is then shown from its start once the view is laid out.
    if (!m_sci->isVisible() || m_sci->viewport()->width() < 4 * QFontMetrics(m_font).averageCharWidth()) {
        send(SB::SCI_SETXOFFSET, 0);
        m_scrollCaretPending = true;
        return;
    }
    send(SB::SCI_SCROLLCARET);
}

// Completes a scroll that EnsureCursorVisible put off. It only watches: the event always goes on
// to the base class.
bool TSynEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (m_scrollCaretPending && watched == m_sci->viewport()
        && (event->type() == QEvent::Resize || event->type() == QEvent::Show) && m_sci->isVisible()) {
        // Cleared before the timer is started, so a burst of resize events queues one scroll.
        m_scrollCaretPending = false;
        // After the layout passes that the showing started.
        QTimer::singleShot(0, this, [this] {
            send(SB::SCI_SETXOFFSET, 0);
            send(SB::SCI_SCROLLCARET);
        });
    }
    return QWidget::eventFilter(watched, event);
}

// ---- underlines and view -----------------------------------------------------

namespace {
// Scintilla's indicators from 8 on belong to the container.
constexpr int kUnderlineBase = 20;
} // namespace

void TSynEdit::SetUnderlineLook(int layer, TSynUnderlineKind kind, const QColor &color)
{
    const int ind = kUnderlineBase + layer;
    send(SB::SCI_INDICSETSTYLE, ind, kind == ukSquiggle ? SB::INDIC_SQUIGGLEPIXMAP : SB::INDIC_SQUIGGLELOW);
    // Scintilla takes colours with red in the lowest byte: pure blue is 255 << 16, or 16711680.
    send(SB::SCI_INDICSETFORE, ind, long(color.red() | (color.green() << 8) | (color.blue() << 16)));
}

void TSynEdit::ClearUnderlines(int layer)
{
    send(SB::SCI_SETINDICATORCURRENT, kUnderlineBase + layer);
    send(SB::SCI_INDICATORCLEARRANGE, 0, send(SB::SCI_GETLENGTH));
}

// Makes the given ranges the marks of one line in this layer. Each range is a start from 0 and a
// length in UTF-16 units within the line; parts beyond the text are cut off and empty ranges
// dropped.
void TSynEdit::SetLineUnderlines(int layer, int line, const QList<QPair<int, int>> &ranges)
{
    if (line < 1 || line > LineCount())
        return;
    const int ind = kUnderlineBase + layer;
    const long lineStart = send(SB::SCI_POSITIONFROMLINE, line - 1);
    const long lineEnd = send(SB::SCI_GETLINEENDPOSITION, line - 1);
    std::vector<std::pair<long, long>> want;
    if (!ranges.isEmpty()) {
        const QString text = LineText(line);
        const std::vector<int> byteOf = Utf8Offsets(text);
        for (const auto &[start, length] : ranges) {
            const int a = qBound(0, start, int(text.size()));
            const int e = qBound(a, start + length, int(text.size()));
            // Characters become byte positions here: in "äb" the range 1, 1 covers bytes 2 to 3,
            // because "ä" takes two bytes.
            if (e > a)
                want.emplace_back(lineStart + byteOf[size_t(a)], lineStart + byteOf[size_t(e)]);
        }
    }
    // The line as it is marked now: unchanged marks are left alone, since every change of
    // them repaints the line (after each key the visible lines are marked again).
    std::vector<std::pair<long, long>> have;
    // Walks the runs of equal indicator value. Without a usable run end the rest of the line
    // counts as one run, which also guarantees that the loop moves on.
    for (long pos = lineStart; pos < lineEnd;) {
        long end = send(SB::SCI_INDICATOREND, ind, pos);
        if (end <= pos || end > lineEnd)
            end = lineEnd;
        if (send(SB::SCI_INDICATORVALUEAT, ind, pos) != 0)
            have.emplace_back(pos, end);
        pos = end;
    }
    const bool onLineEnd = lineEnd < send(SB::SCI_GETLENGTH) && send(SB::SCI_INDICATORVALUEAT, ind, lineEnd) != 0;
    // Runs read back are sorted and merged, so ranges that are unsorted, touch or overlap never
    // compare equal and are written again each time.
    if (have == want && !onLineEnd)
        return;
    send(SB::SCI_SETINDICATORCURRENT, ind);
    send(SB::SCI_INDICATORCLEARRANGE, lineStart, lineEnd - lineStart);
    for (const auto &[a, e] : want)
        send(SB::SCI_INDICATORFILLRANGE, a, e - a);
}

// Returns the marked runs of the whole document as start and length in UTF-16 units. Marks that
// touch come back as one range.
QList<QPair<int, int>> TSynEdit::Underlines(int layer) const
{
    const int ind = kUnderlineBase + layer;
    QList<QPair<int, int>> ranges;
    const long length = send(SB::SCI_GETLENGTH);
    long pos = 0;
    while (pos < length) {
        const long end = send(SB::SCI_INDICATOREND, ind, pos);
        if (send(SB::SCI_INDICATORVALUEAT, ind, pos) != 0)
            ranges.append({offsetOfBytePos(pos), int(send(SB::SCI_COUNTCODEUNITS, pos, end))});
        // Scintilla may report no further run end, for example when the indicator is not used at
        // all; without this check the loop would never finish.
        if (end <= pos)
            break;
        pos = end;
    }
    return ranges;
}

TSynViewState TSynEdit::ViewState() const
{
    TSynViewState v;
    const long lineCount = send(SB::SCI_GETLINECOUNT);
    const long firstDisplay = send(SB::SCI_GETFIRSTVISIBLELINE);
    const long onScreen = send(SB::SCI_LINESONSCREEN);
    v.FirstLine = int(send(SB::SCI_DOCLINEFROMVISIBLE, firstDisplay)) + 1;
    v.LastLine = int(qMin(lineCount - 1, send(SB::SCI_DOCLINEFROMVISIBLE, firstDisplay + onScreen))) + 1;
    v.XOffset = int(send(SB::SCI_GETXOFFSET));
    v.Width = m_sci->viewport()->width();
    v.Wrap = send(SB::SCI_GETWRAPMODE) != SB::SC_WRAP_NONE;
    return v;
}

// Counts the UTF-16 units from the start of the line to the right edge of the window, including
// those scrolled off to the left. With wrapping on, the whole line counts.
int TSynEdit::VisibleLineChars(int line) const
{
    if (line < 1 || line > LineCount())
        return 0;
    const long lineStart = send(SB::SCI_POSITIONFROMLINE, line - 1);
    const long lineEnd = send(SB::SCI_GETLINEENDPOSITION, line - 1);
    long limit = lineEnd;
    if (send(SB::SCI_GETWRAPMODE) == SB::SC_WRAP_NONE) {
        const long y = send(SB::SCI_POINTYFROMPOSITION, 0, lineStart);
        // The right edge is looked up at the line's own height, and the minimum keeps the result
        // within the line when it ends before the edge.
        limit = qMin(lineEnd, send(SB::SCI_CHARPOSITIONFROMPOINT, m_sci->viewport()->width(), y) + 1);
    }
    return int(send(SB::SCI_COUNTCODEUNITS, lineStart, limit));
}

