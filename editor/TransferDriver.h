#pragma once

#include "foundation/FileUtils.h"
#include "foundation/StringUtils.h"

#include <QObject>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QWidget;
class TCopyThread;
class QDateTime;
class TExtFtp;
class TFileList;
class TProjectInfo;
class TTextFilter;
class TTransferLog;
class TTransferStatus;
struct TCerticateInfo;

// One open document as the driver sees it, in window order.
struct TTransferDoc {
    QString FileName;
    bool Modified = false;
};

// What the driver needs of the main window. Unset functions use the real dialogs.
struct TTransferEnv {
    TProjectInfo *Project = nullptr; // the active project, none: nothing to do
    TTransferStatus *Status = nullptr;
    TTransferLog *Log = nullptr;
    TExtFtp *Ftp = nullptr;
    QWidget *Window = nullptr;       // parent of the messages
    QObject *CancelHandle = nullptr; // gets WM_CANCELTRANSFER and calls WMCancelTransfer; none: the driver
    QString Caption;                 // the main window's caption
    QString IniName;                 // settings file: the transfer dialog's filter history

    std::function<QString()> ActiveFile; // empty: no document window is active
    std::function<std::vector<TTransferDoc>()> Documents;
    std::function<void()> SaveAll;
    // The transfer dialog: destination text, project folder, mode, folder, folder history, mask.
    std::function<bool(const QString &dest, const QString &prPath, int &mode, QString &directory,
                       QString &subDirs, QString &filter)>
        RunDialog;
    std::function<bool(const QString &title, const QString &prompt, QString &password)> AskPassword;
    std::function<void(const QString &message)> ShowError;
    std::function<bool(const QString &message)> Confirm;
    std::function<bool(const TCerticateInfo &info)> ConfirmCert;
    // The certificate fingerprint the user accepted for a server ("host:port"), kept in the
    // settings; unset: remembered for the driver's life only.
    std::function<QString(const QString &server)> KnownFingerprint;
    std::function<void(const QString &server, const QString &fingerprint)> StoreFingerprint;
    // The end of a run: by default the status window's modal summary.
    std::function<void(int nDel, int nCop)> Summary;
    // Every progress call of a worker (after the status window got it).
    std::function<void(qint64 bytes, qint64 size)> OnProgress;
    // A command that arrives while long work runs is refused: this tells the user (unset:
    // refused without a word).
    std::function<void()> RefuseBusy;
};

// Publishes the files of the active project to its destination (a folder or an FTP
// server) and deletes the destination on request.
class TTransferDriver : public QObject
{
    Q_OBJECT
public:
    explicit TTransferDriver(TTransferEnv env, QObject *parent = nullptr);
    ~TTransferDriver() override;

    TTransferEnv &Env() { return m_env; }

    // While long work runs (a transfer, a deletion, a search) each of these is refused.
    void ActionTransferExecute();
    void ActionClearServerExecute();
    // Runs a transfer as chosen in the dialog; docs: the documents with their marks from
    // before saving (scope 4). It is the program's long work while it runs.
    void Transfer(int mode, const QString &directory, const QString &mask, std::vector<TTransferDoc> docs);
    void WMCancelTransfer();

    // The counters of the last run.
    int NDel() const { return m_nDel; }
    int NCop() const { return m_nCop; }
    TCopyThread *CopyThread() const { return m_copyThread.get(); }
    // A file of the active project (relative to its folder) whose last upload failed; it is
    // sent again whatever the server lists until an upload succeeds.
    bool UploadFailedBefore(const QString &relativeName) const;
    // Times the password is asked again after the server refused a login.
    static constexpr int MaxPasswordPrompts = 3;
    bool Connecting() const { return m_connecting; }

    // "invalid timestamp" below 1, else "yyyy-mm-dd hh:nn:ss".
    static QString TimeStampText(double time);
    // The file lies below the project folder (whole folder names; exact comparison).
    static bool FileInProject(const QString &projectDir, const QString &fileName);

protected:
    bool event(QEvent *e) override;

private:
    bool CopyLocalDir(const QString &srcRoot, const QString &destRoot, int &count, TTextChange caseMode,
                      bool overwrite, bool useFilter, bool recurse, const QString &mask, const QString &subDir);
    bool SyncLocalDir(const QString &srcRoot, const QString &destRoot, int &count, TTextChange caseMode,
                      bool useFilter, bool recurse, const QString &mask, const QString &subDir);
    // knownMissing: the parent's listing shows no such folder, so it is made without a CWD first.
    bool CopyFtpDir(const QString &srcRoot, const QString &subDir, int &count, bool overwrite, bool useFilter,
                    bool recurse, const QString &mask, bool knownMissing = false);
    // The listed file has the size and is not older than the file's UTC time; `known` holds
    // remote times already asked for, by name.
    bool remoteIsCurrent(const TFileList &files, const QString &name, qint64 size, const QDateTime &modifiedUtc,
                         const QHash<QString, TDateTime> &known = {});
    bool SyncFtpDir(const QString &srcRoot, const QString &subDir, int &count, bool useFilter, bool recurse,
                    const QString &mask);
    void ClearLocalDir(const QString &root, const QString &subDir, int &count, bool delFiles);
    bool ClearFtpDir(const QString &subDir, int &count, int depth = 0);
    bool tooDeep(int depth, const QString &subDir);
    void TransferProgress(qint64 count);

    void transferDirect(int scope, bool sync, bool overwrite, bool recurse, const QString &directory,
                        const QString &mask, const std::vector<TTransferDoc> &docs);
    void transferFtp(int scope, bool sync, bool overwrite, bool recurse, const QString &directory,
                     const QString &mask, const std::vector<TTransferDoc> &docs);
    // A file of the walk (mask, filter, no "~" name) in the folder or, with recurse, below it.
    bool holdsLocalFile(const QString &dir, bool useFilter, bool recurse, const QString &mask, int depth = 0) const;
    // True when the synchronisation may run: the local side holds a file, or nothing would
    // be deleted, or the user agrees after being told how many files would go;
    // countDeletions walks without deleting.
    bool syncConfirmed(const QString &folder, bool useFilter, bool recurse, const QString &mask,
                       const std::function<void(int &count)> &countDeletions);
    // The run is refused: the message is logged and shown. Returns false.
    bool refuseRun(const QString &message);
    // Neither the destination lies in the project folder nor the project folder in it.
    bool foldersApart(const QString &destination);
    // The run's local folder exists (else it is refused).
    bool localFolderExists(int scope, const QString &directory);
    bool configureFtp(bool withProxy);
    bool connectFtp();
    QString serverKey() const;
    QString passwordPrompt() const;
    bool askPassword(const QString &prompt, QString &password);
    // The message followed by the client's reason of the last failure.
    QString failureText(const QString &message) const;
    QString failedUploadsKey() const;
    void passwordRefused();
    int runWorker(std::unique_ptr<TCopyThread> worker);
    // Runs a worker that sends a folder's files (its jobs): before each file the status line
    // shows displays[i], after it done(i, code, cause) runs. Returns the worker's code.
    int runJobs(std::unique_ptr<TCopyThread> worker, const QStringList &displays, const QList<qint64> &sizes,
                const std::function<void(int index, int code, const QString &cause)> &done);
    // False for a file the run skips (mask, "~" names, type filter, a template without page);
    // else the name to send (a template's page) and its display text.
    bool prepareFile(const QString &folder, const QString &mask, QString &name, const QString &subDir, bool useFilter,
                     QString &display);
    bool acceptedByFilter(const QString &name, bool useFilter) const;
    bool stopped() const;
    // True (after telling the user) when other long work runs.
    bool refusedWhileBusy();
    // The program is to end: Cancel, and the summary if it is shown, are pressed.
    void cancelForEnd();
    void showStatus(const QString &display);
    void showError(const QString &message);
    // Remembers the first failure of the run (what, and the cause) for the summary.
    void noteFailure(const QString &what, const QString &cause);
    void summary(int nDel, int nCop);
    QString activeFile() const;
    QObject *cancelHandle();

    TTransferEnv m_env;
    std::unique_ptr<TTextFilter> m_filter;
    std::unique_ptr<TCopyThread> m_copyThread;
    QString m_htmPath;
    QString m_failure; // the first failure of the run
    qint64 m_fSize = 0;
    int m_nDel = 0;
    int m_nCop = 0;
    bool m_connecting = false;
    bool m_cancelPending = false;
    bool m_filterEmpty = true; // the project names no file types
    bool m_dryRun = false;     // the synchronisation only counts what it would delete
    TTextChange m_caseMode = tcNone;
    // passwords typed for this run, the project's once the login succeeded
    std::optional<QString> m_typedPassword;
    std::optional<QString> m_typedProxyPassword;
    std::map<QString, QSet<QString>> m_failedUploads; // per project and destination
    std::map<QString, QString> m_fingerprints;        // without KnownFingerprint/StoreFingerprint
};

// The certificate question: the certificate's facts and every problem found, in words.
QString CertificateQuestion(const TCerticateInfo &info);

// Files and folders of a walk: masks without case ("*.*" matches every name); a mask
// without wildcards names one file exactly.
bool TransferMaskMatches(const QString &mask, const QString &name);
// A name a server listed that is safe to use below the current folder.
bool IsPlainEntryName(const QString &name);
