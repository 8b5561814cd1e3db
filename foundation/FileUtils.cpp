/*
 * Converts between TDateTime days, 100-ns file times and Unix time, describes directory entries,
 * and lists or deletes folders through POSIX and Qt calls. Times from stat first become file
 * times; fileTimeToUnixMs, QDateTime and dateTimeFromQt then lead to a TDateTime, and dateTimeToQt
 * leads back. Whether a link or its target is described depends on the choice between lstat and
 * stat. Failures are told through the return value or a default, and no state is kept between
 * calls.
 */
#include "foundation/FileUtils.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <cerrno>
#include <cmath>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

constexpr qint64 MsPerDay = 86400000;
// 100-ns units from 1601-01-01 to 1970-01-01.
constexpr qint64 UnixEpochFileTime = 116444736000000000LL;
// Julian day of 1899-12-30.
constexpr qint64 DateTimeEpochJd = 2415019;
// Day numbers of 0001-01-01 and 9999-12-31.
constexpr double MinDateDay = -693593.0;
constexpr double MaxDateDay = 2958465.0;

// Date part and time of day of a TDateTime. The date is trunc(dt), the time
// the absolute fraction, so -1.25 is 1899-12-29 06:00.
bool dateTimeToQt(TDateTime dt, QDate &date, QTime &time)
{
    // NaN would pass the range test below, since both comparisons are false for it, so non-finite
    // values are refused first.
    if (!std::isfinite(dt))
        return false;
    const double whole = std::trunc(dt);
    if (whole < MinDateDay || whole > MaxDateDay)
        return false;
    qint64 day = qint64(whole);
    // For negative days the fraction still counts forward in the day: -1.25 has whole -1 and
    // fraction 0.25, which is 21600000 ms or 06:00.
    qint64 ms = qint64(std::llround(std::fabs(dt - whole) * double(MsPerDay)));
    // Rounding can reach a full day: 1.999999999999 gives 86400000 ms. QTime has no such value, so
    // it becomes midnight of day 2.
    if (ms >= MsPerDay) {
        ms = 0;
        ++day;
    }
    date = QDate::fromJulianDay(day + DateTimeEpochJd);
    time = QTime::fromMSecsSinceStartOfDay(int(ms));
    return date.isValid() && time.isValid();
}

// Inverse of the split in dateTimeToQt: a negative day moves away from zero, so day -1 at 06:00
// gives -1.25.
TDateTime joinDateTime(qint64 day, qint64 msOfDay)
{
    const double frac = double(msOfDay) / double(MsPerDay);
    return day < 0 ? double(day) - frac : double(day) + frac;
}

// Takes date and clock time as qdt shows them, so the caller picks UTC or local time when building
// it. dt is written only on success.
bool dateTimeFromQt(const QDateTime &qdt, TDateTime &dt)
{
    if (!qdt.isValid())
        return false;
    const QDate d = qdt.date();
    if (d.year() < 1 || d.year() > 9999)
        return false;
    dt = joinDateTime(d.toJulianDay() - DateTimeEpochJd, qdt.time().msecsSinceStartOfDay());
    return true;
}

// Milliseconds since 1970-01-01 of a file time; false when it does not convert.
bool fileTimeToUnixMs(TFileTime fileTime, qint64 &ms)
{
    if (fileTime > TFileTime(std::numeric_limits<qint64>::max()))
        return false;
    ms = (qint64(fileTime) - UnixEpochFileTime) / 10000;
    // Division truncates toward zero, so one unit before 1970 gives 0 with remainder -1, and the
    // correction makes it -1 ms.
    if (qint64(fileTime) < UnixEpochFileTime && (qint64(fileTime) - UnixEpochFileTime) % 10000 != 0)
        ms -= 1; // floor, not truncation
    return true;
}

// tv_nsec counts forward from tv_sec even before 1970, so both are added; anything below 100 ns is
// dropped. A time before 1601 gives 0, the value birthTime also returns for an unknown time.
TFileTime timespecToFileTime(const struct timespec &ts)
{
    const qint64 v = qint64(ts.tv_sec) * 10000000 + ts.tv_nsec / 100 + UnixEpochFileTime;
    return v < 0 ? 0 : TFileTime(v);
}

// Every entry that is not a folder carries faNormal, as files there carry
// the archive bit: a hidden file is 0x22, a read-only one 0x21.
quint32 attributesOf(const QString &name, const struct stat &st, bool isLink)
{
    // In data from lstat a link to a folder is no directory, so it gets faNormal together with
    // faSymLink.
    quint32 attr = S_ISDIR(st.st_mode) ? faDirectory : faNormal;
    if (!(st.st_mode & S_IWUSR))
        attr |= faReadOnly;
    if (name.startsWith(QLatin1Char('.')) && name != QLatin1String(".") && name != QLatin1String(".."))
        attr |= faHidden;
    if (isLink)
        attr |= faSymLink;
    return attr;
}

QByteArray nativeName(const QString &fileName)
{
    return QFile::encodeName(fileName);
}

// Gives 0 when no creation time is known. A successful statx may still leave it out, hence the
// check of stx_mask.
TFileTime birthTime(const QString &fileName, bool followLink)
{
    struct statx stx {};
    const int flags = followLink ? 0 : AT_SYMLINK_NOFOLLOW;
    if (statx(AT_FDCWD, nativeName(fileName).constData(), flags, STATX_BTIME, &stx) != 0
        || !(stx.stx_mask & STATX_BTIME))
        return 0;
    struct timespec ts {};
    ts.tv_sec = stx.stx_btime.tv_sec;
    ts.tv_nsec = stx.stx_btime.tv_nsec;
    return timespecToFileTime(ts);
}

// st must already describe the entry chosen by followLink; the flag makes the creation time come
// from the same one. faHidden follows the name in the path, even for a target's data.
void fillAttributeData(const QString &fileName, const struct stat &st, bool isLink, bool followLink,
                       TFileAttributeData &data)
{
    data.Attr = attributesOf(QFileInfo(fileName).fileName(), st, isLink);
    data.CreationTime = birthTime(fileName, followLink);
    data.LastAccessTime = timespecToFileTime(st.st_atim);
    data.LastWriteTime = timespecToFileTime(st.st_mtim);
    data.Size = S_ISDIR(st.st_mode) ? 0 : qint64(st.st_size);
}

// Expects st from lstat, because the creation time is read without following links too.
void fillInfo(const QString &fileName, const struct stat &st, bool isLink, TFileInfo &info)
{
    info.Name = QFileInfo(fileName).fileName();
    info.Attr = attributesOf(info.Name, st, isLink);
    info.Res = isLink ? ReparseTagSymLink : 0;
    info.Size = S_ISDIR(st.st_mode) ? 0 : qint64(st.st_size);
    info.FileTime = timespecToFileTime(st.st_mtim);
    info.DateTime = FileTimeToLocalDateTimeDef(info.FileTime);
    const TFileTime created = birthTime(fileName, false);
    info.CreationTime = created ? FileTimeToLocalDateTimeDef(created) : DefaultFileDate;
}

struct DirCloser
{
    void operator()(DIR *d) const { closedir(d); }
};

// Deletes the folder `name` below the open folder parentFd. Every step works
// relative to an open descriptor and opens folders with O_NOFOLLOW, so a
// link (also one swapped in while we work) is unlinked, never entered.
void deleteTreeAt(int parentFd, const QByteArray &name, bool isRoot, bool deleteRoot, TDeleteCounts &counts)
{
    // With O_DIRECTORY and O_NOFOLLOW the open fails for a link or a plain file. A folder that has
    // vanished meanwhile is not counted as a failure.
    const int fd = openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            ++counts.Failures;
        return;
    }
    std::unique_ptr<DIR, DirCloser> handle(fdopendir(fd));
    // Until fdopendir succeeds fd belongs to this function and is closed by hand; afterwards
    // handle owns it.
    if (!handle) {
        close(fd);
        ++counts.Failures;
        return;
    }
    // The names are collected before anything is removed, because readdir makes no promise about
    // entries that change during the listing.
    QList<QByteArray> folders;
    QList<QByteArray> others;
    while (const dirent *e = readdir(handle.get())) {
        const QByteArray entry(e->d_name);
        if (entry == "." || entry == "..")
            continue;
        struct stat st {};
        // Links land in others, as the query does not follow them. So does an entry whose query
        // fails; unlinking it then decides whether a failure is counted.
        if (fstatat(fd, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
            folders.append(entry);
        else
            others.append(entry);
    }
    // fd must stay open here, as the children are opened relative to it; each nesting level thus
    // holds one descriptor.
    for (const QByteArray &sub : std::as_const(folders))
        deleteTreeAt(fd, sub, false, true, counts);
    // Covers this folder's own entries, not failures inside subfolders. If a file in a/b cannot be
    // unlinked, b is not tried, while removing a is tried and counts a second failure.
    bool fileFailed = false;
    for (const QByteArray &entry : std::as_const(others)) {
        if (unlinkat(fd, entry.constData(), 0) == 0) {
            ++counts.Files;
        } else {
            ++counts.Failures;
            fileFailed = true;
        }
    }
    handle.reset();
    if (fileFailed || (isRoot && !deleteRoot))
        return;
    if (unlinkat(parentFd, name.constData(), AT_REMOVEDIR) == 0)
        ++counts.Folders;
    else
        ++counts.Failures;
}

} // namespace

void SearchRecToFileInfo(const QFileInfo &entry, TFileInfo &info)
{
    const QString fileName = entry.absoluteFilePath();
    struct stat st {};
    if (lstat(nativeName(fileName).constData(), &st) != 0) {
        info = TFileInfo();
        info.Name = entry.fileName();
        info.CreationTime = DefaultFileDate;
        info.DateTime = DefaultFileDate;
        return;
    }
    fillInfo(fileName, st, S_ISLNK(st.st_mode), info);
}

TFileTime GetFileWriteTime(const QString &fileName)
{
    struct stat st {};
    if (fileName.isEmpty() || stat(nativeName(fileName).constData(), &st) != 0)
        return 0;
    return timespecToFileTime(st.st_mtim);
}

qint64 FileSize64(const QString &fileName)
{
    struct stat st {};
    if (fileName.isEmpty() || stat(nativeName(fileName).constData(), &st) != 0)
        return 0;
    return qint64(st.st_size);
}

// data stays untouched when an errno is returned. A dangling link with followLink set fails in the
// second query, though lstat found it.
int GetFileAttributesFollow(const QString &fileName, TFileAttributeData &data, bool followLink)
{
    struct stat st {};
    if (fileName.isEmpty())
        return ENOENT;
    if (lstat(nativeName(fileName).constData(), &st) != 0)
        return errno;
    const bool isLink = S_ISLNK(st.st_mode);
    if (isLink && followLink) {
        // The kernel resolves a relative target against the link's folder.
        struct stat target {};
        if (stat(nativeName(fileName).constData(), &target) != 0)
            return errno;
        fillAttributeData(fileName, target, false, true, data);
        return 0;
    }
    fillAttributeData(fileName, st, isLink, false, data);
    return 0;
}

bool FileTimeToDateTime(TFileTime fileTime, TDateTime &dt)
{
    qint64 ms = 0;
    if (!fileTimeToUnixMs(fileTime, ms))
        return false;
    return dateTimeFromQt(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC), dt);
}

bool FileTimeToLocalDateTime(TFileTime fileTime, TDateTime &dt)
{
    qint64 ms = 0;
    if (!fileTimeToUnixMs(fileTime, ms))
        return false;
    return dateTimeFromQt(QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime), dt);
}

TDateTime FileTimeToLocalDateTimeDef(TFileTime fileTime)
{
    TDateTime dt = 0;
    return FileTimeToLocalDateTime(fileTime, dt) ? dt : DefaultFileDate;
}

std::optional<TFileTime> TryDateTimeToFileTime(TDateTime dt)
{
    QDate date;
    QTime time;
    if (!dateTimeToQt(dt, date, time))
        return std::nullopt;
    const qint64 ms = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    // The range check in dateTimeToQt keeps ms below about 2.6e14, so the product fits in 64 bits.
    // Dates before 1601 come out negative and are refused.
    const qint64 v = ms * 10000 + UnixEpochFileTime;
    if (v < 0)
        return std::nullopt;
    return TFileTime(v);
}

TFileTime DateTimeToFileTime(TDateTime dt)
{
    return TryDateTimeToFileTime(dt).value_or(0);
}

std::optional<TFileTime> LocalDateTimeToFileTime(TDateTime dt)
{
    QDate date;
    QTime time;
    if (!dateTimeToQt(dt, date, time))
        return std::nullopt;
    const QDateTime local(date, time, Qt::LocalTime);
    if (!local.isValid())
        return std::nullopt;
    const qint64 v = local.toMSecsSinceEpoch() * 10000 + UnixEpochFileTime;
    if (v < 0)
        return std::nullopt;
    return TFileTime(v);
}

qint64 DateTimeToUnixTime(TDateTime dt)
{
    // 25569 is the day number of 1970-01-01, so 25569.5 gives 43200. No time zone is applied.
    return qint64(std::rint((dt - 25569.0) * 86400.0));
}

std::optional<qint64> FileTimeToUnixTime(TFileTime fileTime)
{
    qint64 ms = 0;
    TDateTime dt = 0;
    // dt serves as a range check and is then dropped: a year past 9999 converts to milliseconds
    // but not to a TDateTime.
    if (!fileTimeToUnixMs(fileTime, ms) || !FileTimeToDateTime(fileTime, dt))
        return std::nullopt;
    // whole seconds, rounded to nearest with ties to even
    return qint64(std::rint(double(ms) / 1000.0));
}

TFileTime UnixTimeToFileTime(qint64 unixTime)
{
    const qint64 v = unixTime * 10000000 + UnixEpochFileTime;
    return v < 0 ? 0 : TFileTime(v);
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec,
                       TDateTime &dt)
{
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    // QDate accepts negative years, so the year is tested on its own. UTC is used below because a
    // local clock can skip an hour.
    if (!date.isValid() || !time.isValid() || year < 1 || year > 9999)
        return false;
    return dateTimeFromQt(QDateTime(date, time, Qt::UTC), dt);
}

bool DecodeDateTime(TDateTime dt, int &year, int &month, int &day, int &hour, int &minute, int &second,
                    int &msec)
{
    QDate date;
    QTime time;
    if (!dateTimeToQt(dt, date, time))
        return false;
    date.getDate(&year, &month, &day);
    hour = time.hour();
    minute = time.minute();
    second = time.second();
    msec = time.msec();
    return true;
}

bool ReparseTarget(const QString &path, QString &target)
{
    const QFileInfo fi(path);
    if (!fi.isSymLink())
        return false;
    const QString final = fi.canonicalFilePath();
    if (final.isEmpty())
        return false;
    target = final;
    return true;
}

bool FinalPathOfHandle(int fd, QString &path)
{
    if (fd < 0)
        return false;
    const QFileInfo link(QStringLiteral("/proc/self/fd/%1").arg(fd));
    const QString target = link.symLinkTarget();
    if (target.isEmpty() || !target.startsWith(QLatin1Char('/')))
        return false;
    path = target;
    return true;
}

bool FindFileData(const QString &path, TFileInfo &info)
{
    struct stat st {};
    if (path.isEmpty() || lstat(nativeName(path).constData(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    fillInfo(path, st, S_ISLNK(st.st_mode), info);
    return true;
}

bool DeleteDirTree(const QString &dir, bool deleteRoot, TDeleteCounts *counts)
{
    TDeleteCounts local;
    // The caller's counters are added to, not reset, and the result tests the total, so Failures
    // left over from an earlier run give false.
    TDeleteCounts &c = counts ? *counts : local;
    QString root = dir;
    // lstat would follow a link written with a trailing slash, so "link/" is cut to "link" for the
    // test below. A lone "/" is kept.
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    if (root.isEmpty())
        return true;
    const QByteArray native = nativeName(root);
    struct stat st {};
    if (lstat(native.constData(), &st) != 0)
        return true; // nothing to delete
    if (S_ISLNK(st.st_mode)) {
        // a link given as the root is removed as a link, its target stays
        if (deleteRoot) {
            if (unlink(native.constData()) == 0)
                ++c.Files;
            else
                ++c.Failures;
        }
        return c.Failures == 0;
    }
    // A root that is a plain file is left in place and counts as success.
    if (!S_ISDIR(st.st_mode))
        return true;
    deleteTreeAt(AT_FDCWD, native, true, deleteRoot, c);
    return c.Failures == 0;
}

QString MakeLongPath(const QString &path)
{
    return path;
}

bool LongFileExists(const QString &fileName, bool followLink)
{
    struct stat st {};
    if (fileName.isEmpty())
        return false;
    const int r = followLink ? stat(nativeName(fileName).constData(), &st)
                             : lstat(nativeName(fileName).constData(), &st);
    return r == 0 && !S_ISDIR(st.st_mode);
}

TDateTime LongFileAge(const QString &fileName, TDateTime def)
{
    struct stat st {};
    if (fileName.isEmpty() || lstat(nativeName(fileName).constData(), &st) != 0)
        return def;
    TDateTime dt = 0;
    return FileTimeToLocalDateTime(timespecToFileTime(st.st_mtim), dt) ? dt : def;
}

QFileInfoList ListLocalFolders(const QString &dir)
{
    QFileInfoList result;
    for (const QFileInfo &fi :
         QDir(dir).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        if (!fi.isSymLink())
            result << fi;
    return result;
}

QFileInfoList ListLocalFiles(const QString &dir, bool withLinks)
{
    QFileInfoList result;
    for (const QFileInfo &fi : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        // The System filter brings in FIFOs, sockets, devices and dangling links. isFile drops the
        // special files, while withLinks decides about links.
        if (fi.isSymLink() ? withLinks : fi.isFile())
            result << fi;
    }
    return result;
}

void ListLocalNames(const QString &dir, QStringList &folders, QStringList &files, QStringList *links)
{
    folders.clear();
    files.clear();
    if (links)
        links->clear();
    const QByteArray native = QFile::encodeName(dir);
    DIR *d = opendir(native.constData());
    if (!d)
        return;
    const int dfd = dirfd(d);
    while (const dirent *e = readdir(d)) {
        const char *name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        unsigned char type = e->d_type;
        bool link = type == DT_LNK;
        // Some file systems leave d_type unset; then the entry is queried. Other types stay
        // DT_UNKNOWN and are left out below.
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            link = S_ISLNK(st.st_mode);
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (link) {
            // a link counts when it leads to a regular file; links to folders are never entered
            struct stat st {};
            // Flag 0 follows the link, so a dangling one fails here and is left out, unlike in
            // ListLocalFiles with links.
            if (fstatat(dfd, name, &st, 0) == 0 && S_ISREG(st.st_mode)) {
                files << QFile::decodeName(name);
                if (links)
                    *links << files.constLast();
            }
        } else if (type == DT_DIR) {
            folders << QFile::decodeName(name);
        } else if (type == DT_REG) {
            files << QFile::decodeName(name);
        }
    }
    closedir(d);
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    if (links)
        std::sort(links->begin(), links->end());
}
