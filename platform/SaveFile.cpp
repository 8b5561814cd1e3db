#include "platform/SaveFile.h"

#include "platform/PosixSignals.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Written data goes to the disk in steps of this size while the rest is still coming, so
// the final flush finds little left to do.
constexpr qint64 kWritebackStep = qint64(1) << 20;

bool writeAll(int fd, const char *data, qint64 size, qint64 offset, bool positioned)
{
    while (size > 0) {
        const size_t chunk = size_t(std::min<qint64>(size, qint64(1) << 30));
        const ssize_t n = positioned ? ::pwrite(fd, data, chunk, off_t(offset)) : ::write(fd, data, chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

bool readAll(int fd, qint64 size, QByteArray &out)
{
    out.resize(size);
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, out.data() + done, size_t(size - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        done += n;
    }
    out.resize(done);
    return true;
}

// Folders that refuse a new file while the file itself may still be writable.
bool folderRefuses(int err)
{
    return err == EACCES || err == EPERM || err == EROFS;
}

QByteArray resolvedTarget(const QString &fileName)
{
    const QFileInfo fi(fileName);
    if (fi.isSymLink()) {
        const QString target = fi.exists() ? fi.canonicalFilePath() : fi.symLinkTarget();
        if (!target.isEmpty())
            return QFile::encodeName(target);
    }
    return QFile::encodeName(fileName);
}

} // namespace

QString SystemErrorText(int err)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    if (cLocale)
        return QString::fromLocal8Bit(strerror_l(err, cLocale));
    return QString::fromLocal8Bit(std::strerror(err));
}

TSaveFile::TSaveFile(const QString &fileName) : m_fileName(fileName) {}

TSaveFile::~TSaveFile()
{
    Cancel();
}

QString TSaveFile::Reason() const
{
    return m_error ? SystemErrorText(m_error) : QString();
}

bool TSaveFile::fail(int err)
{
    m_error = err ? err : EIO;
    m_failed = true;
    return false;
}

void TSaveFile::closeFd()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool TSaveFile::Open(qint64 size)
{
    // A write beyond a file-size limit must fail, not end the program.
    IgnoreWriteSignals();
    Cancel();
    m_failed = false;
    m_error = 0;
    m_written = 0;
    m_writebackFrom = 0;
    m_touched = 0;
    if (m_fileName.isEmpty())
        return fail(ENOENT);
    m_target = resolvedTarget(m_fileName);

    struct stat old {};
    const bool exists = ::stat(m_target.constData(), &old) == 0;
    int createError = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_temp = m_target + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        // Private until it has the old file's mode: nobody else may open it meanwhile.
        m_fd = ::open(m_temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (m_fd >= 0 || errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        createError = errno;
        m_temp.clear();
        // In place only with the final size known, so that it can be reserved first.
        if (exists && S_ISREG(old.st_mode) && folderRefuses(createError) && size >= 0)
            return openInPlace(size);
        return fail(createError);
    }
    if (exists) {
        // The new file keeps the old one's permissions and, where allowed, its owner.
        ::fchmod(m_fd, old.st_mode & 07777);
        [[maybe_unused]] const int ignored = ::fchown(m_fd, old.st_uid, old.st_gid);
    }
    return true;
}

bool TSaveFile::openInPlace(qint64 size)
{
    m_inPlace = true;
    m_fd = ::open(m_target.constData(), O_RDWR | O_CLOEXEC);
    if (m_fd < 0)
        return fail(errno);
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !readAll(m_fd, qint64(st.st_size), m_oldBytes)) {
        const int err = errno;
        closeFd();
        return fail(err);
    }
    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && quint64(size) > quint64(limit.rlim_cur)) {
        closeFd();
        return fail(EFBIG);
    }
    if (size > 0) {
        const int err = ::posix_fallocate(m_fd, 0, off_t(size));
        if (err != 0) {
            // A partly done reservation may have grown the file.
            [[maybe_unused]] const int ignored = ::ftruncate(m_fd, off_t(m_oldBytes.size()));
            closeFd();
            return fail(err);
        }
    }
    return true;
}

bool TSaveFile::restoreInPlace()
{
    const qint64 back = std::min<qint64>(m_touched, m_oldBytes.size());
    const bool ok = writeAll(m_fd, m_oldBytes.constData(), back, 0, true)
                    && ::ftruncate(m_fd, off_t(m_oldBytes.size())) == 0;
    closeFd();
    return ok;
}

bool TSaveFile::Write(const char *data, qint64 size)
{
    if (m_fd < 0 || m_failed)
        return m_failed ? false : fail(EBADF);
    while (size > 0) {
        // Up to the next writeback step, so a large block is not all in memory at the flush.
        const qint64 piece = std::min(size, m_writebackFrom + kWritebackStep - m_written);
        const qint64 at = m_written;
        if (m_inPlace)
            m_touched = std::max(m_touched, at + piece);
        if (!writeAll(m_fd, data, piece, at, m_inPlace)) {
            const int err = errno;
            Cancel();
            return fail(err);
        }
        m_written += piece;
        data += piece;
        size -= piece;
        if (m_written - m_writebackFrom >= kWritebackStep) {
            // Only a start: Commit's fsync is what makes the data durable.
            ::sync_file_range(m_fd, off_t(m_writebackFrom), off_t(m_written - m_writebackFrom),
                              SYNC_FILE_RANGE_WRITE);
            m_writebackFrom = m_written;
        }
    }
    return true;
}

bool TSaveFile::Commit()
{
    if (m_fd < 0 || m_failed)
        return m_failed ? false : fail(EBADF);
    int err = 0;
    if (m_inPlace && ::ftruncate(m_fd, off_t(m_written)) != 0)
        err = errno;
    if (!err && m_modTime.isValid()) {
        const qint64 ms = m_modTime.toMSecsSinceEpoch();
        timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = time_t(ms / 1000);
        times[1].tv_nsec = long((ms % 1000) * 1000000);
        if (ms < 0 && times[1].tv_nsec < 0) {
            --times[1].tv_sec;
            times[1].tv_nsec += 1000000000;
        }
        if (::futimens(m_fd, times) != 0)
            err = errno;
    }
    if (!err && ::fsync(m_fd) != 0)
        err = errno;
    if (err) {
        Cancel();
        return fail(err);
    }
    if (m_inPlace) {
        const int rc = ::close(m_fd);
        m_fd = -1;
        if (rc != 0)
            return fail(errno);
        m_inPlace = false;
        m_oldBytes.clear();
        return true;
    }
    const int rc = ::close(m_fd);
    m_fd = -1;
    if (rc != 0 || ::rename(m_temp.constData(), m_target.constData()) != 0) {
        err = errno;
        ::unlink(m_temp.constData());
        m_temp.clear();
        return fail(err);
    }
    m_temp.clear();
    return true;
}

void TSaveFile::Cancel()
{
    if (m_inPlace) {
        if (m_fd >= 0)
            restoreInPlace();
        m_inPlace = false;
        m_oldBytes.clear();
        return;
    }
    closeFd();
    if (!m_temp.isEmpty())
        ::unlink(m_temp.constData());
    m_temp.clear();
}

bool WriteFileAtomic(const QString &fileName, const QByteArray &bytes, QString *reason)
{
    TSaveFile f(fileName);
    if (f.Open(bytes.size()) && f.Write(bytes) && f.Commit())
        return true;
    if (reason)
        *reason = f.Reason();
    return false;
}
