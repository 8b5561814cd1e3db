/*
 * Checks the digests of StreamHash and FileHash against fixed values and against the output of the
 * system's checksum tools, then checks progress calls, start position and failure results. The
 * numbers 0, 1 and 2 select MD5, SHA-1 and SHA-256, and the array of tool names follows that
 * order. The tests share no state: each works on its own buffer or temporary folder. Qt Test runs
 * a slot ending in _data first and then calls the test of the same name once per row.
 */
#include "foundation/Hashes.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A short write counts as a failure, and an empty array as success because write() then returns 0.
// The file is closed when f goes out of scope, so its bytes are on disk before a caller hashes it.
bool writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The digest that the system's md5sum/sha1sum/sha256sum prints for the file.
QString toolDigest(const QString &tool, const QString &file)
{
    QProcess p;
    p.start(tool, {file});
    // A failure comes back as text in angle brackets, so the caller's comparison fails and shows
    // what the tool printed.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(tool, QString::fromLocal8Bit(p.readAllStandardError()));
    // The tools print the digest, blanks and the file name; the text before the first space is the
    // digest.
    return QString::fromLatin1(p.readAllStandardOutput()).section(' ', 0, 0);
}

// A xorshift generator with a fixed start value, so every run hashes the same bytes. The start
// must not be zero, since shifts and XORs of zero stay zero. The unsigned type lets the left
// shifts drop their high bits.
QByteArray pseudoRandom(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (int i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b[i] = char(x & 0xFF);
    }
    return b;
}

} // namespace

class tst_Hashes : public QObject
{
    Q_OBJECT

private slots:
    void publishedValues_data();
    void publishedValues();
    void agreesWithSystemTools_data();
    void agreesWithSystemTools();
    void progressSequence();
    void hashesFromCurrentPosition();
    void missingFileGivesEmptyText();
    void followsLinks();
    void shrinkingFileEndsWithError();
    void unknownAlgorithmIsMd5();
};

void tst_Hashes::publishedValues_data()
{
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("digest");
    QTest::newRow("MD5 empty") << 0 << QByteArray() << "d41d8cd98f00b204e9800998ecf8427e";
    QTest::newRow("MD5 abc") << 0 << QByteArray("abc") << "900150983cd24fb0d6963f7d28e17f72";
    QTest::newRow("MD5 alphabet") << 0 << QByteArray("abcdefghijklmnopqrstuvwxyz")
                                  << "c3fcd3d76192e4007dfb496cca67e13b";
    QTest::newRow("SHA-1 empty") << 1 << QByteArray() << "da39a3ee5e6b4b0d3255bfef95601890afd80709";
    QTest::newRow("SHA-1 abc") << 1 << QByteArray("abc") << "a9993e364706816aba3e25717850c26c9cd0d89d";
    QTest::newRow("SHA-256 empty") << 2 << QByteArray()
                                   << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    QTest::newRow("SHA-256 abc") << 2 << QByteArray("abc")
                                 << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    QTest::newRow("SHA-256 two blocks") << 2 << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
                                        << "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1";
}

void tst_Hashes::publishedValues()
{
    QFETCH(int, algorithm);
    QFETCH(QByteArray, data);
    QFETCH(QString, digest);
    QBuffer buffer(&data);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QString error;
    // The buffer of 7 bytes splits the 26 letters into reads of 7, 7, 7 and 5, so the digest has
    // to carry on across reads.
    QCOMPARE(StreamHash(algorithm, buffer, 7, {}, &error), digest);
    QVERIFY(error.isEmpty());
}

void tst_Hashes::agreesWithSystemTools_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("empty file") << 0;
    QTest::newRow("one byte") << 1;
    // Equal to the buffer size passed to FileHash, so the data ends exactly with a buffer. The
    // next row has 196731 bytes: three full buffers and 123 bytes more.
    QTest::newRow("buffer boundary") << 65536;
    QTest::newRow("several buffers and a tail") << 3 * 65536 + 123;
}

void tst_Hashes::agreesWithSystemTools()
{
    QFETCH(int, size);
    QTemporaryDir dir;
    const QString file = dir.filePath("data.bin");
    QVERIFY(writeFile(file, pseudoRandom(size)));
    const char *const tools[3] = {"md5sum", "sha1sum", "sha256sum"};
    for (int algorithm = 0; algorithm < 3; ++algorithm) {
        QString error;
        const QString digest = FileHash(algorithm, file, 65536, {}, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(digest, toolDigest(tools[algorithm], file));
        // Two hex digits per byte: digests of 16, 20 and 32 bytes give 32, 40 and 64 characters.
        QCOMPARE(digest.size(), (QList<int>{32, 40, 64}).at(algorithm));
    }
    QCOMPARE(QString(HashNames[2]), QString("SHA256"));
}

void tst_Hashes::progressSequence()
{
    QByteArray data(25, 'q');
    QBuffer buffer(&data);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QList<QPair<int, qint64>> calls;
    StreamHash(2, buffer, 10, [&](int code, qint64 value) { calls.append({code, value}); });
    // Code 0 comes first with the size, 3 gives the bytes just read, 2 the running total and 1 the
    // final total. With a buffer of 10, 25 bytes are read as 10, 10 and 5, so the totals are 10,
    // 20 and 25.
    const QList<QPair<int, qint64>> expected = {{0, 25}, {3, 10}, {2, 10}, {3, 10}, {2, 20},
                                                {3, 5},  {2, 25}, {1, 25}};
    QCOMPARE(calls, expected);
}

void tst_Hashes::hashesFromCurrentPosition()
{
    QByteArray data("xxxabc");
    QBuffer buffer(&data);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QVERIFY(buffer.seek(3));
    // The position is 3, so "abc" alone is hashed and its known MD5 comes out; a rewind before
    // hashing would change the result.
    QCOMPARE(StreamHash(0, buffer, 1024, {}), QString("900150983cd24fb0d6963f7d28e17f72"));
}

void tst_Hashes::missingFileGivesEmptyText()
{
    QTemporaryDir dir;
    int calls = 0;
    // Filled beforehand so that the empty text below proves FileHash clears it. The empty digest
    // is then the one sign of a missing file.
    QString error = "untouched";
    QCOMPARE(FileHash(0, dir.filePath("missing"), 1024, [&](int, qint64) { ++calls; }, &error), QString());
    QCOMPARE(calls, 0);
    QVERIFY(error.isEmpty());
    QVERIFY(QFile::link("missing", dir.filePath("dangling")));
    QCOMPARE(FileHash(0, dir.filePath("dangling"), 1024, {}, &error), QString());
}

void tst_Hashes::followsLinks()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("real.txt"), "abc"));
    // The relative target is resolved from the link's own folder, not from the working directory.
    QVERIFY(QFile::link("real.txt", dir.filePath("link.txt")));
    QCOMPARE(FileHash(1, dir.filePath("link.txt"), 1024, {}), QString("a9993e364706816aba3e25717850c26c9cd0d89d"));
}

void tst_Hashes::shrinkingFileEndsWithError()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("shrinks.bin");
    QVERIFY(writeFile(file, QByteArray(200000, 'z')));
    bool truncated = false;
    QString error;
    int reads = 0;
    // The first read report cuts the file to 20 bytes after 50000 were read, so the next read
    // starts beyond the new end. ++reads runs for code 3 alone, hence reads stays 1 if no more
    // data arrives.
    const QString digest = FileHash(0, file, 50000, [&](int code, qint64) {
        if (code == 3 && ++reads == 1)
            truncated = QFile::resize(file, 20);
    }, &error);
    QVERIFY(truncated);
    QVERIFY(digest.isEmpty());
    QCOMPARE(error, QString("The file became shorter while it was read"));
    QCOMPARE(reads, 1);
}

void tst_Hashes::unknownAlgorithmIsMd5()
{
    QByteArray data("abc");
    QBuffer buffer(&data);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    // 7 selects no listed algorithm and gives the MD5 result; a buffer size of 0 must still hash
    // all three bytes.
    QCOMPARE(StreamHash(7, buffer, 0, {}), QString("900150983cd24fb0d6963f7d28e17f72"));
}

QTEST_GUILESS_MAIN(tst_Hashes)
#include "tst_Hashes.moc"
