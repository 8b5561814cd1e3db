#include "publishing/FtpUtils.h"

#include "foundation/GnuGetText.h"
#include "foundation/InitProg.h"
#include "foundation/LongWork.h"
#include "foundation/PathUtils.h"
#include "foundation/WinApiUtils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>

using namespace Ftp;

const TFtpReplies KeepAliveReplies[3] = {{"NOOP", 200}, {"PWD", 257}, {"SYST", 215}};

namespace {

const char *const kIndy = "Indy10";

// The values of `text` when it is `pattern` ("No reply to %s within %d s") filled in.
std::optional<Format::TFormatArgs> valuesOf(const char *pattern, const QString &text)
{
    QString re = QRegularExpression::escape(QString::fromLatin1(pattern));
    re.replace(QStringLiteral("%s"), QStringLiteral("(.*)")).replace(QStringLiteral("%d"), QStringLiteral("(\\d+)"));
    const QRegularExpressionMatch m = QRegularExpression(QLatin1Char('^') + re + QLatin1Char('$'),
                                                         QRegularExpression::DotMatchesEverythingOption)
                                          .match(text);
    if (!m.hasMatch())
        return std::nullopt;
    Format::TFormatArgs args;
    const QString p = QString::fromLatin1(pattern);
    for (int i = 1, at = 0; i <= m.lastCapturedIndex(); ++i) {
        at = int(p.indexOf(u'%', at)) + 1;
        if (p.at(at) == u'd')
            args << Format::TFormatArg(m.captured(i).toLongLong());
        else
            args << Format::TFormatArg(m.captured(i));
    }
    return args;
}

// Transport and session texts are English "Fixed text: detail"; the fixed part is a msgid
// of the FTP client's domain, the detail (reply text, system message) stays as it came.
// Texts with values ("No reply to STOR a within 60 s") are found by their pattern.
QString translateClientText(const QString &text)
{
    const QString domain = QString::fromLatin1(kIndy);
    const QString whole = GnuGetText::dgettext(domain, text);
    if (whole != text)
        return whole;
    for (const char *pattern : Ftp::FailureTexts::All)
        if (const auto values = valuesOf(pattern, text))
            return TryFormat(GnuGetText::dgettext(domain, QString::fromLatin1(pattern)), *values);
    const qsizetype colon = text.indexOf(QStringLiteral(": "));
    if (colon <= 0)
        return text;
    return GnuGetText::dgettext(domain, text.left(colon)) + text.mid(colon);
}

void processGuiEvents()
{
    TLongWork::ProcessEvents(); // nothing on a worker's thread
}

QString normalFingerprint(const QString &f)
{
    QString s = f.toUpper();
    s.remove(u':');
    s.remove(u' ');
    return s;
}

bool wildcardMatch(const QString &mask, const QString &name)
{
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(mask, QRegularExpression::UnanchoredWildcardConversion),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch() && re.match(name).capturedLength() == name.size();
}

} // namespace

// ---------------------------------------------------------------- small helpers

QString IncludeTrailingSlash(const QString &s)
{
    return s.isEmpty() || s.endsWith(u'/') ? s : s + u'/';
}

bool IsAbsoluteFtpPath(const QString &s) { return s.startsWith(u'/'); }

bool IsPlainFtpName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/')
           && !name.contains(u'\\') && !name.contains(QChar(0));
}

TDateTime QDateTimeToDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return 0;
    TDateTime result = 0;
    const QDate d = dt.date();
    const QTime t = dt.time();
    TryEncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec(), result);
    return result;
}

QDateTime DateTimeToQDateTime(TDateTime dt, Qt::TimeSpec spec)
{
    int y, mo, d, h, mi, s, ms;
    if (!DecodeDateTime(dt, y, mo, d, h, mi, s, ms))
        return {};
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), spec);
}

void TCerticateInfo::Init()
{
    Version = 0;
    SerialNumber = 0;
    Server.clear();
    Issuer.clear();
    Fingerprint.clear();
    Subject.clear();
    Host.clear();
    ValidFrom = 0;
    ChainVerified = false;
    NameMatches = false;
    Expired = false;
    NotYetValid = false;
    Changed = false;
    VerifyError.clear();
    ValidUntil = QDateTimeToDateTime(QDateTime::currentDateTime());
}

int TFtpNameList::IndexOf(const QString &name) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[i].name == name)
            return i;
    return -1;
}

void TFtpNameList::Add(const QString &name, std::unique_ptr<TFtpFileInfo> info)
{
    m_items.push_back({name, std::move(info)});
}

// ---------------------------------------------------------------- creation

TExtFtp::TExtFtp(const QString &Path, const QString &Root, const QString &Cert, const QString &Key,
                 const QString &Pwd, const QString &LogFolder)
    : m_session(std::make_unique<Session>())
{
    m_logFolder = LogFolder;
    m_logName = QDir(m_logFolder).filePath(QStringLiteral("FtpLog.txt"));
    // TLS is usable whenever OpenSSL gives a context; the root file is trusted beside the
    // system store when present, the client certificate is used when both of its files exist.
    const QString base = Path.isEmpty() || Path.endsWith(u'/') ? Path : Path + u'/';
    m_root = Root.isEmpty() ? QString() : base + Root;
    m_cert = Cert.isEmpty() ? QString() : base + Cert;
    m_key = Key.isEmpty() ? QString() : base + Key;
    m_certPwd = Pwd;
    setUpTls();
    m_session->setCancel(&m_abort);
    m_session->setLog([this](const QString &l) { logLine(l); });
    m_session->setCertificateCheck([this](const CertFacts &f) { return checkCertificate(f); });
    m_certInfo.Init();
}

TExtFtp::TExtFtp() : TExtFtp(QString(), QString(), QString(), QString(), QString()) {}

void TExtFtp::setUpTls()
{
    QByteArray pwd;
    {
        const std::lock_guard lock(m_keyMutex);
        pwd = m_certPwd.toUtf8();
        m_keyPasswordChanged = false;
    }
    QString error;
    TClientKeyState state = ckNone;
    m_session->setTlsContext(nullptr);
    m_tls = TlsContext::create(m_root, m_cert, m_key, pwd, &error, &state);
    pwd.fill(0);
    if (!m_tls && !m_cert.isEmpty())
        m_tls = TlsContext::create(m_root, {}, {}, {}, &error); // an unusable client key does not stop TLS
    m_session->setTlsContext(m_tls.get());
    const std::lock_guard lock(m_keyMutex);
    m_keyState = state;
}

void TExtFtp::SetKeyPassword(const QString &Pwd)
{
    // also the same password again: the key file may have been replaced
    const std::lock_guard lock(m_keyMutex);
    m_certPwd = Pwd;
    m_keyPasswordChanged = true;
}

QString TExtFtp::ClientKeyProblem() const
{
    int state;
    {
        const std::lock_guard lock(m_keyMutex);
        state = m_keyState;
    }
    switch (state) {
    case ckNeedsPassword:
        return TryFormat(_("The client certificate was not offered: the key file \"%s\" is protected by a "
                           "password, and none is set (Preferences, \"Client certificate password ..\")."),
                         m_key);
    case ckWrongPassword:
        return TryFormat(_("The client certificate was not offered: the password set for the key file \"%s\" "
                           "is wrong."),
                         m_key);
    case ckUnusable:
        return TryFormat(_("The client certificate was not offered: \"%s\" or its key file cannot be used."),
                         m_cert);
    default:
        return {};
    }
}

TExtFtp::~TExtFtp()
{
    m_session->disconnect(false);
    m_session->setLog({});
}

void TExtFtp::SetSecureTransfer(int value)
{
    if (!CanUseTls() || value <= 0)
        m_tlsMode = tlsNone;
    else if (value == 1)
        m_tlsMode = tlsExplicit;
    else if (value == 2)
        m_tlsMode = tlsRequired;
    else
        m_tlsMode = tlsImplicit;
}

void TExtFtp::SetParams(const TFtpParams &p)
{
    SetSecureTransfer(p.SecureMode);
    Host = p.Host;
    Port = p.Port;
    Passive = p.Passive;
    ForceUtf8 = p.ForceUtf8;
    UseKeepAlive = p.KeepAlive != 0;
    m_useIPv6 = p.UseIPv6;
    UseOpts = p.UseOpts;
    UseExts = p.UseExts;
    UseHOST = p.UseHost;
    Username = p.Username;
    VerifyPeerMode = p.CertVerify;
    PeerFingerprint = p.Fingerprint;
    SetWriteLogFile(p.WriteLog);
    CaseMode = p.CaseMode;
    UseQuotes = p.Quotes;
    ReplaceChars = p.InvalidChars;
    TimeOffset = p.UseTimeOffset ? p.TimeOffset : 0;
    ConnectTimeout = p.ConnTimeout;
    TransferTimeout = 0;
    ReadTimeout = p.ResponseTimeOut;
}

QString TExtFtp::ServerName() const
{
    const QString scheme = CanUseTls() ? QStringLiteral("ftps") : QStringLiteral("ftp");
    if (m_useIPv6)
        return scheme + QStringLiteral("://[") + Host + QStringLiteral("]:") + QString::number(Port);
    return scheme + QStringLiteral("://") + Host + u':' + QString::number(Port);
}

int TExtFtp::LastResponseCode() const { return m_session->lastReply().code; }

QString TExtFtp::LastResponseString() const
{
    const Reply &r = m_session->lastReply();
    QString s = QString::number(r.code);
    if (!r.firstLine().isEmpty())
        s += u' ' + r.firstLine();
    if (!m_idError.isEmpty() && !s.contains(m_idError, Qt::CaseInsensitive))
        s += QStringLiteral(" (") + m_idError + u')';
    return s;
}

QString TExtFtp::CapabilitiesString() const { return m_session->features().join(u','); }

QString TExtFtp::IndyError()
{
    QString s;
    if (!m_idError.isEmpty())
        s = _("Reported error: ") + m_idError;
    else
        s = _("Last FTP response: ") + LastResponseString();
    m_idError.clear();
    return s;
}

void TExtFtp::SetIndyError(const QString &text)
{
    if (!m_idError.isEmpty())
        return;
    QString s = text.trimmed();
    s.replace(QStringLiteral("\r\n"), GnuGetText::dgettext(QString::fromLatin1(kIndy), "<EOL>"));
    s.replace(u'\r', GnuGetText::dgettext(QString::fromLatin1(kIndy), "<CR>"));
    s.replace(u'\n', GnuGetText::dgettext(QString::fromLatin1(kIndy), "<LF>"));
    m_idError = s;
}

void TExtFtp::storeError(const TError &e)
{
    m_lastFailure = translateClientText(e.Message);
    SetIndyError(m_lastFailure);
}

QString TExtFtp::LastFailure() const { return m_lastFailure.isEmpty() ? m_idError : m_lastFailure; }

// ---------------------------------------------------------------- protocol log

void TExtFtp::SetLogFolder(const QString &folder)
{
    m_logFolder = folder;
    m_logName = QDir(folder).filePath(QStringLiteral("FtpLog.txt"));
}

void TExtFtp::SetWriteLogFile(bool on)
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    if (!on) {
        m_logFile.reset();
        return;
    }
    if (m_logFile)
        return;
    if (m_logFolder.isEmpty())
        SetLogFolder(GetAppDataFolder(QString(), true));
    // The protocol log grows line by line while connected: an append, not a whole-file write.
    auto f = std::make_unique<QFile>(m_logName);
    if (f->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) // appends, see above
        m_logFile = std::move(f);
}

void TExtFtp::logLine(const QString &line)
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    if (!m_logFile)
        return;
    // The session masks PASS and ACCT; the stored password never reaches a status line either.
    QString l = line;
    if (!Password.isEmpty() && l.contains(Password))
        l.replace(Password, QStringLiteral("***"));
    m_logFile->write((QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz ")) + l + u'\n')
                         .toUtf8());
    m_logFile->flush();
}

void TExtFtp::logReconnect()
{
    logLine(_("Trying to reconnect") + QStringLiteral(" - ") + m_idError);
}

void TExtFtp::logError()
{
    logLine(_("Reported error: ") + m_idError);
}

void TExtFtp::SetTempDir(const QString &dir)
{
    m_tmpDir = AddPathDelimiter(dir);
}

// ---------------------------------------------------------------- encoding

void TExtFtp::SetEncoding(TFtpEncoding value)
{
    if (value != m_encoding)
        ForceEncoding(value, UseOpts);
}

void TExtFtp::ForceEncoding(TFtpEncoding value, bool useOpts)
{
    if (value == feUtf8) {
        if (useOpts && m_session->isConnected()) {
            const TResult<> r = m_session->command(QStringLiteral("OPTS"), QStringLiteral("UTF8 ON"), {200, 220});
            if (errorClass(r) == ecProtocol)
                (void)m_session->command(QStringLiteral("OPTS"), QStringLiteral("UTF-8 NLST"), {2, 5}); // the older form; either may be refused
        }
        m_session->setUtf8(true);
    } else {
        if (useOpts && m_session->isConnected())
            (void)m_session->command(QStringLiteral("OPTS"), QStringLiteral("UTF8 OFF"), {2, 5}); // a refusal changes nothing here
        m_session->setUtf8(false);
    }
    m_encoding = value;
}

// ---------------------------------------------------------------- connecting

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
        setUpTls();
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
            setUpTls();
        }
    }
    const QString keyProblem = m_tlsMode != tlsNone ? ClientKeyProblem() : QString();
    if (!keyProblem.isEmpty())
        logLine(keyProblem);
    m_validListing = false;
    m_verifyConnection = Verify;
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
    m_utf8Feature = m_session->hasFeature(QStringLiteral("UTF8"));
    // after-login: a server offering UTF8 speaks it
    if (m_utf8Feature)
        m_session->setUtf8(true);
    m_encoding = m_session->utf8() ? feUtf8 : fe8Bit;
    if (ForceUtf8)
        ForceEncoding(feUtf8, UseOpts);
    else if (UseOpts && m_utf8Feature)
        (void)m_session->command(QStringLiteral("OPTS"), QStringLiteral("UTF8 ON"), {2, 5}); // the server speaks UTF-8 anyway
    m_session->setKeepAlive(false);
    return ReadCurrentDir(m_dir);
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

// ---------------------------------------------------------------- names

QString TExtFtp::ModifyName(const QString &FName) const
{
    return ChangeTextCase(EscapeChars(FName, ReplaceChars), CaseMode);
}

QString TExtFtp::RetrieveName(const QString &FName) const
{
    return ReplaceChars.isEmpty() ? FName : UnescapeChars(FName);
}

QString TExtFtp::MakeQuotedPath(const QString &s) const
{
    if (UseQuotes && s.contains(u' '))
        return u'"' + QString(s).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
    return s;
}

// ---------------------------------------------------------------- listings

bool TExtFtp::retryAllowed(int attempt, qint64 startMs) const
{
    return attempt < MaxAttempts && QDateTime::currentMSecsSinceEpoch() - startMs < MaxRetryMs;
}

bool TExtFtp::readListing(std::vector<ListEntry> &entries)
{
    if (m_validListing) {
        entries = m_listing;
        return true;
    }
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    bool ok = false;
    for (int attempt = 1;; ++attempt) {
        bool retry = false;
        if (Connected()) {
            auto r = m_session->list([this](qint64 bytes) {
                if (OnListing)
                    OnListing(bytes);
            });
            ok = r.Ok();
            if (ok) {
                m_listing = r.Value();
            } else {
                storeError(r);
                retry = errorClass(r) == ecTimeout || errorClass(r) == ecConnection;
            }
        } else {
            SetIndyError(_("FTP connection lost!"));
            retry = true;
        }
        if (ok || !retry || !retryAllowed(attempt, start))
            break;
        logReconnect();
        pause(200);
        if (!ReConnect(m_currentDir, false, false))
            break;
    }
    m_validListing = ok;
    if (ok)
        entries = m_listing;
    return ok;
}

static void entryTimes(const ListEntry &e, TDateTime &local, TDateTime &gmt)
{
    // MLSD times are UTC; LIST times are taken as UTC too (vsftpd's default).
    if (!e.modified.isValid()) {
        local = gmt = 0;
        return;
    }
    const QDateTime utc(e.modified.date(), e.modified.time(), Qt::UTC);
    gmt = QDateTimeToDateTime(utc);
    local = QDateTimeToDateTime(utc.toLocalTime());
}

bool TExtFtp::GetFileList(TFileList &list)
{
    std::vector<ListEntry> entries;
    if (!readListing(entries))
        return false;
    list.Clear();
    for (const ListEntry &e : entries) {
        if (e.isDir)
            continue;
        TDateTime local, gmt;
        entryTimes(e, local, gmt);
        auto info = std::make_unique<TFtpFileInfo>(e.name, e.size, local, gmt);
        info->FZoneKnown = e.modifiedIsUtc;
        info->FTimePrecision = e.timePrecision;
        list.Add(RetrieveName(e.name), std::move(info));
    }
    return true;
}

bool TExtFtp::GetDirList(TDirectoryList &list)
{
    std::vector<ListEntry> entries;
    if (!readListing(entries))
        return false;
    list.Clear();
    for (const ListEntry &e : entries) {
        if (!e.isDir || e.name == u"." || e.name == u"..")
            continue;
        TDateTime local, gmt;
        entryTimes(e, local, gmt);
        list.Add(RetrieveName(e.name), std::make_unique<TFtpFileInfo>(e.name, e.size, local, gmt));
    }
    return true;
}

bool TExtFtp::FtpFileExists(const QString &FName)
{
    GetFileList();
    return m_list.IndexOf(ModifyName(FName)) >= 0;
}

bool TExtFtp::FtpDirExists(const QString &DName)
{
    TDirectoryList dirs;
    GetDirList(dirs);
    return dirs.IndexOf(ModifyName(DName)) >= 0;
}

qint64 TExtFtp::GetSize(const TFileList &list, const QString &FName) const
{
    const int i = list.IndexOf(ModifyName(FName));
    return i < 0 ? 0 : list.Objects(i)->FSize;
}

// ---------------------------------------------------------------- time stamps

TDateTime TExtFtp::GetModTime(const QString &AFileName, bool AsGMT)
{
    const TResult<QDateTime> r = m_session->mdtm(AFileName);
    if (!r.Ok()) {
        if (errorClass(r) != ecProtocol)
            storeError(r);
        return 0;
    }
    const QDateTime utc = r.Value();
    // MDTM answers in UTC (RFC 3659) whatever the server's zone.
    return AsGMT ? QDateTimeToDateTime(utc) : QDateTimeToDateTime(utc.toLocalTime());
}

TDateTime TExtFtp::GetTimeStamp(const TFileList &list, const QString &FName, bool AsGMT)
{
    const int i = list.IndexOf(ModifyName(FName));
    if (i < 0)
        return 0;
    const TFtpFileInfo *info = list.Objects(i);
    const TDateTime t = AsGMT ? info->FModifiedDateGMT : info->FModifiedDate;
    const bool mlsd = UseMLIS && m_session->hasFeature(QStringLiteral("MLST"));
    if (m_session->features().isEmpty() || !mlsd || t < 1)
        return GetModTime(MakeQuotedPath(ModifyName(FName)), AsGMT);
    return t;
}

QHash<QString, TDateTime> TExtFtp::GetTimeStamps(const TFileList &list, const QStringList &FNames, bool AsGMT)
{
    QHash<QString, TDateTime> out;
    QStringList ask, askNames;
    const bool mlsd = UseMLIS && m_session->hasFeature(QStringLiteral("MLST"));
    for (const QString &name : FNames) {
        const int i = list.IndexOf(ModifyName(name));
        if (i < 0) {
            out.insert(name, 0);
            continue;
        }
        const TFtpFileInfo *info = list.Objects(i);
        const TDateTime t = AsGMT ? info->FModifiedDateGMT : info->FModifiedDate;
        if (!m_session->features().isEmpty() && mlsd && t >= 1) {
            out.insert(name, t);
            continue;
        }
        ask << MakeQuotedPath(ModifyName(name));
        askNames << name;
    }
    qsizetype done = 0;
    if (m_groupedMdtm && ask.size() > 1 && m_session->hasFeature(QStringLiteral("MDTM"))) {
        std::vector<QDateTime> times;
        const TResult<> r = m_session->mdtmGrouped(ask, times);
        for (; done < ask.size(); ++done) {
            const QDateTime &utc = times[size_t(done)];
            if (!utc.isValid() && !r.Ok())
                break;
            out.insert(askNames.at(done),
                       !utc.isValid() ? 0 : AsGMT ? QDateTimeToDateTime(utc) : QDateTimeToDateTime(utc.toLocalTime()));
        }
        if (!r.Ok())
            groupsAllowed(r.Error());
    }
    for (; done < ask.size(); ++done)
        out.insert(askNames.at(done), GetModTime(ask.at(done), AsGMT));
    return out;
}

int TExtFtp::ListedTimeDecides(const TFileList &list, const QString &FName, const QDateTime &utc, int skewSecs) const
{
    const int i = list.IndexOf(ModifyName(FName));
    if (i < 0 || !utc.isValid())
        return 0;
    const TFtpFileInfo *info = list.Objects(i);
    if (info->FZoneKnown || info->FModifiedDateGMT < 1)
        return 0;
    constexpr qint64 east = 14 * 3600; // the listed time may be this far ahead of UTC
    constexpr qint64 west = 12 * 3600; // or this far behind it
    const qint64 listed = DateTimeToQDateTime(info->FModifiedDateGMT, Qt::UTC).toSecsSinceEpoch();
    const qint64 limit = utc.toSecsSinceEpoch() - skewSecs;
    // the true time lies in [listed - east, listed + west + precision)
    if (listed - east >= limit)
        return 1;
    if (listed + west + info->FTimePrecision <= limit)
        return -1;
    return 0;
}

int TExtFtp::CheckTimeStamp(const QString &FName, TDateTime tm, int Delta, TDateTime &fdt, bool AsGMT)
{
    fdt = GetTimeStamp(FName, AsGMT);
    if (fdt <= 1)
        return 0;
    const double d = double(Delta) / 86400.0;
    if (fdt < tm - d)
        return 1;
    if (fdt > tm + d)
        return 3;
    return 2;
}

int TExtFtp::CheckTimeStamp(const QString &FName, TDateTime tm, int Delta, bool AsGMT)
{
    TDateTime fdt = 0;
    return CheckTimeStamp(FName, tm, Delta, fdt, AsGMT);
}

TFileTime TExtFtp::GetLocalFileTime(const TFileList &list, const QString &FName)
{
    return DateTimeToFileTime(GetTimeStamp(list, FName, false));
}

bool TExtFtp::SetTimeStamp(const QString &FName, TDateTime ATime, bool UseGMT)
{
    QDateTime utc;
    if (UseGMT) {
        utc = DateTimeToQDateTime(ATime, Qt::UTC);
    } else {
        utc = DateTimeToQDateTime(ATime + double(TimeOffset) / 1440.0, Qt::LocalTime).toUTC();
    }
    if (!utc.isValid())
        return false;
    const TResult<> r = m_session->setModTime(MakeQuotedPath(ModifyName(FName)), utc);
    storeError(r);
    return r.Ok();
}

bool TExtFtp::SetTimeStampFromFile(const QString &ASourceFile, const QString &FName, bool CheckTime)
{
    // The file's own UTC time: a local broken-down time is ambiguous in the hour that is
    // repeated when summer time ends.
    return SetTimeStampUtc(FName, QFileInfo(MakeLongPath(ASourceFile)).lastModified().toUTC(), CheckTime);
}

QDateTime TExtFtp::stampToSend(QDateTime utc, bool CheckTime) const
{
    if (!utc.isValid() || utc.toSecsSinceEpoch() <= 0)
        return {}; // an unknown time is not sent
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (CheckTime && utc > now.addDays(1))
        utc = now;
    return utc.addSecs(qint64(TimeOffset) * 60);
}

QList<QPair<QString, QString>> TExtFtp::SetTimeStampsUtc(const std::vector<std::pair<QString, QDateTime>> &files,
                                                         bool CheckTime)
{
    std::vector<std::pair<QString, QDateTime>> send;
    QStringList names; // as the caller named them, by the index of send
    for (const auto &[name, utc] : files) {
        const QDateTime t = stampToSend(utc, CheckTime);
        if (t.isValid()) {
            send.emplace_back(MakeQuotedPath(ModifyName(name)), t);
            names << name;
        }
    }
    QList<QPair<QString, QString>> failed;
    if (send.empty())
        return failed;
    const auto refusal = [this](const QString &text) {
        const QString cause = translateClientText(text);
        m_lastFailure = cause;
        SetIndyError(cause);
        return cause;
    };
    if (m_groupedMdtm && send.size() > 1 && m_session->hasFeature(QStringLiteral("MDTM"))) {
        std::vector<std::pair<qsizetype, QString>> refused;
        const TResult<> r = m_session->setModTimesGrouped(send, &refused);
        for (const auto &[i, text] : refused)
            failed.append({names.at(i), refusal(text)});
        if (r.Ok())
            return failed;
        if (!groupsAllowed(r.Error())) {
            // a broken connection: the times stay the server's
            failed.clear();
            for (const QString &name : std::as_const(names))
                failed.append({name, LastFailure()});
            return failed;
        }
        failed.clear();
    }
    for (qsizetype i = 0; i < qsizetype(send.size()); ++i) {
        const TResult<> r = m_session->setModTime(send[size_t(i)].first, send[size_t(i)].second);
        if (!r.Ok()) {
            storeError(r);
            failed.append({names.at(i), LastFailure()});
        }
    }
    return failed;
}

bool TExtFtp::groupsAllowed(const TError &e)
{
    storeError(e);
    if (errorClass(e) != ecTimeout)
        return true;
    // Replies that never came: this server takes one command at a time.
    m_groupedMdtm = false;
    logLine(QStringLiteral("One command at a time from now on"));
    ReConnect(m_currentDir, false, false);
    return false;
}

bool TExtFtp::SetTimeStampUtc(const QString &FName, QDateTime utc, bool CheckTime)
{
    utc = stampToSend(utc, CheckTime);
    if (!utc.isValid())
        return false;
    const TResult<> r = m_session->setModTime(MakeQuotedPath(ModifyName(FName)), utc);
    storeError(r);
    return r.Ok();
}

// ---------------------------------------------------------------- folders

bool TExtFtp::ReadCurrentDir(QString &Dir)
{
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const TResult<QString> r = m_session->pwd();
        if (r.Ok()) {
            Dir = RetrieveName(r.Value());
            return true;
        }
        storeError(r);
        pause(200);
        if (errorClass(r) != ecConnection)
            break;
    }
    return false;
}

QString TExtFtp::GetCurrentDir()
{
    QString d;
    if (ReadCurrentDir(d))
        return d;
    logReconnect();
    pause(200);
    if (ReConnect(m_currentDir, false, true) && ReadCurrentDir(d))
        return d;
    return QString();
}

TResult<> TExtFtp::FtpChangeDir(const QString &DName)
{
    m_validListing = false;
    QString name = ModifyName(DName);
    if (!m_dir.isEmpty() && name.startsWith(m_dir, Qt::CaseInsensitive))
        name = m_dir + name.mid(m_dir.size());
    return m_session->cwd(MakeQuotedPath(name));
}

bool TExtFtp::ChangeOneDirUp()
{
    m_validListing = false;
    const TResult<> r = m_session->cdup();
    storeError(r);
    m_changeDirResponse = QString::number(m_session->lastReply().code) + u' ' + m_session->lastReply().firstLine();
    m_currentDir = GetCurrentDir();
    return r.Ok();
}

bool TExtFtp::ChangeToDir(const QString &DName)
{
    if (DName.isEmpty())
        return true;
    TResult<> r = FtpChangeDir(DName);
    bool result = r.Ok();
    if (!r.Ok()) {
        storeError(r);
        if (errorClass(r) == ecConnection) {
            logReconnect();
            pause(200);
            if (!DoConnect(1, false))
                return false;
            // back to where we were, then to the folder; both must work
            if (!IsAbsoluteFtpPath(DName) && !m_currentDir.isEmpty() && !FtpChangeDir(m_currentDir).Ok())
                return false;
            r = FtpChangeDir(DName);
            result = r.Ok();
            storeError(r);
        }
    }
    m_changeDirResponse = QString::number(m_session->lastReply().code) + u' ' + m_session->lastReply().firstLine();
    if (!result)
        return false;
    const int code = m_session->lastReply().code;
    if (code == 250 || code == 200) {
        const QString line = m_session->lastReply().firstLine();
        QString dir;
        if (line.contains(u'"')) {
            QString rest = line.mid(line.indexOf(u'"'));
            dir = ReadNextQuotedString(rest, u' ', u'"');
        } else if (line.contains(u'/')) {
            dir = line.mid(line.indexOf(u'/'));
        }
        dir = dir.trimmed();
        // vsftpd says "Directory successfully changed." without a path
        if (!dir.isEmpty() && dir.startsWith(u'/'))
            m_currentDir = dir;
        else if (IsAbsoluteFtpPath(DName))
            m_currentDir = DName;
        else
            return ReadCurrentDir(m_currentDir);
    } else {
        logLine(_("Reported error: ") + QStringLiteral(" - ") + m_idError);
    }
    return true;
}

int TExtFtp::ChangeToNewDir(const QString &DName)
{
    return changeToNewDir(DName, true);
}

int TExtFtp::changeToNewDir(const QString &DName, bool tryEnter)
{
    if (DName.isEmpty())
        return 0;
    if (tryEnter && ChangeToDir(DName))
        return 0;
    const TResult<> r = m_session->mkd(MakeQuotedPath(ModifyName(DName)));
    m_idError.clear();
    const Reply reply = m_session->lastReply();
    m_changeDirResponse = QString::number(reply.code) + u' ' + reply.firstLine();
    if (!r.Ok()) {
        m_lastFailure = translateClientText(r.Message());
        SetIndyError(QString::number(reply.code) + u' ' + reply.firstLine());
        return ChangeToDir(DName) ? 1 : -1;
    }
    const QString line = reply.firstLine();
    QString path;
    const qsizetype last = line.lastIndexOf(u'"');
    if (last > 0)
        path = Ftp::parsePwd(line.left(last + 1)).value_or(QString());
    if (path.isEmpty() || path.contains(QChar(0xFFFD)) || !path.startsWith(m_currentDir, Qt::CaseInsensitive))
        path = DName;
    return ChangeToDir(path) ? 1 : -1;
}

bool TExtFtp::ForceDir(const QString &DName)
{
    m_dCount = 0;
    bool result = true;
    if (!DName.isEmpty()) {
        QString name = ModifyName(DName);
        const TResult<> entered = FtpChangeDir(name);
        // the whole path as one level ("site", "/site"): refused just now, so it is made at once
        const QString whole = QString(name).remove(QRegularExpression(QStringLiteral("^/+|/+$")));
        const bool oneLevel = errorClass(entered) == ecProtocol && !whole.isEmpty() && !whole.contains(u'/');
        if (entered.Ok()) {
            // a leading or trailing "/" is no level: "a/b/" counts 2, so ForceDirUp comes back
            QString levels = name;
            while (levels.endsWith(u'/'))
                levels.chop(1);
            m_dCount = CountSubStr(QStringLiteral("/"), levels.startsWith(u'/') ? levels.mid(1) : levels) + 1;
        } else {
            bool absolute = false;
            result = true;
            if (m_dir.size() >= 2 && name.startsWith(m_dir, Qt::CaseInsensitive)) {
                if (const TResult<> r = m_session->cwd(MakeQuotedPath(m_dir)); !r.Ok()) {
                    storeError(r);
                    result = false;
                } else {
                    name = name.mid(m_dir.size());
                    if (name.startsWith(u'/'))
                        name = name.mid(1);
                    absolute = true;
                }
            }
            if (result && !absolute) {
                QString first = ReadNextString(name, u'/');
                if (first.isEmpty()) {
                    absolute = true;
                    first = u'/' + ReadNextString(name, u'/');
                }
                if (first != u"/") {
                    result = changeToNewDir(first, !(oneLevel && name.isEmpty())) >= 0;
                    if (result)
                        ++m_dCount;
                } else {
                    result = ChangeToDir(first);
                }
            }
            while (result && !name.isEmpty()) {
                const QString part = ReadNextString(name, u'/');
                if (part.isEmpty())
                    continue;
                if (ChangeToNewDir(part) < 0)
                    result = false;
                else
                    ++m_dCount;
            }
            if (absolute)
                m_dCount = 0;
        }
    }
    m_currentDir = GetCurrentDir();
    return result;
}

bool TExtFtp::CreateDir(const QString &DName)
{
    m_validListing = false;
    const TResult<> r = m_session->mkd(MakeQuotedPath(ModifyName(DName)));
    if (!r.Ok()) {
        if (errorClass(r) != ecProtocol) {
            storeError(r);
            return false;
        }
        return ForceDir(DName);
    }
    return ChangeToDir(DName);
}

bool TExtFtp::ForceDirUp()
{
    m_validListing = false;
    for (int i = 0; i < m_dCount; ++i)
        if (const TResult<> r = m_session->cdup(); !r.Ok()) {
            storeError(r);
            return false;
        }
    m_dCount = 0;
    m_currentDir = GetCurrentDir();
    return true;
}

bool TExtFtp::SetRemoteDir(const QString &Dir)
{
    const bool r = ForceDir(Dir);
    m_validListing = false;
    return r;
}

bool TExtFtp::DeleteDir(const QString &DName)
{
    m_validListing = false;
    const TResult<> r = m_session->rmd(MakeQuotedPath(ModifyName(DName)));
    storeError(r);
    return r.Ok();
}

bool TExtFtp::DeleteEmptyDirs(const QString &DName, bool DelRoot, int &DCount, const std::atomic<bool> *WasCanceled)
{
    return deleteEmptyDirs(DName, DelRoot, DCount, WasCanceled, 0);
}

bool TExtFtp::depthExceeded(int depth, const QString &DName)
{
    if (depth <= MaxDirDepth)
        return false;
    // a server may list a folder that leads back to itself, or an endless chain
    SetIndyError(TryFormat(_("Folders nested deeper than %d levels: %s"), MaxDirDepth, DName));
    logError();
    return true;
}

bool TExtFtp::deleteEmptyDirs(const QString &DName, bool DelRoot, int &DCount, const std::atomic<bool> *WasCanceled,
                              int depth)
{
    m_validListing = false;
    if (depthExceeded(depth, DName))
        return false;
    const QString here = m_currentDir;
    if (!DName.isEmpty() && !FtpChangeDir(DName).Ok()) {
        (void)FtpChangeDir(here);
        return false;
    }
    auto listed = m_session->list();
    storeError(listed);
    bool result = listed.Ok();
    std::vector<ListEntry> entries = listed.ValueOr({});
    QStringList subDirs;
    for (const ListEntry &e : entries)
        if (e.isDir && IsPlainFtpName(e.name))
            subDirs << RetrieveName(e.name);
    processGuiEvents();
    for (const QString &sub : subDirs) {
        if (!result)
            break;
        result = deleteEmptyDirs(sub, true, DCount, WasCanceled, depth + 1);
    }
    if (WasCanceled)
        result = result && !WasCanceled->load();
    processGuiEvents();
    if (!DName.isEmpty()) {
        int count = 0;
        if (result) {
            auto again = m_session->list();
            storeError(again);
            result = again.Ok();
            entries = again.ValueOr({});
            for (const ListEntry &e : entries)
                if (e.name != u"." && e.name != u"..")
                    ++count;
        }
        if (!m_session->cdup().Ok())
            result = false;
        if (result && count == 0 && DelRoot) {
            result = DeleteDir(DName);
            if (result)
                ++DCount;
        }
        m_validListing = false;
    }
    if (depth == 0)
        GetFileList();
    return result;
}

bool TExtFtp::DeleteTree(const QString &DName, bool DelRoot, int &FCount)
{
    return deleteTree(DName, DelRoot, FCount, 0);
}

bool TExtFtp::deleteTree(const QString &DName, bool DelRoot, int &FCount, int depth)
{
    m_validListing = false;
    if (depthExceeded(depth, DName))
        return false;
    const QString here = m_currentDir;
    if (!DName.isEmpty() && !FtpChangeDir(DName).Ok()) {
        (void)FtpChangeDir(here);
        return false;
    }
    auto listed = m_session->list();
    if (!listed.Ok()) {
        storeError(listed);
        if (!DName.isEmpty())
            (void)m_session->cdup();
        return false;
    }
    const std::vector<ListEntry> entries = listed.Value();
    QStringList subDirs;
    for (const ListEntry &e : entries) {
        // "../x", "/etc/passwd" or "/" would reach outside the folder being deleted
        if (!IsPlainFtpName(e.name))
            continue;
        if (e.isDir) {
            subDirs << RetrieveName(e.name);
            continue;
        }
        if (const TResult<> r = m_session->dele(MakeQuotedPath(e.name)); r.Ok())
            ++FCount;
        else
            storeError(r);
        processGuiEvents();
    }
    bool result = true;
    for (const QString &sub : subDirs) {
        if (!result)
            break;
        result = deleteTree(sub, true, FCount, depth + 1);
    }
    if (!DName.isEmpty()) {
        if (!m_session->cdup().Ok())
            result = false;
        if (DelRoot && result)
            result = DeleteDir(DName);
    }
    m_validListing = false;
    return result;
}

int TExtFtp::DirFiles(const QString &DName)
{
    return dirFiles(DName, 0);
}

int TExtFtp::dirFiles(const QString &DName, int depth)
{
    if (depthExceeded(depth, DName))
        return 0;
    const QString name = ModifyName(DName);
    if (!name.isEmpty() && !FtpChangeDir(name).Ok())
        return 0;
    TFileList files;
    TDirectoryList dirs;
    int count = 0;
    if (GetFileList(files) && GetDirList(dirs)) {
        for (int i = 0; i < files.Count(); ++i)
            if (IsPlainFtpName(files.Objects(i)->FFileName))
                ++count;
        QStringList subs;
        for (int i = 0; i < dirs.Count(); ++i)
            if (IsPlainFtpName(dirs.Objects(i)->FFileName))
                subs << dirs.Strings(i);
        for (const QString &s : subs)
            count += dirFiles(s, depth + 1);
    }
    if (!name.isEmpty())
        ChangeOneDirUp();
    return count;
}

// ---------------------------------------------------------------- transfers

void TExtFtp::removePartialUpload(const QString &remoteName)
{
    // A broken upload must not pass for current in the next run: remove it, or failing
    // that date it back so that it counts as older than any source.
    if (!Connected() && (!DoConnect(1, false) || !ChangeToDir(m_currentDir)))
        return;
    if (m_session->dele(remoteName).Ok())
        return;
    (void)m_session->setModTime(remoteName, QDateTime(QDate(1980, 1, 1), QTime(0, 0), Qt::UTC));
}

int TExtFtp::Flush(QIODevice &ASource, const QString &ADestFile, bool AAppend)
{
    ClearAbort();
    return flush(ASource, ADestFile, AAppend);
}

int TExtFtp::Upload(QIODevice &ASource, const QString &ADestFile, bool AAppend)
{
    return flush(ASource, ADestFile, AAppend);
}

int TExtFtp::Fill(const QString &ASourceFile, QIODevice &ADest)
{
    ClearAbort();
    return fill(ASourceFile, ADest);
}

int TExtFtp::Download(const QString &ASourceFile, QIODevice &ADest)
{
    return fill(ASourceFile, ADest);
}

int TExtFtp::flush(QIODevice &ASource, const QString &ADestFile, bool AAppend)
{
    if (m_abort.raised())
        return ftpUserBreak;
    if (!ReConnect(m_currentDir, true, true))
        return ftpReconnectFailed;
    m_session->setKeepAlive(UseKeepAlive);
    const QString remote = MakeQuotedPath(ModifyName(ADestFile));
    const qint64 startPos = ASource.pos();
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    int code = ftpUploadFailed;
    bool broken = false; // a data connection was opened and failed
    for (int attempt = 1;; ++attempt) {
        ASource.seek(startPos);
        const TResult<> r = m_session->store(ASource, remote, AAppend,
                                             [this](qint64 n) { if (OnWork) OnWork(wmWrite, n); });
        storeError(r);
        bool retry = false;
        switch (errorClass(r)) {
        case ecNone:
            code = ftpOk;
            break;
        case ecCancelled:
            code = ftpUserBreak;
            break;
        case ecTimeout:
            code = ftpReadTimeout;
            retry = true;
            break;
        case ecConnection:
            code = ftpSocketError;
            retry = true;
            break;
        default:
            code = r.Code() == 425 ? ftpCannotOpenData : ftpUploadFailed;
            // transient, "425" too: no data has moved yet
            retry = errorClass(r) == ecProtocol && r.Code() >= 400 && r.Code() < 500;
            break;
        }
        broken = broken || (code != ftpOk && m_session->transferStarted());
        if (code == ftpOk || !retry || m_abort.raised() || !retryAllowed(attempt, start))
            break;
        logReconnect();
        pause(200);
        if (m_abort.raised()) {
            code = ftpUserBreak;
            break;
        }
        if (!ReConnect(m_currentDir, false, true)) {
            code = ftpReconnectFailed;
            break;
        }
    }
    m_session->setKeepAlive(false);
    if (code != ftpOk && broken && !AAppend)
        removePartialUpload(remote);
    if (code == ftpOk && !ReConnect(m_currentDir, true, true))
        code = ftpSocketError;
    return code;
}

int TExtFtp::fill(const QString &ASourceFile, QIODevice &ADest)
{
    if (m_abort.raised())
        return ftpUserBreak;
    if (!ReConnect(m_currentDir, true, true))
        return ftpReconnectFailed;
    const QString remote = MakeQuotedPath(ModifyName(ASourceFile));
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    int code = ftpDownloadFailed;
    for (int attempt = 1;; ++attempt) {
        ADest.seek(0);
        if (auto *file = qobject_cast<QFile *>(&ADest))
            file->resize(0);
        m_session->setKeepAlive(UseKeepAlive);
        const TResult<> r = m_session->retrieve(remote, ADest, [this](qint64 n) { if (OnWork) OnWork(wmRead, n); });
        m_session->setKeepAlive(false);
        storeError(r);
        bool retry = false;
        switch (errorClass(r)) {
        case ecNone:
            code = ftpOk;
            break;
        case ecCancelled:
            code = ftpUserBreak;
            break;
        case ecTimeout:
            code = ftpReadTimeout;
            retry = true;
            break;
        case ecConnection:
            code = ftpSocketError;
            retry = true;
            break;
        default:
            code = ftpDownloadFailed;
            break;
        }
        if (code == ftpOk || !retry || m_abort.raised() || !retryAllowed(attempt, start))
            break;
        logReconnect();
        pause(200);
        if (m_abort.raised()) {
            code = ftpUserBreak;
            break;
        }
        if (!ReConnect(m_currentDir, false, true)) {
            code = ftpReconnectFailed;
            break;
        }
    }
    ADest.seek(0);
    if (code == ftpOk && !ReConnect(m_currentDir, true, true))
        code = ftpSocketError;
    return code;
}

int TExtFtp::CopyFile(const QString &ASourceFile, const QString &ADestFile)
{
    if (!LongFileExists(MakeLongPath(ASourceFile), true))
        return ftpSourceMissing;
    if (ADestFile.isEmpty())
        return ftpNoDestName;
    QFile source(MakeLongPath(ASourceFile));
    if (!source.open(QIODevice::ReadOnly))
        return ftpSourceMissing;
    return Flush(source, ADestFile, false);
}

bool TExtFtp::DeleteFile(const QString &FName, bool InitListing)
{
    if (InitListing)
        m_validListing = false;
    const QString remote = MakeQuotedPath(ModifyName(FName));
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    for (int attempt = 1;; ++attempt) {
        const TResult<> r = m_session->dele(remote);
        if (r.Ok())
            return true;
        storeError(r);
        if (errorClass(r) != ecConnection || !retryAllowed(attempt, start))
            return false;
        logReconnect();
        pause(200);
        if (!ReConnect(m_currentDir, false, true))
            return false;
    }
}

int TExtFtp::DeleteExistingFile(const QString &FName)
{
    if (!FtpFileExists(FName))
        return 0;
    return DeleteFile(FName, true) ? 1 : -1;
}

int TExtFtp::DeleteSubDirFile(const QString &ADir, const QString &FName)
{
    int result = 0;
    if (!FtpChangeDir(ADir).Ok())
        return result;
    TFileList files;
    if (GetFileList(files)) {
        if (files.IndexOf(ModifyName(FName)) < 0)
            result = 2;
        else if (const TResult<> r = m_session->dele(MakeQuotedPath(ModifyName(FName))); r.Ok())
            result = 1;
        else
            storeError(r);
    }
    ChangeOneDirUp();
    return result;
}

int TExtFtp::DeleteMatchingFiles(const QString &AMask)
{
    GetFileList();
    QStringList names;
    for (int i = 0; i < m_list.Count(); ++i)
        if (wildcardMatch(AMask, m_list.Strings(i)))
            names << m_list.Strings(i);
    for (const QString &n : names)
        DeleteFile(n, true);
    return int(names.size());
}

bool TExtFtp::RenameFile(const QString &OldName, const QString &NewName, bool InitListing)
{
    if (InitListing)
        m_validListing = false;
    const QString from = MakeQuotedPath(ModifyName(OldName));
    const QString to = MakeQuotedPath(ModifyName(NewName));
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    for (int attempt = 1;; ++attempt) {
        const TResult<> r = m_session->rename(from, to);
        if (r.Ok())
            return true;
        storeError(r);
        if (errorClass(r) != ecConnection || !retryAllowed(attempt, start))
            return false;
        logReconnect();
        pause(200);
        if (!ReConnect(m_currentDir, false, true))
            return false;
        if (FtpFileExists(NewName))
            return true;
    }
}
