#pragma once

#include <QByteArray>
#include <QString>

#include <sys/resource.h>

// Fixtures for writes that fail: a full disk and a folder that refuses new files.
namespace WriteFaults {

// A file-size limit for this process while the object lives (RLIMIT_FSIZE, which binds
// root too, like a disk with `bytes` left), with SIGXFSZ ignored so a write beyond it
// fails with EFBIG.
class TFileSizeLimit
{
public:
    explicit TFileSizeLimit(qint64 bytes);
    ~TFileSizeLimit();
    TFileSizeLimit(const TFileSizeLimit &) = delete;
    TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;
    bool ok() const { return m_ok; }

private:
    rlimit m_old {};
    bool m_ok = false;
};

// A folder in which no file can be created, renamed or removed while the files in it
// stay writable: the immutable flag as root (who ignores modes), else mode 0555.
class TRefusingFolder
{
public:
    explicit TRefusingFolder(const QString &folder);
    ~TRefusingFolder();
    TRefusingFolder(const TRefusingFolder &) = delete;
    TRefusingFolder &operator=(const TRefusingFolder &) = delete;
    bool ok() const { return m_ok; }
    const char *message() const { return m_message; }

private:
    QString m_folder;
    bool m_ok = false;
    const char *m_message = "";
};

// `size` bytes of printable text that differ from line to line (a recognisable old content).
QByteArray Pattern(qsizetype size, char first = 'a');

// The reason a write beyond the limit gives: strerror(EFBIG).
QString TooLargeText();

} // namespace WriteFaults
