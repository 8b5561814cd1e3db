/*
 * Makes writes fail on demand and supplies content to compare afterwards. Both fixtures impose
 * their condition in the constructor and lift it in the destructor, so it lasts as long as the
 * object; ok() tells whether it took hold.
 */
#include "support/WriteFaults.h"

#include <QFile>
#include <QProcess>

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace WriteFaults {

TFileSizeLimit::TFileSizeLimit(qint64 bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    if (getrlimit(RLIMIT_FSIZE, &m_old) != 0)
        return;
    // Only the soft limit drops; the hard one stays, so the destructor may raise it again without
    // privileges.
    rlimit small = m_old;
    small.rlim_cur = rlim_t(bytes);
    m_ok = setrlimit(RLIMIT_FSIZE, &small) == 0;
}

TFileSizeLimit::~TFileSizeLimit()
{
    if (m_ok)
        setrlimit(RLIMIT_FSIZE, &m_old);
}

TRefusingFolder::TRefusingFolder(const QString &folder) : m_folder(folder)
{
    if (geteuid() == 0) {
        m_ok = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), m_folder}) == 0;
        m_message = "chattr +i failed (needs e2fsprogs and a file system with the immutable flag)";
    } else {
        m_ok = QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::ExeOwner);
        m_message = "chmod of the folder failed";
    }
}

TRefusingFolder::~TRefusingFolder()
{
    if (geteuid() == 0)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_folder});
    else
        QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QByteArray Pattern(qsizetype size, char first)
{
    QByteArray out;
    out.reserve(size);
    int line = 0;
    while (out.size() < size) {
        // Printable ASCII whatever the first letter: wraps from '~' to '!'.
        const char letter = char(0x21 + (first - 0x21 + line % 26) % 94);
        out += "old line " + QByteArray::number(line++) + ' ' + QByteArray(40, letter) + "\r\n";
    }
    // Whole lines overshoot, so the last may be cut short.
    out.truncate(size);
    return out;
}

QString TooLargeText()
{
    return QString::fromLatin1(std::strerror(EFBIG));
}

} // namespace WriteFaults
