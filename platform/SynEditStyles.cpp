#include "platform/SynEdit.h"

#include "platform/SynLexers.h"
#include "platform/SynSciWidget.h"

#include <Qsci/qscilexer.h>

#include <QElapsedTimer>
#include <QTimer>

#include <vector>

// Highlighting: the lexer of the highlighter's attributes, the background pass over the
// document, and the styles asked for by position.

using namespace SynSci;

namespace {
// Bytes LineStyles highlights in one go to reach a line.
constexpr long kMaxStyleAhead = 256 * 1024;
} // namespace

// ---- highlighter -----------------------------------------------------------

void TSynEdit::SetHighlighter(const TSynCustomHighlighter *hl)
{
    m_highlighter = hl;
    applyHighlighter();
}

void TSynEdit::SetHighlighterEnabled(bool enabled)
{
    m_hlEnabled = enabled;
    applyHighlighter();
}

void TSynEdit::RefreshHighlighter() { applyHighlighter(); }

void TSynEdit::applyHighlighter()
{
    const bool want = m_highlighter && m_hlEnabled;
    QsciLexer *old = m_lexer;
    if (!want) {
        if (old) {
            m_sci->setLexer(nullptr);
            m_lexer = nullptr;
            old->deleteLater();
        }
        // Without a lexer the text is styled by no one: idle styling would wait for it for
        // ever, Scintilla's idle timer firing all the while.
        send(SB::SCI_SETIDLESTYLING, SB::SC_IDLESTYLING_NONE);
        m_sci->setFont(m_font);
        m_sci->setPaper(m_color);
        m_sci->setColor(m_fontColor.isValid() ? m_fontColor : palette().color(QPalette::Text));
        return;
    }
    // A jump into a long document paints at once and highlights up to the window in idle
    // time, instead of highlighting everything up to it first. Only up to the window: with
    // "all", every key restarted the highlighting of the rest of the document in 20 ms
    // pieces, and the next key waited for the piece under way. The rest is highlighted in
    // the background by our own short pieces (backgroundStyleSlice).
    send(SB::SCI_SETIDLESTYLING, SB::SC_IDLESTYLING_TOVISIBLE);
    QsciLexer *lexer = SynLexers::CreateLexer(m_highlighter->Kind(), this);
    const QColor fgDefault = m_fontColor.isValid() ? m_fontColor : QColor(Qt::black);
    lexer->setDefaultFont(m_font);
    lexer->setDefaultPaper(m_color);
    lexer->setDefaultColor(fgDefault);
    lexer->setFont(m_font, -1);
    lexer->setPaper(m_color, -1);
    QList<QPair<int, bool>> underlined;
    for (int i = 0; i < m_highlighter->AttrCount(); ++i) {
        const TSynHighlighterAttribute &a = m_highlighter->Attribute(i);
        QFont f = m_font;
        f.setBold(a.Style & fsBold);
        f.setItalic(a.Style & fsItalic);
        f.setStrikeOut(a.Style & fsStrikeOut);
        for (int style : a.LexerStyles) {
            lexer->setColor(SynColorToQColor(a.Foreground, fgDefault), style);
            lexer->setPaper(SynColorToQColor(a.Background, m_color), style);
            lexer->setFont(f, style);
            underlined.append({style, bool(a.Style & fsUnderline)});
        }
    }
    m_sci->setLexer(lexer);
    // QScintilla turns folding on with every lexer; nothing here folds, and the fold levels
    // cost the lexer work and a change notice for every line.
    m_sci->SendScintilla(SB::SCI_SETPROPERTY, "fold", "0");
    m_lexer = lexer;
    if (old)
        old->deleteLater();
    for (const auto &[style, on] : underlined)
        send(SB::SCI_STYLESETUNDERLINE, style, on);
    m_styleTimer->start(0);
}

int TSynEdit::HighlightedLength() const
{
    if (!m_lexer)
        return 0;
    const long endStyled = send(SB::SCI_GETENDSTYLED);
    return endStyled >= send(SB::SCI_GETLENGTH) ? TextLength() : offsetOfBytePos(endStyled);
}

// One piece of the highlighting of the rest of the document, short enough that a key
// waits for no more than it, then the next piece from the event loop. Pieces outside the
// window repaint nothing: Scintilla redraws the whole window for each line whose lexer
// state changes, which the first pass over a document does on every line.
void TSynEdit::backgroundStyleSlice()
{
    if (!m_lexer)
        return;
    const long length = send(SB::SCI_GETLENGTH);
    const long endStyled = send(SB::SCI_GETENDSTYLED);
    if (endStyled >= length)
        return;
    // From the start of the line, as Scintilla's own highlighting goes, to a line start.
    const long lineFrom = send(SB::SCI_LINEFROMPOSITION, endStyled);
    const long lineTo = send(SB::SCI_LINEFROMPOSITION, qMin(length, endStyled + m_styleSliceBytes)) + 1;
    const long from = send(SB::SCI_POSITIONFROMLINE, lineFrom);
    const long to = lineTo >= send(SB::SCI_GETLINECOUNT) ? length : send(SB::SCI_POSITIONFROMLINE, lineTo);
    const TSynViewState view = ViewState();
    const bool outside = lineTo < view.FirstLine - 1 || lineFrom > view.LastLine;
    QWidget *vp = m_sci->viewport();
    // The attribute itself, not setUpdatesEnabled(), which repaints when it is set again.
    const bool hold = outside && !vp->testAttribute(Qt::WA_UpdatesDisabled);
    if (hold) {
        vp->setAttribute(Qt::WA_UpdatesDisabled, true);
        m_styleHeld = true;
    }
    QElapsedTimer took;
    took.start();
    send(SB::SCI_COLOURISE, from, to);
    const qint64 ns = qMax<qint64>(took.nsecsElapsed(), 1000);
    if (hold) {
        m_styleHeld = false;
        vp->setAttribute(Qt::WA_UpdatesDisabled, false);
    }
    // The next piece sized for the time a piece may take.
    const double scaled = double(to - from) * double(kStyleSliceNs) / double(ns);
    m_styleSliceBytes = long(qBound(4096.0, (m_styleSliceBytes + scaled) / 2, 4.0 * 1024 * 1024));
    if (to < length)
        m_styleTimer->start(0);
}

bool TSynEdit::GetHighlighterAttriAtRowCol(const TBufferCoord &pos, QString &token,
                                           QString &attrName) const
{
    token.clear();
    attrName.clear();
    if (!m_lexer || !m_highlighter || pos.Line < 1 || pos.Line > LineCount())
        return false;
    const long p = posOf(pos);
    const long line = pos.Line - 1;
    const long lineStart = send(SB::SCI_POSITIONFROMLINE, line);
    const long lineEnd = send(SB::SCI_GETLINEENDPOSITION, line);
    if (p >= lineEnd)
        return false;
    const long styleTo = qMin(lineEnd + 1, send(SB::SCI_GETLENGTH));
    if (send(SB::SCI_GETENDSTYLED) < styleTo)
        send(SB::SCI_COLOURISE, send(SB::SCI_GETENDSTYLED), styleTo);
    const int style = int(send(SB::SCI_GETSTYLEAT, p));
    long s = p;
    while (s > lineStart && send(SB::SCI_GETSTYLEAT, s - 1) == style)
        --s;
    long e = p + 1;
    while (e < lineEnd && send(SB::SCI_GETSTYLEAT, e) == style)
        ++e;
    QByteArray buf(e - s + 1, '\0');
    m_sci->SendScintilla(SB::SCI_GETTEXTRANGE, s, e, buf.data());
    buf.truncate(e - s);
    token = SynUnicode::DecodeUtf8(buf);
    attrName = m_highlighter->AttributeNameOfStyle(style);
    return !attrName.isEmpty();
}

QString TSynEdit::AttributeNameAt(const TBufferCoord &pos) const
{
    QString token, name;
    GetHighlighterAttriAtRowCol(pos, token, name);
    return name;
}

bool TSynEdit::LineHighlighted(int line) const
{
    if (!m_lexer || !m_highlighter || !m_hlEnabled || line < 1 || line > LineCount())
        return true;
    return send(SB::SCI_GETENDSTYLED) >= send(SB::SCI_GETLINEENDPOSITION, line - 1);
}

QList<int> TSynEdit::LineStyles(int line) const
{
    QList<int> styles;
    if (line < 1 || line > LineCount())
        return styles;
    const QString text = LineText(line);
    styles.fill(-1, text.size());
    if (!m_lexer || !m_highlighter || !m_hlEnabled)
        return styles;
    const long lineStart = send(SB::SCI_POSITIONFROMLINE, line - 1);
    const long lineEnd = send(SB::SCI_GETLINEENDPOSITION, line - 1);
    const long endStyled = send(SB::SCI_GETENDSTYLED);
    if (endStyled < lineEnd) {
        // Far behind (a jump to the end of a long document): the idle highlighting gets
        // there soon and its change notice asks again; highlighting megabytes here would
        // stop the editor.
        if (lineStart - endStyled > kMaxStyleAhead)
            return styles;
        send(SB::SCI_COLOURISE, endStyled, lineEnd);
    }
    const std::vector<int> byteOf = Utf8Offsets(text);
    for (qsizetype i = 0; i < text.size(); ++i)
        styles[i] = int(send(SB::SCI_GETSTYLEAT, lineStart + byteOf[size_t(i)]));
    return styles;
}

