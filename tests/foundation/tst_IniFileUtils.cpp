/*
 * Tests TUnicodeIniFile, which holds sections and keys in memory, loads them from several
 * encodings and saves them as UTF-16LE with CRLF line ends. Many checks compare exact bytes built
 * by utf16le, so the order of names and the place of the [Unicode] marker are part of what is
 * fixed here. Objects made by CreateForRead or CreateForWrite belong to a file, while those
 * constructed with an empty name are used in memory. The tests of failing writes limit the file
 * size during Save and then expect the old file and its folder unchanged.
 */
#include "foundation/IniFileUtils.h"
#include "support/TestSupport.h"
#include "support/WriteFaults.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>

namespace {

// UTF-16LE bytes with BOM of an ASCII/Latin-1 text.
QByteArray utf16le(const QString &text)
{
    QByteArray out("\xFF\xFE", 2);
    // Low byte first. This also holds beyond Latin-1: ő (U+0151) becomes the bytes 51 01.
    for (const QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

} // namespace

class TestIniFileUtils : public QObject
{
    Q_OBJECT

private slots:
    void newFileIsUtf16WithMarkerFirst();
    void markerKeyAddedInPlace();
    void readsEncodings_data();
    void readsEncodings();
    void ansiFileWrittenBackAsUtf16();
    void readInt64_data();
    void readInt64();
    void namesIgnoreCaseAndKeepOrder();
    void erasedSectionMovesToEnd();
    void eraseSectionValuesKeepsSection();
    void readOnlyWritesNothing();
    void failedWriteKeepsOldFile();
    void failedWriteKeepsOldSettings_data();
    void failedWriteKeepsOldSettings();
    void loadMergesRepeatedNames();
    void booleansAndIntegers();
};

void TestIniFileUtils::newFileIsUtf16WithMarkerFirst()
{
    QTemporaryDir dir;
    const QString name = dir.filePath("new.ini");
    auto ini = TUnicodeIniFile::CreateForWrite(name);
    ini->WriteString("Config", "Name", QString::fromUtf8("Größe ő"));
    const auto saved = ini->Save();
    QVERIFY2(saved, qPrintable(saved.Message()));
    // The caller wrote Config alone, yet [Unicode] stands before it: a file without that section
    // gets it in front.
    QCOMPARE(TestSupport::readAll(name),
             utf16le(QString::fromUtf8("[Unicode]\r\nEncoding=UTF-16LE\r\n[Config]\r\nName=Größe ő\r\n")));
}

void TestIniFileUtils::markerKeyAddedInPlace()
{
    QTemporaryDir dir;
    const QString name = dir.filePath("m.ini");
    QVERIFY(TestSupport::writeAll(name, "[A]\r\nx=1\r\n[Unicode]\r\nOther=2\r\n"));
    auto ini = TUnicodeIniFile::CreateForWrite(name);
    QVERIFY(ini->Save());
    // An existing [Unicode] section keeps its place and its other keys, and Encoding is added
    // after them. Save writes the file although no value was changed through the object.
    QCOMPARE(TestSupport::readAll(name),
             utf16le("[A]\r\nx=1\r\n[Unicode]\r\nOther=2\r\nEncoding=UTF-16LE\r\n"));

    // With true the object starts empty instead of loading the file, so [A] and Other=2 are
    // missing from the saved bytes.
    auto cleared = TUnicodeIniFile::CreateForWrite(name, true);
    cleared->WriteInteger("B", "y", 3);
    QVERIFY(cleared->Save());
    QCOMPARE(TestSupport::readAll(name), utf16le("[Unicode]\r\nEncoding=UTF-16LE\r\n[B]\r\ny=3\r\n"));
}

// The rows hold the same settings in different encodings or line ends, so one set of expected
// values serves them all.
void TestIniFileUtils::readsEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QString text = QString::fromUtf8("[Config]\r\nName=Café €\r\nPath=/srv/web\r\n");
    QTest::newRow("utf-8 with bom") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    QTest::newRow("utf-16le with bom") << utf16le(text);
    QByteArray be("\xFE\xFF", 2);
    // The same text with the high byte first: é (U+00E9) becomes 00 E9.
    for (const QChar c : text) {
        be.append(char(c.unicode() >> 8));
        be.append(char(c.unicode() & 0xFF));
    }
    QTest::newRow("utf-16be with bom") << be;
    // Without a byte order mark the text is taken as Windows-1252. Byte 80 is the euro sign there
    // but a control character in Latin-1, so this row tells the two apart.
    QTest::newRow("windows-1252 without bom")
        << QByteArray("[Config]\r\nName=Caf\xE9 \x80\r\nPath=/srv/web\r\n");
    QTest::newRow("lf line ends") << QByteArray("\xEF\xBB\xBF") + QString(text).replace("\r\n", "\n").toUtf8();
}

void TestIniFileUtils::readsEncodings()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString name = dir.filePath("r.ini");
    QVERIFY(TestSupport::writeAll(name, bytes));
    auto ini = TUnicodeIniFile::CreateForRead(name);
    // Section and key are written in another case than in the file, and "?" as default makes a
    // missed lookup visible.
    QCOMPARE(ini->ReadString("config", "NAME", "?"), QString::fromUtf8("Café €"));
    QCOMPARE(ini->ReadString("Config", "Path", "?"), QString("/srv/web"));
    QCOMPARE(ini->ReadString("Config", "Missing", "def"), QString("def"));
}

void TestIniFileUtils::ansiFileWrittenBackAsUtf16()
{
    QTemporaryDir dir;
    const QString name = dir.filePath("a.ini");
    // The escape \xEA ends here because t is no hex digit; a letter from a to f after it would be
    // read as part of the number.
    QVERIFY(TestSupport::writeAll(name, "[Form]\r\nTitle=Fen\xEAtre\r\n"));
    auto ini = TUnicodeIniFile::CreateForWrite(name);
    QVERIFY(ini->Save());
    QCOMPARE(TestSupport::readAll(name),
             utf16le(QString::fromUtf8("[Unicode]\r\nEncoding=UTF-16LE\r\n[Form]\r\nTitle=Fenêtre\r\n")));
}

// A text that is not a whole number as a whole yields the default, -7 in these rows. Hex may start
// with 0x, 0X or $, and 1F is 1 * 16 + 15 = 31.
void TestIniFileUtils::readInt64_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("0x lower") << "0x1F" << qint64(31);
    QTest::newRow("0X mixed") << "0X1f" << qint64(31);
    QTest::newRow("dollar") << "$1F" << qint64(31);
    QTest::newRow("bare 0x") << "0x" << qint64(-7);
    QTest::newRow("trailing letters") << "12abc" << qint64(-7);
    QTest::newRow("negative") << "-42" << qint64(-42);
    // Larger than 32 bits can hold (4294967295), so a narrower type anywhere on the way would
    // change it.
    QTest::newRow("64 bit") << "9000000000" << qint64(9000000000LL);
    QTest::newRow("empty") << "" << qint64(-7);
    // Above the largest 64-bit value, 9223372036854775807; the default is expected, not a clamped
    // or wrapped number.
    QTest::newRow("overflow") << "99999999999999999999" << qint64(-7);
}

void TestIniFileUtils::readInt64()
{
    QFETCH(QString, text);
    QFETCH(qint64, expected);
    TUnicodeIniFile ini(QString(), false, false);
    ini.WriteString("S", "V", text);
    QCOMPARE(ini.ReadInt64("S", "V", -7), expected);
}

void TestIniFileUtils::namesIgnoreCaseAndKeepOrder()
{
    TUnicodeIniFile ini(QString(), false, false);
    ini.WriteString("Zeta", "b", "1");
    ini.WriteString("Alpha", "a", "2");
    ini.WriteString("ZETA", "A", "3");
    ini.WriteString("zeta", "B", "4");
    // A name keeps the spelling and place of its first use. ZETA and zeta go to Zeta, A becomes
    // its second key, and B just replaces the value of b. The Unicode section is there without
    // being written.
    QCOMPARE(ini.ReadSections(), QStringList({"Unicode", "Zeta", "Alpha"}));
    QCOMPARE(ini.ReadSection("zeta"), QStringList({"b", "A"}));
    QCOMPARE(ini.ReadString("Zeta", "b", ""), QString("4"));
}

void TestIniFileUtils::erasedSectionMovesToEnd()
{
    TUnicodeIniFile ini(QString(), false, false);
    ini.WriteString("A", "x", "1");
    ini.WriteString("B", "y", "2");
    // Erasing drops the section's place too, so the A written next is a new section behind B.
    // EraseSectionValues differs: it leaves an empty [A] where it was.
    ini.EraseSection("A");
    ini.WriteString("A", "x", "3");
    QCOMPARE(ini.ToBytes(), utf16le("[Unicode]\r\nEncoding=UTF-16LE\r\n[B]\r\ny=2\r\n[A]\r\nx=3\r\n"));
}

void TestIniFileUtils::eraseSectionValuesKeepsSection()
{
    TUnicodeIniFile ini(QString(), false, false);
    ini.WriteString("A", "x", "1");
    ini.WriteString("B", "y", "2");
    ini.EraseSectionValues("A");
    QCOMPARE(ini.ToBytes(), utf16le("[Unicode]\r\nEncoding=UTF-16LE\r\n[A]\r\n[B]\r\ny=2\r\n"));
}

void TestIniFileUtils::readOnlyWritesNothing()
{
    QTemporaryDir dir;
    const QString name = dir.filePath("ro.ini");
    const QByteArray original("[A]\r\nx=1\r\n");
    QVERIFY(TestSupport::writeAll(name, original));
    {
        // The block destroys the object before the file is compared, so a write from its
        // destructor would be noticed as well. Save reports success although the file is not
        // touched.
        auto ini = TUnicodeIniFile::CreateForRead(name);
        ini->WriteString("A", "x", "2");
        QVERIFY(ini->Save());
    }
    QCOMPARE(TestSupport::readAll(name), original);
}

void TestIniFileUtils::failedWriteKeepsOldFile()
{
    QTemporaryDir dir;
    const QString name = dir.filePath("full.ini");
    const QByteArray original = utf16le("[Unicode]\r\nEncoding=UTF-16LE\r\n[A]\r\nx=1\r\n");
    QVERIFY(TestSupport::writeAll(name, original));

    auto ini = TUnicodeIniFile::CreateForWrite(name);
    // 4000 characters take 8000 bytes in UTF-16, well above the limit of 1024 bytes set below.
    ini->WriteString("A", "x", QString(4000, QLatin1Char('z')));

    // A file size limit makes the write fail even for root, like a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // The soft limit alone is lowered, because a process without privileges can raise it again up
    // to the hard limit.
    small.rlim_cur = 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto saved = ini->Save();
    // Restored before the checks: a failed check returns from the function at once and would leave
    // the limit in force for later tests.
    setrlimit(RLIMIT_FSIZE, &old);

    QVERIFY(!saved);
    // With SIGXFSZ ignored, a write beyond the limit returns this error instead of ending the
    // process.
    QCOMPARE(saved.Code(), EFBIG);
    const QString error = saved.Message();
    QCOMPARE(error, QString("Error writing to \"%1\"\r\n%2").arg(name, WriteFaults::TooLargeText()));
    QCOMPARE(TestSupport::readAll(name), original);
    // A temporary file used for saving must be gone after the failure too.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"full.ini"}));
}

void TestIniFileUtils::failedWriteKeepsOldSettings_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("refusingFolder");
    QTest::newRow("0 bytes left") << qint64(0) << false;
    // Still less than the content to be saved, which exceeds 12000 bytes, so this write can fail
    // part way and not just at its first byte.
    QTest::newRow("8 KiB left") << qint64(8192) << false;
    QTest::newRow("folder refuses new files, 0 bytes left") << qint64(0) << true;
    QTest::newRow("folder refuses new files, 8 KiB left") << qint64(8192) << true;
}

// A settings file of 2,442 bytes must not become a cut one.
void TestIniFileUtils::failedWriteKeepsOldSettings()
{
    QFETCH(qint64, limit);
    QFETCH(bool, refusingFolder);
    QTemporaryDir dir;
    const QString name = dir.filePath("Quelto.ini");
    TUnicodeIniFile seed(QString(), false, false);
    // Keys are added until the encoded text reaches 2442 bytes. The size comes from ToBytes in
    // each round, so marker, line ends and two-byte characters are counted.
    for (int i = 0; seed.ToBytes().size() < 2442; ++i)
        seed.WriteString("Config", "Key" + QString::number(i), "value");
    const QByteArray original = seed.ToBytes();
    QVERIFY(TestSupport::writeAll(name, original));

    auto ini = TUnicodeIniFile::CreateForWrite(name);
    for (int i = 0; i < 400; ++i)
        ini->WriteString(QString::fromUtf8("Fenster ő"), "Name" + QString::number(i), QString::fromUtf8("Größe ű %1").arg(i));
    // Guards the rows with 8192 bytes: smaller content would fit under the limit and Save would
    // succeed.
    QVERIFY(ini->ToBytes().size() > 12000);
    // The optional creates the object in the rows that ask for it, and reset() can end it before
    // the second save.
    std::optional<WriteFaults::TRefusingFolder> locked;
    if (refusingFolder) {
        locked.emplace(dir.path());
        QVERIFY2(locked->ok(), locked->message());
    }
    QString error;
    bool saved = true;
    {
        // The limit belongs to this block. The outcome is copied to saved and error so that the
        // checks can follow after it.
        WriteFaults::TFileSizeLimit full(limit);
        QVERIFY(full.ok());
        const auto result = ini->Save();
        saved = result.Ok();
        error = result.Message();
    }
    QVERIFY(!saved);
    QVERIFY2(error.endsWith("\r\n" + WriteFaults::TooLargeText()), qPrintable(error));
    QCOMPARE(TestSupport::readAll(name), original);
    // Hidden files are listed as well, so a leftover temporary file with a leading dot would show
    // up.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"Quelto.ini"}));
    locked.reset();
    // The same object is saved again: a failed Save must keep its settings in memory, so that a
    // retry writes them in full.
    const auto again = ini->Save();
    QVERIFY2(again, qPrintable(again.Message()));
    QCOMPARE(TestSupport::readAll(name), ini->ToBytes());
}

// Names repeated in a file (any case) go to the first section or key of that name.
void TestIniFileUtils::loadMergesRepeatedNames()
{
    TUnicodeIniFile ini(QString(), false, false);
    ini.LoadFromBytes(utf16le("[A]\r\nx=1\r\nY=2\r\n[B]\r\nz=3\r\n[a]\r\ny=4\r\nw=5\r\n"));
    QCOMPARE(ini.ReadSections(), QStringList({"A", "B"}));
    // [a] is merged into [A]: y=4 replaces the value under the first spelling Y, and w=5 is
    // appended. [Unicode] is not listed above because loading replaces what a new object holds.
    QCOMPARE(ini.ReadSectionValues("a"), QStringList({"x=1", "Y=4", "w=5"}));
    // A deleted key loses its place, so the x written next comes after w.
    ini.DeleteKey("A", "X");
    ini.WriteString("a", "x", "6");
    QCOMPARE(ini.ReadSection("A"), QStringList({"Y", "w", "x"}));
    QVERIFY(!ini.ValueExists(QString::fromUtf8("Ä"), "x"));
    ini.WriteString(QString::fromUtf8("Ä"), QString::fromUtf8("Größe"), "1");
    // Case is ignored beyond ASCII as well: ä finds Ä and Ö finds ö. ß is the same in both
    // spellings.
    QCOMPARE(ini.ReadString(QString::fromUtf8("ä"), QString::fromUtf8("GRÖßE"), "-"), QString("1"));
}

void TestIniFileUtils::booleansAndIntegers()
{
    TUnicodeIniFile ini(QString(), false, false);
    ini.WriteBool("S", "On", true);
    ini.WriteString("S", "Two", "2");
    ini.WriteString("S", "Hex", "$10");
    ini.WriteString("S", "Bad", "x1");
    QCOMPARE(ini.ReadString("S", "On", ""), QString("1"));
    // True is stored as "1", but reading accepts 2 as true too.
    QVERIFY(ini.ReadBool("S", "Two", false));
    QVERIFY(!ini.ReadBool("S", "Missing", false));
    // The $ prefix works for ReadInteger as well: $10 is 16.
    QCOMPARE(ini.ReadInteger("S", "Hex", 0), 16);
    QCOMPARE(ini.ReadInteger("S", "Bad", 5), 5);
}

QTEST_GUILESS_MAIN(TestIniFileUtils)
#include "tst_IniFileUtils.moc"
