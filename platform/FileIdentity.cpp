/*
 * Turns stat() results into TFileState records and compares two names by device and inode, so a
 * hard link counts as the same file.
 */
#include "platform/FileIdentity.h"

#include <QFile>

#include <sys/stat.h>

TFileState FileStateOf(const QString &fileName)
{
    TFileState s;
    if (fileName.isEmpty())
        return s;
    struct stat st {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return s;
    return FileStateOf(st);
}

TFileState FileStateOf(const struct stat &st)
{
    TFileState s;
    s.Exists = true;
    s.Device = quint64(st.st_dev);
    s.Inode = quint64(st.st_ino);
    s.Size = qint64(st.st_size);
    // Seconds and nanoseconds join in one number: 2 s and 5 ns give 2000000005.
    s.ModTimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
    return s;
}

bool IsSameFile(const QString &a, const QString &b)
{
    return FileStateOf(a).SameFile(FileStateOf(b));
}
