/*
 * Works out the encoding of raw bytes and converts between bytes and QString. DetectEncoding
 * judges a whole buffer and TPieceJudge one that arrives in pieces; both rely on the strict
 * scanUtf8 and fall back to seAnsi, which is handled as Windows-1252. The TDetected from
 * DetectEncoding goes to Decode, which needs its hasBom to skip the mark, and Encode can put the
 * mark back.
 */
#include "platform/SynUnicode.h"

#include "platform/Win1252.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <cstring>

namespace SynUnicode {

namespace {

// Length of the valid UTF-8 sequence starting at p (lead byte >= 0x80), 0 when invalid
// or cut off by the end of the data.
int validSequenceLength(const unsigned char *p, qsizetype avail)
{
    const unsigned char c = p[0];
    int len = 0;
    unsigned min = 0;
    unsigned cp = 0;
    // C0 and C1 could only start overlong forms, and F5 and above would exceed U+10FFFF, so they
    // are refused as lead bytes along with lone continuation bytes.
    if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; min = 0x80; }
    else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; min = 0x800; }
    else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; min = 0x10000; }
    else return 0;
    if (avail < len)
        return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // The min test refuses overlong forms: E0 80 80 decodes to 0, which is below 0x800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

// ASCII is kept apart from multi-byte text because DetectEncoding reports pure ASCII without a
// mark as seAnsi, not as UTF-8.
enum TUtf8Kind { ukAscii, ukMultiByte, ukInvalid };

// One pass over the whole file; it runs for every file opened or searched, so ASCII goes
// sixteen bytes at a time and the sequences are checked in place.
TUtf8Kind scanUtf8(const unsigned char *p, qsizetype n)
{
    bool multi = false;
    qsizetype i = 0;
    for (;;) {
        while (n - i >= 16) {
            // memcpy allows reading from unaligned addresses. The mask tests the top bit of each
            // byte, so the byte order of the machine doesn't matter.
            quint64 a;
            quint64 b;
            memcpy(&a, p + i, 8);
            memcpy(&b, p + i + 8, 8);
            if ((a | b) & 0x8080808080808080ULL)
                break;
            i += 16;
        }
        // Steps to the exact non-ASCII byte in the block that stopped the fast loop, and also
        // covers a tail shorter than 16 bytes.
        while (i < n && p[i] < 0x80)
            ++i;
        if (i >= n)
            break;
        const unsigned c = p[i];
        const qsizetype left = n - i;
        if (c < 0xC2) {
            return ukInvalid; // a continuation byte without its lead, or an overlong pair
        } else if (c < 0xE0) {
            // The length test must come first, as it keeps the read of p[i + 1] inside the data. A
            // sequence cut off by the end counts as invalid.
            if (left < 2 || (p[i + 1] & 0xC0) != 0x80)
                return ukInvalid;
            i += 2;
        } else if (c < 0xF0) {
            if (left < 3)
                return ukInvalid;
            const unsigned c1 = p[i + 1];
            if ((c1 & 0xC0) != 0x80 || (p[i + 2] & 0xC0) != 0x80)
                return ukInvalid;
            // overlong forms below U+0800; the surrogates U+D800..U+DFFF
            if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0))
                return ukInvalid;
            i += 3;
        } else if (c < 0xF5) {
            if (left < 4)
                return ukInvalid;
            const unsigned c1 = p[i + 1];
            if ((c1 & 0xC0) != 0x80 || (p[i + 2] & 0xC0) != 0x80 || (p[i + 3] & 0xC0) != 0x80)
                return ukInvalid;
            // overlong forms below U+10000; nothing above U+10FFFF
            if ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90))
                return ukInvalid;
            i += 4;
        } else {
            return ukInvalid;
        }
        multi = true;
    }
    return multi ? ukMultiByte : ukAscii;
}

// Whole UTF-16 units with every surrogate in a pair: only such text goes through the
// editor's UTF-8 buffer and back unchanged.
bool isWholeUtf16(const unsigned char *p, qsizetype n, bool bigEndian)
{
    if (n % 2 != 0)
        return false;
    // Offset of the high byte within a unit; that byte alone tells surrogates from other units.
    const int hi = bigEndian ? 0 : 1;
    bool pending = false; // a high surrogate waits for its low one
    for (qsizetype i = 0; i < n; i += 2) {
        const unsigned top = p[i + hi];
        if ((top & 0xF8) != 0xD8) {
            if (pending)
                return false;
            continue;
        }
        const bool low = top >= 0xDC;
        // Refuses a low surrogate with no high one before it as well as two high ones in a row.
        // For D8 00 DC 00, big-endian, pending goes true and then false, so the pair is accepted.
        if (low != pending)
            return false;
        pending = !low;
    }
    return !pending;
}

QString decodeUtf16(QByteArrayView body, bool bigEndian)
{
    // Unit for unit; a U+FEFF after the byte-order mark is text and stays.
    const qsizetype units = body.size() / 2;
    // The buffer may start uninitialised because the loop writes every unit. Building units by
    // shifts gives the same result on any host byte order.
    QString text(units, Qt::Uninitialized);
    const auto *p = reinterpret_cast<const unsigned char *>(body.data());
    auto *out = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < units; ++i)
        out[i] = bigEndian ? char16_t((p[2 * i] << 8) | p[2 * i + 1]) : char16_t(p[2 * i] | (p[2 * i + 1] << 8));
    return text;
}

} // namespace

TDetected DetectEncoding(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    const bool utf8Bom = n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF;
    const int skip = utf8Bom ? 3 : 0;
    // FF and FE never occur in UTF-8: a UTF-16 mark ends this scan at its first byte.
    const TUtf8Kind kind = scanUtf8(p + skip, n - skip);
    // UTF-8 wins if there is a mark, even over pure ASCII, or at least one valid multi-byte
    // sequence.
    if (kind != ukInvalid && (utf8Bom || kind == ukMultiByte))
        return {seUTF8, utf8Bom};
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE && isWholeUtf16(p + 2, n - 2, false))
        return {seUTF16LE, true};
    if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF && isWholeUtf16(p + 2, n - 2, true))
        return {seUTF16BE, true};
    // Also reached by data with a UTF-16 mark but an odd length or an unpaired surrogate. The
    // third value is true only for pure ASCII without a mark, which includes empty input.
    return {seAnsi, false, kind == ukAscii && !utf8Bom};
}

// Pieces must be cut between characters, since scanUtf8 calls a sequence split across two pieces
// invalid. The first piece must hold the whole byte-order mark, because later ones are not checked
// for it.
void TPieceJudge::Add(QByteArrayView piece)
{
    const auto *p = reinterpret_cast<const unsigned char *>(piece.data());
    const qsizetype n = piece.size();
    int skip = 0;
    if (m_first) {
        m_first = false;
        m_utf16Mark = n >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF));
        m_bom = n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF;
        skip = m_bom ? 3 : 0;
    }
    // One invalid piece settles the matter, so later pieces need no scan.
    if (m_invalid)
        return;
    const TUtf8Kind kind = scanUtf8(p + skip, n - skip);
    m_invalid = kind == ukInvalid;
    m_multi = m_multi || kind == ukMultiByte;
}

// Never answers UTF-16: data with such a mark gives seAnsi with the third value false.
TDetected TPieceJudge::Result() const
{
    if (!m_invalid && (m_bom || m_multi))
        return {seUTF8, m_bom};
    return {seAnsi, false, !m_invalid && !m_utf16Mark};
}

int BomLength(TSynEncoding encoding)
{
    switch (encoding) {
    case seUTF8: return 3;
    case seUTF16LE:
    case seUTF16BE: return 2;
    case seAnsi: break;
    }
    return 0;
}

QByteArray Bom(TSynEncoding encoding)
{
    switch (encoding) {
    case seUTF8: return QByteArray("\xEF\xBB\xBF", 3);
    case seUTF16LE: return QByteArray("\xFF\xFE", 2);
    case seUTF16BE: return QByteArray("\xFE\xFF", 2);
    case seAnsi: break;
    }
    return {};
}

QString Decode(const QByteArray &bytes, const TDetected &detected)
{
    const int skip = detected.hasBom ? BomLength(detected.encoding) : 0;
    // qMin keeps sliced() within range when the data is shorter than the mark that detected
    // claims.
    const QByteArrayView body = QByteArrayView(bytes).sliced(qMin<qsizetype>(skip, bytes.size()));
    switch (detected.encoding) {
    case seUTF8:
        return DecodeUtf8(body);
    case seUTF16LE:
    case seUTF16BE:
        return decodeUtf16(body, detected.encoding == seUTF16BE);
    case seAnsi:
        break;
    }
    return Win1252::decode(body);
}

QString DecodeUtf8(QByteArrayView utf8)
{
    // ConvertInitialBom keeps a leading U+FEFF as text. Decode has already cut off the real mark,
    // so a second one belongs to the content.
    QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return d.decode(utf8);
}

QByteArray Encode(const QString &text, TSynEncoding encoding, bool withBom)
{
    // The encoders below are not asked to write a mark, so this is the only one added. For seAnsi,
    // Bom() is empty and withBom has no effect.
    QByteArray out = withBom ? Bom(encoding) : QByteArray();
    switch (encoding) {
    case seUTF8:
        out += text.toUtf8();
        break;
    case seUTF16LE: {
        QStringEncoder e(QStringEncoder::Utf16LE, QStringEncoder::Flag::Stateless);
        out += QByteArray(e.encode(text));
        break;
    }
    case seUTF16BE: {
        QStringEncoder e(QStringEncoder::Utf16BE, QStringEncoder::Flag::Stateless);
        out += QByteArray(e.encode(text));
        break;
    }
    case seAnsi:
        out += Win1252::encode(text);
        break;
    }
    return out;
}

bool CanEncode(const QString &text, TSynEncoding encoding)
{
    if (encoding != seAnsi)
        return true;
    return Win1252::canEncode(text);
}

bool IsValidUtf8(const char *data, qsizetype size)
{
    return scanUtf8(reinterpret_cast<const unsigned char *>(data), size) != ukInvalid;
}

// Meant for a non-ASCII lead byte: an ASCII byte gives 0 just like an invalid one, so callers must
// deal with ASCII first.
int Utf8SequenceLength(const char *data, qsizetype avail)
{
    if (avail <= 0)
        return 0;
    return validSequenceLength(reinterpret_cast<const unsigned char *>(data), avail);
}

} // namespace SynUnicode
