#include "foundation/WinApiUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

QString GetTempDir()
{
    QString dir = QDir::tempPath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString RunningExecutable()
{
    // Works before the application object exists.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (!exe.isEmpty())
        return exe;
    return QCoreApplication::applicationFilePath();
}

bool ReadVersionInfo(const QString &fileName, TFileVersionInfo &info)
{
    info = TFileVersionInfo();
    const QString self = QFileInfo(RunningExecutable()).canonicalFilePath();
    if (self.isEmpty() || QFileInfo(fileName).canonicalFilePath() != self)
        return false;
    info.Company = QStringLiteral(QUELTO_COMPANY);
    info.Description = QStringLiteral(QUELTO_DESCRIPTION);
    info.Version = QStringLiteral(QUELTO_VERSION);
    info.InternalName = QFileInfo(self).completeBaseName();
    info.Copyright = QStringLiteral(QUELTO_COPYRIGHT);
    info.Comments = QStringLiteral(QUELTO_COMMENTS);
    info.ProductName = QStringLiteral("Quelto");
    info.ProductVersion = QStringLiteral(QUELTO_VERSION);
    return true;
}

QString VersionWithoutBuild(const QString &fileName, const QString &def)
{
    TFileVersionInfo info;
    if (!ReadVersionInfo(fileName, info))
        return def;
    const qsizetype dot = info.Version.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? info.Version : info.Version.left(dot);
}

void *SafeLoadLib(const QString &name)
{
    return dlopen(QFile::encodeName(name).constData(), RTLD_NOW | RTLD_LOCAL);
}
