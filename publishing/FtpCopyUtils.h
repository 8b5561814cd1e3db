#pragma once

#include "foundation/CBFunctions.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>
#include <vector>

class QFile;
class QIODevice;
class TExtFtp;

// The workers of the publishing engine: copy one local file, or upload one file.
// Results are the transfer codes of FtpUtils.h with ErrorType (4096) or-ed in.
// A worker runs its body on the thread that calls RunHere (the transfer run's own thread);
// its reports are calls on that thread, in order. Given a list of files (SetJobs), one
// worker sends them all, one after the other.
class TCopyThread {
public:
    // One file of a list: the source, the destination (a path, or the remote name) and, for
    // an upload, the time stamp the remote file gets (invalid: none).
    struct TJob {
        QString Source;
        QString Dest;
        QDateTime ModifiedUtc;
    };

    TCopyThread(const QString &ASourceName, const QString &ADestName, quint32 ABufSize);
    virtual ~TCopyThread() = default;
    TCopyThread(const TCopyThread &) = delete;
    TCopyThread &operator=(const TCopyThread &) = delete;

    void SetTempDir(const QString &dir);
    QString TempDir() const { return m_tmpDir; }
    void SetOnProgress(TFileProgressEvent ev) { m_onProgress = std::move(ev); }
    // RunHere has returned.
    bool Done() const { return m_done.load(); }
    int ErrorCode() const { return m_error.load(); }
    int ErrorType() const { return m_errFlag; }
    void SetErrorType(int flag) { m_errFlag = flag; }
    QString SysErrorMsg() const { return m_sysErrMsg; }
    bool CopyTimeStamp = true;
    bool CheckTime = true;

    // Before RunHere: the body sends these files in turn. OnFileStart runs before each file,
    // OnFileDone after it (code with ErrorType, 0 for success; the cause of a failure), in
    // order with the progress calls. The worker stops after the first failure, and before
    // the next file once `stop` is set or a cancel was requested; ErrorCode is then the
    // failed file's code. OnTimeNotSet names a sent file whose time stamp the destination
    // refused, with the cause.
    void SetJobs(std::vector<TJob> jobs, const std::atomic<bool> *stop = nullptr);
    std::function<void(int index)> OnFileStart;
    std::function<void(int index, int code, const QString &cause)> OnFileDone;
    std::function<void(int index, const QString &cause)> OnTimeNotSet;

    // The cancel request, from any thread, without waiting: the body stops at its next check.
    virtual void RequestCancel() { m_userBreak.store(true); }
    // Runs the body once, on the calling thread; a second call only returns ErrorCode.
    // Returns ErrorCode.
    int RunHere();

protected:
    void run();
    virtual int Execute();
    // Around each file of a list: before the body, after a body that succeeded.
    virtual void StartJob() {}
    virtual void JobDone(int, const TJob &) {}
    // After the list, whether it ended early or not.
    virtual void JobsDone() {}
    virtual QString FailureCause() const { return m_sysErrMsg; }
    void FinishThread(int code);
    // A count (count >= 0) or the start of a step (-size).
    void ReportProgress(TFileAction action, bool speedLimit, qint64 count);
    // A sent file whose time stamp the destination refused.
    void ReportTimeNotSet(int index, const QString &cause);
    int CompareStreams(QIODevice &source, QIODevice &copy, bool speedLimit);
    // Opens the running file's source: 0, or the failure's code with its cause kept.
    int OpenSource(QFile &source);
    void RecordSysError(int err) { m_sysError = err; }
    bool UserBreak() const { return m_userBreak.load(); }

    QString SourceName, DestName, SourceNameXL;
    QByteArray FBuffer;
    quint32 FBufSize;
    bool FVerify = false;
    std::atomic<bool> m_userBreak{false};

private:
    int runBody();

    bool m_started = false;
    std::vector<TJob> m_jobs;
    const std::atomic<bool> *m_stop = nullptr;
    TFileProgressEvent m_onProgress;
    QString m_tmpDir;
    std::atomic<bool> m_done{false};
    std::atomic<int> m_error{0};
    int m_errFlag = 4096;
    int m_sysError = 0;
    QString m_sysErrMsg;
};

class TWriteFtpThread : public TCopyThread {
public:
    TWriteFtpThread(TExtFtp *AFtp, const QString &ASourceName, const QString &ADestDir, const QString &ADestName,
                    bool AVerify, quint32 ABufSize);
    ~TWriteFtpThread() override;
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
