#include "platform/SaveFile.h"

#include "platform/PosixSignals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <limits>
#include <fcntl.h>
#include <locale.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Written data goes to the disk in steps of this size while the rest is still coming, so
// the final flush finds little left to do.
constexpr qint64 kWritebackStep = qint64(1) << 20;
// Copies between files go in pieces of this size.
constexpr qint64 kCopyPiece = qint64(1) << 20;

// "<name>.qlt<pid>-<random>.tmp": the writer's process id tells a dead writer's file.
constexpr const char *kTempMarker = ".qlt";
// Beside a copy of old bytes: the name of the file they belong to, ended by a line break.
constexpr const char *kTargetSuffix = ".path";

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

// Copies the first `size` bytes of `from` to the start of `to`.
bool copyRange(int from, int to, qint64 size)
{
    QByteArray buffer(int(std::min(size, kCopyPiece)), Qt::Uninitialized);
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(from, buffer.data(), size_t(std::min<qint64>(buffer.size(), size - done)),
                                  off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO; // the file shrank meanwhile
            return false;
        }
        if (!writeAll(to, buffer.constData(), n, done, true))
            return false;
        done += n;
    }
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

QByteArray randomPart()
{
    return QByteArray::number(QRandomGenerator::global()->generate(), 36);
}

QByteArray processPart()
{
    return QByteArray::number(qint64(::getpid())) + '-' + randomPart();
}

// A process id names a writer that is gone for certain only when the system knows no such
// process; one we may not signal is running.
bool processGone(qint64 pid)
{
    if (pid <= 0 || pid == qint64(::getpid()) || pid > std::numeric_limits<pid_t>::max())
        return false;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// A regular file of this user: never anyone else's file that merely matches our names.
bool ownRegularFile(const QByteArray &path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// The writer's process id of a temporary file name "<prefix>.qlt<pid>-<random>.tmp", 0 when
// the name is not one of ours. An empty prefix takes any name.
qint64 tempWriter(const QByteArray &name, const QByteArray &prefix)
{
    if (!name.endsWith(".tmp") || (!prefix.isEmpty() && !name.startsWith(prefix + kTempMarker)))
        return 0;
    const qsizetype marker = prefix.isEmpty() ? name.lastIndexOf(kTempMarker) : prefix.size();
    if (marker <= 0)
        return 0;
    const QByteArray rest = name.mid(marker + qsizetype(std::strlen(kTempMarker)),
                                     name.size() - marker - qsizetype(std::strlen(kTempMarker)) - 4);
    const qsizetype dash = rest.indexOf('-');
    if (dash <= 0 || dash == rest.size() - 1)
        return 0;
    for (const char c : rest.mid(dash + 1))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
            return 0;
    bool ok = false;
    const qint64 pid = rest.left(dash).toLongLong(&ok);
    return ok && rest.left(dash) == QByteArray::number(pid) ? pid : 0;
}

void removeDeadIn(const QByteArray &folder, const QByteArray &prefix)
{
    DIR *dir = ::opendir(folder.isEmpty() ? "." : folder.constData());
    if (!dir)
        return;
    QList<QByteArray> dead;
    while (const dirent *e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (const qint64 pid = tempWriter(name, prefix); pid && processGone(pid))
            dead << (folder.isEmpty() ? name : folder + '/' + name);
    }
    ::closedir(dir);
    for (const QByteArray &path : std::as_const(dead))
        if (ownRegularFile(path))
            ::unlink(path.constData());
}

void splitPath(const QByteArray &path, QByteArray &folder, QByteArray &name)
{
    const qsizetype slash = path.lastIndexOf('/');
    folder = slash < 0 ? QByteArray() : slash == 0 ? QByteArray("/") : path.left(slash);
    name = path.mid(slash + 1);
}

void syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool writeWholeFile(const QByteArray &path, const QByteArray &bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = writeAll(fd, bytes.constData(), bytes.size(), 0, false) && ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(path.constData());
        errno = err;
    }
    return ok;
}

// The process id in a copy's name "<name>.<pid>-<random>.old", 0 when it is not one.
qint64 copyWriter(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("\\.(\\d+)-[0-9a-z]+\\.old$"));
    const QRegularExpressionMatch m = re.match(name);
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

} // namespace

QString SystemErrorText(int err)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    if (cLocale)
        return QString::fromLocal8Bit(strerror_l(err, cLocale));
    return QString::fromLocal8Bit(std::strerror(err));
}

void RemoveDeadTemporaries(const QString &fileName)
{
    QByteArray folder;
    QByteArray name;
    splitPath(resolvedTarget(fileName), folder, name);
    if (!name.isEmpty())
        removeDeadIn(folder, name);
}

void RemoveDeadTemporariesIn(const QString &folder)
{
    if (!folder.isEmpty())
        removeDeadIn(QFile::encodeName(folder), QByteArray());
}

QString SaveRecoveryFolder()
{
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    return cache + QStringLiteral("/Koltrane/Recovery");
}

QList<TSaveRecovery> PendingSaveRecoveries()
{
    QList<TSaveRecovery> out;
    const QDir dir(SaveRecoveryFolder());
    if (!dir.exists())
        return out;
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        const qint64 pid = copyWriter(name);
        if (!pid || !processGone(pid))
            continue;
        const QString copy = dir.filePath(name);
        const QByteArray encoded = QFile::encodeName(copy);
        if (!ownRegularFile(encoded))
            continue;
        QFile targetFile(copy + QLatin1String(kTargetSuffix));
        QByteArray target;
        if (targetFile.open(QIODevice::ReadOnly))
            target = targetFile.readAll();
        if (!target.endsWith('\n')) {
            // The writer died before it touched the file, or after it had finished it.
            targetFile.remove();
            ::unlink(encoded.constData());
            continue;
        }
        target.chop(1);
        out.append({QFile::decodeName(target), copy});
    }
    for (const QString &name : names) {
        // A name left without its copy.
        if (name.endsWith(QLatin1String(kTargetSuffix))) {
            const QString copy = name.chopped(int(std::strlen(kTargetSuffix)));
            const qint64 pid = copyWriter(copy);
            if (pid && processGone(pid) && !names.contains(copy))
                ::unlink(QFile::encodeName(dir.filePath(name)).constData());
        }
    }
    return out;
}

bool RestoreSaveRecovery(const TSaveRecovery &recovery, QString *reason)
{
    QFile copy(recovery.CopyName);
    if (!copy.open(QIODevice::ReadOnly)) {
        if (reason)
            *reason = copy.errorString();
        return false;
    }
    const QByteArray bytes = copy.readAll();
    copy.close();
    if (const auto written = WriteFileAtomic(recovery.FileName, bytes); !written) {
        if (reason)
            *reason = written.Message();
        return false;
    }
    DiscardSaveRecovery(recovery);
    return true;
}

void DiscardSaveRecovery(const TSaveRecovery &recovery)
{
    // The name first: a copy without it is dropped at the next start.
    ::unlink(QFile::encodeName(recovery.CopyName + QLatin1String(kTargetSuffix)).constData());
    ::unlink(QFile::encodeName(recovery.CopyName).constData());
}

TSaveFile::TSaveFile(const QString &fileName, TFileAccess access) : m_fileName(fileName), m_access(access) {}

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
    // What a killed writer left beside this file goes now.
    {
        QByteArray folder;
        QByteArray name;
        splitPath(m_target, folder, name);
        removeDeadIn(folder, name);
    }

    struct stat old {};
    const bool exists = ::stat(m_target.constData(), &old) == 0;
    const bool secret = m_access == TFileAccess::Private;
    // A file under several names (hard links): a new file renamed over one name would leave
    // the old text under the others.
    if (exists && S_ISREG(old.st_mode) && old.st_nlink > 1 && size >= 0)
        return openInPlace(size);
    int createError = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_temp = m_target + kTempMarker + processPart() + ".tmp";
        // Private until it has its final mode: nobody else may open it meanwhile.
        m_fd = ::open(m_temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists || secret ? 0600 : 0666);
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
        // The new file keeps the old one's permissions (a secret's without group and others)
        // and, where allowed, its owner.
        ::fchmod(m_fd, old.st_mode & (secret ? 07700 : 07777));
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
    if (::fstat(m_fd, &st) != 0) {
        const int err = errno;
        closeFd();
        return fail(err);
    }
    m_oldSize = qint64(st.st_size);
    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && quint64(size) > quint64(limit.rlim_cur)) {
        closeFd();
        return fail(EFBIG);
    }
    if (m_access == TFileAccess::Private && (st.st_mode & 077) && ::fchmod(m_fd, st.st_mode & 07700) != 0) {
        const int err = errno;
        closeFd();
        return fail(err);
    }
    if (!keepOldBytes(m_oldSize)) {
        const int err = errno;
        closeFd();
        return fail(err);
    }
    if (size > 0) {
        // Blocks for the new content without growing the file: a kill meanwhile shows no zeros.
        int err = ::fallocate(m_fd, FALLOC_FL_KEEP_SIZE, 0, off_t(size)) == 0 ? 0 : errno;
        if (err == EOPNOTSUPP && size > m_oldSize)
            err = ::posix_fallocate(m_fd, off_t(m_oldSize), off_t(size - m_oldSize));
        else if (err == EOPNOTSUPP)
            err = 0;
        if (err != 0) {
            // A partly done reservation may have grown the file.
            [[maybe_unused]] const int ignored = ::ftruncate(m_fd, off_t(m_oldSize));
            closeFd();
            dropOldCopy();
            return fail(err);
        }
    }
    return true;
}

bool TSaveFile::keepOldBytes(qint64 oldSize)
{
    const QString folder = SaveRecoveryFolder();
    errno = 0;
    if (!QDir().mkpath(folder)) {
        if (errno == 0)
            errno = EACCES;
        return false;
    }
    const QByteArray encodedFolder = QFile::encodeName(folder);
    // The copies may hold secrets.
    ::chmod(encodedFolder.constData(), 0700);
    QByteArray dummy;
    QByteArray name;
    splitPath(m_target, dummy, name);
    for (int attempt = 0; attempt < 100 && m_copyFd < 0; ++attempt) {
        m_copy = encodedFolder + '/' + name + '.' + processPart() + ".old";
        m_copyFd = ::open(m_copy.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (m_copyFd < 0 && errno != EEXIST)
            break;
    }
    if (m_copyFd < 0) {
        m_copy.clear();
        return false;
    }
    // The copy complete and on the disk before its name says which file it belongs to, and
    // the name there before the first byte of the file changes.
    if (!copyRange(m_fd, m_copyFd, oldSize) || ::fsync(m_copyFd) != 0
        || !writeWholeFile(m_copy + kTargetSuffix, m_target + '\n')) {
        const int err = errno;
        dropOldCopy();
        errno = err;
        return false;
    }
    syncFolder(encodedFolder);
    return true;
}

void TSaveFile::dropOldCopy()
{
    if (m_copyFd >= 0)
        ::close(m_copyFd);
    m_copyFd = -1;
    if (m_copy.isEmpty())
        return;
    ::unlink((m_copy + kTargetSuffix).constData());
    ::unlink(m_copy.constData());
    m_copy.clear();
}

bool TSaveFile::restoreInPlace()
{
    const qint64 back = std::min(m_touched, m_oldSize);
    const bool ok = copyRange(m_copyFd, m_fd, back) && ::ftruncate(m_fd, off_t(m_oldSize)) == 0
                    && ::fsync(m_fd) == 0;
    closeFd();
    if (ok) {
        dropOldCopy();
    } else {
        // The copy stays for the next start, which offers it.
        ::close(m_copyFd);
        m_copyFd = -1;
        m_copy.clear();
    }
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
        m_inPlace = false;
        if (rc != 0) {
            // Written but not known to be whole: the copy stays for the next start.
            ::close(m_copyFd);
            m_copyFd = -1;
            m_copy.clear();
            return fail(errno);
        }
        dropOldCopy();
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
        dropOldCopy();
        return;
    }
    closeFd();
    if (!m_temp.isEmpty())
        ::unlink(m_temp.constData());
    m_temp.clear();
}

TResult<> WriteFileAtomic(const QString &fileName, const QByteArray &bytes, TFileAccess access)
{
    TSaveFile f(fileName, access);
    if (f.Open(bytes.size()) && f.Write(bytes) && f.Commit())
        return TResult<>::Success();
    return TResult<>::Fail(f.Error(), f.Reason());
}
