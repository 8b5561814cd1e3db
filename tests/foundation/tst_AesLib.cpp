/*
 * Tests password encryption of streams into a container of salt, two verifier bytes, data and a
 * ten-byte trailer. Containers are exchanged in both directions with a separate Python
 * implementation, so an error made alike in enciphering and deciphering would still show. The
 * other tests build containers in memory with the encrypt helper and then damage, cancel, pause or
 * join them. Deciphering is expected to check the whole container before it writes anything, and
 * several tests depend on that order. A working python3 with the cryptography module is required
 * and is probed first.
 */
#include "foundation/AesLib.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

namespace {

const char *const python = "/usr/bin/python3";

QString referenceScript()
{
    // The macro has to expand to a string literal, since it is joined with the path by placing the
    // two side by side.
    return QStringLiteral(QUELTO_SOURCE_DIR "/tests/foundation/aes_container.py");
}

// Runs the independent implementation; returns its exit code, -1 when it could not run.
int runReference(const QString &action, int mode, const QString &password, const QString &in,
                 const QString &out, QString *errors = nullptr)
{
    QProcess proc;
    proc.start(QString::fromLatin1(python),
               {referenceScript(), action, QString::number(mode), password, in, out});
    if (!proc.waitForFinished(60000) || proc.exitStatus() != QProcess::NormalExit)
        return -1;
    // The error text is filled after every normal exit, including one with a failure code, so
    // callers can show it.
    if (errors)
        *errors = QString::fromUtf8(proc.readAllStandardError());
    return proc.exitCode();
}

// Repeatable data without a short period. The i / 7 part shifts the pattern, so byte 0 is 0 but
// byte 256 is 36, and swapped or repeated buffers are noticed.
QByteArray sampleData(int size)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 131 + i / 7) & 0xff);
    return data;
}

bool writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    // A short write counts as failure too.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &name)
{
    // A file that cannot be opened looks like an empty one, so the callers check the exit code or
    // the result before they compare contents.
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Failure gives an empty array. This cannot be mistaken for a container, which has at least 20
// bytes even for empty data.
QByteArray encrypt(const QByteArray &password, int mode, const QByteArray &plain, int bufSize = 4096)
{
    TEncryption enc(password, mode, bufSize);
    QBuffer src;
    src.setData(plain);
    src.open(QIODevice::ReadOnly);
    QBuffer dst;
    dst.open(QIODevice::WriteOnly);
    if (!enc.EncryptStream(src, dst, false))
        return {};
    return dst.data();
}

// A stream that cannot seek back, like a pipe or a socket.
class SequentialBuffer : public QIODevice {
public:
    explicit SequentialBuffer(QByteArray data) : m_data(std::move(data)) {}
    bool isSequential() const override { return true; }
    // The base class adds what QIODevice has already moved into its own buffer; without it those
    // bytes would be missing from the count.
    qint64 bytesAvailable() const override { return m_data.size() - m_offset + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // At the end the remainder is 0, so nothing is copied and the offset stays within the
        // data.
        const qint64 n = std::min<qint64>(maxSize, m_data.size() - m_offset);
        memcpy(data, m_data.constData() + m_offset, size_t(n));
        m_offset += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_offset = 0;
};

} // namespace

class tst_AesLib : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void decryptsReferenceContainer_data();
    void decryptsReferenceContainer();
    void referenceDecryptsOurContainer_data();
    void referenceDecryptsOurContainer();
    void damageWritesNothing_data();
    void damageWritesNothing();
    void keyModeRule_data();
    void keyModeRule();
    void longPasswordActsAsItsFirst128Bytes();
    void bufferMultipleEndsWithEmptyRead();
    void cancel_data();
    void cancel();
    void pauseHoldsTheWorker();
    void sequentialSourceIsSpooled();
    void consecutiveContainersInOneStream();
    void freshSaltEachTime();
};

void tst_AesLib::initTestCase()
{
    QVERIFY2(QFile::exists(QString::fromLatin1(python)), "Debian's /usr/bin/python3 is missing");
    QProcess probe;
    // Importing the module is the whole probe: python exits with a code other than 0 when it is
    // missing. A failure in initTestCase keeps the other tests from running.
    probe.start(QString::fromLatin1(python), {"-c", "import cryptography"});
    QVERIFY(probe.waitForFinished(30000));
    QVERIFY2(probe.exitCode() == 0, "python3-cryptography is missing (apt-get install python3-cryptography)");
}

void tst_AesLib::decryptsReferenceContainer_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("size");
    QTest::newRow("AES-128, empty data") << 1 << "secret" << 0;
    QTest::newRow("AES-128, one byte") << 1 << "secret" << 1;
    QTest::newRow("AES-128, one block less a byte") << 1 << "x" << 15;
    // With the 4096-byte buffer used for reading, 10001 bytes are two full buffers and 1809 bytes
    // more.
    QTest::newRow("AES-192, several buffers") << 2 << "Pässwört" << 10001;
    QTest::newRow("AES-256, exactly one buffer") << 3 << "another password" << 4096;
    QTest::newRow("AES-256, long odd length") << 3 << "p" << 70001;
}

void tst_AesLib::decryptsReferenceContainer()
{
    QFETCH(int, mode);
    QFETCH(QString, password);
    QFETCH(int, size);
    QTemporaryDir dir;
    const QByteArray plain = sampleData(size);
    QVERIFY(writeFile(dir.filePath("plain"), plain));
    QString errors;
    QCOMPARE(runReference("encrypt", mode, password, dir.filePath("plain"), dir.filePath("box"), &errors), 0);

    QFile box(dir.filePath("box"));
    QVERIFY(box.open(QIODevice::ReadOnly));
    QFile out(dir.filePath("out"));
    QVERIFY(out.open(QIODevice::WriteOnly));
    // The password enters as Latin-1, so "Pässwört" is 8 bytes; UTF-8 would make it 10 and lead to
    // another key.
    TEncryption enc(password.toLatin1(), mode, 4096);
    // The data is not padded to whole blocks: 15 bytes in mode 1 give 10 + 15 + 10 = 35.
    QCOMPARE(box.size(), qint64(enc.GetHeaderSize() + size + enc.GetTrailerSize()));
    QCOMPARE(enc.DecryptStreamEx(box, &out, box.size(), false, {}), orOk);
    out.close();
    QCOMPARE(readFile(dir.filePath("out")), plain);
}

void tst_AesLib::referenceDecryptsOurContainer_data()
{
    decryptsReferenceContainer_data();
}

void tst_AesLib::referenceDecryptsOurContainer()
{
    QFETCH(int, mode);
    QFETCH(QString, password);
    QFETCH(int, size);
    QTemporaryDir dir;
    const QByteArray plain = sampleData(size);
    // 1000 is not a multiple of the 16-byte AES block, so the cipher has to carry a partly used
    // block over from one buffer to the next.
    const QByteArray box = encrypt(password.toLatin1(), mode, plain, 1000);
    // The salt has 4 + 4 * mode bytes, that is 8, 12 or 16. For mode 3 and 4096 bytes of data the
    // sum is 16 + 2 + 4096 + 10 = 4124.
    QCOMPARE(box.size(), 4 + 4 * mode + 2 + size + 10);
    QVERIFY(writeFile(dir.filePath("box"), box));
    QString errors;
    QVERIFY2(runReference("decrypt", mode, password, dir.filePath("box"), dir.filePath("out"), &errors) == 0,
             qPrintable(errors));
    QCOMPARE(readFile(dir.filePath("out")), plain);
}

void tst_AesLib::damageWritesNothing_data()
{
    // The offsets fit mode 1 with 10000 bytes of data: salt 0 to 7, verifier 8 and 9, data 10 to
    // 10009, trailer 10010 to 10019. They must be adapted if the mode or the data size below
    // changes.
    QTest::addColumn<int>("offset"); // byte to change; -1 = keep the container, use another password
    QTest::addColumn<bool>("toNowhere");
    QTest::newRow("salt") << 0 << false;
    QTest::newRow("verifier") << 9 << false;
    QTest::newRow("first data byte") << 10 << false;
    QTest::newRow("last data byte") << 10 + 9999 << false;
    QTest::newRow("trailer") << 10 + 10000 + 9 << false;
    QTest::newRow("wrong password") << -1 << false;
    QTest::newRow("data byte, check only") << 500 << true;
}

void tst_AesLib::damageWritesNothing()
{
    QFETCH(int, offset);
    QFETCH(bool, toNowhere);
    QTemporaryDir dir;
    QByteArray box = encrypt("secret", 1, sampleData(10000));
    QByteArray password = "secret";
    // Flipping a single bit always alters the byte, whatever random value the salt or the cipher
    // gave it.
    if (offset >= 0)
        box[offset] = char(box[offset] ^ 0x01);
    else
        password = "secreT";
    QVERIFY(writeFile(dir.filePath("box"), box));

    QFile src(dir.filePath("box"));
    QVERIFY(src.open(QIODevice::ReadOnly));
    QFile out(dir.filePath("out"));
    QVERIFY(out.open(QIODevice::WriteOnly));
    TEncryption enc(password, 1, 512);
    bool deciphered = false;
    // Any progress report with acDecrypt would mean that deciphering began before the damage was
    // found. The small 512-byte buffer spreads the data over 20 reads, so output written ahead of
    // the check would show in the file.
    enc.SetOnProgress([&](TFileAction action, qint64, bool) { deciphered |= action == acDecrypt; });
    QCOMPARE(enc.DecryptStreamEx(src, toNowhere ? nullptr : &out, src.size(), false, {}), orError);
    // Closing flushes the file, so the size read next is the final one.
    out.close();
    QCOMPARE(QFileInfo(dir.filePath("out")).size(), 0);
    QVERIFY(!deciphered);
}

void tst_AesLib::keyModeRule_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("passwordLength");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("headerSize");
    // Automatic choice goes by password length: below 32 bytes mode 1, from 32 mode 2, from 48
    // mode 3. The header size follows as 4 + 4 * mode + 2, hence 10, 14 and 18.
    QTest::newRow("automatic, 31 characters") << 0 << 31 << 1 << 10;
    QTest::newRow("automatic, 32 characters") << 0 << 32 << 2 << 14;
    QTest::newRow("automatic, 47 characters") << 0 << 47 << 2 << 14;
    QTest::newRow("automatic, 48 characters") << 0 << 48 << 3 << 18;
    QTest::newRow("automatic, 200 characters") << 0 << 200 << 3 << 18;
    QTest::newRow("out of range counts as automatic") << 7 << 5 << 1 << 10;
    QTest::newRow("explicit AES-256 with a short password") << 3 << 5 << 3 << 18;
}

void tst_AesLib::keyModeRule()
{
    QFETCH(int, requested);
    QFETCH(int, passwordLength);
    QFETCH(int, mode);
    QFETCH(int, headerSize);
    TEncryption enc(QByteArray(passwordLength, 'a'), requested, 64);
    QCOMPARE(enc.KeyMode(), mode);
    QCOMPARE(enc.GetHeaderSize(), headerSize);
    QCOMPARE(enc.GetTrailerSize(), 10);
}

void tst_AesLib::longPasswordActsAsItsFirst128Bytes()
{
    QByteArray longPassword;
    for (int i = 0; i < 200; ++i)
        longPassword += char('A' + i % 26);
    const QByteArray plain = sampleData(300);
    const QByteArray box = encrypt(longPassword, 0, plain);
    QVERIFY(!box.isEmpty());

    QBuffer src;
    src.setData(box);
    src.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // Both lengths, 200 and 128, lie above the limit of 48, so automatic choice gives mode 3 on
    // both sides and the test depends on the cut alone.
    TEncryption enc(longPassword.left(128), 0, 4096);
    QCOMPARE(enc.DecryptStreamEx(src, &out, box.size(), false, {}), orOk);
    QCOMPARE(out.data(), plain);
}

void tst_AesLib::bufferMultipleEndsWithEmptyRead()
{
    TEncryption enc("pw", 1, 4096);
    QList<qint64> totals;
    enc.SetOnProgress([&](TFileAction action, qint64 count, bool speedLimit) {
        QCOMPARE(action, acEncrypt);
        QVERIFY(speedLimit);
        totals << count;
    });
    QBuffer src;
    src.setData(sampleData(4096));
    src.open(QIODevice::ReadOnly);
    QBuffer dst;
    dst.open(QIODevice::WriteOnly);
    QVERIFY(enc.EncryptStream(src, dst, true));
    // A full buffer does not tell that the source has ended, so one more read follows. It brings
    // nothing, yet progress is reported again with the total unchanged.
    QCOMPARE(totals, (QList<qint64> {4096, 4096}));
    QCOMPARE(dst.data().size(), 10 + 4096 + 10);
}

void tst_AesLib::cancel_data()
{
    QTest::addColumn<bool>("decrypting");
    QTest::newRow("while enciphering") << false;
    QTest::newRow("while deciphering") << true;
}

void tst_AesLib::cancel()
{
    QFETCH(bool, decrypting);
    const QByteArray plain = sampleData(5000);
    TEncryption enc("pw", 1, 1000);
    int asked = 0;
    // Asks for a stop at the second call. The count is checked at the end, so the question must
    // not be repeated once the answer was yes.
    const TStatusEvent stop = [&] { return ++asked == 2; };
    QBuffer src;
    QBuffer dst;
    dst.open(QIODevice::WriteOnly);
    if (decrypting) {
        src.setData(encrypt("pw", 1, plain));
        src.open(QIODevice::ReadOnly);
        // Checking 5000 bytes takes five buffers of 1000, so the second question still falls into
        // the checking pass.
        QCOMPARE(enc.DecryptStreamEx(src, &dst, src.size(), false, stop), orUserBreak);
        QCOMPARE(dst.data().size(), 0); // stopped while the code was still unchecked
    } else {
        src.setData(plain);
        src.open(QIODevice::ReadOnly);
        // Two full buffers are out when the second question comes, so it is asked after a buffer
        // has been written.
        QCOMPARE(enc.EncryptStreamEx(src, dst, false, stop), orUserBreak);
        QCOMPARE(dst.data().size(), 10 + 2000); // header and two buffers, no trailer
    }
    QCOMPARE(asked, 2);
}

void tst_AesLib::pauseHoldsTheWorker()
{
    TPauseEvent pause;
    TEncryption enc("pw", 1, 100);
    enc.SetEvent(&pause);
    // Atomic because the worker thread counts while this thread reads. The plain result variable
    // is read only after join, which makes the worker's write visible.
    std::atomic<int> calls {0};
    enc.SetOnProgress([&](TFileAction, qint64, bool) {
        // The first report resets the event from within the worker, so the pause begins at a known
        // point and not at a moment that depends on timing.
        if (++calls == 1)
            pause.ResetEvent();
    });
    QBuffer src;
    src.setData(sampleData(1000));
    src.open(QIODevice::ReadOnly);
    QBuffer dst;
    dst.open(QIODevice::WriteOnly);
    std::atomic<bool> done {false};
    TOpResult result = orError;
    std::thread worker([&] {
        result = enc.EncryptStreamEx(src, dst, false, {});
        done = true;
    });
    QTRY_COMPARE(calls.load(), 1);
    // The worker cannot get past the reset switch, so it stays at one buffer.
    QVERIFY(!done);
    QCOMPARE(calls.load(), 1);
    pause.SetEvent();
    QTRY_VERIFY(done.load());
    worker.join();
    QCOMPARE(result, orOk);
    // 1000 bytes in buffers of 100 are ten reports, and the empty read at the end adds the
    // eleventh.
    QCOMPARE(calls.load(), 11);
}

// Checking first and deciphering afterwards needs the data twice, but this source cannot be
// rewound, so what was read must be kept in between. The 9000 bytes exceed two buffers, so keeping
// only the last one would not do.
void tst_AesLib::sequentialSourceIsSpooled()
{
    const QByteArray plain = sampleData(9000);
    const QByteArray box = encrypt("pw", 2, plain);
    SequentialBuffer src(box);
    src.open(QIODevice::ReadOnly);
    QBuffer dst;
    dst.open(QIODevice::WriteOnly);
    TEncryption enc("pw", 2, 4096);
    QCOMPARE(enc.DecryptStreamEx(src, &dst, box.size(), false, {}), orOk);
    QCOMPARE(dst.data(), plain);
}

void tst_AesLib::consecutiveContainersInOneStream()
{
    const QByteArray first = encrypt("pw", 1, "first container");
    const QByteArray second = encrypt("pw", 1, "second");
    QBuffer src;
    src.setData(first + second);
    src.open(QIODevice::ReadOnly);
    // One object handles both containers and must start afresh for the second. The buffer of 4
    // spreads even these short texts over several reads.
    TEncryption enc("pw", 1, 4);
    QBuffer out1;
    out1.open(QIODevice::WriteOnly);
    // The given length is the only boundary between the two. The first container is 10 + 15 + 10 =
    // 35 bytes, and reading any further would eat into the salt of the second.
    QVERIFY(enc.DecryptStream(src, &out1, first.size(), false));
    QBuffer out2;
    out2.open(QIODevice::WriteOnly);
    QVERIFY(enc.DecryptStream(src, &out2, second.size(), false));
    QCOMPARE(out1.data(), QByteArray("first container"));
    QCOMPARE(out2.data(), QByteArray("second"));
    // The second takes 10 + 6 + 10 = 26 bytes, so all 61 must be used up.
    QVERIFY(src.atEnd());
}

void tst_AesLib::freshSaltEachTime()
{
    const QByteArray a = encrypt("pw", 1, "same data");
    const QByteArray b = encrypt("pw", 1, "same data");
    QCOMPARE(a.size(), b.size());
    // In mode 1 the first 8 bytes are the salt. A new salt gives another key, so the 9 data bytes
    // from offset 10 differ although text and password are equal.
    QVERIFY(a.left(8) != b.left(8));
    QVERIFY(a.mid(10, 9) != b.mid(10, 9));

    // A container shorter than header plus trailer is refused.
    QBuffer src;
    // 19 is one byte less than the smallest container of mode 1, 10 + 0 + 10.
    src.setData(a.left(19));
    src.open(QIODevice::ReadOnly);
    TEncryption enc("pw", 1, 64);
    QCOMPARE(enc.DecryptStreamEx(src, nullptr, 19, false, {}), orError);
}

// No window is needed, and a core application is enough for QProcess and the files.
QTEST_GUILESS_MAIN(tst_AesLib)
#include "tst_AesLib.moc"
