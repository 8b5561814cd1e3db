#pragma once

#include "foundation/CBFunctions.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QFile;
class QIODevice;
class TExtFtp;

// The worker threads of the publishing engine: copy one local file, or upload one file.
// Results are the transfer codes of FtpUtils.h with ErrorType (4096) or-ed in.
// Each worker runs its body once on a thread of a small pool that is kept between
// workers: a run of many small files does not start and end a thread per file. Given a
// list of files (SetJobs), one worker sends them all, one after the other.
// The body reports through a QPromise; a QFutureWatcher on the GUI thread runs the reports'
// calls there, one after the other, in order.
class TCopyThread : public QObject {
    Q_OBJECT
public:
    // One file of a list: the source, the destination (a path, or the remote name) and, for
    // an upload, the time stamp the remote file gets (invalid: none).
    struct TJob {
        QString Source;
        QString Dest;
        QDateTime ModifiedUtc;
    };

    // What the worker tells the GUI thread: a count or a step start, a file's start or end,
    // a time stamp that could not be set.
    struct TReport {
        enum TKind { rpProgress, rpFileStart, rpFileDone, rpTimeNotSet } Kind = rpProgress;
        TFileAction Action = acCopy;
        qint64 Count = 0;
        bool SpeedLimit = false;
        int Index = 0;
        int Code = 0;
        QString Cause;
    };

    TCopyThread(const QString &ASourceName, const QString &ADestName, bool ASuspend, quint32 ABufSize,
                QThread::Priority APriority = QThread::NormalPriority);
    // A running body is asked to stop and waited for; reports that have not run yet are
    // dropped, so end a run with WaitDone first. Runs no event.
    ~TCopyThread() override;

    void SetTempDir(const QString &dir);
    QString TempDir() const { return m_tmpDir; }
    void SetOnProgress(TFileProgressEvent ev) { m_onProgress = std::move(ev); }
    // The body has returned and every report has run.
    bool Done() const { return m_done.load(); }
    int ErrorCode() const { return m_error.load(); }
    int ErrorType() const { return m_errFlag; }
    void SetErrorType(int flag) { m_errFlag = flag; }
    QString SysErrorMsg() const { return m_sysErrMsg; }
    bool CopyTimeStamp = true;
    bool CheckTime = true;

    // Before Resume: the body sends these files in turn. OnFileStart runs before each file,
    // OnFileDone after it (code with ErrorType, 0 for success; the cause of a failure), both
    // on the GUI thread in order with the progress calls. The worker stops after the first
    // failure, and before the next file once `stop` is set or a cancel was requested;
    // ErrorCode is then the failed file's code. OnTimeNotSet names a sent file whose time
    // stamp the destination refused, with the cause.
    void SetJobs(std::vector<TJob> jobs, const std::atomic<bool> *stop = nullptr);
    std::function<void(int index)> OnFileStart;
    std::function<void(int index, int code, const QString &cause)> OnFileDone;
    std::function<void(int index, const QString &cause)> OnTimeNotSet;

    // The cancel request and, outside this worker's own report calls, the wait for Done.
    virtual void CancelThread();
    // The cancel request alone, without waiting: the body stops at its next check.
    virtual void RequestCancel() { m_userBreak.store(true); }
    // Starts the body when the thread was made suspended.
    void Resume();
    // Runs the body on the calling thread instead (never started): its reports are calls on
    // this thread, in order; a cancel request from another thread stops it. Returns ErrorCode.
    int RunHere();
    // Keeps the GUI thread's events going until Done; tick runs every 10 ms meanwhile.
    // Inside one of this worker's own report calls it returns at once: the worker cannot
    // end before that call returned.
    void WaitDone(const std::function<void()> &tick = {});
    // The body has been started and has not returned yet.
    bool isRunning() const;

Q_SIGNALS:
    // On the GUI thread, once Done.
    void finished();
    // From the worker's thread, as a report goes to the GUI thread.
    void reportPosted(QPrivateSignal);

protected:
    void run();
    virtual int Execute();
    // On the thread that calls Resume, before the body starts.
    virtual void Starting() {}
    // Around each file of a list, on the worker thread: before the body, after a body that
    // succeeded, and the cause of a failure.
    virtual void StartJob() {}
    virtual void JobDone(int, const TJob &) {}
    // After the list, whether it ended early or not.
    virtual void JobsDone() {}
    virtual QString FailureCause() const { return m_sysErrMsg; }
    void FinishThread(int code);
    // On the GUI thread, in order, all before Done. A count (count >= 0) lets the work go on
    // while the GUI thread shows it, up to the step's next count, which waits until the
    // reports before it have run; the start of a step (-size) waits until the GUI thread
    // has run it, unless `queued` (a step nobody prepares for).
    void ReportProgress(TFileAction action, bool speedLimit, qint64 count, bool queued = false);
    // A report of the worker thread's own (not a count).
    void Report(TReport report) { post(std::move(report), false); }
    int CompareStreams(QIODevice &source, QIODevice &copy, bool speedLimit);
    // Opens the running file's source: 0, or the failure's code with its cause kept.
    int OpenSource(QFile &source);
    void RecordSysError(int err) { m_sysError = err; }
    bool UserBreak() const { return m_userBreak.load(); }
    // Stops the body and waits until it returned, running no event: the reports not run
    // yet are dropped. Every destructor of a worker calls it before its members go.
    void stopBody();

    QString SourceName, DestName, SourceNameXL;
    QByteArray FBuffer;
    quint32 FBufSize;
    bool FVerify = false;
    std::atomic<bool> m_userBreak{false};

private:
    // Hands the report to the GUI thread; with `waitRun`, returns only when it has run
    // there. A step's second count first waits for the reports before it.
    void post(TReport report, bool waitRun);
    // Worker thread: until the GUI thread has run every report sent (or the body is stopped).
    void waitDelivered();
    // GUI thread: runs the reports that came, in order; never inside one of them.
    void deliver();
    void runReport(const TReport &report);
    int runBody();

    // Made by Resume; the pool job holds it too, so that neither outlives the other's use.
    std::shared_ptr<QPromise<TReport>> m_promise;
    QFuture<TReport> m_future;
    QFutureWatcher<TReport> m_watcher;
    // Reports the GUI thread has run; the worker thread's count of those it sent.
    std::atomic<int> m_delivered{0};
    int m_sent = 0;
    // The GUI thread is inside one of this worker's report calls.
    bool m_inReport = false;
    // RunHere: the reports are calls at once.
    bool m_inline = false;
    // Worker thread: the running step has sent a count.
    bool m_stepCounted = false;
    std::vector<TJob> m_jobs;
    const std::atomic<bool> *m_stop = nullptr;
    TFileProgressEvent m_onProgress;
    QString m_tmpDir;
    QThread::Priority m_priority;
    std::atomic<bool> m_done{false};
    std::atomic<int> m_error{0};
    int m_errFlag = 4096;
    int m_sysError = 0;
    QString m_sysErrMsg;
};

class TWriteFtpThread : public TCopyThread {
    Q_OBJECT
public:
    TWriteFtpThread(TExtFtp *AFtp, const QString &ASourceName, const QString &ADestDir, const QString &ADestName,
                    bool AVerify, bool ASuspend, quint32 ABufSize,
                    QThread::Priority APriority = QThread::NormalPriority);
    ~TWriteFtpThread() override;
    void CancelThread() override;
    // Also ends the running transfer at once.
    void RequestCancel() override;
    qint64 FileSize() const { return m_fileSize; }
    // Copies above this size are compared through a temporary file.
    static constexpr qint64 MemoryCompareLimit = 52428800;
    // Uploaded files whose times are set together.
    static constexpr size_t TimesPerGroup = 128;

protected:
    int Execute() override;
    void StartJob() override;
    // The uploaded files get their time stamps, a group at a time.
    void JobDone(int index, const TJob &job) override;
    void JobsDone() override;
    QString FailureCause() const override;

private:
    int UploadFile();
    int VerifyUpload(QIODevice &source);

    TExtFtp *FFtp; // not owned
    QString FDestDir;
    qint64 m_fileSize = 0;
    // still to be set: remote name and time, and the job's index
    std::vector<std::pair<QString, QDateTime>> m_times;
    std::vector<int> m_timeJobs;
};

Q_DECLARE_METATYPE(TCopyThread::TReport)
