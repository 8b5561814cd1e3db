#pragma once

#include <QString>
#include <QtGlobal>

struct stat;

// What the file system says about a file at one moment: which file it is (device and
// inode, through links) and how it looked (size, modification time in nanoseconds).
struct TFileState {
    bool Exists = false;
    quint64 Device = 0;
    quint64 Inode = 0;
    qint64 Size = -1;
    qint64 ModTimeNs = 0;

    // The same file, whatever name led to it: "/site/a.html" and "/link-to-site/a.html".
    bool SameFile(const TFileState &other) const
    {
        return Exists && other.Exists && Device == other.Device && Inode == other.Inode;
    }
    // Nothing changed in between: the same file with the same size and time, or no file both times.
    bool Unchanged(const TFileState &other) const
    {
        if (!Exists || !other.Exists)
            return Exists == other.Exists;
        return SameFile(other) && Size == other.Size && ModTimeNs == other.ModTimeNs;
    }
};

// The state of the file the name leads to (links followed); Exists false when there is none.
TFileState FileStateOf(const QString &fileName);
// The state a stat() or fstat() call returned.
TFileState FileStateOf(const struct stat &st);
// Both names lead to one existing file.
bool IsSameFile(const QString &a, const QString &b);
