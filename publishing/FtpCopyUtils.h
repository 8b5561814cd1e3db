#pragma once

#include "foundation/CBFunctions.h"

#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>

class QIODevice;
class TExtFtp;

// The worker threads of the publishing engine: copy one local file, or upload one file.
// Results are the transfer codes of FtpUtils.h with ErrorType (4096) or-ed in.
class TCopyThread : public QThread {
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
    // Starts the body when the thread was made suspended.
    void Resume() { start(m_priority); }
    // Loop of short waits that keeps the GUI thread's events going, until Done.
    void WaitDone(const std::function<void()> &tick = {});

protected:
    void run() final;
    virtual int Execute();
    void FinishThread(int code);
    void ReportProgress(TFileAction action, bool speedLimit, qint64 count);
    int CompareStreams(QIODevice &source, QIODevice &copy, bool speedLimit);
    void RecordSysError(int err) { m_sysError = err; }
    bool UserBreak() const { return m_userBreak.load(); }

    QString SourceName, DestName, SourceNameXL;
    QByteArray FBuffer;
    quint32 FBufSize;
    bool FVerify = false;
    std::atomic<bool> m_userBreak{false};

private:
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
