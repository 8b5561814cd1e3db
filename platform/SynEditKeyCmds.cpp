/*
 * Holds the editor's key table and the shortcut codes it is built on. A code has a virtual key in
 * its low byte and the Shift, Ctrl and Alt flags above it, with 0 for no key. SynKeys turns Qt key
 * events into such codes and codes into readable text, and TSynEditKeyStrokes finds the command
 * for a code by searching its list from the front. The table can be written to bytes and read
 * back, so the key codes and command numbers are part of the stored format and must keep their
 * values.
 */
#include "platform/SynEditKeyCmds.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QtEndian>

quint16 TSynEditKeyStroke::ShortCut() const
{
    // Modifiers without a key make no shortcut, so such a stroke gives 0, which FindShortCut never
    // matches.
    if (Key == 0)
        return 0;
    // Key2 and Shift2 take no part in the code; they are only carried through ToBytes and
    // FromBytes.
    quint16 sc = Key & 0xFF;
    if (Shift & ssShift) sc |= scShift;
    if (Shift & ssCtrl) sc |= scCtrl;
    if (Shift & ssAlt) sc |= scAlt;
    return sc;
}

void TSynEditKeyStroke::SetShortCut(quint16 shortCut)
{
    // Replaces the first key and its modifiers only; Command, Key2 and Shift2 keep their values.
    Key = shortCut & 0xFF;
    Shift = 0;
    if (Key == 0)
        return;
    if (shortCut & scShift) Shift |= ssShift;
    if (shortCut & scCtrl) Shift |= ssCtrl;
    if (shortCut & scAlt) Shift |= ssAlt;
}

TSynEditKeyStroke &TSynEditKeyStrokes::Add(quint16 command, quint16 shortCut)
{
    TSynEditKeyStroke ks;
    ks.Command = command;
    ks.SetShortCut(shortCut);
    m_items.append(ks);
    // The reference points into the list and holds only until the list is next changed.
    return m_items.last();
}

int TSynEditKeyStrokes::FindShortCut(quint16 shortCut) const
{
    // Strokes without a key also give 0, so without this test a 0 would find the first of them.
    if (shortCut == 0)
        return -1;
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].ShortCut() == shortCut)
            return i;
    return -1;
}

// A command may have several strokes, and the first one wins: with the default keys ecCut finds
// Ctrl+X, not Shift+Del.
int TSynEditKeyStrokes::FindCommand(quint16 command) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].Command == command)
            return i;
    return -1;
}

quint16 TSynEditKeyStrokes::CommandOf(quint16 shortCut) const
{
    const int i = FindShortCut(shortCut);
    return i < 0 ? quint16(ecNone) : m_items[i].Command;
}

QByteArray TSynEditKeyStrokes::ToBytes() const
{
    // Four bytes for the count and ten for each stroke, so 3 strokes take 34 bytes. The buffer may
    // start uninitialised because the writes below cover every byte.
    QByteArray out(4 + 10 * m_items.size(), Qt::Uninitialized);
    char *p = out.data();
    // The byte order is fixed, so the data reads the same on every platform.
    qToLittleEndian<qint32>(qint32(m_items.size()), p);
    p += 4;
    for (const TSynEditKeyStroke &ks : m_items) {
        qToLittleEndian<quint16>(ks.Key, p);
        qToLittleEndian<quint16>(ks.Shift, p + 2);
        qToLittleEndian<quint16>(ks.Key2, p + 4);
        qToLittleEndian<quint16>(ks.Shift2, p + 6);
        qToLittleEndian<quint16>(ks.Command, p + 8);
        p += 10;
    }
    return out;
}

bool TSynEditKeyStrokes::FromBytes(const QByteArray &bytes)
{
    // The count itself needs four bytes before it can be read.
    if (bytes.size() < 4)
        return false;
    // Held in 64 bits so that the size check cannot overflow: a count of 500,000,000 gives
    // 5,000,000,004, which is too large for 32 bits.
    const qint64 n = qFromLittleEndian<qint32>(bytes.constData());
    // The size must match exactly; data that is cut short or has extra bytes is refused.
    if (n < 0 || qint64(bytes.size()) != n * 10 + 4)
        return false;
    QList<TSynEditKeyStroke> items;
    items.reserve(n);
    const char *p = bytes.constData() + 4;
    for (qint64 i = 0; i < n; ++i, p += 10) {
        TSynEditKeyStroke ks;
        ks.Key = qFromLittleEndian<quint16>(p);
        ks.Shift = qFromLittleEndian<quint16>(p + 2);
        ks.Key2 = qFromLittleEndian<quint16>(p + 4);
        ks.Shift2 = qFromLittleEndian<quint16>(p + 6);
        ks.Command = qFromLittleEndian<quint16>(p + 8);
        items.append(ks);
    }
    // The table is replaced only here, so refused data leaves the current keys as they were.
    m_items = items;
    return true;
}

void TSynEditKeyStrokes::SetDefaultEditorKeys()
{
    using namespace VK;
    const quint16 C = scCtrl, S = scShift, A = scAlt;
    struct Def { quint16 cmd; quint16 sc; };
    // The order matters: the earlier entry keeps a key that two entries want, and FindCommand
    // returns the first stroke of a command. Entries with 0 are in the table without a key.
    static const Def defs[] = {
        {ecLeft, Left}, {ecRight, Right}, {ecUp, Up}, {ecDown, Down},
        {ecWordLeft, quint16(C | Left)}, {ecWordRight, quint16(C | Right)},
        {ecLineStart, Home}, {ecLineEnd, End}, {ecPageUp, Prior}, {ecPageDown, Next},
        {ecPageTop, quint16(C | Prior)}, {ecPageBottom, quint16(C | Next)},
        {ecEditorTop, quint16(C | Home)}, {ecEditorBottom, quint16(C | End)},
        {ecSelLeft, quint16(S | Left)}, {ecSelRight, quint16(S | Right)},
        {ecSelUp, quint16(S | Up)}, {ecSelDown, quint16(S | Down)},
        {ecSelPageUp, quint16(S | Prior)}, {ecSelPageDown, quint16(S | Next)},
        {ecSelWordLeft, quint16(C | S | Left)}, {ecSelWordRight, quint16(C | S | Right)},
        {ecSelLineStart, quint16(S | Home)}, {ecSelLineEnd, quint16(S | End)},
        {ecSelEditorTop, quint16(C | S | Home)}, {ecSelEditorBottom, quint16(C | S | End)},
        {ecSelectAll, quint16(C | 'A')},
        {ecDeleteLastChar, Back}, {ecDeleteChar, Delete}, {ecDeleteWord, quint16(C | 'T')},
        {ecDeleteLastWord, quint16(C | Back)}, {ecDeleteLine, quint16(C | 'Y')},
        {ecDeleteBOL, 0}, {ecDeleteEOL, 0}, {ecClearAll, 0},
        {ecLineBreak, Return}, {ecInsertLine, quint16(C | 'N')},
        {ecScrollUp, quint16(C | Up)}, {ecScrollDown, quint16(C | Down)},
        {ecCut, quint16(C | 'X')}, {ecCopy, quint16(C | 'C')}, {ecPaste, quint16(C | 'V')},
        {ecCut, quint16(S | Delete)}, {ecCopy, quint16(C | Insert)}, {ecPaste, quint16(S | Insert)},
        {ecToggleMode, Insert},
        {ecBlockIndent, quint16(A | Right)}, {ecBlockUnindent, quint16(A | Left)},
        {ecTab, Tab}, {ecShiftTab, quint16(S | Tab)},
        {ecNormalSelect, quint16(C | S | 'N')}, {ecColumnSelect, quint16(C | S | 'C')},
        {ecLineSelect, quint16(C | S | 'L')}, {ecContextHelp, F1},
    };
    // Must come before the first add, which looks for taken keys in this same list.
    m_items.clear();
    // A key that an earlier stroke holds would never reach the later one ("To lower case"
    // after "Row mode" on Ctrl+Shift+L): such a stroke keeps its command without key.
    auto add = [this](quint16 cmd, quint16 sc) { Add(cmd, FindShortCut(sc) < 0 ? sc : 0); };
    for (const Def &d : defs)
        add(d.cmd, d.sc);
    // The virtual keys of the digits equal their characters, so i = 3 binds Ctrl+3 to
    // ecGotoMarker0 + 3. This needs the ten marker commands to be numbered in sequence.
    for (int i = 0; i < 10; ++i)
        add(quint16(ecGotoMarker0 + i), quint16(C | ('0' + i)));
    for (int i = 0; i < 10; ++i)
        add(quint16(ecSetMarker0 + i), quint16(C | S | ('0' + i)));
    add(ecUpperCase, quint16(C | S | 'U'));
    add(ecLowerCase, quint16(C | S | 'L'));
    add(ecSelWord, quint16(C | 'W'));
}

namespace SynKeys {

namespace {

// A row without a name is an alias: it leads from the Qt key to the code but is skipped on the way
// back. Tab and Backtab, for example, share 0x09, and only Tab is named.
struct KeyMap { int qt; quint16 vk; const char *name; };

// Letters, digits and function keys are missing here because vkOfQt calculates them.
const KeyMap kKeys[] = {
    {Qt::Key_Backspace, 0x08, "Backspace"}, {Qt::Key_Tab, 0x09, "Tab"}, {Qt::Key_Backtab, 0x09, nullptr},
    {Qt::Key_Return, 0x0D, "Enter"}, {Qt::Key_Enter, 0x0D, nullptr}, {Qt::Key_Escape, 0x1B, "Esc"},
    {Qt::Key_Space, 0x20, "Space"}, {Qt::Key_PageUp, 0x21, "PgUp"}, {Qt::Key_PageDown, 0x22, "PgDn"},
    {Qt::Key_End, 0x23, "End"}, {Qt::Key_Home, 0x24, "Home"}, {Qt::Key_Left, 0x25, "Left"},
    {Qt::Key_Up, 0x26, "Up"}, {Qt::Key_Right, 0x27, "Right"}, {Qt::Key_Down, 0x28, "Down"},
    {Qt::Key_Insert, 0x2D, "Ins"}, {Qt::Key_Delete, 0x2E, "Del"},
    {Qt::Key_Semicolon, 0xBA, ";"}, {Qt::Key_Equal, 0xBB, "="}, {Qt::Key_Plus, 0xBB, nullptr},
    {Qt::Key_Comma, 0xBC, ","}, {Qt::Key_Minus, 0xBD, "-"}, {Qt::Key_Period, 0xBE, "."},
    {Qt::Key_Slash, 0xBF, "/"}, {Qt::Key_QuoteLeft, 0xC0, "`"}, {Qt::Key_BracketLeft, 0xDB, "["},
    {Qt::Key_Backslash, 0xDC, "\\"}, {Qt::Key_BracketRight, 0xDD, "]"}, {Qt::Key_Apostrophe, 0xDE, "'"},
};

// Shifted symbols back to the key that carries them (US and German layouts).
int unshifted(int qtKey)
{
    // Used only when a key has no code of its own and Shift is held. A key that is not listed
    // comes back unchanged.
    switch (qtKey) {
    case Qt::Key_Exclam: return Qt::Key_1;
    case Qt::Key_At: case Qt::Key_QuoteDbl: return Qt::Key_2;
    case Qt::Key_NumberSign: case Qt::Key_section: return Qt::Key_3;
    case Qt::Key_Dollar: return Qt::Key_4;
    case Qt::Key_Percent: return Qt::Key_5;
    case Qt::Key_AsciiCircum: case Qt::Key_Ampersand: return Qt::Key_6;
    case Qt::Key_Slash: return Qt::Key_7;
    case Qt::Key_Asterisk: case Qt::Key_ParenLeft: return Qt::Key_8;
    case Qt::Key_ParenRight: return Qt::Key_9;
    case Qt::Key_Underscore: return Qt::Key_Minus;
    case Qt::Key_Colon: return Qt::Key_Semicolon;
    case Qt::Key_Less: return Qt::Key_Comma;
    case Qt::Key_Greater: return Qt::Key_Period;
    case Qt::Key_Question: return Qt::Key_Slash;
    case Qt::Key_AsciiTilde: return Qt::Key_QuoteLeft;
    case Qt::Key_BraceLeft: return Qt::Key_BracketLeft;
    case Qt::Key_BraceRight: return Qt::Key_BracketRight;
    case Qt::Key_Bar: return Qt::Key_Backslash;
    case Qt::Key_Plus: return Qt::Key_Equal;
    default: return qtKey;
    }
}

quint16 vkOfQt(int qtKey)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return quint16('A' + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return quint16('0' + (qtKey - Qt::Key_0));
    // The function keys are consecutive on both sides: F5 is 4 after F1 and gives 0x74.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return quint16(0x70 + (qtKey - Qt::Key_F1));
    for (const KeyMap &k : kKeys)
        if (k.qt == qtKey)
            return k.vk;
    // Keys without a code end up here, including Shift, Ctrl or Alt pressed alone.
    return 0;
}

} // namespace

quint16 ShortCutFromQt(int qtKey, Qt::KeyboardModifiers modifiers)
{
    quint16 vk = vkOfQt(qtKey);
    // With Shift held, Qt reports the symbol and not the key. Ctrl+Shift+2 on a US keyboard
    // arrives as Key_At, which has no code; it is turned back into Key_2, and with the flags added
    // below it matches the default key of ecSetMarker0 + 2.
    if (vk == 0 && (modifiers & Qt::ShiftModifier))
        vk = vkOfQt(unshifted(qtKey));
    if (vk == 0)
        return 0;
    quint16 sc = vk;
    if (modifiers & Qt::ShiftModifier) sc |= scShift;
    if (modifiers & Qt::ControlModifier) sc |= scCtrl;
    if (modifiers & Qt::AltModifier) sc |= scAlt;
    return sc;
}

quint16 ShortCutFromKeyEvent(const QKeyEvent *event)
{
    int key = event->key();
    Qt::KeyboardModifiers mods = event->modifiers();
    // Qt reports Shift+Tab as a key of its own. As Tab plus Shift it matches the stroke of
    // ecShiftTab, whether or not the event carried the modifier.
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        mods |= Qt::ShiftModifier;
    }
    return ShortCutFromQt(key, mods);
}

// The way back from vkOfQt, for the key alone: modifier flags must be removed first. An unknown
// code gives 0.
int QtKeyOfVirtualKey(quint16 vk)
{
    if (vk >= 'A' && vk <= 'Z')
        return Qt::Key_A + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return Qt::Key_0 + (vk - '0');
    if (vk >= 0x70 && vk <= 0x87)
        return Qt::Key_F1 + (vk - 0x70);
    // Skipping nameless rows gives one answer per code: 0x0D becomes Key_Return, not Key_Enter.
    for (const KeyMap &k : kKeys)
        if (k.vk == vk && k.name)
            return k.qt;
    return 0;
}

namespace {

// A key's name in the interface language, from Qt's own catalogue of key names; `qtName` is
// Qt's name where ours differs. Untranslated, our name stays.
QString keyName(const char *name, const char *qtName = nullptr)
{
    const char *source = qtName ? qtName : name;
    const QString text = QCoreApplication::translate("QShortcut", source);
    // translate() returns the source text when it finds no translation, which is how that case is
    // noticed. "PgDown" coming back unchanged thus gives "PgDn".
    return text == QLatin1String(source) ? QString::fromLatin1(name) : text;
}

} // namespace

QString ShortCutToText(quint16 shortCut)
{
    const quint16 vk = shortCut & 0xFF;
    // A stroke without a key is shown as empty text, even if modifier flags are set.
    if (vk == 0)
        return {};
    QString name;
    // Letters and digits are their own names. Function keys count from 0x6F, so 0x74 gives 5 and
    // "F5".
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        name = QChar(vk);
    else if (vk >= 0x70 && vk <= 0x87)
        name = QStringLiteral("F%1").arg(vk - 0x6F);
    else {
        for (const KeyMap &k : kKeys)
            if (k.vk == vk && k.name) {
                // Qt's catalogue has this key as "PgDown", so looking up "PgDn" would find no
                // translation.
                name = keyName(k.name, vk == 0x22 ? "PgDown" : nullptr);
                break;
            }
        // A code without a name is shown as its decimal number: 0x5B becomes "#91".
        if (name.isEmpty())
            name = QStringLiteral("#%1").arg(vk);
    }
    // The modifiers have a fixed order, so a code always gives the same text, such as
    // "Ctrl+Shift+L" when untranslated.
    QString text;
    if (shortCut & scCtrl) text += keyName("Ctrl") + QLatin1Char('+');
    if (shortCut & scShift) text += keyName("Shift") + QLatin1Char('+');
    if (shortCut & scAlt) text += keyName("Alt") + QLatin1Char('+');
    return text + name;
}

} // namespace SynKeys
