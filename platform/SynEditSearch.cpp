/*
 * Finds text in the editor and optionally replaces it, one match at a time, through Scintilla's
 * search target. The options set the byte range to search, and each round looks in what is left of
 * it, moving on past the match just handled. A plain search stops at the first match and selects
 * it; replacing can ask a handler about each match and forms one undo step.
 */
#include "platform/SynEdit.h"

#include "platform/SynSciWidget.h"

// ---- search ----------------------------------------------------------------

int TSynEdit::SearchReplace(const QString &search, const QString &replace, int options, int *matches)
{
    if (matches)
        *matches = 0;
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
    // Every match is replaced under "all"; the prompt asks for each until "All" is answered.
    bool replaceAll = options & ssoReplaceAll;
    bool prompt = options & ssoPrompt;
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
        // A target whose start lies after its end makes Scintilla search backwards, so the nearest
        // match before from is found first.
        if (backwards)
            send(SB::SCI_SETTARGETRANGE, from, scopeStart);
        else
            send(SB::SCI_SETTARGETRANGE, from, scopeEnd);
        const long found = m_sci->SendScintilla(SB::SCI_SEARCHINTARGET, (uintptr_t)needle.size(), needle.constData());
        if (found < 0)
            break;
        if (matches)
            ++*matches;
        // The end is read back because a match that ignores case can differ in UTF-8 length from
        // the needle.
        const long mEnd = send(SB::SCI_GETTARGETEND);
        if (!replacing) {
            send(SB::SCI_SETSEL, found, mEnd);
            EnsureCursorVisible();
            return 1;
        }
        TSynReplaceAction action = raReplace;
        if (prompt && OnReplaceText) {
            send(SB::SCI_SETSEL, found, mEnd);
            EnsureCursorVisible();
            const TBufferCoord at = coordOf(found);
            action = OnReplaceText(search, replace, at.Line, at.Char);
            if (action == raCancel)
                break;
            // The replacement acts on the target, so it is set to this match again after the
            // handler ran. The positions predate the call, so the handler must leave the text
            // unchanged.
            send(SB::SCI_SETTARGETRANGE, found, mEnd);
        }
        if (action == raSkip) {
            from = backwards ? found : mEnd;
            continue;
        }
        if (action == raReplaceAll) {
            replaceAll = true;
            prompt = false;
        }
        // The undo group opens only with the first replacement; cancelling later still leaves the
        // loop by break and closes it below.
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
            // Going on behind the new text keeps "a" replaced by "aa" from matching itself
            // forever. Replacing 3 bytes at 10 by 5 sets from to 15 and moves scopeEnd up by 2.
            // Backwards, scopeStart lies before the match and needs no shift.
            from = found + newLen;
            scopeEnd += delta;
        }
        send(SB::SCI_SETSEL, found, found + newLen);
        if (!replaceAll && !prompt)
            break;
    }
    if (grouped)
        send(SB::SCI_ENDUNDOACTION);
    return count;
}

