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
#include <QPointer>
#include <QThreadPool>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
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
    connect(&m_watcher, &QFutureWatcherBase::resultsReadyAt, this, &TCopyThread::deliver);
    connect(&m_watcher, &QFutureWatcherBase::finished, this, &TCopyThread::deliver);
    if (!ASuspend)
        Resume();
}

TCopyThread::~TCopyThread() { stopBody(); }

void TCopyThread::stopBody()
{
    if (!m_promise)
        return;
    m_userBreak.store(true);
    // A body that waits for the GUI thread wakes; its reports from here on are dropped.
    m_future.cancel();
    m_future.waitForFinished();
}

void TCopyThread::Resume()
{
    if (m_promise)
        return;
    Starting();
    m_promise = std::make_shared<QPromise<TReport>>();
    m_future = m_promise->future();
    m_promise->start();
    m_watcher.setFuture(m_future);
    workerPool()->start([this, promise = m_promise] {
        QThread::currentThread()->setPriority(m_priority);
        run();
        Ftp::ReleaseThreadTlsState();
        // from here on the object may be gone
        promise->finish();
    });
}

int TCopyThread::RunHere()
{
    if (m_promise || m_inline)
        return ErrorCode();
    Starting();
    m_inline = true;
    run();
    m_done.store(true);
    return ErrorCode();
}

bool TCopyThread::isRunning() const { return m_promise && !m_future.isFinished(); }

void TCopyThread::SetTempDir(const QString &dir)
{
    if (!dir.isEmpty() && QFileInfo(dir).isDir())
        m_tmpDir = AddPathDelimiter(dir);
    else
        m_tmpDir = AddPathDelimiter(GetTempDir());
}

void TCopyThread::WaitDone(const std::function<void()> &tick)
{
    // the worker may wait for the running report's call to return before it can end
    if (!m_promise || Done() || m_inReport)
        return;
    // Events go on, not a plain wait: the worker's reports come through the event queue.
    // A nested event loop would end early when the application quits, and the worker
    // would be left waiting for reports nobody takes.
    TLongWork::WaitUntil([this] { return Done(); },
                         [this, &tick] {
                             if (tick && !Done())
                                 tick();
                         });
}

void TCopyThread::CancelThread()
{
    RequestCancel();
    WaitDone();
}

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
            JobDone(i, job);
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
    if (m_sysError != 0)
        m_sysErrMsg = TryFormat(_("System error: %s"), QString::fromLocal8Bit(strerror(m_sysError)));
    if (code != 0)
        m_error.store(code | m_errFlag);
}

void TCopyThread::post(TReport report, bool waitRun)
{
    if (m_inline) {
        runReport(report);
        return;
    }
    // A step's second count must not run ahead of the GUI thread, nor a step start that must
    // be prepared for; the rest goes at once.
    const bool progress = report.Kind == TReport::rpProgress;
    if (progress && report.Count >= 0 && m_stepCounted)
        waitDelivered();
    if (progress)
        m_stepCounted = report.Count >= 0;
    if (!m_promise->addResult(std::move(report)))
        return; // stopped: nobody takes it
    ++m_sent;
    Q_EMIT reportPosted(QPrivateSignal());
    if (waitRun)
        waitDelivered();
}

void TCopyThread::waitDelivered()
{
    // The GUI thread resumes the future once it has run every report it found; asking for
    // the suspension before looking again misses no resume.
    QFuture<TReport> future = m_promise->future();
    while (m_delivered.load() < m_sent && !m_promise->isCanceled()) {
        future.suspend();
        if (m_delivered.load() >= m_sent) {
            future.resume();
            break;
        }
        m_promise->suspendIfRequested();
    }
}

void TCopyThread::deliver()
{
    // A call that runs the event loop never meets the next report inside it: the loop
    // below runs that one once the call returned.
    if (m_inReport || m_done.load() || m_future.isCanceled())
        return;
    for (;;) {
        // finished first: then every report is in the count
        const bool ended = m_future.isFinished();
        const int count = m_future.resultCount();
        if (m_delivered.load() >= count) {
            if (ended) {
                m_done.store(true);
                Q_EMIT finished();
            } else if (m_future.isSuspending() || m_future.isSuspended()) {
                m_future.resume();
            }
            return;
        }
        while (m_delivered.load() < count) {
            const TReport report = m_future.resultAt(m_delivered.load());
            m_inReport = true;
            runReport(report);
            m_inReport = false;
            m_delivered.fetch_add(1);
            if (m_future.isCanceled())
                return; // the worker was stopped from inside the call
        }
    }
}

void TCopyThread::runReport(const TReport &report)
{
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
    case TReport::rpTimeNotSet:
        if (OnTimeNotSet)
            OnTimeNotSet(report.Index, report.Cause);
        break;
    }
}

void TCopyThread::ReportProgress(TFileAction action, bool speedLimit, qint64 count, bool queued)
{
    if (!m_onProgress)
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (m_inline || !app || QThread::currentThread() == app->thread()) {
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

int TCopyThread::OpenSource(QFile &source)
{
    if (!LongFileExists(SourceNameXL, true)) {
        RecordSysError(ENOENT);
        return ftpSourceMissing;
    }
    if (DestName.isEmpty())
        return ftpNoDestName;
    source.setFileName(SourceNameXL);
    if (!source.open(QIODevice::ReadOnly)) {
        m_sysErrMsg = TryFormat(_("System error: %s"), source.errorString());
        return ftpSourceMissing;
    }
    return 0;
}

int TCopyThread::Execute()
{
    QFile source;
    if (const int code = OpenSource(source); code != 0)
        return code;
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
    // The connection's cancel belongs to the run: a worker that ended leaves it as it is,
    // so the run's next command starts from what the user asked for. Only a body still
    // running (its owner goes mid-run) is woken through it.
    if (isRunning())
        FFtp->AbortTransfer();
    stopBody(); // the body uses this part of the object
    FFtp->OnWork = {};
}

void TWriteFtpThread::CancelThread()
{
    RequestCancel();
    WaitDone();
}

void TWriteFtpThread::RequestCancel()
{
    m_userBreak.store(true);
    FFtp->AbortTransfer();
}

int TWriteFtpThread::Execute() { return UploadFile(); }

void TWriteFtpThread::StartJob()
{
    FFtp->SetValidDirectoryListing(false);
    FFtp->ClearLastFailure();
}

void TWriteFtpThread::JobDone(int index, const TJob &job)
{
    if (job.ModifiedUtc.isValid()) {
        m_times.emplace_back(DestName, job.ModifiedUtc);
        m_timeJobs.push_back(index);
    }
    if (m_times.size() >= TimesPerGroup)
        JobsDone();
}

void TWriteFtpThread::JobsDone()
{
    const QList<QPair<QString, QString>> refused = FFtp->SetTimeStampsUtc(m_times, true);
    for (const auto &[name, cause] : refused) {
        TReport report;
        report.Kind = TReport::rpTimeNotSet;
        report.Cause = cause;
        for (size_t i = 0; i < m_times.size(); ++i)
            if (m_times[i].first == name) {
                report.Index = m_timeJobs[i];
                break;
            }
        Report(std::move(report));
    }
    m_times.clear();
    m_timeJobs.clear();
}

QString TWriteFtpThread::FailureCause() const
{
    // a local failure (the source) has its system error, the rest the connection's cause
    const QString local = TCopyThread::FailureCause();
    return local.isEmpty() ? FFtp->LastFailure() : local;
}

int TWriteFtpThread::UploadFile()
{
    QFile source;
    if (const int code = OpenSource(source); code != 0)
        return code;
    ReportProgress(acFtpWrite, false, -source.size(), true);
    // a cancel that comes after this check ends the upload through the connection
    int code = m_userBreak.load() ? ftpUserBreak : FFtp->Upload(source, DestName, false);
    m_fileSize = source.size();
    if (m_userBreak.load())
        code = ftpUserBreak;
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
    int code = FFtp->Download(DestName, *copy);
    if (code == 0)
        code = CompareStreams(source, *copy, false);
    copy->close();
    return code;
}
