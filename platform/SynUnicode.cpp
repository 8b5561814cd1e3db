#include "platform/SynUnicode.h"

#include "platform/Win1252.h"

#include <QStringDecoder>
#include <QStringEncoder>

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
    if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; min = 0x80; }
    else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; min = 0x800; }
    else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; min = 0x10000; }
    else return 0;
    if (avail < len)
        return 0;
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

} // namespace

TDetected DetectEncoding(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        return {seUTF8, true};
    const qsizetype sample = qMin<qsizetype>(n, kDetectSampleSize);
    for (qsizetype i = 0; i < sample; ++i) {
        if (p[i] < 0x80)
            continue;
        // A sequence that begins inside the sample may end just after it.
        if (validSequenceLength(p + i, n - i) > 0)
            return {seUTF8, false};
        break;
    }
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE)
        return {seUTF16LE, true};
    if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF)
        return {seUTF16BE, true};
    return {seAnsi, false};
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
    const QByteArrayView body = QByteArrayView(bytes).sliced(qMin<qsizetype>(skip, bytes.size()));
    switch (detected.encoding) {
    case seUTF8:
        return QString::fromUtf8(body);
    case seUTF16LE: {
        QStringDecoder d(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        return d.decode(body);
    }
    case seUTF16BE: {
        QStringDecoder d(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
        return d.decode(body);
    }
    case seAnsi:
        break;
    }
    return Win1252::decode(body.toByteArray());
}

QByteArray Encode(const QString &text, TSynEncoding encoding, bool withBom)
{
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
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    qsizetype i = 0;
    while (i < size) {
        // Fast path over ASCII, eight bytes at a time.
        while (i + 8 <= size) {
            quint64 w;
            memcpy(&w, p + i, 8);
            if (w & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= size)
            break;
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const int len = validSequenceLength(p + i, size - i);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

} // namespace SynUnicode
