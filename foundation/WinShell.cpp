/*
 * Answers Windows-style shell requests with XDG, Qt and file-system means. Folder numbers and
 * known-folder ids both end in the same few folder getters, links are read from symbolic links or
 * desktop entries, and deletion goes to the trash or straight to the disk. No state is shared
 * between calls; the environment and the disk are asked anew.
 */
#include "foundation/WinShell.h"

#include "platform/DesktopEntry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

namespace {

QString withoutTrailingSlash(QString dir)
{
    // The size test keeps the root: "/" stays "/", while "/data//" becomes "/data".
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

QString xdgDir(const char *variable, const char *fallback)
{
    const QString value = qEnvironmentVariable(variable);
    // A relative value counts as unset, so the folder does not depend on the working directory.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return withoutTrailingSlash(value);
    const QString home = QDir::homePath();
    if (home.isEmpty())
        return {};
    return withoutTrailingSlash(home + QLatin1Char('/') + QLatin1String(fallback));
}

// Splits an Exec line into program and arguments as the desktop-entry rules quote them.
void splitExec(const QString &exec, QString &program, QString &arguments)
{
    QString s = exec.trimmed();
    // A quoted program may hold spaces: "/opt/my app/run" -x gives /opt/my app/run and -x. Without
    // a closing quote the whole rest is the program and the arguments stay empty.
    if (s.startsWith(QLatin1Char('"'))) {
        const qsizetype end = s.indexOf(QLatin1Char('"'), 1);
        program = end < 0 ? s.mid(1) : s.mid(1, end - 1);
        arguments = end < 0 ? QString() : s.mid(end + 1).trimmed();
    } else {
        const qsizetype sp = s.indexOf(QLatin1Char(' '));
        program = sp < 0 ? s : s.left(sp);
        arguments = sp < 0 ? QString() : s.mid(sp + 1).trimmed();
    }
}

int removeTree(const QString &path)
{
    const QFileInfo fi(path);
    // isDir() follows links, so the link test comes first: a link to a directory is removed itself
    // and its target is not entered.
    if (fi.isSymLink() || !fi.isDir())
        return QFile::remove(path) ? 0 : EACCES;
    QDir dir(path);
    // rmdir() below takes only an empty directory, so hidden entries must be listed too, and
    // System adds broken links. Leaving out . and .. keeps the recursion inside the tree.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &e : entries) {
        if (const int rc = removeTree(e.filePath()))
            return rc;
    }
    return QDir().rmdir(path) ? 0 : EACCES;
}

} // namespace

QString GetPersonalFolder()
{
    return withoutTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString GetRoamingAppDataFolder() { return xdgDir("XDG_CONFIG_HOME", ".config"); }
QString GetLocalAppDataFolder() { return xdgDir("XDG_CACHE_HOME", ".cache"); }

QString GetDesktopFolder()
{
    return withoutTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

QString GetProgramFilesFolder(int kind)
{
    static const char *const variables[] = {nullptr, nullptr, "ProgramFiles(x86)",
                                            "CommonProgramFiles(x86)", "ProgramW6432",
                                            "CommonProgramW6432"};
    // Kinds 0 and 1 have no variable; they, an unset variable and a kind outside 0..5 end at
    // /usr/bin.
    if (kind >= 0 && kind < 6 && variables[kind]) {
        const QString value = qEnvironmentVariable(variables[kind]);
        if (!value.isEmpty())
            return value;
    }
    return QStringLiteral("/usr/bin");
}

QString GetShellFolder(int csidl)
{
    switch (csidl) {
    case 5: return GetPersonalFolder();
    case 26: return GetRoamingAppDataFolder();
    case 28: return GetLocalAppDataFolder();
    case 0:
    case 16: return GetDesktopFolder();
    case 38:
    case 42:
    case 43:
    case 44: return GetProgramFilesFolder(0);
    default: return {};
    }
}

QString GetKnownFolder(const QString &folderId)
{
    // The constants are in capitals, so upper-casing lets an id match in either case; its braces
    // are required.
    const QString id = folderId.toUpper();
    if (id == QLatin1String("{FDD39AD0-238F-46AF-ADB4-6C85480369C7}"))
        return GetPersonalFolder();
    if (id == QLatin1String("{3EB685DB-65F9-4CF6-A03A-E3EF65729F3D}"))
        return GetRoamingAppDataFolder();
    if (id == QLatin1String("{F1B32785-6FBA-4FCF-9D55-7B8E7F157091}"))
        return GetLocalAppDataFolder();
    if (id == QLatin1String("{B4BFCC3A-DB2C-424C-B029-7FE99A87C641}"))
        return GetDesktopFolder();
    if (id == QLatin1String("{905E63B6-C1BF-494E-B29C-65B732D3D21A}")
        || id == QLatin1String("{F7F1ED05-9F6D-47A2-AAAE-29D317C6F066}")
        || id == QLatin1String("{7C5A40EF-A0FB-4BFC-874A-C0F2E0B9FA8E}")
        || id == QLatin1String("{DE974D24-D9C6-4D3E-BF91-F4455120B917}"))
        return GetProgramFilesFolder(0);
    return {};
}

int ReadShellLink(const QString &fileName, QString &target, QString &arguments, QString &workDir,
                  QString &description, bool &runAsAdmin)
{
    // Cleared before the first return, so a failure leaves no values from an earlier call in the
    // caller's variables.
    target.clear();
    arguments.clear();
    workDir.clear();
    description.clear();
    runAsAdmin = false;
    const QFileInfo fi(fileName);
    // exists() follows a link and is false for a broken one; the second test lets that through,
    // and its target is still reported.
    if (!fi.exists() && !fi.isSymLink())
        return 2;
    if (fi.isSymLink()) {
        target = fi.symLinkTarget();
        return 0;
    }
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return EACCES;
    const QHash<QString, QString> keys = DesktopEntry::EntryKeys(QString::fromUtf8(f.readAll()));
    QString exec = keys.value(QStringLiteral("Exec"));
    if (exec.isEmpty())
        exec = keys.value(QStringLiteral("URL"));
    workDir = keys.value(QStringLiteral("Path"));
    description = keys.value(QStringLiteral("Comment"));
    if (exec.isEmpty()) {
        // Both were filled already; emptying them keeps a failed read free of texts.
        workDir.clear();
        description.clear();
        return ENOENT;
    }
    splitExec(exec, target, arguments);
    return 0;
}

bool GetShellLinkInfo(const QString &fileName, QString &target, QString &arguments,
                      QString &workDir, QString &description)
{
    bool runAsAdmin = false;
    return ReadShellLink(fileName, target, arguments, workDir, description, runAsAdmin) == 0;
}

int ShellDeleteFile(const QString &fileName, bool allowUndo)
{
    const QFileInfo fi(fileName);
    if (!fi.exists() && !fi.isSymLink())
        return ENOENT;
    // Links skip the trash even with allowUndo.
    if (allowUndo && !fi.isSymLink())
        return QFile::moveToTrash(fileName) ? 0 : EACCES;
    return QFile::remove(fileName) ? 0 : EACCES;
}

int ShellDeleteFolder(const QString &dir, bool allowUndo)
{
    // Needed before the link test: "link/" would name the directory behind the link, "link" names
    // the link itself.
    const QString path = withoutTrailingSlash(dir);
    const QFileInfo fi(path);
    // Refuses the root as well when it is written "//", since the slashes were cut to one.
    if (path.isEmpty() || path == QLatin1String("/"))
        return EINVAL;
    if (!fi.exists() && !fi.isSymLink())
        return ENOENT;
    if (allowUndo && !fi.isSymLink())
        return QFile::moveToTrash(path) ? 0 : EACCES;
    return removeTree(path);
}
