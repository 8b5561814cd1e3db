/*
 * Turns key presses and command numbers into Scintilla messages. A key becomes a shortcut code,
 * m_keyStrokes gives its command, and ExecuteCommand carries it out. OnKeyDown and
 * OnProcessCommand can each take the request over before the editor acts on it. ExecuteCommand
 * hands caret moves and bookmarks on by number range and deals with the rest in a switch.
 * Bookmarks are kept in m_marks as Scintilla marker handles, so their lines follow edits, while
 * their columns are plain stored numbers.
 */
#include "platform/SynEdit.h"

#include "platform/SynSciWidget.h"

// The editor commands of the key table, and the bookmarks.

using namespace SynSci;

// ---- commands --------------------------------------------------------------

void TSynEdit::keyPressed(QKeyEvent *event, bool &handled)
{
    const quint16 sc = SynKeys::ShortCutFromKeyEvent(event);
    // The key has no shortcut code, so handled keeps the value the caller gave it.
    if (sc == 0)
        return;
    if (OnKeyDown && OnKeyDown(sc)) {
        handled = true;
        return;
    }
    handled = HandleShortCut(sc);
}

// True means a command is bound to the key, even if running it changed nothing, so the key counts
// as used.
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
    // A selecting command is its plain counterpart plus ecSelection. Subtracting that lets both
    // share one switch, with extend choosing the message.
    const bool extend = command > ecSelection && command < ecSelection + 20;
    const quint16 base = extend ? quint16(command - ecSelection) : command;
    const bool rect = extend && m_selMode == smColumn;
    unsigned msg = 0;
    switch (base) {
    case ecLeft: msg = rect ? SB::SCI_CHARLEFTRECTEXTEND : extend ? SB::SCI_CHARLEFTEXTEND : SB::SCI_CHARLEFT; break;
    case ecRight: msg = rect ? SB::SCI_CHARRIGHTRECTEXTEND : extend ? SB::SCI_CHARRIGHTEXTEND : SB::SCI_CHARRIGHT; break;
    case ecUp: msg = rect ? SB::SCI_LINEUPRECTEXTEND : extend ? SB::SCI_LINEUPEXTEND : SB::SCI_LINEUP; break;
    case ecDown: msg = rect ? SB::SCI_LINEDOWNRECTEXTEND : extend ? SB::SCI_LINEDOWNEXTEND : SB::SCI_LINEDOWN; break;
    // Scintilla has no rectangular form of the word moves, so column mode uses the ordinary
    // extending one here, as it does for the document's start and end.
    case ecWordLeft: msg = extend ? SB::SCI_WORDLEFTEXTEND : SB::SCI_WORDLEFT; break;
    case ecWordRight: msg = extend ? SB::SCI_WORDRIGHTEXTEND : SB::SCI_WORDRIGHT; break;
    case ecLineStart:
        // The VCHOME messages stop at the first non-blank character and go to the line start if
        // the caret is already there; the HOME messages go straight to the line start.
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
        // Only an empty selection at the line end steps into virtual space; there SCI_CHARRIGHT
        // would go to the next line. Elsewhere the ordinary message below does the move.
        if (pos == send(SB::SCI_GETLINEENDPOSITION, line) && !SelAvail()) {
            const long vs = send(SB::SCI_GETSELECTIONNCARETVIRTUALSPACE, 0) + 1;
            // Caret and anchor get the same value, so the selection stays empty.
            send(SB::SCI_SETSELECTIONNCARETVIRTUALSPACE, 0, vs);
            send(SB::SCI_SETSELECTIONNANCHORVIRTUALSPACE, 0, vs);
            // Remembers the new x position, so that a following move up or down starts from this
            // column.
            send(SB::SCI_CHOOSECARETX);
            return;
        }
    }
    send(msg);
    // Line mode widens the fresh selection to whole lines. The mode is sticky and would make plain
    // caret moves extend too, so SCI_CANCEL ends it at once.
    if (extend && m_selMode == smLine) {
        send(SB::SCI_SETSELECTIONMODE, SB::SC_SEL_LINES);
        send(SB::SCI_CANCEL);
    }
}

void TSynEdit::pageTopBottom(bool top, bool extend)
{
    const long first = send(SB::SCI_GETFIRSTVISIBLELINE);
    long visible = top ? first : first + qMax<long>(0, send(SB::SCI_LINESONSCREEN) - 1);
    // Folding and wrapping make visible lines differ from document lines, hence the conversion.
    // The result is then limited to the last line, since a short document can end above the
    // window's bottom.
    long docLine = send(SB::SCI_DOCLINEFROMVISIBLE, visible);
    docLine = qMin<long>(docLine, send(SB::SCI_GETLINECOUNT) - 1);
    const TBufferCoord c = CaretXY();
    // Keeps the caret's column; the line goes from Scintilla's 0-based count to the 1-based one of
    // TBufferCoord.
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
    // Without a selection the word at the caret is changed; if the caret touches no word, nothing
    // happens.
    if (!hadSelection) {
        s = send(SB::SCI_WORDSTARTPOSITION, caret, 1);
        e = send(SB::SCI_WORDENDPOSITION, caret, 1);
        if (e <= s)
            return;
    }
    QByteArray buf(e - s + 1, '\0');
    m_sci->SendScintilla(SB::SCI_GETTEXTRANGE, s, e, buf.data());
    buf.truncate(e - s);
    const QString text = SynUnicode::DecodeUtf8(buf);
    const QByteArray changed = (upper ? text.toUpper() : text.toLower()).toUtf8();
    // Text already in the wanted case is not written back, so no undo step arises.
    if (changed == buf)
        return;
    send(SB::SCI_SETTARGETRANGE, s, e);
    m_sci->SendScintilla(SB::SCI_REPLACETARGET, (unsigned long)changed.size(), changed.constData());
    // The length in bytes can change with the case: "ı" takes two bytes, its capital "I" one. The
    // new end therefore comes from the converted text.
    const long ne = s + changed.size();
    // Keeps the direction of the selection: with anchor 12 and caret 5, the anchor goes to the new
    // end and the caret to the start. Without a selection the caret stays, but not beyond a word
    // that has shrunk.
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
    // An indent of 0 means that Scintilla uses the tab width; at least 1 keeps the command from
    // doing nothing.
    const long width = qMax<long>(1, send(SB::SCI_GETINDENT) ? send(SB::SCI_GETINDENT) : send(SB::SCI_GETTABWIDTH));
    // One undo takes back the change of all lines together.
    send(SB::SCI_BEGINUNDOACTION);
    for (long line = first; line <= last; ++line) {
        const long cur = send(SB::SCI_GETLINEINDENTATION, line);
        // Unindenting stops at the margin: an indentation of 2 with width 4 gives 0, not -2.
        send(SB::SCI_SETLINEINDENTATION, line, qMax<long>(0, indent ? cur + width : cur - width));
    }
    send(SB::SCI_ENDUNDOACTION);
}

void TSynEdit::ExecuteCommand(quint16 command)
{
    if (OnProcessCommand && OnProcessCommand(command))
        return;
    // The tests rely on the numeric order of the command constants. A number in these ranges that
    // moveCommand does not know is ignored there.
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
    // With no word at the caret, both positions equal the caret and the selection becomes empty.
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
        // Scintilla has switched the mode already; this reports the change.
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
        // Also drops a selection that existed before the command.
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
    // The old marker has to go first: once its handle is overwritten, it could no longer be
    // removed.
    ClearBookMark(index);
    // The handle, not the line number, is kept, since Scintilla moves the marker as lines are
    // added or removed above it.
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
    // A default Mark must have a negative handle, as that is what marks a slot as free.
    m_marks[index] = Mark();
}

bool TSynEdit::IsBookmark(int index) const
{
    // Scintilla answers -1 for a handle whose marker no longer exists, so a stale slot counts as
    // unset.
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

