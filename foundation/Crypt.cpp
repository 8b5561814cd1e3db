/*
 * Turns passwords into short printable text for settings and back. On the way in, EncryptPassword
 * pads the password, EncryptString puts its length in front, runContainer enciphers the record in
 * memory, and armour writes it as hex or Ascii85; DecryptPassword undoes these steps in reverse.
 * The key is derived from TCryptSettings by KeyFromMaterial, so text can be read only with the
 * settings that stored it. Refusals on the way in come back as translated messages, while reading
 * answers a failure with an empty result.
 */
#include "foundation/Crypt.h"

#include "foundation/AesLib.h"
#include "foundation/CBFunctions.h"
#include "foundation/GnuGetText.h"
#include "foundation/IniFileUtils.h"
#include "platform/Win1252.h"

#include <QBuffer>
#include <QRandomGenerator>

#include <cstring>

namespace {

QString tr(const char *msgId)
{
    return GnuGetText::dgettext(QStringLiteral("Units"), msgId);
}

void cleanse(QByteArray &bytes)
{
    if (!bytes.isEmpty()) {
        bytes.detach();
        explicit_bzero(bytes.data(), size_t(bytes.size()));
    }
    bytes.clear();
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// "4F" -> 0x4F, "F" -> 0x0F; anything that is not a hex number gives 0.
quint8 hexByte(QByteArrayView pair)
{
    int value = 0;
    for (const char c : pair) {
        const int d = hexValue(c);
        if (d < 0)
            return 0;
        value = value * 16 + d;
    }
    return quint8(value);
}

QByteArray armour(const QByteArray &bytes, bool hexOut)
{
    if (hexOut)
        return bytes.toHex().toUpper();
    QByteArray out;
    out.reserve(bytes.size() * 5 / 4 + 5);
    for (qsizetype i = 0; i < bytes.size(); i += 4) {
        std::array<quint8, 4> group {};
        const int count = int(std::min<qsizetype>(4, bytes.size() - i));
        for (int j = 0; j < count; ++j)
            group[size_t(j)] = quint8(bytes[i + j]);
        out += EncodeAscii85Group(group, count);
    }
    return out;
}

// Reverses armour. An Ascii85 group of n digits gives n - 1 bytes, so the last group may be
// shorter than 5, and a "z" at the start of a group stands for four zero bytes.
QByteArray unarmour(const QByteArray &text, bool fromHex)
{
    QByteArray out;
    if (fromHex) {
        for (qsizetype i = 0; i < text.size(); i += 2)
            out += char(hexByte(text.mid(i, 2)));
        return out;
    }
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == 'z') {
            out += QByteArray(4, '\0');
            ++i;
            continue;
        }
        const QByteArray digits = text.mid(i, 5);
        const std::array<quint8, 4> group = DecodeAscii85Group(digits);
        for (qsizetype j = 0; j + 1 < digits.size(); ++j)
            out += char(group[size_t(j)]);
        i += digits.size();
    }
    return out;
}

QByteArray runContainer(const QByteArray &key, const QByteArray &input, bool encrypting, bool &ok)
{
    // Mode 0 lets the key length choose the AES mode, so both directions agree on it. The random
    // salt makes equal inputs give different outputs.
    TEncryption enc(key, 0, 4096);
    QBuffer src;
    src.setData(input);
    src.open(QIODevice::ReadOnly);
    QBuffer dst; // in memory: no file is written here
    dst.open(QIODevice::WriteOnly); // a QBuffer: memory, not a file
    ok = encrypting ? enc.EncryptStream(src, dst, false)
                    : enc.DecryptStream(src, &dst, input.size(), false);
    return ok ? dst.data() : QByteArray();
}

} // namespace

QByteArray TCryptSettings::Key() const
{
    return KeyFromMaterial(KeyMaterial, FoldConstant);
}

QString CheckCryptSettings(const TCryptSettings &settings)
{
    const QString &m = settings.KeyMaterial;
    bool hex = m.size() >= 8 && m.size() % 2 == 0;
    // The test for < 128 must precede the cast to char, which drops the upper byte: U+0141 would
    // otherwise pass as 'A' (0x41).
    for (const QChar c : m)
        hex = hex && c.unicode() < 128 && hexValue(char(c.unicode())) >= 0;
    if (!hex)
        return tr("The key material for stored passwords must be an even number of hexadecimal "
                  "digits, at least 8.");
    if (settings.FoldConstant < 0 || settings.FoldConstant > 255)
        return tr("The fold constant for stored passwords must be a number from 0 to 255.");
    // Valid digits can still fold to a length of 0, which only deriving the key shows.
    if (settings.Key().isEmpty())
        return tr("The key material for stored passwords gives an empty key.");
    return {};
}

// One bad value discards both settings and returns the defaults. error, if given, receives the
// problem, or an empty string on success.
TCryptSettings LoadCryptSettings(const TUnicodeIniFile &ini, QString *error)
{
    const TCryptSettings defaults;
    TCryptSettings settings;
    settings.KeyMaterial = ini.ReadString(QString::fromLatin1(TCryptSettings::Section),
                                          QString::fromLatin1(TCryptSettings::KeyMaterialKey),
                                          defaults.KeyMaterial)
                               .trimmed();
    const qint64 fold = ini.ReadInt64(QString::fromLatin1(TCryptSettings::Section),
                                      QString::fromLatin1(TCryptSettings::FoldConstantKey),
                                      defaults.FoldConstant);
    // Checked before narrowing, because 4294967301 cast to int could turn into a valid-looking 5;
    // -1 is sure to fail the check.
    settings.FoldConstant = (fold < 0 || fold > 255) ? -1 : int(fold);
    const QString problem = CheckCryptSettings(settings);
    if (error)
        *error = problem;
    return problem.isEmpty() ? settings : defaults;
}

// Makes one byte from pair k, using the low nibbles for even k and the high nibbles for odd k. The
// pair 0x12, 0x34 gives 0x42 for even k and 0x13 for odd k. bytes must reach index 2 * k + 1.
quint8 FoldNibbles(const QByteArray &bytes, int k)
{
    const quint8 lo = quint8(bytes.at(2 * k));
    const quint8 hi = quint8(bytes.at(2 * k + 1));
    if (k % 2 == 0)
        return quint8(((hi & 0x0F) << 4) | (lo & 0x0F));
    return quint8((lo & 0xF0) | (hi >> 4));
}

QByteArray KeyFromMaterial(const QString &material, int foldConstant)
{
    const qsizetype count = material.size() / 2;
    if (count < 2)
        return {};
    QByteArray bytes(count, '\0');
    const QByteArray digits = material.toLatin1();
    for (qsizetype i = 0; i < count; ++i)
        bytes[i] = char(hexByte(digits.mid(2 * i, 2)) ^ quint8(foldConstant));
    // Pair 0 holds the key length, limited to the pairs that follow: 12 digits make 6 bytes or 3
    // pairs, so a folded length of 5 becomes 2. This keeps FoldNibbles inside the array.
    const int length = std::min<int>(FoldNibbles(bytes, 0), int(count / 2) - 1);
    // The key bytes are the folded values themselves (character code = byte).
    QByteArray key;
    for (int k = 1; k <= length; ++k)
        key += char(FoldNibbles(bytes, k));
    cleanse(bytes);
    return key;
}

QByteArray EncodeAscii85Group(const std::array<quint8, 4> &group, int count)
{
    // Only a full group may become "z", since the reader expands it to four bytes. Ordinary digits
    // end at 'u' (84 + 33), so the two cannot be confused.
    if (count == 4 && group == std::array<quint8, 4> {})
        return QByteArrayLiteral("z");
    // The reader completes a short group with digit 0, which rounds the value down; the
    // completion bytes 0xFF keep the data bytes intact under that rounding.
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | (i < count ? group[size_t(i)] : 0xFFu);
    char digits[5];
    for (int i = 4; i >= 0; --i) {
        digits[i] = char(value % 85 + 33);
        value /= 85;
    }
    // A single byte 0x00 is completed to 0x00FFFFFF = 16777215, whose first digits 0 and 27 are
    // written as "!<". Reading gives 27 * 614125 = 16581375, whose top byte is 0x00 again.
    return QByteArray(digits, count >= 4 ? 5 : count + 1);
}

std::array<quint8, 4> DecodeAscii85Group(QByteArrayView text)
{
    quint32 value = 0;
    for (int i = 0; i < 5; ++i) {
        const quint32 digit = i < text.size() ? quint32(quint8(text[i])) - 33u : 0u;
        value = value * 85u + digit;
    }
    return {quint8(value >> 24), quint8(value >> 16), quint8(value >> 8), quint8(value)};
}

// len counts the characters that matter; text may be longer, and the rest is padding that
// DecryptString drops. With an empty key the record is only armoured.
TCryptResult EncryptString(const QByteArray &key, const QByteArray &text, int len, bool hexOut)
{
    if (text.isEmpty())
        return {};
    if (len > MaxRecordLength)
        return {{}, tr("The text is too long to be stored.")};
    QByteArray record;
    // Lengths up to 222 fit one byte of 34..255. Longer ones take two bytes, the first at most 31,
    // which tells the forms apart: 300 is stored as 1, 44 and read as 1 * 256 + 44.
    if (len >= 223) {
        record += char((len >> 8) & 31);
        record += char(len & 255);
    } else if (len >= 1) {
        record += char(len + 33);
    }
    record += text;
    QByteArray bytes = record;
    if (!key.isEmpty()) {
        bool ok = false;
        bytes = runContainer(key, record, true, ok);
        if (!ok) {
            cleanse(record);
            return {{}, tr("The text could not be enciphered.")};
        }
    }
    cleanse(record);
    return {QString::fromLatin1(armour(bytes, hexOut)), {}};
}

QByteArray DecryptString(const QByteArray &key, const QString &text, bool fromHex)
{
    if (text.isEmpty())
        return {};
    QByteArray plain = unarmour(text.toLatin1(), fromHex);
    if (!key.isEmpty()) {
        bool ok = false;
        plain = runContainer(key, plain, false, ok);
        if (!ok)
            return {};
    }
    if (plain.isEmpty())
        return {};
    const quint8 first = quint8(plain[0]);
    qsizetype start = 1;
    qsizetype length = 0;
    if (first <= 32) {
        if (plain.size() < 2)
            return {};
        length = first * 256 + quint8(plain[1]);
        start = 2;
    } else {
        length = first - 33;
    }
    // mid() stops at the end of the data, so a stored length beyond it gives just the bytes
    // present.
    QByteArray result = plain.mid(start, length);
    cleanse(plain);
    return result;
}

QString CheckPasswordForStorage(const QString &password, int padLen)
{
    // Comes before the length test: Windows-1252 uses one byte per character, so size() then
    // equals the stored bytes. The message names each unsuitable character once.
    if (!Win1252::canEncode(password)) {
        QString bad;
        for (const QChar c : password) {
            if (Win1252::byteOf(c) < 0 && !bad.contains(c))
                bad += c;
        }
        return TryFormat(tr("The password contains characters that cannot be stored: %s"), bad);
    }
    if (password.size() > padLen)
        return TryFormat(tr("The password is too long: at most %d characters can be stored."),
                         padLen);
    return {};
}

TCryptResult EncryptPassword(const QByteArray &key, const QString &password, int padLen,
                             bool hexOut)
{
    if (password.isEmpty())
        return {};
    // The smaller limit keeps EncryptString from refusing the length later.
    const QString problem = CheckPasswordForStorage(password, std::min(padLen, MaxRecordLength));
    if (!problem.isEmpty())
        return {{}, problem};
    QByteArray padded = Win1252::encode(password);
    const int length = int(padded.size());
    auto *random = QRandomGenerator::system();
    // With padLen 32, a 5-character password gets 26 random characters from 33..96. That makes 31
    // bytes, or 32 with the length byte, so the stored size does not reveal a short password.
    for (int i = length; i < padLen - 1; ++i)
        padded += char(33 + random->bounded(64));
    TCryptResult result = EncryptString(key, padded, length, hexOut);
    cleanse(padded);
    return result;
}

QString DecryptPassword(const QByteArray &key, const QString &text, bool fromHex)
{
    if (text.isEmpty())
        return {};
    QByteArray plain = DecryptString(key, text, fromHex);
    const QString password = Win1252::decode(plain);
    cleanse(plain);
    return password;
}

TCryptResult StorePassword(const TCryptSettings &settings, const QString &password)
{
    return EncryptPassword(settings.Key(), password, StoredPasswordPadLen, false);
}

// Passes false for hex, as StorePassword does; the two must agree on the armour.
QString ReadStoredPassword(const TCryptSettings &settings, const QString &text)
{
    return DecryptPassword(settings.Key(), text, false);
}
