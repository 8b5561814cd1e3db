#pragma once

#include "foundation/CBFunctions.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <optional>

// Calendar date-time as a count of days since 1899-12-30 (fraction = time of day).
using TDateTime = double;
// 100-ns units since 1601-01-01 UTC.
using TFileTime = quint64;

// File attributes as the stored data and the callers know them. faReadOnly:
// no write permission for the owner; faHidden: a name beginning with ".";
// faNormal: every entry that is not a folder.
enum : quint32 {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faDirectory = 0x10,
    faNormal = 0x20,
    faSymLink = 0x400
};
// Reparse tag reported for a symbolic link.
inline constexpr quint32 ReparseTagSymLink = 0xA000000C;

// One directory entry.
struct TFileInfo
{
    QString Name;
    TDateTime CreationTime = 0; // local; 1980-01-01 when unknown
    TDateTime DateTime = 0;     // last write, local
    TFileTime FileTime = 0;     // last write, UTC
    qint64 Size = 0;
    quint32 Attr = 0;
    quint32 Res = 0;            // ReparseTagSymLink for links
};

// Attribute data of one entry.
struct TFileAttributeData
{
    quint32 Attr = 0;
    TFileTime CreationTime = 0;
    TFileTime LastAccessTime = 0;
    TFileTime LastWriteTime = 0;
    qint64 Size = 0;
};

// TDateTime of 1980-01-01 00:00, the stand-in for unknown times.
inline constexpr TDateTime DefaultFileDate = 29221.0;

// Fills info from a directory entry (the entry itself; a link is not followed).
void SearchRecToFileInfo(const QFileInfo &entry, TFileInfo &info);
// Last-write time of the file, links followed; 0 when it cannot be queried.
TFileTime GetFileWriteTime(const QString &fileName);
// Size in bytes, links followed; 0 when it cannot be queried.
qint64 FileSize64(const QString &fileName);
// 0 or the errno of the failed query; followLink reads a link's target.
int GetFileAttributesFollow(const QString &fileName, TFileAttributeData &data, bool followLink);

// Calendar value of the file time without time-zone conversion; false (dt
// untouched) when it does not convert.
bool FileTimeToDateTime(TFileTime fileTime, TDateTime &dt);
// The same in local time, with the offset of that date.
bool FileTimeToLocalDateTime(TFileTime fileTime, TDateTime &dt);
TDateTime FileTimeToLocalDateTimeDef(TFileTime fileTime);
// The file time of the same calendar date and time; 0 before 1601 or when out of range.
TFileTime DateTimeToFileTime(TDateTime dt);
// The same; nullopt when it does not convert (0 is a valid time of 1601).
std::optional<TFileTime> TryDateTimeToFileTime(TDateTime dt);
// Local TDateTime <-> UTC file time, with the offset of that date.
std::optional<TFileTime> LocalDateTimeToFileTime(TDateTime dt);
// Seconds since 1970-01-01, rounded to nearest (ties to even): 25570.0 -> 86400
qint64 DateTimeToUnixTime(TDateTime dt);
// Seconds since 1970-01-01 of the file time; nullopt when it does not convert.
std::optional<qint64> FileTimeToUnixTime(TFileTime fileTime);
TFileTime UnixTimeToFileTime(qint64 unixTime);
// TDateTime <-> calendar values.
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec,
                       TDateTime &dt);
bool DecodeDateTime(TDateTime dt, int &year, int &month, int &day, int &hour, int &minute, int &second,
                    int &msec);

// The final target of a symbolic link (all links resolved); false when Path is
// no link or the target does not exist.
bool ReparseTarget(const QString &path, QString &target);
// The path of the file an open descriptor refers to.
bool FinalPathOfHandle(int fd, QString &path);
// True when path names an entry that is not a folder; info describes it.
bool FindFileData(const QString &path, TFileInfo &info);

// Counters of DeleteDirTree.
struct TDeleteCounts
{
    int Files = 0;
    int Folders = 0;
    int Failures = 0;
};
// Deletes the tree below dir (and dir itself with deleteRoot). A symbolic
// link is removed as a link: what it points to is never touched. True when
// nothing failed.
bool DeleteDirTree(const QString &dir, bool deleteRoot, TDeleteCounts *counts = nullptr);

// Names need no long-path form here: returned unchanged.
QString MakeLongPath(const QString &path);
// followLink false: a dangling link exists too.
bool LongFileExists(const QString &fileName, bool followLink);
// Last-write time as local TDateTime, links not followed; def when unreadable.
TDateTime LongFileAge(const QString &fileName, TDateTime def);

// Folder walks. The subfolders of dir by name ("." and ".." left out); links to folders
// are never listed, so a walk never enters them.
QFileInfoList ListLocalFolders(const QString &dir);
// The files of dir by name, hidden ones included: regular files, and with withLinks the
// links that do not point to a folder. FIFOs, sockets and devices are never listed (a
// reader would block on them).
QFileInfoList ListLocalFiles(const QString &dir, bool withLinks);
// The same walk in one pass over the folder, as names sorted like the lists above:
// subfolders (links to folders left out) and the regular files with the links that
// lead to regular files; `links` (when given) gets the names of those links, sorted.
void ListLocalNames(const QString &dir, QStringList &folders, QStringList &files, QStringList *links = nullptr);
