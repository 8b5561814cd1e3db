#include "publishing/FtpCopyUtils.h"

#include "foundation/FileUtils.h"
#include "foundation/GnuGetText.h"
#include "foundation/LongWork.h"
#include "foundation/PathUtils.h"
#include "foundation/WinApiUtils.h"
#include "platform/SaveFile.h"
#include "platform/ftp/FtpTransport.h"
#include "publishing/FtpUtils.h"

#include <QAbstractEventDispatcher>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QThreadPool>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <utility>
#include <sys/stat.h>

namespace {

// Threads of the workers, kept a while after a worker ended for the next one.
QThreadPool *workerPool()
{
    // owned by the application, which waits for its threads when it ends
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setObjectName(QStringLiteral("TransferWorkers"));
        pool->setMaxThreadCount(8);
        pool->setExpiryTimeout(60000);
    }
    return pool;
}

} // namespace

TCopyThread::TCopyThread(const QString &ASourceName, const QString &ADestName, bool ASuspend, quint32 ABufSize,
                         QThread::Priority APriority)
    : SourceName(ASourceName), DestName(ADestName), SourceNameXL(MakeLongPath(ASourceName)),
      FBufSize(std::max<quint32>(ABufSize, 4096)), m_priority(APriority)
{
    FBuffer.resize(FBufSize);
    m_tmpDir = AddPathDelimiter(GetTempDir());
    // the reports run on the GUI thread, whoever made the worker
    if (QCoreApplication *app = QCoreApplication::instance(); app && thread() != app->thread())
        moveToThread(app->thread());
    connect(this, &TCopyThread::reportPosted, this, &TCopyThread::deliverReport, Qt::QueuedConnection);
    if (!ASuspend)
        Resume();
}

TCopyThread::~TCopyThread()
{
    m_userBreak.store(true);
    abandon();
}

void TCopyThread::abandon()
{
    // The worker no longer waits for reports, so waiting for its end cannot wait for a
    // thread that waits for us.
    m_abandoned.store(true);
    const bool own = QThread::currentThread() == thread();
    std::unique_lock<std::mutex> lock(m_state->mutex);
    while (m_state->started && !m_state->ended) {
        lock.unlock();
        // Only this worker's queued reports (dropped, they give back the slot): no other
        // event runs while the worker goes.
        if (own)
            QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        lock.lock();
        m_state->cv.wait_for(lock, std::chrono::milliseconds(10));
    }
}

void TCopyThread::Resume()
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->started)
            return;
        m_state->started = true;
    }
    const std::shared_ptr<TRunState> state = m_state;
    workerPool()->start([this, state] {
        QThread::currentThread()->setPriority(m_priority);
        run();
        Ftp::ReleaseThreadTlsState();
        Q_EMIT finished();
        // from here on the object may be gone
        std::lock_guard<std::mutex> lock(state->mutex);
        state->ended = true;
        state->cv.notify_all();
    });
}

bool TCopyThread::isRunning() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->started && !m_state->ended;
}

void TCopyThread::SetTempDir(const QString &dir)
{
    if (!dir.isEmpty() && QFileInfo(dir).isDir())
        m_tmpDir = AddPathDelimiter(dir);
    else
        m_tmpDir = AddPathDelimiter(GetTempDir());
}

void TCopyThread::WaitDone(const std::function<void()> &tick)
{
    const bool gui = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    if (!gui) {
        std::unique_lock<std::mutex> lock(m_state->mutex);
        while (m_state->started && !Done()) {
            m_state->cv.wait_for(lock, std::chrono::milliseconds(10));
            if (tick && !Done()) {
                lock.unlock();
                tick();
                lock.lock();
            }
        }
        return;
    }
    // the worker waits for the running report's call to return before it can end
    if (Done() || !isRunning() || m_inReport)
        return;
    // Events go on, not a plain wait: the worker's reports come through the event queue.
    // A nested event loop would end early when the application quits, and the worker
    // would be left waiting for reports nobody takes.
    TLongWork::WaitUntil([this] { return Done() || !isRunning(); },
                         [this, &tick] {
                             if (tick && !Done())
                                 tick();
                         });
}

void TCopyThread::CancelThread() { m_userBreak.store(true); }

void TCopyThread::SetJobs(std::vector<TJob> jobs, const std::atomic<bool> *stop)
{
    m_jobs = std::move(jobs);
    m_stop = stop;
}

int TCopyThread::runBody()
{
    try {
        return Execute();
    } catch (const std::exception &e) {
        m_sysErrMsg = QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    return ftpUploadFailed;
}

void TCopyThread::run()
{
    if (m_jobs.empty()) {
        FinishThread(runBody());
        return;
    }
    int result = 0;
    for (int i = 0; i < int(m_jobs.size()); ++i) {
        if (m_userBreak.load() || (m_stop && m_stop->load()))
            break;
        const TJob &job = m_jobs[size_t(i)];
        SourceName = job.Source;
        DestName = job.Dest;
        SourceNameXL = MakeLongPath(job.Source);
        m_sysError = 0;
        m_sysErrMsg.clear();
        TReport start;
        start.Kind = TReport::rpFileStart;
        start.Index = i;
        post(std::move(start), false);
        StartJob();
        const int code = runBody();
        TReport done;
        done.Kind = TReport::rpFileDone;
        done.Index = i;
        if (code == 0) {
            JobDone(job);
        } else {
            if (m_sysError != 0)
                m_sysErrMsg = TryFormat(_("System error: %s"), QString::fromLocal8Bit(strerror(m_sysError)));
            done.Code = code | m_errFlag;
            done.Cause = FailureCause();
        }
        post(std::move(done), false);
        if (code != 0) {
            result = code;
            break;
        }
    }
    JobsDone();
    FinishThread(result);
}

void TCopyThread::FinishThread(int code)
{
    // every report has run on the GUI thread before Done
    if (!m_pending.isEmpty() && takeSlot())
        sendPending();
    if (takeSlot())
        m_slot.release();
    if (m_sysError != 0)
        m_sysErrMsg = TryFormat(_("System error: %s"), QString::fromLocal8Bit(strerror(m_sysError)));
    if (code != 0)
        m_error.store(code | m_errFlag);
    m_done.store(true);
    // WaitDone sleeps until the next event: it sees Done now, not on its next tick
    if (QCoreApplication *app = QCoreApplication::instance())
        if (QAbstractEventDispatcher *events = QAbstractEventDispatcher::instance(app->thread()))
            events->wakeUp();
}

bool TCopyThread::takeSlot()
{
    while (!m_slot.tryAcquire(1, 10))
        if (m_abandoned.load())
            return false;
    return true;
}

void TCopyThread::post(TReport report, bool waitRun)
{
    // A step's second count must not run ahead of the GUI thread, nor a step start that must
    // be prepared for; the rest goes at once when nothing is in flight, else with the next
    // report that goes.
    const bool progress = report.Kind == TReport::rpProgress;
    const bool holdBack = waitRun || (progress && report.Count >= 0 && m_stepCounted);
    if (progress)
        m_stepCounted = report.Count >= 0;
    m_pending.append(std::move(report));
    if (m_slot.tryAcquire()) {
        sendPending();
    } else if (holdBack || m_pending.size() >= MaxPendingReports) {
        if (!takeSlot()) {
            m_pending.clear();
            return;
        }
        sendPending();
    }
    if (waitRun && takeSlot())
        m_slot.release();
}

void TCopyThread::sendPending()
{
    if (m_abandoned.load()) {
        m_pending.clear();
        m_slot.release();
        return;
    }
    Q_EMIT reportPosted(std::exchange(m_pending, {}), QPrivateSignal());
}

void TCopyThread::deliverReport(const QList<TReport> &reports)
{
    // The slot goes back only after the calls returned: a call that runs the event loop
    // never meets the next report inside it.
    for (const TReport &report : reports) {
        if (m_abandoned.load())
            break;
        m_inReport = true;
        switch (report.Kind) {
        case TReport::rpProgress:
            if (m_onProgress)
                m_onProgress(report.Action, report.Count, report.SpeedLimit);
            break;
        case TReport::rpFileStart:
            if (OnFileStart)
                OnFileStart(report.Index);
            break;
        case TReport::rpFileDone:
            if (OnFileDone)
                OnFileDone(report.Index, report.Code, report.Cause);
            break;
        }
        m_inReport = false;
    }
    m_slot.release();
}

void TCopyThread::ReportProgress(TFileAction action, bool speedLimit, qint64 count, bool queued)
{
    if (!m_onProgress)
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        m_onProgress(action, count, speedLimit);
        return;
    }
    TReport report;
    report.Action = action;
    report.Count = count;
    report.SpeedLimit = speedLimit;
    // the start of a step: the worker waits until the GUI thread has run it
    post(std::move(report), count < 0 && !queued);
}

int TCopyThread::Execute()
{
    if (!LongFileExists(SourceNameXL, true))
        return ftpSourceMissing;
    if (DestName.isEmpty())
        return ftpNoDestName;
    QFile source(SourceNameXL);
    if (!source.open(QIODevice::ReadOnly))
        return ftpSourceMissing;
    // The copy goes to a temporary file beside the destination, renamed over it at the end:
    // a failed or cancelled copy leaves the old destination as it was.
    const qint64 size = source.size();
    TSaveFile dest(MakeLongPath(DestName));
    if (!dest.Open(size)) {
        RecordSysError(dest.Error());
        return ftpDestWriteError;
    }
    ReportProgress(acCopy, false, -size, true);
    qint64 done = 0;
    int code = 0;
    while (done < size) {
        const qint64 want = std::min<qint64>(FBufSize, size - done);
        const qint64 n = source.read(FBuffer.data(), want);
        if (n != want) {
            RecordSysError(errno ? errno : EIO);
            code = ftpSourceReadError;
            break;
        }
        if (!dest.Write(FBuffer.constData(), n)) {
            RecordSysError(dest.Error());
            code = ftpDestWriteError;
            break;
        }
        done += n;
        ReportProgress(acCopy, false, done);
        if (m_userBreak.load()) {
            code = ftpUserBreak;
            break;
        }
    }
    source.close();
    if (code != 0) {
        dest.Cancel();
        return code;
    }
    // The time in UTC, straight from the file: no local-time conversion on this thread.
    struct stat st {};
    if (CopyTimeStamp && ::stat(QFile::encodeName(SourceNameXL).constData(), &st) == 0)
        dest.SetModificationTime(QDateTime::fromMSecsSinceEpoch(
            qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000, Qt::UTC));
    if (!dest.Commit()) {
        RecordSysError(dest.Error());
        return ftpDestWriteError;
    }
    return 0;
}

int TCopyThread::CompareStreams(QIODevice &source, QIODevice &copy, bool speedLimit)
{
    const qint64 size = source.size();
    ReportProgress(acVerify, false, -size);
    QByteArray second(FBufSize, Qt::Uninitialized);
    if (copy.size() != size)
        return ftpSizeDiffers;
    source.seek(0);
    copy.seek(0);
    qint64 done = 0;
    int code = 0;
    while (code == 0 && done < size) {
        const qint64 n = std::min<qint64>(FBufSize, size - done);
        if (source.read(FBuffer.data(), n) != n) {
            RecordSysError(errno ? errno : EIO);
            return ftpSourceReadError;
        }
        done += n;
        ReportProgress(acVerify, speedLimit, done);
        if (copy.read(second.data(), n) != n) {
            RecordSysError(errno ? errno : EIO);
            return ftpCopyReadError;
        }
        if (m_userBreak.load())
            return ftpUserBreak;
        if (memcmp(FBuffer.constData(), second.constData(), size_t(n)) != 0)
            code = ftpContentDiffers;
    }
    return code;
}

// ---------------------------------------------------------------- upload worker

TWriteFtpThread::TWriteFtpThread(TExtFtp *AFtp, const QString &ASourceName, const QString &ADestDir,
                                 const QString &ADestName, bool AVerify, bool ASuspend, quint32 ABufSize,
                                 QThread::Priority APriority)
    : TCopyThread(ASourceName, ADestName, true, ABufSize, APriority), FFtp(AFtp), FDestDir(ADestDir)
{
    FVerify = AVerify;
    SetErrorType(4096);
    FFtp->SetValidDirectoryListing(false);
    FFtp->OnWork = [this](TWorkMode mode, qint64 count) {
        ReportProgress(mode == wmWrite ? acFtpWrite : acFtpRead, true, count);
    };
    if (!ASuspend)
        Resume();
}

TWriteFtpThread::~TWriteFtpThread()
{
    m_userBreak.store(true);
    FFtp->AbortTransfer();
    abandon(); // returns once the body, which uses this part of the object, has returned
    FFtp->OnWork = {};
}

void TWriteFtpThread::CancelThread()
{
    m_userBreak.store(true);
    FFtp->AbortTransfer();
    // again and again: an upload that starts meanwhile clears the flag once
    WaitDone([this] { FFtp->AbortTransfer(); });
}

void TWriteFtpThread::RequestCancel()
{
    m_userBreak.store(true);
    FFtp->AbortTransfer();
}

int TWriteFtpThread::Execute() { return UploadFile(); }

void TWriteFtpThread::StartJob() { FFtp->SetValidDirectoryListing(false); }

void TWriteFtpThread::JobDone(const TJob &job)
{
    if (job.ModifiedUtc.isValid())
        m_times.emplace_back(DestName, job.ModifiedUtc);
    if (m_times.size() >= TimesPerGroup)
        JobsDone();
}

void TWriteFtpThread::JobsDone()
{
    FFtp->SetTimeStampsUtc(m_times, true);
    m_times.clear();
}

QString TWriteFtpThread::FailureCause() const
{
    const QString cause = FFtp->LastErrorText();
    return cause.isEmpty() ? TCopyThread::FailureCause() : cause;
}

int TWriteFtpThread::UploadFile()
{
    if (!LongFileExists(SourceNameXL, true))
        return ftpSourceMissing;
    if (DestName.isEmpty())
        return ftpNoDestName;
    QFile source(SourceNameXL);
    if (!source.open(QIODevice::ReadOnly))
        return ftpSourceMissing;
    ReportProgress(acFtpWrite, false, -source.size(), true);
    int code = m_userBreak.load() ? ftpUserBreak : FFtp->Flush(source, DestName, false);
    m_fileSize = source.size();
    if (m_userBreak.load()) {
        QThread::msleep(1000);
        code = ftpUserBreak;
    }
    if (FVerify && code == 0) {
        code = VerifyUpload(source);
        // a copy that does not match must not stay as the current one
        if (code != 0 && code != ftpUserBreak)
            FFtp->DeleteFile(DestName, true);
    }
    source.close();
    return code;
}

int TWriteFtpThread::VerifyUpload(QIODevice &source)
{
    const qint64 size = source.size();
    ReportProgress(acVerify, false, -size);
    std::unique_ptr<QIODevice> copy;
    if (size > MemoryCompareLimit) {
        // a unique name: two runs, or two programs, never share the comparison file
        const QString dir = FFtp->TempDir().isEmpty() ? TempDir() : FFtp->TempDir();
        auto tmp = std::make_unique<QTemporaryFile>(dir + QStringLiteral("compare-XXXXXX.tmp"));
        if (!tmp->open()) {
            RecordSysError(errno ? errno : EACCES);
            return ftpCopyReadError;
        }
        tmp->fileName(); // gives the file its name in TempDir (Qt may open it unnamed)
        copy = std::move(tmp);
    } else {
        auto buf = std::make_unique<QBuffer>();
        buf->open(QIODevice::ReadWrite);
        copy = std::move(buf);
    }
    ReportProgress(acFtpRead, false, -size);
    int code = FFtp->Fill(DestName, *copy);
    if (code == 0)
        code = CompareStreams(source, *copy, false);
    copy->close();
    return code;
}
