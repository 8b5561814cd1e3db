#include "platform/SynEdit.h"

#include "platform/SaveFile.h"
#include "platform/Win1252.h"

#include "platform/SynLexers.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMimeData>
#include <QStringDecoder>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

using SB = QsciScintillaBase;

namespace {

// Text of the buffer's UTF-8; QString::fromUtf8 would drop a U+FEFF at the start, which is
// a character of the document (a second byte-order mark) and must be saved again.
QString fromBuffer(QByteArrayView utf8)
{
    QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return d.decode(utf8);
}

} // namespace

// The QScintilla widget with our key dispatch in front of its own.
class SynSciWidget : public QsciScintilla
{
public:
    SynSciWidget(TSynEdit *owner) : QsciScintilla(owner), m_owner(owner) {}
    TSynEdit *owner() const { return m_owner; }

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        bool handled = false;
        m_owner->keyPressed(e, handled);
        if (handled) {
            e->accept();
            return;
        }
        // Unbound keys with Ctrl or Alt do nothing; plain text is typed.
        if ((e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) || e->text().isEmpty()
            || !e->text().at(0).isPrint()) {
            e->ignore();
            return;
        }
        QsciScintilla::keyPressEvent(e);
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        QsciScintilla::mousePressEvent(e);
        const long pos = SendScintilla(SCI_POSITIONFROMPOINT, (unsigned long)e->position().x(),
                                       long(e->position().y()));
        emit m_owner->MouseDown(e->button(), m_owner->coordOf(pos));
    }

private:
    TSynEdit *m_owner;
};

namespace {
constexpr int kMarkerBase = 0;   // markers 0..9 are the bookmarks
constexpr int kLineNumberMargin = 0;
constexpr int kBookmarkMargin = 1;

int DecimalDigits(int n)
{
    int d = 1;
    for (; n >= 10; n /= 10)
        ++d;
    return d;
}
} // namespace

TSynEdit::TSynEdit(QWidget *parent) : QWidget(parent), m_sci(new SynSciWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_sci);
    setFocusProxy(m_sci);
    installAccessibleFactory();

    m_sci->setUtf8(true);
    send(SB::SCI_CLEARALLCMDKEYS);
    send(SB::SCI_SETEOLMODE, SB::SC_EOL_CRLF);
    send(SB::SCI_ALLOCATELINECHARACTERINDEX, SB::SC_LINECHARACTERINDEX_UTF16);
    send(SB::SCI_SETCARETSTICKY, SB::SC_CARETSTICKY_OFF);
    // A jump into a long document paints at once and highlights up to the window in idle
    // time, instead of highlighting everything up to it first. Only up to the window: with
    // "all", every key restarted the highlighting of the rest of the document in 20 ms
    // pieces, and the next key waited for the piece under way. The rest is highlighted in
    // the background by our own short pieces (backgroundStyleSlice).
    send(SB::SCI_SETIDLESTYLING, SB::SC_IDLESTYLING_TOVISIBLE);
    m_styleTimer = new QTimer(this);
    m_styleTimer->setSingleShot(true);
    connect(m_styleTimer, &QTimer::timeout, this, &TSynEdit::backgroundStyleSlice);
    // A click on a line number toggles the bookmark as a click on the marker column does.
    m_sci->setMarginSensitivity(kLineNumberMargin, true);
    m_sci->setMarginSensitivity(kBookmarkMargin, true);
    m_sci->setMarginType(kBookmarkMargin, QsciScintilla::SymbolMargin);
    m_sci->setMarginMarkerMask(kBookmarkMargin, 0x3FF);
    m_sci->setMarginMarkerMask(0, 0);
    for (int i = 0; i < 10; ++i)
        send(SB::SCI_MARKERDEFINE, kMarkerBase + i, SB::SC_MARK_CHARACTER + '0' + i);
    m_font = QFont(QStringLiteral("Courier New"));
    m_font.setStyleHint(QFont::Monospace);
    m_font.setPointSize(10);
    m_color = palette().color(QPalette::Base);
    SetEditorFont(m_font);
    SetOptions(m_options);
    SetTabWidth(2);
    SetRightEdge(80);
    m_keyStrokes.SetDefaultEditorKeys();
    applyGutter();

    m_sci->viewport()->installEventFilter(this);
    connect(m_sci, &QsciScintilla::marginClicked, this,
            [this](int, int line, Qt::KeyboardModifiers) { emit GutterClicked(line + 1); });
    connect(m_sci, &QsciScintillaBase::SCN_PAINTED, this, &TSynEdit::Painted);
    // Only the notices before a change: on the ones after it QScintilla's accessibility glue
    // counts characters from the document start, so a key would cost more the further down
    // it is typed. Undo, markers and styling do not depend on these notices.
    send(SB::SCI_SETMODEVENTMASK, SB::SC_MOD_BEFOREINSERT | SB::SC_MOD_BEFOREDELETE | SB::SC_MOD_CHANGESTYLE);
    connect(m_sci, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int pos, int type, const char *text, int length, int, int, int, int, int, int) {
                if (type & (SB::SC_MOD_BEFOREINSERT | SB::SC_MOD_BEFOREDELETE))
                    beforeChange(type, pos, text, length);
                // The background pieces outside the window change nothing shown.
                if ((type & SB::SC_MOD_CHANGESTYLE) && !m_styleHeld)
                    emit ContentChanged();
            });
    connect(m_sci, &QsciScintilla::modificationChanged, this, [this](bool m) {
        if (!m)
            m_forcedModified = false;
        emitStatus(scModified);
    });
    connect(m_sci, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
        if (updated & SB::SC_UPDATE_CONTENT)
            flushChanges();
        if (updated & (SB::SC_UPDATE_SELECTION | SB::SC_UPDATE_CONTENT))
            updateAccessibleCaret();
        if (m_gutterLeadingZeros)
            fillLineNumberTexts();
        if (!(updated & (SB::SC_UPDATE_SELECTION | SB::SC_UPDATE_CONTENT)))
            return;
        if (updated & SB::SC_UPDATE_SELECTION)
            m_hasPopupCaret = false;
        const TBufferCoord c = CaretXY();
        int changes = scSelection;
        if (c.Char != m_lastCaret.Char) changes |= scCaretX;
        if (c.Line != m_lastCaret.Line) changes |= scCaretY;
        m_lastCaret = c;
        emitStatus(changes);
    });
}

TSynEdit::~TSynEdit() = default;

long TSynEdit::send(unsigned msg, unsigned long wParam, long lParam) const
{
    return m_sci->SendScintilla(msg, wParam, lParam);
}

long TSynEdit::sendPtr(unsigned msg, unsigned long wParam, const void *ptr) const
{
    return m_sci->SendScintilla(msg, wParam, const_cast<void *>(ptr));
}

QWidget *TSynEdit::EditorWidget() const { return m_sci; }

void TSynEdit::emitStatus(int changes)
{
    if (m_updateLevel == 0)
        emit StatusChanged(changes);
}

void TSynEdit::beforeChange(int type, long bytePos, const char *, long length)
{
    if (accessibleListening() && length > 0) {
        completeInsertEvent();
        // Offsets from the per-line UTF-16 index, before the change moves them.
        const int offset = offsetOfBytePos(bytePos);
        if (type & SB::SC_MOD_BEFOREINSERT) {
            // The notice carries no text: it is read once it is in the document.
            m_accessibleEvents.push_back({true, offset, QString(), bytePos, length});
        } else {
            m_accessibleEvents.push_back({false, offset, textOfBytes(bytePos, length), 0, 0});
        }
    }
    m_changePending = true;
    // The background highlighting waits while the user types where it has been (each key
    // would send it over the rest of the document again); typing ahead of it (at the end of a
    // document still being highlighted) changes nothing it has done, and it goes on.
    if (bytePos < send(SB::SCI_GETENDSTYLED))
        m_styleTimer->start(kStylePauseAfterEdit);
    if (!m_flushQueued) {
        m_flushQueued = true;
        QMetaObject::invokeMethod(this, [this] { flushChanges(); }, Qt::QueuedConnection);
    }
}

QString TSynEdit::textOfBytes(long bytePos, long length) const
{
    const auto *p = reinterpret_cast<const char *>(m_sci->SendScintilla(SB::SCI_GETRANGEPOINTER, bytePos, length));
    return p ? fromBuffer(QByteArrayView(p, length)) : QString();
}

void TSynEdit::completeInsertEvent()
{
    // Called before the next change and at the flush: nothing has moved the insertion since.
    if (m_accessibleEvents.empty())
        return;
    TextEvent &e = m_accessibleEvents.back();
    if (e.inserted && e.pendingLength > 0) {
        e.text = textOfBytes(e.bytePos, e.pendingLength);
        e.pendingLength = 0;
    }
}

namespace {
void (*accessibleSink)(QAccessibleEvent *) = nullptr;

void sendAccessible(QAccessibleEvent *ev)
{
    if (accessibleSink)
        accessibleSink(ev);
    else
        QAccessible::updateAccessibility(ev);
}
} // namespace

void TSynEdit::SetAccessibleEventSink(void (*sink)(QAccessibleEvent *)) { accessibleSink = sink; }

// After the change: the gutter, the content signal and the screen reader's events.
void TSynEdit::flushChanges()
{
    m_flushQueued = false;
    if (!m_changePending)
        return;
    m_changePending = false;
    if (qMax(m_gutterDigits, DecimalDigits(m_sci->lines())) != m_gutterShownDigits)
        applyGutter();
    emit ContentChanged();
    completeInsertEvent();
    std::vector<TextEvent> events;
    events.swap(m_accessibleEvents);
    for (const TextEvent &e : events) {
        if (e.inserted) {
            QAccessibleTextInsertEvent ev(m_sci, e.offset, e.text);
            sendAccessible(&ev);
        } else {
            QAccessibleTextRemoveEvent ev(m_sci, e.offset, e.text);
            sendAccessible(&ev);
        }
    }
    updateAccessibleCaret();
}

bool TSynEdit::accessibleListening() const
{
    // Cheap either way: offsets come from the line index.
    return m_accessibleMade || accessibleSink || QAccessible::isActive();
}

void TSynEdit::updateAccessibleCaret()
{
    if (!accessibleListening()) {
        m_accessibleCaret = -1;
        return;
    }
    const int caret = offsetOfBytePos(send(SB::SCI_GETCURRENTPOS));
    if (caret == m_accessibleCaret)
        return;
    m_accessibleCaret = caret;
    QAccessibleTextCursorEvent ev(m_sci, caret);
    sendAccessible(&ev);
}

// ---- positions -------------------------------------------------------------

long TSynEdit::posOf(const TBufferCoord &pos, int *virtualSpace) const
{
    const int lines = int(send(SB::SCI_GETLINECOUNT));
    const int line = qBound(1, pos.Line, lines) - 1;
    const long start = send(SB::SCI_POSITIONFROMLINE, line);
    const long end = send(SB::SCI_GETLINEENDPOSITION, line);
    const long lineUnits = send(SB::SCI_COUNTCODEUNITS, start, end);
    const long wanted = qMax(0, pos.Char - 1);
    if (virtualSpace)
        *virtualSpace = wanted > lineUnits ? int(wanted - lineUnits) : 0;
    if (wanted >= lineUnits)
        return end;
    return send(SB::SCI_POSITIONRELATIVECODEUNITS, start, wanted);
}

TBufferCoord TSynEdit::coordOf(long bytePos, int virtualSpace) const
{
    const long line = send(SB::SCI_LINEFROMPOSITION, bytePos);
    const long start = send(SB::SCI_POSITIONFROMLINE, line);
    return {int(send(SB::SCI_COUNTCODEUNITS, start, bytePos)) + 1 + virtualSpace, int(line) + 1};
}

long TSynEdit::bytePosOfOffset(int offset) const
{
    const int total = TextLength();
    offset = qBound(0, offset, total);
    const long line = send(SB::SCI_LINEFROMINDEXPOSITION, offset, SB::SC_LINECHARACTERINDEX_UTF16);
    const long lineIndex = send(SB::SCI_INDEXPOSITIONFROMLINE, line, SB::SC_LINECHARACTERINDEX_UTF16);
    const long start = send(SB::SCI_POSITIONFROMLINE, line);
    return send(SB::SCI_POSITIONRELATIVECODEUNITS, start, offset - lineIndex);
}

int TSynEdit::offsetOfBytePos(long bytePos) const
{
    const long line = send(SB::SCI_LINEFROMPOSITION, bytePos);
    const long lineIndex = send(SB::SCI_INDEXPOSITIONFROMLINE, line, SB::SC_LINECHARACTERINDEX_UTF16);
    const long start = send(SB::SCI_POSITIONFROMLINE, line);
    return int(lineIndex + send(SB::SCI_COUNTCODEUNITS, start, bytePos));
}

QPoint TSynEdit::RowColumnToPixels(const TBufferCoord &pos) const
{
    const long bytePos = posOf(pos);
    const QPoint inView(int(send(SB::SCI_POINTXFROMPOSITION, 0, bytePos)),
                        int(send(SB::SCI_POINTYFROMPOSITION, 0, bytePos)));
    return m_sci->viewport()->mapTo(m_sci, inView);
}

int TSynEdit::LineHeight() const { return int(send(SB::SCI_TEXTHEIGHT, 0)); }

TBufferCoord TSynEdit::CharIndexToRowCol(int offset) const { return coordOf(bytePosOfOffset(offset)); }

int TSynEdit::RowColToCharIndex(const TBufferCoord &pos) const { return offsetOfBytePos(posOf(pos)); }

// ---- text ------------------------------------------------------------------

QString TSynEdit::Text() const
{
    const long len = send(SB::SCI_GETLENGTH);
    const char *p = static_cast<const char *>(m_sci->SendScintillaPtrResult(SB::SCI_GETCHARACTERPOINTER));
    return fromBuffer(QByteArrayView(p, len));
}

void TSynEdit::beginSetText(qsizetype size)
{
    m_setTextReadOnly = ReadOnly();
    SetReadOnly(false);
    send(SB::SCI_SETUNDOCOLLECTION, 0);
    send(SB::SCI_CLEARALL);
    // One allocation instead of the buffer's doubling, with room to spare: Scintilla
    // reallocates (a second whole copy, briefly both alive) whenever its gap is not larger
    // than what goes in, and the first edit, the character pointer (a NUL after the text)
    // and the meta tag change after opening all need a little room. The spare room stays
    // untouched memory until the gap moves through it.
    const qsizetype spare = std::max<qsizetype>(64 * 1024, size / 64);
    send(SB::SCI_ALLOCATE, (unsigned long)(size + spare));
}

void TSynEdit::appendTextBytes(const char *data, qsizetype size)
{
    // APPENDTEXT takes a length, so NUL bytes survive.
    if (size > 0)
        m_sci->SendScintilla(SB::SCI_APPENDTEXT, (unsigned long)size, const_cast<char *>(data));
}

void TSynEdit::endSetText()
{
    send(SB::SCI_SETUNDOCOLLECTION, 1);
    send(SB::SCI_EMPTYUNDOBUFFER);
    send(SB::SCI_SETSAVEPOINT);
    m_forcedModified = false;
    for (Mark &m : m_marks)
        m = Mark();
    // The first line end decides the style of new line breaks; the first line ends at the
    // first CR or LF.
    if (send(SB::SCI_GETLINECOUNT) > 1) {
        const long at = send(SB::SCI_GETLINEENDPOSITION, 0);
        if (char(send(SB::SCI_GETCHARAT, at)) == '\r')
            SetEolStyle(char(send(SB::SCI_GETCHARAT, at + 1)) == '\n' ? eolCrLf : eolCr);
        else
            SetEolStyle(eolLf);
    } else {
        SetEolStyle(eolCrLf);
    }
    send(SB::SCI_GOTOPOS, 0);
    SetReadOnly(m_setTextReadOnly);
    flushChanges();
    // The window highlights its page when painted; the rest follows from the start.
    m_styleTimer->start(0);
    emitStatus(scCaretX | scCaretY | scModified | scSelection);
}

void TSynEdit::setTextBytes(const char *data, qsizetype size)
{
    beginSetText(size);
    appendTextBytes(data, size);
    endSetText();
}

void TSynEdit::SetText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    setTextBytes(utf8.constData(), utf8.size());
}

int TSynEdit::LineCount() const { return int(send(SB::SCI_GETLINECOUNT)); }

QString TSynEdit::LineText(int line) const
{
    if (line < 1 || line > LineCount())
        return {};
    const long start = send(SB::SCI_POSITIONFROMLINE, line - 1);
    const long end = send(SB::SCI_GETLINEENDPOSITION, line - 1);
    QByteArray buf(end - start + 1, '\0');
    m_sci->SendScintilla(SB::SCI_GETTEXTRANGE, start, end, buf.data());
    buf.truncate(end - start);
    return fromBuffer(buf);
}

int TSynEdit::TextLength() const
{
    const long lines = send(SB::SCI_GETLINECOUNT);
    const long lastStart = send(SB::SCI_POSITIONFROMLINE, lines - 1);
    return int(send(SB::SCI_INDEXPOSITIONFROMLINE, lines - 1, SB::SC_LINECHARACTERINDEX_UTF16)
               + send(SB::SCI_COUNTCODEUNITS, lastStart, send(SB::SCI_GETLENGTH)));
}

TSynEolStyle TSynEdit::EolStyle() const
{
    switch (send(SB::SCI_GETEOLMODE)) {
    case SB::SC_EOL_LF: return eolLf;
    case SB::SC_EOL_CR: return eolCr;
    default: return eolCrLf;
    }
}

void TSynEdit::SetEolStyle(TSynEolStyle style)
{
    send(SB::SCI_SETEOLMODE, style == eolLf ? SB::SC_EOL_LF : style == eolCr ? SB::SC_EOL_CR : SB::SC_EOL_CRLF);
}

QString TSynEdit::LineBreak() const
{
    switch (EolStyle()) {
    case eolLf: return QStringLiteral("\n");
    case eolCr: return QStringLiteral("\r");
    case eolCrLf: break;
    }
    return QStringLiteral("\r\n");
}

namespace {

constexpr qsizetype kDefaultLoadPieceSize = 4 * 1024 * 1024;
qsizetype g_loadPieceSize = kDefaultLoadPieceSize;

// Reads the file from where it stands to its end in pieces of about g_loadPieceSize, each
// cut right after its last ASCII byte (the bytes behind it open the next piece), so that no
// UTF-8 sequence spans two pieces; a piece without any ASCII byte grows until one comes.
// onPiece(piece) may take the piece away; it returns false to stop the reading.
template <class F>
bool readPieces(QFile &f, QString &errorText, F onPiece)
{
    QByteArray cur;
    QByteArray rest;
    for (;;) {
        const qsizetype have = cur.size();
        if (cur.capacity() < have + g_loadPieceSize)
            cur.reserve(have + g_loadPieceSize);
        cur.resize(have + g_loadPieceSize);
        const qint64 n = f.read(cur.data() + have, g_loadPieceSize);
        if (n < 0) {
            errorText = f.errorString();
            return false;
        }
        cur.resize(have + n);
        if (n == 0)
            break;
        qsizetype cut = cur.size();
        while (cut > 0 && uchar(cur[cut - 1]) >= 0x80)
            --cut;
        if (cut == 0)
            continue;
        rest = cur.sliced(cut);
        cur.truncate(cut);
        if (!onPiece(cur))
            return true;
        cur.resize(0);
        cur.append(rest);
    }
    if (!cur.isEmpty())
        onPiece(cur);
    return true;
}

// UTF-8 size of Windows-1252 bytes.
qsizetype ansiUtf8Size(QByteArrayView bytes)
{
    static const auto table = [] {
        std::array<quint8, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const char c = char(i);
            t[i] = quint8(Win1252::decode(QByteArrayView(&c, 1)).toUtf8().size());
        }
        return t;
    }();
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype size = n;
    qsizetype i = 0;
    while (i < n) {
        if (n - i >= 8) {
            quint64 w;
            memcpy(&w, p + i, 8);
            if (!(w & 0x8080808080808080ULL)) {
                i += 8;
                continue;
            }
        }
        size += table[p[i]] - 1;
        ++i;
    }
    return size;
}

struct TPieceSeen {
    qsizetype size;
    size_t hash;
    bool operator==(const TPieceSeen &) const = default;
};

} // namespace

void TSynEdit::SetLoadPieceSize(qsizetype bytes) { g_loadPieceSize = bytes > 0 ? bytes : kDefaultLoadPieceSize; }

bool TSynEdit::LoadFromFile(const QString &fileName, SynUnicode::TDetected &detected, QString &errorText)
{
    // With nothing to keep (a new window) the file is read twice, judged first and then
    // handed over as it is read again: the editor's buffer is the only copy. A text that a
    // failed read must leave as it was keeps the pieces of the first read instead, and so
    // does a file of one piece (most files): read once, its copy costs little.
    const bool nothingToKeep = send(SB::SCI_GETLENGTH) == 0 && !CanUndo() && !Modified();
    const qint64 size = QFileInfo(fileName).size();
    const bool onePiece = size > 0 && size <= g_loadPieceSize;
    return loadFile(fileName, detected, errorText, !nothingToKeep || onePiece);
}

bool TSynEdit::loadFile(const QString &fileName, SynUnicode::TDetected &detected, QString &errorText,
                        bool keepPieces)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        errorText = f.errorString();
        return false;
    }
    // Nothing of the old text goes before the whole file is read and judged.
    SynUnicode::TPieceJudge judge;
    std::vector<QByteArray> kept;
    std::vector<TPieceSeen> seen;
    qsizetype total = 0;
    qsizetype ansiSize = 0;
    if (!readPieces(f, errorText, [&](QByteArray &piece) {
            judge.Add(piece);
            if (judge.Utf16Mark())
                return false;
            total += piece.size();
            ansiSize += ansiUtf8Size(piece);
            if (keepPieces)
                kept.push_back(std::move(piece));
            else
                seen.push_back({piece.size(), qHash(QByteArrayView(piece))});
            return true;
        }))
        return false;
    if (judge.Utf16Mark()) {
        // Rare, and its rule needs the whole file: read whole, decoded, set.
        kept.clear();
        QByteArray bytes;
        if (!f.seek(0) || (bytes = f.readAll(), f.error() != QFileDevice::NoError)) {
            errorText = f.errorString();
            return false;
        }
        detected = SynUnicode::DetectEncoding(bytes);
        QString text = SynUnicode::Decode(bytes, detected);
        bytes = QByteArray();
        SetText(text);
        return true;
    }
    detected = judge.Result();
    // Valid UTF-8, and plain ASCII (the same bytes in Windows-1252), go in as they are; other
    // Windows-1252 text piece by piece through its decoder.
    const bool convert = detected.encoding == seAnsi && ansiSize != total;
    const qsizetype size = convert ? ansiSize : total - (detected.hasBom ? 3 : 0);
    bool first = true;
    auto handOver = [&](QByteArray &piece) {
        if (convert) {
            const QByteArray utf8 = Win1252::decode(piece).toUtf8();
            piece = QByteArray();
            appendTextBytes(utf8.constData(), utf8.size());
        } else {
            const int skip = first && detected.hasBom ? 3 : 0;
            appendTextBytes(piece.constData() + skip, piece.size() - skip);
            piece = QByteArray();
        }
        first = false;
    };
    if (keepPieces) {
        beginSetText(size);
        for (QByteArray &piece : kept)
            handOver(piece);
        endSetText();
        return true;
    }
    if (!f.seek(0)) {
        errorText = f.errorString();
        return false;
    }
    beginSetText(size);
    size_t i = 0;
    bool same = true;
    const bool read = readPieces(f, errorText, [&](QByteArray &piece) {
        if (i >= seen.size() || seen[i] != TPieceSeen{piece.size(), qHash(QByteArrayView(piece))}) {
            same = false;
            return false;
        }
        ++i;
        handOver(piece);
        return true;
    });
    if (read && same && i == seen.size()) {
        endSetText();
        return true;
    }
    // Unreadable now, or changed since the first read: none of it stays.
    send(SB::SCI_CLEARALL);
    endSetText();
    if (!read)
        return false;
    return loadFile(fileName, detected, errorText, true);
}

QByteArray TSynEdit::ToBytes(TSynEncoding encoding, bool withBom) const
{
    if (encoding == seUTF8) {
        const long len = send(SB::SCI_GETLENGTH);
        const char *p = static_cast<const char *>(m_sci->SendScintillaPtrResult(SB::SCI_GETCHARACTERPOINTER));
        QByteArray out = withBom ? SynUnicode::Bom(seUTF8) : QByteArray();
        out.append(p, len);
        return out;
    }
    if (encoding == seAnsi) {
        // Straight from the buffer's UTF-8; ANSI has no byte-order mark.
        const long len = send(SB::SCI_GETLENGTH);
        const char *p = static_cast<const char *>(m_sci->SendScintillaPtrResult(SB::SCI_GETCHARACTERPOINTER));
        QByteArray out = Win1252::encodeUtf8(QByteArrayView(p, len));
        if (withBom)
            out.prepend(SynUnicode::Bom(seAnsi));
        return out;
    }
    return SynUnicode::Encode(Text(), encoding, withBom);
}

bool TSynEdit::CanEncodeText(TSynEncoding encoding) const
{
    return encoding != seAnsi || UnstorableChars(encoding, 1).isEmpty();
}

QString TSynEdit::TextRange(int start, int end) const
{
    const long a = bytePosOfOffset(start);
    const long b = bytePosOfOffset(end);
    if (b <= a)
        return {};
    // The gap moves out of the range; nothing is copied but the range.
    const auto *p = reinterpret_cast<const char *>(m_sci->SendScintilla(SB::SCI_GETRANGEPOINTER, a, b - a));
    return fromBuffer(QByteArrayView(p, b - a));
}

QList<char32_t> TSynEdit::UnstorableChars(TSynEncoding encoding, int max) const
{
    if (encoding != seAnsi)
        return {};
    const long len = send(SB::SCI_GETLENGTH);
    const char *p = static_cast<const char *>(m_sci->SendScintillaPtrResult(SB::SCI_GETCHARACTERPOINTER));
    return Win1252::unstorableCharsUtf8(QByteArrayView(p, len), max);
}

bool TSynEdit::SaveToFile(const QString &fileName, TSynEncoding encoding, bool withBom,
                          QString &errorText, bool *unstorable) const
{
    if (unstorable)
        *unstorable = false;
    TSaveFile f(fileName);
    bool ok = false;
    if (encoding == seUTF8 || encoding == seAnsi) {
        // Straight from the editor's buffer.
        const long len = send(SB::SCI_GETLENGTH);
        const char *p = static_cast<const char *>(m_sci->SendScintillaPtrResult(SB::SCI_GETCHARACTERPOINTER));
        const QByteArray bom = withBom ? SynUnicode::Bom(encoding) : QByteArray();
        // ANSI takes one byte per character: an in-place write reserves no more than that.
        qint64 size = len;
        if (encoding == seAnsi) {
            for (long i = 0; i < len; ++i)
                size -= (quint8(p[i]) & 0xC0) == 0x80;
        }
        ok = f.Open(bom.size() + size) && f.Write(bom);
        if (ok && encoding == seUTF8) {
            ok = f.Write(p, len);
        } else if (ok) {
            // Encoded piece by piece while the written ones go to the disk; a character
            // without an ANSI byte ends it with the old file untouched.
            constexpr qsizetype kPiece = 256 * 1024;
            QByteArray piece(kPiece, Qt::Uninitialized);
            QByteArrayView rest(p, len);
            while (ok && !rest.isEmpty()) {
                const Win1252::TEncoded r = Win1252::encodeUtf8Part(rest, piece.data(), kPiece, Win1252::uStop);
                if (r.unstorable) {
                    f.Cancel();
                    if (unstorable)
                        *unstorable = true;
                    errorText = SystemErrorText(EILSEQ);
                    return false;
                }
                ok = f.Write(piece.constData(), r.written);
                rest = rest.sliced(r.read);
            }
        }
        ok = ok && f.Commit();
    } else {
        const QByteArray bytes = ToBytes(encoding, withBom);
        ok = f.Open(bytes.size()) && f.Write(bytes) && f.Commit();
    }
    if (!ok)
        errorText = f.Reason();
    return ok;
}

// ---- caret and selection ---------------------------------------------------

TBufferCoord TSynEdit::CaretXY() const
{
    if (m_hasPopupCaret)
        return m_popupCaret;
    const long pos = send(SB::SCI_GETCURRENTPOS);
    const int vs = int(send(SB::SCI_GETSELECTIONNCARETVIRTUALSPACE, send(SB::SCI_GETMAINSELECTION)));
    return coordOf(pos, vs);
}

void TSynEdit::SetCaretXY(const TBufferCoord &pos)
{
    int vs = 0;
    const long p = posOf(pos, &vs);
    if (!(m_options & eoScrollPastEol))
        vs = 0;
    send(SB::SCI_SETEMPTYSELECTION, p);
    if (vs > 0) {
        send(SB::SCI_SETSELECTIONNCARETVIRTUALSPACE, 0, vs);
        send(SB::SCI_SETSELECTIONNANCHORVIRTUALSPACE, 0, vs);
    }
    m_hasPopupCaret = false;
    send(SB::SCI_CHOOSECARETX);
    EnsureCursorVisible();
}

void TSynEdit::SetCaretAndSelection(const TBufferCoord &caret, const TBufferCoord &blockBegin,
                                    const TBufferCoord &blockEnd)
{
    SetBlock(blockBegin, blockEnd);
    m_popupCaret = caret;
    m_hasPopupCaret = true;
}

TBufferCoord TSynEdit::BlockBegin() const
{
    const long p = send(SB::SCI_GETSELECTIONSTART);
    if (p == send(SB::SCI_GETSELECTIONEND))
        return CaretXY();
    return coordOf(p);
}

TBufferCoord TSynEdit::BlockEnd() const
{
    const long p = send(SB::SCI_GETSELECTIONEND);
    if (p == send(SB::SCI_GETSELECTIONSTART))
        return CaretXY();
    return coordOf(p);
}

void TSynEdit::SetBlock(const TBufferCoord &begin, const TBufferCoord &end)
{
    send(SB::SCI_SETSEL, posOf(begin), posOf(end));
    m_hasPopupCaret = false;
}

int TSynEdit::SelStart() const { return offsetOfBytePos(send(SB::SCI_GETSELECTIONSTART)); }

int TSynEdit::SelLength() const
{
    return offsetOfBytePos(send(SB::SCI_GETSELECTIONEND)) - SelStart();
}

void TSynEdit::SetSelStart(int offset) { Select(offset, 0); }

void TSynEdit::SetSelLength(int length) { Select(SelStart(), length); }

void TSynEdit::Select(int start, int length)
{
    send(SB::SCI_SETSEL, bytePosOfOffset(start), bytePosOfOffset(start + qMax(0, length)));
    m_hasPopupCaret = false;
}

QString TSynEdit::SelText() const
{
    const long s = send(SB::SCI_GETSELECTIONSTART);
    const long e = send(SB::SCI_GETSELECTIONEND);
    QByteArray buf(e - s + 1, '\0');
    m_sci->SendScintilla(SB::SCI_GETTEXTRANGE, s, e, buf.data());
    buf.truncate(e - s);
    return fromBuffer(buf);
}

void TSynEdit::SetSelText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // REPLACESEL stops at NUL; the target calls take a length.
    send(SB::SCI_TARGETFROMSELECTION);
    m_sci->SendScintilla(SB::SCI_REPLACETARGET, (unsigned long)utf8.size(), utf8.constData());
    send(SB::SCI_GOTOPOS, send(SB::SCI_GETTARGETEND));
    flushChanges();
}

void TSynEdit::ClearSelection()
{
    send(SB::SCI_SETEMPTYSELECTION, send(SB::SCI_GETCURRENTPOS));
}

void TSynEdit::SetSelectionMode(TSynSelectionMode mode)
{
    m_selMode = mode;
}

void TSynEdit::SelectAll() { send(SB::SCI_SELECTALL); }

QString TSynEdit::WordAtCursor() const
{
    const long p = posOf(CaretXY());
    const long s = send(SB::SCI_WORDSTARTPOSITION, p, 1);
    const long e = send(SB::SCI_WORDENDPOSITION, p, 1);
    if (e <= s)
        return {};
    QByteArray buf(e - s + 1, '\0');
    m_sci->SendScintilla(SB::SCI_GETTEXTRANGE, s, e, buf.data());
    buf.truncate(e - s);
    return fromBuffer(buf);
}

TBufferCoord TSynEdit::WordStart() const
{
    return coordOf(send(SB::SCI_WORDSTARTPOSITION, posOf(CaretXY()), 1));
}

TBufferCoord TSynEdit::WordEnd() const
{
    return coordOf(send(SB::SCI_WORDENDPOSITION, posOf(CaretXY()), 1));
}

// ---- editing ---------------------------------------------------------------

void TSynEdit::InsertText(int offset, const QString &text) { ReplaceRange(offset, 0, text); }

void TSynEdit::ReplaceRange(int start, int length, const QString &text)
{
    const long s = bytePosOfOffset(start);
    const long e = bytePosOfOffset(start + length);
    const QByteArray utf8 = text.toUtf8();
    send(SB::SCI_SETTARGETRANGE, s, e);
    m_sci->SendScintilla(SB::SCI_REPLACETARGET, (unsigned long)utf8.size(), utf8.constData());
    flushChanges();
}

bool TSynEdit::Modified() const { return m_forcedModified || m_sci->isModified(); }

void TSynEdit::SetModified(bool modified)
{
    if (modified == Modified())
        return;
    if (modified) {
        m_forcedModified = true;
    } else {
        m_forcedModified = false;
        send(SB::SCI_SETSAVEPOINT);
    }
    emitStatus(scModified);
}

bool TSynEdit::ReadOnly() const { return m_sci->isReadOnly(); }
void TSynEdit::SetReadOnly(bool readOnly) { m_sci->setReadOnly(readOnly); }

bool TSynEdit::InsertMode() const { return !send(SB::SCI_GETOVERTYPE); }

void TSynEdit::SetInsertMode(bool insert)
{
    send(SB::SCI_SETOVERTYPE, insert ? 0 : 1);
    emitStatus(scInsertMode);
}

void TSynEdit::Undo()
{
    send(SB::SCI_UNDO);
    flushChanges();
}

void TSynEdit::Redo()
{
    send(SB::SCI_REDO);
    flushChanges();
}
bool TSynEdit::CanUndo() const { return send(SB::SCI_CANUNDO); }
bool TSynEdit::CanRedo() const { return send(SB::SCI_CANREDO); }
void TSynEdit::ClearUndo() { send(SB::SCI_EMPTYUNDOBUFFER); }
void TSynEdit::BeginUndoBlock() { send(SB::SCI_BEGINUNDOACTION); }
void TSynEdit::EndUndoBlock() { send(SB::SCI_ENDUNDOACTION); }
void TSynEdit::CutToClipboard() { send(SB::SCI_CUT); }
void TSynEdit::CopyToClipboard() { send(SB::SCI_COPY); }
void TSynEdit::PasteFromClipboard() { send(SB::SCI_PASTE); }

bool TSynEdit::CanPaste() const
{
    const QMimeData *md = QApplication::clipboard()->mimeData();
    return md && md->hasText() && !ReadOnly();
}

void TSynEdit::BeginUpdate()
{
    if (m_updateLevel++ == 0)
        m_sci->setUpdatesEnabled(false);
}

void TSynEdit::EndUpdate()
{
    if (m_updateLevel == 0)
        return;
    if (--m_updateLevel == 0) {
        m_sci->setUpdatesEnabled(true);
        emitStatus(scCaretX | scCaretY | scModified | scSelection);
    }
}

// ---- commands --------------------------------------------------------------

void TSynEdit::keyPressed(QKeyEvent *event, bool &handled)
{
    const quint16 sc = SynKeys::ShortCutFromKeyEvent(event);
    if (sc == 0)
        return;
    if (OnKeyDown && OnKeyDown(sc)) {
        handled = true;
        return;
    }
    handled = HandleShortCut(sc);
}

bool TSynEdit::HandleShortCut(quint16 shortCut)
{
    const quint16 cmd = m_keyStrokes.CommandOf(shortCut);
    if (cmd == ecNone)
        return false;
    ExecuteCommand(cmd);
    return true;
}

void TSynEdit::moveCommand(quint16 command)
{
    const bool extend = command > ecSelection && command < ecSelection + 20;
    const quint16 base = extend ? quint16(command - ecSelection) : command;
    const bool rect = extend && m_selMode == smColumn;
    unsigned msg = 0;
    switch (base) {
    case ecLeft: msg = rect ? SB::SCI_CHARLEFTRECTEXTEND : extend ? SB::SCI_CHARLEFTEXTEND : SB::SCI_CHARLEFT; break;
    case ecRight: msg = rect ? SB::SCI_CHARRIGHTRECTEXTEND : extend ? SB::SCI_CHARRIGHTEXTEND : SB::SCI_CHARRIGHT; break;
    case ecUp: msg = rect ? SB::SCI_LINEUPRECTEXTEND : extend ? SB::SCI_LINEUPEXTEND : SB::SCI_LINEUP; break;
    case ecDown: msg = rect ? SB::SCI_LINEDOWNRECTEXTEND : extend ? SB::SCI_LINEDOWNEXTEND : SB::SCI_LINEDOWN; break;
    case ecWordLeft: msg = extend ? SB::SCI_WORDLEFTEXTEND : SB::SCI_WORDLEFT; break;
    case ecWordRight: msg = extend ? SB::SCI_WORDRIGHTEXTEND : SB::SCI_WORDRIGHT; break;
    case ecLineStart:
        if (m_options & eoEnhanceHomeKey)
            msg = rect ? SB::SCI_VCHOMERECTEXTEND : extend ? SB::SCI_VCHOMEEXTEND : SB::SCI_VCHOME;
        else
            msg = rect ? SB::SCI_HOMERECTEXTEND : extend ? SB::SCI_HOMEEXTEND : SB::SCI_HOME;
        break;
    case ecLineEnd: msg = rect ? SB::SCI_LINEENDRECTEXTEND : extend ? SB::SCI_LINEENDEXTEND : SB::SCI_LINEEND; break;
    case ecPageUp: msg = rect ? SB::SCI_PAGEUPRECTEXTEND : extend ? SB::SCI_PAGEUPEXTEND : SB::SCI_PAGEUP; break;
    case ecPageDown: msg = rect ? SB::SCI_PAGEDOWNRECTEXTEND : extend ? SB::SCI_PAGEDOWNEXTEND : SB::SCI_PAGEDOWN; break;
    case ecPageTop: pageTopBottom(true, extend); return;
    case ecPageBottom: pageTopBottom(false, extend); return;
    case ecEditorTop: msg = extend ? SB::SCI_DOCUMENTSTARTEXTEND : SB::SCI_DOCUMENTSTART; break;
    case ecEditorBottom: msg = extend ? SB::SCI_DOCUMENTENDEXTEND : SB::SCI_DOCUMENTEND; break;
    default: return;
    }
    // Moving the caret within a line is free: it may stand beyond the line end.
    if (!extend && (base == ecRight) && (m_options & eoScrollPastEol)) {
        const long pos = send(SB::SCI_GETCURRENTPOS);
        const long line = send(SB::SCI_LINEFROMPOSITION, pos);
        if (pos == send(SB::SCI_GETLINEENDPOSITION, line) && !SelAvail()) {
            const long vs = send(SB::SCI_GETSELECTIONNCARETVIRTUALSPACE, 0) + 1;
            send(SB::SCI_SETSELECTIONNCARETVIRTUALSPACE, 0, vs);
            send(SB::SCI_SETSELECTIONNANCHORVIRTUALSPACE, 0, vs);
            send(SB::SCI_CHOOSECARETX);
            return;
        }
    }
    send(msg);
    if (extend && m_selMode == smLine) {
        send(SB::SCI_SETSELECTIONMODE, SB::SC_SEL_LINES);
        send(SB::SCI_CANCEL);
    }
}

void TSynEdit::pageTopBottom(bool top, bool extend)
{
    const long first = send(SB::SCI_GETFIRSTVISIBLELINE);
    long visible = top ? first : first + qMax<long>(0, send(SB::SCI_LINESONSCREEN) - 1);
    long docLine = send(SB::SCI_DOCLINEFROMVISIBLE, visible);
    docLine = qMin<long>(docLine, send(SB::SCI_GETLINECOUNT) - 1);
    const TBufferCoord c = CaretXY();
    const long target = posOf({c.Char, int(docLine) + 1});
    if (extend)
        send(SB::SCI_SETSEL, send(SB::SCI_GETANCHOR), target);
    else
        send(SB::SCI_SETEMPTYSELECTION, target);
}

void TSynEdit::caseCommand(bool upper)
{
    // Our own case mapping: Scintilla's leaves letters outside ASCII alone.
    const long anchor = send(SB::SCI_GETANCHOR);
    const long caret = send(SB::SCI_GETCURRENTPOS);
    long s = qMin(anchor, caret);
    long e = qMax(anchor, caret);
    const bool hadSelection = e > s;
    if (!hadSelection) {
        s = send(SB::SCI_WORDSTARTPOSITION, caret, 1);
        e = send(SB::SCI_WORDENDPOSITION, caret, 1);
        if (e <= s)
            return;
    }
    QByteArray buf(e - s + 1, '\0');
    m_sci->SendScintilla(SB::SCI_GETTEXTRANGE, s, e, buf.data());
    buf.truncate(e - s);
    const QString text = fromBuffer(buf);
    const QByteArray changed = (upper ? text.toUpper() : text.toLower()).toUtf8();
    if (changed == buf)
        return;
    send(SB::SCI_SETTARGETRANGE, s, e);
    m_sci->SendScintilla(SB::SCI_REPLACETARGET, (unsigned long)changed.size(), changed.constData());
    const long ne = s + changed.size();
    if (hadSelection)
        send(SB::SCI_SETSEL, anchor <= caret ? s : ne, anchor <= caret ? ne : s);
    else
        send(SB::SCI_SETEMPTYSELECTION, qMin(caret, ne));
}

void TSynEdit::blockIndent(bool indent)
{
    const long sStart = send(SB::SCI_GETSELECTIONSTART);
    const long sEnd = send(SB::SCI_GETSELECTIONEND);
    const long first = send(SB::SCI_LINEFROMPOSITION, sStart);
    long last = send(SB::SCI_LINEFROMPOSITION, sEnd);
    if (last > first && sEnd == send(SB::SCI_POSITIONFROMLINE, last))
        --last;
    const long width = qMax<long>(1, send(SB::SCI_GETINDENT) ? send(SB::SCI_GETINDENT) : send(SB::SCI_GETTABWIDTH));
    send(SB::SCI_BEGINUNDOACTION);
    for (long line = first; line <= last; ++line) {
        const long cur = send(SB::SCI_GETLINEINDENTATION, line);
        send(SB::SCI_SETLINEINDENTATION, line, qMax<long>(0, indent ? cur + width : cur - width));
    }
    send(SB::SCI_ENDUNDOACTION);
}

void TSynEdit::ExecuteCommand(quint16 command)
{
    if (OnProcessCommand && OnProcessCommand(command))
        return;
    if ((command >= ecLeft && command <= ecEditorBottom)
        || (command > ecSelection && command <= ecSelEditorBottom)) {
        moveCommand(command);
        return;
    }
    if (command >= ecGotoMarker0 && command <= ecGotoMarker9) {
        GotoBookMark(command - ecGotoMarker0);
        return;
    }
    if (command >= ecSetMarker0 && command <= ecSetMarker9) {
        toggleBookMark(command - ecSetMarker0);
        return;
    }
    switch (command) {
    case ecSelWord: {
        const long caret = send(SB::SCI_GETCURRENTPOS);
        send(SB::SCI_SETSEL, send(SB::SCI_WORDSTARTPOSITION, caret, 1),
             send(SB::SCI_WORDENDPOSITION, caret, 1));
        break;
    }
    case ecSelectAll: send(SB::SCI_SELECTALL); break;
    case ecCopy: send(SB::SCI_COPY); break;
    case ecScrollUp: send(SB::SCI_LINESCROLLUP); break;
    case ecScrollDown: send(SB::SCI_LINESCROLLDOWN); break;
    case ecToggleMode:
        send(SB::SCI_EDITTOGGLEOVERTYPE);
        emitStatus(scInsertMode);
        break;
    case ecNormalSelect: SetSelectionMode(smNormal); break;
    case ecColumnSelect: SetSelectionMode(smColumn); break;
    case ecLineSelect: SetSelectionMode(smLine); break;
    case ecContextHelp: break;
    case ecDeleteLastChar: send(SB::SCI_DELETEBACK); break;
    case ecDeleteChar: send(SB::SCI_CLEAR); break;
    case ecDeleteWord: send(SB::SCI_DELWORDRIGHT); break;
    case ecDeleteLastWord: send(SB::SCI_DELWORDLEFT); break;
    case ecDeleteBOL: send(SB::SCI_DELLINELEFT); break;
    case ecDeleteEOL: send(SB::SCI_DELLINERIGHT); break;
    case ecDeleteLine: send(SB::SCI_LINEDELETE); break;
    case ecClearAll: send(SB::SCI_CLEARALL); break;
    case ecLineBreak: send(SB::SCI_NEWLINE); break;
    case ecInsertLine: {
        // A line break after the caret; the caret stays.
        const long caret = send(SB::SCI_GETCURRENTPOS);
        const QByteArray eol = LineBreak().toLatin1();
        m_sci->SendScintilla(SB::SCI_INSERTTEXT, (uintptr_t)caret, eol.constData());
        send(SB::SCI_SETEMPTYSELECTION, caret);
        break;
    }
    case ecCut: send(SB::SCI_CUT); break;
    case ecPaste: send(SB::SCI_PASTE); break;
    case ecBlockIndent: blockIndent(true); break;
    case ecBlockUnindent: blockIndent(false); break;
    case ecTab: send(SB::SCI_TAB); break;
    case ecShiftTab: send(SB::SCI_BACKTAB); break;
    case ecUpperCase: caseCommand(true); break;
    case ecLowerCase: caseCommand(false); break;
    default: break;
    }
}

// ---- bookmarks -------------------------------------------------------------

void TSynEdit::SetBookMark(int index, int x, int y)
{
    if (index < 0 || index > 9 || y < 1 || y > LineCount())
        return;
    ClearBookMark(index);
    m_marks[index].handle = int(send(SB::SCI_MARKERADD, y - 1, kMarkerBase + index));
    m_marks[index].charPos = qMax(1, x);
}

bool TSynEdit::GetBookMark(int index, int &x, int &y) const
{
    if (!IsBookmark(index))
        return false;
    y = int(send(SB::SCI_MARKERLINEFROMHANDLE, m_marks[index].handle)) + 1;
    x = m_marks[index].charPos;
    return true;
}

void TSynEdit::ClearBookMark(int index)
{
    if (index < 0 || index > 9 || m_marks[index].handle < 0)
        return;
    send(SB::SCI_MARKERDELETEHANDLE, m_marks[index].handle);
    m_marks[index] = Mark();
}

bool TSynEdit::IsBookmark(int index) const
{
    return index >= 0 && index <= 9 && m_marks[index].handle >= 0
           && send(SB::SCI_MARKERLINEFROMHANDLE, m_marks[index].handle) >= 0;
}

void TSynEdit::GotoBookMark(int index)
{
    int x = 0, y = 0;
    if (GetBookMark(index, x, y))
        SetCaretXY({x, y});
}

void TSynEdit::toggleBookMark(int index)
{
    int x = 0, y = 0;
    const TBufferCoord c = CaretXY();
    if (GetBookMark(index, x, y) && y == c.Line)
        ClearBookMark(index);
    else
        SetBookMark(index, c.Char, c.Line);
}

// ---- search ----------------------------------------------------------------

int TSynEdit::SearchReplace(const QString &search, const QString &replace, int options)
{
    if (search.isEmpty())
        return 0;
    const QByteArray needle = search.toUtf8();
    const QByteArray repl = replace.toUtf8();
    int flags = 0;
    if (options & ssoMatchCase) flags |= SB::SCFIND_MATCHCASE;
    if (options & ssoWholeWord) flags |= SB::SCFIND_WHOLEWORD;
    send(SB::SCI_SETSEARCHFLAGS, flags);
    const bool backwards = options & ssoBackwards;
    const bool replacing = options & (ssoReplace | ssoReplaceAll);
    bool replaceAll = options & ssoReplaceAll;
    long scopeStart = 0;
    long scopeEnd = send(SB::SCI_GETLENGTH);
    if (options & ssoSelectedOnly) {
        scopeStart = send(SB::SCI_GETSELECTIONSTART);
        scopeEnd = send(SB::SCI_GETSELECTIONEND);
    } else if (!(options & ssoEntireScope)) {
        if (backwards)
            scopeEnd = send(SB::SCI_GETSELECTIONSTART);
        else
            scopeStart = send(SB::SCI_GETSELECTIONEND);
    }
    int count = 0;
    bool grouped = false;
    long from = backwards ? scopeEnd : scopeStart;
    while (true) {
        if (backwards)
            send(SB::SCI_SETTARGETRANGE, from, scopeStart);
        else
            send(SB::SCI_SETTARGETRANGE, from, scopeEnd);
        const long found = m_sci->SendScintilla(SB::SCI_SEARCHINTARGET, (uintptr_t)needle.size(), needle.constData());
        if (found < 0)
            break;
        const long mEnd = send(SB::SCI_GETTARGETEND);
        if (!replacing) {
            send(SB::SCI_SETSEL, found, mEnd);
            EnsureCursorVisible();
            return 1;
        }
        TSynReplaceAction action = raReplace;
        if ((options & ssoPrompt) && !replaceAll && OnReplaceText) {
            send(SB::SCI_SETSEL, found, mEnd);
            EnsureCursorVisible();
            const TBufferCoord at = coordOf(found);
            action = OnReplaceText(search, replace, at.Line, at.Char);
            if (action == raCancel)
                break;
            send(SB::SCI_SETTARGETRANGE, found, mEnd);
        }
        if (action == raSkip) {
            from = backwards ? found : mEnd;
            if (!replaceAll && !(options & ssoReplaceAll) && !(options & ssoPrompt))
                break;
            continue;
        }
        if (action == raReplaceAll)
            replaceAll = true;
        if (!grouped) {
            send(SB::SCI_BEGINUNDOACTION);
            grouped = true;
        }
        const long newLen = m_sci->SendScintilla(SB::SCI_REPLACETARGET, (unsigned long)repl.size(), repl.constData());
        ++count;
        const long delta = newLen - (mEnd - found);
        if (backwards) {
            from = found;
        } else {
            from = found + newLen;
            scopeEnd += delta;
        }
        send(SB::SCI_SETSEL, found, found + newLen);
        if (!replaceAll && !(options & ssoPrompt))
            break;
    }
    if (grouped)
        send(SB::SCI_ENDUNDOACTION);
    return count;
}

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
    m_gutterDigits = qBound(1, digitCount, 12);
    applyGutter();
}

void TSynEdit::applyGutter()
{
    const bool numbers = m_gutterVisible && m_gutterLineNumbers;
    // At least the configured digits, more when the document has more lines.
    m_gutterShownDigits = qMax(m_gutterDigits, DecimalDigits(m_sci->lines()));
    if (numbers && m_gutterLeadingZeros) {
        m_sci->setMarginType(kLineNumberMargin, QsciScintilla::TextMarginRightJustified);
        m_sci->setMarginLineNumbers(kLineNumberMargin, false);
        fillLineNumberTexts();
    } else {
        m_sci->clearMarginText();
        m_sci->setMarginType(kLineNumberMargin, QsciScintilla::NumberMargin);
        m_sci->setMarginLineNumbers(kLineNumberMargin, numbers);
    }
    if (numbers)
        m_sci->setMarginWidth(kLineNumberMargin, QString(m_gutterShownDigits + 1, u'9'));
    else
        m_sci->setMarginWidth(kLineNumberMargin, 0);
    m_sci->setMarginWidth(kBookmarkMargin, m_gutterVisible ? 14 : 0);
}

QString TSynEdit::GutterText(int line) const
{
    if (!(m_gutterVisible && m_gutterLineNumbers) || line < 1 || line > m_sci->lines())
        return {};
    if (!m_gutterLeadingZeros)
        return QString::number(line);
    char shown[24] = {};
    if (send(SB::SCI_MARGINGETTEXT, line - 1) >= long(sizeof shown))
        return {};
    sendPtr(SB::SCI_MARGINGETTEXT, line - 1, shown);
    return QString::fromLatin1(shown);
}

void TSynEdit::fillLineNumberTexts()
{
    if (!(m_gutterVisible && m_gutterLineNumbers && m_gutterLeadingZeros))
        return;
    const int lineCount = m_sci->lines();
    const int firstShown = int(send(SB::SCI_GETFIRSTVISIBLELINE));
    const int first = int(send(SB::SCI_DOCLINEFROMVISIBLE, firstShown));
    const int last = qMin(lineCount - 1,
                          int(send(SB::SCI_DOCLINEFROMVISIBLE, firstShown + send(SB::SCI_LINESONSCREEN))) + 1);
    const int digits = qMax(m_gutterDigits, DecimalDigits(lineCount));
    for (int line = first; line <= last; ++line) {
        const QByteArray text = QByteArray::number(line + 1).rightJustified(digits, '0');
        char shown[24] = {};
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
    send(SB::SCI_SETVIRTUALSPACEOPTIONS,
         SB::SCVS_RECTANGULARSELECTION | ((options & eoScrollPastEol) ? SB::SCVS_USERACCESSIBLE : 0));
    send(SB::SCI_SETENDATLASTLINE, (options & eoScrollPastEof) ? 0 : 1);
    send(SB::SCI_SETMOUSESELECTIONRECTANGULARSWITCH, (options & eoAltSetsColumnMode) ? 1 : 0);
}

int TSynEdit::TabWidth() const { return m_sci->tabWidth(); }

void TSynEdit::SetTabWidth(int width)
{
    m_sci->setTabWidth(qMax(1, width));
    m_sci->setIndentationWidth(0);
}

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
    gutterFont.setPointSizeF(qMax(6.0, font.pointSizeF() - 2));
    m_sci->setMarginsFont(gutterFont);
    applyHighlighter();
    applyGutter();
}

void TSynEdit::SetFontColor(const QColor &color)
{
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

int TSynEdit::TopLine() const
{
    return int(send(SB::SCI_DOCLINEFROMVISIBLE, send(SB::SCI_GETFIRSTVISIBLELINE))) + 1;
}

void TSynEdit::SetTopLine(int line)
{
    send(SB::SCI_SETFIRSTVISIBLELINE, send(SB::SCI_VISIBLEFROMDOCLINE, qMax(0, line - 1)));
}

int TSynEdit::LinesInWindow() const { return int(send(SB::SCI_LINESONSCREEN)); }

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

bool TSynEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (m_scrollCaretPending && watched == m_sci->viewport()
        && (event->type() == QEvent::Resize || event->type() == QEvent::Show) && m_sci->isVisible()) {
        m_scrollCaretPending = false;
        // After the layout passes that the showing started.
        QTimer::singleShot(0, this, [this] {
            send(SB::SCI_SETXOFFSET, 0);
            send(SB::SCI_SCROLLCARET);
        });
    }
    return QWidget::eventFilter(watched, event);
}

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
        m_sci->setFont(m_font);
        m_sci->setPaper(m_color);
        m_sci->setColor(m_fontColor.isValid() ? m_fontColor : palette().color(QPalette::Text));
        return;
    }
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
    token = fromBuffer(buf);
    attrName = m_highlighter->AttributeNameOfStyle(style);
    return !attrName.isEmpty();
}

QString TSynEdit::AttributeNameAt(const TBufferCoord &pos) const
{
    QString token, name;
    GetHighlighterAttriAtRowCol(pos, token, name);
    return name;
}

// ---- underlines and view -----------------------------------------------------

namespace {
// Scintilla's indicators from 8 on belong to the container.
constexpr int kUnderlineBase = 20;
// Bytes LineStyles highlights in one go to reach a line.
constexpr long kMaxStyleAhead = 256 * 1024;

// Byte offset of every UTF-16 index of a line (and of its end).
std::vector<int> utf8Offsets(const QString &text)
{
    std::vector<int> byteOf(size_t(text.size()) + 1, 0);
    int b = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        byteOf[size_t(i)] = b;
        const char16_t u = text.at(i).unicode();
        b += u < 0x80 ? 1 : u < 0x800 ? 2 : QChar::isHighSurrogate(u) ? 4 : QChar::isLowSurrogate(u) ? 0 : 3;
    }
    byteOf[size_t(text.size())] = b;
    return byteOf;
}
} // namespace

void TSynEdit::SetUnderlineLook(int layer, TSynUnderlineKind kind, const QColor &color)
{
    const int ind = kUnderlineBase + layer;
    send(SB::SCI_INDICSETSTYLE, ind, kind == ukSquiggle ? SB::INDIC_SQUIGGLEPIXMAP : SB::INDIC_SQUIGGLELOW);
    send(SB::SCI_INDICSETFORE, ind, long(color.red() | (color.green() << 8) | (color.blue() << 16)));
}

void TSynEdit::ClearUnderlines(int layer)
{
    send(SB::SCI_SETINDICATORCURRENT, kUnderlineBase + layer);
    send(SB::SCI_INDICATORCLEARRANGE, 0, send(SB::SCI_GETLENGTH));
}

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
        const std::vector<int> byteOf = utf8Offsets(text);
        for (const auto &[start, length] : ranges) {
            const int a = qBound(0, start, int(text.size()));
            const int e = qBound(a, start + length, int(text.size()));
            if (e > a)
                want.emplace_back(lineStart + byteOf[size_t(a)], lineStart + byteOf[size_t(e)]);
        }
    }
    // The line as it is marked now: unchanged marks are left alone, since every change of
    // them repaints the line (after each key the visible lines are marked again).
    std::vector<std::pair<long, long>> have;
    for (long pos = lineStart; pos < lineEnd;) {
        long end = send(SB::SCI_INDICATOREND, ind, pos);
        if (end <= pos || end > lineEnd)
            end = lineEnd;
        if (send(SB::SCI_INDICATORVALUEAT, ind, pos) != 0)
            have.emplace_back(pos, end);
        pos = end;
    }
    const bool onLineEnd = lineEnd < send(SB::SCI_GETLENGTH) && send(SB::SCI_INDICATORVALUEAT, ind, lineEnd) != 0;
    if (have == want && !onLineEnd)
        return;
    send(SB::SCI_SETINDICATORCURRENT, ind);
    send(SB::SCI_INDICATORCLEARRANGE, lineStart, lineEnd - lineStart);
    for (const auto &[a, e] : want)
        send(SB::SCI_INDICATORFILLRANGE, a, e - a);
}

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

int TSynEdit::VisibleLineChars(int line) const
{
    if (line < 1 || line > LineCount())
        return 0;
    const long lineStart = send(SB::SCI_POSITIONFROMLINE, line - 1);
    const long lineEnd = send(SB::SCI_GETLINEENDPOSITION, line - 1);
    long limit = lineEnd;
    if (send(SB::SCI_GETWRAPMODE) == SB::SC_WRAP_NONE) {
        const long y = send(SB::SCI_POINTYFROMPOSITION, 0, lineStart);
        limit = qMin(lineEnd, send(SB::SCI_CHARPOSITIONFROMPOINT, m_sci->viewport()->width(), y) + 1);
    }
    return int(send(SB::SCI_COUNTCODEUNITS, lineStart, limit));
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
    const std::vector<int> byteOf = utf8Offsets(text);
    for (qsizetype i = 0; i < text.size(); ++i)
        styles[i] = int(send(SB::SCI_GETSTYLEAT, lineStart + byteOf[size_t(i)]));
    return styles;
}

// ---- accessibility -------------------------------------------------------------

namespace {
// Qt's boundary search (words, sentences) over the text of one line.
class TLineText : public QAccessibleTextInterface
{
public:
    explicit TLineText(const QString &text) : m_text(text) {}
    void selection(int, int *s, int *e) const override { *s = *e = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int s, int e) const override { return m_text.mid(s, e - s); }
    int characterCount() const override { return int(m_text.size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *s, int *e) const override { *s = *e = 0; return {}; }

private:
    QString m_text;
};
} // namespace

// The editor's text for screen readers. Offsets are UTF-16 units mapped through Scintilla's
// per-line index, so no call counts from the document start.
class TSynAccessibleText : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface
{
public:
    // Both bases have a text(): the widget's by role, the text interface's by range.
    using QAccessibleWidget::text;

    TSynAccessibleText(SynSciWidget *w, TSynEdit *ed)
        : QAccessibleWidget(w, QAccessible::EditableText), m_ed(ed)
    {
        ed->m_accessibleMade = true;
    }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (t == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State st = QAccessibleWidget::state();
        st.editable = !ed()->ReadOnly();
        st.readOnly = ed()->ReadOnly();
        st.multiLine = true;
        st.selectableText = true;
        return st;
    }

    void selection(int index, int *s, int *e) const override
    {
        *s = *e = 0;
        if (index == 0 && ed()->SelAvail()) {
            *s = ed()->SelStart();
            *e = ed()->SelEnd();
        }
    }
    int selectionCount() const override { return ed()->SelAvail() ? 1 : 0; }
    void addSelection(int s, int e) override { ed()->Select(s, e - s); }
    void removeSelection(int index) override
    {
        if (index == 0)
            ed()->ClearSelection();
    }
    void setSelection(int index, int s, int e) override
    {
        if (index == 0)
            ed()->Select(s, e - s);
    }
    int cursorPosition() const override { return ed()->offsetOfBytePos(ed()->send(SB::SCI_GETCURRENTPOS)); }
    void setCursorPosition(int p) override { ed()->send(SB::SCI_GOTOPOS, ed()->bytePosOfOffset(p)); }
    QString text(int s, int e) const override
    {
        const long a = ed()->bytePosOfOffset(s);
        const long b = ed()->bytePosOfOffset(e);
        if (b <= a)
            return {};
        QByteArray buf(b - a + 1, '\0');
        ed()->m_sci->SendScintilla(SB::SCI_GETTEXTRANGE, a, b, buf.data());
        buf.truncate(b - a);
        return fromBuffer(buf);
    }
    int characterCount() const override { return ed()->TextLength(); }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *s, int *e) const override
    {
        return around(offset, type, 0, s, e);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *s, int *e) const override
    {
        return around(offset, type, -1, s, e);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *s, int *e) const override
    {
        return around(offset, type, 1, s, e);
    }

    QRect characterRect(int offset) const override
    {
        const long p = ed()->bytePosOfOffset(offset);
        const int x = int(ed()->send(SB::SCI_POINTXFROMPOSITION, 0, p));
        const int y = int(ed()->send(SB::SCI_POINTYFROMPOSITION, 0, p));
        const long next = ed()->send(SB::SCI_POSITIONAFTER, p);
        int w = int(ed()->send(SB::SCI_POINTXFROMPOSITION, 0, next)) - x;
        if (w <= 0 || next == p)
            w = int(ed()->sendPtr(SB::SCI_TEXTWIDTH, SB::STYLE_DEFAULT, " "));
        const QPoint topLeft = ed()->m_sci->viewport()->mapToGlobal(QPoint(x, y));
        return QRect(topLeft, QSize(qMax(1, w), ed()->LineHeight()));
    }
    int offsetAtPoint(const QPoint &global) const override
    {
        const QPoint p = ed()->m_sci->viewport()->mapFromGlobal(global);
        const long pos = ed()->send(SB::SCI_POSITIONFROMPOINTCLOSE, (unsigned long)p.x(), p.y());
        return pos < 0 ? -1 : ed()->offsetOfBytePos(pos);
    }
    void scrollToSubstring(int s, int e) override
    {
        ed()->send(SB::SCI_SCROLLRANGE, ed()->bytePosOfOffset(e), ed()->bytePosOfOffset(s));
    }
    QString attributes(int, int *s, int *e) const override
    {
        *s = 0;
        *e = characterCount();
        return {};
    }

    void deleteText(int s, int e) override
    {
        if (!ed()->ReadOnly())
            ed()->ReplaceRange(s, e - s, QString());
    }
    void insertText(int offset, const QString &text) override
    {
        if (!ed()->ReadOnly())
            ed()->InsertText(offset, text);
    }
    void replaceText(int s, int e, const QString &text) override
    {
        if (!ed()->ReadOnly())
            ed()->ReplaceRange(s, e - s, text);
    }

private:
    TSynEdit *ed() const { return m_ed; }

    // The line of offset, its start and its length with the line end.
    void lineAt(int offset, int &line, int &start, int &length) const
    {
        line = int(ed()->send(SB::SCI_LINEFROMINDEXPOSITION, offset, SB::SC_LINECHARACTERINDEX_UTF16));
        start = int(ed()->send(SB::SCI_INDEXPOSITIONFROMLINE, line, SB::SC_LINECHARACTERINDEX_UTF16));
        const int lines = ed()->LineCount();
        const int next = line + 1 < lines
                             ? int(ed()->send(SB::SCI_INDEXPOSITIONFROMLINE, line + 1, SB::SC_LINECHARACTERINDEX_UTF16))
                             : characterCount();
        length = next - start;
    }

    // direction -1: the piece before offset's, 0: offset's, 1: the one after.
    QString around(int offset, QAccessible::TextBoundaryType type, int direction, int *s, int *e) const
    {
        *s = *e = -1;
        const int count = characterCount();
        if (type == QAccessible::NoBoundary) {
            if (direction != 0)
                return {};
            *s = 0;
            *e = count;
            return text(0, count);
        }
        if (offset == -2)
            offset = cursorPosition();
        offset = qBound(0, offset, count);
        int line, start, length;
        lineAt(offset, line, start, length);
        if (type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary) {
            if (direction < 0) {
                if (line == 0)
                    return {};
                lineAt(start - 1, line, start, length);
            } else if (direction > 0) {
                if (start + length >= count)
                    return {};
                lineAt(start + length, line, start, length);
            }
            *s = start;
            *e = start + length;
            return text(start, start + length);
        }
        // Characters, words and sentences within the line.
        const TLineText lt(text(start, start + length));
        int ls = -1, le = -1;
        const int rel = offset - start;
        const QString piece = direction < 0   ? lt.textBeforeOffset(rel, type, &ls, &le)
                              : direction > 0 ? lt.textAfterOffset(rel, type, &ls, &le)
                                              : lt.textAtOffset(rel, type, &ls, &le);
        if (ls >= 0) {
            *s = start + ls;
            *e = start + le;
        }
        return piece;
    }

    TSynEdit *m_ed;
};

namespace {
QAccessibleInterface *synAccessibleFactory(const QString &, QObject *object)
{
    // Ours for the editor widget, so QScintilla's counting interface is never made.
    if (auto *w = dynamic_cast<SynSciWidget *>(object))
        return new TSynAccessibleText(w, w->owner());
    return nullptr;
}
} // namespace

void TSynEdit::installAccessibleFactory()
{
    // Factories installed later are asked first; QScintilla installs its own with its
    // first widget, which exists by now.
    static const bool installed = [] {
        QAccessible::installFactory(synAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
