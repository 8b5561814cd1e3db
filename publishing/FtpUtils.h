#pragma once

#include "foundation/FileUtils.h"
#include "foundation/StringUtils.h"
#include "platform/ftp/FtpSession.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The FTP/FTPS client of the publishing engine.

enum TFtpEncoding : int { feASCII = 0, fe8Bit = 1, feUtf8 = 2 };

// Stored in projects by number.
enum TIdFtpProxyType : int {
    fpcmNone = 0,
    fpcmUserSite = 1,
    fpcmSite = 2,
    fpcmOpen = 3,
    fpcmUserPass = 4,
    fpcmTransparent = 5,
    fpcmUserHostFireWallID = 6,
};

enum TWorkMode : int { wmRead = 0, wmWrite = 1 };

// Transfer result codes (0 = success); workers add the flag 4096.
enum : int {
    ftpOk = 0,
    ftpUserBreak = 128,
    ftpNoDestName = 257,
    ftpSourceMissing = 258,
    ftpDestWriteError = 259, // the local copy's destination cannot be created or written
    ftpSourceReadError = 260,
    ftpSizeDiffers = 277,
    ftpDownloadFailed = 280,
    ftpUploadFailed = 281,
    ftpReconnectFailed = 282,
    ftpSocketError = 283,
    ftpCannotOpenData = 284,
    ftpReadTimeout = 285,
    ftpContentDiffers = 286,
    ftpCopyReadError = 772,
    ftpErrorFlag = 4096,
};

struct TCerticateInfo {
    int Version = 0;
    int SerialNumber = 0; // 0 when the serial does not fit 32 bits
    QString Server;
    QString Issuer;
    QString Fingerprint; // SHA-256, "AB:CD:..."
    TDateTime ValidUntil = 0;
    // What the prompt shows beside the facts above.
    QString Subject;
    QString Host; // the name the connection was made to
    TDateTime ValidFrom = 0;
    bool ChainVerified = false;
    bool NameMatches = false;
    bool Expired = false;
    bool NotYetValid = false;
    bool Changed = false; // another certificate was accepted for this server before
    QString VerifyError;
    void Init();
};

struct TFtpProxyParams {
    QString Server;
    QString Username;
    QString Password;
    int Port = 21;
    TIdFtpProxyType Mode = fpcmNone;
};

struct TFtpReplies {
    const char *Command;
    int Reply;
};
// A keep-alive command and the reply that proves the connection alive.
extern const TFtpReplies KeepAliveReplies[3];

using TGetPassword = std::function<void(QString &password)>;
using TConfirmPeerCert = std::function<bool(const TCerticateInfo &info)>;
using TWorkEvent = std::function<void(TWorkMode mode, qint64 count)>;

struct TFtpParams {
    QString Caption, Host, Username, Directory, InvalidChars, Fingerprint;
    QString Password;
    int Port = 21, SecureMode = 0, TimeOffset = 0, ConnTimeout = 15000, ConnAttempts = 3, ResponseTimeOut = 30000,
        CertVerify = 0, KeepAlive = 0, KeepAliveCmd = 0;
    bool UseTimeOffset = false, Quotes = false, Passive = true, UseHost = false, WriteLog = false, ForceUtf8 = false,
         UseIPv6 = false, UseExts = false, UseOpts = false;
    TTextChange CaseMode = tcNone;
    TFtpProxyParams Proxy;
};

// One entry of a remote listing.
class TFtpFileInfo {
public:
    TFtpFileInfo(const QString &fileName, qint64 size, TDateTime modified, TDateTime modifiedGmt)
        : FFileName(fileName), FSize(size), FModifiedDate(modified), FModifiedDateGMT(modifiedGmt) {}
    QString FFileName; // as the server listed it
    qint64 FSize;
    TDateTime FModifiedDate;
    TDateTime FModifiedDateGMT;
    // A LIST time: its zone is the server's (unknown), its unit a minute or a day.
    bool FZoneKnown = true;
    int FTimePrecision = 0;
};

// Names (retrieved) with their owned entries; case-sensitive, duplicates kept.
class TFtpNameList {
public:
    int Count() const { return int(m_items.size()); }
    const QString &Strings(int i) const { return m_items.at(i).name; }
    TFtpFileInfo *Objects(int i) const { return m_items.at(i).info.get(); }
    int IndexOf(const QString &name) const;
    void Add(const QString &name, std::unique_ptr<TFtpFileInfo> info);
    void Clear() { m_items.clear(); }

private:
    struct Item {
        QString name;
        std::unique_ptr<TFtpFileInfo> info;
    };
    std::vector<Item> m_items;
};
class TFileList : public TFtpNameList {};
class TDirectoryList : public TFtpNameList {};

class TExtFtp {
public:
    // Path is the program folder; Root, Cert and Key name files in it. LogFolder holds FtpLog.txt
    // (empty: the settings folder).
    TExtFtp(const QString &Path, const QString &Root, const QString &Cert, const QString &Key, const QString &Pwd,
            const QString &LogFolder = QString());
    TExtFtp();
    ~TExtFtp();
    TExtFtp(const TExtFtp &) = delete;
    TExtFtp &operator=(const TExtFtp &) = delete;

    // --- connection settings (the component's own properties)
    QString Host;
    int Port = 21;
    QString Username;
    QString Password;
    bool Passive = true;
    bool UseHOST = true;
    bool UseMLIS = true;
    int ConnectTimeout = 15000;
    int ReadTimeout = 30000;
    // The idle limit of a data connection and the wait for a transfer's final reply
    // (milliseconds); 0: ReadTimeout.
    int TransferTimeout = 0;
    TFtpProxyParams ProxySettings;

    // OpenSSL gives a TLS context (made at the first call).
    bool CanUseTls();
    // A new password of the client key file; the next connection reads the certificate files
    // again and opens the key with it (safe to call while another thread uses the client).
    void SetKeyPassword(const QString &Pwd);
    // Why the client certificate is not offered (translated), empty when it is or there is none
    // (known once TLS was asked for: CanUseTls, SetSecureTransfer, a connection).
    QString ClientKeyProblem() const;
    void SetSecureTransfer(int value);
    int SecureMode() const { return m_tlsMode; }
    void SetParams(const TFtpParams &par);
    bool UseIPv6() const { return m_useIPv6; }
    void SetUseIPv6(bool v) { m_useIPv6 = v; }
    bool UseOpts = false;
    bool ForceUtf8 = false;
    bool UseExts = false;
    bool UseKeepAlive = false;
    TTextChange CaseMode = tcNone;
    bool UseQuotes = false;
    QString ReplaceChars;
    int VerifyPeerMode = 0;
    QString PeerFingerprint;
    // The fingerprint the user accepted for this server before (kept by the caller): that
    // certificate is trusted without a question.
    QString KnownFingerprint;
    // The last connection's certificate was accepted through OnConfirmCert.
    bool CertConfirmedByUser() const { return m_certConfirmed; }
    // The reason of the first failure stored (IndyError's text) without the "Reported error: "
    // prefix; not cleared.
    QString LastErrorText() const { return m_idError; }
    // The reason of the latest failure, translated: what a caller shows under the failed step.
    QString LastFailure() const { return m_lastFailure; }
    void ClearLastFailure() { m_lastFailure.clear(); }
    int TimeOffset = 0;
    TConfirmPeerCert OnConfirmCert;
    // What the transfer log should show of a connection that succeeded (a TLS refusal that
    // leaves it unencrypted, once per connection); on the thread that connects.
    std::function<void(const QString &text)> OnNotice;
    // Asked at a first connection when the stored password does not open the key file.
    TGetPassword OnSSLPassword;
    TWorkEvent OnWork;

    QString ServerName();
    int LastResponseCode() const;
    QString LastResponseString() const;
    QString CapabilitiesString() const;
    QString IndyError(); // reading clears the stored text
    void SetIndyError(const QString &text);
    QString Fingerprint() const { return m_fingerPrint; }
    const TCerticateInfo &CertInfo() const { return m_certInfo; }
    QString RemoteDir() const { return m_dir; }
    QString CurrentDir() const { return m_currentDir; }
    QString ChangeDirResponse() const { return m_changeDirResponse; }
    int DCount() const { return m_dCount; }
    bool ValidDirectoryListing() const { return m_validListing; }
    void SetValidDirectoryListing(bool v) { m_validListing = v; }
    TFileList &FileList() { return m_list; }
    bool UTF8() const { return m_utf8Feature; }
    bool Aborted() const { return m_abort.raised(); }

    QString Logname() const { return m_logName; }
    void SetWriteLogFile(bool on);
    bool WriteLogFile() const { return m_logFile != nullptr; }
    void SetLogFolder(const QString &folder);
    void SetTempDir(const QString &dir);
    QString TempDir() const { return m_tmpDir; }

    // The one encoding of every remote name (commands and listings): UTF-8 unless set
    // otherwise; fe8Bit and feASCII both mean Latin-1. It holds for every connection to come.
    TFtpEncoding Encoding() const { return m_encoding; }
    void SetEncoding(TFtpEncoding value);
    void ForceEncoding(TFtpEncoding value, bool useOpts);

    // --- connecting
    bool Connected() const;
    bool Connect() { return DoConnect(1, true); }
    void Disconnect();
    bool DoConnect(int NRepeat, bool Verify);
    bool ReConnect(const QString &Dir, bool Check, bool UpdateList);
    // Ends a running transfer at once (its socket waits wake) and stops further attempts; any
    // thread.
    void AbortTransfer() { m_abort.raise(); }
    // Forgets an earlier AbortTransfer; by the thread that runs the transfers, before a run.
    void ClearAbort() { m_abort.clear(); }

    // --- names
    QString ModifyName(const QString &FName) const;
    QString RetrieveName(const QString &FName) const;
    QString MakeQuotedPath(const QString &s) const;

    // --- listings
    bool GetFileList(TFileList &list);
    bool GetFileList() { return GetFileList(m_list); }
    bool GetDirList(TDirectoryList &list);
    bool FtpFileExists(const QString &FName);
    bool FtpDirExists(const QString &DName);
    qint64 GetSize(const TFileList &list, const QString &FName) const;
    qint64 GetSize(const QString &FName) const { return GetSize(m_list, FName); }
    bool CheckSize(const QString &FName, qint64 ASize) const { return GetSize(FName) != ASize; }

    // --- time stamps
    TDateTime GetModTime(const QString &AFileName, bool AsGMT);
    TDateTime GetTimeStamp(const TFileList &list, const QString &FName, bool AsGMT);
    TDateTime GetTimeStamp(const QString &FName, bool AsGMT) { return GetTimeStamp(m_list, FName, AsGMT); }
    // GetTimeStamp for many names of one listing (the key is the name as given). Where FEAT
    // names MDTM the queries go out in groups; a server that loses them is asked one by one.
    QHash<QString, TDateTime> GetTimeStamps(const TFileList &list, const QStringList &FNames, bool AsGMT);
    // What the listed time alone says of a file that must not be older than `utc` less
    // skewSecs: 1 not older, -1 older, 0 only the exact time tells. A LIST time counts only
    // far from that limit, whatever the server's zone (UTC-12 to UTC+14) and unit.
    int ListedTimeDecides(const TFileList &list, const QString &FName, const QDateTime &utc, int skewSecs) const;
    int CheckTimeStamp(const QString &FName, TDateTime tm, int Delta, TDateTime &fdt, bool AsGMT);
    int CheckTimeStamp(const QString &FName, TDateTime tm, int Delta, bool AsGMT);
    TFileTime GetLocalFileTime(const TFileList &list, const QString &FName);
    TFileTime GetLocalFileTime(const QString &FName) { return GetLocalFileTime(m_list, FName); }
    bool SetTimeStamp(const QString &FName, TDateTime ATime, bool UseGMT);
    bool SetTimeStampFromFile(const QString &ASourceFile, const QString &FName, bool CheckTime);
    // The same with the file's modification time already known (UTC).
    bool SetTimeStampUtc(const QString &FName, QDateTime utc, bool CheckTime);
    // The same for many files (name, UTC time), in groups as GetTimeStamps. Returns the files
    // whose time was not set, each with the cause (translated).
    QList<QPair<QString, QString>> SetTimeStampsUtc(const std::vector<std::pair<QString, QDateTime>> &files,
                                                   bool CheckTime);

    // --- folders
    bool ReadCurrentDir(QString &Dir);
    QString GetCurrentDir();
    TResult<> FtpChangeDir(const QString &DName);
    bool ChangeOneDirUp();
    bool ChangeToDir(const QString &DName);
    int ChangeToNewDir(const QString &DName);
    bool ForceDir(const QString &DName);
    bool ForceDirUp();
    // MKD, then into the new folder; a refused MKD (the folder may exist) falls back to ForceDir.
    bool CreateDir(const QString &DName);
    bool SetRemoteDir(const QString &Dir);
    bool DeleteDir(const QString &DName);
    bool DeleteEmptyDirs(const QString &DName, bool DelRoot, int &DCount, const std::atomic<bool> *WasCanceled);
    bool DeleteTree(const QString &DName, bool DelRoot, int &FCount);
    int DirFiles(const QString &DName);
    // The component's own folder commands.
    bool ChangeDir(const QString &dir) { return FtpChangeDir(dir).Ok(); }
    bool ChangeDirUp() { return ChangeOneDirUp(); }

    // --- transfers
    // Each clears an earlier AbortTransfer first.
    int Flush(QIODevice &ASource, const QString &ADestFile, bool AAppend);
    int Fill(const QString &ASourceFile, QIODevice &ADest);
    // The same without clearing: an AbortTransfer raised before ends them at once (a worker's
    // cancel may come before its transfer starts).
    int Upload(QIODevice &ASource, const QString &ADestFile, bool AAppend);
    int Download(const QString &ASourceFile, QIODevice &ADest);
    // The bytes of a listing read so far, while it is read (on the thread that lists).
    std::function<void(qint64 bytes)> OnListing;
    int CopyFile(const QString &ASourceFile, const QString &ADestFile);
    bool DeleteFile(const QString &FName, bool InitListing);
    int DeleteExistingFile(const QString &FName);
    int DeleteSubDirFile(const QString &ADir, const QString &FName);
    int DeleteMatchingFiles(const QString &AMask);
    bool RenameFile(const QString &OldName, const QString &NewName, bool InitListing);

    // Deepest folder level any walk on the server goes (the start counts 0).
    static constexpr int MaxDirDepth = 64;
    // Limits of every reconnect-and-retry loop.
    static constexpr int MaxAttempts = 3;
    static constexpr int MaxRetryMs = 120000;

private:
    void logLine(const QString &line);
    void logReconnect();
    void logError();
    // A text of the FTP client, translated: "Fixed text: detail", the detail as it came.
    static QString clientText(const QString &text);
    void storeError(const TError &e);
    template <typename T>
    void storeError(const TResult<T> &r)
    {
        if (!r.Ok())
            storeError(r.Error());
    }
    bool readListing(std::vector<Ftp::ListEntry> &entries);
    bool checkCertificate(const Ftp::CertFacts &facts);
    Ftp::ConnectParams connectParams() const;
    void pause(int ms);
    void removePartialUpload(const QString &remoteName);
    QDateTime stampToSend(QDateTime utc, bool CheckTime) const;
    // Grouped commands may go to this server; after a loss, false and a new connection.
    bool groupsAllowed(const TError &e);
    bool retryAllowed(int attempt, qint64 startMs) const;
    // After a failed attempt of a transfer (code, and whether it may be tried again): false
    // when the transfer is over (code then says why); true once connected for the next try.
    bool nextAttempt(int &code, bool retry, int attempt, qint64 startMs);
    bool depthExceeded(int depth, const QString &DName);
    // A walk's step into DName (none: stays), depth levels down: false (back where it was)
    // when it is too deep or the server refuses.
    bool enterWalkedDir(const QString &DName, int depth);
    bool deleteEmptyDirs(const QString &DName, bool DelRoot, int &DCount, const std::atomic<bool> *WasCanceled,
                         int depth);
    bool deleteTree(const QString &DName, bool DelRoot, int &FCount, int depth);
    int dirFiles(const QString &DName, int depth);
    int changeToNewDir(const QString &DName, bool tryEnter);
    int flush(QIODevice &ASource, const QString &ADestFile, bool AAppend);
    int fill(const QString &ASourceFile, QIODevice &ADest);

    std::unique_ptr<Ftp::Session> m_session;
    // (Re)makes the TLS context with the key password; under m_tlsMutex.
    void setUpTls();
    std::mutex m_tlsMutex;
    // The context, made when TLS is first asked for.
    std::unique_ptr<Ftp::TlsContext> m_tls;
    bool m_tlsSetUp = false;
    QString m_root, m_cert, m_key;
    mutable std::mutex m_keyMutex; // guards the two below
    QString m_certPwd;
    bool m_keyPasswordChanged = false;
    int m_keyState = 0; // Ftp::TClientKeyState
    int m_tlsMode = 0; // Ftp::TTlsMode
    bool m_useIPv6 = false;
    bool m_utf8Feature = false;
    Ftp::CancelSignal m_abort;
    bool m_verifyConnection = false; // the running connect may ask OnConfirmCert
    bool m_certConfirmed = false;
    bool m_groupedMdtm = true; // off once a server lost grouped queries
    QString m_groupedFor;      // host:port m_groupedMdtm was learned of
    QString m_dir, m_currentDir, m_changeDirResponse;
    QString m_fingerPrint, m_acceptedFingerprint;
    TCerticateInfo m_certInfo;
    TFtpEncoding m_encoding = feUtf8;
    QString m_tmpDir;
    QString m_idError;
    QString m_lastFailure;
    int m_dCount = 0;
    bool m_validListing = false;
    std::vector<Ftp::ListEntry> m_listing;
    TFileList m_list;
    QString m_logFolder, m_logName;
    std::unique_ptr<QFile> m_logFile;
    std::mutex m_logMutex;
};

// "a" -> "a/", "" stays "", "a/" stays.
QString IncludeTrailingSlash(const QString &s);
bool IsAbsoluteFtpPath(const QString &s);
// A listed name that stays inside the folder it was listed in: not empty, ".", "..", and
// without "/", "\\" or NUL.
bool IsPlainFtpName(const QString &name);
// QDateTime <-> the calendar values of a TDateTime (no zone conversion).
TDateTime QDateTimeToDateTime(const QDateTime &dt);
QDateTime DateTimeToQDateTime(TDateTime dt, Qt::TimeSpec spec);
