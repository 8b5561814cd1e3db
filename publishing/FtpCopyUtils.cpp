#include "publishing/FtpCopyUtils.h"

#include "foundation/FileUtils.h"
#include "foundation/GnuGetText.h"
#include "foundation/LongWork.h"
#include "foundation/PathUtils.h"
#include "foundation/WinApiUtils.h"
#include "platform/SaveFile.h"
#include "platform/ftp/FtpTransport.h"
#include "publishing/FtpUtils.h"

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
    if (!ASuspend)
        Resume();
}

TCopyThread::~TCopyThread()
{
    m_userBreak.store(true);
    // Nobody takes the reports any more: the worker no longer waits for them, so waiting
    // for its end cannot wait for a thread that waits for us.
    abandon();
    waitEnded();
}

void TCopyThread::abandon()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->abandoned = true;
    m_state->events.clear();
    m_state->cv.notify_all();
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

void TCopyThread::waitEnded()
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    m_state->cv.wait(lock, [this] { return !m_state->started || m_state->ended; });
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
    if (Done() || !isRunning())
        return;
    // Events go on, not a plain wait: the worker may wait for a report. The tick takes in
    // the worker's reports. A nested event loop would end early when the application
    // quits, and the worker would be left waiting for reports nobody takes.
    setTicking(true);
    TLongWork::WaitUntil([this] { return Done() || !isRunning(); },
                         [this, &tick] {
                             drainEvents(false);
                             if (tick && !Done())
                                 tick();
                         });
    setTicking(false);
}

void TCopyThread::setTicking(bool on)
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    m_state->ticking = on;
    // what was left for the tick must not wait for it now
    if (!on && !m_state->events.empty())
        wakeGui(lock);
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
        TEvent start;
        start.Kind = TEvent::evFileStart;
        start.Index = i;
        postEvent(std::move(start));
        StartJob();
        const int code = runBody();
        TEvent done;
        done.Kind = TEvent::evFileDone;
        done.Index = i;
        if (code == 0) {
            JobDone(job);
        } else {
            if (m_sysError != 0)
                m_sysErrMsg = TryFormat(_("System error: %s"), QString::fromLocal8Bit(strerror(m_sysError)));
            done.Code = code | m_errFlag;
            done.Cause = FailureCause();
        }
        postEvent(std::move(done));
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
    {
        // every event reaches the GUI thread before Done
        std::unique_lock<std::mutex> lock(m_state->mutex);
        waitReport(lock);
    }
    if (m_sysError != 0)
        m_sysErrMsg = TryFormat(_("System error: %s"), QString::fromLocal8Bit(strerror(m_sysError)));
    if (code != 0)
        m_error.store(code | m_errFlag);
    m_done.store(true);
}

void TCopyThread::waitReport(std::unique_lock<std::mutex> &lock)
{
    if (!m_state->events.empty())
        wakeGui(lock);
    m_state->cv.wait(lock, [this] {
        return m_state->abandoned || (m_state->events.empty() && !m_state->drainPosted && !m_state->draining);
    });
}

void TCopyThread::wakeGui(std::unique_lock<std::mutex> &lock)
{
    if (m_state->drainPosted || m_state->abandoned)
        return;
    m_state->drainPosted = true;
    lock.unlock();
    // Bound to the worker object: a call still pending when it is freed is dropped, never
    // run on freed memory; an abandoned run's reports are not handed over.
    QCoreApplication *app = QCoreApplication::instance();
    QObject *context = thread() == app->thread() ? static_cast<QObject *>(this) : app;
    QMetaObject::invokeMethod(
        context,
        [this, state = m_state] {
            {
                std::lock_guard<std::mutex> guard(state->mutex);
                if (state->abandoned)
                    return;
            }
            drainEvents(true);
        },
        Qt::QueuedConnection);
    lock.lock();
}

quint64 TCopyThread::postEvent(TEvent ev, bool urgent)
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    TRunState &st = *m_state;
    // a GUI thread that falls behind holds the worker back, not the memory
    if (st.events.size() >= MaxQueuedEvents) {
        wakeGui(lock);
        st.cv.wait(lock, [&st] { return st.abandoned || st.events.size() < MaxQueuedEvents; });
    }
    ev.Seq = ++st.posted;
    if (st.abandoned) {
        st.handled = ev.Seq;
        return ev.Seq;
    }
    const quint64 seq = ev.Seq;
    st.events.push_back(std::move(ev));
    if (urgent || !st.ticking)
        wakeGui(lock);
    return seq;
}

void TCopyThread::drainEvents(bool posted)
{
    // The worker waits for the end of a posted call before it sets Done: the object lives
    // on until the state says the queue is empty.
    const std::shared_ptr<TRunState> state = m_state;
    std::unique_lock<std::mutex> lock(state->mutex);
    // an event's call that runs the event loop meets the tick: the running call goes on
    if (state->draining) {
        if (posted)
            state->drainPosted = false;
        return;
    }
    if (state->abandoned)
        return;
    state->draining = true;
    while (!state->events.empty() && !state->abandoned) {
        TEvent ev = std::move(state->events.front());
        state->events.pop_front();
        state->cv.notify_all();
        lock.unlock();
        switch (ev.Kind) {
        case TEvent::evProgress:
            if (m_onProgress)
                m_onProgress(ev.Action, ev.Count, ev.SpeedLimit);
            break;
        case TEvent::evFileStart:
            if (OnFileStart)
                OnFileStart(ev.Index);
            break;
        case TEvent::evFileDone:
            if (OnFileDone)
                OnFileDone(ev.Index, ev.Code, ev.Cause);
            break;
        }
        lock.lock();
        state->handled = ev.Seq;
    }
    state->draining = false;
    if (posted)
        state->drainPosted = false;
    state->cv.notify_all();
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
    if (count >= 0) {
        // A count waits until the GUI thread has shown the step's last one: the work goes
        // on while it shows one, but does not run ahead of it.
        std::unique_lock<std::mutex> lock(m_state->mutex);
        if (m_state->handled < m_state->lastCount) {
            wakeGui(lock);
            m_state->cv.wait(lock,
                             [this] { return m_state->abandoned || m_state->handled >= m_state->lastCount; });
        }
    }
    TEvent ev;
    ev.Action = action;
    ev.Count = count;
    ev.SpeedLimit = speedLimit;
    const quint64 seq = postEvent(std::move(ev), count < 0 && !queued);
    {
        // a new step has no count yet: its first one waits for nothing
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->lastCount = count >= 0 ? seq : 0;
    }
    if (count < 0 && !queued) {
        // The start of a step: the worker waits until the GUI thread has run the event.
        std::unique_lock<std::mutex> lock(m_state->mutex);
        m_state->cv.wait(lock, [this, seq] { return m_state->abandoned || m_state->handled >= seq; });
    }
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
    abandon();
    waitEnded(); // the body uses this part of the object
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
