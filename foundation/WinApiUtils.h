#pragma once

#include <QList>
#include <QString>

// The version block of an executable: eight texts in this order.
struct TFileVersionInfo {
    QString Company;
    QString Description;
    QString Version;
    QString InternalName;
    QString Copyright;
    QString Comments;
    QString ProductName;
    QString ProductVersion;
};

// The temporary folder with a trailing "/".
QString GetTempDir();

// The version block compiled into the running executable. Any other file has none:
// false, Info cleared.
bool ReadVersionInfo(const QString &fileName, TFileVersionInfo &info);

// FileVersion without its last part ("6.4.1.0" -> "6.4.1"), or def without a block.
QString VersionWithoutBuild(const QString &fileName, const QString &def);

// The running executable's own file name.
QString RunningExecutable();

// dlopen of a library; nullptr on failure, without any message box.
void *SafeLoadLib(const QString &name);

// One entry of the code-page choice: "Central European - (1250)" with its number.
struct TCodePageEntry {
    QString text;
    int codePage = 0; // 0 for the default entry
};
// The code pages this system can convert, sorted by text; a non-empty defaultText
// comes first (" " + text, no code page). False when none can be converted.
bool GetCodePageList(QList<TCodePageEntry> &list, const QString &defaultText);
// The converter name of a Windows code page ("windows-1250"), empty when unknown.
QString CodePageName(int codePage);
