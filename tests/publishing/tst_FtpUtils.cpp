/*
 * Runs TExtFtp against servers on this machine, three real kinds and a scripted one, and checks
 * transfers, folder walks, time stamps, TLS trust, name encoding and error texts. A typical test
 * starts a server, fills in the login with connectTo() or connectNamed(), sets options and then
 * connects; the server ends up in m_server, where cleanup() disposes of it. Results are read from
 * the return code, from the files on the server's disk, and from the commands sent, as the
 * scripted server lists them or the client's protocol log shows them. The certificates and m_dir
 * are made once and shared by all tests.
 */
#include "publishing/FtpUtils.h"
#include "foundation/GnuGetText.h"
#include "support/FtpTestServers.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonObject>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

using namespace FtpTestServers;

namespace {

// The names in a folder as the file system holds them, whatever their encoding; sorted.
QList<QByteArray> listRaw(const QString &folder)
{
    QList<QByteArray> names;
    // A folder that cannot be opened gives an empty list, the same as an empty folder.
    if (DIR *d = opendir(QFile::encodeName(folder).constData())) {
        while (const dirent *e = readdir(d))
            if (qstrcmp(e->d_name, ".") != 0 && qstrcmp(e->d_name, "..") != 0)
                names << QByteArray(e->d_name);
        closedir(d);
    }
    // The order is by byte value, so a name beginning with 0xC3 stands before one beginning with
    // 0xFC; the expected lists are written in that order.
    std::sort(names.begin(), names.end());
    return names;
}

// A file under a name of raw bytes (one an older client wrote in Latin-1).
bool writeRaw(const QString &folder, const QByteArray &name, const QByteArray &bytes)
{
    // The path is put together from bytes, because a name that is not valid UTF-8 would not
    // survive the way through a QString.
    const int fd = ::open((QFile::encodeName(folder) + '/' + name).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    // A short write counts as a failure. close() stands first in the return below, so the
    // descriptor is closed after a failed write too.
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && ok;
}

} // namespace

// The client against real servers; the process runs in a zone away from UTC so that
// local/UTC slips in time stamps show.
class tst_FtpUtils : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void trustModes_data();
    void trustModes();
    void changedCertificateFailsOnReconnect();
    void foldersFilesAndTimeStamps_data();
    void foldersFilesAndTimeStamps();
    void droppedUploadIsRetried();
    void refusedDataConnectionIsRetried_data();
    void refusedDataConnectionIsRetried();
    void killedServerGivesReconnectCode();
    void localErrorsNeedNoConnection();
    void refusedNameIsNeverSent();
    void reconnectReportsMissingFolder();
    void protocolLogLiesInGivenFolderWithoutPassword();
    void errorTextFirstWinsOnOneLine();
    void serverNameAndSecureModes();
    void hostileListingNames_data();
    void hostileListingNames();
    void endlessFolderChainEnds_data();
    void endlessFolderChainEnds();
    void repeatedHourKeepsUtcTime();
    void keyPasswordEventAnswersFirstConnection();
    void keyPasswordSetBeforeTlsIsFirstUsed();
    void failureTextsInTheUsersLanguage_data();
    void failureTextsInTheUsersLanguage();
    void earlierCopySurvivesAFailureBeforeData_data();
    void earlierCopySurvivesAFailureBeforeData();
    void partialUploadIsRemoved_data();
    void partialUploadIsRemoved();
    void oneEncodingForEveryName_data();
    void oneEncodingForEveryName();
    void olderLatin1NamesCanBeRemoved();
    void refusedTlsIsSaidOncePerConnection_data();
    void refusedTlsIsSaidOncePerConnection();
    void eightBitEncodingHoldsForEveryName();
    void firstConnectionForgetsTheRunBefore();

private:
    static QByteArray randomBytes(int n);
    // An open buffer to upload from.
    static std::unique_ptr<QBuffer> source(const QByteArray &bytes);
    // The flag chooses the anonymous login of vsftpd; a PureFtpd is recognized by its type
    // whatever the flag says.
    void connectTo(TExtFtp &ftp, const ServerBase &server, bool vsftpd) const;
    // The scripted server takes any login.
    void connectTo(TExtFtp &ftp, const Faulty &server) const;
    // A program folder PROG with the CA, a client certificate NAME and its key encrypted with
    // "opens it", and m_server a vsftpd that demands that certificate.
    // "vsftpd", "pyftpdlib", "pure-ftpd" or "faulty" (with these options) into m_server: the
    // folder to work in as the server names it, and the same folder on disk.
    bool startNamed(const QString &kind, const QJsonObject &faulty, QString &base, QString &disk, QString *error,
                    const PureFtpd::Options &pure = {});
    void connectNamed(TExtFtp &ftp, const QString &kind) const;
    bool startWithEncryptedKey(const QString &prog, const QString &name, QString *error);
    // Lives as long as the test object, not for one test: files stay from row to row, so a test
    // that reads the log removes the old one first.
    QTemporaryDir m_dir;
    // Two unrelated self-signed certificates and one issued by the test CA, whose root the client
    // is given.
    Certificate m_selfSigned, m_other, m_caSigned;
    // The second one is for tests that move a client from one server to another.
    std::unique_ptr<ServerBase> m_server, m_server2;
};

// The buffer keeps its own hold on the data, so a temporary may be passed in. It is opened for
// reading and stands at the first byte.
std::unique_ptr<QBuffer> tst_FtpUtils::source(const QByteArray &bytes)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

// Rounds up to whole 32-bit words for fillRange() and cuts the surplus off: 307207 bytes are
// filled as 76802 words, 307208 bytes, then truncated.
QByteArray tst_FtpUtils::randomBytes(int n)
{
    QByteArray b((n + 3) / 4 * 4, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(b.data()), b.size() / 4);
    b.truncate(n);
    return b;
}

void tst_FtpUtils::initTestCase()
{
    // The zone has to be set before the first conversion to local time, and tzset() makes the C
    // library take it over.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QString error;
    QVERIFY2(makeCertificate(m_dir.path(), "self", false, m_selfSigned, &error), qPrintable(error));
    QVERIFY2(makeCertificate(m_dir.path(), "other", false, m_other, &error), qPrintable(error));
    QVERIFY2(makeCertificate(m_dir.path(), "signed", true, m_caSigned, &error), qPrintable(error));
    // the program folder with the root certificate the client trusts
    QDir().mkpath(m_dir.path() + "/prog");
    // Just the CA goes into root.pem, so the self-signed certificates fail the chain check and
    // lead to a question or a refusal.
    QVERIFY(QFile::copy(m_caSigned.ca, m_dir.path() + "/prog/root.pem"));
}

// Runs after each data row, also after a failed one, so that the next row starts without a server
// of the row before.
void tst_FtpUtils::cleanup()
{
    m_server.reset();
    m_server2.reset();
}

// Sets address, login and read timeout but does not connect. A test that wants a shorter
// ReadTimeout has to set it after this call, which would otherwise put it back to 10 s.
void tst_FtpUtils::connectTo(TExtFtp &ftp, const ServerBase &server, bool vsftpd) const
{
    ftp.Host = "127.0.0.1";
    ftp.Port = server.port();
    ftp.Username = vsftpd ? QString("anonymous") : PyFtpd::user();
    ftp.Password = vsftpd ? QString() : PyFtpd::password();
    if (dynamic_cast<const PureFtpd *>(&server)) {
        ftp.Username = PureFtpd::user();
        ftp.Password = PureFtpd::password();
    }
    ftp.ReadTimeout = 10000;
}

void tst_FtpUtils::connectTo(TExtFtp &ftp, const Faulty &server) const
{
    // The third argument selects the general overload, which supplies host, port and timeout; its
    // login is then replaced.
    connectTo(ftp, server, false);
    ftp.Username = "u";
    ftp.Password = "p";
}

// Says which certificate the server shows and how the client is to judge it: by the CA, by the
// answer to a question, or by a fingerprint set beforehand. The data columns carry it as an int.
enum TrustCase { tcCaSigned, tcSelfYes, tcSelfNo, tcPinned, tcPinnedWrong };

void tst_FtpUtils::trustModes_data()
{
    QTest::addColumn<int>("server"); // 0 vsftpd explicit, 1 vsftpd implicit, 2 pyftpdlib explicit,
                                     // 3 pure-ftpd TLS when asked, 4 pure-ftpd TLS required
    QTest::addColumn<int>("trust");
    QTest::addColumn<bool>("connects");
    QTest::addColumn<int>("prompts");
    // `prompts` is the number of questions expected: none where the CA or a pinned fingerprint
    // decides, one for a self-signed certificate without a pin.
    QTest::newRow("vsftpd explicit, CA from the root file, mode 0") << 0 << int(tcCaSigned) << true << 0;
    QTest::newRow("vsftpd implicit, self-signed answered Yes") << 1 << int(tcSelfYes) << true << 1;
    QTest::newRow("vsftpd implicit, self-signed answered No") << 1 << int(tcSelfNo) << false << 1;
    QTest::newRow("pyftpdlib, self-signed answered Yes") << 2 << int(tcSelfYes) << true << 1;
    QTest::newRow("pyftpdlib, self-signed answered No") << 2 << int(tcSelfNo) << false << 1;
    QTest::newRow("pyftpdlib, CA from the root file, mode 0") << 2 << int(tcCaSigned) << true << 0;
    QTest::newRow("vsftpd explicit, pinned fingerprint, mode 2") << 0 << int(tcPinned) << true << 0;
    // A fingerprint that does not match fails outright; the user is not asked to overrule it.
    QTest::newRow("pyftpdlib, other pinned fingerprint, mode 2") << 2 << int(tcPinnedWrong) << false << 0;
    QTest::newRow("pure-ftpd, CA from the root file, mode 0") << 3 << int(tcCaSigned) << true << 0;
    QTest::newRow("pure-ftpd TLS required, self-signed answered Yes") << 4 << int(tcSelfYes) << true << 1;
    QTest::newRow("pure-ftpd TLS required, self-signed answered No") << 4 << int(tcSelfNo) << false << 1;
    QTest::newRow("pure-ftpd, pinned fingerprint, mode 2") << 3 << int(tcPinned) << true << 0;
}

static QString fingerprintOf(const QString &certFile)
{
    QProcess p;
    p.start("openssl", {"x509", "-in", certFile, "-noout", "-fingerprint", "-sha256"});
    p.waitForFinished();
    // openssl prints a label, an equals sign and the fingerprint; the part after the first equals
    // sign is kept. A failed call gives an empty string.
    return QString::fromLatin1(p.readAll()).section('=', 1).trimmed();
}

void tst_FtpUtils::trustModes()
{
    QFETCH(int, server);
    QFETCH(int, trust);
    QFETCH(bool, connects);
    QFETCH(int, prompts);
    // Each case but the CA one runs with the self-signed certificate, the pinned cases included,
    // so a pin has to carry the decision without the chain.
    const Certificate &cert = trust == tcCaSigned ? m_caSigned : m_selfSigned;
    QString error;
    if (server < 2) {
        auto s = std::make_unique<Vsftpd>();
        QVERIFY2(s->start(server == 0 ? Vsftpd::ExplicitTls : Vsftpd::ImplicitTls, cert, &error), qPrintable(error));
        m_server = std::move(s);
    } else if (server >= 3) {
        auto s = std::make_unique<PureFtpd>();
        PureFtpd::Options o;
        o.tls = server == 3 ? PureFtpd::TlsOptional : PureFtpd::TlsRequired;
        o.cert = cert;
        QVERIFY2(s->start(o, &error), qPrintable(error));
        m_server = std::move(s);
    } else {
        auto s = std::make_unique<PyFtpd>();
        PyFtpd::Options o;
        o.tls = true;
        o.cert = cert;
        QVERIFY2(s->start(o, &error), qPrintable(error));
        m_server = std::move(s);
    }
    // The folder holds root.pem alone, not the two client files named here, and TLS must be usable
    // all the same.
    TExtFtp ftp(m_dir.path() + "/prog", "root.pem", "client.crt", "client.key", "");
    QVERIFY(ftp.CanUseTls());
    connectTo(ftp, *m_server, server < 2);
    // Mode 3 goes with the server that speaks TLS from the first byte, mode 2 with those where the
    // client asks for it after connecting.
    ftp.SetSecureTransfer(server == 1 ? 3 : 2);
    ftp.SetLogFolder(m_dir.path());
    int asked = 0;
    TCerticateInfo seen;
    // Counts the questions and keeps the last certificate shown. The answer is Yes in one case
    // only, so a question that came where none should would end in a refusal.
    ftp.OnConfirmCert = [&](const TCerticateInfo &info) {
        ++asked;
        seen = info;
        return trust == tcSelfYes;
    };
    if (trust == tcPinned || trust == tcPinnedWrong) {
        ftp.VerifyPeerMode = 2;
        // Given in lower case although openssl prints upper case: the comparison must not depend
        // on the case. The wrong pin is the fingerprint of a certificate that this server does not
        // have.
        ftp.PeerFingerprint = fingerprintOf(trust == tcPinned ? cert.cert : m_other.cert).toLower();
    }
    const bool ok = ftp.Connect();
    // Taken once into a variable, because reading IndyError() uses the text up; a second call
    // would return the last server response instead.
    const QString err = ftp.IndyError();
    QVERIFY2(ok == connects, qPrintable(err));
    QCOMPARE(asked, prompts);
    // The fingerprint is known even when the connection was refused, so these checks stand before
    // the early return for that case.
    QCOMPARE(ftp.Fingerprint(), fingerprintOf(cert.cert));
    QCOMPARE(ftp.CertInfo().Fingerprint, ftp.Fingerprint());
    if (asked) {
        // The certificate is made for the address connected to: the name matches, and the missing
        // chain is what brings up the question.
        QVERIFY(!seen.ChainVerified);
        QVERIFY(seen.NameMatches);
        QVERIFY(seen.Issuer.contains("self"));
        // Both sides are day counts of type TDateTime, so the expiry can be compared with the
        // present directly.
        QVERIFY(seen.ValidUntil > QDateTimeToDateTime(QDateTime::currentDateTime()));
    }
    if (!connects) {
        QVERIFY2(err.contains("Error verifying server certificate"), qPrintable(err));
        QVERIFY(!ftp.Connected());
        return;
    }
    QVERIFY(ftp.Connected());
    QVERIFY(!ftp.RemoteDir().isEmpty());
    // the data connection is protected as well
    QVERIFY2(ftp.GetFileList(), qPrintable(ftp.IndyError()));
    ftp.Disconnect();
}

// The two servers differ in nothing but their certificate; moving the client's port from one to
// the other stands for a server whose certificate changed between two connections.
void tst_FtpUtils::changedCertificateFailsOnReconnect()
{
    QString error;
    auto first = std::make_unique<PyFtpd>();
    auto second = std::make_unique<PyFtpd>();
    PyFtpd::Options o;
    o.tls = true;
    o.cert = m_selfSigned;
    QVERIFY2(first->start(o, &error), qPrintable(error));
    o.cert = m_other;
    QVERIFY2(second->start(o, &error), qPrintable(error));
    TExtFtp ftp(m_dir.path() + "/prog", "root.pem", "", "", "");
    connectTo(ftp, *first, false);
    ftp.SetSecureTransfer(2);
    int asked = 0;
    // Counts the question and answers Yes through the comma operator. The count must stay at 1
    // through both reconnections.
    ftp.OnConfirmCert = [&](const TCerticateInfo &) { return ++asked, true; };
    QVERIFY(ftp.Connect());
    // the same certificate again: accepted without a question
    QVERIFY(ftp.ReConnect("/", false, false));
    QCOMPARE(asked, 1);
    // the server now shows another certificate: a reconnection never asks, and fails
    ftp.Port = second->port();
    // The callback would say Yes if it were asked, so the failure shows that a reconnection
    // compares with what was accepted before and does not ask.
    QVERIFY(!ftp.ReConnect("/", false, false));
    QCOMPARE(asked, 1);
    QVERIFY(ftp.IndyError().contains("Error verifying server certificate"));
    m_server = std::move(first);
    m_server2 = std::move(second);
}

void tst_FtpUtils::foldersFilesAndTimeStamps_data()
{
    QTest::addColumn<int>("server"); // 0 vsftpd, 1 pyftpdlib, 2 pure-ftpd, 3 pure-ftpd over TLS
    QTest::newRow("vsftpd (LIST, MDTM time name)") << 0;
    QTest::newRow("pyftpdlib (MLSD, MFMT)") << 1;
    QTest::newRow("pure-ftpd (MLSD, MFMT, no chroot)") << 2;
    QTest::newRow("pure-ftpd over required TLS") << 3;
}

// One long session in which each step builds on the one before: folders, then a file inside them,
// then its time stamps, then renaming and deleting. A changed step can therefore break checks far
// below it.
void tst_FtpUtils::foldersFilesAndTimeStamps()
{
    QFETCH(int, server);
    const bool vsftpd = server == 0;
    QString error;
    // The folder to work in as the client names it: vsftpd gets /pub, pyftpdlib its root, and
    // pure-ftpd, which runs without chroot, the full path on disk.
    QString base = vsftpd ? "/pub" : "/";
    if (vsftpd) {
        auto s = std::make_unique<Vsftpd>();
        QVERIFY2(s->start(&error), qPrintable(error));
        m_server = std::move(s);
    } else if (server >= 2) {
        auto s = std::make_unique<PureFtpd>();
        PureFtpd::Options o;
        o.tls = server == 3 ? PureFtpd::TlsRequired : PureFtpd::NoTls;
        o.cert = m_caSigned;
        QVERIFY2(s->start(o, &error), qPrintable(error));
        base = s->root();
        m_server = std::move(s);
    } else {
        auto s = std::make_unique<PyFtpd>();
        QVERIFY2(s->start({}, &error), qPrintable(error));
        m_server = std::move(s);
    }
    TExtFtp ftp(m_dir.path() + "/prog", "root.pem", "client.crt", "client.key", "");
    connectTo(ftp, *m_server, vsftpd);
    ftp.SetSecureTransfer(server == 3 ? 2 : 0);
    QVERIFY2(ftp.Connect(), qPrintable(ftp.IndyError()));
    QVERIFY(ftp.ChangeToDir(base));
    QCOMPARE(ftp.CurrentDir(), base);

    // nested folders: a/b/c made and entered level by level, then left again
    QVERIFY2(ftp.ForceDir("a/b/c"), qPrintable(ftp.IndyError()));
    // DCount() is the number of levels ForceDir() went down, and ForceDirUp() leaves exactly
    // those, so the client is back in `base` after "a/b/c" as after "a/b/".
    QCOMPARE(ftp.DCount(), 3);
    // A base of "/" is replaced by nothing, since "/" followed by "/a/b/c" would give a double
    // slash.
    QCOMPARE(ftp.CurrentDir(), QString(base == "/" ? "" : base) + "/a/b/c");
    QVERIFY(ftp.ForceDirUp());
    QCOMPARE(ftp.CurrentDir(), base);
    QVERIFY(ftp.ForceDir("a/b/"));
    QCOMPARE(ftp.DCount(), 2); // the trailing separator is no level of its own
    QVERIFY(ftp.ForceDirUp());
    QCOMPARE(ftp.CurrentDir(), base);

    // upload, list, download: the same bytes
    const QString local = m_dir.path() + "/page one.html";
    // 7 bytes more than 300 KiB, so the size is no round number of blocks and a lost or padded
    // tail would show.
    const QByteArray payload = randomBytes(300 * 1024 + 7);
    QFile f(local);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(payload);
    f.close();
    QVERIFY(ftp.ChangeToDir("a"));
    // The name holds a space, which has to pass through the commands and the listing whole.
    QCOMPARE(ftp.CopyFile(local, "page one.html"), 0);
    QVERIFY(ftp.FtpFileExists("page one.html"));
    QCOMPARE(ftp.GetSize("page one.html"), qint64(payload.size()));
    QVERIFY(ftp.FtpDirExists("b"));
    QByteArray back;
    QBuffer buf(&back);
    buf.open(QIODevice::ReadWrite);
    QCOMPARE(ftp.Fill("page one.html", buf), 0);
    // Fill() leaves the buffer at its start, ready to be read by the caller.
    QCOMPARE(buf.pos(), qint64(0));
    QVERIFY(back == payload);

    // time stamps: the local file's time, set and read back in local time and in UTC
    const QDateTime when(QDate(2024, 7, 1), QTime(14, 30, 10), Qt::LocalTime); // summer time in Berlin
    QFile touch(local);
    QVERIFY(touch.open(QIODevice::ReadWrite));
    QVERIFY(touch.setFileTime(when, QFileDevice::FileModificationTime));
    touch.close();
    QVERIFY2(ftp.SetTimeStampFromFile(local, "page one.html", true), qPrintable(ftp.IndyError()));
    // Without this the client could answer from the listing it fetched before the stamp was set.
    ftp.SetValidDirectoryListing(false);
    QVERIFY(ftp.GetFileList());
    const TDateTime tm = QDateTimeToDateTime(when);
    TDateTime fdt = 0;
    // The result tells how the given time relates to the server's: 2 for equal within the
    // tolerance in seconds, 1 if the given time is later, 3 if it is earlier, 0 if the file is
    // missing. This overload also hands out the server's time.
    QCOMPARE(ftp.CheckTimeStamp("page one.html", tm, 2, fdt, false), 2);
    QCOMPARE(DateTimeToQDateTime(fdt, Qt::LocalTime), when);
    // The same stamp read in UTC: 14:30:10 summer time in Berlin is 12:30:10 there, so a mix-up of
    // the two would be off by two hours.
    QCOMPARE(DateTimeToQDateTime(ftp.GetTimeStamp("page one.html", true), Qt::UTC), when.toUTC());
    // TDateTime counts days, so 10 seconds are 10.0 / 86400. That is outside the tolerance of 5
    // seconds, on the later side here and on the earlier side in the next line.
    QCOMPARE(ftp.CheckTimeStamp("page one.html", tm + 10.0 / 86400, 5, false), 1);
    QCOMPARE(ftp.CheckTimeStamp("page one.html", tm - 10.0 / 86400, 5, false), 3);
    QCOMPARE(ftp.CheckTimeStamp("missing.html", tm, 5, false), 0);
    // a file dated ahead is set to now
    const QDateTime ahead = QDateTime::currentDateTime().addDays(7);
    QVERIFY(touch.open(QIODevice::ReadWrite));
    QVERIFY(touch.setFileTime(ahead, QFileDevice::FileModificationTime));
    touch.close();
    QVERIFY(ftp.SetTimeStampFromFile(local, "page one.html", true));
    // A minute is allowed between setting and comparing, which is nothing against the seven days
    // that the file was dated ahead.
    const TDateTime set = ftp.GetModTime("page one.html", false);
    QVERIFY(qAbs(set - QDateTimeToDateTime(QDateTime::currentDateTime())) < 60.0 / 86400);

    QVERIFY(ftp.RenameFile("page one.html", "page two.html", true));
    // The file was just renamed away: deleting a name that is no longer there counts as success.
    QCOMPARE(ftp.DeleteExistingFile("page one.html"), 0);
    QVERIFY(ftp.ChangeOneDirUp());
    // Counts files and not folders: "a" holds page two.html and the folder b.
    QCOMPARE(ftp.DirFiles("a"), 1);
    int files = 0;
    // Removes "a" with b and c below it; the counter adds up files alone and so ends at 1.
    QVERIFY(ftp.DeleteTree("a", true, files));
    QCOMPARE(files, 1);
    QVERIFY(!ftp.FtpDirExists("a"));
    ftp.Disconnect();
}

void tst_FtpUtils::droppedUploadIsRetried()
{
    auto s = std::make_unique<PyFtpd>();
    PyFtpd::Options o;
    // The server hangs up after 200 KiB, well inside the 1 MiB that is sent.
    o.dropAfter = 200 * 1024;
    QString error;
    QVERIFY2(s->start(o, &error), qPrintable(error));
    TExtFtp ftp;
    connectTo(ftp, *s, false);
    QVERIFY(ftp.Connect());
    QVERIFY(ftp.ChangeToDir("/"));
    const QByteArray payload = randomBytes(1024 * 1024);
    const auto src = source(payload);
    QCOMPARE(ftp.Flush(*src, "big.bin", false), 0);
    QVERIFY(QFile::exists(s->dir() + "/dropped")); // the server did hang up once
    // The whole content is compared, because the second attempt must neither lose nor repeat what
    // the first one had sent.
    QCOMPARE(TestSupport::readAll(s->root() + "/big.bin"), payload);
    m_server = std::move(s);
}

void tst_FtpUtils::refusedDataConnectionIsRetried_data()
{
    // "reply" lets the server turn the transfer down in words; "refuse" gives the client a port
    // that takes no connection.
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("stors"); // a refused connect comes before the STOR
    QTest::newRow("the server answers 425") << "reply" << 2;
    QTest::newRow("nothing listens on the passive port") << "refuse" << 1;
}

// A data connection that fails before any data moved is tried again.
void tst_FtpUtils::refusedDataConnectionIsRetried()
{
    QFETCH(QString, how);
    QFETCH(int, stors);
    auto s = std::make_unique<Faulty>();
    QString error;
    // One refusal only, so the second attempt inside the same Flush() call can succeed.
    QVERIFY2(s->start(QJsonObject{{"refuseData", QJsonObject{{"times", 1}, {"how", how}}}}, &error),
             qPrintable(error));
    TExtFtp ftp;
    connectTo(ftp, *s);
    QVERIFY(ftp.Connect());
    QVERIFY(ftp.ChangeToDir("/"));
    const QByteArray payload = randomBytes(64 * 1024);
    const auto src = source(payload);
    QCOMPARE(ftp.Flush(*src, "a.bin", false), 0);
    QCOMPARE(TestSupport::readAll(s->root() + "/a.bin"), payload);
    // The count tells the two failures apart: a 425 answers a STOR already sent, so there are two
    // of them, while a refused connect ends the attempt before its STOR.
    QCOMPARE(int(s->commands().count("STOR a.bin")), stors);
    m_server = std::move(s);
}

// The server dies in the middle of an upload, so the client's attempts to come back fail as well.
// The code must name that failed reconnection, not the broken transfer.
void tst_FtpUtils::killedServerGivesReconnectCode()
{
    auto s = std::make_unique<Vsftpd>();
    QString error;
    QVERIFY2(s->start(&error), qPrintable(error));
    TExtFtp ftp;
    connectTo(ftp, *s, true);
    // Short, so that trying to reach the dead server does not hold the test up.
    ftp.ConnectTimeout = 2000;
    QVERIFY(ftp.Connect());
    QVERIFY(ftp.ChangeToDir("/pub"));
    const QByteArray payload = randomBytes(8 * 1024 * 1024);
    const auto src = source(payload);
    // A plain pointer for the callback; s keeps the ownership until the upload is over.
    Vsftpd *server = s.get();
    ftp.OnWork = [&](TWorkMode, qint64 n) {
        // Strikes after 1 MiB of 8, when data surely flows. The check for a running server keeps
        // later reports from killing it again.
        if (n > 1024 * 1024 && server->isRunning())
            server->kill();
    };
    QCOMPARE(ftp.Flush(*src, "big.bin", false), int(ftpReconnectFailed));
    QVERIFY(!ftp.Connected());
    m_server = std::move(s);
}

// Shows the order of the checks in CopyFile(): first the source, then the destination name, and
// the connection last. The client was not connected, so the first two errors come without any
// server.
void tst_FtpUtils::localErrorsNeedNoConnection()
{
    TExtFtp ftp;
    ftp.Host = "127.0.0.1";
    // A port on which no server was started, so that an attempt to connect fails.
    ftp.Port = freePort();
    QCOMPARE(ftp.CopyFile(m_dir.path() + "/nothing-here.html", "x.html"), int(ftpSourceMissing));
    QFile f(m_dir.path() + "/exists.html");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QCOMPARE(ftp.CopyFile(f.fileName(), ""), int(ftpNoDestName));
    QCOMPARE(ftp.CopyFile(f.fileName(), "x.html"), int(ftpReconnectFailed)); // nobody listens
}

// A control command ends with its line, so a line break inside a name would let the rest of the
// name pass as a command of its own. Such names, and one with a zero character, must be refused
// before anything is sent.
void tst_FtpUtils::refusedNameIsNeverSent()
{
    auto s = std::make_unique<PyFtpd>();
    QString error;
    QVERIFY2(s->start({}, &error), qPrintable(error));
    TExtFtp ftp;
    connectTo(ftp, *s, false);
    QVERIFY(ftp.Connect());
    const auto src = source("data");
    QCOMPARE(ftp.Flush(*src, "a.txt\r\nDELE keep.txt", false), int(ftpUploadFailed));
    QVERIFY(!ftp.DeleteFile("x\nRMD /", true));
    QVERIFY(!ftp.ChangeToDir(QString("sub") + QChar(0)));
    // Neither the whole name nor its first part "a.txt" may have been created.
    QVERIFY(QDir(s->root()).entryList(QDir::Files).isEmpty());
    m_server = std::move(s);
}

void tst_FtpUtils::reconnectReportsMissingFolder()
{
    auto s = std::make_unique<PyFtpd>();
    QString error;
    QVERIFY2(s->start({}, &error), qPrintable(error));
    QDir().mkpath(s->root() + "/site");
    TExtFtp ftp;
    connectTo(ftp, *s, false);
    QVERIFY(ftp.Connect());
    QVERIFY(ftp.ChangeToDir("/site"));
    // The third argument is true here and in the failing call below, where the folder decides the
    // result; the reconnection has to end in the folder it was given.
    QVERIFY(ftp.ReConnect(ftp.CurrentDir(), false, true));
    QCOMPARE(ftp.GetCurrentDir(), QString("/site"));
    // Removed on the disk behind the client's back: the login still works, yet the reconnection
    // must report failure, because its folder is gone.
    QVERIFY(QDir(s->root() + "/site").removeRecursively());
    QVERIFY(!ftp.ReConnect("/site", false, true));
    m_server = std::move(s);
}

void tst_FtpUtils::protocolLogLiesInGivenFolderWithoutPassword()
{
    auto s = std::make_unique<PyFtpd>();
    QString error;
    QVERIFY2(s->start({}, &error), qPrintable(error));
    const QString settings = m_dir.path() + "/settings";
    QDir().mkpath(settings);
    {
        // The inner block destroys the client before the log is read.
        TExtFtp ftp("", "", "", "", "", settings);
        connectTo(ftp, *s, false);
        QCOMPARE(ftp.Logname(), settings + "/FtpLog.txt");
        ftp.SetWriteLogFile(true);
        QVERIFY(ftp.Connect());
        ftp.Disconnect();
    }
    const QByteArray log = TestSupport::readAll(settings + "/FtpLog.txt");
    QVERIFY(log.contains("USER tester"));
    QVERIFY(log.contains("PASS ***"));
    // Looks for the password anywhere in the log, not just in the PASS line.
    QVERIFY(!log.contains(PyFtpd::password().toUtf8()));
    QVERIFY(log.contains("Connection to FTP server: 127.0.0.1:"));
    m_server = std::move(s);
}

// Until it is read, the first text stands and later ones are dropped, so the cause is not covered
// by errors that follow from it. Reading clears it, and the next text is taken again.
void tst_FtpUtils::errorTextFirstWinsOnOneLine()
{
    TExtFtp ftp;
    ftp.SetIndyError("  first\r\nline\rtwo\nthree  ");
    ftp.SetIndyError("second");
    // Spaces at both ends are cut, and the three kinds of line break become visible marks: CR LF
    // gives <EOL>, a lone CR <CR>, a lone LF <LF>.
    QCOMPARE(ftp.IndyError(), QString("Reported error: first<EOL>line<CR>two<LF>three"));
    ftp.SetIndyError("second");
    QCOMPARE(ftp.IndyError(), QString("Reported error: second"));
    // With no text waiting, the call falls back to the server's last response.
    QVERIFY(ftp.IndyError().startsWith("Last FTP response: "));
}

void tst_FtpUtils::serverNameAndSecureModes()
{
    TExtFtp plain;
    plain.Host = "::1";
    plain.Port = 2121;
    plain.SetUseIPv6(true);
    QVERIFY(plain.CanUseTls()); // TLS does not hinge on shipped client files
    // An IPv6 address is full of colons, so it stands in brackets to keep the port apart.
    QCOMPARE(plain.ServerName(), QString("ftps://[::1]:2121"));
    // Pairs of the mode asked for and the mode that results: values outside 0 to 3 are moved to
    // the nearer end, -1 to 0 and 7 to 3.
    const std::pair<int, int> modes[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {7, 3}};
    for (const auto &[in, out] : modes) {
        plain.SetSecureTransfer(in);
        QCOMPARE(plain.SecureMode(), out);
    }
}

namespace {

// Four of the five names lead out of the folder or to its root; plain.html is the one entry a walk
// may act on.
const char *const kHostileListing =
    "-rw-r--r--    1 ftp ftp 10 Jan 01  2020 ../x\r\n"
    "-rw-r--r--    1 ftp ftp 10 Jan 01  2020 /etc/passwd\r\n"
    "drwxr-xr-x    1 ftp ftp  0 Jan 01  2020 /\r\n"
    "drwxr-xr-x    1 ftp ftp  0 Jan 01  2020 ..\r\n"
    "-rw-r--r--    1 ftp ftp 10 Jan 01  2020 plain.html\r\n";

int countOf(const QStringList &lines, const QString &line) { return int(lines.count(line)); }

// The folder walks on the server, one row each.
void addServerWalkRows()
{
    // The numbers are the cases of runServerWalk() below.
    QTest::addColumn<int>("walk");
    QTest::newRow("DeleteTree") << 0;
    QTest::newRow("DeleteEmptyDirs") << 1;
    QTest::newRow("DirFiles") << 2;
}

// Runs walk `walk` from the current folder; count is what it deleted or found.
bool runServerWalk(TExtFtp &ftp, int walk, int &count)
{
    count = 0;
    if (walk == 0)
        return ftp.DeleteTree("", false, count);
    if (walk == 1)
        return ftp.DeleteEmptyDirs("", false, count, nullptr);
    // DirFiles() returns a count and no success flag, so this branch reports true in any case; a
    // caller must not take that for a check.
    count = ftp.DirFiles("");
    return true;
}

} // namespace

void tst_FtpUtils::hostileListingNames_data() { addServerWalkRows(); }

void tst_FtpUtils::hostileListingNames()
{
    QFETCH(int, walk);
    auto s = std::make_unique<Faulty>();
    QString error;
    // every folder lists the same hostile names: a walk that followed them would leave
    // its folder (and, for "/", enter itself again and again)
    QVERIFY2(s->start(QJsonObject{{"fakeList", kHostileListing}}, &error), qPrintable(error));
    TExtFtp ftp;
    connectTo(ftp, *s);
    QVERIFY(ftp.Connect());
    QVERIFY(ftp.ChangeToDir("/site"));
    int count = 0;
    // The result is left aside on purpose: what counts is the list of commands that reached the
    // server.
    runServerWalk(ftp, walk, count);
    const QStringList cmds = s->commands();
    // Looks at each command sent, so it covers reading, entering and deleting alike.
    for (const QString &c : cmds)
        QVERIFY2(!c.contains("../x") && !c.contains("/etc/passwd") && c != "CWD /" && c != "RMD /" && c != "CWD ..",
                 qPrintable(c));
    // DeleteTree() deletes the one plain file and DirFiles() counts it. DeleteEmptyDirs() has no
    // expected count here.
    if (walk == 0) {
        QCOMPARE(count, 1);
        QCOMPARE(countOf(cmds, "DELE plain.html"), 1);
    } else if (walk == 2) {
        QCOMPARE(count, 1);
    }
    m_server = std::move(s);
}

void tst_FtpUtils::endlessFolderChainEnds_data() { addServerWalkRows(); }

void tst_FtpUtils::endlessFolderChainEnds()
{
    QFETCH(int, walk);
    auto s = std::make_unique<Faulty>();
    QString error;
    // each folder holds a folder "d": an endless chain
    QVERIFY2(s->start(QJsonObject{{"fakeList", "drwxr-xr-x    1 ftp ftp 0 Jan 01  2020 d\r\n"}}, &error),
             qPrintable(error));
    TExtFtp ftp;
    connectTo(ftp, *s);
    QVERIFY(ftp.Connect());
    int count = 0;
    const bool ok = runServerWalk(ftp, walk, count);
    // The two deleting walks must report failure; DirFiles() can show it just by the error text
    // checked below.
    if (walk != 2)
        QVERIFY(!ok);
    // The walk enters exactly MaxDirDepth folders and then gives up, so it ends after a known
    // number of commands although the listing has no end.
    QCOMPARE(countOf(s->commands(), "CWD d"), TExtFtp::MaxDirDepth);
    QVERIFY2(ftp.IndyError().contains("deeper than 64 levels"), "no reason given");
    m_server = std::move(s);
}

void tst_FtpUtils::repeatedHourKeepsUtcTime()
{
    // 02:30 local time happens twice on 2023-10-29 in Berlin: 00:30 UTC (summer time) and 01:30 UTC
    auto s = std::make_unique<Faulty>();
    QString error;
    QVERIFY2(s->start(&error), qPrintable(error));
    const QDateTime first(QDate(2023, 10, 29), QTime(0, 30), Qt::UTC);
    const QDateTime second(QDate(2023, 10, 29), QTime(1, 30), Qt::UTC);
    // Makes sure first that the zone set in initTestCase() is in force; in another zone the two
    // times would not coincide and the test would prove nothing.
    QCOMPARE(first.toLocalTime().time(), QTime(2, 30));
    QCOMPARE(second.toLocalTime().time(), QTime(2, 30));
    const QString a = m_dir.path() + "/summer.html";
    const QString b = m_dir.path() + "/winter.html";
    // Stamps the two files one hour apart in UTC, times that look the same on a local clock.
    for (const auto &[file, when] : {std::pair{a, first}, std::pair{b, second}}) {
        QVERIFY(TestSupport::writeAll(file, "x"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    TExtFtp ftp;
    connectTo(ftp, *s);
    QVERIFY(ftp.Connect());
    QCOMPARE(ftp.CopyFile(a, "summer.html"), 0);
    QCOMPARE(ftp.CopyFile(b, "winter.html"), 0);
    QVERIFY(ftp.SetTimeStampFromFile(a, "summer.html", true));
    QVERIFY(ftp.SetTimeStampFromFile(b, "winter.html", true));
    const QStringList cmds = s->commands();
    // The command carries UTC digits: 00:30 becomes 003000 and 01:30 becomes 013000. Had the
    // client gone through local time, both files would have been sent the same stamp.
    QVERIFY2(cmds.contains("MDTM 20231029003000 summer.html"), qPrintable(cmds.join('|')));
    QVERIFY2(cmds.contains("MDTM 20231029013000 winter.html"), qPrintable(cmds.join('|')));
    QCOMPARE(ftp.GetModTime("summer.html", true), QDateTimeToDateTime(first));
    QCOMPARE(ftp.GetModTime("winter.html", true), QDateTimeToDateTime(second));
    m_server = std::move(s);
}

// Puts root.pem, client.crt and client.key into `prog`. The folder must be new for each caller,
// because QFile::copy() does not overwrite and would fail on files already there.
bool tst_FtpUtils::startWithEncryptedKey(const QString &prog, const QString &name, QString *error)
{
    Certificate client;
    if (!QDir().mkpath(prog) || !makeCertificate(m_dir.path(), name, false, client, error))
        return false;
    if (!QFile::copy(m_caSigned.ca, prog + "/root.pem") || !QFile::copy(client.cert, prog + "/client.crt")) {
        *error = "cannot copy the certificates into " + prog;
        return false;
    }
    QProcess p;
    // Writes the client's private key again, encrypted under a password; the unencrypted key stays
    // in m_dir and does not reach the program folder.
    p.start("openssl", {"pkey", "-in", client.key, "-aes256", "-passout", "pass:opens it", "-out", prog + "/client.key"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        *error = "openssl pkey failed: " + QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    auto s = std::make_unique<Vsftpd>();
    // The client certificate is self-signed, so it serves as its own CA. The server shows the
    // certificate from the test CA, which root.pem covers, so no question about it gets in the
    // way.
    s->clientCa = client.cert;
    if (!s->start(Vsftpd::ExplicitTls, m_caSigned, error))
        return false;
    m_server = std::move(s);
    return true;
}

// A server that demands the client certificate; the key file is encrypted and no password is
// stored: OnSSLPassword answers at the first connection, a reconnection asks nothing.
void tst_FtpUtils::keyPasswordEventAnswersFirstConnection()
{
    const QString prog = m_dir.path() + "/prog-key";
    QString error;
    QVERIFY2(startWithEncryptedKey(prog, "client", &error), qPrintable(error));

    TExtFtp ftp(prog, "root.pem", "client.crt", "client.key", "");
    connectTo(ftp, *m_server, true);
    ftp.SetSecureTransfer(2);
    // The problem is known from the key file alone, before any connection.
    QVERIFY(ftp.ClientKeyProblem().contains("is protected by a password, and none is set"));
    QStringList offered;
    // The argument comes in with the password held so far and takes the new one back. So the first
    // call is offered an empty text and the second the wrong answer given before.
    ftp.OnSSLPassword = [&](QString &pwd) {
        offered << pwd;
        pwd = offered.size() == 1 ? "wrong" : "opens it";
    };
    // a wrong answer is named, the next first connection asks again
    QVERIFY(!ftp.DoConnect(1, true));
    QVERIFY2(ftp.LastErrorText().contains("the password set for the key file \"" + prog + "/client.key\" is wrong"),
             qPrintable(ftp.LastErrorText()));
    QVERIFY2(ftp.DoConnect(1, true), qPrintable(ftp.LastErrorText()));
    QCOMPARE(offered, QStringList({"", "wrong"}));
    QVERIFY(ftp.ClientKeyProblem().isEmpty());
    QVERIFY(ftp.ReConnect("/", false, false));
    // Still two questions after the reconnection, which uses the password accepted before.
    QCOMPARE(offered.size(), 2);
}

// The password is stored before anything asked for TLS: the context made at the first use
// opens the key with it, and no question comes.
void tst_FtpUtils::keyPasswordSetBeforeTlsIsFirstUsed()
{
    const QString prog = m_dir.path() + "/prog-key-early";
    QString error;
    QVERIFY2(startWithEncryptedKey(prog, "client-early", &error), qPrintable(error));

    TExtFtp ftp(prog, "root.pem", "client.crt", "client.key", "");
    // Has to come before anything that uses TLS, as that order is what is tested.
    ftp.SetKeyPassword("opens it");
    connectTo(ftp, *m_server, true);
    ftp.SetSecureTransfer(2);
    // The mode stays at 2: with the password known, the encrypted key is no reason to do without
    // TLS.
    QCOMPARE(ftp.SecureMode(), 2);
    QCOMPARE(ftp.ClientKeyProblem(), QString());
    int asked = 0;
    ftp.OnSSLPassword = [&asked](QString &) { ++asked; };
    QVERIFY2(ftp.DoConnect(1, true), qPrintable(ftp.LastErrorText()));
    QCOMPARE(asked, 0);
    QVERIFY(ftp.ReConnect("/", false, false));
}

void tst_FtpUtils::failureTextsInTheUsersLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("cause");
    // The expected "1 s" comes from the timeouts of 1000 ms set in the test.
    QTest::newRow("English, no reply") << "C" << "noEnd" << "No reply to STOR a b.html within 1 s";
    QTest::newRow("German, no reply") << "de" << "noEnd" << "Keine Antwort auf STOR a b.html innerhalb von 1 s";
    QTest::newRow("German, the data stalls: the values in their own order")
        << "de" << "stall" << "Der Server hat 1 s lang keine Daten von STOR a b.html angenommen";
    QTest::newRow("Hungarian, the data stalls")
        << "hu" << "stall" << QString::fromUtf8("A kiszolgáló 1 s óta nem vett át adatot ebből: STOR a b.html");
    QTest::newRow("German, a refusal keeps the server's words")
        << "de" << "reply" << "STOR a b.html: 553 Could not create file.";
}

// What a failed step shows: the client's own words translated, its values filled in, the
// server's reply as it came.
void tst_FtpUtils::failureTextsInTheUsersLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, action);
    QFETCH(QString, cause);
    auto server = std::make_unique<Faulty>();
    QString error;
    // Nine times, so that the client's own repeats meet the same fault. `after` matters to the
    // stall and `reply` to the refusal.
    const QJsonObject fault{{"verb", "STOR"}, {"times", 9}, {"action", action}, {"after", 65536},
                            {"reply", "553 Could not create file."}};
    QVERIFY2(server->start(QJsonObject{{"faults", QJsonArray{fault}}}, &error), qPrintable(error));
    TExtFtp ftp;
    connectTo(ftp, *server);
    ftp.ReadTimeout = 1000;
    ftp.TransferTimeout = 1000;
    QVERIFY(ftp.Connect());
    GnuGetText::UseLanguage(language);
    // The stall needs more data than the buffers on the way can hold, here 24 MiB. With a small
    // file the client would be done sending and would wait for the reply instead, which is the
    // other case.
    QByteArray payload(action == "stall" ? 24 << 20 : 100, 'x');
    QBuffer source(&payload);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const int code = ftp.Flush(source, "a b.html", false);
    // Switched back before the checks, so that a failing one does not leave German to later tests.
    // LastFailure() is read after this and must still be in the language of the moment of failure.
    GnuGetText::UseLanguage("C");
    QVERIFY(code != ftpOk);
    QCOMPARE(ftp.LastFailure(), cause);
    m_server = std::move(server);
}


// `faulty` is used by the scripted server alone and `pure` by pure-ftpd alone. On failure it
// returns false with the reason in `error`, and m_server stays as it was. A kind that is not one
// of the three real names starts the scripted server.
bool tst_FtpUtils::startNamed(const QString &kind, const QJsonObject &faulty, QString &base, QString &disk,
                              QString *error, const PureFtpd::Options &pure)
{
    if (kind == "vsftpd") {
        auto s = std::make_unique<Vsftpd>();
        if (!s->start(error))
            return false;
        base = "/pub";
        disk = s->uploadDir();
        m_server = std::move(s);
    } else if (kind == "pyftpdlib") {
        auto s = std::make_unique<PyFtpd>();
        if (!s->start({}, error))
            return false;
        base = "/";
        disk = s->root();
        m_server = std::move(s);
    } else if (kind == "pure-ftpd") {
        auto s = std::make_unique<PureFtpd>();
        if (!s->start(pure, error))
            return false;
        // Without chroot the server's name for the folder and the path on disk are the same.
        base = disk = s->root();
        m_server = std::move(s);
    } else {
        auto s = std::make_unique<Faulty>();
        if (!s->start(faulty, error))
            return false;
        base = "/";
        disk = s->root();
        m_server = std::move(s);
    }
    return true;
}

// `kind` must be the one given to startNamed(), because the cast for "faulty" relies on it. The
// cast also picks the overload with the scripted server's login.
void tst_FtpUtils::connectNamed(TExtFtp &ftp, const QString &kind) const
{
    if (kind == "faulty")
        connectTo(ftp, static_cast<const Faulty &>(*m_server));
    else
        connectTo(ftp, *m_server, kind == "vsftpd");
}

void tst_FtpUtils::earlierCopySurvivesAFailureBeforeData_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QJsonArray>("faults");
    QTest::addColumn<bool>("active");   // the failing upload over PORT/EPRT
    QTest::addColumn<bool>("extended"); // EPSV/EPRT
    // Builds one fault: from the `nth` use of the verb on, the action is taken 99 times, more than
    // the client repeats an upload, so the fault outlasts its attempts.
    const auto fault = [](const char *verb, int nth, const char *action, const char *reply = "") {
        return QJsonObject{{"verb", verb}, {"nth", nth}, {"times", 99}, {"action", action}, {"reply", reply}};
    };
    // the upload before it used PASV (or EPSV) 1 and STOR 1
    QTest::newRow("PASV refused (502)") << "faulty" << QJsonArray{fault("PASV", 2, "reply", "502 Passive mode refused.")}
                                        << false << false;
    QTest::newRow("PASV answered 421 at every attempt")
        << "faulty" << QJsonArray{fault("PASV", 2, "reply", "421 Too many connections.")} << false << false;
    // EPSV fails from its second use, but PASV from its first: the good upload got through with
    // EPSV, and PASV is tried only as the way out.
    QTest::newRow("EPSV refused, and PASV too")
        << "faulty"
        << QJsonArray{fault("EPSV", 2, "reply", "500 EPSV not understood."), fault("PASV", 1, "reply", "502 No.")}
        << false << true;
    QTest::newRow("EPSV: the control connection dropped") << "faulty" << QJsonArray{fault("EPSV", 2, "drop")} << false
                                                          << true;
    // Starts with the first PORT, since the good upload before it ran in passive mode.
    QTest::newRow("PORT refused") << "faulty" << QJsonArray{fault("PORT", 1, "reply", "500 Illegal PORT command.")}
                                  << true << false;
    QTest::newRow("EPRT refused") << "faulty" << QJsonArray{fault("EPRT", 1, "reply", "522 Use (1).")} << true << true;
    QTest::newRow("nothing listens on the passive port") << "faulty" << QJsonArray{fault("PASV", 2, "deadPort")}
                                                         << false << false;
    QTest::newRow("STOR refused (550)") << "faulty" << QJsonArray{fault("STOR", 2, "reply", "550 Permission denied.")}
                                        << false << false;
    QTest::newRow("STOR refused (553)")
        << "faulty" << QJsonArray{fault("STOR", 2, "reply", "553 Could not create file.")} << false << false;
    QTest::newRow("STOR refused (452), tried again")
        << "faulty" << QJsonArray{fault("STOR", 2, "reply", "452 Insufficient storage space.")} << false << false;
    QTest::newRow("STOR answered 425") << "faulty"
                                       << QJsonArray{fault("STOR", 2, "reply", "425 Can't open data connection.")}
                                       << false << false;
    QTest::newRow("the control connection dropped before STOR's reply")
        << "faulty" << QJsonArray{fault("STOR", 2, "drop")} << false << false;
    // real servers that cannot write over a read-only copy
    QTest::newRow("vsftpd, STOR refused (553)") << "vsftpd" << QJsonArray() << false << false;
    // No scripted faults here; the file is made read-only in the test and the server refuses it by
    // itself.
    QTest::newRow("pure-ftpd, STOR refused") << "pure-ftpd" << QJsonArray() << false << true;
}

// An upload that fails before the server took any data leaves the copy of the run before on
// the server: no DELE, no time stamp set back; also after a good upload on the same client.
void tst_FtpUtils::earlierCopySurvivesAFailureBeforeData()
{
    QFETCH(QString, server);
    QFETCH(QJsonArray, faults);
    QFETCH(bool, active);
    QFETCH(bool, extended);
    QString base, disk, error;
    QVERIFY2(startNamed(server, QJsonObject{{"faults", faults}}, base, disk, &error), qPrintable(error));
    const QByteArray earlier("body { color: navy } /* the run before */");
    QVERIFY(TestSupport::writeAll(disk + "/site.css", earlier));
    const bool realServer = server != "faulty";
    if (realServer) {
        // Nobody may write to the copy, so the server refuses the STOR before it takes any data.
        QVERIFY(QFile::setPermissions(disk + "/site.css", QFileDevice::ReadOwner | QFileDevice::ReadGroup
                                                              | QFileDevice::ReadOther));
        if (auto *pure = dynamic_cast<PureFtpd *>(m_server.get()))
            pure->adopt();
    }
    // Taken after the preparations, so that the later comparison sees nothing but what the upload
    // did.
    const QDateTime earlierTime = QFileInfo(disk + "/site.css").lastModified();
    TExtFtp ftp;
    connectNamed(ftp, server);
    ftp.UseExts = extended;
    ftp.ReadTimeout = 3000;
    ftp.SetLogFolder(m_dir.path());
    // m_dir is shared between rows: a log left by an earlier one could hold the very commands that
    // must not appear.
    QFile::remove(ftp.Logname());
    ftp.SetWriteLogFile(true);
    QVERIFY2(ftp.Connect(), qPrintable(ftp.IndyError()));
    QVERIFY(ftp.ChangeToDir(base));
    // a good upload first: the server took its data
    const auto page = source("<p>new page</p>");
    // Besides using up the first PASV and STOR, this leaves a client that has sent data
    // successfully. Should that memory carry over to the next file, the client would take the
    // earlier copy for its own broken one and delete it.
    QCOMPARE(ftp.Upload(*page, "page.html", false), 0);
    // The change to active mode comes between the two uploads, with a new connection, so that the
    // good one is not hit by the PORT or EPRT fault.
    if (active) {
        ftp.Disconnect();
        ftp.Passive = false;
        QVERIFY(ftp.Connect());
        QVERIFY(ftp.ChangeToDir(base));
    }
    const auto css = source("body { color: teal } /* this run */");
    QVERIFY(ftp.Upload(*css, "site.css", false) != 0);
    ftp.SetWriteLogFile(false);
    // Content and time stamp both have to be those of the run before; a copy written anew with the
    // same bytes would show by its time.
    QCOMPARE(TestSupport::readAll(disk + "/site.css"), earlier);
    QCOMPARE(QFileInfo(disk + "/site.css").lastModified(), earlierTime);
    const QString log = QString::fromUtf8(TestSupport::readAll(ftp.Logname()));
    QVERIFY2(!log.contains("DELE site.css"), qPrintable(log));
    // Nor may the client have dated the earlier copy back, which would make a later run take it
    // for outdated.
    QVERIFY(!log.contains("> MFMT") && !log.contains("> MDTM 1980"));
    QCOMPARE(TestSupport::readAll(disk + "/page.html"), QByteArray("<p>new page</p>"));
}

void tst_FtpUtils::partialUploadIsRemoved_data()
{
    QTest::addColumn<QString>("server");
    QTest::newRow("faulty: the data stalls after 64 KB at every attempt") << "faulty";
    QTest::newRow("pure-ftpd throttled to 100 KB/s: cancelled while the data flows") << "pure-ftpd";
}

// Once the server took data, its copy is this run's broken one: it is removed.
void tst_FtpUtils::partialUploadIsRemoved()
{
    QFETCH(QString, server);
    // Starts with the second STOR, because the first one puts the earlier copy in place.
    const QJsonObject stall{{"verb", "STOR"}, {"nth", 2}, {"times", 99}, {"action", "stall"}, {"after", 65536}};
    PureFtpd::Options slow;
    // Slow enough that the cancel comes while most of the 24 MiB are still to be sent.
    slow.throttleKBps = 100;
    QString base, disk, error;
    QVERIFY2(startNamed(server, QJsonObject{{"faults", QJsonArray{stall}}}, base, disk, &error, slow),
             qPrintable(error));
    TExtFtp ftp;
    connectNamed(ftp, server);
    if (server == "faulty") {
        // Short timeouts, since the stall is met again at each attempt and is waited out each
        // time.
        ftp.ReadTimeout = 1000;
        ftp.TransferTimeout = 1000;
    }
    ftp.SetLogFolder(m_dir.path());
    QFile::remove(ftp.Logname());
    ftp.SetWriteLogFile(true);
    QVERIFY2(ftp.Connect(), qPrintable(ftp.IndyError()));
    QVERIFY(ftp.ChangeToDir(base));
    const QByteArray earlier("the run before");
    const auto first = source(earlier);
    QCOMPARE(ftp.Upload(*first, "big.bin", false), 0);
    // Confirms that a whole earlier copy was there, so its absence at the end is the work of the
    // failed upload.
    QCOMPARE(TestSupport::readAll(disk + "/big.bin"), earlier);
    // larger than what the kernels' buffers hold on the way
    const auto big = source(randomBytes(24 << 20));
    if (server == "pure-ftpd")
        ftp.OnWork = [&ftp](TWorkMode, qint64 n) {
            // 256 KiB are far below the 24 MiB of the file, so the abort falls into the running
            // transfer.
            if (n >= 256 * 1024)
                ftp.AbortTransfer();
        };
    const int code = ftp.Upload(*big, "big.bin", false);
    ftp.SetWriteLogFile(false);
    // The cancel and the stall have codes of their own, but the clean-up checked below is the same
    // for both.
    QCOMPARE(code, server == "pure-ftpd" ? int(ftpUserBreak) : int(ftpReadTimeout));
    const QString log = QString::fromUtf8(TestSupport::readAll(ftp.Logname()));
    QVERIFY2(log.contains("> DELE big.bin"), qPrintable(log.right(3000)));
    QVERIFY(!QFile::exists(disk + "/big.bin"));
}

void tst_FtpUtils::oneEncodingForEveryName_data()
{
    QTest::addColumn<QString>("server");
    QTest::newRow("vsftpd (no UTF8 in FEAT)") << "vsftpd";
    QTest::newRow("pyftpdlib (UTF8, MLSD, MFMT)") << "pyftpdlib";
    QTest::newRow("pure-ftpd (UTF8 listed, OPTS refused)") << "pure-ftpd";
}

// Names that fit Latin-1 and names that do not: every one goes as its UTF-8 bytes, through
// every command that names it, and is listed back as it was written.
void tst_FtpUtils::oneEncodingForEveryName()
{
    QFETCH(QString, server);
    QString base, disk, error;
    QVERIFY2(startNamed(server, {}, base, disk, &error), qPrintable(error));
    const QString local = m_dir.path() + "/names.bin";
    QVERIFY(TestSupport::writeAll(local, "twelve bytes"));
    TExtFtp ftp;
    connectNamed(ftp, server);
    // UTF-8 is the setting a new client starts with; the test does not choose it.
    QCOMPARE(ftp.Encoding(), feUtf8);
    ftp.SetLogFolder(m_dir.path());
    QFile::remove(ftp.Logname());
    ftp.SetWriteLogFile(true);
    QVERIFY2(ftp.Connect(), qPrintable(ftp.IndyError()));
    QVERIFY(ftp.ChangeToDir(base));
    // The first three names fit into Latin-1, the other four do not. A client that chose the
    // encoding name by name would treat the two groups differently.
    const QString uber = QString::fromUtf8("über.html"), cafe = QString::fromUtf8("café"),
                  unnep = QString::fromUtf8("ünnep"), o = QString::fromUtf8("ő.css"),
                  greek = QString::fromUtf8("Ελλάδα"), japanese = QString::fromUtf8("日本語.html"),
                  hungarian = QString::fromUtf8("árvíztűrő.html");
    // folders: made, entered, left (MKD, CWD, CDUP)
    for (const QString &dir : {cafe, unnep, greek}) {
        // ForceDirUp() follows at once, so each folder is made beside the others and not inside
        // the last one.
        QVERIFY2(ftp.ForceDir(dir), qPrintable(dir + ": " + ftp.LastFailure()));
        QVERIFY(ftp.ForceDirUp());
    }
    // files (STOR, MFMT or "MDTM time name", MDTM, RNFR/RNTO, DELE)
    const QDateTime stamp(QDate(2023, 3, 4), QTime(5, 6, 7), Qt::UTC);
    // Two of the names lead through a folder, so both parts of such a path have to be encoded
    // alike.
    for (const QString &name : {uber, japanese, hungarian, unnep + "/" + o, greek + "/" + japanese}) {
        QCOMPARE(ftp.CopyFile(local, name), 0);
        QVERIFY2(ftp.SetTimeStampUtc(name, stamp, false), qPrintable(name + ": " + ftp.LastFailure()));
        // Reads the stamp back under the same name, in UTC, so local time plays no part.
        QCOMPARE(DateTimeToQDateTime(ftp.GetModTime(name, true), Qt::UTC), stamp);
    }
    // Old and new name both go beyond Latin-1; the renamed file is then deleted, so it is absent
    // from the lists below.
    QVERIFY(ftp.RenameFile(hungarian, QString::fromUtf8("tükörfúrógép.html"), true));
    QVERIFY(ftp.DeleteFile(QString::fromUtf8("tükörfúrógép.html"), true));
    QCOMPARE(ftp.CopyFile(local, cafe + "/" + hungarian), 0);
    QVERIFY(ftp.RenameFile(cafe + "/" + hungarian, cafe + "/" + uber, true));
    QVERIFY(ftp.DeleteFile(cafe + "/" + uber, true));
    ftp.SetWriteLogFile(false);
    // the server that offers UTF8 is told; one that does not gets UTF-8 all the same
    const QString log = QString::fromUtf8(TestSupport::readAll(ftp.Logname()));
    QCOMPARE(log.contains("> OPTS UTF8 ON"), server != "vsftpd");

    // on the server's disk: the UTF-8 bytes, nothing in Latin-1
    const auto onDisk = [](const QString &folder) {
        QStringList names;
        for (const QByteArray &n : listRaw(folder))
            names << (QString::fromUtf8(n).toUtf8() == n ? QString::fromUtf8(n) : "<not UTF-8: " + n.toHex() + ">");
        names.sort();
        return names;
    };
    // What must remain after the deletions. Both sides are sorted, as the order of byte values and
    // that of QString need not agree.
    QStringList top{uber, cafe, unnep, greek, japanese};
    top.sort();
    QCOMPARE(onDisk(disk), top);
    QCOMPARE(onDisk(disk + "/" + unnep), QStringList{o});
    QCOMPARE(onDisk(disk + "/" + greek), QStringList{japanese});
    // The file in this folder was renamed and then deleted, so the folder is empty.
    QCOMPARE(onDisk(disk + "/" + cafe), QStringList());
    // listed back as written, after a new connection (LIST or MLSD)
    QVERIFY(ftp.Connect());
    QVERIFY(ftp.ChangeToDir(base));
    QVERIFY(ftp.GetFileList());
    QStringList files;
    for (int i = 0; i < ftp.FileList().Count(); ++i)
        files << ftp.FileList().Strings(i);
    files.sort();
    QStringList expected{uber, japanese};
    expected.sort();
    QCOMPARE(files, expected);
    // Folders come from a list of their own; the file list above holds the two files alone.
    TDirectoryList dirs;
    QVERIFY(ftp.GetDirList(dirs));
    QStringList dirNames;
    for (int i = 0; i < dirs.Count(); ++i)
        dirNames << dirs.Strings(i);
    dirNames.sort();
    QStringList expectedDirs{cafe, unnep, greek};
    expectedDirs.sort();
    QCOMPARE(dirNames, expectedDirs);
    // The file holds the text "twelve bytes", which is 12 bytes long.
    QCOMPARE(ftp.GetSize(uber), qint64(12));
    QVERIFY(ftp.ChangeToDir(unnep));
    QVERIFY(ftp.FtpFileExists(o));
    ftp.Disconnect();
}

// A site whose names an older run wrote in Latin-1: they are listed with their bytes kept, so
// that a synchronized run can delete them by name; the UTF-8 copies sit beside them.
void tst_FtpUtils::olderLatin1NamesCanBeRemoved()
{
    QString base, disk, error;
    QVERIFY2(startNamed("vsftpd", {}, base, disk, &error), qPrintable(error));
    // The literal is split because b and e are hex digits: written in one piece, the escape would
    // run on into the name.
    const QByteArray latin1Name("\xfc" "ber.html");
    QVERIFY(writeRaw(disk, latin1Name, "old"));
    QCOMPARE(listRaw(disk), QList<QByteArray>{latin1Name});
    TExtFtp ftp;
    connectNamed(ftp, "vsftpd");
    ftp.SetLogFolder(m_dir.path());
    QFile::remove(ftp.Logname());
    ftp.SetWriteLogFile(true);
    QVERIFY(ftp.Connect());
    QVERIFY(ftp.ChangeToDir(base));
    QVERIFY(ftp.GetFileList());
    // Prints the end of the protocol to show what the server listed, should the count below be
    // wrong.
    if (ftp.FileList().Count() != 1)
        fprintf(stderr, "%s\n", TestSupport::readAll(ftp.Logname()).right(1500).constData());
    QCOMPARE(ftp.FileList().Count(), 1);
    const QString listed = ftp.FileList().Strings(0);
    QVERIFY(listed != QString::fromUtf8("über.html")); // not taken for the local file
    // The listed name need not be readable, but it has to turn back into the exact bytes, or a
    // command with it would miss the file.
    QCOMPARE(Ftp::encodeName(listed, true), latin1Name);
    const QString local = m_dir.path() + "/new.html";
    QVERIFY(TestSupport::writeAll(local, "new"));
    QCOMPARE(ftp.CopyFile(local, QString::fromUtf8("über.html")), 0);
    // Two files side by side: the upload wrote the UTF-8 name and left the Latin-1 one alone.
    QCOMPARE(listRaw(disk), (QList<QByteArray>{QByteArray("\xc3\xbc" "ber.html"), latin1Name}));
    QVERIFY2(ftp.DeleteFile(listed, true), qPrintable(ftp.LastFailure()));
    // The deletion by the listed name hit the old file and spared the new one.
    QCOMPARE(listRaw(disk), QList<QByteArray>{QByteArray("\xc3\xbc" "ber.html")});
    ftp.Disconnect();
}

void tst_FtpUtils::refusedTlsIsSaidOncePerConnection_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("reply"); // of the server to AUTH TLS, empty: TLS is taken
    QTest::newRow("534 refusal") << "faulty" << "534 Request denied for policy reasons.";
    QTest::newRow("vsftpd without TLS") << "vsftpd" << "530 Please login with USER and PASS.";
    QTest::newRow("pure-ftpd without TLS") << "pure-ftpd" << "";
    QTest::newRow("pure-ftpd with TLS: nothing to say") << "pure-ftpd TLS" << "";
}

// TLS when available, refused by the server: the connection goes on in the clear, and the
// client says so once for each connection, with the server's words, in the user's language.
void tst_FtpUtils::refusedTlsIsSaidOncePerConnection()
{
    QFETCH(QString, server);
    QFETCH(QString, reply);
    PureFtpd::Options pure;
    pure.tls = server == "pure-ftpd TLS" ? PureFtpd::TlsOptional : PureFtpd::NoTls;
    pure.cert = m_caSigned;
    // The first word names the kind of server: "pure-ftpd TLS" gives "pure-ftpd", and the rest
    // just chose the TLS option above.
    const QString kind = server.section(' ', 0, 0);
    QString base, disk, error;
    QVERIFY2(startNamed(kind, QJsonObject{{"refuseAuth", reply}}, base, disk, &error, pure), qPrintable(error));
    const bool refused = server != "pure-ftpd TLS";
    TExtFtp ftp(m_dir.path() + "/prog", "root.pem", "", "", "");
    connectNamed(ftp, kind);
    // In mode 1 the client asks for TLS but carries on without it, unlike mode 2 in the trust
    // tests, where the connection depends on it.
    ftp.SetSecureTransfer(1);
    QStringList notices;
    ftp.OnNotice = [&notices](const QString &text) { notices << text; };
    ftp.SetLogFolder(m_dir.path());
    QFile::remove(ftp.Logname());
    ftp.SetWriteLogFile(true);
    // German is in force for the first connection only. The second notice, made after the switch
    // back, must then be in English.
    GnuGetText::UseLanguage("de");
    const bool connected = ftp.Connect();
    GnuGetText::UseLanguage("C");
    QVERIFY2(connected, qPrintable(ftp.IndyError()));
    QVERIFY(ftp.ChangeToDir(base));
    QVERIFY(ftp.GetFileList()); // the data connections work too
    QCOMPARE(notices.size(), refused ? 1 : 0);
    if (refused) {
        QVERIFY2(notices.at(0).startsWith("Der Server hat TLS abgelehnt ("), qPrintable(notices.at(0)));
        // The word is cut before its umlaut, which keeps this check free of any question of
        // encoding.
        QVERIFY2(notices.at(0).contains("nicht verschl"), qPrintable(notices.at(0)));
        // The row for pure-ftpd gives no reply text, so there the server's words are not compared.
        if (!reply.isEmpty())
            QVERIFY2(notices.at(0).contains(reply), qPrintable(notices.at(0)));
    }
    // a new connection says it again, once
    QVERIFY(ftp.ReConnect(base, false, false));
    QVERIFY(ftp.GetFileList());
    ftp.SetWriteLogFile(false);
    QCOMPARE(notices.size(), refused ? 2 : 0);
    if (refused)
        QVERIFY(notices.at(1).startsWith("The server refused TLS ("));
    const QString log = QString::fromUtf8(TestSupport::readAll(ftp.Logname()));
    // (the log masks the password "p" wherever it stands)
    QCOMPARE(int(log.count("this connection is not encr")), refused ? 1 : 0);
    ftp.Disconnect();
}


// Set to the 8-bit encoding, the client writes every name in it, also after a reconnection,
// and refuses the one it cannot hold rather than sending that one as UTF-8.
void tst_FtpUtils::eightBitEncodingHoldsForEveryName()
{
    QString base, disk, error;
    QVERIFY2(startNamed("vsftpd", {}, base, disk, &error), qPrintable(error));
    const QString local = m_dir.path() + "/page.html";
    QVERIFY(TestSupport::writeAll(local, "page"));
    TExtFtp ftp;
    connectNamed(ftp, "vsftpd");
    // Chosen before the connection, so that the first command with a name is covered too.
    ftp.SetEncoding(fe8Bit);
    QVERIFY(ftp.Connect());
    QVERIFY(ftp.ChangeToDir(base));
    QCOMPARE(ftp.CopyFile(local, QString::fromUtf8("café.html")), 0);
    // These characters have no 8-bit form. The upload must fail with a reason rather than send a
    // name in the other encoding.
    QVERIFY(ftp.CopyFile(local, QString::fromUtf8("日本語.html")) != 0);
    QVERIFY2(ftp.LastFailure().startsWith("Name cannot be written in the 8-bit encoding and is not sent: "),
             qPrintable(ftp.LastFailure()));
    QVERIFY(ftp.ReConnect(base, false, false));
    // A new connection must not fall back to UTF-8, or the files of one run would be named in two
    // ways.
    QCOMPARE(ftp.Encoding(), fe8Bit);
    QCOMPARE(ftp.CopyFile(local, QString::fromUtf8("über.html")), 0);
    // One byte for each accented letter, 0xE9 and 0xFC, where UTF-8 would need two.
    QCOMPARE(listRaw(disk), (QList<QByteArray>{QByteArray("caf\xe9.html"), QByteArray("\xfc" "ber.html")}));
    // Makes the two checks below work on a new listing, which must be decoded in the same
    // encoding.
    ftp.SetValidDirectoryListing(false);
    QVERIFY(ftp.FtpFileExists(QString::fromUtf8("café.html")));
    QVERIFY(ftp.FtpFileExists(QString::fromUtf8("über.html")));
    ftp.Disconnect();
    // names Qt cannot decode: the server's temporary folder could not remove them
    for (const QByteArray &name : listRaw(disk))
        ::unlink((QFile::encodeName(disk) + '/' + name).constData());
}

// A new run's first connection knows nothing of the run before on another server: it starts
// in the login folder with no levels to leave, and what was learned of the old server's
// grouped commands does not hold.
void tst_FtpUtils::firstConnectionForgetsTheRunBefore()
{
    auto lossy = std::make_unique<Faulty>();
    auto plain = std::make_unique<Faulty>();
    QString error;
    // This server loses replies when commands are sent together, while the other one handles them;
    // the client must learn this of the first and not apply it to the second.
    QVERIFY2(lossy->start(QJsonObject{{"dropPipelined", true}}, &error), qPrintable(error));
    QVERIFY2(plain->start(&error), qPrintable(error));
    for (Faulty *s : {lossy.get(), plain.get()})
        for (const char *name : {"a.html", "b.html", "c.html"})
            QVERIFY(TestSupport::writeAll(s->root() + "/" + name, name));
    TExtFtp ftp;
    connectTo(ftp, *lossy);
    // Kept short, as the wait is spent in full before the client gives up on the grouped commands.
    ftp.ReadTimeout = 1500; // the lost replies are waited for this long
    ftp.SetLogFolder(m_dir.path());
    QFile::remove(ftp.Logname());
    ftp.SetWriteLogFile(true);
    const QStringList names{"a.html", "b.html", "c.html"};
    QVERIFY(ftp.Connect());
    QVERIFY(ftp.GetFileList());
    // All three stamps still arrive: after the lost replies the client asks again, one command at
    // a time.
    QCOMPARE(ftp.GetTimeStamps(ftp.FileList(), names, true).size(), 3);
    // The two levels are left open on purpose, so that the next connection finds something to
    // forget.
    QVERIFY(ftp.ForceDir("sub/deeper"));
    QCOMPARE(ftp.CurrentDir(), QString("/sub/deeper"));
    QCOMPARE(ftp.DCount(), 2);
    QString log = QString::fromUtf8(TestSupport::readAll(ftp.Logname()));
    QVERIFY(log.contains("One command at a time from now on"));
    // the next run, on another server
    ftp.SetWriteLogFile(false);
    QFile::remove(ftp.Logname());
    ftp.SetWriteLogFile(true);
    // The same client object goes on to the other server. Connect() starts a new run here, whereas
    // ReConnect() would continue the old one.
    ftp.Port = plain->port();
    QVERIFY(ftp.Connect());
    QCOMPARE(ftp.CurrentDir(), ftp.RemoteDir());
    QCOMPARE(ftp.DCount(), 0);
    // With no levels counted it succeeds and stays where it is; a count left at 2 would have made
    // it climb.
    QVERIFY(ftp.ForceDirUp()); // nothing to leave
    QCOMPARE(ftp.CurrentDir(), QString("/"));
    QVERIFY(ftp.GetFileList());
    QCOMPARE(ftp.GetTimeStamps(ftp.FileList(), names, true).size(), 3);
    ftp.SetWriteLogFile(false);
    log = QString::fromUtf8(TestSupport::readAll(ftp.Logname()));
    // sent together again: the second query before the first reply
    const qsizetype second = log.indexOf("> MDTM b.html");
    const qsizetype firstReply = log.indexOf("< 213", log.indexOf("> MDTM a.html"));
    // If the second query is logged before the first reply, the commands were sent as a group. Had
    // the client still worked one at a time, "< 213" would stand between them.
    QVERIFY2(second > 0 && firstReply > second, qPrintable(log));
    ftp.Disconnect();
    m_server = std::move(lossy);
    m_server2 = std::move(plain);
}

QTEST_GUILESS_MAIN(tst_FtpUtils)
#include "tst_FtpUtils.moc"
