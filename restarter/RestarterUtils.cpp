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

bool IsProgramRunning(const QString &programFile)
{
    const QFileInfo info(programFile);
    const QString target = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    const QString own = QString::number(::getpid());
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool isNumber = false;
        pid.toLongLong(&isNumber);
        if (!isNumber || pid == own)
            continue;
        QString exe = QFile::symLinkTarget(QStringLiteral("/proc/") + pid + QStringLiteral("/exe"));
        if (exe.isEmpty())
            continue; // ended meanwhile, or not ours to look at
        // A program file replaced while it runs still names its old process.
        if (exe.endsWith(QLatin1String(" (deleted)")))
            exe.chop(10);
        if (exe == target)
            return true;
    }
    return false;
}

void ShowError(const QString &text)
{
    if (qEnvironmentVariableIsSet("QUELTO_RESTARTER_QUIET") || !qobject_cast<QApplication *>(QCoreApplication::instance())) {
        std::fprintf(stderr, "Restarter: %s\n", qPrintable(text));
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Restarter"), text, QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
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
