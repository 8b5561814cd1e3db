#pragma once

#include "foundation/CBFunctions.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSemaphore>
#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QIODevice;
class TExtFtp;

// The worker threads of the publishing engine: copy one local file, or upload one file.
// Results are the transfer codes of FtpUtils.h with ErrorType (4096) or-ed in.
// Each worker runs its body once on a thread of a small pool that is kept between
// workers: a run of many small files does not start and end a thread per file. Given a
// list of files (SetJobs), one worker sends them all, one after the other.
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

    // What the worker tells the GUI thread: a count or a step start, a file's start or end.
    struct TReport {
        enum TKind { rpProgress, rpFileStart, rpFileDone } Kind = rpProgress;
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
    // dropped (the worker does not wait for them), so end a run with WaitDone first. Runs
    // no event loop: only this worker's own queued reports are taken in, and not run.
    ~TCopyThread() override;

    void SetTempDir(const QString &dir);
    QString TempDir() const { return m_tmpDir; }
    void SetOnProgress(TFileProgressEvent ev) { m_onProgress = std::move(ev); }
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
    // ErrorCode is then the failed file's code.
    void SetJobs(std::vector<TJob> jobs, const std::atomic<bool> *stop = nullptr);
    std::function<void(int index)> OnFileStart;
    std::function<void(int index, int code, const QString &cause)> OnFileDone;

    virtual void CancelThread();
    // The cancel request alone, without waiting: the body stops at its next check.
    virtual void RequestCancel() { m_userBreak.store(true); }
    // Starts the body when the thread was made suspended.
    void Resume();
    // Keeps the GUI thread's events going until Done; tick runs every 10 ms meanwhile.
    // Inside one of this worker's own report calls it returns at once: the worker cannot
    // end before that call returned.
    void WaitDone(const std::function<void()> &tick = {});
    // The body has been started and has not returned yet.
    bool isRunning() const;

Q_SIGNALS:
    // Sent from the worker's thread once Done is set.
    void finished();
    // Reports on their way to the GUI thread, in order, sent from the worker's thread.
    void reportPosted(const QList<TCopyThread::TReport> &reports, QPrivateSignal);

private Q_SLOTS:
    // On the GUI thread, through Qt's queue: runs the reports' calls one after the other,
    // then lets the next ones go.
    void deliverReport(const QList<TCopyThread::TReport> &reports);

protected:
    void run();
    virtual int Execute();
    // Around each file of a list, on the worker thread: before the body, after a body that
    // succeeded, and the cause of a failure.
    virtual void StartJob() {}
    virtual void JobDone(const TJob &) {}
    // After the list, whether it ended early or not.
    virtual void JobsDone() {}
    virtual QString FailureCause() const { return m_sysErrMsg; }
    void FinishThread(int code);
    // On the GUI thread, in order, all before Done. A count (count >= 0) lets the work go on
    // while the GUI thread shows it, up to the step's next count, which waits until the
    // reports before it have run; the start of a step (-size) waits until the GUI thread
    // has run it, unless `queued` (a step nobody prepares for).
    void ReportProgress(TFileAction action, bool speedLimit, qint64 count, bool queued = false);
    int CompareStreams(QIODevice &source, QIODevice &copy, bool speedLimit);
    void RecordSysError(int err) { m_sysError = err; }
    bool UserBreak() const { return m_userBreak.load(); }
    // From here on reports are dropped and the worker waits for nobody; takes in the
    // reports already queued (without running them) until the body returned.
    void abandon();

    QString SourceName, DestName, SourceNameXL;
    QByteArray FBuffer;
    quint32 FBufSize;
    bool FVerify = false;
    std::atomic<bool> m_userBreak{false};

private:
    // The body's end, shared with the pool job so that neither outlives the other's use.
    struct TRunState {
        std::mutex mutex;
        std::condition_variable cv;
        bool started = false;
        bool ended = false;
    };
    // Hands the report to the GUI thread once the ones before it have run there; with
    // `waitRun`, returns only when this one has run too. Gives up once abandoned. While
    // reports are in flight, a file's start or end and a step's first count wait here for
    // the next report instead of holding the work back.
    void post(TReport report, bool waitRun);
    // Takes m_slot, in short tries; false once abandoned.
    bool takeSlot();
    // Sends what waits in m_pending (m_slot taken).
    void sendPending();
    int runBody();

    std::shared_ptr<TRunState> m_state = std::make_shared<TRunState>();
    // One batch of reports in flight: the worker takes it to send one, the GUI thread gives
    // it back when the reports' calls returned. Qt's queue keeps the order.
    QSemaphore m_slot{1};
    std::atomic<bool> m_abandoned{false};
    // The GUI thread is inside one of this worker's report calls.
    bool m_inReport = false;
    // Worker thread: reports that go with the next one sent; the running step has sent a count.
    QList<TReport> m_pending;
    bool m_stepCounted = false;
    static constexpr qsizetype MaxPendingReports = 256;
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
    void JobDone(const TJob &job) override;
    void JobsDone() override;
    QString FailureCause() const override;

private:
    int UploadFile();
    int VerifyUpload(QIODevice &source);

    TExtFtp *FFtp; // not owned
    QString FDestDir;
    qint64 m_fileSize = 0;
    std::vector<std::pair<QString, QDateTime>> m_times; // still to be set
};

Q_DECLARE_METATYPE(TCopyThread::TReport)
