#pragma once

#include <QByteArray>
#include <QString>

// Windows-1252, the "ANSI" code page of the stored files. Our own table, so that
// unmappable characters become "?" and the five unassigned bytes round-trip
// (0x81, 0x8D, 0x8F, 0x90, 0x9D <-> U+0081, U+008D, U+008F, U+0090, U+009D).
namespace Win1252 {

QString decode(const QByteArray &bytes);
// Characters outside Windows-1252 become "?".
QByteArray encode(const QString &text);
// True when every character of text has a Windows-1252 byte.
bool canEncode(const QString &text);
// The byte of one character, or -1 when it has none.
int byteOf(QChar ch);

} // namespace Win1252
