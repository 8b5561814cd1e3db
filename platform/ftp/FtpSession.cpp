#include "platform/ftp/FtpSession.h"

#include <QDeadlineTimer>
#include <QTimeZone>

#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>

namespace Ftp {

namespace {
constexpr int kBlock = 256 * 1024;
constexpr qsizetype kMaxEarly = 64 * 1024;
constexpr int kKeepIdleMs = 30000;
constexpr int kKeepIntervalMs = 10000;
constexpr qsizetype kMaxReplyLine = 16 * 1024;
constexpr qsizetype kMaxListing = 256 * 1024 * 1024;
constexpr int kMaxPreliminary = 4;
constexpr int kMaxGroup = 128;
constexpr qsizetype kMaxGroupBytes = 8 * 1024;

QString replyText(const Reply &r) { return QString::number(r.code) + u' ' + r.firstLine(); }
} // namespace

Session::Session() = default;
Session::~Session() { disconnect(false); }

void Session::logLine(const QString &line) const
{
    if (m_log)
        m_log(line);
}

Result Session::fromTransport(const TransportStatus &st) const
{
    switch (st.error) {
    case teNone: return {};
    case teTimeout: return Result::fail(ecTimeout, st.message, m_lastReply.code);
    case teClosed:
    case teReset:
    case teSocket: return Result::fail(ecConnection, st.message, m_lastReply.code);
    case teCancelled:
    case teTls: break;
    }
    return Result::fail(ecOther, st.message, m_lastReply.code);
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

Result Session::send(const QString &verb, const QString &argument)
{
    const auto bytes = formatCommand(verb, argument, m_utf8);
    if (!bytes)
        return Result::fail(ecOther, QStringLiteral("Name holds a line break or NUL and is not sent"));
    if (!m_control.isOpen())
        return Result::fail(ecConnection, QStringLiteral("Not connected"));
    logLine(QStringLiteral("> ") + maskForLog(verb, argument));
    const TransportStatus st = m_control.write(*bytes, m_params.readTimeoutMs);
    if (!st.ok()) {
        disconnect(false);
        return fromTransport(st);
    }
    return {};
}

Result Session::readReply(Reply &reply, int timeoutMs)
{
    if (timeoutMs < 0)
        timeoutMs = m_params.readTimeoutMs;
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
                return Result::fail(ecProtocol, QStringLiteral("The server's reply is too long"));
            }
            if (r) {
                reply = *r;
                m_lastReply = reply;
                if (reply.code == 0) {
                    disconnect(false);
                    return Result::fail(ecProtocol, QStringLiteral("Invalid reply: ") + reply.firstLine());
                }
                if (reply.code == 421) {
                    // service closing: the server hangs up after this reply
                    disconnect(false);
                    return Result::fail(ecConnection, replyText(reply), 421);
                }
                return {};
            }
        }
        // Every complete line is taken by now: what is left is the open line.
        if (m_lines.partialSize() > kMaxReplyLine) {
            disconnect(false);
            m_lines = {};
            return Result::fail(ecProtocol, QStringLiteral("The server's reply line is too long"));
        }
        const int left = timeoutMs > 0 ? int(std::max<qint64>(deadline.remainingTime(), 0)) : timeoutMs;
        if (timeoutMs > 0 && left == 0) {
            disconnect(false);
            return fromTransport(TransportStatus::fail(teTimeout, QStringLiteral("Read timed out")));
        }
        QByteArray chunk;
        const TransportStatus st = m_control.read(chunk, left);
        if (!st.ok()) {
            disconnect(false);
            return fromTransport(st);
        }
        m_lines.feed(chunk);
    }
}

Result Session::command(const QString &verb, const QString &argument, std::initializer_list<int> expected)
{
    if (m_state == ssDisconnected)
        return Result::fail(ecConnection, QStringLiteral("Not connected"));
    Result r = send(verb, argument);
    if (!r.ok())
        return r;
    Reply reply;
    r = readFinalReply(reply, expected);
    if (!r.ok())
        return r;
    if (!accepts(reply.code, expected))
        return Result::fail(ecProtocol, replyText(reply), reply.code);
    return Result{ecNone, reply.code, {}};
}

Result Session::readFinalReply(Reply &reply, std::initializer_list<int> expected)
{
    Result r = readReply(reply);
    // A 1yz to a command that opens no data connection: the real answer follows. Read past
    // it so the replies stay in step; a server that keeps sending them is dropped.
    for (int skipped = 0; r.ok() && reply.code / 100 == 1 && !accepts(reply.code, expected); ++skipped) {
        if (skipped == kMaxPreliminary) {
            disconnect(false);
            return Result::fail(ecProtocol, QStringLiteral("Unexpected reply: ") + replyText(reply), reply.code);
        }
        r = readReply(reply);
    }
    return r;
}

Result Session::secureControl()
{
    if (!m_tlsContext)
        return Result::fail(ecOther, QStringLiteral("TLS is not available"));
    const TransportStatus st = m_control.startTls(m_tlsContext->handle(), m_params.host, nullptr, m_params.readTimeoutMs);
    if (!st.ok()) {
        disconnect(false);
        return Result::fail(ecOther, st.message);
    }
    m_cert = m_control.peerCertificate(m_params.host);
    m_controlPeer = m_control.peer();
    logLine(QStringLiteral("TLS connection: ") + m_cert.subject + QStringLiteral(", SHA-256 ") + m_cert.fingerprint);
    if (m_certCheck && !m_certCheck(m_cert)) {
        disconnect(false);
        return Result::fail(ecOther, QStringLiteral("Error verifying server certificate"));
    }
    return {};
}

Result Session::connect(const ConnectParams &params)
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
    m_utf8 = false;
    m_lines = {};
    m_replies.reset();
    m_lastReply = {};

    const bool viaProxy = params.proxy.type != ptNone && !params.proxy.host.isEmpty();
    const QString host = viaProxy ? params.proxy.host : params.host;
    const quint16 port = viaProxy ? params.proxy.port : params.port;
    // The trusted certificates are read before the server is reached, not while it waits.
    if (params.tls != tlsNone && m_tlsContext)
        m_tlsContext->handle();
    TransportStatus st = m_control.connectTo(host, port, params.connectTimeoutMs, params.ipv6 ? 6 : 0);
    if (!st.ok())
        return fromTransport(st);
    m_state = ssGreeted;
    if (params.keepAlive)
        m_control.setKeepAlive(true, kKeepIdleMs, kKeepIntervalMs);

    if (params.tls == tlsImplicit) {
        if (Result r = secureControl(); !r.ok())
            return r;
    }
    Reply greeting;
    if (Result r = readReply(greeting); !r.ok())
        return r;
    if (greeting.code != 220) {
        disconnect(false);
        return Result::fail(ecProtocol, replyText(greeting), greeting.code);
    }
    if (params.tls == tlsExplicit || params.tls == tlsRequired) {
        if (!m_tlsContext && params.tls == tlsRequired) {
            disconnect(false);
            return Result::fail(ecOther, QStringLiteral("TLS is required but not available"));
        }
        if (m_tlsContext) {
            Result r = command(QStringLiteral("AUTH"), QStringLiteral("TLS"), {234});
            if (r.ok()) {
                if (Result t = secureControl(); !t.ok())
                    return t;
            } else if (r.cls != ecProtocol || params.tls == tlsRequired) {
                // a server without TLS must not get the password in the clear
                disconnect(r.cls == ecProtocol);
                return params.tls == tlsRequired && r.cls == ecProtocol
                           ? Result::fail(ecProtocol, QStringLiteral("The server refused TLS: ") + r.message, r.code)
                           : r;
            }
        }
    }
    if (params.useHost && !viaProxy) {
        // HOST is optional; a server that does not know it says 500/502.
        Result r = command(QStringLiteral("HOST"), params.host, {2, 5});
        if (!r.ok())
            return r;
    }
    if (Result r = login(); !r.ok()) {
        if (r.cls == ecProtocol)
            disconnect(true);
        return r;
    }
    m_state = ssLoggedIn;
    if (m_control.isTls()) {
        // With TLS required, clear data connections are no fallback: the files and listings
        // would travel unprotected.
        const bool mustProtect = params.tls == tlsRequired || params.tls == tlsImplicit;
        Result r = command(QStringLiteral("PBSZ"), QStringLiteral("0"), {2});
        if (r.ok())
            r = command(QStringLiteral("PROT"), QStringLiteral("P"), {2});
        if (!r.ok() && (r.cls != ecProtocol || mustProtect)) {
            disconnect(r.cls == ecProtocol);
            return r.cls == ecProtocol
                       ? Result::fail(ecProtocol, QStringLiteral("The server refused to protect the data connections: ")
                                                      + replyText(m_lastReply), r.code)
                       : r;
        }
        m_protectData = r.ok();
    }
    {
        Result r = send(QStringLiteral("FEAT"), {});
        if (!r.ok())
            return r;
        Reply feat;
        if (r = readReply(feat); !r.ok())
            return r;
        if (feat.code == 211)
            m_features = parseFeat(feat.lines);
    }
    if (Result r = command(QStringLiteral("SYST"), {}, {2, 5}); !r.ok())
        return r;
    if (m_lastReply.code / 100 == 2)
        m_system = m_lastReply.firstLine();
    if (Result r = command(QStringLiteral("TYPE"), QStringLiteral("I"), {2}); !r.ok())
        return r;
    return {};
}

Result Session::loginStep(const QString &verb, const QString &arg, bool &done)
{
    Result r = command(verb, arg, {230, 202, 331, 332});
    if (!r.ok())
        return r;
    done = r.code == 230 || r.code == 202;
    return r;
}

Result Session::login()
{
    const ProxySettings &px = m_params.proxy;
    const QString &user = m_params.user;
    const QString &pass = m_params.password;
    const QString hostSpec = m_params.port == 21 ? m_params.host
                                                 : m_params.host + u':' + QString::number(m_params.port);
    bool done = false;
    // USER u [PASS p]: PASS only when the server asks for it
    auto userPass = [&](const QString &u, const QString &p) -> Result {
        done = false;
        Result r = loginStep(QStringLiteral("USER"), u, done);
        if (!r.ok() || done)
            return r;
        return loginStep(QStringLiteral("PASS"), p, done);
    };
    auto firewall = [&]() -> Result {
        if (px.user.isEmpty())
            return {};
        return userPass(px.user, px.password);
    };
    Result r;
    switch (px.type) {
    case ptNone:
        r = userPass(user, pass);
        break;
    case ptUserSite:
        r = userPass(user + u'@' + hostSpec, pass);
        break;
    case ptSite:
    case ptOpen:
        if (r = firewall(); !r.ok())
            return r;
        if (r = command(px.type == ptSite ? QStringLiteral("SITE") : QStringLiteral("OPEN"), hostSpec, {2, 3}); !r.ok())
            return r;
        r = userPass(user, pass);
        break;
    case ptUserPass:
        r = userPass(px.user.isEmpty() ? user + u'@' + hostSpec : user + u'@' + px.user + u'@' + hostSpec,
                     px.password.isEmpty() ? pass : pass + u'@' + px.password);
        break;
    case ptTransparent:
        if (r = firewall(); !r.ok())
            return r;
        r = userPass(user, pass);
        break;
    case ptUserHostFireWallID:
        r = userPass(px.user.isEmpty() ? user + u'@' + hostSpec : user + u'@' + hostSpec + u' ' + px.user, pass);
        if (r.ok() && !px.password.isEmpty() && (r.code == 332 || done)) {
            r = command(QStringLiteral("ACCT"), px.password, {2});
            done = r.ok();
        }
        break;
    }
    if (!r.ok())
        return r;
    if (!done)
        return Result::fail(ecProtocol, QStringLiteral("Login incomplete: ") + replyText(m_lastReply), m_lastReply.code);
    return {};
}

void Session::disconnect(bool sendQuit)
{
    if (m_control.isOpen() && sendQuit && m_state != ssDisconnected) {
        if (auto bytes = formatCommand(QStringLiteral("QUIT"), {}, false)) {
            logLine(QStringLiteral("> QUIT"));
            if (m_control.write(*bytes, 2000).ok()) {
                QByteArray ignored;
                m_control.read(ignored, 2000);
            }
        }
    }
    m_control.close(sendQuit ? 1000 : 0);
    m_state = ssDisconnected;
}

Result Session::pwd(QString &dir)
{
    Result r = command(QStringLiteral("PWD"), {}, {257});
    if (!r.ok())
        return r;
    const auto d = parsePwd(m_lastReply.firstLine());
    if (!d)
        return Result::fail(ecProtocol, QStringLiteral("Unexpected PWD reply: ") + replyText(m_lastReply), 257);
    dir = *d;
    return r;
}

Result Session::rename(const QString &from, const QString &to)
{
    if (!isSafeArgument(to))
        return Result::fail(ecOther, QStringLiteral("Name holds a line break or NUL and is not sent"));
    if (Result r = command(QStringLiteral("RNFR"), from, {350}); !r.ok())
        return r;
    return command(QStringLiteral("RNTO"), to, {2});
}

Result Session::mdtm(const QString &name, QDateTime &utc)
{
    Result r = command(QStringLiteral("MDTM"), name, {213});
    if (!r.ok())
        return r;
    const auto t = parseMdtm(m_lastReply.firstLine());
    if (!t)
        return Result::fail(ecProtocol, QStringLiteral("Unexpected MDTM reply: ") + replyText(m_lastReply), 213);
    utc = *t;
    return r;
}

Result Session::grouped(const QString &verb, const QStringList &arguments, std::initializer_list<int> expected,
                        const std::function<void(qsizetype, const Reply &)> &take)
{
    qsizetype next = 0;
    while (next < arguments.size()) {
        if (m_state == ssDisconnected || !m_control.isOpen())
            return Result::fail(ecConnection, QStringLiteral("Not connected"));
        // A group stays far below any socket buffer, so neither side waits on the other.
        QByteArray out;
        std::vector<qsizetype> sent;
        for (; next < arguments.size() && int(sent.size()) < kMaxGroup && out.size() < kMaxGroupBytes; ++next) {
            const auto bytes = formatCommand(verb, arguments.at(next), m_utf8);
            if (!bytes)
                continue; // a name with a line break is never sent
            logLine(QStringLiteral("> ") + maskForLog(verb, arguments.at(next)));
            out += *bytes;
            sent.push_back(next);
        }
        if (sent.empty())
            continue;
        const TransportStatus st = m_control.write(out, m_params.readTimeoutMs);
        if (!st.ok()) {
            disconnect(false);
            return fromTransport(st);
        }
        for (const qsizetype i : sent) {
            Reply reply;
            if (Result r = readFinalReply(reply, expected); !r.ok())
                return r;
            take(i, reply);
        }
    }
    return {};
}

Result Session::mdtmGrouped(const QStringList &names, std::vector<QDateTime> &times)
{
    times.assign(size_t(names.size()), QDateTime());
    return grouped(QStringLiteral("MDTM"), names, {213}, [&](qsizetype i, const Reply &reply) {
        if (reply.code == 213)
            if (const auto t = parseMdtm(reply.firstLine()))
                times[size_t(i)] = *t;
    });
}

Result Session::setModTimesGrouped(const std::vector<std::pair<QString, QDateTime>> &files)
{
    const bool mfmt = hasFeature(QStringLiteral("MFMT"));
    QStringList arguments;
    for (const auto &[name, utc] : files)
        arguments << formatMdtm(utc) + u' ' + name; // a name with a line break is not sent
    return grouped(mfmt ? QStringLiteral("MFMT") : QStringLiteral("MDTM"), arguments, {213, 2},
                   [](qsizetype, const Reply &) {});
}

Result Session::setModTime(const QString &name, const QDateTime &utc)
{
    if (!isSafeArgument(name))
        return Result::fail(ecOther, QStringLiteral("Name holds a line break or NUL and is not sent"));
    const QString stamp = formatMdtm(utc);
    if (hasFeature(QStringLiteral("MFMT")))
        return command(QStringLiteral("MFMT"), stamp + u' ' + name, {213, 2});
    return command(QStringLiteral("MDTM"), stamp + u' ' + name, {213, 2});
}

Result Session::size(const QString &name, qint64 &bytes)
{
    Result r = command(QStringLiteral("SIZE"), name, {213});
    if (r.ok())
        bytes = m_lastReply.firstLine().trimmed().toLongLong();
    return r;
}

Result Session::openDataOnce(const QString &verb, const QString &argument, Socket &data, bool &handshakeFailed,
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
            Result r = command(QStringLiteral("EPSV"), {}, {229});
            if (r.ok()) {
                if (const auto p = parseEpsv(m_lastReply.firstLine())) {
                    port = *p;
                    have = true;
                }
            } else if (r.cls != ecProtocol || ipv6) {
                return r;
            }
        }
        if (!have) {
            Result r = command(QStringLiteral("PASV"), {}, {227});
            if (!r.ok())
                return r;
            const auto hp = parsePasv(m_lastReply.firstLine());
            if (!hp)
                return Result::fail(ecProtocol, QStringLiteral("Unexpected PASV reply: ") + replyText(m_lastReply), 227);
            port = hp->port;
        }
        // Always the control connection's peer: the address in a PASV reply may point elsewhere.
        const TransportStatus st = data.connectTo(m_control.peerAddress(), port, m_params.connectTimeoutMs, ipv6 ? 6 : 4);
        if (!st.ok())
            return Result::fail(st.error == teTimeout ? ecTimeout : ecConnection,
                                QStringLiteral("Cannot open the data connection: ") + st.message, 425);
    } else {
        const TransportStatus st = listener.listenOn(m_control.localAddress(), ipv6);
        if (!st.ok())
            return fromTransport(st);
        Result r;
        if (extended) {
            r = command(QStringLiteral("EPRT"), formatEprtArgument(m_control.localAddress(), listener.port(), ipv6), {2});
        } else {
            QString a = m_control.localAddress();
            a.replace(u'.', u',');
            r = command(QStringLiteral("PORT"),
                        a + QStringLiteral(",%1,%2").arg(listener.port() / 256).arg(listener.port() % 256), {2});
        }
        if (!r.ok())
            return r;
    }
    m_transferStarted = false;
    if (Result r = send(verb, argument); !r.ok())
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
    if (Result r = readReply(prelim); !r.ok())
        return r;
    if (prelim.code / 100 != 1)
        return Result::fail(ecProtocol, replyText(prelim), prelim.code);
    m_state = ssTransfer;
    m_transferStarted = true;
    if (!m_params.passive) {
        const TransportStatus st = listener.accept(data, timeout);
        if (!st.ok())
            return Result::fail(st.error == teTimeout ? ecTimeout : ecConnection,
                                QStringLiteral("Cannot open the data connection: ") + st.message, 425);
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
                if (SSL_SESSION_get_protocol_version(session.get()) < TLS1_3_VERSION)
                    m_tickets.push_back(SslSessionPtr(SSL_SESSION_dup(session.get())));
            } else if (m_dataVersion != dvTls12) {
                session = m_control.session();
            }
        }
        const bool tls12 = m_resumeData && m_dataVersion == dvTls12;
        const TransportStatus st = data.startTls(m_tlsContext->handle(), m_params.host, session.get(), timeout,
                                                 &m_controlPeer, tls12);
        if (!st.ok()) {
            handshakeFailed = true;
            return Result::fail(ecOther, QStringLiteral("Data connection: ") + st.message, 425);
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

Result Session::openData(const QString &verb, const QString &argument, Socket &data, EarlyData *early)
{
    bool handshakeFailed = false;
    Result r = openDataOnce(verb, argument, data, handshakeFailed, early);
    if (r.ok() || !handshakeFailed || !m_resumeData)
        return r;
    // Some servers fail a resumed data handshake: once more with a full one, and stay so.
    data.close();
    Reply ignored;
    readReply(ignored, std::min(m_params.readTimeoutMs, 5000));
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
        if (SSL_SESSION_is_resumable(t.get()))
            m_tickets.push_back(std::move(t));
    while (m_tickets.size() > 8)
        m_tickets.erase(m_tickets.begin());
}

Result Session::finishData(Socket &data, const Result &transfer, bool replyFirst)
{
    collectTickets(data);
    // An upload stays open until the final reply: by then the server has read it all.
    const bool closeLater = replyFirst && transfer.ok() && data.isOpen() && !data.isTls() && m_state == ssTransfer;
    // A TLS server drops a session from its cache when the peer leaves without close_notify.
    if (!closeLater)
        data.close(transfer.ok() ? 1000 : 0);
    if (m_state != ssTransfer)
        return transfer;
    Reply final;
    // After a failure the server may say nothing more: a short wait, then the line is dropped.
    // An upload that sits whole in the socket buffers may be far from its reply: a cancel
    // meanwhile drops the line rather than wait for it.
    const std::atomic<bool> *cancel = replyFirst ? m_abort : nullptr;
    m_control.setCancelFlag(cancel);
    Result r = readReply(final, transfer.ok() ? m_params.readTimeoutMs : std::min(m_params.readTimeoutMs, 1500));
    m_control.setCancelFlag(nullptr);
    if (cancel && cancel->load())
        data.abort(); // the server must not take the buffered rest for a whole file
    else
        data.close();
    if (m_state == ssTransfer)
        m_state = ssLoggedIn;
    if (!transfer.ok()) {
        if (!r.ok() || transfer.cls == ecTimeout)
            disconnect(false); // the reply sequence is out of step now
        return transfer;
    }
    if (!r.ok())
        return r;
    if (final.code / 100 != 2)
        return Result::fail(ecProtocol, replyText(final), final.code);
    return Result{ecNone, final.code, {}};
}

Result Session::list(std::vector<ListEntry> &entries)
{
    const bool mlsd = m_params.useMlsd && hasFeature(QStringLiteral("MLST"));
    // Plain LIST hides dot files on many servers; "-a" asks for them where it is understood.
    const bool all = !mlsd && m_listAll;
    Result r = listWith(mlsd, all, entries);
    if (r.ok() && all && entries.empty()) {
        // A server that takes "-a" for a name lists nothing: plain LIST tells.
        std::vector<ListEntry> plain;
        if (listWith(false, false, plain).ok() && !plain.empty()) {
            m_listAll = false;
            logLine(QStringLiteral("LIST -a lists nothing: plain LIST from now on"));
            entries = std::move(plain);
        }
    }
    return r;
}

Result Session::listWith(bool mlsd, bool all, std::vector<ListEntry> &entries)
{
    entries.clear();
    Socket data;
    Result r = openData(mlsd ? QStringLiteral("MLSD") : QStringLiteral("LIST"), all ? QStringLiteral("-a") : QString(),
                        data);
    if (!r.ok() && all && r.cls == ecProtocol && r.code >= 450 && r.code != 425 && r.code != 426
        && m_state != ssDisconnected) {
        finishData(data, r);
        m_listAll = false;
        logLine(QStringLiteral("LIST -a refused: plain LIST from now on"));
        data.close();
        r = openData(QStringLiteral("LIST"), {}, data);
    }
    if (!r.ok())
        return finishData(data, r);
    QByteArray raw;
    Result transfer;
    for (;;) {
        const TransportStatus st = data.read(raw, m_params.readTimeoutMs);
        if (st.error == teClosed)
            break;
        if (!st.ok()) {
            transfer = fromTransport(st);
            break;
        }
        if (raw.size() > kMaxListing) {
            transfer = Result::fail(ecProtocol, QStringLiteral("The folder listing is too long"));
            data.abort();
            break;
        }
    }
    r = finishData(data, transfer);
    if (!r.ok())
        return r;
    entries.clear();
    LineAssembler lines;
    lines.feed(raw);
    lines.feed("\n");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    while (const auto line = lines.takeLine()) {
        const QString text = decodeServerText(*line, m_utf8);
        // "LIST -a" shows the folder itself and its parent too
        if (auto e = mlsd ? parseMlsdLine(text) : parseListLine(text, now); e && e->name != u"." && e->name != u"..")
            entries.push_back(*e);
    }
    return r;
}

Result Session::store(QIODevice &source, const QString &name, bool append, const ProgressFn &progress)
{
    if (!isSafeArgument(name))
        return Result::fail(ecOther, QStringLiteral("Name holds a line break or NUL and is not sent"));
    QByteArray buffer(kBlock, Qt::Uninitialized);
    // The first block is read before the command, so that it can follow the command at once.
    qint64 n = source.read(buffer.data(), buffer.size());
    if (n < 0)
        return Result::fail(ecOther, QStringLiteral("Cannot read the source: ") + source.errorString());
    EarlyData early{buffer.constData(), n, n < buffer.size() && !source.isSequential() && source.atEnd()};
    Socket data;
    Result r = openData(append ? QStringLiteral("APPE") : QStringLiteral("STOR"), name, data, &early);
    if (!r.ok())
        return finishData(data, r);
    qint64 done = 0;
    qsizetype offset = early.sent;
    Result transfer;
    for (;;) {
        if (m_abort && m_abort->load()) {
            transfer = Result::fail(ecOther, QStringLiteral("Transfer cancelled"));
            data.abort(); // the server must not take the buffered rest for a whole file
            break;
        }
        if (n == 0)
            break;
        const TransportStatus st = data.write(buffer.constData() + offset, n - offset, m_params.readTimeoutMs);
        if (!st.ok()) {
            transfer = fromTransport(st);
            break;
        }
        done += n;
        if (progress)
            progress(done);
        offset = 0;
        n = source.read(buffer.data(), buffer.size());
        if (n < 0) {
            transfer = Result::fail(ecOther, QStringLiteral("Cannot read the source: ") + source.errorString());
            break;
        }
    }
    if (transfer.ok()) {
        if (data.isTls())
            data.finishWriting(m_params.readTimeoutMs);
        else if (!early.ended)
            data.shutdownWrite();
    }
    return finishData(data, transfer, true);
}

Result Session::retrieve(const QString &name, QIODevice &dest, const ProgressFn &progress)
{
    Socket data;
    Result r = openData(QStringLiteral("RETR"), name, data);
    if (!r.ok())
        return finishData(data, r);
    qint64 done = 0;
    qint64 reported = 0;
    Result transfer;
    QByteArray chunk;
    for (;;) {
        if (m_abort && m_abort->load()) {
            transfer = Result::fail(ecOther, QStringLiteral("Transfer cancelled"));
            break;
        }
        chunk.clear();
        const TransportStatus st = data.read(chunk, m_params.readTimeoutMs);
        if (st.error == teClosed)
            break;
        if (!st.ok()) {
            transfer = fromTransport(st);
            break;
        }
        if (dest.write(chunk) != chunk.size()) {
            transfer = Result::fail(ecOther, QStringLiteral("Cannot write the download: ") + dest.errorString());
            break;
        }
        done += chunk.size();
        // one report per block of the upload's size, not per network read
        if (progress && done - reported >= kBlock) {
            progress(done);
            reported = done;
        }
    }
    if (progress && transfer.ok() && done != reported)
        progress(done);
    return finishData(data, transfer);
}

} // namespace Ftp

