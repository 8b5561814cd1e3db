/*
 * Wraps a Scintilla control as an editor whose callers use 1-based line and character pairs or
 * UTF-16 offsets, while Scintilla counts UTF-8 bytes; posOf, coordOf, bytePosOfOffset and
 * offsetOfBytePos convert between them. The widget is also the text store of its own TSynDocument,
 * so a load or a set text comes in through BeginText, AppendText and EndText, in that order. Edits
 * are noticed just before they happen, gathered by beforeChange and reported afterwards by
 * flushChanges. Status signals pass through emitStatus, which stays silent between BeginUpdate and
 * EndUpdate.
 */
#include "platform/SynEdit.h"

#include "platform/SynSciWidget.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace SynSci;

// The document's constructor only keeps the reference to this store, so no store method runs
// before the control is set up below.
TSynEdit::TSynEdit(QWidget *parent)
    : QWidget(parent), m_sci(new SynSciWidget(this)), m_document(std::make_unique<TSynDocument>(static_cast<TSynTextStore &>(*this)))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_sci);
    setFocusProxy(m_sci);
    installAccessibleFactory();

    // Everything here that takes or returns byte positions relies on the buffer being UTF-8, as
    // does TextUtf8.
    m_sci->setUtf8(true);
    send(SB::SCI_CLEARALLCMDKEYS);
    // Matches the document's initial eolCrLf; constructing the document sends no LineEndsChanged.
    send(SB::SCI_SETEOLMODE, SB::SC_EOL_CRLF);
    // Scintilla keeps the UTF-16 start of each line only when asked to. bytePosOfOffset,
    // offsetOfBytePos and TextLength look lines up in this index.
    send(SB::SCI_ALLOCATELINECHARACTERINDEX, SB::SC_LINECHARACTERINDEX_UTF16);
    send(SB::SCI_SETCARETSTICKY, SB::SC_CARETSTICKY_OFF);
    // No highlighter yet: no idle styling (applyHighlighter).
    send(SB::SCI_SETIDLESTYLING, SB::SC_IDLESTYLING_NONE);
    m_styleTimer = new QTimer(this);
    // Restarting a running timer puts off its end, so each key typed in highlighted text begins
    // the pause anew.
    m_styleTimer->setSingleShot(true);
    connect(m_styleTimer, &QTimer::timeout, this, &TSynEdit::backgroundStyleSlice);
    // A click on a line number toggles the bookmark as a click on the marker column does.
    m_sci->setMarginSensitivity(kLineNumberMargin, true);
    m_sci->setMarginSensitivity(kBookmarkMargin, true);
    m_sci->setMarginType(kBookmarkMargin, QsciScintilla::SymbolMargin);
    // 0x3FF has bits 0 to 9 set, so this margin draws markers 0 to 9; the numbers defined below
    // must stay within the mask to appear here.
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
    // Scintilla counts lines from 0, the signal from 1: a click on the first line emits 1.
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
    // Fires when the text leaves or reaches Scintilla's save point, so undoing back to the saved
    // text is reported too.
    connect(m_sci, &QsciScintilla::modificationChanged, this, [this] { emitStatus(scModified); });
    connect(m_sci, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
        // Flushing first lets ContentChanged go out before the status signal for the same change.
        if (updated & SB::SC_UPDATE_CONTENT)
            flushChanges();
        if (updated & (SB::SC_UPDATE_SELECTION | SB::SC_UPDATE_CONTENT))
            updateAccessibleCaret();
        if (m_gutterLeadingZeros)
            fillLineNumberTexts();
        if (!(updated & (SB::SC_UPDATE_SELECTION | SB::SC_UPDATE_CONTENT)))
            return;
        // Must precede CaretXY below, which would otherwise return the stored caret instead of the
        // one that just moved.
        if (updated & SB::SC_UPDATE_SELECTION)
            m_hasPopupCaret = false;
        const TBufferCoord c = CaretXY();
        int changes = scSelection;
        if (c.Char != m_lastCaret.Char) changes |= scCaretX;
        if (c.Line != m_lastCaret.Line) changes |= scCaretY;
        // Remembered even while emitStatus is silent, so the next comparison starts from the real
        // caret.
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

// Changes reported during an update block are dropped, not collected; EndUpdate sends a fixed set
// of flags in their place.
void TSynEdit::emitStatus(int changes)
{
    if (m_updateLevel == 0)
        emit StatusChanged(changes);
}

void TSynEdit::beforeChange(int type, long bytePos, const char *, long length)
{
    // Position and length describe the buffer as it is before the change, so they are recorded now
    // and not in flushChanges.
    recordAccessibleChange(type, bytePos, length);
    m_changePending = true;
    // The background highlighting waits while the user types where it has been (each key
    // would send it over the rest of the document again); typing ahead of it (at the end of a
    // document still being highlighted) changes nothing it has done, and it goes on.
    if (bytePos < send(SB::SCI_GETENDSTYLED))
        m_styleTimer->start(kStylePauseAfterEdit);
    // The buffer still holds the old text here, so the flush is posted to the event loop. Several
    // notices share one posted call; if a direct flushChanges comes first, the posted one finds
    // nothing pending and returns.
    if (!m_flushQueued) {
        m_flushQueued = true;
        QMetaObject::invokeMethod(this, [this] { flushChanges(); }, Qt::QueuedConnection);
    }
}

QString TSynEdit::textOfBytes(long bytePos, long length) const
{
    // The pointer leads into Scintilla's own buffer and holds only until the next change, so the
    // bytes are decoded at once.
    const auto *p = reinterpret_cast<const char *>(m_sci->SendScintilla(SB::SCI_GETRANGEPOINTER, bytePos, length));
    return p ? SynUnicode::DecodeUtf8(QByteArrayView(p, length)) : QString();
}

// After the change: the gutter, the content signal and the screen reader's events.
void TSynEdit::flushChanges()
{
    m_flushQueued = false;
    if (!m_changePending)
        return;
    // Cleared before the signal, so that a slot which edits the text gets a flush of its own.
    m_changePending = false;
    // The gutter is laid out again only when its width in digits changes: with m_gutterDigits 2
    // and 2 shown, a line count that needs 3 digits makes the maximum 3 and calls applyGutter.
    if (qMax(m_gutterDigits, DecimalDigits(m_sci->lines())) != m_gutterShownDigits)
        applyGutter();
    emit ContentChanged();
    sendAccessibleChanges();
}

// ---- positions -------------------------------------------------------------

long TSynEdit::posOf(const TBufferCoord &pos, int *virtualSpace) const
{
    const int lines = int(send(SB::SCI_GETLINECOUNT));
    // A line outside the document is clamped to the first or last one, and a Char below 1 counts
    // as 1.
    const int line = qBound(1, pos.Line, lines) - 1;
    const long start = send(SB::SCI_POSITIONFROMLINE, line);
    const long end = send(SB::SCI_GETLINEENDPOSITION, line);
    const long lineUnits = send(SB::SCI_COUNTCODEUNITS, start, end);
    const long wanted = qMax(0, pos.Char - 1);
    // On a line "abc", Char 6 wants 5 units where 3 exist: the result is the line end with 2
    // columns of virtual space. A caller that passes no pointer loses that excess.
    if (virtualSpace)
        *virtualSpace = wanted > lineUnits ? int(wanted - lineUnits) : 0;
    // Counting further would run into the line break and the next line.
    if (wanted >= lineUnits)
        return end;
    return send(SB::SCI_POSITIONRELATIVECODEUNITS, start, wanted);
}

TBufferCoord TSynEdit::coordOf(long bytePos, int virtualSpace) const
{
    const long line = send(SB::SCI_LINEFROMPOSITION, bytePos);
    const long start = send(SB::SCI_POSITIONFROMLINE, line);
    // Counts UTF-16 units, not bytes: after "aé", 3 bytes into the line, the count is 2 and Char
    // is 3.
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
    // The reverse of bytePosOfOffset: the line's start index plus the units between the line start
    // and the position.
    const long line = send(SB::SCI_LINEFROMPOSITION, bytePos);
    const long lineIndex = send(SB::SCI_INDEXPOSITIONFROMLINE, line, SB::SC_LINECHARACTERINDEX_UTF16);
    const long start = send(SB::SCI_POSITIONFROMLINE, line);
    return int(lineIndex + send(SB::SCI_COUNTCODEUNITS, start, bytePos));
}

QPoint TSynEdit::RowColumnToPixels(const TBufferCoord &pos) const
{
    // Virtual space is not asked for, so a column past the line end gives the point of the line
    // end.
    const long bytePos = posOf(pos);
    const QPoint inView(int(send(SB::SCI_POINTXFROMPOSITION, 0, bytePos)),
                        int(send(SB::SCI_POINTYFROMPOSITION, 0, bytePos)));
    // Scintilla's points are relative to the viewport; the result is in the coordinates of the
    // control around it.
    return m_sci->viewport()->mapTo(m_sci, inView);
}

int TSynEdit::LineHeight() const { return int(send(SB::SCI_TEXTHEIGHT, 0)); }

TBufferCoord TSynEdit::CharIndexToRowCol(int offset) const { return coordOf(bytePosOfOffset(offset)); }

// A column past the line end gives the offset of the line end.
int TSynEdit::RowColToCharIndex(const TBufferCoord &pos) const { return offsetOfBytePos(posOf(pos)); }

// ---- text ------------------------------------------------------------------

QString TSynEdit::Text() const { return SynUnicode::DecodeUtf8(TextUtf8()); }

QByteArrayView TSynEdit::TextUtf8() const
{
    const long len = send(SB::SCI_GETLENGTH);
    // Scintilla closes the gap in its buffer for this call, so the text is one block and no copy
    // is made; after an edit in the middle that means moving bytes.
    const char *p = static_cast<const char *>(m_sci->SendScintillaPtrResult(SB::SCI_GETCHARACTERPOINTER));
    return QByteArrayView(p, len);
}

// TSynDocument::Load asks this to decide whether a long file may replace the text while it is read
// a second time. Undo steps and the forced flag therefore count as something to lose, even when
// the text is empty.
bool TSynEdit::HoldsNothing() const
{
    // A conversion of an empty text keeps nothing a read would lose (the form stays on failure).
    return send(SB::SCI_GETLENGTH) == 0 && !CanUndo() && !m_forcedModified && !m_sci->isModified();
}

void TSynEdit::BeginText(qsizetype size)
{
    // Scintilla ignores changes to a read-only text, so the state is lifted here and put back by
    // EndText. Each BeginText needs its EndText or DropText, or the text stays writable and
    // without undo.
    m_setTextReadOnly = ReadOnly();
    SetReadOnly(false);
    // Switched off before the clearing, so that neither the old text nor the arriving pieces are
    // kept as undo steps.
    send(SB::SCI_SETUNDOCOLLECTION, 0);
    send(SB::SCI_CLEARALL);
    // One allocation instead of the buffer's doubling, with room to spare: Scintilla
    // reallocates (a second whole copy, briefly both alive) whenever its gap is not larger
    // than what goes in, and the first edit, the character pointer (a NUL after the text)
    // and the meta tag change after opening all need a little room. The spare room stays
    // untouched memory until the gap moves through it.
    const qsizetype spare = std::max<qsizetype>(64 * 1024, size / 64);
    // The spare room is 64 KiB for texts up to 4 MiB and a 64th of the size above that: 64 MiB
    // gets 1 MiB.
    send(SB::SCI_ALLOCATE, (unsigned long)(size + spare));
}

void TSynEdit::AppendText(QByteArrayView utf8)
{
    // APPENDTEXT takes a length, so NUL bytes survive.
    if (!utf8.isEmpty())
        m_sci->SendScintilla(SB::SCI_APPENDTEXT, (unsigned long)utf8.size(), utf8.data());
}

void TSynEdit::EndText()
{
    send(SB::SCI_SETUNDOCOLLECTION, 1);
    send(SB::SCI_EMPTYUNDOBUFFER);
    // The new text counts as unmodified from here; the forced flag is cleared with it, since
    // Modified looks at both.
    send(SB::SCI_SETSAVEPOINT);
    m_forcedModified = false;
    for (Mark &m : m_marks)
        m = Mark();
    send(SB::SCI_GOTOPOS, 0);
    SetReadOnly(m_setTextReadOnly);
    // Clearing and appending left a change pending; reporting it here means listeners see the
    // complete text, before this call returns.
    flushChanges();
    // The window highlights its page when painted; the rest follows from the start.
    m_styleTimer->start(0);
    emitStatus(scCaretX | scCaretY | scModified | scSelection);
}

void TSynEdit::DropText()
{
    // Has to come before EndText, which may make the text read-only again and so block the
    // clearing. EndText then restores undo and the save point for the empty text.
    send(SB::SCI_CLEARALL);
    EndText();
}

// Modified also depends on the document's FormChanged, so a conversion can change it without any
// edit.
void TSynEdit::FormConverted() { emitStatus(scModified); }

void TSynEdit::LineEndsChanged(TSynEolStyle style)
{
    send(SB::SCI_SETEOLMODE, style == eolLf ? SB::SC_EOL_LF : style == eolCr ? SB::SC_EOL_CR : SB::SC_EOL_CRLF);
}

void TSynEdit::setTextBytes(const char *data, qsizetype size)
{
    BeginText(size);
    AppendText(QByteArrayView(data, size));
    EndText();
    // Reads the first line end from the store, so it must follow the last piece. It sets the saved
    // style as well, so the new text does not count as converted.
    m_document->TakeLineEnds();
}

void TSynEdit::SetText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    setTextBytes(utf8.constData(), utf8.size());
}

bool TSynEdit::LoadFromFile(const QString &fileName, SynUnicode::TDetected &detected, QString &errorText)
{
    // No declared encoding is passed, so a file of ASCII bytes alone takes the document's present
    // encoding if that is ANSI or UTF-8, else ANSI. On failure detected is left untouched.
    if (!m_document->Load(fileName, errorText))
        return false;
    detected = m_document->Detected();
    return true;
}

int TSynEdit::LineCount() const { return int(send(SB::SCI_GETLINECOUNT)); }

QString TSynEdit::LineText(int line) const
{
    if (line < 1 || line > LineCount())
        return {};
    const long start = send(SB::SCI_POSITIONFROMLINE, line - 1);
    const long end = send(SB::SCI_GETLINEENDPOSITION, line - 1);
    // GETTEXTRANGE writes a NUL after the text, hence one byte more, cut off again below; "abc"
    // needs 4.
    QByteArray buf(end - start + 1, '\0');
    m_sci->SendScintilla(SB::SCI_GETTEXTRANGE, start, end, buf.data());
    buf.truncate(end - start);
    return SynUnicode::DecodeUtf8(buf);
}

int TSynEdit::TextLength() const
{
    const long lines = send(SB::SCI_GETLINECOUNT);
    const long lastStart = send(SB::SCI_POSITIONFROMLINE, lines - 1);
    // The start index of the last line plus the units in it, so the whole text is not counted:
    // "ab\r\ncd" gives 4 + 2 = 6.
    return int(send(SB::SCI_INDEXPOSITIONFROMLINE, lines - 1, SB::SC_LINECHARACTERINDEX_UTF16)
               + send(SB::SCI_COUNTCODEUNITS, lastStart, send(SB::SCI_GETLENGTH)));
}

TSynEolStyle TSynEdit::EolStyle() const { return m_document->EolStyle(); }

void TSynEdit::SetEolStyle(TSynEolStyle style) { m_document->SetEolStyle(style); }

QString TSynEdit::LineBreak() const
{
    switch (EolStyle()) {
    case eolLf: return QStringLiteral("\n");
    case eolCr: return QStringLiteral("\r");
    case eolCrLf: break;
    }
    return QStringLiteral("\r\n");
}

QString TSynEdit::TextRange(int start, int end) const
{
    const long a = bytePosOfOffset(start);
    const long b = bytePosOfOffset(end);
    // Covers an empty or reversed range, and one that lies wholly behind the end, where both
    // offsets are clamped to the same position.
    if (b <= a)
        return {};
    // The gap moves out of the range; nothing is copied but the range.
    const auto *p = reinterpret_cast<const char *>(m_sci->SendScintilla(SB::SCI_GETRANGEPOINTER, a, b - a));
    return SynUnicode::DecodeUtf8(QByteArrayView(p, b - a));
}

// ---- caret and selection ---------------------------------------------------

TBufferCoord TSynEdit::CaretXY() const
{
    // Scintilla's caret sits at one end of the selection; a caret set apart from it by
    // SetCaretAndSelection is kept here and takes precedence.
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
    // Without eoScrollPastEol the excess is dropped: on "abc", Char 6 puts the caret at Char 4.
    // With it, 2 columns of virtual space remain and CaretXY returns 6 again.
    if (!(m_options & eoScrollPastEol))
        vs = 0;
    send(SB::SCI_SETEMPTYSELECTION, p);
    if (vs > 0) {
        send(SB::SCI_SETSELECTIONNCARETVIRTUALSPACE, 0, vs);
        // Caret and anchor need the same virtual space, or the columns between them would be
        // selected.
        send(SB::SCI_SETSELECTIONNANCHORVIRTUALSPACE, 0, vs);
    }
    m_hasPopupCaret = false;
    // Makes this column the one that moving up and down aims for.
    send(SB::SCI_CHOOSECARETX);
    EnsureCursorVisible();
}

void TSynEdit::SetCaretAndSelection(const TBufferCoord &caret, const TBufferCoord &blockBegin,
                                    const TBufferCoord &blockEnd)
{
    // Must come first, because SetBlock clears m_hasPopupCaret.
    SetBlock(blockBegin, blockEnd);
    m_popupCaret = caret;
    m_hasPopupCaret = true;
}

TBufferCoord TSynEdit::BlockBegin() const
{
    const long p = send(SB::SCI_GETSELECTIONSTART);
    // With nothing selected the caret is returned, which keeps its virtual space; coordOf(p) alone
    // would lose it.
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
    // The first position becomes the anchor and the second the caret, so a begin behind the end
    // leaves the caret in front.
    send(SB::SCI_SETSEL, posOf(begin), posOf(end));
    m_hasPopupCaret = false;
}

int TSynEdit::SelStart() const { return offsetOfBytePos(send(SB::SCI_GETSELECTIONSTART)); }

int TSynEdit::SelLength() const
{
    return offsetOfBytePos(send(SB::SCI_GETSELECTIONEND)) - SelStart();
}

// Collapses the selection, so the start has to be set before the length.
void TSynEdit::SetSelStart(int offset) { Select(offset, 0); }

void TSynEdit::SetSelLength(int length) { Select(SelStart(), length); }

void TSynEdit::Select(int start, int length)
{
    // A negative length counts as 0, and an end behind the text is clamped by bytePosOfOffset.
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
    return SynUnicode::DecodeUtf8(buf);
}

void TSynEdit::SetSelText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // REPLACESEL stops at NUL; the target calls take a length.
    send(SB::SCI_TARGETFROMSELECTION);
    m_sci->SendScintilla(SB::SCI_REPLACETARGET, (unsigned long)utf8.size(), utf8.constData());
    // After the replacement the target spans the new text, so the caret lands right behind it.
    send(SB::SCI_GOTOPOS, send(SB::SCI_GETTARGETEND));
    flushChanges();
}

void TSynEdit::ClearSelection()
{
    // Only the selection goes, not its text; the caret stays where it is.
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
    // The 1 restricts the search to word characters, so a caret that touches no word gives equal
    // ends and an empty result.
    const long s = send(SB::SCI_WORDSTARTPOSITION, p, 1);
    const long e = send(SB::SCI_WORDENDPOSITION, p, 1);
    if (e <= s)
        return {};
    QByteArray buf(e - s + 1, '\0');
    m_sci->SendScintilla(SB::SCI_GETTEXTRANGE, s, e, buf.data());
    buf.truncate(e - s);
    return SynUnicode::DecodeUtf8(buf);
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
    // Both ends are converted before the text changes, since the offsets refer to the old text.
    // The target is used instead of the selection, so the caret is not sent to the new text as
    // SetSelText does.
    const long s = bytePosOfOffset(start);
    const long e = bytePosOfOffset(start + length);
    const QByteArray utf8 = text.toUtf8();
    send(SB::SCI_SETTARGETRANGE, s, e);
    m_sci->SendScintilla(SB::SCI_REPLACETARGET, (unsigned long)utf8.size(), utf8.constData());
    flushChanges();
}

// Undo can take back only the second of these; the forced flag and a changed form stay until they
// are cleared or converted back.
bool TSynEdit::Modified() const { return m_forcedModified || m_sci->isModified() || m_document->FormChanged(); }

void TSynEdit::SetModified(bool modified)
{
    // A text already modified by edits does not get the forced flag, so undoing those edits can
    // still make it unmodified.
    if (modified == Modified())
        return;
    if (modified) {
        // A text that is nobody's file yet (the output of a command): no undo brings it back
        // to a saved state, until it is saved.
        m_forcedModified = true;
    } else {
        m_forcedModified = false;
        send(SB::SCI_SETSAVEPOINT);
        // All three sources of Modified have to be reset, or it would go on returning true.
        m_document->TakeSavedForm();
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
    // Reports the change before returning, not with the call posted by beforeChange.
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
// Blocks may nest, and each needs its EndUndoBlock; until the outermost one ends, further edits
// join the same undo step.
void TSynEdit::BeginUndoBlock() { send(SB::SCI_BEGINUNDOACTION); }
void TSynEdit::EndUndoBlock() { send(SB::SCI_ENDUNDOACTION); }
// Cutting and pasting do not flush themselves; the change is reported by the posted flush or the
// next update notice.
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
    // Only the outermost call switches painting off; inner ones just count.
    if (m_updateLevel++ == 0)
        m_sci->setUpdatesEnabled(false);
}

void TSynEdit::EndUpdate()
{
    // A surplus call is ignored: a negative level would keep emitStatus silent.
    if (m_updateLevel == 0)
        return;
    if (--m_updateLevel == 0) {
        m_sci->setUpdatesEnabled(true);
        // Sent after the level is back at 0, or emitStatus would drop it. What changed in between
        // was not recorded, so all four flags go out.
        emitStatus(scCaretX | scCaretY | scModified | scSelection);
    }
}

