#include "platform/ftp/FtpSession.h"

#include "platform/OpenSslLib.h"

#include <QDeadlineTimer>
#include <QTimeZone>

#include <poll.h>
#include <sys/socket.h>

namespace Ftp {

namespace {
constexpr int kBlock = 256 * 1024;
constexpr qsizetype kMaxEarly = 64 * 1024;
constexpr int kKeepIdleMs = 30000;
constexpr int kKeepIntervalMs = 10000;
constexpr qsizetype kMaxReplyLine = 16 * 1024;
// The wait for a reply to a command sent after a cancel (milliseconds).
constexpr int kReplyAfterCancelMs = 500;
constexpr qsizetype kMaxListing = 256 * 1024 * 1024;
constexpr int kMaxPreliminary = 4;
constexpr int kMaxGroup = 128;
constexpr qsizetype kMaxGroupBytes = 8 * 1024;

QString replyText(const Reply &r) { return QString::number(r.code) + u' ' + r.firstLine(); }

// "No reply to %s within %d s", "STOR a", 60000 -> "No reply to STOR a within 60 s"
QString filled(const char *text, const QString &what, int ms)
{
    QString s = QString::fromLatin1(text);
    if (s.contains(QStringLiteral("%s")))
        s.replace(s.indexOf(QStringLiteral("%s")), 2, what);
    s.replace(QStringLiteral("%d"), QString::number((ms + 999) / 1000));
    return s;
}

// While it lives, the socket's waits end at the cancel.
class CancelScope {
public:
    CancelScope(Socket &socket, CancelSignal *cancel) : m_socket(socket), m_before(socket.cancel())
    {
        socket.setCancel(cancel);
    }
    ~CancelScope() { m_socket.setCancel(m_before); }
    CancelScope(const CancelScope &) = delete;
    CancelScope &operator=(const CancelScope &) = delete;

private:
    Socket &m_socket;
    CancelSignal *m_before;
};
} // namespace

Session::Session() = default;
Session::~Session() { disconnect(false); }

void Session::logLine(const QString &line) const
{
    if (m_log)
        m_log(line);
}

TError Session::fromTransport(const TResult<> &st) const
{
    switch (transportError(st)) {
    case teTimeout: return ftpFailure(ecTimeout, st.Message(), m_lastReply.code);
    case teClosed:
    case teReset:
    case teSocket: return ftpFailure(ecConnection, st.Message(), m_lastReply.code);
    case teCancelled: return ftpFailure(ecCancelled, st.Message(), m_lastReply.code);
    case teNone:
    case teTls: break;
    }
    return ftpFailure(ecOther, st.Message(), m_lastReply.code);
}

int Session::dataTimeoutMs() const
{
    return m_params.transferTimeoutMs > 0 ? m_params.transferTimeoutMs : m_params.readTimeoutMs;
}

bool Session::accepts(int code, std::initializer_list<int> expected)
{
    for (const int e : expected)
        if (e < 10 ? code / 100 == e : code == e)
            return true;
    return false;
}

bool Session::hasFeature(const QString &name) const
{
    const QString n = name.toUpper();
    for (const QString &f : m_features)
        if (f == n || f.startsWith(n + u' '))
            return true;
    return false;
}

bool Session::isConnected() const
{
    if (!m_control.isOpen() || m_state == ssDisconnected)
        return false;
    pollfd p{m_control.fd(), POLLIN, 0};
    if (poll(&p, 1, 0) <= 0)
        return true;
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL))
        return false;
    char c;
    return ::recv(m_control.fd(), &c, 1, MSG_PEEK | MSG_DONTWAIT) != 0;
}

void Session::setKeepAlive(bool on)
{
    m_params.keepAlive = on;
    m_control.setKeepAlive(on, kKeepIdleMs, kKeepIntervalMs);
}

TResult<> Session::checkName(const QString &name) const
{
    if (!isSafeArgument(name))
        return ftpFailure(ecOther, QStringLiteral("Name holds a line break or NUL and is not sent"));
    if (!fitsNameEncoding(name, m_utf8))
        return ftpFailure(ecOther, QStringLiteral("Name cannot be written in the 8-bit encoding and is not sent: ")
                                       + name);
    return {};
}

TResult<> Session::send(const QString &verb, const QString &argument)
{
    const auto bytes = formatCommand(verb, argument, m_utf8);
    if (!bytes) {
        if (TResult<> r = checkName(argument); !r.Ok())
            return r;
        return ftpFailure(ecOther, QStringLiteral("Name holds a line break or NUL and is not sent"));
    }
    if (!m_control.isOpen())
        return ftpFailure(ecConnection, QStringLiteral("Not connected"));
    m_lastCommand = maskForLog(verb, argument);
    logLine(QStringLiteral("> ") + m_lastCommand);
    const TResult<> st = m_control.write(*bytes, m_params.readTimeoutMs);
    if (!st.Ok()) {
        disconnect(false);
        return fromTransport(st);
    }
    return {};
}

TResult<> Session::readReply(Reply &reply, int timeoutMs)
{
    if (timeoutMs < 0)
        timeoutMs = m_params.readTimeoutMs;
    // A cancel ends the wait for a reply at once, whatever the command. A command sent after
    // the cancel (the clean-up of a cut-off upload, the reply to the cancelled transfer)
    // still gets a short wait of its own.
    const bool afterCancel = m_abort && m_abort->raised();
    if (afterCancel && (timeoutMs <= 0 || timeoutMs > kReplyAfterCancelMs))
        timeoutMs = kReplyAfterCancelMs;
    const CancelScope cancelScope(m_control, afterCancel ? nullptr : m_abort);
    // The time-out holds for the whole reply: a server that drips a byte now and then
    // must not keep us waiting for ever.
    const QDeadlineTimer deadline(timeoutMs > 0 ? std::chrono::milliseconds(timeoutMs)
                                                : std::chrono::milliseconds(0));
    for (;;) {
        while (const auto line = m_lines.takeLine()) {
            const QString text = decodeServerText(*line, m_utf8);
            logLine(QStringLiteral("< ") + text);
            auto r = m_replies.addLine(text);
            if (m_replies.overflow()) {
                disconnect(false);
                m_replies.reset();
                return ftpFailure(ecProtocol, QStringLiteral("The server's reply is too long"));
            }
            if (r) {
                reply = *r;
                m_lastReply = reply;
                if (reply.code == 0) {
                    disconnect(false);
                    return ftpFailure(ecProtocol, QStringLiteral("Invalid reply: ") + reply.firstLine());
                }
                if (reply.code == 421) {
                    // service closing: the server hangs up after this reply
                    disconnect(false);
                    return ftpFailure(ecConnection, replyText(reply), 421);
                }
                return {};
            }
        }
        // Every complete line is taken by now: what is left is the open line.
        if (m_lines.partialSize() > kMaxReplyLine) {
            disconnect(false);
            m_lines = {};
            return ftpFailure(ecProtocol, QStringLiteral("The server's reply line is too long"));
        }
        const int left = timeoutMs > 0 ? int(std::max<qint64>(deadline.remainingTime(), 0)) : timeoutMs;
        QByteArray chunk;
        const TResult<> st = timeoutMs > 0 && left == 0 ? transportFailure(teTimeout, QString()) : m_control.read(chunk, left);
        if (!st.Ok()) {
            disconnect(false);
            if (transportError(st) == teTimeout)
                return ftpFailure(ecTimeout,
                                  m_lastCommand.isEmpty() ? filled(FailureTexts::NoGreeting, {}, timeoutMs)
                                                          : filled(FailureTexts::NoReply, m_lastCommand, timeoutMs),
                                  m_lastReply.code);
            return fromTransport(st);
        }
        m_lines.feed(chunk);
    }
}

TResult<> Session::command(const QString &verb, const QString &argument, std::initializer_list<int> expected)
{
    if (m_state == ssDisconnected)
        return ftpFailure(ecConnection, QStringLiteral("Not connected"));
    TResult<> r = send(verb, argument);
    if (!r.Ok())
        return r;
    Reply reply;
    r = readFinalReply(reply, expected);
    if (!r.Ok())
        return r;
    if (!accepts(reply.code, expected))
        return ftpFailure(ecProtocol, m_lastCommand + QStringLiteral(": ") + replyText(reply), reply.code);
    return {};
}

TResult<> Session::readFinalReply(Reply &reply, std::initializer_list<int> expected)
{
    TResult<> r = readReply(reply);
    // A 1yz to a command that opens no data connection: the real answer follows. Read past
    // it so the replies stay in step; a server that keeps sending them is dropped.
    for (int skipped = 0; r.Ok() && reply.code / 100 == 1 && !accepts(reply.code, expected); ++skipped) {
        if (skipped == kMaxPreliminary) {
            disconnect(false);
            return ftpFailure(ecProtocol, QStringLiteral("Unexpected reply: ") + replyText(reply), reply.code);
        }
        r = readReply(reply);
    }
    return r;
}

TResult<> Session::secureControl()
{
    if (!m_tlsContext)
        return ftpFailure(ecOther, QStringLiteral("TLS is not available"));
    const TResult<> st = m_control.startTls(m_tlsContext->handle(), m_params.host, nullptr, m_params.readTimeoutMs);
    if (!st.Ok()) {
        disconnect(false);
        return ftpFailure(ecOther, st.Message());
    }
    m_cert = m_control.peerCertificate(m_params.host);
    m_controlPeer = m_control.peer();
    logLine(QStringLiteral("TLS connection: ") + m_cert.subject + QStringLiteral(", SHA-256 ") + m_cert.fingerprint);
    if (m_certCheck && !m_certCheck(m_cert)) {
        disconnect(false);
        return ftpFailure(ecOther, QStringLiteral("Error verifying server certificate"));
    }
    return {};
}

TResult<> Session::connect(const ConnectParams &params)
{
    disconnect(false);
    m_params = params;
    m_features.clear();
    m_system.clear();
    m_cert = {};
    m_controlPeer = {};
    m_dataVersion = dvUndecided;
    m_resumeData = true;
    m_tickets.clear();
    m_protectData = false;
    m_listAll = true;
    m_transferStarted = false;
    m_tlsRefusal.clear();
    m_lines = {};
    m_replies.reset();
    m_lastReply = {};
    m_lastCommand.clear();

    const bool viaProxy = params.proxy.type != ptNone && !params.proxy.host.isEmpty();
    const QString host = viaProxy ? params.proxy.host : params.host;
    const quint16 port = viaProxy ? params.proxy.port : params.port;
    // The trusted certificates are read before the server is reached, not while it waits.
    if (params.tls != tlsNone && m_tlsContext)
        m_tlsContext->handle();
    TResult<> st = m_control.connectTo(host, port, params.connectTimeoutMs, params.ipv6 ? 6 : 0);
    if (!st.Ok())
        return fromTransport(st);
    m_state = ssGreeted;
    if (params.keepAlive)
        m_control.setKeepAlive(true, kKeepIdleMs, kKeepIntervalMs);

    if (params.tls == tlsImplicit) {
        if (TResult<> r = secureControl(); !r.Ok())
            return r;
    }
    Reply greeting;
    if (TResult<> r = readReply(greeting); !r.Ok())
        return r;
    if (greeting.code != 220) {
        disconnect(false);
        return ftpFailure(ecProtocol, replyText(greeting), greeting.code);
    }
    if (params.tls == tlsExplicit || params.tls == tlsRequired) {
        if (!m_tlsContext && params.tls == tlsRequired) {
            disconnect(false);
            return ftpFailure(ecOther, QStringLiteral("TLS is required but not available"));
        }
        if (m_tlsContext) {
            TResult<> r = command(QStringLiteral("AUTH"), QStringLiteral("TLS"), {234});
            if (r.Ok()) {
                if (TResult<> t = secureControl(); !t.Ok())
                    return t;
            } else if (errorClass(r) == ecProtocol && params.tls == tlsExplicit) {
                // TLS when offered: this server refused it, the connection goes on in the clear
                m_tlsRefusal = replyText(m_lastReply);
                logLine(QStringLiteral("AUTH TLS refused, the connection is not encrypted: ") + m_tlsRefusal);
            } else if (errorClass(r) != ecProtocol || params.tls == tlsRequired) {
                // a server without TLS must not get the password in the clear
                disconnect(errorClass(r) == ecProtocol);
                return params.tls == tlsRequired && errorClass(r) == ecProtocol
                           ? ftpFailure(ecProtocol, QStringLiteral("The server refused TLS: ") + r.Message(), r.Code())
                           : r;
            }
        }
    }
    if (params.useHost && !viaProxy) {
        // HOST is optional; a server that does not know it says 500/502.
        TResult<> r = command(QStringLiteral("HOST"), params.host, {2, 5});
        if (!r.Ok())
            return r;
    }
    if (TResult<> r = login(); !r.Ok()) {
        if (errorClass(r) == ecProtocol)
            disconnect(true);
        return r;
    }
    m_state = ssLoggedIn;
    if (m_control.isTls()) {
        // With TLS required, clear data connections are no fallback: the files and listings
        // would travel unprotected.
        const bool mustProtect = params.tls == tlsRequired || params.tls == tlsImplicit;
        TResult<> r = command(QStringLiteral("PBSZ"), QStringLiteral("0"), {2});
        if (r.Ok())
            r = command(QStringLiteral("PROT"), QStringLiteral("P"), {2});
        if (!r.Ok() && (errorClass(r) != ecProtocol || mustProtect)) {
            disconnect(errorClass(r) == ecProtocol);
            return errorClass(r) == ecProtocol
                       ? ftpFailure(ecProtocol, QStringLiteral("The server refused to protect the data connections: ")
                                                      + replyText(m_lastReply), r.Code())
                       : r;
        }
        m_protectData = r.Ok();
    }
    {
        TResult<> r = send(QStringLiteral("FEAT"), {});
        if (!r.Ok())
            return r;
        Reply feat;
        if (r = readReply(feat); !r.Ok())
            return r;
        if (feat.code == 211)
            m_features = parseFeat(feat.lines);
    }
    if (TResult<> r = command(QStringLiteral("SYST"), {}, {2, 5}); !r.Ok())
        return r;
    if (m_lastReply.code / 100 == 2)
        m_system = m_lastReply.firstLine();
    if (TResult<> r = command(QStringLiteral("TYPE"), QStringLiteral("I"), {2}); !r.Ok())
        return r;
    return {};
}

TResult<> Session::loginStep(const QString &verb, const QString &arg, bool &done)
{
    TResult<> r = command(verb, arg, {230, 202, 331, 332});
    if (!r.Ok())
        return r;
    done = m_lastReply.code == 230 || m_lastReply.code == 202;
    return r;
}

TResult<> Session::login()
{
    const ProxySettings &px = m_params.proxy;
    const QString &user = m_params.user;
    const QString &pass = m_params.password;
    const QString hostSpec = m_params.port == 21 ? m_params.host
                                                 : m_params.host + u':' + QString::number(m_params.port);
    bool done = false;
    // USER u [PASS p]: PASS only when the server asks for it
    auto userPass = [&](const QString &u, const QString &p) -> TResult<> {
        done = false;
        TResult<> r = loginStep(QStringLiteral("USER"), u, done);
        if (!r.Ok() || done)
            return r;
        return loginStep(QStringLiteral("PASS"), p, done);
    };
    auto firewall = [&]() -> TResult<> {
        if (px.user.isEmpty())
            return {};
        return userPass(px.user, px.password);
    };
    TResult<> r;
    switch (px.type) {
    case ptNone:
        r = userPass(user, pass);
        break;
    case ptUserSite:
        r = userPass(user + u'@' + hostSpec, pass);
        break;
    case ptSite:
    case ptOpen:
        if (r = firewall(); !r.Ok())
            return r;
        if (r = command(px.type == ptSite ? QStringLiteral("SITE") : QStringLiteral("OPEN"), hostSpec, {2, 3}); !r.Ok())
            return r;
        r = userPass(user, pass);
        break;
    case ptUserPass:
        r = userPass(px.user.isEmpty() ? user + u'@' + hostSpec : user + u'@' + px.user + u'@' + hostSpec,
                     px.password.isEmpty() ? pass : pass + u'@' + px.password);
        break;
    case ptTransparent:
        if (r = firewall(); !r.Ok())
            return r;
        r = userPass(user, pass);
        break;
    case ptUserHostFireWallID:
        r = userPass(px.user.isEmpty() ? user + u'@' + hostSpec : user + u'@' + hostSpec + u' ' + px.user, pass);
        if (r.Ok() && !px.password.isEmpty() && (m_lastReply.code == 332 || done)) {
            r = command(QStringLiteral("ACCT"), px.password, {2});
            done = r.Ok();
        }
        break;
    }
    if (!r.Ok())
        return r;
    if (!done)
        return ftpFailure(ecProtocol, QStringLiteral("Login incomplete: ") + replyText(m_lastReply), m_lastReply.code);
    return {};
}

void Session::disconnect(bool sendQuit)
{
    if (m_control.isOpen() && sendQuit && m_state != ssDisconnected) {
        if (auto bytes = formatCommand(QStringLiteral("QUIT"), {}, false)) {
            logLine(QStringLiteral("> QUIT"));
            if (m_control.write(*bytes, 2000).Ok()) {
                QByteArray ignored;
                (void)m_control.read(ignored, 2000); // the server's goodbye, if it comes
            }
        }
    }
    m_control.close(sendQuit ? 1000 : 0);
    m_state = ssDisconnected;
}

TResult<QString> Session::pwd()
{
    if (TResult<> r = command(QStringLiteral("PWD"), {}, {257}); !r.Ok())
        return r.Error();
    const auto d = parsePwd(m_lastReply.firstLine());
    if (!d)
        return ftpFailure(ecProtocol, QStringLiteral("Unexpected PWD reply: ") + replyText(m_lastReply), 257);
    return *d;
}

TResult<> Session::rename(const QString &from, const QString &to)
{
    if (TResult<> r = checkName(to); !r.Ok())
        return r;
    if (TResult<> r = command(QStringLiteral("RNFR"), from, {350}); !r.Ok())
        return r;
    return command(QStringLiteral("RNTO"), to, {2});
}

TResult<QDateTime> Session::mdtm(const QString &name)
{
    if (TResult<> r = command(QStringLiteral("MDTM"), name, {213}); !r.Ok())
        return r.Error();
    const auto t = parseMdtm(m_lastReply.firstLine());
    if (!t)
        return ftpFailure(ecProtocol, QStringLiteral("Unexpected MDTM reply: ") + replyText(m_lastReply), 213);
    return *t;
}

TResult<> Session::grouped(const QString &verb, const QStringList &arguments, std::initializer_list<int> expected,
                        const std::function<void(qsizetype, const Reply &)> &take)
{
    qsizetype next = 0;
    while (next < arguments.size()) {
        if (m_state == ssDisconnected || !m_control.isOpen())
            return ftpFailure(ecConnection, QStringLiteral("Not connected"));
        // A group stays far below any socket buffer, so neither side waits on the other.
        QByteArray out;
        std::vector<qsizetype> sent;
        for (; next < arguments.size() && int(sent.size()) < kMaxGroup && out.size() < kMaxGroupBytes; ++next) {
            const auto bytes = formatCommand(verb, arguments.at(next), m_utf8);
            if (!bytes)
                continue; // a name with a line break, or one the encoding cannot hold, is never sent
            m_lastCommand = maskForLog(verb, arguments.at(next));
            logLine(QStringLiteral("> ") + m_lastCommand);
            out += *bytes;
            sent.push_back(next);
        }
        if (sent.empty())
            continue;
        const TResult<> st = m_control.write(out, m_params.readTimeoutMs);
        if (!st.Ok()) {
            disconnect(false);
            return fromTransport(st);
        }
        for (const qsizetype i : sent) {
            Reply reply;
            if (TResult<> r = readFinalReply(reply, expected); !r.Ok())
                return r;
            take(i, reply);
        }
    }
    return {};
}

TResult<> Session::mdtmGrouped(const QStringList &names, std::vector<QDateTime> &times)
{
    times.assign(size_t(names.size()), QDateTime());
    return grouped(QStringLiteral("MDTM"), names, {213}, [&](qsizetype i, const Reply &reply) {
        if (reply.code == 213)
            if (const auto t = parseMdtm(reply.firstLine()))
                times[size_t(i)] = *t;
    });
}

TResult<> Session::setModTimesGrouped(const std::vector<std::pair<QString, QDateTime>> &files,
                                       std::vector<std::pair<qsizetype, QString>> *refused)
{
    const bool mfmt = hasFeature(QStringLiteral("MFMT"));
    const QString verb = mfmt ? QStringLiteral("MFMT") : QStringLiteral("MDTM");
    QStringList arguments;
    for (const auto &[name, utc] : files)
        arguments << formatMdtm(utc) + u' ' + name; // a name with a line break is not sent
    return grouped(verb, arguments, {213, 2}, [&](qsizetype i, const Reply &reply) {
        if (refused && !accepts(reply.code, {213, 2}))
            refused->emplace_back(i, verb + u' ' + arguments.at(i) + QStringLiteral(": ") + replyText(reply));
    });
}

TResult<> Session::setModTime(const QString &name, const QDateTime &utc)
{
    if (TResult<> r = checkName(name); !r.Ok())
        return r;
    const QString stamp = formatMdtm(utc);
    if (hasFeature(QStringLiteral("MFMT")))
        return command(QStringLiteral("MFMT"), stamp + u' ' + name, {213, 2});
    return command(QStringLiteral("MDTM"), stamp + u' ' + name, {213, 2});
}

TResult<qint64> Session::size(const QString &name)
{
    if (TResult<> r = command(QStringLiteral("SIZE"), name, {213}); !r.Ok())
        return r.Error();
    return m_lastReply.firstLine().trimmed().toLongLong();
}

TResult<> Session::openDataOnce(const QString &verb, const QString &argument, Socket &data, bool &handshakeFailed,
                             EarlyData *early)
{
    handshakeFailed = false;
    const int timeout = m_params.readTimeoutMs;
    const bool ipv6 = m_control.isIPv6();
    const bool extended = ipv6 || m_params.extendedDataPort;
    Listener listener;
    if (m_params.passive) {
        quint16 port = 0;
        bool have = false;
        if (extended) {
            TResult<> r = command(QStringLiteral("EPSV"), {}, {229});
            if (r.Ok()) {
                if (const auto p = parseEpsv(m_lastReply.firstLine())) {
                    port = *p;
                    have = true;
                }
            } else if (errorClass(r) != ecProtocol || ipv6) {
                return r;
            }
        }
        if (!have) {
            TResult<> r = command(QStringLiteral("PASV"), {}, {227});
            if (!r.Ok())
                return r;
            const auto hp = parsePasv(m_lastReply.firstLine());
            if (!hp)
                return ftpFailure(ecProtocol, QStringLiteral("Unexpected PASV reply: ") + replyText(m_lastReply), 227);
            port = hp->port;
        }
        // Always the control connection's peer: the address in a PASV reply may point elsewhere.
        const TResult<> st = data.connectTo(m_control.peerAddress(), port, m_params.connectTimeoutMs, ipv6 ? 6 : 4);
        if (!st.Ok())
            return ftpFailure(transportError(st) == teTimeout ? ecTimeout : ecConnection,
                                QStringLiteral("Cannot open the data connection: ") + st.Message(), 425);
    } else {
        const TResult<> st = listener.listenOn(m_control.localAddress(), ipv6);
        if (!st.Ok())
            return fromTransport(st);
        TResult<> r;
        if (extended) {
            r = command(QStringLiteral("EPRT"), formatEprtArgument(m_control.localAddress(), listener.port(), ipv6), {2});
        } else {
            QString a = m_control.localAddress();
            a.replace(u'.', u',');
            r = command(QStringLiteral("PORT"),
                        a + QStringLiteral(",%1,%2").arg(listener.port() / 256).arg(listener.port() % 256), {2});
        }
        if (!r.Ok())
            return r;
    }
    if (TResult<> r = send(verb, argument); !r.Ok())
        return r;
    if (early) {
        early->sent = 0;
        early->ended = false;
        // Only what the connection takes at once: a server that refuses reads none of it.
        if (m_params.passive && !(m_protectData && m_tlsContext) && early->size > 0) {
            early->sent = std::max<qsizetype>(0, data.writeSome(early->bytes, std::min(early->size, kMaxEarly)));
            early->ended = early->last && early->sent == early->size;
            if (early->ended)
                data.shutdownWrite();
        }
    }
    Reply prelim;
    if (TResult<> r = readReply(prelim); !r.Ok())
        return r;
    if (prelim.code / 100 != 1)
        return ftpFailure(ecProtocol, m_lastCommand + QStringLiteral(": ") + replyText(prelim), prelim.code);
    m_state = ssTransfer;
    m_transferStarted = true;
    if (!m_params.passive) {
        const TResult<> st = listener.accept(data, timeout, m_abort);
        if (!st.Ok())
            return ftpFailure(transportError(st) == teTimeout ? ecTimeout : ecConnection,
                                QStringLiteral("Cannot open the data connection: ") + st.Message(), 425);
    }
    if (m_protectData && m_tlsContext) {
        // TLS 1.3 tickets serve once: each data connection offers an unused one, oldest first.
        // A TLS 1.2 session may be offered again and again.
        SslSessionPtr session;
        if (m_resumeData) {
            collectTickets(m_control);
            if (m_dataVersion == dvUndecided) {
                // A server that gives no TLS 1.3 sessions would make every data connection a
                // full handshake (the certificate parsed, a key exchange on both sides); its
                // TLS 1.2 sessions resume.
                m_dataVersion = m_control.tlsVersion() >= TLS1_3_VERSION && m_tickets.empty() ? dvTls12 : dvAny;
                if (m_dataVersion == dvTls12)
                    logLine(QStringLiteral("Data connection: TLS 1.2, whose sessions resume (the server gives no TLS 1.3 sessions)"));
            }
            if (!m_tickets.empty()) {
                session = std::move(m_tickets.front());
                m_tickets.erase(m_tickets.begin());
                if (Ssl().SSL_SESSION_get_protocol_version(session.get()) < TLS1_3_VERSION)
                    m_tickets.push_back(SslSessionPtr(Ssl().SSL_SESSION_dup(session.get())));
            } else if (m_dataVersion != dvTls12) {
                session = m_control.session();
            }
        }
        const bool tls12 = m_resumeData && m_dataVersion == dvTls12;
        const TResult<> st = data.startTls(m_tlsContext->handle(), m_params.host, session.get(), timeout,
                                                 &m_controlPeer, tls12);
        if (!st.Ok()) {
            handshakeFailed = true;
            return ftpFailure(ecOther, QStringLiteral("Data connection: ") + st.Message(), 425);
        }
        if (tls12 && !data.extendedMasterSecret()) {
            // a session not bound to its handshake is not offered again
            data.takeTickets();
            m_tickets.clear();
            m_dataVersion = dvAny;
            logLine(QStringLiteral("Data connection: no extended master secret, TLS 1.2 sessions not resumed"));
        }
    }
    return {};
}

TResult<> Session::openData(const QString &verb, const QString &argument, Socket &data, EarlyData *early)
{
    // This command's own: a failure before the server took it (PASV, EPSV, PORT refused, no
    // data connection, the command refused) leaves it false whatever an earlier one did. The
    // retry after a failed handshake keeps what the first try began.
    m_transferStarted = false;
    bool handshakeFailed = false;
    TResult<> r = openDataOnce(verb, argument, data, handshakeFailed, early);
    if (r.Ok() || !handshakeFailed || !m_resumeData)
        return r;
    // Some servers fail a resumed data handshake: once more with a full one, and stay so.
    data.close();
    Reply ignored;
    (void)readReply(ignored, std::min(m_params.readTimeoutMs, 5000)); // the server's word on the failed handshake
    m_state = m_control.isOpen() ? ssLoggedIn : ssDisconnected;
    if (!m_control.isOpen())
        return r;
    m_resumeData = false;
    logLine(QStringLiteral("Data connection: TLS session resumption off"));
    return openDataOnce(verb, argument, data, handshakeFailed, early);
}

void Session::collectTickets(Socket &socket)
{
    for (SslSessionPtr &t : socket.takeTickets())
        if (Ssl().SSL_SESSION_is_resumable(t.get()))
            m_tickets.push_back(std::move(t));
    while (m_tickets.size() > 8)
        m_tickets.erase(m_tickets.begin());
}

TResult<> Session::finishData(Socket &data, const TResult<> &transfer, bool upload)
{
    collectTickets(data);
    const bool cancelled = errorClass(transfer) == ecCancelled;
    // An upload stays open until the final reply: by then the server has read it all.
    const bool closeLater = upload && transfer.Ok() && data.isOpen() && !data.isTls() && m_state == ssTransfer;
    if (cancelled && upload)
        data.abort(); // the server must not take the buffered rest for a whole file
    else if (!closeLater)
        data.close(transfer.Ok() ? 1000 : 0); // a TLS server drops a session left without close_notify
    if (m_state != ssTransfer)
        return transfer;
    Reply final;
    // Once the server has every byte it may still be busy with the file: the transfer's limit.
    // After a failure it may say nothing more: a short wait, then the line is dropped; the
    // reply to a cancel is waited for too, so that the connection serves the next command.
    if (cancelled)
        m_control.setCancel(nullptr);
    TResult<> r = readReply(final, transfer.Ok() ? std::max(dataTimeoutMs(), m_params.readTimeoutMs)
                                                 : std::min(m_params.readTimeoutMs, 1500));
    data.close();
    if (m_state == ssTransfer)
        m_state = ssLoggedIn;
    if (!transfer.Ok()) {
        if (!r.Ok() || errorClass(transfer) == ecTimeout)
            disconnect(false); // the reply sequence is out of step now
        return transfer;
    }
    if (!r.Ok())
        return r;
    if (final.code / 100 != 2)
        return ftpFailure(ecProtocol, m_dataCommand + QStringLiteral(": ") + replyText(final), final.code);
    return {};
}

TResult<> Session::drainUpload(Socket &data, const WaitFn &onWait)
{
    for (;;) {
        // a reply already read in full, or a line of it, ends the wait
        if (m_lines.hasLine())
            return {};
        const TResult<> r = data.drain(dataTimeoutMs(), m_control.fd(), onWait);
        if (!r.Ok()) {
            if (transportError(r) != teTimeout)
                return fromTransport(r);
            return ftpFailure(ecTimeout, filled(FailureTexts::UploadIdle, m_dataCommand, dataTimeoutMs()),
                              m_lastReply.code);
        }
        if (data.queuedBytes() == 0)
            return {};
        // The control connection has something: a reply before the server took all, or
        // TLS housekeeping. Read what is there (a short wait for the rest of a record).
        QByteArray chunk;
        const TResult<> st = m_control.read(chunk, 100);
        if (!st.Ok() && transportError(st) != teTimeout) {
            disconnect(false);
            return fromTransport(st);
        }
        m_lines.feed(chunk);
    }
}

TResult<std::vector<ListEntry>> Session::list(const ProgressFn &progress)
{
    const bool mlsd = m_params.useMlsd && hasFeature(QStringLiteral("MLST"));
    // Plain LIST hides dot files on many servers; "-a" asks for them where it is understood.
    const bool all = !mlsd && m_listAll;
    TResult<std::vector<ListEntry>> r = listWith(mlsd, all, progress);
    if (r.Ok() && all && r.Value().empty()) {
        // A server that takes "-a" for a name lists nothing: plain LIST tells.
        TResult<std::vector<ListEntry>> plain = listWith(false, false, progress);
        if (plain.Ok() && !plain.Value().empty()) {
            m_listAll = false;
            logLine(QStringLiteral("LIST -a lists nothing: plain LIST from now on"));
            return plain;
        }
    }
    return r;
}

TResult<std::vector<ListEntry>> Session::listWith(bool mlsd, bool all, const ProgressFn &progress)
{
    Socket data;
    // a cancel ends a long listing at once
    const CancelScope controlCancel(m_control, m_abort);
    data.setCancel(m_abort);
    const QString verb = mlsd ? QStringLiteral("MLSD") : QStringLiteral("LIST");
    m_dataCommand = all ? verb + QStringLiteral(" -a") : verb;
    TResult<> r = openData(verb, all ? QStringLiteral("-a") : QString(), data);
    if (!r.Ok() && all && errorClass(r) == ecProtocol && r.Code() >= 450 && r.Code() != 425 && r.Code() != 426
        && m_state != ssDisconnected) {
        (void)finishData(data, r); // the refusal is the answer: plain LIST next
        m_listAll = false;
        logLine(QStringLiteral("LIST -a refused: plain LIST from now on"));
        data.close();
        m_dataCommand = verb;
        r = openData(QStringLiteral("LIST"), {}, data);
    }
    if (!r.Ok())
        return finishData(data, r).Error();
    QByteArray raw;
    TResult<> transfer;
    for (;;) {
        const qsizetype before = raw.size();
        const TResult<> st = data.read(raw, dataTimeoutMs());
        if (transportError(st) == teClosed)
            break;
        if (!st.Ok()) {
            transfer = transportError(st) == teTimeout
                           ? ftpFailure(ecTimeout, filled(FailureTexts::DownloadIdle, m_dataCommand, dataTimeoutMs()),
                                        m_lastReply.code)
                           : fromTransport(st);
            break;
        }
        if (raw.size() > kMaxListing) {
            transfer = ftpFailure(ecProtocol, QStringLiteral("The folder listing is too long"));
            data.abort();
            break;
        }
        if (progress && raw.size() / kBlock != before / kBlock)
            progress(raw.size());
    }
    if (TResult<> done = finishData(data, transfer); !done.Ok())
        return done.Error();
    std::vector<ListEntry> entries;
    LineAssembler lines;
    lines.feed(raw);
    lines.feed("\n");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    while (const auto line = lines.takeLine()) {
        QString text = decodeServerText(*line, m_utf8);
        // a name of another encoding: its kept bytes pass the parsers in a form they can read
        const bool raw = holdsRawBytes(text);
        if (raw)
            text = rawBytesAsPrivateUse(text, true);
        auto e = mlsd ? parseMlsdLine(text) : parseListLine(text, now);
        if (e && raw)
            e->name = rawBytesAsPrivateUse(e->name, false);
        // "LIST -a" shows the folder itself and its parent too
        if (e && e->name != u"." && e->name != u"..")
            entries.push_back(*e);
    }
    return entries;
}

TResult<> Session::store(QIODevice &source, const QString &name, bool append, const ProgressFn &progress)
{
    m_transferStarted = false;
    if (TResult<> r = checkName(name); !r.Ok())
        return r;
    QByteArray buffer(kBlock, Qt::Uninitialized);
    // The first block is read before the command, so that it can follow the command at once.
    qint64 n = source.read(buffer.data(), buffer.size());
    if (n < 0)
        return ftpFailure(ecOther, QStringLiteral("Cannot read the source: ") + source.errorString());
    EarlyData early{buffer.constData(), n, n < buffer.size() && !source.isSequential() && source.atEnd()};
    Socket data;
    // Every wait of the transfer, on both connections, ends at once at a cancel.
    const CancelScope controlCancel(m_control, m_abort);
    data.setCancel(m_abort);
    const QString verb = append ? QStringLiteral("APPE") : QStringLiteral("STOR");
    m_dataCommand = verb + u' ' + name;
    TResult<> r = openData(verb, name, data, &early);
    if (!r.Ok())
        return finishData(data, r, true);
    qint64 done = 0;     // handed to the data connection
    qint64 reported = 0; // taken by the server, as last reported
    // What the server has taken: the bytes handed over less those still queued.
    const auto report = [&](qint64 handed) {
        const qint64 taken = std::max<qint64>(0, handed - data.queuedBytes());
        if (progress && taken > reported) {
            reported = taken;
            progress(taken);
        }
    };
    qsizetype offset = early.sent;
    const WaitFn whileWaiting = [&](qsizetype handed) { report(done + offset + handed); };
    TResult<> transfer;
    for (;;) {
        if (m_abort && m_abort->raised()) {
            transfer = ftpFailure(ecCancelled, QStringLiteral("Transfer cancelled"));
            break;
        }
        if (n == 0)
            break;
        const TResult<> st = data.write(buffer.constData() + offset, n - offset, dataTimeoutMs(), whileWaiting);
        if (!st.Ok()) {
            transfer = transportError(st) == teTimeout
                           ? ftpFailure(ecTimeout, filled(FailureTexts::UploadIdle, m_dataCommand, dataTimeoutMs()),
                                        m_lastReply.code)
                           : fromTransport(st);
            break;
        }
        done += n;
        report(done);
        offset = 0;
        n = source.read(buffer.data(), buffer.size());
        if (n < 0) {
            transfer = ftpFailure(ecOther, QStringLiteral("Cannot read the source: ") + source.errorString());
            break;
        }
    }
    if (transfer.Ok()) {
        // The server takes the rest at its own pace: the wait for its reply starts only when it
        // has every byte, and it fails only when nothing moved for the idle limit.
        if (!early.ended)
            data.endWriting(dataTimeoutMs());
        transfer = drainUpload(data, [&](qsizetype) { report(done); });
        if (transfer.Ok() && data.isTls())
            data.finishWriting(dataTimeoutMs());
        if (transfer.Ok())
            report(done);
    }
    return finishData(data, transfer, true);
}

TResult<> Session::retrieve(const QString &name, QIODevice &dest, const ProgressFn &progress)
{
    Socket data;
    const CancelScope controlCancel(m_control, m_abort);
    data.setCancel(m_abort);
    m_dataCommand = QStringLiteral("RETR ") + name;
    TResult<> r = openData(QStringLiteral("RETR"), name, data);
    if (!r.Ok())
        return finishData(data, r);
    qint64 done = 0;
    qint64 reported = 0;
    TResult<> transfer;
    QByteArray chunk;
    for (;;) {
        if (m_abort && m_abort->raised()) {
            transfer = ftpFailure(ecCancelled, QStringLiteral("Transfer cancelled"));
            break;
        }
        chunk.clear();
        const TResult<> st = data.read(chunk, dataTimeoutMs());
        if (transportError(st) == teClosed)
            break;
        if (!st.Ok()) {
            transfer = transportError(st) == teTimeout
                           ? ftpFailure(ecTimeout, filled(FailureTexts::DownloadIdle, m_dataCommand, dataTimeoutMs()),
                                        m_lastReply.code)
                           : fromTransport(st);
            break;
        }
        if (dest.write(chunk) != chunk.size()) {
            transfer = ftpFailure(ecOther, QStringLiteral("Cannot write the download: ") + dest.errorString());
            break;
        }
        done += chunk.size();
        // one report per block of the upload's size, not per network read
        if (progress && done - reported >= kBlock) {
            progress(done);
            reported = done;
        }
    }
    if (progress && transfer.Ok() && done != reported)
        progress(done);
    return finishData(data, transfer);
}

} // namespace Ftp
