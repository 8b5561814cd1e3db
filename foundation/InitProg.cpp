/*
 * Works out the folder and name of the running program, the folders for its data, and the version
 * and date texts it shows. GetAppDataFolder falls back to PrgPath, so InitProgramPaths must run
 * before the folder functions. GetProgramPaths also depends on AppSubDir, which InitTranslation
 * sets. InitProgramInfo fills the shared VersInfo, and ProgramVersionText then builds its text
 * from it.
 */
#include "foundation/InitProg.h"

#include "foundation/GnuGetText.h"
#include "foundation/WinShell.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

QString PrgPath;
QString PrgName;
QString AppSubDir;
QString CfgName;
TFileVersionInfo VersInfo;

void InitProgramPaths(const QString &exePath)
{
    const QFileInfo exe(exePath.isEmpty() ? RunningExecutable() : exePath);
    PrgPath = exe.absolutePath();
    if (!PrgPath.endsWith(QLatin1Char('/')))
        PrgPath += QLatin1Char('/');
    // Only the last extension goes: "tool-6.4.bin" gives "tool-6.4".
    PrgName = exe.completeBaseName();
}

QString GetAppDataFolder(const QString &subDir, bool force)
{
    const QString roaming = GetRoamingAppDataFolder();
    if (roaming.isEmpty())
        return PrgPath;
    QString dir = roaming;
    if (!subDir.isEmpty())
        dir += QLatin1Char('/') + subDir;
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    // With force the folder is created here, and it must also turn out to be a writable directory;
    // without force the path is returned unchecked.
    if (force) {
        QFileInfo fi(dir);
        if (!QDir().mkpath(dir) || !QFileInfo(dir).isDir() || !QFileInfo(dir).isWritable())
            return PrgPath;
    }
    return dir;
}

void GetProgramPaths(QString &appPath, QString &userPath, QString &progFilesPath, bool force)
{
    appPath = GetAppDataFolder(AppSubDir, force);
    userPath = GetPersonalFolder();
    if (!userPath.endsWith(QLatin1Char('/')))
        userPath += QLatin1Char('/');
    progFilesPath = GetProgramFilesFolder(0);
    if (!progFilesPath.endsWith(QLatin1Char('/')))
        progFilesPath += QLatin1Char('/');
}

void GetProgramPaths(QString &appPath, QString &userPath)
{
    QString progFiles;
    GetProgramPaths(appPath, userPath, progFiles, true);
}

QString FormatVersionText(const QString &version, int parts)
{
    QString v = version;
    const int dots = int(v.count(QLatin1Char('.')));
    if (dots >= parts) {
        for (int i = 0; i < dots - parts + 1; ++i)
            v = v.left(v.lastIndexOf(QLatin1Char('.')));
    }
    return _("Version") + QLatin1Char(' ') + v;
}

QString ProgramVersionText(int parts, const QString &def)
{
    if (!VersInfo.Version.isEmpty())
        return FormatVersionText(VersInfo.Version, parts);
    return FormatVersionText(VersionWithoutBuild(RunningExecutable(), def), parts);
}

void InitProgramInfo(const QString &defName, const QString &defVersion, const QString &defNotice,
                     int parts, QString &name, QString &version, QString &date)
{
    const QString exe = RunningExecutable();
    if (ReadVersionInfo(exe, VersInfo)) {
        if (VersInfo.InternalName.isEmpty())
            VersInfo.InternalName = defName;
    } else {
        VersInfo.InternalName = defName;
        VersInfo.Version = defVersion;
        VersInfo.Copyright = defNotice;
    }
    VersInfo.Comments = ProgramVersionText(parts, QStringLiteral("0.0.0.0"));
    name = VersInfo.InternalName;
    version = QStringLiteral(" (") + VersInfo.Comments + QLatin1Char(')');
    date = QLocale().toString(QFileInfo(exe).lastModified().date(), QLocale::ShortFormat);
}
