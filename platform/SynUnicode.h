#pragma once

#include <QByteArray>
#include <QString>

// Text encodings of documents and their byte-order marks.
enum TSynEncoding : int { seUTF8 = 0, seUTF16LE = 1, seUTF16BE = 2, seAnsi = 3 };

namespace SynUnicode {

// How many bytes from the start of a file the UTF-8 check looks at.
inline constexpr int kDetectSampleSize = 16 * 1024;

struct TDetected {
    TSynEncoding encoding = seAnsi;
    bool hasBom = false;
};

// Detection order: UTF-8 BOM; UTF-8 when the first multi-byte sequence of the
// first 16 KiB is valid UTF-8; UTF-16 LE/BE BOM; else ANSI (Windows-1252).
// "\xEF\xBB\xBFabc" -> seUTF8 with BOM; "caf\xC3\xA9" -> seUTF8; "caf\xE9" -> seAnsi.
TDetected DetectEncoding(const QByteArray &bytes);

// Length of the BOM of the encoding (3 for UTF-8, 2 for UTF-16, 0 for ANSI).
int BomLength(TSynEncoding encoding);
QByteArray Bom(TSynEncoding encoding);

// Text of the bytes after the BOM (if any); invalid UTF-8 becomes U+FFFD.
QString Decode(const QByteArray &bytes, const TDetected &detected);

// Bytes of the text in the encoding, with a BOM when asked.
// ANSI writes "?" for characters outside Windows-1252.
QByteArray Encode(const QString &text, TSynEncoding encoding, bool withBom);

// True when the text can be written in the encoding without loss
// (always for the Unicode encodings).
bool CanEncode(const QString &text, TSynEncoding encoding);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(const char *data, qsizetype size);

} // namespace SynUnicode
