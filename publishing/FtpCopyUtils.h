#pragma once

#include "foundation/CBFunctions.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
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

    TCopyThread(const QString &ASourceName, const QString &ADestName, bool ASuspend, quint32 ABufSize,
                QThread::Priority APriority = QThread::NormalPriority);
    // A running body is asked to stop and waited for; reports it has not handed over are
    // dropped (the worker does not wait for them), so end a run with WaitDone first.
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
    // While it waits, the worker's reports are taken in on that tick, not one by one.
    void WaitDone(const std::function<void()> &tick = {});
    // The body has been started and has not returned yet.
    bool isRunning() const;

Q_SIGNALS:
    // Sent from the worker's thread once Done is set.
    void finished();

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
    // while the GUI thread shows it, up to the next count of the same step; the start of a
    // step (-size) waits until the GUI thread has run it, unless `queued` (a step nobody
    // prepares for).
    void ReportProgress(TFileAction action, bool speedLimit, qint64 count, bool queued = false);
    int CompareStreams(QIODevice &source, QIODevice &copy, bool speedLimit);
    void RecordSysError(int err) { m_sysError = err; }
    bool UserBreak() const { return m_userBreak.load(); }
    // Returns once the body has returned (at once when it never started).
    void waitEnded();
    // From here on reports are dropped and the worker waits for nobody.
    void abandon();

    QString SourceName, DestName, SourceNameXL;
    QByteArray FBuffer;
    quint32 FBufSize;
    bool FVerify = false;
    std::atomic<bool> m_userBreak{false};

private:
    // What the worker tells the GUI thread, in order.
    struct TEvent {
        enum TKind { evProgress, evFileStart, evFileDone } Kind = evProgress;
        TFileAction Action = acCopy;
        qint64 Count = 0;
        bool SpeedLimit = false;
        int Index = 0;
        int Code = 0;
        QString Cause;
        quint64 Seq = 0;
    };
    // The body's end and the events on their way, shared with the pool job so that neither
    // outlives the other's use. Events go over in batches: one call on the GUI thread runs
    // all that are queued by then. While WaitDone ticks, the worker wakes the GUI thread
    // only when it must wait for it; the tick takes in the rest.
    struct TRunState {
        std::mutex mutex;
        std::condition_variable cv;
        bool started = false;
        bool ended = false;
        std::deque<TEvent> events;
        bool drainPosted = false; // a call on the GUI thread will run the queued events
        bool ticking = false;     // WaitDone's tick runs the queued events
        bool draining = false;    // a call on the GUI thread is running events
        bool abandoned = false;   // the object goes: nobody takes the events any more
        quint64 posted = 0;
        quint64 handled = 0;
        quint64 lastCount = 0; // the number of the last count of the running step, 0: none
    };
    static constexpr size_t MaxQueuedEvents = 256;
    // Queues the event for the GUI thread; returns its number. `urgent`: the GUI thread
    // is woken for it even while it ticks.
    quint64 postEvent(TEvent ev, bool urgent = false);
    // Makes sure a call on the GUI thread will run the queued events (lock held, may be
    // released on the way).
    void wakeGui(std::unique_lock<std::mutex> &lock);
    // WaitDone's loop runs (on) or has ended (off).
    void setTicking(bool on);
    // posted: the call wakeGui queued (it clears drainPosted), else the tick's.
    void drainEvents(bool posted);
    // Until every queued event has run.
    void waitReport(std::unique_lock<std::mutex> &lock);
    int runBody();

    std::shared_ptr<TRunState> m_state = std::make_shared<TRunState>();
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
