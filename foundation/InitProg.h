#pragma once

#include "foundation/WinApiUtils.h"

#include <QString>

// Where the program lives and how it is called; set before any form exists.
extern QString PrgPath;   // folder of the program file, with trailing "/"
extern QString PrgName;   // file name without folder and extension
extern QString AppSubDir; // folder name below the roaming folder ("Koltrane")
extern QString CfgName;   // full name of the language file
extern TFileVersionInfo VersInfo;

// Sets PrgPath and PrgName from the running executable (or from exePath when given).
void InitProgramPaths(const QString &exePath = QString());

// Roaming folder + "/" + subDir, without trailing "/"; PrgPath when there is no
// roaming folder or, with force, when it cannot be created.
QString GetAppDataFolder(const QString &subDir, bool force);
void GetProgramPaths(QString &appPath, QString &userPath, QString &progFilesPath, bool force);
void GetProgramPaths(QString &appPath, QString &userPath);

// "6.4.1.0" with 3 parts -> "Version 6.4.1"; "6.4" with 3 parts -> "Version 6.4".
QString FormatVersionText(const QString &version, int parts);
QString ProgramVersionText(int parts, const QString &def);
void InitProgramInfo(const QString &defName, const QString &defVersion, const QString &defNotice,
                     int parts, QString &name, QString &version, QString &date);
