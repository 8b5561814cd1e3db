#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The one writer of whole files. The content goes unbuffered into a temporary file
// beside the target, which is renamed over it at the end, so a failed write (full disk,
// file-size limit) leaves the old file intact. Only where the folder itself refuses new
// files is the target written in place, and only after the new size has been reserved;
// a failure then puts the old bytes back. Reasons are the system's (strerror).
class TSaveFile
{
public:
    explicit TSaveFile(const QString &fileName);
    ~TSaveFile(); // an uncommitted file is cancelled
    TSaveFile(const TSaveFile &) = delete;
    TSaveFile &operator=(const TSaveFile &) = delete;

    // size: the number of bytes that will be written, or more, reserved for an in-place
    // write (-1 when unknown: then no in-place write).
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
    bool restoreInPlace();
    void closeFd();

    QString m_fileName;
    QByteArray m_target; // encoded path the content ends up in (links followed)
    QByteArray m_temp;   // empty when writing in place
    QByteArray m_oldBytes;
    qint64 m_written = 0;
    qint64 m_writebackFrom = 0; // start of the written bytes whose writeback has not been started
    qint64 m_touched = 0; // bytes of the old file overwritten in place
    QDateTime m_modTime;
    int m_fd = -1;
    int m_error = 0;
    bool m_inPlace = false;
    bool m_failed = false;
};

// The whole file in one call; on failure returns false with the system's reason in *reason.
bool WriteFileAtomic(const QString &fileName, const QByteArray &bytes, QString *reason = nullptr);

// strerror(err) in the C locale.
QString SystemErrorText(int err);
