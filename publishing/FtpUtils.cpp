/*
 * Carries out file work over an FTP or FTPS session: it reads listings, uploads, downloads,
 * deletes and renames, and turns each outcome into a result code plus a stored reason. Commands go
 * to one session object; a failure passes through clientText for translation into SetIndyError,
 * which keeps both the first and the latest reason. The operation loops share one pattern: try,
 * classify the error, log, pause 200 ms, reconnect into m_currentDir, and try again while
 * retryAllowed permits. Listings are cached behind m_validListing, so code that changes the remote
 * folder has to clear that flag before asking again. Separate mutexes cover the TLS context, the
 * key password and the log file.
 */
#include "publishing/FtpUtils.h"

#include "foundation/GnuGetText.h"
#include "foundation/InitProg.h"
#include "foundation/PathUtils.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>

using namespace Ftp;

const TFtpReplies KeepAliveReplies[3] = {{"NOOP", 200}, {"PWD", 257}, {"SYST", 215}};

namespace {

const char *const kIndy = "Indy10";

// The values of `text` when it is `pattern` ("No reply to %s within %d s") filled in.
std::optional<Format::TFormatArgs> valuesOf(const char *pattern, const QString &text)
{
    // Works backwards from a finished text to its values: the pattern becomes an anchored
    // expression whose placeholders are capture groups. "No reply to %s within %d s" matches "No
    // reply to STOR a within 60 s" and yields "STOR a" and 60.
    const QString p = QString::fromLatin1(pattern);
    QString re;
    for (qsizetype from = 0;;) {
        const qsizetype at = p.indexOf(u'%', from);
        // Literal stretches are escaped, so a dot or bracket in a pattern matches only itself. A
        // length of -1 takes everything after the last placeholder.
        re += QRegularExpression::escape(p.mid(from, at < 0 ? -1 : at - from));
        if (at < 0 || at + 1 >= p.size())
            break;
        re += p.at(at + 1) == u'd' ? QStringLiteral("(\\d+)") : QStringLiteral("(.*)");
        from = at + 2;
    }
    const QRegularExpressionMatch m = QRegularExpression(QLatin1Char('^') + re + QLatin1Char('$'),
                                                         QRegularExpression::DotMatchesEverythingOption)
                                          .match(text);
    if (!m.hasMatch())
        return std::nullopt;
    Format::TFormatArgs args;
    // Walks captures and placeholders in step: after each search `at` stands on the letter behind
    // the percent sign, which decides between a number and a string argument. This relies on each
    // placeholder having made exactly one group above.
    for (int i = 1, at = 0; i <= m.lastCapturedIndex(); ++i) {
        at = int(p.indexOf(u'%', at)) + 1;
        if (p.at(at) == u'd')
            args << Format::TFormatArg(m.captured(i).toLongLong());
        else
            args << Format::TFormatArg(m.captured(i));
    }
    return args;
}

} // namespace

// Transport and session texts are English "Fixed text: detail"; the fixed part is a msgid
// of the FTP client's domain, the detail (reply text, system message) stays as it came.
// Texts with values ("No reply to STOR a within 60 s") are found by their pattern.
QString TExtFtp::clientText(const QString &text)
{
    const QString domain = QString::fromLatin1(kIndy);
    // The lookups run from most to least specific: the whole text, then a pattern with values,
    // then only the part before the colon. A text that comes back unchanged from dgettext counts
    // as having no translation.
    const QString whole = GnuGetText::dgettext(domain, text);
    if (whole != text)
        return whole;
    for (const char *pattern : Ftp::FailureTexts::All)
        if (const auto values = valuesOf(pattern, text))
            return TryFormat(GnuGetText::dgettext(domain, QString::fromLatin1(pattern)), *values);
    // In "Cannot connect: host down" only "Cannot connect" is looked up; mid(colon) puts back ":
    // host down" untouched. A text with no colon and space, or one that starts with them, has no
    // fixed part and is returned as it came.
    const qsizetype colon = text.indexOf(QStringLiteral(": "));
    if (colon <= 0)
        return text;
    return GnuGetText::dgettext(domain, text.left(colon)) + text.mid(colon);
}

namespace {

bool wildcardMatch(const QString &mask, const QString &name)
{
    // The conversion is unanchored, so a match alone may cover just part of the name; comparing
    // the matched length with the name's length demands the whole. Mask "*.htm" matches 9 of the
    // 10 characters of "index.html", which is therefore rejected.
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
    // 0 stands for "no time" here, as it does in entryTimes.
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
    // A value that cannot be decoded gives an invalid QDateTime. The spec only labels the result:
    // 12:00 stays 12:00 whichever one is passed.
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
    // Unlike ValidFrom, which starts at 0, this starts at the present moment.
    ValidUntil = QDateTimeToDateTime(QDateTime::currentDateTime());
}

int TFtpNameList::IndexOf(const QString &name) const
{
    // With duplicate names the first one added is found. The search is linear and exact in case.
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
    // An empty file name stays empty instead of becoming the bare folder path, because setUpTls
    // tests m_cert.isEmpty() to tell whether a client certificate is configured.
    m_root = Root.isEmpty() ? QString() : base + Root;
    m_cert = Cert.isEmpty() ? QString() : base + Cert;
    m_key = Key.isEmpty() ? QString() : base + Key;
    m_certPwd = Pwd;
    // The TLS context is made when TLS is first asked for: OpenSSL's start costs time and memory
    // that a program which never publishes over TLS should not pay.
    m_session->setCancel(&m_abort);
    // Both callbacks hold a bare `this`, which ties the session to the lifetime of this object;
    // the destructor detaches the log callback for that reason.
    m_session->setLog([this](const QString &l) { logLine(l); });
    m_session->setCertificateCheck([this](const CertFacts &f) { return checkCertificate(f); });
    m_certInfo.Init();
}

TExtFtp::TExtFtp() : TExtFtp(QString(), QString(), QString(), QString(), QString()) {}

bool TExtFtp::CanUseTls()
{
    // The lock makes the first call create the context once, even when two threads ask together;
    // later calls just report whether there is one.
    const std::lock_guard lock(m_tlsMutex);
    if (!m_tlsSetUp)
        setUpTls();
    return m_tls != nullptr;
}

void TExtFtp::setUpTls()
{
    // Set before the attempt and whatever its result, so a failed setup is not repeated at each
    // CanUseTls call.
    m_tlsSetUp = true;
    QByteArray pwd;
    {
        // Held only while the password is copied, so that SetKeyPassword on another thread does
        // not wait for the certificate files to be read.
        const std::lock_guard lock(m_keyMutex);
        pwd = m_certPwd.toUtf8();
        m_keyPasswordChanged = false;
    }
    QString error;
    TClientKeyState state = ckNone;
    // The session lets go of the old context first, since assigning m_tls below destroys it.
    m_session->setTlsContext(nullptr);
    m_tls = TlsContext::create(m_root, m_cert, m_key, pwd, &error, &state);
    pwd.fill(0);
    // This second try passes no `state`, so the reason the client key failed survives from the
    // first one and ClientKeyProblem can still report it while TLS works without the certificate.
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
        // Takes a snapshot of the state, so the translation and formatting below run without the
        // lock.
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
    // Disconnecting comes first so that its lines can still be logged. The callback is then
    // removed because m_session is declared before m_logFile and m_logMutex and so is destroyed
    // after them; a late line would reach members already gone.
    m_session->disconnect(false);
    m_session->setLog({});
}

void TExtFtp::SetSecureTransfer(int value)
{
    // Plain transfers make no TLS context.
    if (value <= 0 || !CanUseTls())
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
    // Password, Proxy, Directory, ConnAttempts and KeepAliveCmd of `p` are not taken over here.
    // SetSecureTransfer may create the TLS context, so this call can cost file reads when
    // SecureMode is above 0.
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
    // The offset counts only with its switch on; otherwise a stored value is replaced by 0.
    TimeOffset = p.UseTimeOffset ? p.TimeOffset : 0;
    ConnectTimeout = p.ConnTimeout;
    TransferTimeout = 0;
    ReadTimeout = p.ResponseTimeOut;
}

QString TExtFtp::ServerName()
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
    // Adds the stored reason unless the reply already contains it. Code 550 with "Not found" and
    // the reason "Delete failed" reads "550 Not found (Delete failed)".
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
    // Emptying the text matters beyond display: SetIndyError stores a first reason only while
    // m_idError is empty, so this lets the next failure be recorded.
    m_idError.clear();
    return s;
}

void TExtFtp::SetIndyError(const QString &text)
{
    QString s = text.trimmed();
    // Line breaks become visible marks to keep the reason on one line. The pair has to go first:
    // "a\r\nb" then gives one <EOL>, where the single replacements would make <CR><LF> of it.
    s.replace(QStringLiteral("\r\n"), GnuGetText::dgettext(QString::fromLatin1(kIndy), "<EOL>"));
    s.replace(u'\r', GnuGetText::dgettext(QString::fromLatin1(kIndy), "<CR>"));
    s.replace(u'\n', GnuGetText::dgettext(QString::fromLatin1(kIndy), "<LF>"));
    // The latest reason is overwritten each time, while m_idError keeps the first until IndyError
    // reads it, so the follow-up errors of a retry do not hide the original cause.
    m_lastFailure = s;
    if (m_idError.isEmpty())
        m_idError = s;
}

void TExtFtp::storeError(const TError &e) { SetIndyError(clientText(e.Message)); }

// ---------------------------------------------------------------- protocol log

void TExtFtp::SetLogFolder(const QString &folder)
{
    // A log that is already open goes on in its old file; the new folder takes effect when
    // SetWriteLogFile next opens one.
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
    // Called with m_logMutex held. The mutex is not recursive, so SetLogFolder must not lock it
    // itself.
    if (m_logFolder.isEmpty())
        SetLogFolder(GetAppDataFolder(QString(), true));
    // The protocol log grows line by line while connected: an append, not a whole-file write.
    auto f = std::make_unique<QFile>(m_logName);
    // If the file cannot be opened, m_logFile stays null: logLine then drops its lines and
    // WriteLogFile() reports false.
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
    // The test for an empty password is needed because an empty string is contained in every line,
    // and replacing it would put asterisks between all characters.
    if (!Password.isEmpty() && l.contains(Password))
        l.replace(Password, QStringLiteral("***"));
    m_logFile->write((QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz ")) + l + u'\n')
                         .toUtf8());
    // Flushed line by line, so the log is up to date on disk even if the program ends abruptly.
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
    // An unchanged encoding sends nothing to the server; ForceEncoding is the way to send OPTS
    // regardless.
    if (value != m_encoding)
        ForceEncoding(value, UseOpts);
}

void TExtFtp::ForceEncoding(TFtpEncoding value, bool useOpts)
{
    // the connection's encoding changes only here and before a connection (DoConnect)
    if (value == feUtf8) {
        if (useOpts && m_session->isConnected()) {
            const TResult<> r = m_session->command(QStringLiteral("OPTS"), QStringLiteral("UTF8 ON"), {200, 220});
            // Only a refusal by the server leads to the older form. After a time-out or a lost
            // connection a second command would have no better chance.
            if (errorClass(r) == ecProtocol)
                (void)m_session->command(QStringLiteral("OPTS"), QStringLiteral("UTF-8 NLST"), {2, 5}); // the older form; either may be refused
        }
        // The session changes over whatever the server answered, and also with no connection at
        // all, so the choice holds for later connections.
        m_session->setUtf8(true);
    } else {
        if (useOpts && m_session->isConnected())
            (void)m_session->command(QStringLiteral("OPTS"), QStringLiteral("UTF8 OFF"), {2, 5}); // a refusal changes nothing here
        m_session->setUtf8(false);
    }
    m_encoding = value;
}

// ---------------------------------------------------------------- names

QString TExtFtp::ModifyName(const QString &FName) const
{
    // The order counts: characters are escaped first, then the case mode is applied to the whole
    // result, escapes included.
    return ChangeTextCase(EscapeChars(FName, ReplaceChars), CaseMode);
}

QString TExtFtp::RetrieveName(const QString &FName) const
{
    // Without replacement characters nothing was escaped on the way out, so a name that merely
    // looks escaped is left alone. The case change of ModifyName is not undone.
    return ReplaceChars.isEmpty() ? FName : UnescapeChars(FName);
}

QString TExtFtp::MakeQuotedPath(const QString &s) const
{
    // Only a space brings quotes, and quotes inside are then doubled: my "a".txt becomes "my
    // ""a"".txt". A name without a space passes unchanged.
    if (UseQuotes && s.contains(u' '))
        return u'"' + QString(s).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
    return s;
}

// ---------------------------------------------------------------- listings

bool TExtFtp::retryAllowed(int attempt, qint64 startMs) const
{
    // `attempt` is the number of the try just finished, so with MaxAttempts 3 another follows the
    // first and second but not the third. The time limit is checked only between tries and does
    // not cut one short.
    return attempt < MaxAttempts && QDateTime::currentMSecsSinceEpoch() - startMs < MaxRetryMs;
}

bool TExtFtp::readListing(std::vector<ListEntry> &entries)
{
    // Files and folders come from the same cached listing, so GetFileList followed by GetDirList
    // asks the server once.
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
                // A refusal by the server is final here; only a time-out or a lost connection is
                // worth a new connection.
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
    // A failure also marks the cache invalid, so old contents of m_listing are not served later.
    // The caller's `entries` stay as they were.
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
    // Only the date and time digits are taken over and declared UTC, whatever zone the entry
    // carried. A listed 12:00 gives gmt 12:00 and, on a machine at UTC+2, local 14:00.
    const QDateTime utc(e.modified.date(), e.modified.time(), Qt::UTC);
    gmt = QDateTimeToDateTime(utc);
    local = QDateTimeToDateTime(utc.toLocalTime());
}

bool TExtFtp::GetFileList(TFileList &list)
{
    std::vector<ListEntry> entries;
    if (!readListing(entries))
        return false;
    // Cleared only after a successful read, so on failure the caller keeps its former list.
    list.Clear();
    for (const ListEntry &e : entries) {
        if (e.isDir)
            continue;
        TDateTime local, gmt;
        entryTimes(e, local, gmt);
        auto info = std::make_unique<TFtpFileInfo>(e.name, e.size, local, gmt);
        info->FZoneKnown = e.modifiedIsUtc;
        info->FTimePrecision = e.timePrecision;
        // The key is the unescaped name, while FFileName inside the entry keeps the server's own
        // spelling.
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
        // The entries for the folder itself and its parent are dropped, since a walk that followed
        // them would not descend.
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
    // Refills m_list as a side effect, which the overloads without a list argument then use. While
    // m_validListing holds, no new listing is requested.
    GetFileList();
    return m_list.IndexOf(ModifyName(FName)) >= 0;
}

bool TExtFtp::FtpDirExists(const QString &DName)
{
    // Uses a list of its own, so m_list is untouched. When the listing fails this list is empty
    // and the answer is false.
    TDirectoryList dirs;
    GetDirList(dirs);
    return dirs.IndexOf(ModifyName(DName)) >= 0;
}

qint64 TExtFtp::GetSize(const TFileList &list, const QString &FName) const
{
    const int i = list.IndexOf(ModifyName(FName));
    // A missing name gives 0, the same as an empty file, so 0 says nothing about existence.
    return i < 0 ? 0 : list.Objects(i)->FSize;
}

// ---------------------------------------------------------------- transfers

void TExtFtp::removePartialUpload(const QString &remoteName)
{
    // A broken upload must not pass for current in the next run: remove it, or failing
    // that date it back so that it counts as older than any source. The upload's failure stays
    // the one reported, whatever the new connection meets.
    const QString failure = m_lastFailure;
    const QString firstError = m_idError;
    // remoteName is relative, so a new connection must first be put back into m_currentDir. The
    // name is expected already modified and quoted, as flush passes it.
    if (Connected() || (DoConnect(1, false) && ChangeToDir(m_currentDir))) {
        if (!m_session->dele(remoteName).Ok())
            (void)m_session->setModTime(remoteName, QDateTime(QDate(1980, 1, 1), QTime(0, 0), Qt::UTC));
    }
    m_lastFailure = failure;
    m_idError = firstError;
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

namespace {

// A transfer's code for its result: a time-out or a failed connection may be tried again;
// any other failure gives `failed`.
int transferCode(const TResult<> &r, int failed, bool &retry)
{
    retry = false;
    switch (errorClass(r)) {
    case ecNone:
        return ftpOk;
    case ecCancelled:
        return ftpUserBreak;
    case ecTimeout:
        retry = true;
        return ftpReadTimeout;
    case ecConnection:
        retry = true;
        return ftpSocketError;
    default:
        return failed;
    }
}

} // namespace

bool TExtFtp::nextAttempt(int &code, bool retry, int attempt, qint64 startMs)
{
    if (code == ftpOk || !retry || m_abort.raised() || !retryAllowed(attempt, startMs))
        return false;
    logReconnect();
    pause(200);
    // Checked again because an abort can arrive during the pause; it then replaces the earlier
    // failure code, so the caller sees a user break.
    if (m_abort.raised()) {
        code = ftpUserBreak;
        return false;
    }
    // When no connection can be made, the code tells of that and no longer of the transfer's own
    // failure.
    if (!ReConnect(m_currentDir, false, true)) {
        code = ftpReconnectFailed;
        return false;
    }
    return true;
}

int TExtFtp::flush(QIODevice &ASource, const QString &ADestFile, bool AAppend)
{
    if (m_abort.raised())
        return ftpUserBreak;
    if (!ReConnect(m_currentDir, true, true))
        return ftpReconnectFailed;
    m_session->setKeepAlive(UseKeepAlive);
    const QString remote = MakeQuotedPath(ModifyName(ADestFile));
    // The source need not start at 0: each try rewinds to where the caller had positioned it.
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
        code = transferCode(r, r.Code() == 425 ? ftpCannotOpenData : ftpUploadFailed, retry);
        // a refusal is transient, "425" too: no data has moved yet
        if (errorClass(r) == ecProtocol)
            retry = r.Code() >= 400 && r.Code() < 500;
        // Stays true once set. If the first try breaks off in mid-data and the second is refused
        // before any data moves, the remnant of the first is still on the server and has to be
        // dealt with below.
        broken = broken || (code != ftpOk && m_session->transferStarted());
        if (!nextAttempt(code, retry, attempt, start))
            break;
    }
    m_session->setKeepAlive(false);
    // An append is left alone, because removing the file would also destroy what it held before
    // this call.
    if (code != ftpOk && broken && !AAppend)
        removePartialUpload(remote);
    // Leaves a usable connection for the next operation. If that fails, the result is
    // ftpSocketError even though the data itself was sent.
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
        // Starts each try from an empty file: if the first wrote 500 bytes and the second only
        // 300, the last 200 would otherwise remain.
        ADest.seek(0);
        if (auto *file = qobject_cast<QFile *>(&ADest))
            file->resize(0);
        m_session->setKeepAlive(UseKeepAlive);
        const TResult<> r = m_session->retrieve(remote, ADest, [this](qint64 n) { if (OnWork) OnWork(wmRead, n); });
        m_session->setKeepAlive(false);
        storeError(r);
        bool retry = false;
        code = transferCode(r, ftpDownloadFailed, retry);
        if (!nextAttempt(code, retry, attempt, start))
            break;
    }
    // Rewound on success and failure alike, so the caller can read the data from its beginning.
    ADest.seek(0);
    if (code == ftpOk && !ReConnect(m_currentDir, true, true))
        code = ftpSocketError;
    return code;
}

int TExtFtp::CopyFile(const QString &ASourceFile, const QString &ADestFile)
{
    // A source that exists but cannot be opened gives the same code as a missing one. The transfer
    // goes through Flush, so an earlier abort is forgotten.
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
    // Invalidated before the command, so the next listing is read afresh even if the deletion
    // fails.
    if (InitListing)
        m_validListing = false;
    const QString remote = MakeQuotedPath(ModifyName(FName));
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    for (int attempt = 1;; ++attempt) {
        const TResult<> r = m_session->dele(remote);
        if (r.Ok())
            return true;
        storeError(r);
        // Narrower than for transfers: only a lost connection is retried, a time-out ends the
        // call.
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
    // 0 means there was nothing to delete, 1 deleted, -1 present but not deleted.
    return DeleteFile(FName, true) ? 1 : -1;
}

int TExtFtp::DeleteSubDirFile(const QString &ADir, const QString &FName)
{
    // 1 means deleted and 2 that the file is not in the folder; 0 covers the rest: folder not
    // entered, listing failed or deletion refused.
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
    // The way back is a single step up, so ADir has to name one level: after "a/b" the session
    // would stand in "a".
    ChangeOneDirUp();
    return result;
}

int TExtFtp::DeleteMatchingFiles(const QString &AMask)
{
    GetFileList();
    // The names are copied before the first deletion, so the second loop does not depend on m_list
    // staying unchanged.
    QStringList names;
    for (int i = 0; i < m_list.Count(); ++i)
        if (wildcardMatch(AMask, m_list.Strings(i)))
            names << m_list.Strings(i);
    for (const QString &n : names)
        DeleteFile(n, true);
    // Counts the names that matched the mask, whether or not each deletion succeeded.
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
        // The connection may have dropped after the server renamed the file but before its reply
        // arrived. Repeating the command would then fail for want of the old name, so finding the
        // new one counts as success.
        if (FtpFileExists(NewName))
            return true;
    }
}
