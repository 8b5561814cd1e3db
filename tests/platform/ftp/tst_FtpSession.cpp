/*
 * Runs the FTP session over loopback connections and judges it from both ends: by the results and
 * log on the client side, and by the commands and files on the server side. Real servers cover the
 * ordinary round trip, while scripted and faulty ones produce refusals, oversized or slow replies
 * and broken data connections on demand. The certificate and the client's TLS context are made
 * once in initTestCase() and shared by the tests. A test creates its server before its session, so
 * the session is destroyed first, and hands the server to m_server, which cleanup() empties before
 * the next test starts.
 */
#include "platform/ftp/FtpSession.h"
#include "support/FtpTestServers.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTest>

using namespace Ftp;
using namespace FtpTestServers;

// The session against real servers: vsftpd (anonymous, LIST only, resumed TLS data sessions)
// and pyftpdlib (user and password, MLSD, MFMT, full TLS data handshakes).
class tst_FtpSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void transferRoundTrip_data();
    void transferRoundTrip();
    void wrongPasswordIsProtocolError();
    void requiredTlsNeverFallsBack();
    void refusedNamesNeverReachTheWire();
    void proxyLogins_data();
    void proxyLogins();
    void connectErrors();
    void oversizedReplies_data();
    void oversizedReplies();
    void longGreetingInOneRead();
    void drippingReplyTimesOut();
    void preliminaryReplyToCwdKeepsStep();
    void resetDataConnectionFails_data();
    void resetDataConnectionFails();
    void requiredTlsRefusedProtection_data();
    void requiredTlsRefusedProtection();
    void hiddenFilesAreListed_data();
    void hiddenFilesAreListed();
    void refusedUploadFailsCleanly_data();
    void refusedUploadFailsCleanly();
    void dataTlsFollowsTheServer_data();
    void dataTlsFollowsTheServer();

private:
    ConnectParams faultyParams(const ServerBase &s) const;
    QByteArray randomBytes(int n) const;
    // Sessions get this as a raw pointer, so it has to outlive each of them.
    std::unique_ptr<TlsContext> m_tls;
    // The certificates are made in this folder, which QTemporaryDir deletes together with the test
    // object, so they stay available for the whole run.
    QTemporaryDir m_certDir;
    Certificate m_cert;
    // Members are destroyed in reverse order: a server still held here goes before the certificate
    // folder and the TLS context.
    std::unique_ptr<ServerBase> m_server;
};

QByteArray tst_FtpSession::randomBytes(int n) const
{
    // fillRange() writes whole 32-bit words, so the buffer is rounded up to a multiple of 4 and
    // cut back afterwards. For n = 13 it holds 16 bytes, takes 4 words and keeps 13; n = 0 gives
    // an empty array.
    QByteArray b((n + 3) / 4 * 4, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(b.data()), b.size() / 4);
    b.truncate(n);
    return b;
}

void tst_FtpSession::initTestCase()
{
    QString error;
    QVERIFY2(makeCertificate(m_certDir.path(), "server", false, m_cert, &error), qPrintable(error));
    // No CA is given, so the self-signed certificate cannot verify, and the decision falls to the
    // check that a test installs with setCertificateCheck().
    m_tls = TlsContext::create({}, {}, {}, {}, &error);
    QVERIFY2(m_tls, qPrintable(error));
}

void tst_FtpSession::init() {}
// Qt Test calls this after each row, failed ones included, so a server that was handed over does
// not run on into the next row.
void tst_FtpSession::cleanup() { m_server.reset(); }

// The order matters: transferRoundTrip() picks the server by range, up to kVsftpdImplicit for
// vsftpd, from kPure on for pure-ftpd, and pyftpdlib between them. A new kind has to be placed
// inside the range of its server.
enum ServerKind { kVsftpd, kVsftpdExplicit, kVsftpdImplicit, kPyFtpd, kPyFtpdTls, kPure, kPureTls, kPureTlsRequired, kPureThrottled };

void tst_FtpSession::transferRoundTrip_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("passive");
    QTest::addColumn<bool>("extended");
    // The two flags together choose how the data connection is opened: true and false is PASV,
    // true and true EPSV, false and true EPRT, false and false PORT.
    QTest::newRow("vsftpd plain PASV") << int(kVsftpd) << true << false;
    QTest::newRow("vsftpd plain EPRT (active)") << int(kVsftpd) << false << true;
    QTest::newRow("vsftpd explicit TLS, resumed data session") << int(kVsftpdExplicit) << true << false;
    QTest::newRow("vsftpd implicit TLS EPSV") << int(kVsftpdImplicit) << true << true;
    QTest::newRow("pyftpdlib plain") << int(kPyFtpd) << true << false;
    QTest::newRow("pyftpdlib explicit TLS") << int(kPyFtpdTls) << true << false;
    QTest::newRow("pyftpdlib TLS PORT (active)") << int(kPyFtpdTls) << false << false;
    QTest::newRow("pure-ftpd plain EPSV") << int(kPure) << true << true;
    QTest::newRow("pure-ftpd TLS when offered, PASV") << int(kPureTls) << true << false;
    QTest::newRow("pure-ftpd TLS required for login and data, EPSV") << int(kPureTlsRequired) << true << true;
    // At 200 KB/s a payload of 700 KB takes about 3.5 seconds, so the session has to cope with
    // data that comes or goes slowly.
    QTest::newRow("pure-ftpd throttled to 200 KB/s") << int(kPureThrottled) << true << false;
}

void tst_FtpSession::transferRoundTrip()
{
    QFETCH(int, kind);
    QFETCH(bool, passive);
    QFETCH(bool, extended);
    QString error;
    ConnectParams p;
    p.host = "127.0.0.1";
    p.passive = passive;
    p.extendedDataPort = extended;
    p.readTimeoutMs = 10000;
    QString dir;
    if (kind <= kVsftpdImplicit) {
        auto s = std::make_unique<Vsftpd>();
        const auto mode = kind == kVsftpd ? Vsftpd::NoTls : kind == kVsftpdExplicit ? Vsftpd::ExplicitTls : Vsftpd::ImplicitTls;
        QVERIFY2(s->start(mode, m_cert, &error), qPrintable(error));
        p.port = s->port();
        p.user = "anonymous";
        p.tls = kind == kVsftpd ? tlsNone : kind == kVsftpdExplicit ? tlsRequired : tlsImplicit;
        dir = "/pub";
        m_server = std::move(s);
    } else if (kind >= kPure) {
        auto s = std::make_unique<PureFtpd>();
        PureFtpd::Options o;
        o.tls = kind == kPureTls ? PureFtpd::TlsOptional : kind == kPureTlsRequired ? PureFtpd::TlsRequired : PureFtpd::NoTls;
        o.cert = m_cert;
        o.throttleKBps = kind == kPureThrottled ? 200 : 0;
        QVERIFY2(s->start(o, &error), qPrintable(error));
        p.port = s->port();
        p.user = PureFtpd::user();
        p.password = PureFtpd::password();
        // The client insists on TLS even where the server merely offers it. A success then proves
        // the encrypted path, where tlsExplicit could have gone on in the clear.
        p.tls = o.tls == PureFtpd::NoTls ? tlsNone : tlsRequired;
        dir = s->root();
        m_server = std::move(s);
    } else {
        auto s = std::make_unique<PyFtpd>();
        PyFtpd::Options o;
        o.tls = kind == kPyFtpdTls;
        o.cert = m_cert;
        QVERIFY2(s->start(o, &error), qPrintable(error));
        p.port = s->port();
        p.user = PyFtpd::user();
        p.password = PyFtpd::password();
        p.tls = o.tls ? tlsRequired : tlsNone;
        dir = "/";
        m_server = std::move(s);
    }
    Session session;
    QStringList log;
    session.setLog([&](const QString &l) {
        log << l;
        if (qEnvironmentVariableIsSet("FTP_TEST_LOG"))
            fprintf(stderr, "%s\n", qPrintable(l));
    });
    session.setTlsContext(m_tls.get());
    int asked = 0;
    // The answer is yes only for exactly the facts this certificate should produce, so a wrongly
    // reported fact fails the connect. The counter shows that the question comes once per TLS
    // connection and not at all in the clear.
    session.setCertificateCheck([&](const CertFacts &f) {
        ++asked;
        return f.present && !f.chainVerified && f.nameMatches; // self-signed for 127.0.0.1
    });
    TResult<> r = session.connect(p);
    QVERIFY2(r.Ok(), qPrintable(r.Message() + "\n" + log.join('\n')));
    QCOMPARE(asked, p.tls == tlsNone ? 0 : 1);
    QCOMPARE(session.controlIsTls(), p.tls != tlsNone);
    QCOMPARE(session.dataProtected(), p.tls != tlsNone);
    QVERIFY(!log.join('\n').contains(PyFtpd::password()));
    QVERIFY_RESULT(session.cwd(dir));
    QVERIFY_RESULT(session.mkd("sub dir"));
    QVERIFY_RESULT(session.cwd("sub dir"));
    const TResult<QString> cwd = session.pwd();
    QVERIFY_RESULT(cwd);
    // A start folder of "/" must not lead to a doubled slash: the result is "/sub dir" there, but
    // "/pub/sub dir" for vsftpd.
    QCOMPARE(cwd.Value(), dir == "/" ? QString("/sub dir") : dir + "/sub dir");

    // Random bytes include CR, LF and values above 127, so a conversion as text would show up as a
    // difference. The odd size of 716,813 bytes leaves a partial last block.
    QByteArray payload = randomBytes(700 * 1024 + 13);
    QBuffer src(&payload);
    src.open(QIODevice::ReadOnly);
    qint64 lastProgress = 0;
    r = session.store(src, "f ile.bin", false, [&](qint64 n) { lastProgress = n; });
    QVERIFY2(r.Ok(), qPrintable(r.Message() + "\n" + log.join('\n')));
    // The callback reports the running total, not the size of the last block, so its final value
    // is the whole payload.
    QCOMPARE(lastProgress, qint64(payload.size()));

    const TResult<std::vector<ListEntry>> listed = session.list();
    QVERIFY_RESULT(listed);
    const std::vector<ListEntry> &entries = listed.Value();
    // The folder was made a moment ago and holds one file, so entries such as "." and ".." would
    // show up here as a wrong count.
    QCOMPARE(int(entries.size()), 1);
    QCOMPARE(entries[0].name, QString("f ile.bin"));
    QCOMPARE(entries[0].size, qint64(payload.size()));

    QByteArray back;
    QBuffer dst(&back);
    dst.open(QIODevice::WriteOnly);
    r = session.retrieve("f ile.bin", dst, {});
    QVERIFY2(r.Ok(), qPrintable(r.Message() + "\n" + log.join('\n')));
    QVERIFY(back == payload);

    // The stamp has seconds, and a LIST line gives minutes at best, so it is read back with mdtm()
    // and not from the listing.
    const QDateTime stamp(QDate(2021, 6, 15), QTime(10, 20, 30), Qt::UTC);
    QVERIFY_RESULT(session.setModTime("f ile.bin", stamp));
    const TResult<QDateTime> read = session.mdtm("f ile.bin");
    QVERIFY_RESULT(read);
    QCOMPARE(read.Value(), stamp);

    // a second data connection reuses the choice made for the first
    QVERIFY_RESULT(session.list());
    // Resumption is demanded of the vsftpd rows with TLS only; for the other servers a full
    // handshake on the data connection is accepted as well.
    if (kind == kVsftpdExplicit || kind == kVsftpdImplicit)
        QVERIFY(session.dataResumesSession());

    QVERIFY_RESULT(session.dele("f ile.bin"));
    QVERIFY_RESULT(session.cdup());
    QVERIFY_RESULT(session.rmd("sub dir"));
    // The folder is gone, so the server refuses. Such a refusal is a protocol error that leaves
    // the connection usable, and only disconnect() ends it.
    QCOMPARE(errorClass(session.cwd("sub dir")), ecProtocol);
    QVERIFY(session.isConnected());
    session.disconnect();
    QVERIFY(!session.isConnected());
}

void tst_FtpSession::wrongPasswordIsProtocolError()
{
    auto s = std::make_unique<PyFtpd>();
    QString error;
    QVERIFY2(s->start({}, &error), qPrintable(error));
    Session session;
    ConnectParams p;
    p.host = "127.0.0.1";
    p.port = s->port();
    p.user = PyFtpd::user();
    p.password = "wrong";
    const TResult<> r = session.connect(p);
    // A refused password is an answer from the server, so it counts as a protocol error with the
    // server's own code, not as a connection error. The session must not stay open without a
    // login.
    QCOMPARE(errorClass(r), ecProtocol);
    QCOMPARE(r.Code(), 530);
    QVERIFY(!session.isConnected());
    m_server = std::move(s);
}

void tst_FtpSession::requiredTlsNeverFallsBack()
{
    auto s = std::make_unique<Vsftpd>();
    QString error;
    QVERIFY2(s->start(&error), qPrintable(error));
    ConnectParams p;
    p.host = "127.0.0.1";
    p.port = s->port();
    p.user = "anonymous";
    p.tls = tlsRequired;
    Session session;
    QStringList log;
    session.setLog([&](const QString &l) { log << l; });
    session.setTlsContext(m_tls.get());
    TResult<> r = session.connect(p);
    QVERIFY(!r);
    QVERIFY2(r.Message().contains("refused TLS"), qPrintable(r.Message()));
    // Sent commands are logged with "> " in front. No "> USER" means that the client gave up
    // before a user name or password went out in the clear.
    QVERIFY(!log.join('\n').contains("> USER"));
    // without a TLS context, too
    Session noTls;
    noTls.setLog([&](const QString &l) { log << l; });
    // Both sessions write to the same list, so it is emptied to make the next check speak for the
    // second attempt alone.
    log.clear();
    r = noTls.connect(p);
    QVERIFY(!r);
    QVERIFY(!log.join('\n').contains("> USER"));
    // explicit ("when offered") goes on in the clear, and keeps the server's refusal
    p.tls = tlsExplicit;
    // The same session connects again after a failure here, and below once more without a
    // disconnect() in between, so connect() has to cope with what the previous attempt left
    // behind.
    QVERIFY_RESULT(session.connect(p));
    QVERIFY(!session.controlIsTls());
    QVERIFY2(session.tlsRefusal().startsWith("530 "), qPrintable(session.tlsRefusal()));
    // a connection with TLS not asked for has nothing to say
    p.tls = tlsNone;
    QVERIFY_RESULT(session.connect(p));
    // The text stored by the connect before must be gone, or it would be blamed on a connection
    // that did not ask for TLS.
    QCOMPARE(session.tlsRefusal(), QString());
    m_server = std::move(s);
}

void tst_FtpSession::refusedNamesNeverReachTheWire()
{
    auto s = std::make_unique<Scripted>();
    QString error;
    QVERIFY2(s->start({}, &error), qPrintable(error));
    ConnectParams p;
    p.host = "127.0.0.1";
    p.port = s->port();
    p.user = "u";
    p.password = "p";
    Session session;
    QVERIFY_RESULT(session.connect(p));
    // ecOther, not ecProtocol: the name is refused on the client's side, and no server reply is
    // involved.
    QCOMPARE(errorClass(session.dele("a\r\nRMD /")), ecOther);
    // The bad character is in the second name. RNFR with the good first name must not go out
    // either, or the server would be left waiting for an RNTO.
    QCOMPARE(errorClass(session.rename("a", QString("b") + QChar(0))), ecOther);
    QCOMPARE(errorClass(session.cwd("x\ny")), ecOther);
    // The NOOP shows that the connection still works after three refusals. It also gives the
    // server's record a known entry, so the negative checks below cannot pass merely because
    // nothing was recorded.
    QVERIFY_RESULT(session.command("NOOP", {}, {2}));
    session.disconnect();
    const QStringList cmds = s->commands();
    QVERIFY(!cmds.join('|').contains("RMD"));
    QVERIFY(!cmds.join('|').contains("RNFR"));
    QVERIFY(!cmds.join('|').contains("CWD"));
    QVERIFY(cmds.contains("NOOP"));
    m_server = std::move(s);
}

void tst_FtpSession::proxyLogins_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("fwUser");
    QTest::addColumn<QString>("fwPass");
    QTest::addColumn<QString>("passReply");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("none") << 0 << "" << "" << "" << QStringList{"USER bob", "PASS pw"};
    // A firewall user and password are given but must not appear, because this type only adds the
    // target to the USER command.
    QTest::newRow("1 user@host") << 1 << "fw" << "fwpw" << "" << QStringList{"USER bob@target.example:2121", "PASS pw"};
    QTest::newRow("2 site") << 2 << "fw" << "fwpw" << ""
                            << QStringList{"USER fw", "PASS fwpw", "SITE target.example:2121", "USER bob", "PASS pw"};
    // With an empty firewall user the login at the firewall is left out, and SITE comes first.
    QTest::newRow("2 site without firewall user") << 2 << "" << "" << ""
                                                  << QStringList{"SITE target.example:2121", "USER bob", "PASS pw"};
    QTest::newRow("3 open") << 3 << "fw" << "fwpw" << ""
                            << QStringList{"USER fw", "PASS fwpw", "OPEN target.example:2121", "USER bob", "PASS pw"};
    // User names and passwords are joined in the same order, the target's in front of the
    // firewall's, so one USER and PASS pair logs in at both.
    QTest::newRow("4 user@fwuser@host") << 4 << "fw" << "fwpw" << ""
                                        << QStringList{"USER bob@fw@target.example:2121", "PASS pw@fwpw"};
    // The target's address appears in none of the commands here: two plain logins follow each
    // other, the firewall's first.
    QTest::newRow("5 transparent") << 5 << "fw" << "fwpw" << ""
                                   << QStringList{"USER fw", "PASS fwpw", "USER bob", "PASS pw"};
    // The server answers PASS with 332, which asks for an account, and the firewall password goes
    // out as that account.
    QTest::newRow("6 user@host fwuser, ACCT") << 6 << "fw" << "fwpw" << "332 Need account"
                                              << QStringList{"USER bob@target.example:2121 fw", "PASS pw", "ACCT fwpw"};
}

void tst_FtpSession::proxyLogins()
{
    QFETCH(int, type);
    QFETCH(QString, fwUser);
    QFETCH(QString, fwPass);
    QFETCH(QString, passReply);
    QFETCH(QStringList, expected);
    auto s = std::make_unique<Scripted>();
    QString error;
    QVERIFY2(s->start(passReply, &error), qPrintable(error));
    ConnectParams p;
    // With a proxy the connection goes to p.proxy.host, and the target is only named inside the
    // commands. Type 0 has no proxy, so the block below points the target straight at the test
    // server.
    p.host = "target.example";
    p.port = 2121;
    p.user = "bob";
    p.password = "pw";
    if (type == 0) {
        p.host = "127.0.0.1";
        p.port = s->port();
    }
    p.proxy.type = TProxyType(type);
    p.proxy.host = "127.0.0.1";
    p.proxy.port = s->port();
    p.proxy.user = fwUser;
    p.proxy.password = fwPass;
    Session session;
    QStringList log;
    session.setLog([&](const QString &l) { log << l; });
    QVERIFY_RESULT(session.connect(p));
    session.disconnect();
    const QStringList cmds = s->commands();
    // Only the login is compared; what the session sends after it may change without touching this
    // test.
    QCOMPARE(cmds.mid(0, expected.size()), expected);
    // "fwpw" contains "pw", so this one search covers both passwords as well as the joined form of
    // type 4.
    QVERIFY(!log.join('\n').contains("pw"));
    m_server = std::move(s);
}

void tst_FtpSession::connectErrors()
{
    Session session;
    ConnectParams p;
    p.host = "127.0.0.1";
    p.port = freePort(); // nobody listens
    p.connectTimeoutMs = 2000;
    TResult<> r = session.connect(p);
    QCOMPARE(errorClass(r), ecConnection);
    // a server that accepts but never greets: read time-out
    QTcpServer silent;
    // The system completes connections to a listening port from its queue, even though this code
    // does not fetch them. The connect therefore succeeds, and what runs out is the wait for the
    // greeting.
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    p.port = silent.serverPort();
    p.readTimeoutMs = 300;
    r = session.connect(p);
    QCOMPARE(errorClass(r), ecTimeout);
}

// Shared settings for the tests with the Faulty server. The 10 seconds are an upper bound that
// turns a hang into a failure; a test that needs the time-out itself lowers it, as
// drippingReplyTimesOut() does.
ConnectParams tst_FtpSession::faultyParams(const ServerBase &s) const
{
    ConnectParams p;
    p.host = "127.0.0.1";
    p.port = s.port();
    p.user = "u";
    p.password = "p";
    p.readTimeoutMs = 10000;
    return p;
}

void tst_FtpSession::oversizedReplies_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("count");
    // This row must be stopped by the length of a single unfinished line. The next one has
    // complete lines and must be stopped by the reply as a whole.
    QTest::newRow("a 256 MiB line without LF") << "line" << 256 * 1024 * 1024;
    QTest::newRow("200,000 continuation lines") << "lines" << 200000;
}

void tst_FtpSession::oversizedReplies()
{
    QFETCH(QString, kind);
    QFETCH(int, count);
    auto s = std::make_unique<Faulty>();
    QString error;
    QVERIFY2(s->start(QJsonObject{{"hugeReply", QJsonObject{{"verb", "PWD"}, {"kind", kind}, {"count", count}}}}, &error),
             qPrintable(error));
    Session session;
    QVERIFY_RESULT(session.connect(faultyParams(*s)));
    const TResult<QString> r = session.pwd();
    QCOMPARE(errorClass(r), ecProtocol);
    QVERIFY2(r.Message().contains("too long"), qPrintable(r.Message()));
    // The rest of the reply may still be on its way, so later replies could no longer be matched
    // to their commands. The session has to close instead of going on.
    QVERIFY(!session.isConnected());
    m_server = std::move(s);
}

void tst_FtpSession::longGreetingInOneRead()
{
    // 300 lines of 75 bytes: every line is short, the reply as a whole is 22.5 KB
    auto s = std::make_unique<Faulty>();
    QString error;
    QVERIFY2(s->start(QJsonObject{{"greetingLines", QJsonObject{{"count", 300}, {"width", 75}}}}, &error),
             qPrintable(error));
    Session session;
    // A limit for one line must not be applied to the bytes that happen to arrive together, or
    // this legitimate greeting would be refused. The pwd() afterwards shows that the greeting was
    // read to its end.
    QVERIFY_RESULT(session.connect(faultyParams(*s)));
    const TResult<QString> dir = session.pwd();
    QVERIFY_RESULT(dir);
    QCOMPARE(dir.Value(), QString("/"));
    m_server = std::move(s);
}

void tst_FtpSession::drippingReplyTimesOut()
{
    // one byte every 150 ms: each byte comes well within the time-out, the whole reply
    // (about 35 bytes, 5 s) does not
    auto s = std::make_unique<Faulty>();
    QString error;
    QVERIFY2(s->start(QJsonObject{{"dripReply", QJsonObject{{"verb", "PWD"}, {"everyMs", 150}}}}, &error),
             qPrintable(error));
    Session session;
    ConnectParams p = faultyParams(*s);
    // 1000 ms lies above the gap of 150 ms between bytes and below the 5 seconds of the whole
    // reply. A timer restarted by each byte would not run out, so the limit has to span the entire
    // reply.
    p.readTimeoutMs = 1000;
    QVERIFY_RESULT(session.connect(p));
    QElapsedTimer clock;
    clock.start();
    const TResult<QString> r = session.pwd();
    const qint64 took = clock.elapsed();
    QCOMPARE(errorClass(r), ecTimeout);
    // 2500 ms leaves a slow machine some room above the limit of 1000 ms but stays well below 5
    // seconds, so waiting for the full reply would still fail here.
    QVERIFY2(took < 2500, qPrintable(QString::number(took)));
    QVERIFY(!session.isConnected());
    m_server = std::move(s);
}

void tst_FtpSession::preliminaryReplyToCwdKeepsStep()
{
    auto s = std::make_unique<Faulty>();
    QString error;
    QVERIFY2(s->start(QJsonObject{{"cwdPreliminary", true}}, &error), qPrintable(error));
    QVERIFY(QDir().mkpath(s->root() + "/a/b"));
    Session session;
    QVERIFY_RESULT(session.connect(faultyParams(*s)));
    // "150" then "250": the session reads past the first, so every later reply matches
    QVERIFY_RESULT(session.cwd("a"));
    // If the first cwd() had left its "250" unread, this call would take it for its own answer,
    // and pwd() would then get a reply meant for CWD.
    QVERIFY_RESULT(session.cwd("b"));
    const TResult<QString> dir = session.pwd();
    QVERIFY_RESULT(dir);
    QCOMPARE(dir.Value(), QString("/a/b"));
    QVERIFY_RESULT(session.command("NOOP", {}, {200}));
    m_server = std::move(s);
}

void tst_FtpSession::resetDataConnectionFails_data()
{
    QTest::addColumn<bool>("listing");
    QTest::newRow("LIST") << true;
    QTest::newRow("RETR") << false;
}

void tst_FtpSession::resetDataConnectionFails()
{
    QFETCH(bool, listing);
    auto s = std::make_unique<Faulty>();
    QString error;
    QVERIFY2(s->start(QJsonObject{{"resetData", true}}, &error), qPrintable(error));
    // 200 names make a listing long enough to be cut in the middle, and the 2000 bytes of
    // file0.html serve the RETR row.
    for (int i = 0; i < 200; ++i)
        QVERIFY(TestSupport::writeAll(s->root() + QString("/file%1.html").arg(i), randomBytes(2000)));
    Session session;
    QVERIFY_RESULT(session.connect(faultyParams(*s)));
    // the data connection is reset half-way, then the server says "226"
    TResult<> r;
    if (listing) {
        // list() and retrieve() return different result types, so only the error is carried over
        // into r.
        if (const auto listed = session.list(); !listed)
            r = listed.Error();
    } else {
        QByteArray back;
        QBuffer dst(&back);
        dst.open(QIODevice::WriteOnly);
        r = session.retrieve("file0.html", dst, {});
    }
    QVERIFY2(!r.Ok(), "a reset data connection passed for a whole transfer");
    // The closing "226" must not outweigh the reset. Otherwise a shortened file or listing would
    // be taken for complete.
    QCOMPARE(errorClass(r), ecConnection);
    m_server = std::move(s);
}

void tst_FtpSession::requiredTlsRefusedProtection_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("connects");
    QTest::newRow("required: refused PROT P ends the connection") << int(tlsRequired) << false;
    QTest::newRow("when offered: clear data connections") << int(tlsExplicit) << true;
}

void tst_FtpSession::requiredTlsRefusedProtection()
{
    QFETCH(int, mode);
    QFETCH(bool, connects);
    auto s = std::make_unique<Faulty>();
    QString error;
    QVERIFY2(s->start(QJsonObject{{"refuseProt", true}, {"cert", m_cert.cert}, {"key", m_cert.key}}, &error),
             qPrintable(error));
    ConnectParams p = faultyParams(*s);
    p.tls = TTlsMode(mode);
    Session session;
    session.setTlsContext(m_tls.get());
    // The certificate is not the subject here, so it is accepted unseen and the outcome depends on
    // the PROT reply alone.
    session.setCertificateCheck([](const CertFacts &) { return true; });
    const TResult<> r = session.connect(p);
    QCOMPARE(r.Ok(), connects);
    if (!connects) {
        QVERIFY2(r.Message().contains("refused to protect the data connections: 534"), qPrintable(r.Message()));
        QVERIFY(!session.isConnected());
        const QStringList cmds = s->commands();
        // Neither PASV nor EPSV may have been sent: the session must end before it opens a data
        // connection in the clear.
        QVERIFY2(!cmds.contains("PASV") && !cmds.contains("EPSV"), qPrintable(cmds.join('|')));
    } else {
        // The two channels are judged separately: the control connection stays encrypted although
        // the data connections are not.
        QVERIFY(session.controlIsTls());
        QVERIFY(!session.dataProtected());
    }
    m_server = std::move(s);
}

void tst_FtpSession::hiddenFilesAreListed_data()
{
    QTest::addColumn<QString>("quirk");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("LIST -a shows dot files") << "" << QStringList{".htaccess", "index.html"};
    // The fallback can be forced in two ways. In this row the server refuses the argument; in the
    // next it takes "-a" for a file name, so the session has to notice that the answer is not the
    // folder's listing.
    QTest::newRow("LIST -a refused: plain LIST still works") << "refuseListArgs" << QStringList{"index.html"};
    QTest::newRow("-a taken for a name: plain LIST still works") << "listArgIsName" << QStringList{"index.html"};
}

void tst_FtpSession::hiddenFilesAreListed()
{
    QFETCH(QString, quirk);
    QFETCH(QStringList, expected);
    const bool fallsBack = !quirk.isEmpty();
    auto s = std::make_unique<Faulty>();
    QString error;
    QJsonObject options{{"hideDots", true}};
    if (fallsBack)
        options.insert(quirk, true);
    QVERIFY2(s->start(options, &error), qPrintable(error));
    QVERIFY(TestSupport::writeAll(s->root() + "/.htaccess", "deny"));
    QVERIFY(TestSupport::writeAll(s->root() + "/index.html", "x"));
    Session session;
    QVERIFY_RESULT(session.connect(faultyParams(*s)));
    const TResult<std::vector<ListEntry>> entries = session.list();
    QVERIFY_RESULT(entries);
    QStringList names;
    for (const ListEntry &e : entries.Value())
        names << e.name;
    // The server's order does not matter to this test, so the names are sorted; a dot sorts before
    // letters, as the first row expects.
    names.sort();
    QCOMPARE(names, expected);
    // the choice holds for the connection
    QVERIFY_RESULT(session.list());
    // count() matches whole entries, so "LIST -a" is not counted. After a fallback each of the two
    // list() calls sends one plain LIST, which makes 2; where "-a" works there is none.
    QCOMPARE(s->commands().count("LIST"), fallsBack ? 2 : 0);
    m_server = std::move(s);
}

void tst_FtpSession::refusedUploadFailsCleanly_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("size");
    // The sizes differ on purpose: 2000 bytes can be gone in one write before the refusal is read,
    // while 700,000 may still be in the middle of sending.
    QTest::newRow("553, data connection never taken, 2 KB") << "unopened" << "553 Could not create file." << 2000;
    QTest::newRow("553, data connection never taken, 700 KB")
        << "unopened" << "553 Could not create file." << 700000;
    QTest::newRow("550, data connection taken and dropped, 2 KB") << "accepted" << "550 Permission denied." << 2000;
    QTest::newRow("550, data connection taken and dropped, 700 KB")
        << "accepted" << "550 Permission denied." << 700000;
    // With an empty file there are no data bytes whose sending could fail, so the error can come
    // only from the final reply.
    QTest::newRow("552 after all data, empty file") << "afterData" << "552 Quota exceeded." << 0;
    QTest::newRow("552 after all data, 2 KB") << "afterData" << "552 Quota exceeded." << 2000;
    QTest::newRow("552 after all data, 700 KB") << "afterData" << "552 Quota exceeded." << 700000;
}

// The upload's first bytes may go out before the server's answer to STOR: a refusal still
// fails the file with the server's reply, and the next upload on the session is whole.
void tst_FtpSession::refusedUploadFailsCleanly()
{
    QFETCH(QString, how);
    QFETCH(QString, reply);
    QFETCH(int, size);
    auto s = std::make_unique<Faulty>();
    QString error;
    // Only the first STOR is refused, so the second upload further down meets a normal server.
    QVERIFY2(s->start(QJsonObject{{"refuseStor", QJsonObject{{"times", 1}, {"how", how}, {"reply", reply}}}}, &error),
             qPrintable(error));
    Session session;
    QVERIFY_RESULT(session.connect(faultyParams(*s)));
    QByteArray payload = randomBytes(size);
    QBuffer src(&payload);
    src.open(QIODevice::ReadOnly);
    TResult<> r = session.store(src, "page one.html", false, {});
    QVERIFY2(!r.Ok(), "a refused upload passed");
    QCOMPARE(errorClass(r), ecProtocol);
    // The reply is split into its parts: left(3) gives the code, such as 553, and mid(4) the text
    // after the blank.
    QCOMPARE(r.Code(), reply.left(3).toInt());
    QVERIFY2(r.Message().contains(reply.mid(4)), qPrintable(r.Message()));
    QVERIFY(!QFileInfo::exists(s->root() + "/page one.html"));
    QVERIFY(session.isConnected());
    // The first attempt may have read part or all of the source. Without going back to the start,
    // the second upload could send only the rest.
    src.seek(0);
    r = session.store(src, "page one.html", false, {});
    QVERIFY2(r.Ok(), qPrintable(r.Message()));
    QFile back(s->root() + "/page one.html");
    QVERIFY(back.open(QIODevice::ReadOnly));
    QVERIFY(back.readAll() == payload);
    m_server = std::move(s);
}

// This needs only the class definition and its moc code. The member functions further down are
// declared in the class, so they may be defined after main().
QTEST_GUILESS_MAIN(tst_FtpSession)
#include "tst_FtpSession.moc"

void tst_FtpSession::dataTlsFollowsTheServer_data()
{
    QTest::addColumn<QJsonObject>("options");
    QTest::addColumn<QString>("dataCert"); // "", "self-signed" or "trusted"
    QTest::addColumn<QStringList>("handshakes"); // the server's DATA-TLS lines, in order
    QTest::addColumn<bool>("resumes");
    // Already the first data connection resumes, because the control connection has supplied a
    // session. Each of the three list() calls leaves one line.
    QTest::newRow("TLS 1.3 sessions: every data connection resumes one")
        << QJsonObject{} << "" << QStringList{"TLSv1.3 reused", "TLSv1.3 reused", "TLSv1.3 reused"} << true;
    // Without TLS 1.3 tickets the control connection leaves nothing to resume. The data
    // connections then use TLS 1.2: the first makes a full handshake, and the two after it resume.
    QTest::newRow("no TLS 1.3 sessions: TLS 1.2 data sessions resume")
        << QJsonObject{{"tlsTickets", 0}} << ""
        << QStringList{"TLSv1.2 new", "TLSv1.2 reused", "TLSv1.2 reused"} << true;
    // The server refuses TLS 1.2, so the first list() needs a second try with TLS 1.3. That
    // explains four lines for three calls, and the later calls must not repeat the failed attempt.
    QTest::newRow("no TLS 1.3 sessions, no TLS 1.2: full handshakes")
        << QJsonObject{{"tlsTickets", 0}, {"tlsMinVersion", "1.3"}} << ""
        << QStringList{"failed", "TLSv1.3 new", "TLSv1.3 new", "TLSv1.3 new"} << false;
    QTest::newRow("another certificate that does not verify: refused")
        << QJsonObject{} << "self-signed" << QStringList{} << false;
    QTest::newRow("another certificate that verifies and names the host: taken")
        << QJsonObject{{"tlsTickets", 0}} << "trusted"
        << QStringList{"TLSv1.2 new", "TLSv1.2 reused", "TLSv1.2 reused"} << true;
}

// Each data connection must come from the control connection's server, and should cost as
// little handshake as the server allows.
void tst_FtpSession::dataTlsFollowsTheServer()
{
    QFETCH(QJsonObject, options);
    QFETCH(QString, dataCert);
    QFETCH(QStringList, handshakes);
    QFETCH(bool, resumes);
    QString error;
    std::unique_ptr<TlsContext> tls;
    // The shared context knows no CA. A "trusted" certificate gets its own context with the CA
    // that signed it, and tls keeps that context alive until the session is gone.
    TlsContext *context = m_tls.get();
    if (!dataCert.isEmpty()) {
        Certificate other;
        QVERIFY2(makeCertificate(m_certDir.path(), "data-" + dataCert, dataCert == "trusted", other, &error),
                 qPrintable(error));
        options.insert("dataCert", other.cert);
        options.insert("dataKey", other.key);
        if (!other.ca.isEmpty()) {
            tls = TlsContext::create(other.ca, {}, {}, {}, &error);
            QVERIFY2(tls, qPrintable(error));
            context = tls.get();
        }
    }
    options.insert("cert", m_cert.cert);
    options.insert("key", m_cert.key);
    auto s = std::make_unique<Faulty>();
    QVERIFY2(s->start(options, &error), qPrintable(error));
    QVERIFY(TestSupport::writeAll(s->root() + "/index.html", "x"));
    ConnectParams p = faultyParams(*s);
    p.tls = tlsRequired;
    Session session;
    QStringList log;
    session.setLog([&log](const QString &line) { log << line; });
    session.setTlsContext(context);
    // This check accepts everything, so a refusal of the data connection's certificate must come
    // from the session's own comparison with the control connection.
    session.setCertificateCheck([](const CertFacts &) { return true; });
    QVERIFY_RESULT(session.connect(p));
    QVERIFY(session.dataProtected());
    // The client refuses once its handshake ends, before any data; whether the server saw
    // its own end of it first is a race, so its lines are not compared then.
    const bool refused = dataCert == "self-signed";
    // A refused certificate ends the test at the first listing. The other rows list three times,
    // to see the first data connection as well as those that can build on it.
    for (int i = 0; i < (refused ? 1 : 3); ++i) {
        const TResult<std::vector<ListEntry>> r = session.list();
        if (refused) {
            QVERIFY(!r);
            QVERIFY2(r.Message().contains("differs from the control connection's"), qPrintable(r.Message()));
            break;
        }
        QVERIFY2(r.Ok(), qPrintable(r.Message() + "\n" + log.join('\n')));
        QCOMPARE(int(r.Value().size()), 1);
        QCOMPARE(r.Value()[0].name, QString("index.html"));
    }
    if (!refused) {
        QStringList seen;
        // The server records its handshakes among the commands. "DATA-TLS " has 9 characters, so
        // mid(9) leaves, for example, "TLSv1.2 reused".
        for (const QString &line : s->commands())
            if (line.startsWith("DATA-TLS "))
                seen << line.mid(9);
        QCOMPARE(seen, handshakes);
        QCOMPARE(session.dataResumesSession(), resumes);
    }
    m_server = std::move(s);
}
