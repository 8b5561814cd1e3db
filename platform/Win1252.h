#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

// Windows-1252, the "ANSI" code page of the stored files. Our own table, so that
// unmappable characters become "?" and the five unassigned bytes round-trip
// (0x81, 0x8D, 0x8F, 0x90, 0x9D <-> U+0081, U+008D, U+008F, U+0090, U+009D).
namespace Win1252 {

QString decode(QByteArrayView bytes);
// Characters outside Windows-1252 become "?".
QByteArray encode(const QString &text);
// The same from UTF-8 bytes, without a QString of the whole text; a byte that starts no
// valid sequence becomes "?".
QByteArray encodeUtf8(QByteArrayView utf8);
// A character without a byte: "?" in its place, or the end of the encoding.
enum TUnstorable { uQuestionMark, uStop };
struct TEncoded
{
    qsizetype read = 0;       // UTF-8 bytes taken, never part of a sequence
    qsizetype written = 0;    // bytes put out
    bool unstorable = false;  // stopped in front of a character without a byte (uStop)
};
// Encodes the head of utf8 into out until the input ends, the room is full or (uStop) a
// character without a byte comes; with uStop a byte that starts no valid sequence stops too.
TEncoded encodeUtf8Part(QByteArrayView utf8, char *out, qsizetype room, TUnstorable unstorable);
// True when every character of text has a Windows-1252 byte.
bool canEncode(const QString &text);
// The byte of one character, or -1 when it has none.
int byteOf(QChar ch);
// True when the code point has a Windows-1252 byte.
bool canStore(char32_t codePoint);
// The characters that have no Windows-1252 byte, each once, in the order they first
// appear, at most max of them: "aőbőд" -> {U+0151, U+0434}. A lone surrogate
// counts as a character of its own.
QList<char32_t> unstorableChars(QStringView text, qsizetype max);
// The same for UTF-8 bytes, scanned as they are (no QString of the whole text); a byte
// that starts no valid sequence counts as U+FFFD.
QList<char32_t> unstorableCharsUtf8(QByteArrayView utf8, qsizetype max);

} // namespace Win1252
