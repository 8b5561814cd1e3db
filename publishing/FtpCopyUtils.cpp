#include "publishing/FtpCopyUtils.h"

#include "foundation/FileUtils.h"
#include "foundation/GnuGetText.h"
#include "foundation/PathUtils.h"
#include "foundation/WinApiUtils.h"
#include "platform/SaveFile.h"
#include "publishing/FtpUtils.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <exception>
#include <utility>
#include <sys/stat.h>

TCopyThread::TCopyThread(const QString &ASourceName, const QString &ADestName, quint32 ABufSize)
    : SourceName(ASourceName), DestName(ADestName), SourceNameXL(MakeLongPath(ASourceName)),
      FBufSize(std::max<quint32>(ABufSize, 4096))
{
    FBuffer.resize(FBufSize);
    m_tmpDir = AddPathDelimiter(GetTempDir());
}

int TCopyThread::RunHere()
{
    if (m_started)
        return ErrorCode();
    m_started = true;
    run();
    m_done.store(true);
    return ErrorCode();
}

void TCopyThread::SetTempDir(const QString &dir)
{
    if (!dir.isEmpty() && QFileInfo(dir).isDir())
        m_tmpDir = AddPathDelimiter(dir);
    else
        m_tmpDir = AddPathDelimiter(GetTempDir());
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
        if (OnFileStart)
            OnFileStart(i);
        StartJob();
        const int code = runBody();
        int doneCode = 0;
        QString cause;
        if (code == 0) {
            JobDone(i, job);
        } else {
            if (m_sysError != 0)
                m_sysErrMsg = TryFormat(_("System error: %s"), QString::fromLocal8Bit(strerror(m_sysError)));
            doneCode = code | m_errFlag;
            cause = FailureCause();
        }
        if (OnFileDone)
            OnFileDone(i, doneCode, cause);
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

void TCopyThread::ReportProgress(TFileAction action, bool speedLimit, qint64 count)
{
    if (m_onProgress)
        m_onProgress(action, count, speedLimit);
}

void TCopyThread::ReportTimeNotSet(int index, const QString &cause)
{
    if (OnTimeNotSet)
        OnTimeNotSet(index, cause);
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
    ReportProgress(acCopy, false, -size);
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
                                 const QString &ADestName, bool AVerify, quint32 ABufSize)
    : TCopyThread(ASourceName, ADestName, ABufSize), FFtp(AFtp), FDestDir(ADestDir)
{
    FVerify = AVerify;
    SetErrorType(4096);
    FFtp->SetValidDirectoryListing(false);
    FFtp->OnWork = [this](TWorkMode mode, qint64 count) {
        ReportProgress(mode == wmWrite ? acFtpWrite : acFtpRead, true, count);
    };
}

// The connection's cancel belongs to the run: a worker that ended leaves it as it is, so
// the run's next command starts from what the user asked for.
TWriteFtpThread::~TWriteFtpThread() { FFtp->OnWork = {}; }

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
        int index = 0;
        for (size_t i = 0; i < m_times.size(); ++i)
            if (m_times[i].first == name) {
                index = m_timeJobs[i];
                break;
            }
        ReportTimeNotSet(index, cause);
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
    ReportProgress(acFtpWrite, false, -source.size());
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
