#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

// Counts the writes of one file from the file system's events: a rename onto its name (the
// atomic save) or a write closed on it (a save in place). Every event is queued, none coalesced
// (each rename has its own cookie), so two saves count two.
class TWriteCounter
{
public:
    explicit TWriteCounter(const QString &fileName)
        : m_name(QFile::encodeName(QFileInfo(fileName).fileName()))
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            m_ok = inotify_add_watch(m_fd, QFile::encodeName(QFileInfo(fileName).absolutePath()).constData(),
                                     IN_MOVED_TO | IN_CLOSE_WRITE)
                   >= 0;
    }
    ~TWriteCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TWriteCounter(const TWriteCounter &) = delete;
    TWriteCounter &operator=(const TWriteCounter &) = delete;

    bool ok() const { return m_ok; }
    // The writes since the last call.
    int Writes()
    {
        int writes = 0;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(buffer + at);
                if (e->len > 0 && QByteArray(e->name) == m_name)
                    ++writes;
                at += ssize_t(sizeof(inotify_event)) + e->len;
            }
        }
        return writes;
    }

private:
    QByteArray m_name;
    int m_fd = -1;
    bool m_ok = false;
};
