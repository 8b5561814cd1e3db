#pragma once

#include "foundation/CBFunctions.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class QIODevice;
class TExtFtp;

// The worker threads of the publishing engine: copy one local file, or upload one file.
// Results are the transfer codes of FtpUtils.h with ErrorType (4096) or-ed in.
// Each worker runs its body once on a thread of a small pool that is kept between
// workers: a run of many small files does not start and end a thread per file.
class TCopyThread : public QObject {
    Q_OBJECT
public:
    TCopyThread(const QString &ASourceName, const QString &ADestName, bool ASuspend, quint32 ABufSize,
                QThread::Priority APriority = QThread::NormalPriority);
    // Waits for the body to end while processing events (a progress call may be pending).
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

    virtual void CancelThread();
    // The cancel request alone, without waiting: the body stops at its next check.
    virtual void RequestCancel() { m_userBreak.store(true); }
    // Starts the body when the thread was made suspended.
    void Resume();
    // Keeps the GUI thread's events going until Done; tick runs every 10 ms meanwhile.
    void WaitDone(const std::function<void()> &tick = {});
    // The body has been started and has not returned yet.
    bool isRunning() const;

Q_SIGNALS:
    // Sent from the worker's thread once Done is set.
    void finished();

protected:
    void run();
    virtual int Execute();
    void FinishThread(int code);
    // On the GUI thread, in order, all before Done. A count (count >= 0) lets the work go on
    // while the GUI thread shows it; the start of a step (-size) waits until the GUI thread
    // has run it, unless `queued` (the first step of a worker, which nobody prepares for).
    void ReportProgress(TFileAction action, bool speedLimit, qint64 count, bool queued = false);
    int CompareStreams(QIODevice &source, QIODevice &copy, bool speedLimit);
    void RecordSysError(int err) { m_sysError = err; }
    bool UserBreak() const { return m_userBreak.load(); }
    // Returns once the body has returned (at once when it never started).
    void waitEnded();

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
        bool reportPending = false; // a count is queued for the GUI thread
    };
    void waitReport(std::unique_lock<std::mutex> &lock);

    std::shared_ptr<TRunState> m_state = std::make_shared<TRunState>();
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

protected:
    int Execute() override;

private:
    int UploadFile();
    int VerifyUpload(QIODevice &source);

    TExtFtp *FFtp; // not owned
    QString FDestDir;
    qint64 m_fileSize = 0;
};
