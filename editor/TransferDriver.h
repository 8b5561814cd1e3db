#pragma once

#include "foundation/FileUtils.h"
#include "foundation/StringUtils.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QHash>
#include <QPromise>
#include <QThreadPool>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QWidget;
class TCopyThread;
class QDateTime;
class TExtFtp;
class TFileList;
class TProjectInfo;
class TTextFilter;
class TLongWork;
class TTransferDriver;
class TTransferLog;
class TTransferStatus;
class TTransferDestination;
class TFolderDestination;
class TFtpDestination;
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
    // The idle limit of a transfer (nothing moves) and the wait for its final reply.
    int TransferTimeoutMs = 60000;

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
    // The bytes of a folder listing so far, as the status window shows them.
    std::function<void(qint64 bytes)> OnListing;
    // A command that arrives while long work runs is refused: this tells the user (unset:
    // refused without a word).
    std::function<void()> RefuseBusy;
};

// What the job of a run hands the GUI thread: a call that runs there, in order.
struct TRunReport {
    std::function<void()> Gui;
};

// A question's answer: Yes (or OK) with the text typed; a cancel is No with no text.
struct TRunAnswer {
    bool Yes = false;
    QString Text;
};

// The status window as the job of a run sees it: each call runs on the GUI thread, in order.
class TRunStatus
{
public:
    explicit TRunStatus(TTransferDriver &driver) : m_driver(driver) {}
    void ShowWindow(const QString &title, const QString &dest, const QString &action);
    void SetStatus(const QString &text);
    void SetDirectory(const QString &text);
    void UpdateProgress(qint64 bytes, qint64 size);
    void StartSync();
    void StartCopy();
    void StartDelete();
    void hide();

private:
    TTransferDriver &m_driver;
};

// Publishes the files of the active project to its destination (a folder or an FTP
// server) and deletes the destination on request. A run is one job on the driver's own
// thread: it connects, walks, lists, deletes, copies and sets times there; the GUI thread
// keeps the status window, asks the questions and ends the run. The runs' steps are the destination's
// (FolderDestination, FtpDestination); the driver checks a run, keeps the status window,
// the log and the workers, and notes the run's first failure.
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
    // Starts a transfer as chosen in the dialog; docs: the documents with their marks from
    // before saving (scope 4). It is the program's long work until runFinished.
    void Transfer(int mode, const QString &directory, const QString &mask, std::vector<TTransferDoc> docs);
    // The status window's Cancel (or the program's end): the run's cancel is raised, which
    // ends its running command at once and every question still open with "cancel".
    void WMCancelTransfer();
    // A run was started and has not finished.
    bool Running() const { return m_runPromise != nullptr; }

    // The counters of the last run.
    int NDel() const { return m_nDel; }
    int NCop() const { return m_nCop; }
    // The worker of the running run's file list, none between lists.
    TCopyThread *CopyThread() const { return m_worker.load(); }
    // A file of the active project (relative to its folder) whose last upload failed; it is
    // sent again whatever the server lists until an upload succeeds.
    bool UploadFailedBefore(const QString &relativeName) const;
    // Times the password is asked again after the server refused a login.
    static constexpr int MaxPasswordPrompts = 3;
    bool Connecting() const;

    // "invalid timestamp" below 1, else "yyyy-mm-dd hh:nn:ss".
    static QString TimeStampText(double time);
    // The file lies below the project folder (whole folder names; exact comparison).
    static bool FileInProject(const QString &projectDir, const QString &fileName);

    // ---- for the destinations: what every run shares
    static constexpr quint32 WorkerBufSize = 262144;
    const QString &ProjectFolder() const { return m_htmPath; }
    TTextChange CaseMode() const { return m_caseMode; }
    // The project names no file types.
    bool FilterEmpty() const { return m_filterEmpty; }
    // The synchronisation only counts what it would delete.
    bool DryRun() const { return m_dryRun; }
    // The first failure of the run (what, and the cause).
    const QString &Failure() const { return m_failure; }
    void SetCounts(int nDel, int nCop);
    // Cancel was pressed, or the program ends: the walks stop.
    bool Stopped() const { return m_cancel.load(); }
    const std::atomic<bool> &CancelFlag() const { return m_cancel; }
    TRunStatus &Status() { return m_status; }
    // Runs on the GUI thread after what the run handed it before (at once when called there).
    void OnGui(std::function<void()> gui);
    // Asks on the GUI thread and waits for the answer (at once when called there); a cancel
    // of the run answers "cancel".
    TRunAnswer Ask(std::function<TRunAnswer()> gui);
    bool Confirm(const QString &question);
    bool AskPassword(const QString &title, const QString &prompt, QString &password);
    // Remembers the first failure of the run (what, and the cause) for the summary; the run
    // fails at its end, also where the walk goes on.
    void NoteFailure(const QString &what, const QString &cause);
    // A file's step failed (what: "Error copying: " and the like; code: the worker's): the
    // status line, the log with the cause, the run's failure. A user's cancel is logged as
    // a cancel.
    void FileFailed(const QString &what, const QString &name, const QString &display, const QString &cause,
                    int code = 0);
    // The end of a run: the counts, or the failure (nDel < 0 or a failure noted), or the cancel.
    void Summary(int nDel, int nCop);
    void ShowStatus(const QString &display);
    void ShowError(const QString &message);
    // The run is refused: the message is logged and shown. Returns false.
    bool RefuseRun(const QString &message);
    // False for a file the run skips (mask, "~" names, type filter, a template without page);
    // else the name to send (a template's page) and its display text.
    bool PrepareFile(const QString &folder, const QString &mask, QString &name, const QString &subDir, bool useFilter,
                     QString &display);
    bool AcceptedByFilter(const QString &name, bool useFilter) const;
    // Runs a worker that sends a folder's files (its jobs): before each file the status line
    // shows displays[i], after it done(i, code, cause) runs. Returns the worker's code.
    int RunJobs(std::unique_ptr<TCopyThread> worker, const QStringList &displays, const QList<qint64> &sizes,
                const std::function<void(int index, int code, const QString &cause)> &done);
    // True when the synchronisation may run: the local side holds a file, or nothing would
    // be deleted, or the user agrees after being told how many files would go;
    // countDeletions walks without deleting.
    bool SyncConfirmed(const QString &folder, bool useFilter, bool recurse, const QString &mask,
                       const std::function<void(int &count)> &countDeletions);
    QString ActiveFile() const;
    QObject *CancelHandle();

Q_SIGNALS:
    // On the GUI thread, once the run's job and its summary have ended.
    void runFinished();

protected:
    bool event(QEvent *e) override;

private:
    // Starts the run's job on the driver's thread; the run is the program's long work.
    void startRun(int kind, std::function<void()> job);
    // GUI thread: the reports that came, in order, never inside one of them; the end.
    void deliverRun();
    void endRun();
    void cancelAnswers();
    void TransferProgress(qint64 count);
    TTransferDestination &destination();
    // A file of the walk (mask, filter, no "~" name) in the folder or, with recurse, below it.
    bool holdsLocalFile(const QString &dir, bool useFilter, bool recurse, const QString &mask, int depth = 0) const;
    // The run's local folder exists (else it is refused).
    bool localFolderExists(int scope, const QString &directory);
    int runWorker(std::unique_ptr<TCopyThread> worker);
    // True (after telling the user) when other long work runs.
    bool refusedWhileBusy();
    // The program is to end: Cancel, and the summary if it is shown, are pressed.
    void cancelForEnd();

    TTransferEnv m_env;
    TRunStatus m_status{*this};
    std::unique_ptr<TTextFilter> m_filter;
    // The worker of the running file list (set and cleared by the job, under m_workerMutex).
    std::atomic<TCopyThread *> m_worker{nullptr};
    std::mutex m_workerMutex;
    // The run: its one cancel, its job's reports, the questions not answered yet.
    std::atomic<bool> m_cancel{false};
    QThreadPool m_pool;
    std::shared_ptr<QPromise<TRunReport>> m_runPromise;
    QFuture<TRunReport> m_runFuture;
    QFutureWatcher<TRunReport> m_runWatcher;
    int m_runDelivered = 0;
    bool m_inRunReport = false;
    std::unique_ptr<TLongWork> m_work;
    std::mutex m_answersMutex;
    std::vector<std::shared_ptr<QPromise<TRunAnswer>>> m_answers;
    QFuture<TRunAnswer> m_progressShown; // the job's last count, once the window has shown it
    QString m_activeFile; // the active document's file when the run started
    std::unique_ptr<TFolderDestination> m_folder;
    std::unique_ptr<TFtpDestination> m_ftp;
    TTransferDestination *m_running = nullptr; // the destination of the running run
    QString m_htmPath;
    QString m_failure; // the first failure of the run
    bool m_runFailed = false;
    qint64 m_fSize = 0;
    int m_nDel = 0;
    int m_nCop = 0;
    bool m_filterEmpty = true;
    bool m_dryRun = false;
    TTextChange m_caseMode = tcNone;
};

// The certificate question: the certificate's facts and every problem found, in words.
QString CertificateQuestion(const TCerticateInfo &info);

// Files and folders of a walk: masks without case ("*.*" matches every name); a mask
// without wildcards names one file exactly.
bool TransferMaskMatches(const QString &mask, const QString &name);
// A name a server listed that is safe to use below the current folder.
bool IsPlainEntryName(const QString &name);
