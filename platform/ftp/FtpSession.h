#pragma once

#include "platform/ftp/FtpProtocol.h"
#include "platform/ftp/FtpTransport.h"

#include <QIODevice>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// The FTP session: one command, one reply, checked against the codes it expects.
namespace Ftp {

enum TErrorClass : int {
    ecNone = 0,
    ecTimeout,    // read or connect time-out
    ecConnection, // socket error or connection closed by the peer
    ecProtocol,   // the server answered with an unexpected reply code
    ecOther,      // TLS, certificate, refused name, cancel ...
};

struct Result {
    TErrorClass cls = ecNone;
    int code = 0;    // reply code for ecProtocol, else the last reply code seen
    QString message; // English text; reply texts and system details appended as they came
    bool ok() const { return cls == ecNone; }
    static Result fail(TErrorClass c, const QString &m, int code = 0) { return {c, code, m}; }
};

// Numbers as the projects store them.
enum TProxyType : int {
    ptNone = 0,
    ptUserSite = 1,         // USER user@host
    ptSite = 2,             // USER fw, PASS fw, SITE host
    ptOpen = 3,             // USER fw, PASS fw, OPEN host
    ptUserPass = 4,         // USER user@fwuser@host, PASS pass@fwpass
    ptTransparent = 5,      // USER fw, PASS fw, then USER user
    ptUserHostFireWallID = 6, // USER user@host fwuser, PASS pass, ACCT fwpass
};

enum TTlsMode : int { tlsNone = 0, tlsExplicit = 1, tlsRequired = 2, tlsImplicit = 3 };

struct ProxySettings {
    TProxyType type = ptNone;
    QString host;
    quint16 port = 21;
    QString user;
    QString password;
};

struct ConnectParams {
    QString host;
    quint16 port = 21;
    QString user;
    QString password;
    TTlsMode tls = tlsNone;
    bool passive = true;
    bool ipv6 = false;
    bool extendedDataPort = false; // EPSV/EPRT even over IPv4
    bool useHost = false;          // HOST before the login
    bool useMlsd = true;
    bool keepAlive = false;
    int connectTimeoutMs = 15000;
    int readTimeoutMs = 30000;
    ProxySettings proxy;
};

// Reply a progress callback gets: bytes so far of the running transfer.
using ProgressFn = std::function<void(qint64)>;
// Asked once per TLS control connection, before the user name is sent; false ends it.
using CertificateFn = std::function<bool(const CertFacts &)>;
using LogFn = std::function<void(const QString &)>;

class Session {
public:
    enum TSessionState : int {
        ssDisconnected = 0, // no control connection
        ssGreeted,          // greeting read (and TLS up when asked for), not logged in
        ssLoggedIn,         // ready for commands
        ssTransfer,         // a data connection is open and its final reply is pending
    };

    Session();
    ~Session();

    Result connect(const ConnectParams &params);
    void disconnect(bool sendQuit = true);
    // Open control connection whose peer has not hung up (a pending reply counts as alive).
    bool isConnected() const;
    TSessionState state() const { return m_state; }

    void setTlsContext(TlsContext *ctx) { m_tlsContext = ctx; }
    void setCertificateCheck(CertificateFn fn) { m_certCheck = std::move(fn); }
    void setLog(LogFn fn) { m_log = std::move(fn); }
    void setAbortFlag(const std::atomic<bool> *flag) { m_abort = flag; }
    void setUtf8(bool on) { m_utf8 = on; }
    bool utf8() const { return m_utf8; }
    void setKeepAlive(bool on);
    void setReadTimeout(int ms) { m_params.readTimeoutMs = ms; }
    void setDataProtection(bool on) { m_protectData = on; }

    bool controlIsTls() const { return m_control.isTls(); }
    bool dataProtected() const { return m_protectData; }
    bool dataResumesSession() const { return m_resumeData; }
    const CertFacts &certificate() const { return m_cert; }
    const QStringList &features() const { return m_features; }
    bool hasFeature(const QString &name) const;
    QString systemText() const { return m_system; }
    const Reply &lastReply() const { return m_lastReply; }
    bool controlIsIPv6() const { return m_control.isIPv6(); }
    // The last STOR/APPE/RETR was accepted by the server (its file may be partial now).
    bool transferStarted() const { return m_transferStarted; }

    // One command; `expected` lists the accepted codes (a code below 10 accepts its class: 2 = 2yz).
    Result command(const QString &verb, const QString &argument, std::initializer_list<int> expected);
    Result pwd(QString &dir);
    Result cwd(const QString &dir) { return command(QStringLiteral("CWD"), dir, {2}); }
    Result cdup() { return command(QStringLiteral("CDUP"), {}, {2}); }
    Result mkd(const QString &dir) { return command(QStringLiteral("MKD"), dir, {257, 250, 200}); }
    Result rmd(const QString &dir) { return command(QStringLiteral("RMD"), dir, {2}); }
    Result dele(const QString &name) { return command(QStringLiteral("DELE"), name, {2}); }
    Result rename(const QString &from, const QString &to);
    Result mdtm(const QString &name, QDateTime &utc);
    // MDTM for many names, sent in groups without waiting for each reply, the replies read
    // in order. times[i] stays invalid where the server gave no time; a broken connection
    // ends it with the failure.
    Result mdtmGrouped(const QStringList &names, std::vector<QDateTime> &times);
    // MFMT when offered, else "MDTM time name".
    Result setModTime(const QString &name, const QDateTime &utc);
    // setModTime for many files, in groups as mdtmGrouped; a refusal for one file does not
    // end it, a broken connection does.
    Result setModTimesGrouped(const std::vector<std::pair<QString, QDateTime>> &files);
    Result size(const QString &name, qint64 &bytes);
    Result list(std::vector<ListEntry> &entries);
    Result store(QIODevice &source, const QString &name, bool append, const ProgressFn &progress);
    Result retrieve(const QString &name, QIODevice &dest, const ProgressFn &progress);

private:
    Result fromTransport(const TransportStatus &st) const;
    Result send(const QString &verb, const QString &argument);
    Result readReply(Reply &reply, int timeoutMs = -1);
    Result readFinalReply(Reply &reply, std::initializer_list<int> expected);
    // Sends the commands in groups, then hands each final reply to `take` (index, reply).
    Result grouped(const QString &verb, const QStringList &arguments, std::initializer_list<int> expected,
                   const std::function<void(qsizetype, const Reply &)> &take);
    static bool accepts(int code, std::initializer_list<int> expected);
    Result login();
    Result loginStep(const QString &verb, const QString &arg, bool &done);
    Result secureControl();
    // Upload bytes sent right after the command on a plain passive connection (before the 1yz).
    struct EarlyData {
        const char *bytes = nullptr;
        qsizetype size = 0;
        bool last = false;  // the whole upload: the end is sent with it
        qsizetype sent = 0; // taken by the connection
        bool ended = false; // and the end sent after it
    };
    Result openData(const QString &verb, const QString &argument, Socket &data, EarlyData *early = nullptr);
    Result openDataOnce(const QString &verb, const QString &argument, Socket &data, bool &handshakeFailed,
                        EarlyData *early);
    // replyFirst: a plain upload's connection is closed after the final reply.
    Result finishData(Socket &data, const Result &transfer, bool replyFirst = false);
    Result listWith(bool mlsd, bool all, std::vector<ListEntry> &entries);
    void logLine(const QString &line) const;
    void collectTickets(Socket &socket);

    ConnectParams m_params;
    TSessionState m_state = ssDisconnected;
    Socket m_control;
    LineAssembler m_lines;
    ReplyAccumulator m_replies;
    Reply m_lastReply;
    TlsContext *m_tlsContext = nullptr;
    CertificateFn m_certCheck;
    LogFn m_log;
    const std::atomic<bool> *m_abort = nullptr;
    CertFacts m_cert;
    TlsPeer m_controlPeer; // what each data connection must share with the control connection
    QStringList m_features;
    QString m_system;
    bool m_utf8 = false;
    bool m_protectData = false;
    bool m_listAll = true; // LIST -a not refused on this connection
    std::vector<SslSessionPtr> m_tickets; // unused sessions the server issued, newest last
    bool m_resumeData = true;
    enum TDataVersion { dvUndecided, dvAny, dvTls12 };
    TDataVersion m_dataVersion = dvUndecided; // decided at the first protected data connection
    bool m_transferStarted = false; // cleared for the connection once a resumed data handshake failed
};

} // namespace Ftp
