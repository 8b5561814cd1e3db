#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;
typedef struct ssl_session_st SSL_SESSION;
typedef struct x509_store_ctx_st X509_STORE_CTX;

// Bytes over TCP and TLS with time-outs. Knows nothing of FTP.
// Every call gives a TResult: the message is English, with the details (strerror, OpenSSL)
// appended untranslated; the kind is a TTransportError, the code the system's errno (0 when
// the failure has none).
namespace Ftp {

enum TTransportError : int {
    teNone = 0,
    teTimeout,   // nothing arrived, or the peer took nothing, within the time-out
    teClosed,    // the peer closed the connection
    teReset,     // the peer reset the connection: what was in flight is lost
    teSocket,    // connect refused, reset, name not found ...
    teTls,       // handshake or TLS record failure
    teCancelled, // the caller's cancel was raised
};

inline TResult<> transportFailure(TTransportError error, const QString &message, int sysError = 0)
{
    return TResult<>::Fail(sysError, message, error);
}
inline TTransportError transportError(const TResult<> &r) { return r.Ok() ? teNone : TTransportError(r.Kind()); }

// A cancel that ends the waits of the sockets watching it at once: an eventfd in their poll
// set, written by raise(), from any thread.
class CancelSignal {
public:
    CancelSignal();
    ~CancelSignal();
    CancelSignal(const CancelSignal &) = delete;
    CancelSignal &operator=(const CancelSignal &) = delete;

    void raise();
    // Forgets an earlier raise; by the thread whose waits watch it, when none runs.
    void clear();
    bool raised() const { return m_raised.load(); }
    int fd() const { return m_fd; }
    // Up to ms milliseconds, or less when raised meanwhile; true when raised.
    bool wait(int ms);
    // A wake-up without a raise (one that came with a clear): taken out of the eventfd.
    void dropStale();

private:
    int m_fd = -1;
    std::atomic<bool> m_raised{false};
};

// Called between the steps of a wait (about four times a second) while a write waits for
// the peer: `handed` bytes of the running write are with the kernel so far.
using WaitFn = std::function<void(qsizetype handed)>;

// What the client learns of a server certificate.
struct CertFacts {
    bool present = false;
    int version = 0;          // 1, 2 or 3
    QString serialHex;        // "0A:1B:..."
    QString subject;          // one line, "CN=..., O=..."
    QString issuer;
    QDateTime validFrom;      // UTC
    QDateTime validUntil;     // UTC
    QString fingerprint;      // SHA-256 as "AB:CD:..."
    bool chainVerified = false; // against the system store and the root file
    bool nameMatches = false;   // host name or IP address of the connection
    QString verifyError;        // OpenSSL's text when the chain does not verify
};

// Frees what the TLS library keeps for the calling thread; for threads that are kept
// after their work (it is set up again when the thread uses TLS later).
void ReleaseThreadTlsState();

struct SslCtxDeleter { void operator()(SSL_CTX *p) const; };
struct SslDeleter { void operator()(SSL *p) const; };
struct SslSessionDeleter { void operator()(SSL_SESSION *p) const; };
using SslSessionPtr = std::unique_ptr<SSL_SESSION, SslSessionDeleter>;

// What became of a client certificate and its key file.
enum TClientKeyState : int {
    ckNone = 0,      // no certificate or no key file: nothing to offer
    ckLoaded,        // offered to servers that ask for it
    ckNeedsPassword, // the key file is encrypted and no password was given
    ckWrongPassword, // the password does not open the key file
    ckUnusable,      // unreadable, no PEM key, or not the key of the certificate
};

// Opens a PEM key file as a TLS context would; *error gets OpenSSL's reason of a failure.
TClientKeyState checkKeyFile(const QString &keyFile, const QByteArray &password, QString *error = nullptr);

// TLS client settings: TLS 1.2 and 1.3, system CA store plus an optional root file,
// optional client certificate and key (used only when both files exist).
class TlsContext {
public:
    // nullptr when OpenSSL gives no context or the client certificate cannot be used
    // (*keyState then says why).
    static std::unique_ptr<TlsContext> create(const QString &rootFile, const QString &certFile,
                                              const QString &keyFile, const QByteArray &keyPassword,
                                              QString *error, TClientKeyState *keyState = nullptr);
    // The trusted certificates are read at the first call (the system store costs tens of
    // milliseconds, which a start that never connects need not pay).
    SSL_CTX *handle() const;
    bool hasClientCertificate() const { return m_clientCert; }

private:
    std::unique_ptr<SSL_CTX, SslCtxDeleter> m_ctx;
    bool m_clientCert = false;
    QString m_rootFile;
    mutable std::once_flag m_trustRead;
};

// What a data connection must share with its control connection: the server's certificate
// (DER) and the key-exchange group the server chose there.
struct TlsPeer {
    QByteArray certificate;
    int group = 0; // OpenSSL's NID, 0 when unknown
};

class Socket {
public:
    Socket() = default;
    ~Socket();
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;

    // family: 0 any, 4 IPv4 only, 6 IPv6 first then IPv4
    TResult<> connectTo(const QString &host, quint16 port, int timeoutMs, int family);
    void adopt(int fd);
    // With `sameAs`, the connection offers that group first (no retried hello) and takes that
    // certificate without building its chain again; another certificate must verify and name
    // the host, or the handshake fails. `tls12Only` limits it to TLS 1.2 with forward-secret
    // AEAD suites.
    TResult<> startTls(SSL_CTX *ctx, const QString &host, SSL_SESSION *resume, int timeoutMs,
                       const TlsPeer *sameAs = nullptr, bool tls12Only = false);
    // Appends what arrives (at least one byte) to `out`.
    TResult<> read(QByteArray &out, int timeoutMs);
    // The time-out is an idle limit: it counts from the last byte the peer took (the send
    // queue shrinking), so a slow peer that keeps taking data never times out.
    TResult<> write(const char *data, qsizetype size, int timeoutMs, const WaitFn &onWait = {});
    TResult<> write(const QByteArray &bytes, int timeoutMs) { return write(bytes.constData(), bytes.size(), timeoutMs); }
    // Bytes handed to the kernel that the peer has not acknowledged yet (SIOCOUTQ), a FIN
    // sent by a half-close among them.
    qsizetype queuedBytes() const;
    // Waits until the peer took everything written (the send queue is empty), or until
    // `watchFd` (another connection, -1 for none) can be read. Fails when the queue stood
    // still for idleMs, the connection broke, or on the cancel.
    TResult<> drain(int idleMs, int watchFd, const WaitFn &onWait = {});
    // TLS close_notify (best effort) and close of the socket.
    void close(int timeoutMs = 0);
    // Ends the connection with a reset: the peer drops what it has not read yet.
    void abort();
    // After the last data byte: TLS close_notify, then the half-close for writing, which the
    // peer acknowledges at once (the last data segment alone may wait for its delayed ACK,
    // so a wait for the send queue to empty would take that long for every file).
    void endWriting(int timeoutMs);
    // endWriting unless done, then the peer's end is read (tickets, close_notify).
    void finishWriting(int timeoutMs);
    // Plain sockets: what the kernel takes at once (no waiting), -1 on an error.
    qsizetype writeSome(const char *data, qsizetype size);
    // Plain sockets: half-close for writing, no waiting for the peer.
    void shutdownWrite();

    bool isOpen() const { return m_fd >= 0; }
    bool isTls() const { return m_ssl != nullptr; }
    bool sessionReused() const;
    int tlsVersion() const; // OpenSSL's TLS1_2_VERSION ..., 0 without TLS
    // TLS 1.2: both sides bound the session to its handshake (what makes resuming it safe).
    bool extendedMasterSecret() const;
    SslSessionPtr session() const;
    CertFacts peerCertificate(const QString &host) const;
    TlsPeer peer() const;
    QString peerAddress() const;
    QString localAddress() const;
    bool isIPv6() const { return m_ipv6; }
    void setKeepAlive(bool on, int idleMs, int intervalMs);
    // Sessions the server issued on this connection (TLS 1.3 tickets), oldest first.
    std::vector<SslSessionPtr> takeTickets();
    static int newSessionCallback(SSL *ssl, SSL_SESSION *session);
    static int verifyCallback(X509_STORE_CTX *store, void *);
    // Bytes already read but not handed out yet stay inside; none here, reads go straight out.
    int fd() const { return m_fd; }
    // While set, every wait of this socket ends at once when it is raised (null: none).
    void setCancel(CancelSignal *cancel) { m_cancel = cancel; }
    CancelSignal *cancel() const { return m_cancel; }

private:
    // Acknowledges at once what has arrived (no delayed ACK).
    void ackNow();
    // Writing, the time-out counts from the last byte the peer took.
    TResult<> waitFor(bool forWrite, int timeoutMs, const WaitFn *onWait = nullptr, qsizetype handed = 0);
    TResult<> sslWait(int sslError, int timeoutMs, const char *what, const WaitFn *onWait = nullptr,
                      qsizetype handed = 0);

    int m_fd = -1;
    CancelSignal *m_cancel = nullptr;
    bool m_ipv6 = false;
    bool m_keepAlive = false; // as last set on the socket (off on a new one)
    bool m_writeEnded = false;
    std::unique_ptr<SSL, SslDeleter> m_ssl;
    std::vector<SslSessionPtr> m_tickets;
    const QByteArray *m_knownCertificate = nullptr; // during startTls with `sameAs`
};

// Listening socket for active data connections (PORT/EPRT).
class Listener {
public:
    ~Listener();
    TResult<> listenOn(const QString &localAddress, bool ipv6);
    quint16 port() const { return m_port; }
    TResult<> accept(Socket &into, int timeoutMs, CancelSignal *cancel = nullptr);
    void close();

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

QString opensslErrors();

} // namespace Ftp
