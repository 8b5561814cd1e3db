/*
 * Keeps screen readers in step with the editor along two paths. Changes to the document are queued
 * by recordAccessibleChange, and sendAccessibleChanges later sends them in order, followed by the
 * caret. Questions come the other way: synAccessibleFactory gives Qt a TSynAccessibleText for the
 * editor widget, which holds no text and asks Scintilla each time. Both paths speak UTF-16 offsets
 * while Scintilla counts UTF-8 bytes, so offsetOfBytePos and bytePosOfOffset convert at the
 * border. Recording has to happen before a change is applied, because offsets and deleted text are
 * read from the document as it stands.
 */
#include "platform/SynEdit.h"

#include "platform/SynSciWidget.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <vector>

// Screen readers: the editor's own accessible text (QScintilla's would count characters
// from the document start for every call) and the change events it sends.

namespace {
// Shared by all editors in the process. Null means events go to Qt; a sink that is set also makes
// accessibleListening() true for every editor.
void (*accessibleSink)(QAccessibleEvent *) = nullptr;

// Callers build the event on their stack, so a sink may use the pointer only until it returns.
void sendAccessible(QAccessibleEvent *ev)
{
    if (accessibleSink)
        accessibleSink(ev);
    else
        QAccessible::updateAccessibility(ev);
}
} // namespace

void TSynEdit::SetAccessibleEventSink(void (*sink)(QAccessibleEvent *)) { accessibleSink = sink; }

// Only SC_MOD_BEFOREINSERT is told apart; whatever else arrives is taken as a deletion, so its
// bytes must still be in the document when this runs.
void TSynEdit::recordAccessibleChange(int type, long bytePos, long length)
{
    if (!accessibleListening() || length <= 0)
        return;
    // Must come before the new entry is pushed: completeInsertEvent() looks at the last entry
    // only, and the coming change may move or remove the bytes of the previous insertion.
    completeInsertEvent();
    // Offsets from the per-line UTF-16 index, before the change moves them.
    const int offset = offsetOfBytePos(bytePos);
    if (type & SB::SC_MOD_BEFOREINSERT) {
        // The notice carries no text: it is read once it is in the document.
        m_accessibleEvents.push_back({true, offset, QString(), bytePos, length});
    } else {
        // A pending length of 0 marks the text as final, so completeInsertEvent() leaves this
        // entry alone.
        m_accessibleEvents.push_back({false, offset, textOfBytes(bytePos, length), 0, 0});
    }
}

// Fills in the text of the last queued insertion. Inserting "ä" at byte 10 is queued as position
// 10, length 2 without text; here those two bytes are read back as one UTF-16 unit.
void TSynEdit::completeInsertEvent()
{
    // Called before the next change and at the flush: nothing has moved the insertion since.
    if (m_accessibleEvents.empty())
        return;
    TextEvent &e = m_accessibleEvents.back();
    if (e.inserted && e.pendingLength > 0) {
        e.text = textOfBytes(e.bytePos, e.pendingLength);
        // Makes a second call harmless: the text is not read again once the document has moved on.
        e.pendingLength = 0;
    }
}

void TSynEdit::sendAccessibleChanges()
{
    completeInsertEvent();
    std::vector<TextEvent> events;
    // The queue is emptied before any event goes out, so a change recorded while a listener reacts
    // lands in a fresh queue and cannot disturb the loop below.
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
    // The caret goes last, when the listener already knows the text that its offset refers to.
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
        // No real offset equals -1, so the first call after listening starts again sends the caret
        // even if it has not moved.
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

namespace {
// Qt's boundary search (words, sentences) over the text of one line.
class TLineText : public QAccessibleTextInterface
{
public:
    // Qt's default boundary searches are built on text() and characterCount(), so those two carry
    // the real data. The other overrides are fillers for pure virtual methods.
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

    // The editor is held as a bare pointer and not owned. Setting m_accessibleMade makes
    // accessibleListening() true, so change events flow once somebody has asked for this
    // interface.
    TSynAccessibleText(SynSciWidget *w, TSynEdit *ed)
        : QAccessibleWidget(w, QAccessible::EditableText), m_ed(ed)
    {
        ed->m_accessibleMade = true;
    }

    // With several bases, each interface lies at its own address inside the object. The casts must
    // therefore happen before the result becomes a void pointer.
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
    // Select takes a start and a length, so offsets 5 to 9 become Select(5, 4).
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
    // An empty or reversed range gives an empty string.
    QString text(int s, int e) const override
    {
        const long a = ed()->bytePosOfOffset(s);
        const long b = ed()->bytePosOfOffset(e);
        if (b <= a)
            return {};
        // One byte more than the range, because SCI_GETTEXTRANGE also writes a closing NUL; it is
        // cut off before decoding.
        QByteArray buf(b - a + 1, '\0');
        ed()->m_sci->SendScintilla(SB::SCI_GETTEXTRANGE, a, b, buf.data());
        buf.truncate(b - a);
        return SynUnicode::DecodeUtf8(buf);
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
        // Steps over a whole character, however many bytes it has in UTF-8.
        const long next = ed()->send(SB::SCI_POSITIONAFTER, p);
        int w = int(ed()->send(SB::SCI_POINTXFROMPOSITION, 0, next)) - x;
        // At a line end the next position is on another line, usually further left, and at the
        // document end there is none. Both cases get the width of a space.
        if (w <= 0 || next == p)
            w = int(ed()->sendPtr(SB::SCI_TEXTWIDTH, SB::STYLE_DEFAULT, " "));
        // Scintilla's coordinates are relative to the viewport, while accessibility clients expect
        // screen coordinates.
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
        // The second argument is the position Scintilla favours when the range does not fit the
        // window, so the start is passed last.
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
        // These index messages need the document's UTF-16 line index to be allocated.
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
        // Without a boundary the whole text is one piece, so nothing lies before or after it.
        if (type == QAccessible::NoBoundary) {
            if (direction != 0)
                return {};
            *s = 0;
            *e = count;
            return text(0, count);
        }
        // By accessibility convention -2 stands for the caret.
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
        // Only this line is searched, which keeps the cost independent of the document size; a
        // word before the first one of a line is not looked for in the line above.
        int ls = -1, le = -1;
        const int rel = offset - start;
        const QString piece = direction < 0   ? lt.textBeforeOffset(rel, type, &ls, &le)
                              : direction > 0 ? lt.textAfterOffset(rel, type, &ls, &le)
                                              : lt.textAtOffset(rel, type, &ls, &le);
        // A negative start means nothing was found, and both results stay -1. Otherwise they are
        // shifted by the line start: a word at 4 to 9 in a line starting at 100 becomes 104 to
        // 109.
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
    // Null lets Qt go on to the next factory for objects that are not editor widgets.
    return nullptr;
}
} // namespace

void TSynEdit::installAccessibleFactory()
{
    // Factories installed later are asked first; QScintilla installs its own with its
    // first widget, which exists by now.
    static const bool installed = [] {
        // Runs once per process through the static initialiser, however many editors call this.
        QAccessible::installFactory(synAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
