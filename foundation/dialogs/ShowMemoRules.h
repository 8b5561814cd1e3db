#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// The text viewer's rules that need no window: reading and writing the shown file,
// line ends as shown, and breaking lines for the printed page.

// How the shown file was read: a Windows code page (1252 for "ANSI", 65001 UTF-8,
// 1200/1201 UTF-16 LE/BE) and whether it began with a byte-order mark.
struct TShowTextFormat {
    int CodePage = 1252;
    bool Bom = false;
};

struct TShowTextDecoded {
    QString Text;           // line ends as in the file
    TShowTextFormat Format; // how to write it back
    bool CodePageFailed = false; // the asked code page could not decode: read as 1252
};

// Decodes a file's bytes. codePage 0: a UTF-8 or UTF-16 byte-order mark selects that
// encoding, else Windows-1252. Zero bytes are dropped from 8-bit text only, so UTF-16
// survives: ("a\0b", 0) -> "ab"; ("\xFF\xFEa\0", 0) -> "a" as UTF-16LE with BOM.
TShowTextDecoded DecodeShowText(QByteArray bytes, int codePage);
// The bytes of a text in the format it was read in (with its BOM when it had one).
QByteArray EncodeShowText(const QString &text, const TShowTextFormat &format);
// Line ends as the text area holds them: "a\r\nb\rc" -> "a\nb\nc".
QString DisplayText(const QString &raw);
// The position in the raw text of a position in its DisplayText: ("a\r\nb", 2) -> 3.
int RawTextPosition(const QString &raw, int displayPos);
// Lines of a text as a string list counts them: "a\nb\n" -> 2, "a\nb" -> 2, "" -> 0.
int ShownLineCount(const QString &displayText);

// Breaks a line for a page of maxWidth: pieces end after the first blank, "\" or "}" as
// long as they fit; a piece with no such break that fits is cut between characters.
// Continuation pieces begin with "* ". With one unit per character and width 8:
// "abc def ghi" -> "abc def ", "* ghi"; "abcdefghij" -> "abcdefgh", "* ij".
QStringList BreakPrintLine(const QString &line, int maxWidth,
                           const std::function<int(const QString &)> &textWidth);
