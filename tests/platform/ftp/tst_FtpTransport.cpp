#include "platform/ftp/FtpTransport.h"
#include "support/FtpTestServers.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>
#include <sys/syscall.h>
#include <unistd.h>

using namespace Ftp;
using namespace FtpTestServers;

// Client certificate and key files as the TLS context reads them; a cancel that ends a
// blocked wait at once.
class tst_FtpTransport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void keyFileStates_data();
    void keyFileStates();
    void keyOfAnotherCertificateIsRefused();
    void cancelEndsABlockedWait_data();
    void cancelEndsABlockedWait();

private:
    bool encrypt(const QString &in, const QString &out, const QByteArray &password);
    QTemporaryDir m_dir;
    Certificate m_client;
    Certificate m_other;
    QString m_encrypted;
};

namespace {
const QByteArray kPassword = "c0rrect h\xc3\xb6rse"; // UTF-8, as typed in a terminal

// The thread sleeps in poll() now (the kernel's record of its system call).
bool sleepsInPoll(long tid)
{
    QFile f(QStringLiteral("/proc/self/task/%1/syscall").arg(tid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray call = f.readAll().split(' ').value(0);
#ifdef SYS_poll
    if (call == QByteArray::number(SYS_poll))
        return true;
#endif
    return call == QByteArray::number(SYS_ppoll);
}
}

bool tst_FtpTransport::encrypt(const QString &in, const QString &out, const QByteArray &password)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KEY_PASS", QString::fromUtf8(password));
    p.setProcessEnvironment(env);
    p.start("openssl", {"pkey", "-in", in, "-aes256", "-passout", "env:KEY_PASS", "-out", out});
    return p.waitForFinished(30000) && p.exitCode() == 0;
}

void tst_FtpTransport::initTestCase()
{
    QString error;
    QVERIFY2(makeCertificate(m_dir.path(), "client", false, m_client, &error), qPrintable(error));
    QVERIFY2(makeCertificate(m_dir.path(), "other", false, m_other, &error), qPrintable(error));
    m_encrypted = m_dir.filePath("client-encrypted.key");
    QVERIFY(encrypt(m_client.key, m_encrypted, kPassword));
    QVERIFY(TestSupport::writeAll(m_dir.filePath("garbage.key"), "-----BEGIN PRIVATE KEY-----\nnot base64\n"));
}

void tst_FtpTransport::keyFileStates_data()
{
    QTest::addColumn<QString>("key"); // "plain", "encrypted", "garbage", "missing"
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<int>("state");
    QTest::newRow("plain key, no password") << "plain" << QByteArray() << int(ckLoaded);
    QTest::newRow("plain key, a password it does not need") << "plain" << kPassword << int(ckLoaded);
    QTest::newRow("encrypted key, right password") << "encrypted" << kPassword << int(ckLoaded);
    QTest::newRow("encrypted key, no password") << "encrypted" << QByteArray() << int(ckNeedsPassword);
    QTest::newRow("encrypted key, wrong password") << "encrypted" << QByteArray("c0rrect horse") << int(ckWrongPassword);
    QTest::newRow("no PEM key in the file") << "garbage" << kPassword << int(ckUnusable);
    QTest::newRow("no key file") << "missing" << kPassword << int(ckNone);
}

void tst_FtpTransport::keyFileStates()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, password);
    QFETCH(int, state);
    const QString file = key == "plain"       ? m_client.key
                         : key == "encrypted" ? m_encrypted
                                              : m_dir.filePath(key + ".key");
    QString error;
    QCOMPARE(int(checkKeyFile(file, password, &error)), state);
    if (state == ckWrongPassword || state == ckUnusable)
        QVERIFY(!error.isEmpty());

    // the context reads the key the same way; with a certificate it offers the key
    TClientKeyState used = ckUnusable;
    const auto ctx = TlsContext::create({}, m_client.cert, file, password, &error, &used);
    if (state == ckNone) {
        QCOMPARE(int(used), int(ckNone)); // without a key file no client certificate, still TLS
        QVERIFY(ctx && !ctx->hasClientCertificate());
    } else {
        QCOMPARE(int(used), state);
        QCOMPARE(bool(ctx), state == ckLoaded);
        if (ctx)
            QVERIFY(ctx->hasClientCertificate());
    }
}

void tst_FtpTransport::keyOfAnotherCertificateIsRefused()
{
    QString error;
    TClientKeyState used = ckNone;
    QVERIFY(!TlsContext::create({}, m_other.cert, m_encrypted, kPassword, &error, &used));
    QCOMPARE(int(used), int(ckUnusable));
    QVERIFY2(error.startsWith("The client certificate or key cannot be used: "), qPrintable(error));
}

void tst_FtpTransport::cancelEndsABlockedWait_data()
{
    QTest::addColumn<QString>("wait");
    QTest::newRow("a read that nothing comes for") << "read";
    QTest::newRow("a write the peer takes nothing of") << "write";
    QTest::newRow("waiting for the peer to take the queue") << "drain";
    QTest::newRow("an accept nobody connects to") << "accept";
}

// A thread sleeping in the wait ends within 100 ms of the cancel, on a 30 s limit.
void tst_FtpTransport::cancelEndsABlockedWait()
{
    QFETCH(QString, wait);
    Listener listener;
    QVERIFY_RESULT(listener.listenOn("127.0.0.1", false));
    Socket client;
    Socket peer; // reads nothing
    if (wait != "accept") {
        QVERIFY_RESULT(client.connectTo("127.0.0.1", listener.port(), 5000, 4));
        QVERIFY_RESULT(listener.accept(peer, 5000));
    }
    CancelSignal cancel;
    client.setCancel(&cancel);
    std::atomic<long> tid{0};
    std::atomic<qint64> endedAt{-1};
    TResult<> result;
    QElapsedTimer clock;
    clock.start();
    std::thread waiting([&] {
        tid = long(::syscall(SYS_gettid));
        const QByteArray block(1 << 20, 'x');
        if (wait == "read") {
            QByteArray in;
            result = client.read(in, 30000);
        } else if (wait == "write") {
            do
                result = client.write(block, 30000);
            while (result.Ok());
        } else if (wait == "drain") {
            while (client.writeSome(block.constData(), block.size()) > 0) {
            }
            result = client.drain(30000, -1);
        } else {
            Socket accepted;
            result = listener.accept(accepted, 30000, &cancel);
        }
        endedAt = clock.elapsed();
    });
    QTRY_VERIFY_WITH_TIMEOUT(tid.load() != 0 && sleepsInPoll(tid.load()), 20000);
    const qint64 raisedAt = clock.elapsed();
    cancel.raise();
    waiting.join();
    QCOMPARE(int(transportError(result)), int(teCancelled));
    QVERIFY2(endedAt.load() - raisedAt < 100, qPrintable(QStringLiteral("%1 ms").arg(endedAt.load() - raisedAt)));
}

QTEST_MAIN(tst_FtpTransport)
#include "tst_FtpTransport.moc"
