#pragma once

#include "platform/ftp/FtpProtocol.h"
#include "platform/ftp/FtpTransport.h"

#include <QIODevice>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// The FTP session: one command, one reply, checked against the codes it expects.
// Every call gives a TResult whose failure holds the English text (reply texts and system
// details appended as they came), the class of the failure (TErrorClass) as its kind and
// the reply code (for ecProtocol; else the last reply code seen) as its code. A success
// leaves the reply in lastReply().
namespace Ftp {

enum TErrorClass : int {
    ecNone = 0,
    ecTimeout,    // read or connect time-out, or the peer took no data for the idle limit
    ecConnection, // socket error or connection closed by the peer
    ecProtocol,   // the server answered with an unexpected reply code
    ecOther,      // TLS, certificate, refused name ...
    ecCancelled,  // the caller's cancel was raised
};

inline TError ftpFailure(TErrorClass c, const QString &message, int replyCode = 0) { return {message, replyCode, c}; }
inline TErrorClass errorClass(const TError &e) { return TErrorClass(e.Kind); }
template <typename T>
TErrorClass errorClass(const TResult<T> &r) { return r.Ok() ? ecNone : TErrorClass(r.Kind()); }

// The texts of failures that carry values, in English with their placeholders (%s, %d) as
// the session fills them in; a caller that translates finds them by these patterns.
namespace FailureTexts {
inline constexpr const char *NoReply = "No reply to %s within %d s";
inline constexpr const char *NoGreeting = "No greeting from the server within %d s";
inline constexpr const char *UploadIdle = "The server took no data of %s for %d s";
inline constexpr const char *DownloadIdle = "No data of %s came for %d s";
inline constexpr const char *const All[] = {NoReply, NoGreeting, UploadIdle, DownloadIdle};
} // namespace FailureTexts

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
    // The idle limit of a data connection (counted from the last byte that moved) and the
    // wait for a transfer's final reply once the server has every byte; 0: readTimeoutMs.
    int transferTimeoutMs = 0;
    ProxySettings proxy;
};

// Bytes so far of the running transfer: for an upload those the server has taken (what
// still waits in the send queue does not count), growing only.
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

    TResult<> connect(const ConnectParams &params);
    void disconnect(bool sendQuit = true);
    // Open control connection whose peer has not hung up (a pending reply counts as alive).
    bool isConnected() const;
    TSessionState state() const { return m_state; }

    void setTlsContext(TlsContext *ctx) { m_tlsContext = ctx; }
    void setCertificateCheck(CertificateFn fn) { m_certCheck = std::move(fn); }
    void setLog(LogFn fn) { m_log = std::move(fn); }
    // Raised, it ends a running transfer (upload, download, listing) at once; the commands
    // before and after it are not touched.
    void setCancel(CancelSignal *cancel) { m_abort = cancel; }
    // The encoding of every name and text on the wire: UTF-8 (the default), else the 8-bit
    // encoding. It holds for the connections to come too: connect() does not change it.
    void setUtf8(bool on) { m_utf8 = on; }
    bool utf8() const { return m_utf8; }
    void setKeepAlive(bool on);
    void setReadTimeout(int ms) { m_params.readTimeoutMs = ms; }
    void setTransferTimeout(int ms) { m_params.transferTimeoutMs = ms; }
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
    // The last STOR/APPE/RETR (or listing) was accepted by the server (its file may be partial
    // now); false when that command failed before: each data command starts it afresh.
    bool transferStarted() const { return m_transferStarted; }
    // With TLS when offered: the server's refusal of AUTH TLS ("534 ..."), by which this
    // connection stays unencrypted; empty when TLS is up or was not asked for.
    const QString &tlsRefusal() const { return m_tlsRefusal; }

    // One command; `expected` lists the accepted codes (a code below 10 accepts its class: 2 = 2yz).
    TResult<> command(const QString &verb, const QString &argument, std::initializer_list<int> expected);
    // '257 "/pub" is ...' -> "/pub"
    TResult<QString> pwd();
    TResult<> cwd(const QString &dir) { return command(QStringLiteral("CWD"), dir, {2}); }
    TResult<> cdup() { return command(QStringLiteral("CDUP"), {}, {2}); }
    TResult<> mkd(const QString &dir) { return command(QStringLiteral("MKD"), dir, {257, 250, 200}); }
    TResult<> rmd(const QString &dir) { return command(QStringLiteral("RMD"), dir, {2}); }
    TResult<> dele(const QString &name) { return command(QStringLiteral("DELE"), name, {2}); }
    TResult<> rename(const QString &from, const QString &to);
    // The file's time in UTC.
    TResult<QDateTime> mdtm(const QString &name);
    // MDTM for many names, sent in groups without waiting for each reply, the replies read
    // in order. times[i] stays invalid where the server gave no time; a broken connection
    // ends it with the failure.
    TResult<> mdtmGrouped(const QStringList &names, std::vector<QDateTime> &times);
    // MFMT when offered, else "MDTM time name".
    TResult<> setModTime(const QString &name, const QDateTime &utc);
    // setModTime for many files, in groups as mdtmGrouped; a refusal for one file does not
    // end it, a broken connection does. refused gets the index and reply text of every
    // refusal.
    TResult<> setModTimesGrouped(const std::vector<std::pair<QString, QDateTime>> &files,
                                 std::vector<std::pair<qsizetype, QString>> *refused = nullptr);
    TResult<qint64> size(const QString &name);
    // The current folder's entries; progress gets the bytes of the listing so far.
    TResult<std::vector<ListEntry>> list(const ProgressFn &progress = {});
    TResult<> store(QIODevice &source, const QString &name, bool append, const ProgressFn &progress);
    TResult<> retrieve(const QString &name, QIODevice &dest, const ProgressFn &progress);

private:
    TError fromTransport(const TResult<> &st) const;
    TResult<> send(const QString &verb, const QString &argument);
    // A name that may go out: no line break or NUL, and one the connection's encoding holds.
    TResult<> checkName(const QString &name) const;
    TResult<> readReply(Reply &reply, int timeoutMs = -1);
    TResult<> readFinalReply(Reply &reply, std::initializer_list<int> expected);
    // Sends the commands in groups, then hands each final reply to `take` (index, reply).
    TResult<> grouped(const QString &verb, const QStringList &arguments, std::initializer_list<int> expected,
                      const std::function<void(qsizetype, const Reply &)> &take);
    static bool accepts(int code, std::initializer_list<int> expected);
    TResult<> login();
    TResult<> loginStep(const QString &verb, const QString &arg, bool &done);
    TResult<> secureControl();
    // Upload bytes sent right after the command on a plain passive connection (before the 1yz).
    struct EarlyData {
        const char *bytes = nullptr;
        qsizetype size = 0;
        bool last = false;  // the whole upload: the end is sent with it
        qsizetype sent = 0; // taken by the connection
        bool ended = false; // and the end sent after it
    };
    TResult<> openData(const QString &verb, const QString &argument, Socket &data, EarlyData *early = nullptr);
    TResult<> openDataOnce(const QString &verb, const QString &argument, Socket &data, bool &handshakeFailed,
                           EarlyData *early);
    // upload: a plain upload's connection is closed after the final reply.
    TResult<> finishData(Socket &data, const TResult<> &transfer, bool upload = false);
    // Until the server has every byte of the upload, or its reply comes first.
    TResult<> drainUpload(Socket &data, const WaitFn &onWait);
    TResult<std::vector<ListEntry>> listWith(bool mlsd, bool all, const ProgressFn &progress);
    void logLine(const QString &line) const;
    void collectTickets(Socket &socket);
    // The data connection's idle limit, and the wait for a transfer's final reply.
    int dataTimeoutMs() const;
    // "STOR a.txt": the data command running, for the texts of its failures.
    QString m_dataCommand;
    QString m_lastCommand; // as logged (PASS masked), for "No reply to ..."

    ConnectParams m_params;
    TSessionState m_state = ssDisconnected;
    Socket m_control;
    LineAssembler m_lines;
    ReplyAccumulator m_replies;
    Reply m_lastReply;
    TlsContext *m_tlsContext = nullptr;
    CertificateFn m_certCheck;
    LogFn m_log;
    CancelSignal *m_abort = nullptr;
    CertFacts m_cert;
    TlsPeer m_controlPeer; // what each data connection must share with the control connection
    QStringList m_features;
    QString m_system;
    bool m_utf8 = true;
    QString m_tlsRefusal;
    bool m_protectData = false;
    bool m_listAll = true; // LIST -a not refused on this connection
    std::vector<SslSessionPtr> m_tickets; // unused sessions the server issued, newest last
    bool m_resumeData = true;
    enum TDataVersion { dvUndecided, dvAny, dvTls12 };
    TDataVersion m_dataVersion = dvUndecided; // decided at the first protected data connection
    bool m_transferStarted = false;
};

} // namespace Ftp
