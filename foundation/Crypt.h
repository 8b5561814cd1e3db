#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>

class TUnicodeIniFile;

// Stored-password armour: a password padded to a fixed length, enciphered in the AesLib
// container under a key built from key material, and written as base-85 (or hex) text
// that can stand as an INI value.
//
//   const QByteArray key = KeyFromMaterial(settings.KeyMaterial, settings.FoldConstant);
//   TCryptResult r = EncryptPassword(key, "geheim", StoredPasswordPadLen, false);
//   DecryptPassword(key, r.Text, false) == "geheim"

// Pad length of the passwords in project files: every password of 1..63 characters
// becomes the same 105-character text.
inline constexpr int StoredPasswordPadLen = 64;
// Largest length the record prefix can carry.
inline constexpr int MaxRecordLength = 8191;

// Where the key material lives in the settings file. Stored passwords can be read back only
// under the material and fold constant under which they were written.
//   [PasswordArmour]
//   KeyMaterial=<48 hexadecimal digits>
//   FoldConstant=<0..255, decimal or $hex>
struct TCryptSettings {
    static constexpr const char *Section = "PasswordArmour";
    static constexpr const char *KeyMaterialKey = "KeyMaterial";
    static constexpr const char *FoldConstantKey = "FoldConstant";
    static constexpr const char *DefaultKeyMaterial =
        "1596B193EA85252A959DF4E5DF1754BCA60462292DC9C311";
    static constexpr int DefaultFoldConstant = 0x92;

    QString KeyMaterial = QString::fromLatin1(DefaultKeyMaterial);
    int FoldConstant = DefaultFoldConstant;

    // The cipher key of these settings.
    QByteArray Key() const;
};

// Empty when the values give a usable key, else the reason (translated).
QString CheckCryptSettings(const TCryptSettings &settings);
// Reads the section; a missing key keeps its default, an unusable value keeps both defaults
// and reports why in *error.
TCryptSettings LoadCryptSettings(const TUnicodeIniFile &ini, QString *error = nullptr);

// A text or the reason (translated) why there is none.
struct TCryptResult {
    QString Text;
    QString Error;
    bool Ok() const { return Error.isEmpty(); }
};

// Bytes 2k and 2k+1 folded into one: k even "lo(b[2k+1]) lo(b[2k])", k odd "hi(b[2k]) hi(b[2k+1])".
quint8 FoldNibbles(const QByteArray &bytes, int k);
// "0102..." -> key bytes; empty material gives an empty key.
QByteArray KeyFromMaterial(const QString &material,
                           int foldConstant = TCryptSettings::DefaultFoldConstant);

// {0,0,0,0},4 -> "z"; {36,97,98,99},4 -> five digits; a short group gives count + 1 digits.
QByteArray EncodeAscii85Group(const std::array<quint8, 4> &group, int count);
// Up to five digits, completed with "!" (digit 0); 32-bit arithmetic, big-endian result.
std::array<quint8, 4> DecodeAscii85Group(QByteArrayView text);

// Length prefix for len, then text, enciphered with key (plain when the key is empty),
// armoured. Empty for an empty text; an error when len cannot be carried by the prefix.
TCryptResult EncryptString(const QByteArray &key, const QByteArray &text, int len, bool hexOut);
// The inverse; empty when the text is empty or does not decipher.
QByteArray DecryptString(const QByteArray &key, const QString &text, bool fromHex);

// Empty when the password can be stored with that pad length, else why not (translated):
// a longer password would be cut and characters outside Windows-1252 would be lost.
QString CheckPasswordForStorage(const QString &password, int padLen = StoredPasswordPadLen);
// The padded password, stored; empty for an empty password; refused per CheckPasswordForStorage.
TCryptResult EncryptPassword(const QByteArray &key, const QString &password, int padLen,
                             bool hexOut);
QString DecryptPassword(const QByteArray &key, const QString &text, bool fromHex);

// The form of the project files: pad length 64, base-85.
TCryptResult StorePassword(const TCryptSettings &settings, const QString &password);
QString ReadStoredPassword(const TCryptSettings &settings, const QString &text);
