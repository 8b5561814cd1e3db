// Connecting: the session's parameters, the certificate check, connecting and reconnecting.
#include "publishing/FtpUtils.h"

#include "foundation/GnuGetText.h"

#include <QDateTime>

using namespace Ftp;

namespace {

QString normalFingerprint(const QString &f)
{
    QString s = f.toUpper();
    s.remove(u':');
    s.remove(u' ');
    return s;
}

} // namespace

bool TExtFtp::Connected() const { return m_session->isConnected() && m_session->state() >= Session::ssLoggedIn; }

void TExtFtp::Disconnect()
{
    m_session->disconnect(true);
}

ConnectParams TExtFtp::connectParams() const
{
    ConnectParams p;
    p.host = Host;
    p.port = static_cast<quint16>(Port);
    p.user = Username;
    p.password = Password;
    p.tls = static_cast<TTlsMode>(m_tlsMode);
    p.passive = Passive;
    p.ipv6 = m_useIPv6;
    p.extendedDataPort = UseExts;
    p.useHost = UseHOST;
    p.useMlsd = UseMLIS;
    p.keepAlive = false;
    p.connectTimeoutMs = ConnectTimeout > 0 ? ConnectTimeout : 15000;
    p.readTimeoutMs = ReadTimeout > 0 ? ReadTimeout : 30000;
    p.transferTimeoutMs = std::max(TransferTimeout, 0);
    p.proxy.type = static_cast<TProxyType>(ProxySettings.Mode);
    p.proxy.host = ProxySettings.Server;
    p.proxy.port = static_cast<quint16>(ProxySettings.Port > 0 ? ProxySettings.Port : 21);
    p.proxy.user = ProxySettings.Username;
    p.proxy.password = ProxySettings.Password;
    return p;
}

bool TExtFtp::checkCertificate(const CertFacts &f)
{
    m_fingerPrint = f.fingerprint;
    m_certInfo.Init();
    m_certInfo.Fingerprint = f.fingerprint;
    m_certInfo.Server = ServerName();
    m_certInfo.Version = f.version;
    bool ok = false;
    const QString serial = QString(f.serialHex).remove(u':');
    const uint serialValue = serial.toUInt(&ok, 16);
    m_certInfo.SerialNumber = ok && serialValue <= uint(INT_MAX) ? int(serialValue) : 0;
    m_certInfo.Issuer = f.issuer;
    m_certInfo.Subject = f.subject;
    m_certInfo.ValidUntil = QDateTimeToDateTime(f.validUntil.toLocalTime());
    m_certInfo.ValidFrom = QDateTimeToDateTime(f.validFrom.toLocalTime());
    m_certInfo.Host = Host;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    m_certInfo.Expired = f.validUntil.isValid() && f.validUntil < now;
    m_certInfo.NotYetValid = f.validFrom.isValid() && f.validFrom > now;
    m_certInfo.ChainVerified = f.chainVerified;
    m_certInfo.NameMatches = f.nameMatches;
    m_certInfo.VerifyError = f.verifyError;
    const auto same = [&f](const QString &other) {
        return !other.isEmpty() && normalFingerprint(other) == normalFingerprint(f.fingerprint);
    };
    m_certInfo.Changed = !KnownFingerprint.isEmpty() && !same(KnownFingerprint);

    const bool accepted = same(m_acceptedFingerprint) || same(KnownFingerprint);
    bool trusted = false;
    if (VerifyPeerMode == 2) {
        trusted = !PeerFingerprint.isEmpty() && normalFingerprint(PeerFingerprint) == normalFingerprint(f.fingerprint);
    } else {
        if (VerifyPeerMode == 0)
            trusted = (f.chainVerified && f.nameMatches) || accepted;
        if (!trusted && !accepted && OnConfirmCert && m_verifyConnection) {
            trusted = OnConfirmCert(m_certInfo);
            m_certConfirmed = trusted;
        }
        trusted = trusted || accepted;
    }
    if (trusted)
        m_acceptedFingerprint = f.fingerprint;
    return trusted;
}

void TExtFtp::pause(int ms)
{
    // a cancel ends the pause before the next attempt at once
    m_abort.wait(ms);
}

bool TExtFtp::DoConnect(int NRepeat, bool Verify)
{
    m_idError.clear();
    m_lastFailure.clear();
    logLine(TryFormat(_("Connection to FTP server: %s:%u"), Host, unsigned(Port)));
    bool keyChanged;
    {
        const std::lock_guard lock(m_keyMutex);
        keyChanged = m_keyPasswordChanged;
    }
    if (keyChanged) {
        m_session->disconnect(false);
        const std::lock_guard lock(m_tlsMutex);
        setUpTls();
    } else {
        CanUseTls();
    }
    // a key file the stored password does not open: the event answers, at a first connection only
    if (Verify && OnSSLPassword && m_tlsMode != tlsNone) {
        QString pwd;
        bool ask;
        {
            const std::lock_guard lock(m_keyMutex);
            ask = m_keyState == ckNeedsPassword || m_keyState == ckWrongPassword;
            pwd = m_certPwd;
        }
        if (ask) {
            OnSSLPassword(pwd);
            SetKeyPassword(pwd);
            pwd.fill(u'\0');
            m_session->disconnect(false);
            const std::lock_guard lock(m_tlsMutex);
            setUpTls();
        }
    }
    const QString keyProblem = m_tlsMode != tlsNone ? ClientKeyProblem() : QString();
    if (!keyProblem.isEmpty())
        logLine(keyProblem);
    m_validListing = false;
    m_verifyConnection = Verify;
    // What was learned of another server does not hold for this one.
    const QString server = Host + u':' + QString::number(Port);
    if (server != m_groupedFor) {
        m_groupedFor = server;
        m_groupedMdtm = true;
    }
    // The run's encoding for every name, from the first command on.
    m_session->setUtf8(m_encoding == feUtf8);
    if (Verify)
        m_certConfirmed = false;
    bool ok = false;
    const int attempts = std::clamp(NRepeat, 1, 10);
    for (int i = 0; i < attempts && !ok; ++i) {
        const TResult<> r = m_session->connect(connectParams());
        ok = r.Ok();
        if (!ok) {
            storeError(r);
            // a refused certificate ends the attempts at once
            if (r.Message() == QLatin1String("Error verifying server certificate")) {
                m_idError.clear();
                SetIndyError(_("Error verifying server certificate"));
                m_lastFailure = m_idError;
                break;
            }
            if (i + 1 < attempts) {
                pause(200);
                m_session->disconnect(false);
            }
        }
    }
    m_verifyConnection = false;
    if (!ok) {
        // a server that wants the client certificate fails in the handshake: say why it was missing
        if (!keyProblem.isEmpty() && m_idError != _("Error verifying server certificate")) {
            const QString cause = m_idError;
            m_idError.clear();
            SetIndyError(cause.isEmpty() ? keyProblem : keyProblem + QStringLiteral(" (") + cause + u')');
            m_lastFailure = m_idError;
        }
        logError();
        return false;
    }
    if (!m_session->tlsRefusal().isEmpty()) {
        // said once for each connection that stays in the clear
        const QString notice = TryFormat(_("The server refused TLS (%s): this connection is not encrypted"),
                                         m_session->tlsRefusal());
        logLine(notice);
        if (OnNotice)
            OnNotice(notice);
    }
    m_utf8Feature = m_session->hasFeature(QStringLiteral("UTF8"));
    // Every name goes in the one encoding the client was given, UTF-8 unless told otherwise,
    // whatever the server lists; a server that offers UTF8 is told so (a refusal changes
    // nothing: the names are UTF-8 all the same).
    if (ForceUtf8)
        ForceEncoding(feUtf8, UseOpts);
    else if (m_encoding == feUtf8 && m_utf8Feature)
        (void)m_session->command(QStringLiteral("OPTS"), QStringLiteral("UTF8 ON"), {2, 5});
    m_session->setKeepAlive(false);
    if (!ReadCurrentDir(m_dir))
        return false;
    if (Verify) {
        // a first connection starts in the login folder: nothing of an earlier run's walk
        m_currentDir = m_dir;
        m_dCount = 0;
    }
    return true;
}

bool TExtFtp::ReConnect(const QString &Dir, bool Check, bool UpdateList)
{
    if (Check && Connected())
        return true;
    m_session->disconnect(false);
    if (!DoConnect(3, false))
        return false;
    // back to the folder of the work; an upload must never land elsewhere
    if (!ChangeToDir(Dir))
        return false;
    if (UpdateList)
        GetFileList();
    return true;
}

