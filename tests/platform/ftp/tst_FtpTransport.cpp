#include "platform/ftp/FtpTransport.h"
#include "support/FtpTestServers.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

using namespace Ftp;
using namespace FtpTestServers;

// Client certificate and key files as the TLS context reads them.
class tst_FtpTransport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void keyFileStates_data();
    void keyFileStates();
    void keyOfAnotherCertificateIsRefused();

private:
    bool encrypt(const QString &in, const QString &out, const QByteArray &password);
    QTemporaryDir m_dir;
    Certificate m_client;
    Certificate m_other;
    QString m_encrypted;
};

namespace {
const QByteArray kPassword = "c0rrect h\xc3\xb6rse"; // UTF-8, as typed in a terminal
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

QTEST_MAIN(tst_FtpTransport)
#include "tst_FtpTransport.moc"
