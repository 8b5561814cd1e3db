#pragma once

#include <QList>
#include <QString>

class QKeyEvent;

// Editor command numbers (stored in the keyboard layout file: never renumber).
enum TSynEditorCommand : quint16 {
    ecNone = 0,
    ecLeft = 1, ecRight = 2, ecUp = 3, ecDown = 4, ecWordLeft = 5, ecWordRight = 6,
    ecLineStart = 7, ecLineEnd = 8, ecPageUp = 9, ecPageDown = 10,
    ecPageTop = 13, ecPageBottom = 14, ecEditorTop = 15, ecEditorBottom = 16,
    ecSelection = 100, // added to a movement command: the same movement extending the selection
    ecSelLeft = 101, ecSelRight = 102, ecSelUp = 103, ecSelDown = 104,
    ecSelWordLeft = 105, ecSelWordRight = 106, ecSelLineStart = 107, ecSelLineEnd = 108,
    ecSelPageUp = 109, ecSelPageDown = 110, ecSelEditorTop = 115, ecSelEditorBottom = 116,
    ecSelWord = 198, ecSelectAll = 199,
    ecCopy = 201, ecScrollUp = 211, ecScrollDown = 212, ecToggleMode = 223,
    ecNormalSelect = 231, ecColumnSelect = 232, ecLineSelect = 233,
    ecGotoMarker0 = 301, ecGotoMarker9 = 310, ecSetMarker0 = 351, ecSetMarker9 = 360,
    ecContextHelp = 490,
    ecDeleteLastChar = 501, ecDeleteChar = 502, ecDeleteWord = 503, ecDeleteLastWord = 504,
    ecDeleteBOL = 505, ecDeleteEOL = 506, ecDeleteLine = 507, ecClearAll = 508,
    ecLineBreak = 509, ecInsertLine = 510,
    ecCut = 603, ecPaste = 604, ecBlockIndent = 610, ecBlockUnindent = 611,
    ecTab = 612, ecShiftTab = 613, ecUpperCase = 625, ecLowerCase = 626,
};

// Virtual-key codes used by the default layout.
namespace VK {
inline constexpr quint16 Back = 0x08, Tab = 0x09, Return = 0x0D, Escape = 0x1B, Space = 0x20,
    Prior = 0x21, Next = 0x22, End = 0x23, Home = 0x24, Left = 0x25, Up = 0x26, Right = 0x27,
    Down = 0x28, Insert = 0x2D, Delete = 0x2E, F1 = 0x70;
}

// Shift set of a stroke as stored in the key file.
enum TSynShiftBit : quint16 { ssShift = 1, ssAlt = 2, ssCtrl = 4 };

// 16-bit shortcut values: virtual key in the low byte plus these.
inline constexpr quint16 scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;

struct TSynEditKeyStroke {
    quint16 Key = 0;
    quint16 Shift = 0;
    quint16 Key2 = 0;
    quint16 Shift2 = 0;
    quint16 Command = 0;

    quint16 ShortCut() const;
    void SetShortCut(quint16 shortCut);
    bool operator==(const TSynEditKeyStroke &) const = default;
};

class TSynEditKeyStrokes
{
public:
    int Count() const { return int(m_items.size()); }
    TSynEditKeyStroke &operator[](int i) { return m_items[i]; }
    const TSynEditKeyStroke &operator[](int i) const { return m_items[i]; }
    const QList<TSynEditKeyStroke> &Items() const { return m_items; }
    void Clear() { m_items.clear(); }
    TSynEditKeyStroke &Add(quint16 command, quint16 shortCut = 0);
    // Index of the first stroke with this (non-zero) shortcut, -1 when none.
    int FindShortCut(quint16 shortCut) const;
    // Index of the first stroke with this command, -1 when none.
    int FindCommand(quint16 command) const;
    // Command of the first stroke with the shortcut, ecNone when none.
    quint16 CommandOf(quint16 shortCut) const;

    // Key file: count (int32) then Key, Shift, Key2, Shift2, Command (uint16 each), little-endian.
    QByteArray ToBytes() const;
    // False (table unchanged) unless the size is exactly 4 + 10 * count.
    bool FromBytes(const QByteArray &bytes);
    // The editor's default strokes (77); a key held by an earlier stroke is left off the later one.
    void SetDefaultEditorKeys();

    bool operator==(const TSynEditKeyStrokes &) const = default;

private:
    QList<TSynEditKeyStroke> m_items;
};

namespace SynKeys {
// Shortcut value of a key press, 0 for a bare modifier or an unknown key.
// The virtual key comes from the unshifted key: Ctrl+Shift+1 is '1' + Ctrl + Shift.
quint16 ShortCutFromKeyEvent(const QKeyEvent *event);
quint16 ShortCutFromQt(int qtKey, Qt::KeyboardModifiers modifiers);
// Qt key code of a virtual key, 0 when none.
int QtKeyOfVirtualKey(quint16 vk);
// "Ctrl+Shift+Home", "F1", "" for 0; key names in the language of Qt's installed catalogue
// ("Strg+Umschalt+Pos1").
QString ShortCutToText(quint16 shortCut);
} // namespace SynKeys
