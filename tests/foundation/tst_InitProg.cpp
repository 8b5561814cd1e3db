/*
 * Checks how a program finds its own path, version and user folders, and how the shell helpers
 * read shortcuts and delete files. InitProgramPaths fills the globals PrgPath and PrgName;
 * GetAppDataFolder can fall back to PrgPath, so the paths must be set before that case. The folder
 * functions follow environment variables as they stand at the call, and the tests change these for
 * the whole process. The version tests read the running test program itself, which therefore has
 * to carry version data.
 */
#include "foundation/InitProg.h"
#include "foundation/WinShell.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestInitProg : public QObject
{
    Q_OBJECT

private slots:
    void programPaths();
    void formatVersionText_data();
    void formatVersionText();
    void appDataFolder();
    void appDataFolderFallsBackToProgramFolder();
    void versionInfoOfRunningProgram();
    void programInfo();
    void knownFolders();
    void programFilesFolder_data();
    void programFilesFolder();
    void readShellLink();
    void deleteFolderKeepsLinkTargets();
};

void TestInitProg::programPaths()
{
    // The path is handled as text and need not exist. The folder keeps its final slash, and the
    // name loses its extension, as edit.bin shows below.
    InitProgramPaths(QStringLiteral("/opt/tools/edit"));
    QCOMPARE(PrgPath, QString("/opt/tools/"));
    QCOMPARE(PrgName, QString("edit"));
    InitProgramPaths(QStringLiteral("/opt/tools/edit.bin"));
    QCOMPARE(PrgName, QString("edit"));
    // Without an argument the running program is used, which also replaces the invented paths in
    // the globals.
    InitProgramPaths();
    QCOMPARE(PrgName, QString("tst_InitProg"));
    QVERIFY(PrgPath.endsWith('/'));
}

void TestInitProg::formatVersionText_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("parts");
    QTest::addColumn<QString>("expected");
    QTest::newRow("four numbers, three parts") << "6.4.1.0" << 3 << "Version 6.4.1";
    QTest::newRow("four numbers, two parts") << "6.4.1.0" << 2 << "Version 6.4";
    QTest::newRow("four numbers, four parts") << "6.4.1.0" << 4 << "Version 6.4.1.0";
    QTest::newRow("two numbers stay") << "6.4" << 3 << "Version 6.4";
    QTest::newRow("no dot") << "7" << 1 << "Version 7";
}

void TestInitProg::formatVersionText()
{
    QFETCH(QString, version);
    QFETCH(int, parts);
    QFETCH(QString, expected);
    QCOMPARE(FormatVersionText(version, parts), expected);
}

void TestInitProg::appDataFolder()
{
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    // With true the folder is created if needed, hence the isDir check.
    const QString app = GetAppDataFolder("Koltrane", true);
    QCOMPARE(app, dir.path() + "/Koltrane");
    QVERIFY(QFileInfo(app).isDir());
}

void TestInitProg::appDataFolderFallsBackToProgramFolder()
{
    QTemporaryDir dir;
    // A file where the folder should be: it cannot be created.
    QVERIFY(TestSupport::writeAll(dir.filePath("Koltrane"), "x"));
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    InitProgramPaths();
    // With true the folder cannot be made and the program's folder is returned, which is why
    // InitProgramPaths ran first. With false the path is just put together, so the file in the way
    // does not matter.
    QCOMPARE(GetAppDataFolder("Koltrane", true), PrgPath);
    QCOMPARE(GetAppDataFolder("Koltrane", false), dir.path() + "/Koltrane");
}

void TestInitProg::versionInfoOfRunningProgram()
{
    TFileVersionInfo info;
    QVERIFY(ReadVersionInfo(QCoreApplication::applicationFilePath(), info));
    QCOMPARE(info.Version, QString(QUELTO_VERSION));
    QCOMPARE(info.InternalName, QString("tst_InitProg"));
    // info still holds the values of the successful call, so the empty Version proves that a
    // failed read clears them.
    QVERIFY(!ReadVersionInfo("/bin/sh", info));
    QVERIFY(info.Version.isEmpty());
    // The second argument is returned for a file without version data; otherwise the first three
    // numbers of the file's version are.
    QCOMPARE(VersionWithoutBuild("/bin/sh", "1.2"), QString("1.2"));
    QCOMPARE(VersionWithoutBuild(QCoreApplication::applicationFilePath(), "x"),
             QString(QUELTO_VERSION).section('.', 0, 2));
}

void TestInitProg::programInfo()
{
    QString name, version, date;
    InitProgramInfo("Lindaro", " - Vers. 6.4", "notice", 3, name, version, date);
    QCOMPARE(name, QString("tst_InitProg"));
    // Name and version come from the running program, not from the "Lindaro" and "6.4" passed in.
    // section('.', 0, 2) keeps three numbers, as in 6.4.1 from 6.4.1.0.
    QCOMPARE(version, " (Version " + QString(QUELTO_VERSION).section('.', 0, 2) + ")");
    QVERIFY(!date.isEmpty());
    QCOMPARE(VersInfo.Comments, "Version " + QString(QUELTO_VERSION).section('.', 0, 2));
}

void TestInitProg::knownFolders()
{
    // The final slash must be gone from the result, so that callers can append "/name".
    qputenv("XDG_CONFIG_HOME", "/x/config/");
    qputenv("XDG_CACHE_HOME", "/x/cache");
    QCOMPARE(GetRoamingAppDataFolder(), QString("/x/config"));
    QCOMPARE(GetLocalAppDataFolder(), QString("/x/cache"));
    // 26 leads to the roaming folder and the id in braces to the local one; the unknown 99 gives
    // an empty string, not a default folder.
    QCOMPARE(GetShellFolder(26), QString("/x/config"));
    QCOMPARE(GetKnownFolder("{f1b32785-6fba-4fcf-9d55-7b8e7f157091}"), QString("/x/cache"));
    QCOMPARE(GetShellFolder(99), QString());
    // A relative path does not count, and the result is .config in the home folder, as if the
    // variable were not set.
    qputenv("XDG_CONFIG_HOME", "relative/ignored");
    QCOMPARE(GetRoamingAppDataFolder(), QDir::homePath() + "/.config");
    // The variables belong to the process, so the invented folders would otherwise reach the tests
    // that follow.
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_CACHE_HOME");
}

void TestInitProg::programFilesFolder_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("expected");
    // The first two rows set the same variable, so the different results depend on the kind alone.
    QTest::newRow("kind 0 ignores variables") << 0 << "ProgramW6432" << "/usr/bin";
    QTest::newRow("kind 4 takes its variable") << 4 << "ProgramW6432" << "/opt/pf";
    QTest::newRow("kind 4 without it") << 4 << "" << "/usr/bin";
    QTest::newRow("kind 2") << 2 << "ProgramFiles(x86)" << "/opt/pf";
}

void TestInitProg::programFilesFolder()
{
    QFETCH(int, kind);
    QFETCH(QString, variable);
    QFETCH(QString, expected);
    // An empty name means that the row sets no variable. The variable is removed after the check,
    // so that the row "kind 4 without it" does not find the value of the row before.
    if (!variable.isEmpty())
        qputenv(variable.toLatin1(), "/opt/pf");
    QCOMPARE(GetProgramFilesFolder(kind), expected);
    if (!variable.isEmpty())
        qunsetenv(variable.toLatin1());
}

void TestInitProg::readShellLink()
{
    QTemporaryDir dir;
    const QString desktop = dir.filePath("browser.desktop");
    QVERIFY(TestSupport::writeAll(desktop, "[Desktop Entry]\nType=Application\nName=B\n"
                                           "Exec=\"/opt/my browser/run\" --new %u\nPath=/opt\n"
                                           "Comment=A browser\n"));
    QString target, args, work, desc;
    // Starts as true so that the final check shows the function sets it to false.
    bool admin = true;
    QCOMPARE(ReadShellLink(desktop, target, args, work, desc, admin), 0);
    // The quotes keep the blank inside the program path and are dropped from it. The rest of Exec
    // becomes the arguments, with %u left unexpanded.
    QCOMPARE(target, QString("/opt/my browser/run"));
    QCOMPARE(args, QString("--new %u"));
    QCOMPARE(work, QString("/opt"));
    QCOMPARE(desc, QString("A browser"));
    QVERIFY(!admin);

    // A symbolic link is read as a shortcut too. args still holds "--new %u" from the call before,
    // so the empty text below shows that it is reset.
    QVERIFY(QFile::link("/usr/bin/env", dir.filePath("env.lnk")));
    QCOMPARE(ReadShellLink(dir.filePath("env.lnk"), target, args, work, desc, admin), 0);
    QCOMPARE(target, QString("/usr/bin/env"));
    QVERIFY(args.isEmpty());

    QCOMPARE(ReadShellLink(dir.filePath("missing"), target, args, work, desc, admin), 2);
    // An entry without Exec has no target and fails; its Comment must not be handed out either.
    QVERIFY(TestSupport::writeAll(dir.filePath("plain.desktop"), "[Desktop Entry]\nName=x\nComment=c\n"));
    QVERIFY(ReadShellLink(dir.filePath("plain.desktop"), target, args, work, desc, admin) != 0);
    QVERIFY(desc.isEmpty());
}

void TestInitProg::deleteFolderKeepsLinkTargets()
{
    QTemporaryDir outside;
    QVERIFY(TestSupport::writeAll(outside.filePath("keep/file.txt"), "keep"));
    QTemporaryDir dir;
    QVERIFY(TestSupport::writeAll(dir.filePath("tree/a/b.txt"), "b"));
    // A link inside the tree to a folder outside. Deleting must remove the link itself and not
    // descend through it, or keep/file.txt would be lost.
    QVERIFY(QFile::link(outside.filePath("keep"), dir.filePath("tree/a/linked")));
    QCOMPARE(ShellDeleteFolder(dir.filePath("tree"), false), 0);
    QVERIFY(!QFileInfo::exists(dir.filePath("tree")));
    QCOMPARE(TestSupport::readAll(outside.filePath("keep/file.txt")), QByteArray("keep"));
    // The root folder and an empty path must give an error code.
    QVERIFY(ShellDeleteFolder("/", false) != 0);
    QVERIFY(ShellDeleteFolder("", false) != 0);

    QVERIFY(TestSupport::writeAll(dir.filePath("trash-me.txt"), "t"));
    QCOMPARE(ShellDeleteFile(dir.filePath("trash-me.txt"), true), 0);
    QVERIFY(!QFileInfo::exists(dir.filePath("trash-me.txt")));
    // true moves the file to the user's trash, which lies below XDG_DATA_HOME or, without that,
    // below .local/share in the home folder.
    const QString dataHome = qEnvironmentVariableIsEmpty("XDG_DATA_HOME")
                                 ? QDir::homePath() + "/.local/share"
                                 : qEnvironmentVariable("XDG_DATA_HOME");
    QVERIFY(QFileInfo::exists(dataHome + "/Trash/files/trash-me.txt"));
}

QTEST_GUILESS_MAIN(TestInitProg)
#include "tst_InitProg.moc"
