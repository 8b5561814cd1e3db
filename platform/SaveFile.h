#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include "platform/Result.h"

// Who may read a written file.
enum class TFileAccess {
    Keep,    // an existing file keeps its mode, a new one gets the umask's
    Private, // holds a secret: owner only (0600); an existing file's looser mode is tightened
};

// The one writer of whole files. The content goes unbuffered into a temporary file
// beside the target (named after the target and the writer's process id), which is renamed
// over it at the end, so a failed write (full disk, file-size limit) leaves the old file
// intact. Only where the folder itself refuses new files, or where the file has more than
// one name (hard links, which all must show the new content), is the target written in
// place, and only after its old bytes have been copied to the recovery folder and the new
// size has been reserved; a failure then puts the old bytes back, and a kill leaves the copy
// for the next start (PendingSaveRecoveries). Reasons are the system's (strerror).
class TSaveFile
{
public:
    explicit TSaveFile(const QString &fileName, TFileAccess access = TFileAccess::Keep);
    ~TSaveFile(); // an uncommitted file is cancelled
    TSaveFile(const TSaveFile &) = delete;
    TSaveFile &operator=(const TSaveFile &) = delete;

    // size: the exact number of bytes that will be written, reserved for an in-place write
    // (-1 when unknown: then no in-place write).
    bool Open(qint64 size);
    bool Write(const char *data, qint64 size);
    bool Write(const QByteArray &bytes) { return Write(bytes.constData(), bytes.size()); }
    // The modification time the file gets when it is committed.
    void SetModificationTime(const QDateTime &time) { m_modTime = time; }
    // Makes the written content the file's; false (old file intact) on failure.
    bool Commit();
    // Drops what was written; the old file stays as it was.
    void Cancel();

    // errno of the last failure, 0 when none.
    int Error() const { return m_error; }
    QString Reason() const;

private:
    bool fail(int err);
    bool openInPlace(qint64 size);
    bool keepOldBytes(qint64 oldSize);
    bool restoreInPlace();
    void dropOldCopy();
    void closeFd();

    QString m_fileName;
    TFileAccess m_access;
    QByteArray m_target; // encoded path the content ends up in (links followed)
    QByteArray m_temp;   // empty when writing in place
    QByteArray m_copy;   // in place: the copy of the old bytes in the recovery folder
    qint64 m_oldSize = 0;
    qint64 m_written = 0;
    qint64 m_writebackFrom = 0; // start of the written bytes whose writeback has not been started
    qint64 m_touched = 0; // bytes of the old file overwritten in place
    QDateTime m_modTime;
    int m_fd = -1;
    int m_copyFd = -1;
    int m_error = 0;
    bool m_inPlace = false;
    bool m_failed = false;
};

// The whole file in one call; a failure carries errno and the system's reason (strerror).
TResult<> WriteFileAtomic(const QString &fileName, const QByteArray &bytes, TFileAccess access = TFileAccess::Keep);

// strerror(err) in the C locale.
QString SystemErrorText(int err);

// Removes the temporary files that writers which no longer run left beside fileName
// (a kill between creating and renaming). Only files of our naming, owned by this user,
// whose writer's process is gone are touched. Every save does this for its own target.
void RemoveDeadTemporaries(const QString &fileName);
// The same for every file of a folder.
void RemoveDeadTemporariesIn(const QString &folder);

// An in-place write that its writer did not finish (killed): the file may hold a mix of
// old and new bytes, its old content lies in CopyName.
struct TSaveRecovery {
    QString FileName;
    QString CopyName;
};
// $XDG_CACHE_HOME (else ~/.cache) + "/Koltrane/Recovery", readable by the owner only.
QString SaveRecoveryFolder();
// The unfinished in-place writes of writers that no longer run. Copies whose file was
// complete (the writer died while removing them) are removed on the way.
QList<TSaveRecovery> PendingSaveRecoveries();
// Puts the old content back into the file (through the writer); the copy is then removed.
bool RestoreSaveRecovery(const TSaveRecovery &recovery, QString *reason = nullptr);
// Keeps the file as it is and removes the copy.
void DiscardSaveRecovery(const TSaveRecovery &recovery);
