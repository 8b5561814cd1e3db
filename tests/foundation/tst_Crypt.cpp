/*
 * Tests how passwords and records are stored as text: a length prefix and the content, ciphered
 * when there is a key, then armoured as Ascii85 or hex. The first tests exchange texts with a
 * separate Python program in both directions, so an error made alike in the writer and the reader
 * still shows. The next ones drive StorePassword and ReadStoredPassword through lengths, refusals
 * and damaged texts. The later ones take the layers apart: prefix, armour, nibble folding, key
 * derivation and settings from an ini file. A default TCryptSettings supplies the key where a test
 * needs no other.
 */
#include "foundation/Crypt.h"
#include "foundation/IniFileUtils.h"
#include "platform/Win1252.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Derives the key from fresh default settings, so the Python program and the calls that take a
// bare key work with the same key as StorePassword(TCryptSettings(), ...).
QByteArray defaultKey()
{
    return TCryptSettings().Key();
}

// The independent implementation of the stored form (Python and python3-cryptography).
int runReference(const QStringList &args)
{
    QProcess proc;
    proc.start(QStringLiteral("/usr/bin/python3"),
               QStringList {QStringLiteral(QUELTO_SOURCE_DIR "/tests/foundation/aes_container.py")} + args);
    // waitForFinished gives false when the interpreter cannot be started as well as after 60
    // seconds, and a crash leaves no meaningful exit code. Each case becomes -1, which the
    // callers' comparison with 0 reports. Leaving the function destroys proc, which kills a
    // process that is still running.
    if (!proc.waitForFinished(60000) || proc.exitStatus() != QProcess::NormalExit)
        return -1;
    return proc.exitCode();
}

} // namespace

// Qt Test runs the private slots in the order of declaration. A slot whose name ends in _data is
// not a test: it fills the rows for the slot of the same name without the suffix, so the two have
// to be renamed together.
class tst_Crypt : public QObject {
    Q_OBJECT

private slots:
    void referenceReadsStoredPassword_data();
    void referenceReadsStoredPassword();
    void storedByReferenceReadsBack_data();
    void storedByReferenceReadsBack();
    void passwordRoundTrip_data();
    void passwordRoundTrip();
    void emptyPasswordIsEmptyText();
    void samePasswordTwiceGivesDifferentTexts();
    void refusedPasswords_data();
    void refusedPasswords();
    void changedCharacterReadsAsEmpty_data();
    void changedCharacterReadsAsEmpty();
    void withoutKeyTheRecordIsPlain();
    void longRecordUsesTwoBytePrefix();
    void hexArmour();
    void ascii85ShortGroupsSurviveTheReader();
    void ascii85Reader_data();
    void ascii85Reader();
    void foldNibbles_data();
    void foldNibbles();
    void keyFromMaterial();
    void settingsFromIni_data();
    void settingsFromIni();
    void otherMaterialCannotRead();
};

void tst_Crypt::referenceReadsStoredPassword_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("plain letters") << "secret";
    // Six characters that take six bytes in Windows-1252 but ten in UTF-8, so mixing up the
    // encodings changes both the bytes and the length.
    QTest::newRow("Windows-1252 letters") << QString::fromUtf8("Grüße€");
    QTest::newRow("63 characters") << QString(63, 'q');
}

void tst_Crypt::referenceReadsStoredPassword()
{
    QFETCH(QString, password);
    QTemporaryDir dir;
    const TCryptResult stored = StorePassword(TCryptSettings(), password);
    QVERIFY(stored.Ok());
    QFile text(dir.filePath("text"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write(stored.Text.toLatin1());
    // The other process opens the file by name, so the buffered text has to be written out before
    // it starts.
    text.close();
    // The key goes as hex because a command-line argument cannot carry arbitrary bytes, a zero
    // byte for one.
    QCOMPARE(runReference({"read", defaultKey().toHex(), dir.filePath("text"), dir.filePath("out")}), 0);
    QFile out(dir.filePath("out"));
    QVERIFY(out.open(QIODevice::ReadOnly));
    // Compares bytes, not text, which also checks that the password was encoded as Windows-1252
    // before it was ciphered.
    QCOMPARE(out.readAll(), Win1252::encode(password));
}

void tst_Crypt::storedByReferenceReadsBack_data()
{
    // Both directions use the same rows, so a row added there must suit both tests.
    referenceReadsStoredPassword_data();
}

void tst_Crypt::storedByReferenceReadsBack()
{
    QFETCH(QString, password);
    QTemporaryDir dir;
    QCOMPARE(runReference({"store", defaultKey().toHex(), password, dir.filePath("text")}), 0);
    QFile text(dir.filePath("text"));
    QVERIFY(text.open(QIODevice::ReadOnly));
    const QString stored = QString::fromLatin1(text.readAll());
    QCOMPARE(ReadStoredPassword(TCryptSettings(), stored), password);
}

void tst_Crypt::passwordRoundTrip_data()
{
    QTest::addColumn<QString>("password");
    // The length shows the padding. A prefix byte and up to 63 characters fill a record of 64
    // bytes; with 20 bytes around it that makes 84, or 21 groups of five digits: 105. With 64
    // characters the record grows to 65 bytes and the total to 85; the single byte left over takes
    // two digits: 107.
    QTest::addColumn<int>("armourLength");
    QTest::newRow("one character") << "x" << 105;
    QTest::newRow("62 characters") << QString(62, 'a') << 105;
    QTest::newRow("63 characters") << QString(63, 'b') << 105;
    QTest::newRow("64 characters") << QString(64, 'c') << 107;
    QTest::newRow("Windows-1252 letters") << QString::fromUtf8("Grüße€ œ‰") << 105;
}

void tst_Crypt::passwordRoundTrip()
{
    QFETCH(QString, password);
    QFETCH(int, armourLength);
    const TCryptResult stored = StorePassword(TCryptSettings(), password);
    QVERIFY2(stored.Ok(), qPrintable(stored.Error));
    // Each all-zero group is written as one "z" instead of five digits.
    QCOMPARE(stored.Text.size() + 4 * stored.Text.count(QLatin1Char('z')), armourLength);
    QCOMPARE(ReadStoredPassword(TCryptSettings(), stored.Text), password);
}

void tst_Crypt::emptyPasswordIsEmptyText()
{
    // An empty password gives no text at all instead of a ciphered empty record, and that counts
    // as success, so callers cannot tell it from a value that was not stored.
    const TCryptResult stored = StorePassword(TCryptSettings(), QString());
    QVERIFY(stored.Ok());
    QVERIFY(stored.Text.isEmpty());
    QVERIFY(ReadStoredPassword(TCryptSettings(), QString()).isEmpty());
}

void tst_Crypt::samePasswordTwiceGivesDifferentTexts()
{
    const TCryptResult a = StorePassword(TCryptSettings(), "secret");
    const TCryptResult b = StorePassword(TCryptSettings(), "secret");
    // Equal passwords must not show as equal texts. What differs travels inside the text, since
    // both read back with the same key.
    QVERIFY(a.Text != b.Text);
    QCOMPARE(ReadStoredPassword(TCryptSettings(), a.Text), QString("secret"));
    QCOMPARE(ReadStoredPassword(TCryptSettings(), b.Text), QString("secret"));
}

void tst_Crypt::refusedPasswords_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("inMessage");
    // The limit is 64 characters, and the message has to name it.
    QTest::newRow("65 characters would be cut") << QString(65, 'a') << "64";
    QTest::newRow("70 characters would be cut") << QString(70, 'a') << "64";
    QTest::newRow("Cyrillic is not in Windows-1252") << QString::fromUtf8("пароль") << QString::fromUtf8("п");
    // The ó before it exists in Windows-1252, so the message must name the ő, not simply the first
    // letter that is not ASCII.
    QTest::newRow("Hungarian double acute is not in Windows-1252") << QString::fromUtf8("jelszó ő") << QString::fromUtf8("ő");
}

void tst_Crypt::refusedPasswords()
{
    QFETCH(QString, password);
    QFETCH(QString, inMessage);
    const QString check = CheckPasswordForStorage(password);
    QVERIFY(check.contains(inMessage));
    const TCryptResult stored = StorePassword(TCryptSettings(), password);
    QVERIFY(!stored.Ok());
    // StorePassword must refuse for the same reason as the check made beforehand, and the text
    // stays empty so that no shortened password can be saved.
    QCOMPARE(stored.Error, check);
    QVERIFY(stored.Text.isEmpty());
}

void tst_Crypt::changedCharacterReadsAsEmpty_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("first character (salt)") << 0;
    QTest::newRow("verifier") << 12;
    QTest::newRow("middle (data)") << 50;
    QTest::newRow("last character (code)") << 104;
}

void tst_Crypt::changedCharacterReadsAsEmpty()
{
    QFETCH(int, index);
    // The loop below ends only because each call of StorePassword gives a new text.
    QString text;
    // A text without "z" groups keeps the indices at fixed places.
    do
        text = StorePassword(TCryptSettings(), "secret").Text;
    while (text.contains(QLatin1Char('z')));
    QCOMPARE(text.size(), 105);
    // Moves one digit to its neighbour within the Ascii85 alphabet. "!" is the lowest digit and
    // has none below it, so it goes up instead. The text thus stays readable as armour, and the
    // refusal must come from the checks on the bytes inside.
    text[index] = QChar(text[index] == QLatin1Char('!') ? '"' : char(text[index].unicode() - 1));
    QVERIFY(ReadStoredPassword(TCryptSettings(), text).isEmpty());
    // Cutting five characters removes the last whole group: 80 bytes arrive instead of 84.
    QVERIFY(ReadStoredPassword(TCryptSettings(), text.left(100)).isEmpty());
}

void tst_Crypt::withoutKeyTheRecordIsPlain()
{
    const TCryptResult r = EncryptString({}, "abc", 3, false);
    QVERIFY(r.Ok());
    // The prefix of a short record is its length plus 33: 3 + 33 = 36, followed by the codes of a,
    // b and c.
    QCOMPARE(r.Text, QString::fromLatin1(EncodeAscii85Group({36, 97, 98, 99}, 4)));
    QCOMPARE(r.Text.size(), 5);
    // "$" has code 36, so the reader takes it as the length 3 and drops it from the result.
    QCOMPARE(DecryptString({}, r.Text, false), QByteArray("abc"));
    // Without a length there is no prefix: the first byte is read as one.
    QCOMPARE(DecryptString({}, EncryptString({}, "$abc", 0, false).Text, false), QByteArray("abc"));
}

void tst_Crypt::longRecordUsesTwoBytePrefix()
{
    const QByteArray text(300, 'q');
    const TCryptResult plain = EncryptString({}, text, 300, true);
    QVERIFY(plain.Text.startsWith("012C")); // 300 = 0x012C, two bytes
    QCOMPARE(DecryptString({}, plain.Text, true), text);
    const TCryptResult ciphered = EncryptString(defaultKey(), text, 300, false);
    QCOMPARE(DecryptString(defaultKey(), ciphered.Text, false), text);

    // In two bytes 9000 would be 0x2328. Its first byte 0x23 = 35 is also the short prefix for
    // length 2, so a reader could not tell the forms apart.
    const TCryptResult tooLong = EncryptString({}, QByteArray(9000, 'q'), 9000, false);
    QVERIFY(!tooLong.Ok());
    QVERIFY(tooLong.Text.isEmpty());
}

void tst_Crypt::hexArmour()
{
    const TCryptResult r = EncryptPassword(defaultKey(), "secret", 64, true);
    // The 84 bytes that make 105 digits in Ascii85 take two hex digits each.
    QCOMPARE(r.Text.size(), 2 * 84);
    QCOMPARE(r.Text, r.Text.toUpper());
    // Traced: "24" is 36, length 3; "61" is a; "G2" is no number and gives 0; the lone "2" gives
    // the byte 2.
    QCOMPARE(DecryptPassword(defaultKey(), r.Text, true), QString("secret"));
    // A lone last digit is a byte of its own; a pair that is no number gives 0.
    QCOMPARE(DecryptString({}, "2461G22", true), QByteArray("a\0\x02", 3));
}

void tst_Crypt::ascii85ShortGroupsSurviveTheReader()
{
    // A group of count bytes is written with count + 1 digits, and the reader must restore those
    // bytes from the shortened form. The loop runs through each value of the first two bytes; the
    // third varies with them. Bytes beyond count are not compared because they were not written.
    for (int count = 1; count <= 3; ++count) {
        for (quint32 v = 0; v < 65536; ++v) {
            const std::array<quint8, 4> group {quint8(v >> 8), quint8(v), quint8(v * 7 + 3), 0};
            const QByteArray digits = EncodeAscii85Group(group, count);
            QCOMPARE(digits.size(), count + 1);
            const std::array<quint8, 4> back = DecodeAscii85Group(digits);
            for (int i = 0; i < count; ++i)
                QCOMPARE(back[size_t(i)], group[size_t(i)]);
        }
    }
}

void tst_Crypt::ascii85Reader_data()
{
    // Texts read without a key: the first byte is the length prefix (length + 33).
    const auto group = [](quint8 a, quint8 b, quint8 c, quint8 d, int count = 4) {
        return QString::fromLatin1(EncodeAscii85Group({a, b, c, d}, count));
    };
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("record");
    // 39 - 33 = 6, while seven bytes follow the prefix (abc and four zeros), so the prefix cuts
    // the last zero.
    QTest::newRow("z at a group boundary is four zero bytes")
        << group(39, 'a', 'b', 'c') + "z" << QByteArray("abc\0\0\0", 6);
    // One digit holds less than a byte, so it is dropped without spoiling the groups before it.
    QTest::newRow("lone last character gives nothing") << group(36, 'a', 'b', 'c') + "A" << QByteArray("abc");
    QTest::newRow("final group of 3 characters gives 2 bytes")
        << group(38, 'a', 'b', 'c') + group('d', 'e', 0, 0, 2) << QByteArray("abcde");
    QTest::newRow("final group of 2 characters gives 1 byte")
        << group(37, 'a', 'b', 'c') + group('d', 0, 0, 0, 1) << QByteArray("abcd");
    // The group holds four bytes 0xFF. The first promises 255 - 33 = 222 bytes, but three follow,
    // and those are returned instead of an error.
    QTest::newRow("record shorter than its prefix says") << "s8W-!" << QByteArray("\xFF\xFF\xFF");
    QTest::newRow("empty text") << QString() << QByteArray();
}

void tst_Crypt::ascii85Reader()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, record);
    QCOMPARE(DecryptString({}, text, false), record);
}

void tst_Crypt::foldNibbles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("k");
    QTest::addColumn<int>("folded");
    // Index k picks the bytes 2k and 2k + 1. Here 0x12 and 0x34 give the low nibbles 2 and 4; the
    // second goes on top: 0x42.
    QTest::newRow("even k: low nibbles, second byte high") << QByteArray("\x12\x34") << 0 << 0x42;
    // For odd k the same two bytes give their high nibbles 1 and 3 with the first on top: 0x13.
    QTest::newRow("odd k: high nibbles, first byte high") << QByteArray("\0\0\x12\x34", 4) << 1 << 0x13;
    QTest::newRow("even k further on") << QByteArray("\0\0\0\0\xAB\xCD", 6) << 2 << 0xDB;
}

void tst_Crypt::foldNibbles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, k);
    QFETCH(int, folded);
    QCOMPARE(int(FoldNibbles(bytes, k)), folded);
}

void tst_Crypt::keyFromMaterial()
{
    QVERIFY(KeyFromMaterial(QString()).isEmpty());
    // 48 digits give at most 11 key characters, whatever the length byte says.
    QCOMPARE(defaultKey().size(), 11);
    // Fold 0, length nibbles 0x0,0x3: 3 characters from the pairs that follow.
    const QString material = "03" "00" "12" "34" "56" "78" "9A" "BC" "00" "00" "00" "00";
    // Pair 0 (03 00) gives the length 3. Pair 1 (12 34) is odd and gives 0x13, pair 2 (56 78) is
    // even and gives 0x86, pair 3 (9A BC) gives 0x9B.
    const QByteArray key = KeyFromMaterial(material, 0);
    QCOMPARE(key, QByteArray("\x13\x86\x9B"));
    // Twelve bytes are six pairs, so five remain for characters.
    QCOMPARE(KeyFromMaterial(material, 0xFF).size(), 5); // length nibble 0xF, cut to 5
}

void tst_Crypt::settingsFromIni_data()
{
    QTest::addColumn<QString>("material");
    QTest::addColumn<QString>("fold");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("nothing in the file: defaults") << QString() << QString() << true;
    QTest::newRow("own material, hex fold") << "0B00A1B2C3D4E5F60718293A4B5C6D7E8F90A1B2C3D4E5F6" << "$5A" << true;
    QTest::newRow("odd number of digits") << "0B00A" << QString() << false;
    QTest::newRow("not hexadecimal") << "0B00XXYY0B00XXYY" << QString() << false;
    QTest::newRow("fold out of range") << QString() << "256" << false;
    // Four zero bytes with fold 0 give the length 0. The digits are well formed, yet the settings
    // must be refused because nothing could be ciphered with an empty key.
    QTest::newRow("material giving an empty key") << "00000000" << "0" << false;
}

void tst_Crypt::settingsFromIni()
{
    QFETCH(QString, material);
    QFETCH(QString, fold);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    const QString name = dir.filePath("Quelto.ini");
    {
        auto ini = TUnicodeIniFile::CreateForWrite(name);
        // An unrelated entry, so the file has content even in the row that sets neither value.
        ini->WriteString("Other", "Key", "1");
        if (!material.isEmpty())
            ini->WriteString(TCryptSettings::Section, TCryptSettings::KeyMaterialKey, material);
        if (!fold.isEmpty())
            ini->WriteString(TCryptSettings::Section, TCryptSettings::FoldConstantKey, fold);
        QVERIFY(ini->Save());
    }
    const auto ini = TUnicodeIniFile::CreateForRead(name);
    QString error;
    const TCryptSettings settings = LoadCryptSettings(*ini, &error);
    QCOMPARE(error.isEmpty(), accepted);
    if (accepted && !material.isEmpty()) {
        QCOMPARE(settings.KeyMaterial, material);
        // The one accepted row with its own material also sets the fold to $5A; a new row of that
        // kind needs the same fold or a column of its own.
        QCOMPARE(settings.FoldConstant, 0x5A);
    } else {
        // A refusal drops both values together: a bad fold also resets the material and the other
        // way round, so no half-changed key comes into use.
        QCOMPARE(settings.KeyMaterial, QString::fromLatin1(TCryptSettings::DefaultKeyMaterial));
        QCOMPARE(settings.FoldConstant, TCryptSettings::DefaultFoldConstant);
    }
    QVERIFY(!settings.Key().isEmpty());
}

void tst_Crypt::otherMaterialCannotRead()
{
    TCryptSettings other;
    // Changes the fold alone and keeps the default material; that must be enough for another key.
    other.FoldConstant = 0x17;
    QVERIFY(CheckCryptSettings(other).isEmpty());
    QVERIFY(other.Key() != defaultKey());
    const TCryptResult stored = StorePassword(TCryptSettings(), "secret");
    // A wrong key gives an empty password, not garbage that might be sent on as one.
    QVERIFY(ReadStoredPassword(other, stored.Text).isEmpty());
    QCOMPARE(ReadStoredPassword(other, StorePassword(other, "secret").Text), QString("secret"));
}

// The Q_OBJECT class is defined in this .cpp, so the generated tst_Crypt.moc has to be included
// after it, or its meta-object would be undefined at link time.
QTEST_GUILESS_MAIN(tst_Crypt)
#include "tst_Crypt.moc"
