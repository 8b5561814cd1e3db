/*
 * Finds out through /proc whether a program still runs, and prepares and shows the restarter's
 * messages. Both checks come down to comparing paths: exeOf gives the file a process runs,
 * canonicalTarget the file asked for, and the two must have the same form to match. Nothing is
 * cached, so a caller can poll until the answer changes.
 */
#include "restarter/RestarterUtils.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMessageBox>
#include <QScreen>

#include <unistd.h>

#include <cstdio>

namespace RestarterUtils {

QString JoinPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    if (name.isEmpty())
        return folder;
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

namespace {

// Symbolic links are resolved, as the kernel's exe link names the real file. For a missing file
// canonicalFilePath would be empty, so the absolute path is used; it can still match a running
// program whose file is gone, once exeOf has cut the " (deleted)" mark.
QString canonicalTarget(const QString &programFile)
{
    const QFileInfo info(programFile);
    return info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
}

QString exeOf(const QString &pid)
{
    QString exe = QFile::symLinkTarget(QStringLiteral("/proc/") + pid + QStringLiteral("/exe"));
    // A program file replaced while it runs still names its old process.
    if (exe.endsWith(QLatin1String(" (deleted)")))
        exe.chop(10);
    return exe;
}

} // namespace

bool IsProcessRunning(qint64 pid, const QString &programFile)
{
    // An ended process (also one not yet reaped) has no readable program link.
    const QString exe = exeOf(QString::number(pid));
    return !exe.isEmpty() && exe == canonicalTarget(programFile);
}

qint64 WaitPidOption(const QString &argument)
{
    if (!argument.startsWith(QLatin1String("-pid:")))
        return 0;
    bool ok = false;
    // "-pid:4711" gives 4711; "-pid:", "-pid:x" and "-pid:-5" give 0, just like an argument of
    // another kind.
    const qint64 pid = argument.mid(5).toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

bool IsProgramRunning(const QString &programFile)
{
    const QString target = canonicalTarget(programFile);
    const QString own = QString::number(::getpid());
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool isNumber = false;
        pid.toLongLong(&isNumber);
        if (!isNumber || pid == own)
            continue;
        const QString exe = exeOf(pid);
        if (exe.isEmpty())
            continue; // ended meanwhile, or not ours to look at
        if (exe == target)
            return true;
    }
    return false;
}

QString MessageText(const char *variable, const QString &english, const QString &name)
{
    QString text = qEnvironmentVariable(variable);
    // An unset variable reads as empty and so falls back to the English text, too.
    if (text.count(QLatin1String("%s")) != 1)
        text = english;
    // Replaced once, never scanned again: a name with "%" stays as it is.
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    return at < 0 ? text : text.left(at) + name + text.mid(at + 2);
}

void ShowError(const QString &text)
{
    // A message box needs a QApplication; with a plain QCoreApplication the text goes to standard
    // error.
    if (qEnvironmentVariableIsSet("QUELTO_RESTARTER_QUIET") || !qobject_cast<QApplication *>(QCoreApplication::instance())) {
        std::fprintf(stderr, "Restarter: %s\n", qPrintable(text));
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Restarter"), text, QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Sizes the box now, since its width is compared and used for centring before exec shows it.
    box.adjustSize();
    // Widened to the caption when that is wider, then centred on the screen.
    const int captionWidth = QFontMetrics(box.font()).horizontalAdvance(box.windowTitle()) + 50;
    if (box.width() < captionWidth)
        box.setMinimumWidth(captionWidth);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        box.move(area.x() + (area.width() - box.width()) / 2, area.y() + (area.height() - box.height()) / 2);
    }
    box.exec();
}

} // namespace RestarterUtils
