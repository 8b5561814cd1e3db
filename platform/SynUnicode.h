#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Text encodings of documents and their byte-order marks.
enum TSynEncoding : int { seUTF8 = 0, seUTF16LE = 1, seUTF16BE = 2, seAnsi = 3 };

namespace SynUnicode {

struct TDetected {
    TSynEncoding encoding = seAnsi;
    bool hasBom = false;
    bool asciiOnly = false; // every byte below 0x80 (none at all counts too)
};

// The one rule for every file the program reads as text, over the whole file, so that
// Decode and Encode give back every byte: UTF-8 when the file is valid UTF-8 throughout and
// starts with its BOM or holds a multi-byte sequence anywhere; else UTF-16 LE/BE when it
// starts with that BOM and its units are whole, surrogates paired; else ANSI (Windows-1252,
// which has a character for every byte).
// "\xEF\xBB\xBFabc" -> seUTF8 with BOM; "caf\xC3\xA9" -> seUTF8; "caf\xE9" -> seAnsi;
// "\xC3\xA9 \xE9" -> seAnsi; "\xEF\xBB\xBF\xFF" -> seAnsi without BOM; plain ASCII -> seAnsi.
TDetected DetectEncoding(QByteArrayView bytes);

// The same rule over a file fed in pieces, each cut right after an ASCII byte (no UTF-8
// sequence spans two pieces then). UTF-16 units and pairs may span pieces: for a file that
// starts with a UTF-16 mark (Utf16Mark() after the first piece) the rule needs the whole
// file, DetectEncoding.
class TPieceJudge
{
public:
    void Add(QByteArrayView piece);
    TDetected Result() const;
    bool Utf16Mark() const { return m_utf16Mark; }

private:
    bool m_first = true;
    bool m_utf16Mark = false;
    bool m_bom = false;
    bool m_multi = false;
    bool m_invalid = false;
};

// Length of the BOM of the encoding (3 for UTF-8, 2 for UTF-16, 0 for ANSI).
int BomLength(TSynEncoding encoding);
QByteArray Bom(TSynEncoding encoding);

// Text of the bytes after the BOM (if any), as detected. Only with a `detected` that did
// not come from DetectEncoding can bytes be lost (U+FFFD, or a half UTF-16 unit dropped).
QString Decode(const QByteArray &bytes, const TDetected &detected);

// Text of UTF-8 bytes (a BOM already taken off); a U+FEFF at their start is a character of
// the text and stays, where QString::fromUtf8 would drop it.
QString DecodeUtf8(QByteArrayView utf8);

// Bytes of the text in the encoding, with a BOM when asked.
// ANSI writes "?" for characters outside Windows-1252.
QByteArray Encode(const QString &text, TSynEncoding encoding, bool withBom);

// True when the text can be written in the encoding without loss
// (always for the Unicode encodings).
bool CanEncode(const QString &text, TSynEncoding encoding);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(const char *data, qsizetype size);

// Length of the well-formed UTF-8 sequence of two to four bytes at data (avail bytes
// there), 0 when none starts there.
int Utf8SequenceLength(const char *data, qsizetype avail);

} // namespace SynUnicode
