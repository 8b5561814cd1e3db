/*
 * Moves bytes over one TCP connection, plain or through OpenSSL, under time-outs and a cancel that
 * can break off a poll. The descriptors are non-blocking: read and write try the call first, and
 * when it would block they go to waitFor, which polls the socket together with the cancel's
 * eventfd and lets them try again. startTls lays TLS over a connection that is already open, with
 * the settings of a TlsContext; sessions the server issues gather in m_tickets until takeTickets,
 * and with peer() they let another socket resume and recognise the same server. A Listener waits
 * for an incoming connection and passes its descriptor to a Socket through adopt. A sender that
 * must not lose its tail calls endWriting or finishWriting before close, while abort throws away
 * what is still queued.
 */
#include "platform/ftp/FtpTransport.h"

#include <QDeadlineTimer>

#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include "platform/OpenSslLib.h"

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Ftp {

void SslCtxDeleter::operator()(SSL_CTX *p) const { Ssl().SSL_CTX_free(p); }
void SslDeleter::operator()(SSL *p) const { Ssl().SSL_free(p); }
// Frees what OpenSSL keeps for the calling thread. It asks Loaded() and does nothing on null, so a
// thread that ends without TLS needs no library.
void ReleaseThreadTlsState()
{
    if (const OpenSsl::TApi *ssl = OpenSsl::Loaded())
        ssl->OPENSSL_thread_stop();
}

void SslSessionDeleter::operator()(SSL_SESSION *p) const { Ssl().SSL_SESSION_free(p); }

namespace {

QString sysText(int err) { return QString::fromLocal8Bit(strerror(err)); }

// `err` goes into both the text and the code. Callers pass an errno saved before another call
// could change it.
TResult<> socketError(int err) { return transportFailure(teSocket, QStringLiteral("Socket error: ") + sysText(err), err); }

// A write's wait looks at the send queue this often: the time-out counts from its last shrink.
constexpr int kWaitStepMs = 250;

// A peer that resets the connection while OpenSSL writes would raise SIGPIPE and end the
// process; the write then fails with EPIPE instead.
void ignoreSigPipe()
{
    // The signal's disposition belongs to the whole process, so setting it once is enough. Plain
    // sends also pass MSG_NOSIGNAL; the writes OpenSSL makes itself depend on this.
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

bool setNonBlocking(int fd)
{
    // The old flags are read first so that O_NONBLOCK is added to them and replaces none.
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

QString addressText(const sockaddr_storage &ss)
{
    // Zeroed, so an address of another family gives an empty text.
    char buf[INET6_ADDRSTRLEN] = {};
    if (ss.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in &>(ss).sin_addr, buf, sizeof buf);
    else if (ss.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 &>(ss).sin6_addr, buf, sizeof buf);
    return QString::fromLatin1(buf);
}

// Tells an encrypted key file (the password is asked for) from a damaged one.
struct KeyPassword {
    // A reference: the password must outlive the key parsing that uses this struct.
    const QByteArray &password;
    bool asked = false;
};

// OpenSSL calls this only when the key is encrypted, so `asked` alone tells that, even with an
// empty password. The bytes are cut to OpenSSL's buffer and need no terminator, as the returned
// length counts.
int passwordCallback(char *buf, int size, int, void *userdata)
{
    auto *p = static_cast<KeyPassword *>(userdata);
    p->asked = true;
    const int n = std::min<int>(size, int(p->password.size()));
    memcpy(buf, p->password.constData(), n);
    return n;
}

QString bioText(BIO *bio)
{
    char *data = nullptr;
    // `data` points into the BIO's own memory, so the text must be copied out before the BIO is
    // freed.
    const long n = Ssl().BIO_ctrl(bio, BIO_CTRL_INFO, 0, &data);
    return QString::fromUtf8(data, n);
}

QString nameOneLine(const X509_NAME *name)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(Ssl().BIO_new(Ssl().BIO_s_mem()), Ssl().BIO_free);
    // Without ESC_MSB in the flags, letters beyond ASCII come out as UTF-8 and not as backslash
    // escapes, which is what bioText decodes.
    Ssl().X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB);
    return bioText(bio.get());
}

QString hexPairs(const unsigned char *data, unsigned n)
{
    // Bytes 0x0A and 0xFF give "0A:FF".
    QString s;
    for (unsigned i = 0; i < n; ++i) {
        if (i)
            s += u':';
        s += QStringLiteral("%1").arg(data[i], 2, 16, QLatin1Char('0')).toUpper();
    }
    return s;
}

int socketIndex()
{
    // Registered once per process: startTls stores the Socket under this slot and both callbacks
    // look it up there, so all must use the same index.
    static const int index = Ssl().CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_SSL, 0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

} // namespace

// OpenSSL calls this for a new session; under TLS 1.3 that is when a ticket is read, so after the
// handshake, during later reads. Returning 0 leaves the reference with OpenSSL, which drops it.
int Socket::newSessionCallback(SSL *ssl, SSL_SESSION *session)
{
    auto *self = static_cast<Socket *>(Ssl().SSL_get_ex_data(ssl, socketIndex()));
    if (!self)
        return 0;
    self->m_tickets.emplace_back(session);
    return 1; // the socket owns the reference now
}

namespace {

// The certificate in its DER bytes, so that two certificates can be compared with ==. Empty for
// null or when encoding fails.
QByteArray derOf(X509 *cert)
{
    if (!cert)
        return {};
    // The first call only measures. The second writes and moves `out` past the end, hence a
    // pointer separate from the array's.
    const int n = Ssl().i2d_X509(cert, nullptr);
    if (n <= 0)
        return {};
    QByteArray der(n, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(der.data());
    Ssl().i2d_X509(cert, &out);
    return der;
}

// The server's group first, then the library's usual order.
void offerGroupFirst(SSL *ssl, int group)
{
    // A group without a NID in the library comes back with the TLSEXT_nid_unknown bit set and
    // cannot be offered by NID; the default list then stays.
    if (group <= 0 || (group & TLSEXT_nid_unknown))
        return;
    // A TLS 1.3 client sends its key share for the first group, so naming the one the server chose
    // before spares an extra round trip. The loop skips its second mention: NID_X448 gives X448,
    // X25519, prime256v1, secp521r1, secp384r1 and n = 5.
    int groups[] = {group, NID_X25519, NID_X9_62_prime256v1, NID_X448, NID_secp521r1, NID_secp384r1};
    int n = 1;
    for (size_t i = 1; i < std::size(groups); ++i)
        if (groups[i] != group)
            groups[n++] = groups[i];
    Ssl().SSL_ctrl(ssl, SSL_CTRL_SET_GROUPS, n, groups);
    // If the list was refused the handshake goes on with the default; a leftover error would
    // mislead the next SSL_get_error.
    Ssl().ERR_clear_error();
}

} // namespace

// Takes the place of OpenSSL's chain check. A certificate equal byte for byte to the one given in
// startTls's sameAs passes without a chain, so a self-signed server already met on the control
// connection is recognised on the data connection. Otherwise the normal check runs. As no verify
// mode is set on the context, a failed check does not end the handshake: the result is kept and
// read by peerCertificate.
int Socket::verifyCallback(X509_STORE_CTX *store, void *)
{
    auto *ssl = static_cast<SSL *>(Ssl().X509_STORE_CTX_get_ex_data(store, Ssl().SSL_get_ex_data_X509_STORE_CTX_idx()));
    const auto *self = ssl ? static_cast<const Socket *>(Ssl().SSL_get_ex_data(ssl, socketIndex())) : nullptr;
    if (self && self->m_knownCertificate && !self->m_knownCertificate->isEmpty()
        && derOf(Ssl().X509_STORE_CTX_get0_cert(store)) == *self->m_knownCertificate) {
        // SSL_get_verify_result reports this value later, so peerCertificate sees the chain as
        // verified.
        Ssl().X509_STORE_CTX_set_error(store, X509_V_OK);
        return 1;
    }
    return Ssl().X509_verify_cert(store) > 0 ? 1 : 0;
}

// Swapping empties the store, so a ticket is handed out once. close() leaves m_tickets alone, so
// they can still be taken after it.
std::vector<SslSessionPtr> Socket::takeTickets()
{
    std::vector<SslSessionPtr> t;
    t.swap(m_tickets);
    return t;
}

// Reading the errors removes them from this thread's queue: a second call right after gives an
// empty text.
QString opensslErrors()
{
    const OpenSsl::TApi *ssl = OpenSsl::Loaded();
    if (!ssl)
        return {};
    QStringList parts;
    while (const unsigned long e = ssl->ERR_get_error()) {
        char buf[256];
        ssl->ERR_error_string_n(e, buf, sizeof buf);
        parts << QString::fromLatin1(buf);
    }
    return parts.join(QStringLiteral("; "));
}

namespace {

struct PkeyDeleter { void operator()(EVP_PKEY *p) const { Ssl().EVP_PKEY_free(p); } };
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyDeleter>;

// Gives the key or null, with the reason in `state`. Shared by checkKeyFile, which wants only the
// state, and TlsContext::create, which wants the key.
PkeyPtr readKeyFile(const QString &keyFile, const QByteArray &password, TClientKeyState &state, QString *error)
{
    // Older errors in the queue would otherwise show up in the text of this failure.
    Ssl().ERR_clear_error();
    QFile f(keyFile);
    if (!f.open(QIODevice::ReadOnly)) {
        state = ckUnusable;
        if (error)
            *error = f.errorString();
        return nullptr;
    }
    QByteArray pem = f.readAll();
    // The BIO reads straight from `pem` without a copy, so the array must stay unchanged until the
    // key is parsed.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(Ssl().BIO_new_mem_buf(pem.constData(), int(pem.size())), Ssl().BIO_free);
    KeyPassword pwd{password};
    PkeyPtr key(bio ? Ssl().PEM_read_bio_PrivateKey(bio.get(), nullptr, passwordCallback, &pwd) : nullptr);
    // The file's bytes are wiped whether or not parsing worked, before the array gives its memory
    // back. explicit_bzero, unlike memset, is not removed by the optimiser.
    explicit_bzero(pem.data(), size_t(pem.size()));
    if (key) {
        state = ckLoaded;
        return key;
    }
    // A file that fails without the password being asked for is unusable. An encrypted one gives
    // ckNeedsPassword with an empty password and ckWrongPassword with any other.
    state = !pwd.asked ? ckUnusable : password.isEmpty() ? ckNeedsPassword : ckWrongPassword;
    if (error)
        *error = opensslErrors();
    return nullptr;
}

} // namespace

// Only classifies the key file; the parsed key is freed at once. A missing file or empty path
// gives ckNone without loading the library.
TClientKeyState checkKeyFile(const QString &keyFile, const QByteArray &password, QString *error)
{
    if (keyFile.isEmpty() || !QFileInfo::exists(keyFile))
        return ckNone;
    if (!OpenSsl::Load(error))
        return ckUnusable;
    TClientKeyState state = ckNone;
    readKeyFile(keyFile, password, state, error);
    return state;
}

// Returns null on failure with the text in `error`. The client certificate is optional: if a path
// is empty or its file does not exist, the context is made without one. If both files exist but
// cannot be used, the whole creation fails. The trusted roots are not read here but in handle().
std::unique_ptr<TlsContext> TlsContext::create(const QString &rootFile, const QString &certFile,
                                               const QString &keyFile, const QByteArray &keyPassword,
                                               QString *error, TClientKeyState *keyState)
{
    // Set before anything can fail, so the caller reads a defined value after an early return too.
    if (keyState)
        *keyState = ckNone;
    QString missing;
    if (!OpenSsl::Load(&missing)) {
        if (error)
            *error = QStringLiteral("TLS is not available: ") + missing;
        return nullptr;
    }
    auto ctx = std::unique_ptr<TlsContext>(new TlsContext);
    ctx->m_ctx.reset(Ssl().SSL_CTX_new(Ssl().TLS_client_method()));
    if (!ctx->m_ctx) {
        if (error)
            *error = QStringLiteral("TLS is not available: ") + opensslErrors();
        return nullptr;
    }
    SSL_CTX *c = ctx->m_ctx.get();
    Ssl().SSL_CTX_ctrl(c, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr);
    // With partial writes SSL_write returns after a record instead of the whole chunk, so
    // Socket::write can count on and report as bytes go out. The second mode lets a retry pass the
    // same bytes at another address.
    Ssl().SSL_CTX_ctrl(c, SSL_CTRL_MODE, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER, nullptr);
    // Sessions are taken from the control connection by hand for the data connections.
    Ssl().SSL_CTX_ctrl(c, SSL_CTRL_SET_SESS_CACHE_MODE, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE, nullptr);
    // Called only while client caching is on, as set above; without the internal store, m_tickets
    // is what keeps the sessions.
    Ssl().SSL_CTX_sess_set_new_cb(c, &Socket::newSessionCallback);
    Ssl().SSL_CTX_set_cert_verify_callback(c, &Socket::verifyCallback, nullptr);
    ctx->m_rootFile = rootFile;
    Ssl().ERR_clear_error();
    if (!certFile.isEmpty() && !keyFile.isEmpty() && QFileInfo::exists(certFile) && QFileInfo::exists(keyFile)) {
        TClientKeyState state = ckUnusable;
        QString reason;
        PkeyPtr key;
        // The certificate goes in first because the key is matched against it. If it fails, the
        // key file is not opened and the state stays ckUnusable.
        if (Ssl().SSL_CTX_use_certificate_chain_file(c, QFile::encodeName(certFile).constData()) != 1)
            reason = opensslErrors();
        else
            key = readKeyFile(keyFile, keyPassword, state, &reason);
        // A key that parses but does not belong to the certificate counts as unusable. Resetting
        // it leads into the failure branch below.
        if (key && (Ssl().SSL_CTX_use_PrivateKey(c, key.get()) != 1 || Ssl().SSL_CTX_check_private_key(c) != 1)) {
            state = ckUnusable;
            reason = opensslErrors();
            key.reset();
        }
        if (keyState)
            *keyState = state;
        if (!key) {
            if (error)
                *error = QStringLiteral("The client certificate or key cannot be used: ") + reason;
            return nullptr;
        }
        ctx->m_clientCert = true;
    }
    return ctx;
}

SSL_CTX *TlsContext::handle() const
{
    // The roots are read at the first use and only once, even when several threads ask together.
    // The root file adds to the system's roots. A failed read is not reported here; it shows later
    // as a chain that does not verify.
    std::call_once(m_trustRead, [this] {
        SSL_CTX *c = m_ctx.get();
        Ssl().SSL_CTX_set_default_verify_paths(c);
        if (!m_rootFile.isEmpty() && QFileInfo::exists(m_rootFile))
            Ssl().SSL_CTX_load_verify_locations(c, QFile::encodeName(m_rootFile).constData(), nullptr);
        Ssl().ERR_clear_error();
    });
    return m_ctx.get();
}

Socket::~Socket() { close(); }

void Socket::ackNow()
{
#ifdef TCP_QUICKACK
    // Linux keeps quick-ack mode only for a while: asked again at every read. A server that
    // holds its next bytes (Nagle's rule) until this side acknowledged the last ones, as
    // some do with a TLS close_notify or the reply after a transfer, waits no delayed-ACK
    // time (about 40 ms) then.
    const int one = 1;
    setsockopt(m_fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
#endif
}

// Non-blocking, so neither raise() nor dropStale() can hang. If the eventfd could not be made,
// m_fd is -1 and the flag alone carries the cancel, seen when a poll starts or ends.
CancelSignal::CancelSignal() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CancelSignal::~CancelSignal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void CancelSignal::raise()
{
    // The flag goes up before the eventfd wakes a poller. The other way round, the poller could
    // find no flag, take the wake-up for a stale one, drop it and sleep on.
    m_raised.store(true);
    const quint64 one = 1;
    if (m_fd >= 0)
        while (::write(m_fd, &one, sizeof one) < 0 && errno == EINTR) {
        }
}

// Makes the signal ready for another use. The count must go too, or the next poll would wake at
// once.
void CancelSignal::clear()
{
    m_raised.store(false);
    dropStale();
}

// One read sets an eventfd's count back to 0 however many raises it holds. With nothing to read it
// fails with EAGAIN, which ends the loop.
void CancelSignal::dropStale()
{
    quint64 count = 0;
    if (m_fd >= 0)
        while (::read(m_fd, &count, sizeof count) < 0 && errno == EINTR) {
        }
}

// Sleeps up to `ms` and returns true as soon as the cancel is raised, false when the time ran out.
// The flag is looked at before the time, so a raised signal gives true even for 0 or a negative
// `ms`.
bool CancelSignal::wait(int ms)
{
    const QDeadlineTimer deadline(std::max(ms, 0));
    while (!raised()) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return false;
        // poll ignores a negative descriptor, so without an eventfd this just sleeps for the time
        // left.
        pollfd p{m_fd, POLLIN, 0};
        // Readable without the flag means a count left from an earlier raise. Unread, it would
        // make this loop spin.
        if (::poll(&p, 1, int(left)) > 0 && !raised())
            dropStale();
    }
    return true;
}

namespace {

TResult<> cancelled() { return transportFailure(teCancelled, QStringLiteral("Transfer cancelled")); }

// What the poll of a wait says: a socket event, the cancel, or nothing within the step.
enum TPollOutcome { poEvent, poCancel, poNothing, poError };

// Polls `fds` (the cancel's eventfd appended when there is one) for up to waitMs; a wake-up
// of the cancel's eventfd without a raise is dropped and counts as nothing.
TPollOutcome pollWithCancel(pollfd *fds, nfds_t count, CancelSignal *cancel, qint64 waitMs)
{
    // Looked at before polling so that a raise without an eventfd counts, and so that no wait
    // begins after a cancel.
    if (cancel && cancel->raised())
        return poCancel;
    // Room for the caller's descriptors plus the eventfd, so `count` may be 3 at most; the callers
    // here pass 1 or 2.
    pollfd all[4];
    nfds_t n = 0;
    for (; n < count; ++n)
        all[n] = fds[n];
    if (cancel && cancel->fd() >= 0)
        all[n++] = pollfd{cancel->fd(), POLLIN, 0};
    // A negative wait means no limit, as QDeadlineTimer reports for Forever. Longer waits are cut
    // to what poll's int can hold.
    const int r = ::poll(all, n, waitMs < 0 ? -1 : int(std::min<qint64>(waitMs, INT_MAX)));
    // A signal counts as nothing: the caller loops and works out its remaining time again. On
    // poError errno is still poll's, and the callers read it.
    if (r < 0)
        return errno == EINTR ? poNothing : poError;
    // poll filled the copy, so the results go back to the caller's array.
    for (nfds_t i = 0; i < count; ++i)
        fds[i].revents = all[i].revents;
    // The cancel wins over a socket event that came in the same poll.
    if (cancel && cancel->raised())
        return poCancel;
    if (n > count && all[count].revents)
        cancel->dropStale();
    // Checked even after a stale wake-up, since a socket event may have come with it.
    for (nfds_t i = 0; i < count; ++i)
        if (fds[i].revents)
            return poEvent;
    return poNothing;
}

} // namespace

// Success means the socket has an event, which may also be an error or a hang-up; the caller's
// next read or write finds out which. `handed` is only passed on to onWait as the bytes given to
// the connection so far.
TResult<> Socket::waitFor(bool forWrite, int timeoutMs, const WaitFn *onWait, qsizetype handed)
{
    if (!forWrite)
        ackNow(); // what came so far, before waiting for more
    pollfd p{m_fd, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
    // A write waits in steps: the peer taking bytes (the send queue shrinking) starts the
    // time-out again, and onWait reports meanwhile.
    const bool steps = forWrite || (onWait && *onWait);
    // Zero or less waits without a limit.
    QDeadlineTimer deadline(timeoutMs <= 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs));
    qsizetype queued = forWrite ? queuedBytes() : 0;
    for (;;) {
        const qint64 left = deadline.remainingTime();
        // With 30000 ms left a write polls for 250 ms, with 100 ms left for 100. A read without
        // onWait has nothing to do in between and polls for all that is left.
        const TPollOutcome o = pollWithCancel(&p, 1, m_cancel, steps && (left < 0 || left > kWaitStepMs) ? kWaitStepMs : left);
        if (o == poCancel)
            return cancelled();
        if (o == poError)
            return socketError(errno);
        if (o == poEvent)
            return {};
        // If 80000 bytes were queued and 60000 are now, the peer is taking data and the full
        // time-out starts again. A queue that stands still lets it run out.
        if (forWrite) {
            const qsizetype now = queuedBytes();
            if (now < queued && timeoutMs > 0)
                deadline = QDeadlineTimer(timeoutMs);
            queued = now;
        }
        if (onWait && *onWait)
            (*onWait)(handed);
        if (deadline.hasExpired())
            return transportFailure(teTimeout, forWrite ? QStringLiteral("Write timed out") : QStringLiteral("Read timed out"));
    }
}

// On Linux TIOCOUTQ counts bytes not yet sent and bytes sent but not acknowledged, so 0 means the
// peer's system has everything. Without a socket, or if the call fails, the result is 0 as well.
qsizetype Socket::queuedBytes() const
{
    int n = 0;
    if (m_fd < 0 || ::ioctl(m_fd, TIOCOUTQ, &n) != 0)
        return 0;
    return n;
}

// Waits until the send queue is empty, which a finished write() does not promise. It also succeeds
// when watchFd has something to read, so success alone does not tell which of the two happened. A
// watchFd of -1 is not watched.
TResult<> Socket::drain(int idleMs, int watchFd, const WaitFn &onWait)
{
    if (m_fd < 0)
        return transportFailure(teClosed, QStringLiteral("Not connected"));
    QDeadlineTimer deadline(idleMs <= 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(idleMs));
    qsizetype queued = queuedBytes();
    while (queued > 0) {
        // no events asked for this socket: only its errors and hang-ups wake the wait
        pollfd p[2] = {{m_fd, 0, 0}, {watchFd, POLLIN, 0}};
        const qint64 left = deadline.remainingTime();
        const TPollOutcome o = pollWithCancel(p, watchFd >= 0 ? 2 : 1, m_cancel,
                                              left < 0 || left > kWaitStepMs ? kWaitStepMs : left);
        if (o == poCancel)
            return cancelled();
        if (o == poError)
            return socketError(errno);
        if (watchFd >= 0 && (p[1].revents & (POLLIN | POLLHUP | POLLERR)))
            return {}; // the other side speaks first: the caller reads what it says
        if (p[0].revents & (POLLERR | POLLHUP)) {
            // SO_ERROR gives the pending error and clears it, so it is read once and kept.
            int err = 0;
            socklen_t len = sizeof err;
            getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len);
            if (err == ECONNRESET || err == EPIPE)
                return transportFailure(teReset, QStringLiteral("Connection reset by peer"), err);
            if (err != 0)
                return socketError(err);
            // Hung up without an error: bytes still queued can no longer arrive, while an empty
            // queue means the transfer was complete.
            if (queuedBytes() > 0)
                return transportFailure(teClosed, QStringLiteral("Connection closed by the peer"));
        }
        const qsizetype now = queuedBytes();
        if (now < queued && idleMs > 0)
            deadline = QDeadlineTimer(idleMs);
        queued = now;
        if (onWait)
            onWait(0);
        // A queue that emptied just as the time ran out still counts as success.
        if (queued > 0 && deadline.hasExpired())
            return transportFailure(teTimeout, QStringLiteral("Write timed out"));
    }
    return {};
}

// Tries the host's addresses one after another and keeps the first that connects. Family 4 asks
// for IPv4 only, 6 puts IPv6 first. The time-out holds for each address: three silent ones at
// 15000 ms can take 45 s. If none connects, the failure of the last one is returned.
TResult<> Socket::connectTo(const QString &host, quint16 port, int timeoutMs, int family)
{
    ignoreSigPipe();
    close();
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_family = family == 4 ? AF_INET : AF_UNSPEC;
    addrinfo *list = nullptr;
    QString h = host;
    // getaddrinfo takes no brackets: "[::1]" becomes "::1".
    if (h.startsWith(u'[') && h.endsWith(u']'))
        h = h.mid(1, h.size() - 2);
    const int gai = getaddrinfo(h.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &list);
    if (gai != 0)
        return transportFailure(teSocket, QStringLiteral("Host not found: ") + host + QStringLiteral(" (")
                                                   + QString::fromLocal8Bit(gai_strerror(gai)) + u')');
    // Frees the list on every return. `order` only points into it, so it must not outlive the
    // guard.
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> guard(list, &freeaddrinfo);
    // IPv6 first when asked for, else in the resolver's order.
    std::vector<addrinfo *> order;
    // For family 6, a list of v4-a, v6-b, v4-c becomes v6-b, v4-a, v4-c: IPv6 in this pass, the
    // rest in the next. Otherwise this pass takes them all.
    for (addrinfo *ai = list; ai; ai = ai->ai_next)
        if (family != 6 || ai->ai_family == AF_INET6)
            order.push_back(ai);
    if (family == 6)
        for (addrinfo *ai = list; ai; ai = ai->ai_next)
            if (ai->ai_family != AF_INET6)
                order.push_back(ai);
    TResult<> last = transportFailure(teSocket, QStringLiteral("Host not found: ") + host);
    for (addrinfo *ai : order) {
        // Non-blocking from the start, so connect returns EINPROGRESS and the wait below can apply
        // the time-out and the cancel.
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
        if (fd < 0) {
            last = socketError(errno);
            continue;
        }
        // Set before the connection stands because waitFor polls m_fd; a failed attempt sets it
        // back to -1.
        m_fd = fd;
        m_writeEnded = false;
        m_ipv6 = ai->ai_family == AF_INET6;
        const int one = 1;
        if (::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) {
            // commands and replies are short: no waiting for a full segment
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            return {};
        }
        if (errno == EINPROGRESS) {
            TResult<> w = waitFor(true, timeoutMs);
            if (w.Ok()) {
                // Writable only means the attempt has ended; SO_ERROR tells whether it worked.
                int err = 0;
                socklen_t len = sizeof err;
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                if (err == 0) {
                    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    return {};
                }
                last = socketError(err);
            } else {
                // waitFor speaks of a write here, so its time-out gets a text that fits
                // connecting.
                last = transportError(w) == teTimeout ? transportFailure(teTimeout, QStringLiteral("Connect timed out")) : w;
            }
        } else {
            last = socketError(errno);
        }
        ::close(fd);
        m_fd = -1;
    }
    return last;
}

// Takes over an open descriptor, which this socket closes from now on. It is made non-blocking
// here because accept4 was not asked to.
void Socket::adopt(int fd)
{
    close();
    m_fd = fd;
    m_writeEnded = false;
    setNonBlocking(fd);
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    getsockname(fd, reinterpret_cast<sockaddr *>(&ss), &len);
    m_ipv6 = ss.ss_family == AF_INET6;
}

// Turns the outcome of a failed SSL call into a wait or a failure. Success means the caller should
// repeat the same call. The direction follows what OpenSSL wants and not the caller: a write may
// have to wait for incoming bytes, and a read for room to send.
TResult<> Socket::sslWait(int sslError, int timeoutMs, const char *what, const WaitFn *onWait, qsizetype handed)
{
    if (sslError == SSL_ERROR_WANT_READ)
        return waitFor(false, timeoutMs, onWait, handed);
    if (sslError == SSL_ERROR_WANT_WRITE)
        return waitFor(true, timeoutMs, onWait, handed);
    if (sslError == SSL_ERROR_ZERO_RETURN)
        return transportFailure(teClosed, QStringLiteral("Connection closed gracefully"));
    if (sslError == SSL_ERROR_SYSCALL) {
        // Saved first, as the next library call may change errno.
        const int e = errno;
        Ssl().ERR_clear_error();
        if (e == ECONNRESET)
            return transportFailure(teReset, QStringLiteral("Connection reset by peer"), e);
        // An errno of 0 means the TCP stream ended without a TLS close_notify.
        if (e == 0 || e == EPIPE)
            return transportFailure(teClosed, QStringLiteral("Connection closed by the peer"), e);
        return socketError(e);
    }
    const QString detail = opensslErrors();
    return transportFailure(teTls, QString::fromLatin1(what) + QStringLiteral(": ") + detail);
}

// Runs the handshake on a connected socket. On failure m_ssl is gone but the TCP connection stays
// open for the caller to close. `sameAs` describes the control connection whose server this one
// must share; it is used only during the call.
TResult<> Socket::startTls(SSL_CTX *ctx, const QString &host, SSL_SESSION *resume, int timeoutMs,
                                 const TlsPeer *sameAs, bool tls12Only)
{
    Ssl().ERR_clear_error();
    m_ssl.reset(Ssl().SSL_new(ctx));
    if (!m_ssl)
        return transportFailure(teTls, QStringLiteral("TLS handshake failed: ") + opensslErrors());
    SSL *ssl = m_ssl.get();
    Ssl().SSL_set_fd(ssl, m_fd);
    // Needed before SSL_connect, since both callbacks find the Socket through it. The address
    // itself is stored, so the object must stay in place while m_ssl lives.
    Ssl().SSL_set_ex_data(ssl, socketIndex(), this);
    // A peer that closes TCP without a close_notify is then read as an orderly end and not as a
    // TLS error.
    Ssl().SSL_set_options(ssl, SSL_OP_IGNORE_UNEXPECTED_EOF);
    QString h = host;
    if (h.startsWith(u'[') && h.endsWith(u']'))
        h = h.mid(1, h.size() - 2);
    // SNI only for names, never for address literals.
    in6_addr dummy;
    if (!h.isEmpty() && inet_pton(AF_INET, h.toLatin1().constData(), &dummy) != 1
        && inet_pton(AF_INET6, h.toLatin1().constData(), &dummy) != 1)
        Ssl().SSL_ctrl(ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, h.toUtf8().data());
    // The SSL takes its own reference; the caller's stays the caller's.
    if (resume)
        Ssl().SSL_set_session(ssl, resume);
    if (sameAs)
        offerGroupFirst(ssl, sameAs->group);
    if (tls12Only) {
        // The context's minimum is TLS 1.2 as well, so this pins the version to exactly 1.2. The
        // cipher list governs versions up to 1.2 and leaves only ephemeral key exchange with
        // authenticated encryption.
        Ssl().SSL_ctrl(ssl, SSL_CTRL_SET_MAX_PROTO_VERSION, TLS1_2_VERSION, nullptr);
        Ssl().SSL_set_cipher_list(ssl, "ECDHE+AESGCM:ECDHE+CHACHA20:DHE+AESGCM:DHE+CHACHA20");
    }
    // Points into the caller's object for verifyCallback, so it is reset on both ways out of the
    // loop.
    m_knownCertificate = sameAs ? &sameAs->certificate : nullptr;
    for (;;) {
        const int r = Ssl().SSL_connect(ssl);
        if (r == 1) {
            m_knownCertificate = nullptr;
            // A certificate other than the control connection's is accepted only if its chain and
            // the host name both hold. This must be asked here because a failed chain check lets
            // the handshake finish.
            if (sameAs && derOf(Ssl().SSL_get0_peer_certificate(ssl)) != sameAs->certificate) {
                const CertFacts f = peerCertificate(host);
                if (!f.chainVerified || !f.nameMatches) {
                    m_ssl.reset();
                    return transportFailure(
                        teTls, QStringLiteral("The certificate differs from the control connection's and "
                                              "cannot be verified"));
                }
            }
            return {};
        }
        const int err = Ssl().SSL_get_error(ssl, r);
        TResult<> w = sslWait(err, timeoutMs, "TLS handshake failed");
        if (!w.Ok() || (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE)) {
            if (w.Ok())
                w = transportFailure(teTls, QStringLiteral("TLS handshake failed"));
            // A peer that hangs up in the middle of the handshake is reported as a TLS failure, so
            // the caller does not take it for an ordinary end of the connection.
            if (transportError(w) == teClosed || transportError(w) == teReset)
                w = transportFailure(teTls, QStringLiteral("TLS handshake failed: ") + w.Message());
            m_knownCertificate = nullptr;
            m_ssl.reset();
            return w;
        }
    }
}

// Appends what one receive brings, up to 65536 bytes, and returns; `out` keeps what it held. The
// peer's orderly end is no success but a teClosed failure, which callers take as the end of the
// data.
TResult<> Socket::read(QByteArray &out, int timeoutMs)
{
    if (m_fd < 0)
        return transportFailure(teClosed, QStringLiteral("Not connected"));
    char buf[65536];
    for (;;) {
        if (m_ssl) {
            // SSL_get_error looks into the thread's error queue, so an old entry would make a
            // plain wait look like a failure.
            Ssl().ERR_clear_error();
            const int n = Ssl().SSL_read(m_ssl.get(), buf, sizeof buf);
            if (n > 0) {
                out.append(buf, n);
                ackNow();
                return {};
            }
            const int err = Ssl().SSL_get_error(m_ssl.get(), n);
            const TResult<> w = sslWait(err, timeoutMs, "TLS read failed");
            if (!w.Ok())
                return w;
            if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE)
                return transportFailure(teTls, QStringLiteral("TLS read failed"));
            continue;
        }
        const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
        if (n > 0) {
            out.append(buf, n);
            ackNow();
            return {};
        }
        if (n == 0)
            return transportFailure(teClosed, QStringLiteral("Connection closed gracefully"));
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            const TResult<> w = waitFor(false, timeoutMs);
            if (!w.Ok())
                return w;
            continue;
        }
        if (errno == ECONNRESET)
            return transportFailure(teReset, QStringLiteral("Connection reset by peer"), errno);
        return socketError(errno);
    }
}

// Success means the system has taken every byte, not that the peer has; drain() waits for that.
// The time-out counts while the peer takes nothing, not for the whole write. onWait gets the bytes
// handed over by this call.
TResult<> Socket::write(const char *data, qsizetype size, int timeoutMs, const WaitFn &onWait)
{
    if (m_fd < 0)
        return transportFailure(teClosed, QStringLiteral("Not connected"));
    qsizetype done = 0;
    while (done < size) {
        // Keeps the length within the int SSL_write takes. On a plain socket that takes each offer
        // whole, 3000000 bytes go as 1048576, 1048576 and 902848.
        const int chunk = static_cast<int>(std::min<qsizetype>(size - done, 1 << 20));
        if (m_ssl) {
            Ssl().ERR_clear_error();
            const int n = Ssl().SSL_write(m_ssl.get(), data + done, chunk);
            if (n > 0) {
                done += n;
                continue;
            }
            const int err = Ssl().SSL_get_error(m_ssl.get(), n);
            const TResult<> w = sslWait(err, timeoutMs, "TLS write failed", &onWait, done);
            // The wait may have been for reading, so its time-out text is replaced by the one for
            // a write.
            if (!w.Ok())
                return transportError(w) == teTimeout ? transportFailure(teTimeout, QStringLiteral("Write timed out")) : w;
            if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE)
                return transportFailure(teTls, QStringLiteral("TLS write failed"));
            continue;
        }
        const ssize_t n = ::send(m_fd, data + done, chunk, MSG_NOSIGNAL);
        if (n >= 0) {
            done += n;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            const TResult<> w = waitFor(true, timeoutMs, &onWait, done);
            if (!w.Ok())
                return transportError(w) == teTimeout ? transportFailure(teTimeout, QStringLiteral("Write timed out")) : w;
            continue;
        }
        // A reset while sending counts as closed here, whereas read() reports it as teReset.
        if (errno == EPIPE || errno == ECONNRESET)
            return transportFailure(teClosed, QStringLiteral("Connection closed by the peer"), errno);
        return socketError(errno);
    }
    return {};
}

// Tells the peer that no more bytes come while this side can still read. m_writeEnded makes a
// second call do nothing, so finishWriting may follow it.
void Socket::endWriting(int timeoutMs)
{
    if (m_fd < 0 || m_writeEnded)
        return;
    m_writeEnded = true;
    if (m_ssl) {
        // The close_notify must go before the FIN, after which nothing can be sent. A result of 0
        // means it was sent and the peer's has not come, which is enough here. The loop is bounded
        // so a peer that never lets it through cannot hold the caller forever.
        for (int i = 0; i < 50; ++i) {
            const int r = Ssl().SSL_shutdown(m_ssl.get());
            if (r >= 0)
                break;
            const int err = Ssl().SSL_get_error(m_ssl.get(), r);
            if ((err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE)
                || !waitFor(err == SSL_ERROR_WANT_WRITE, timeoutMs).Ok())
                break;
        }
        Ssl().ERR_clear_error();
    }
    ::shutdown(m_fd, SHUT_WR);
}

// Ends the sending side and then reads and discards until a read fails, by the peer's end, a
// time-out, a cancel or an error. None of these is reported.
void Socket::finishWriting(int timeoutMs)
{
    if (m_fd < 0)
        return;
    endWriting(timeoutMs);
    // Wait for the peer's end: closing with unread bytes would reset the connection,
    // and the server could lose the tail of the upload.
    // Through TLS, so that tickets and close_notify sent meanwhile are taken in.
    QByteArray drained;
    // Each read can wait up to timeoutMs. The bound stops a peer that keeps on sending.
    for (int i = 0; i < 1000; ++i) {
        drained.clear();
        if (read(drained, timeoutMs).Ok())
            continue;
        break;
    }
}

// Sends what fits at this moment and does not wait: the count taken, 0 when the queue is full, -1
// on an error, without a connection or under TLS.
qsizetype Socket::writeSome(const char *data, qsizetype size)
{
    if (m_fd < 0 || m_ssl)
        return -1;
    for (;;) {
        const ssize_t n = ::send(m_fd, data, static_cast<size_t>(size), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

// Does nothing under TLS, where a close_notify has to go before the FIN; endWriting does both.
void Socket::shutdownWrite()
{
    if (m_fd >= 0 && !m_ssl)
        ::shutdown(m_fd, SHUT_WR);
}

void Socket::abort()
{
    if (m_fd < 0)
        return;
    // Lingering for 0 seconds makes close drop the send queue and reset the connection, so the
    // peer does not take a broken-off transfer for a complete one.
    const linger l{1, 0};
    setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    m_ssl.reset();
    ::close(m_fd);
    m_fd = -1;
    m_keepAlive = false;
}

// With a time-out above 0 a TLS connection first tries to send its close_notify; the peer's is not
// waited for. Calling it on a closed socket does nothing.
void Socket::close(int timeoutMs)
{
    if (m_fd < 0)
        return;
    if (m_ssl && timeoutMs > 0) {
        const int r = Ssl().SSL_shutdown(m_ssl.get());
        if (r < 0 && Ssl().SSL_get_error(m_ssl.get(), r) == SSL_ERROR_WANT_WRITE)
            (void)waitFor(true, timeoutMs); // best effort
        Ssl().ERR_clear_error();
    }
    // The SSL was given the descriptor without owning it, so freeing it leaves the descriptor open
    // and the close below is the only one.
    m_ssl.reset();
    ::close(m_fd);
    m_fd = -1;
    m_keepAlive = false;
}

// Copies what another socket's startTls needs as sameAs, so it stays valid after this connection
// ends. Empty without TLS.
TlsPeer Socket::peer() const
{
    if (!m_ssl)
        return {};
    return {derOf(Ssl().SSL_get0_peer_certificate(m_ssl.get())), static_cast<int>(Ssl().SSL_ctrl(m_ssl.get(), SSL_CTRL_GET_NEGOTIATED_GROUP, 0, nullptr))};
}

bool Socket::sessionReused() const { return m_ssl && Ssl().SSL_session_reused(m_ssl.get()) == 1; }

int Socket::tlsVersion() const { return m_ssl ? Ssl().SSL_version(m_ssl.get()) : 0; }

// The call may also answer -1 while a handshake is running, hence the comparison with 1.
bool Socket::extendedMasterSecret() const { return m_ssl && Ssl().SSL_ctrl(m_ssl.get(), SSL_CTRL_GET_EXTMS_SUPPORT, 0, nullptr) == 1; }

// Adds a reference that the returned pointer owns; null without TLS. Under TLS 1.3 the sessions
// fit for resuming come later, through takeTickets.
SslSessionPtr Socket::session() const
{
    return SslSessionPtr(m_ssl ? Ssl().SSL_get1_session(m_ssl.get()) : nullptr);
}

// Collects the facts about the server's certificate and judges chain and name separately, leaving
// the decision to the caller. Without TLS or a certificate, `present` stays false.
CertFacts Socket::peerCertificate(const QString &host) const
{
    CertFacts f;
    if (!m_ssl)
        return f;
    X509 *cert = Ssl().SSL_get0_peer_certificate(m_ssl.get());
    if (!cert)
        return f;
    f.present = true;
    // X.509 counts versions from 0, so a stored 2 is version 3.
    f.version = static_cast<int>(Ssl().X509_get_version(cert)) + 1;
    if (BIGNUM *bn = Ssl().ASN1_INTEGER_to_BN(Ssl().X509_get0_serialNumber(cert), nullptr)) {
        // Bits rounded up to bytes: 9 bits give (9 + 7) / 8 = 2. The number 0 has no bits and
        // gives length 0, for which the one zero byte of the vector is shown as "00".
        int len = (Ssl().BN_num_bits(bn) + 7) / 8;
        std::vector<unsigned char> bytes(std::max(len, 1));
        Ssl().BN_bn2bin(bn, bytes.data());
        f.serialHex = hexPairs(bytes.data(), static_cast<unsigned>(std::max(len, 1)));
        Ssl().BN_free(bn);
    }
    f.subject = nameOneLine(Ssl().X509_get_subject_name(cert));
    f.issuer = nameOneLine(Ssl().X509_get_issuer_name(cert));
    tm t{};
    // The certificate's times are in UTC; tm counts years from 1900 and months from 0. If parsing
    // fails the date stays invalid.
    if (Ssl().ASN1_TIME_to_tm(Ssl().X509_get0_notBefore(cert), &t) == 1)
        f.validFrom = QDateTime(QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday),
                                QTime(t.tm_hour, t.tm_min, t.tm_sec), Qt::UTC);
    t = {};
    if (Ssl().ASN1_TIME_to_tm(Ssl().X509_get0_notAfter(cert), &t) == 1)
        f.validUntil = QDateTime(QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday),
                                 QTime(t.tm_hour, t.tm_min, t.tm_sec), Qt::UTC);
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned mdLen = 0;
    if (Ssl().X509_digest(cert, Ssl().EVP_sha256(), md, &mdLen) == 1)
        f.fingerprint = hexPairs(md, mdLen);
    // The result verifyCallback left behind.
    const long vr = Ssl().SSL_get_verify_result(m_ssl.get());
    f.chainVerified = vr == X509_V_OK;
    if (!f.chainVerified)
        f.verifyError = QString::fromLatin1(Ssl().X509_verify_cert_error_string(vr));
    QString h = host;
    if (h.startsWith(u'[') && h.endsWith(u']'))
        h = h.mid(1, h.size() - 2);
    const QByteArray hb = h.toUtf8();
    in6_addr dummy;
    // An address literal is compared with the certificate's IP entries, a name with its DNS names,
    // where wildcards may match.
    if (inet_pton(AF_INET, hb.constData(), &dummy) == 1 || inet_pton(AF_INET6, hb.constData(), &dummy) == 1)
        f.nameMatches = Ssl().X509_check_ip_asc(cert, hb.constData(), 0) == 1;
    else
        f.nameMatches = Ssl().X509_check_host(cert, hb.constData(), hb.size(), 0, nullptr) == 1;
    return f;
}

QString Socket::peerAddress() const
{
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (m_fd < 0 || getpeername(m_fd, reinterpret_cast<sockaddr *>(&ss), &len) != 0)
        return {};
    return addressText(ss);
}

QString Socket::localAddress() const
{
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (m_fd < 0 || getsockname(m_fd, reinterpret_cast<sockaddr *>(&ss), &len) != 0)
        return {};
    return addressText(ss);
}

void Socket::setKeepAlive(bool on, int idleMs, int intervalMs)
{
    // Switching off what was never switched on needs no system call. The setting goes with the
    // descriptor, so it is asked for anew after each connect.
    if (m_fd < 0 || (!on && !m_keepAlive))
        return;
    m_keepAlive = on;
    const int v = on ? 1 : 0;
    setsockopt(m_fd, SOL_SOCKET, SO_KEEPALIVE, &v, sizeof v);
    if (on) {
        // The system counts whole seconds and refuses 0: 30000 ms give 30, 500 ms give 1.
        const int idle = std::max(1, idleMs / 1000);
        const int intvl = std::max(1, intervalMs / 1000);
        setsockopt(m_fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
        setsockopt(m_fd, IPPROTO_TCP, TCP_KEEPINTVL, &intvl, sizeof intvl);
    }
}

Listener::~Listener() { close(); }

void Listener::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_port = 0;
}

// Binds to the given local address and leaves the port at 0 in the zeroed structure, so the system
// picks a free one; it is read back into m_port for the caller to announce.
TResult<> Listener::listenOn(const QString &localAddress, bool ipv6)
{
    close();
    sockaddr_storage ss{};
    socklen_t len = 0;
    if (ipv6) {
        auto &a = reinterpret_cast<sockaddr_in6 &>(ss);
        a.sin6_family = AF_INET6;
        inet_pton(AF_INET6, localAddress.toLatin1().constData(), &a.sin6_addr);
        len = sizeof a;
    } else {
        auto &a = reinterpret_cast<sockaddr_in &>(ss);
        a.sin_family = AF_INET;
        inet_pton(AF_INET, localAddress.toLatin1().constData(), &a.sin_addr);
        len = sizeof a;
    }
    m_fd = ::socket(ss.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&ss), len) != 0 || ::listen(m_fd, 1) != 0) {
        // Saved because close() may change errno before the failure is made.
        const int e = errno;
        close();
        return socketError(e);
    }
    // If the waiting connection vanishes between the poll and accept4, the call then fails at once
    // and does not block.
    setNonBlocking(m_fd);
    socklen_t l2 = sizeof ss;
    getsockname(m_fd, reinterpret_cast<sockaddr *>(&ss), &l2);
    m_port = ntohs(ss.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 &>(ss).sin6_port
                                            : reinterpret_cast<sockaddr_in &>(ss).sin_port);
    return {};
}

// Waits for one connection and hands it to `into`, closing what that held. The listener stays
// open. A time-out of 0 or less waits without a limit; the cancel ends the wait in either case.
TResult<> Listener::accept(Socket &into, int timeoutMs, CancelSignal *cancel)
{
    pollfd p{m_fd, POLLIN, 0};
    const QDeadlineTimer deadline(timeoutMs <= 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs));
    for (;;) {
        const TPollOutcome o = pollWithCancel(&p, 1, cancel, deadline.remainingTime());
        if (o == poCancel)
            return cancelled();
        if (o == poError)
            return socketError(errno);
        if (o == poEvent)
            break;
        // Reached after a wake-up without an event too, so only a deadline that has really passed
        // ends the wait.
        if (deadline.hasExpired())
            return transportFailure(teTimeout, QStringLiteral("Data connection timed out"));
    }
    const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return socketError(errno);
    into.adopt(fd);
    return {};
}

} // namespace Ftp
