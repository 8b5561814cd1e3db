/*
 * Tells the program about its surroundings on Linux: temporary directory, own executable, version
 * data, shared libraries and code pages. Version data is given for the running executable alone:
 * ReadVersionInfo compares the asked file with the path from RunningExecutable and fills the
 * record from macros, and VersionWithoutBuild shortens the result. The code page functions share
 * one constant table, which CodePageName searches by number and GetCodePageList turns into a
 * sorted list for display.
 */
#include "foundation/WinApiUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

#include <dlfcn.h>

QString GetTempDir()
{
    QString dir = QDir::tempPath();
    // Callers can append a file name directly; the test avoids a double slash when the directory
    // is the root.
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
    // Reached when the link cannot be read, for instance without a mounted /proc. This path does
    // need the application object.
    return QCoreApplication::applicationFilePath();
}

bool ReadVersionInfo(const QString &fileName, TFileVersionInfo &info)
{
    info = TFileVersionInfo();
    const QString self = QFileInfo(RunningExecutable()).canonicalFilePath();
    // Canonical paths resolve links and relative parts, so a symbolic link to the program counts
    // as the program. The path of a file that does not exist is empty; without the first test two
    // such paths would compare equal. info is already blank when false is returned.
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
    // RTLD_NOW resolves all functions at once, so a library with a missing symbol gives null here
    // instead of failing at a later call. RTLD_LOCAL keeps its symbols from serving libraries
    // loaded afterwards.
    return dlopen(QFile::encodeName(name).constData(), RTLD_NOW | RTLD_LOCAL);
}

namespace {

struct TCodePage {
    int number;
    const char *name;       // converter name
    const char *description;
};

// Windows code pages with the descriptions Windows gives them.
const TCodePage kCodePages[] = {
    {437, "IBM437", "OEM - United States"},
    {737, "ibm-737", "OEM - Greek 437G"},
    {775, "ibm-775", "OEM - Baltic"},
    {850, "IBM850", "OEM - Multilingual Latin I"},
    {852, "IBM852", "OEM - Latin II"},
    {855, "IBM855", "OEM - Cyrillic"},
    {857, "IBM857", "OEM - Turkish"},
    {860, "IBM860", "OEM - Portuguese"},
    {861, "IBM861", "OEM - Icelandic"},
    {862, "IBM862", "OEM - Hebrew"},
    {863, "IBM863", "OEM - Canadian French"},
    {864, "IBM864", "OEM - Arabic"},
    {865, "IBM865", "OEM - Nordic"},
    {866, "IBM866", "OEM - Russian"},
    {869, "IBM869", "OEM - Modern Greek"},
    {874, "windows-874", "ANSI/OEM - Thai"},
    {932, "Shift_JIS", "ANSI/OEM - Japanese Shift-JIS"},
    {936, "GBK", "ANSI/OEM - Simplified Chinese GBK"},
    {949, "EUC-KR", "ANSI/OEM - Korean"},
    {950, "Big5", "ANSI/OEM - Traditional Chinese Big5"},
    {1200, "UTF-16LE", "Unicode UTF-16, little endian"},
    {1201, "UTF-16BE", "Unicode UTF-16, big endian"},
    {1250, "windows-1250", "ANSI - Central European"},
    {1251, "windows-1251", "ANSI - Cyrillic"},
    {1252, "windows-1252", "ANSI - Latin I"},
    {1253, "windows-1253", "ANSI - Greek"},
    {1254, "windows-1254", "ANSI - Turkish"},
    {1255, "windows-1255", "ANSI - Hebrew"},
    {1256, "windows-1256", "ANSI - Arabic"},
    {1257, "windows-1257", "ANSI - Baltic"},
    {1258, "windows-1258", "ANSI/OEM - Viet Nam"},
    {20866, "KOI8-R", "Russian - KOI8"},
    {21866, "KOI8-U", "Ukrainian - KOI8-U"},
    {28591, "ISO-8859-1", "ISO 8859-1 Latin I"},
    {28592, "ISO-8859-2", "ISO 8859-2 Central Europe"},
    {28593, "ISO-8859-3", "ISO 8859-3 Latin 3"},
    {28594, "ISO-8859-4", "ISO 8859-4 Baltic"},
    {28595, "ISO-8859-5", "ISO 8859-5 Cyrillic"},
    {28596, "ISO-8859-6", "ISO 8859-6 Arabic"},
    {28597, "ISO-8859-7", "ISO 8859-7 Greek"},
    {28598, "ISO-8859-8", "ISO 8859-8 Hebrew: Visual Ordering"},
    {28599, "ISO-8859-9", "ISO 8859-9 Latin 5"},
    {28605, "ISO-8859-15", "ISO 8859-15 Latin 9"},
    {50220, "ISO-2022-JP", "ISO-2022 Japanese with no halfwidth Katakana"},
    {51932, "EUC-JP", "EUC - Japanese"},
    {54936, "GB18030", "GB18030 Simplified Chinese (4 Byte)"},
    {65001, "UTF-8", "Unicode (UTF-8)"},
};

} // namespace

// An unknown number, 0 included, gives an empty string. A name is returned even when no converter
// for it is installed.
QString CodePageName(int codePage)
{
    for (const TCodePage &cp : kCodePages) {
        if (cp.number == codePage)
            return QString::fromLatin1(cp.name);
    }
    return QString();
}

bool GetCodePageList(QList<TCodePageEntry> &list, const QString &defaultText)
{
    QList<TCodePageEntry> entries;
    for (const TCodePage &cp : kCodePages) {
        // Windows-1252 is always ours (platform/Win1252), the others need a converter.
        if (cp.number != 1252 && !QStringDecoder(cp.name).isValid())
            continue;
        // Gives "ANSI - Cyrillic - (1251)". The arg calls run in turn, so a description must not
        // contain a marker such as %1, which the second call would fill.
        entries.append({QStringLiteral("%1 - (%2)").arg(QLatin1String(cp.description)).arg(cp.number),
                        cp.number});
    }
    if (entries.isEmpty())
        return false;
    std::stable_sort(entries.begin(), entries.end(), [](const TCodePageEntry &a, const TCodePageEntry &b) {
        return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
    });
    // Added after sorting so that it comes first; the leading space also sorts before letters. Its
    // number 0 occurs nowhere in the table and so marks the default.
    if (!defaultText.isEmpty())
        entries.prepend({QLatin1Char(' ') + defaultText, 0});
    // Replaces what the caller's list held instead of appending to it.
    list = entries;
    return true;
}
