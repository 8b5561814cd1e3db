/*
 * Translates between Windows-1252 bytes, UTF-16 text and UTF-8 bytes, and finds the characters
 * that have no byte. Both directions rest on one table for 0x80..0x9F, since outside that range a
 * byte and its character have the same value: decoding indexes the table, and byteOf searches a
 * copy sorted by character. The UTF-8 half works on the bytes in place: asciiRun passes over plain
 * stretches, decodeUtf8 checks and reads one sequence, and byteOf decides whether the result can
 * be stored.
 */
#include "platform/Win1252.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace Win1252 {
namespace {

// 0x80..0x9F; the unassigned bytes map to the C1 control of the same value.
const char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

QString decode(QByteArrayView bytes)
{
    QString out;
    out.resize(bytes.size());
    QChar *d = out.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *d++ = (b >= 0x80 && b <= 0x9F) ? QChar(kHigh[b - 0x80]) : QChar(char16_t(b));
    }
    return out;
}

namespace {

struct THighByte
{
    char16_t ch;
    unsigned char byte;
};

// kHigh turned around, sorted by character, for a binary search.
const std::array<THighByte, 32> kHighSorted = [] {
    std::array<THighByte, 32> table {};
    for (int i = 0; i < 32; ++i)
        table[size_t(i)] = {kHigh[i], static_cast<unsigned char>(0x80 + i)};
    std::sort(table.begin(), table.end(), [](const THighByte &a, const THighByte &b) { return a.ch < b.ch; });
    return table;
}();

} // namespace

// Values below 0x80 and from 0xA0 to 0xFF are their own byte; the rest is looked up. U+20AC gives
// 0x80 and U+0081 gives 0x81, while U+0080 gives -1 because byte 0x80 belongs to U+20AC. Surrogate
// halves are not in the table and give -1 too.
int byteOf(QChar ch)
{
    const char16_t u = ch.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    const auto it = std::lower_bound(kHighSorted.begin(), kHighSorted.end(), u,
                                     [](const THighByte &e, char16_t c) { return e.ch < c; });
    // lower_bound stops at the first entry not below u, which may be a neighbour or the end, so
    // the equality test decides.
    return it != kHighSorted.end() && it->ch == u ? it->byte : -1;
}

QByteArray encode(const QString &text)
{
    // One byte per UTF-16 unit is the upper bound; each pair written as a single "?" leaves one
    // byte spare, which truncate cuts off.
    QByteArray out(text.size(), Qt::Uninitialized);
    char *d = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        // A surrogate pair is one character: one "?".
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        const int b = byteOf(ch);
        *d++ = b < 0 ? '?' : char(b);
    }
    out.truncate(d - out.constData());
    return out;
}

bool canEncode(const QString &text)
{
    for (const QChar ch : text) {
        if (byteOf(ch) < 0)
            return false;
    }
    return true;
}

bool canStore(char32_t codePoint)
{
    // The range test must come first: the cast to char16_t would turn U+10041 into U+0041 and
    // report it as storable.
    return codePoint <= 0xFFFF && byteOf(QChar(char16_t(codePoint))) >= 0;
}

namespace {

void note(QList<char32_t> &found, char32_t codePoint)
{
    if (!found.contains(codePoint))
        found.append(codePoint);
}

// Length and code point of the UTF-8 sequence at p (end excluded); 0 when it is malformed.
int decodeUtf8(const unsigned char *p, const unsigned char *end, char32_t &codePoint)
{
    const unsigned char b = *p;
    int len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2; cp = b & 0x1F; min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3; cp = b & 0x0F; min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4; cp = b & 0x07; min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the input counts as malformed, which also keeps the reads
    // of p[i] in bounds.
    if (end - p < len)
        return 0;
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // The lead byte alone does not rule out every bad form: E0 80 80 gives 0, below the minimum
    // 0x800, and is refused as overlong. E2 82 AC grows from 0x2 over 0x82 to 0x20AC and passes.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    codePoint = cp;
    return len;
}

// Bytes below 0x80 from p on, eight at a time, at most `max`.
qsizetype asciiRun(const unsigned char *p, qsizetype max)
{
    qsizetype n = 0;
    while (max - n >= 8) {
        std::uint64_t word;
        // memcpy reads the word at any alignment, and the mask tests the top bit of all eight
        // bytes, so byte order does not matter. The byte loop below finds the exact end.
        std::memcpy(&word, p + n, 8);
        if (word & 0x8080808080808080ULL)
            break;
        n += 8;
    }
    while (n < max && p[n] < 0x80)
        ++n;
    return n;
}

} // namespace

QList<char32_t> unstorableChars(QStringView text, qsizetype max)
{
    QList<char32_t> found;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n && found.size() < max; ++i) {
        const QChar ch = text[i];
        if (ch.unicode() < 0x80 || byteOf(ch) >= 0)
            continue;
        if (ch.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            note(found, QChar::surrogateToUcs4(ch, text[i + 1]));
            ++i;
            continue;
        }
        note(found, ch.unicode());
    }
    return found;
}

QList<char32_t> unstorableCharsUtf8(QByteArrayView utf8, qsizetype max)
{
    QList<char32_t> found;
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const unsigned char *end = p + utf8.size();
    while (p < end && found.size() < max) {
        p += asciiRun(p, end - p);
        if (p == end)
            break;
        char32_t cp = 0;
        const int len = decodeUtf8(p, end, cp);
        if (len == 0) {
            note(found, 0xFFFD);
            // Only one byte is passed over, so a valid sequence right behind the bad byte is still
            // read.
            ++p;
            continue;
        }
        if (!canStore(cp))
            note(found, cp);
        p += len;
    }
    return found;
}

} // namespace Win1252

namespace Win1252 {

TEncoded encodeUtf8Part(QByteArrayView utf8, char *out, qsizetype room, TUnstorable unstorable)
{
    const auto *const begin = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *p = begin;
    const unsigned char *const end = p + utf8.size();
    char *d = out;
    char *const dEnd = out + room;
    TEncoded r;
    while (p < end && d < dEnd) {
        // Limited by both the input left and the room left, so the copy can overrun neither.
        const qsizetype run = asciiRun(p, std::min(end - p, dEnd - d));
        std::memcpy(d, p, size_t(run));
        p += run;
        d += run;
        if (p == end || d == dEnd)
            break;
        char32_t cp = 0;
        const int len = decodeUtf8(p, end, cp);
        const int b = len == 0 ? -1 : cp <= 0xFFFF ? byteOf(QChar(char16_t(cp))) : -1;
        // The break comes before p moves, so `read` ends in front of the character that stopped
        // the encoding.
        if (b < 0 && unstorable == uStop) {
            r.unstorable = true;
            break;
        }
        *d++ = b < 0 ? '?' : char(b);
        p += len == 0 ? 1 : len;
    }
    r.read = p - begin;
    r.written = d - out;
    return r;
}

QByteArray encodeUtf8(QByteArrayView utf8)
{
    // One byte per character at most: the buffer is sized once and cut at the end.
    QByteArray out(utf8.size(), Qt::Uninitialized);
    const TEncoded r = encodeUtf8Part(utf8, out.data(), out.size(), uQuestionMark);
    out.truncate(r.written);
    return out;
}

} // namespace Win1252
