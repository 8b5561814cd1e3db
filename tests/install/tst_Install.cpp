// The installed program: cmake --install into a temporary DESTDIR, its layout and metadata,
// and a start of the installed program from its link with the build and source folders out of
// reach (a mount namespace of its own lays empty folders over them).
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

namespace {

const QString kAppId = QStringLiteral(QUELTO_APP_ID);
// The window class, which the desktop entry names so that a desktop matches the window to it.
const QString kAppName = QStringLiteral(QUELTO_APP_NAME);
// The prefix as the installed program would see it. DESTDIR goes in front, so bin/quelto lands in
// <root>/usr/bin/quelto.
const QString kPrefix = QStringLiteral("/usr");

// An exitCode of -1 stands for a program that did not start, ran out of time or crashed; a check
// for 0 therefore covers these cases as well.
struct TRun {
    int exitCode = -1;
    QString output;
};

// Runs a program to its end and collects both output channels in one text. An empty env means that
// the child inherits the environment of the test. On a failed start or after five minutes the
// output holds the program name and the error instead, and the QProcess destructor kills a child
// that still runs.
TRun run(const QString &program, const QStringList &args, const QProcessEnvironment &env = {})
{
    QProcess p;
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    TRun r;
    if (!p.waitForStarted() || !p.waitForFinished(300000)) {
        r.output = program + QStringLiteral(": ") + p.errorString();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromLocal8Bit(p.readAll());
    return r;
}

// The target as the link holds it (relative or absolute); empty for a file that is no link.
QString linkText(const QString &fileName)
{
    char buffer[4096];
    // readlink() writes no terminating zero, so its return value is the only length to go by. It
    // gives -1 for a file that is no link, which becomes the empty string. QFile::symLinkTarget()
    // would not do here: it makes a relative target absolute.
    const ssize_t n = ::readlink(QFile::encodeName(fileName).constData(), buffer, sizeof buffer);
    return n > 0 ? QFile::decodeName(QByteArray(buffer, int(n))) : QString();
}

bool isElf(const QString &fileName)
{
    QFile f(fileName);
    // The literal is split after \x7f because E is a hex digit and would otherwise be read as part
    // of the escape.
    return f.open(QIODevice::ReadOnly) && f.read(4) == QByteArray("\x7f" "ELF", 4);
}

// The report of the probe: the "key=value" lines of each process, in the order they came.
struct TReport {
    // In order of first appearance: the program the test started comes first, the restarted one
    // second.
    QList<qint64> pids;
    QHash<qint64, QHash<QString, QString>> values;
};

// Turns a line such as "4711 icon=1" into values[4711]["icon"] = "1". The key ends at the first
// equals sign, so a value may hold more of them. Text that does not fit the pattern, such as the
// empty piece after the last line break, is skipped.
TReport readReport(const QString &fileName)
{
    TReport r;
    const QList<QByteArray> lines = TestSupport::readAll(fileName).split('\n');
    for (const QByteArray &line : lines) {
        static const QRegularExpression re(QStringLiteral("^(\\d+) ([a-z]+)=(.*)$"));
        const QRegularExpressionMatch m = re.match(QString::fromUtf8(line));
        if (!m.hasMatch())
            continue;
        const qint64 pid = m.captured(1).toLongLong();
        if (!r.pids.contains(pid))
            r.pids << pid;
        // A later line with the same key replaces the earlier one, so of several "shown" lines of
        // a process only the last is kept.
        r.values[pid].insert(m.captured(2), m.captured(3));
    }
    return r;
}

// A process ended: gone, or a zombie nobody has reaped yet.
bool processEnded(qint64 pid)
{
    const QByteArray status = TestSupport::readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    // The state letter follows the command name, as in "4711 (Quelto) S ...". The name may itself
    // hold brackets or spaces, so the last closing bracket is the one to count from; two
    // characters on stands the letter.
    const qsizetype close = status.lastIndexOf(')');
    return status.isEmpty() || (close > 0 && status.mid(close + 2, 1) == "Z");
}

} // namespace

// initTestCase() installs once into a temporary root, and the slots after it work on that tree.
// They check the files first, then their contents, and start the program last. Qt Test runs the
// slots in the order they are declared, a slot with a _data partner once for each row.
class tst_Install : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void layout_data();
    void layout();
    void nothingElseIsInstalled();
    void noBuildFolderInInstalledFiles();
    void desktopEntry_data();
    void desktopEntry();
    void metadataValidates_data();
    void metadataValidates();
    void installedProgramStartsAndRestarts();
    void cleanup();

private:
    QString installed(const QString &path) const { return m_root + kPrefix + QLatin1Char('/') + path; }
    QStringList expectedFiles() const;

    // Holds the installed tree as well as the probe, settings and reports of the start test; its
    // destructor removes the folder.
    QTemporaryDir m_dir;
    // Stays empty until the start test sets it, which is how cleanup() knows whether there may be
    // processes to end.
    QString m_report;
    QString m_root;
    // Kept so that layout() can show what the install step said when a file is missing.
    QString m_installLog;
};

void tst_Install::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_root = m_dir.filePath(QStringLiteral("root"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With DESTDIR the files go below m_root, though the prefix stays /usr, and the real /usr is
    // not written to.
    env.insert(QStringLiteral("DESTDIR"), m_root);
    const TRun r = run(QStringLiteral(QUELTO_CMAKE_COMMAND),
                       {QStringLiteral("--install"), QStringLiteral(QUELTO_BUILD_DIR), QStringLiteral("--prefix"), kPrefix,
                        QStringLiteral("--strip")}, // as make install does
                       env);
    m_installLog = r.output;
    // A failure here makes Qt Test skip the test functions, which would have no tree to look at.
    QVERIFY2(r.exitCode == 0, qPrintable(r.output));
}

// What the installation holds: the path below the prefix, and for a link its target.
QStringList tst_Install::expectedFiles() const
{
    // Only the paths are returned; layout() checks link targets for the rows it lists. The list is
    // used twice: as the exact contents of the tree and as the set of files to search for folder
    // names. A newly installed file must be added here or nothingElseIsInstalled() fails.
    QStringList files{QStringLiteral("bin/quelto"),
                      QStringLiteral("lib/quelto/Quelto"),
                      QStringLiteral("lib/quelto/Restarter"),
                      QStringLiteral("lib/quelto/libquelto_core.so"),
                      QStringLiteral("lib/quelto/libquelto_platform.so"),
                      QStringLiteral("lib/quelto/libquelto_foundation.so"),
                      QStringLiteral("lib/quelto/libquelto_publishing.so"),
                      QStringLiteral("lib/quelto/libquelto_editor.so"),
                      QStringLiteral("lib/quelto/libquelto_webengine.so"),
                      QStringLiteral("lib/quelto/libquelto_network.so"),
                      QStringLiteral("lib/quelto/default.html"),
                      QStringLiteral("lib/quelto/html-codes.txt"),
                      QStringLiteral("lib/quelto/html-codes-de.txt"),
                      QStringLiteral("lib/quelto/html-codes-hu.txt"),
                      QStringLiteral("share/applications/") + kAppId + QStringLiteral(".desktop"),
                      QStringLiteral("share/metainfo/") + kAppId + QStringLiteral(".metainfo.xml"),
                      QStringLiteral("share/icons/hicolor/scalable/apps/") + kAppId + QStringLiteral(".svg"),
                      QStringLiteral("share/icons/hicolor/48x48/apps/") + kAppId + QStringLiteral(".png")};
    // Three languages with two files each add six entries to the eighteen above, 24 in all.
    for (const char *lang : {"de_DE", "en_US", "hu_HU"}) {
        for (const char *ext : {"aff", "dic"})
            files << QStringLiteral("lib/quelto/dict/%1.%2").arg(QLatin1String(lang), QLatin1String(ext));
    }
    // Sorted because the comparison is element by element and a directory walk has no fixed order.
    files.sort();
    return files;
}

void tst_Install::layout_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("linkTarget"); // empty: a file of its own
    QTest::addColumn<QString>("sameAs");     // a file of the source tree it is a copy of
    QTest::addColumn<bool>("executable");
    const QString src = QStringLiteral(QUELTO_SOURCE_DIR);
    QTest::newRow("the link in bin, relative") << "bin/quelto" << "../lib/quelto/Quelto" << QString() << true;
    QTest::newRow("the program") << "lib/quelto/Quelto" << QString() << QString() << true;
    QTest::newRow("the restarter beside it") << "lib/quelto/Restarter" << QString() << QString() << true;
    QTest::newRow("the browser module") << "lib/quelto/libquelto_webengine.so" << QString() << QString() << false;
    QTest::newRow("the network module") << "lib/quelto/libquelto_network.so" << QString() << QString() << false;
    QTest::newRow("the library with the catalogues") << "lib/quelto/libquelto_core.so" << QString() << QString() << false;
    QTest::newRow("the new-document template") << "lib/quelto/default.html" << QString()
                                               << src + "/editor/data/default.html" << false;
    QTest::newRow("the character list") << "lib/quelto/html-codes.txt" << QString()
                                        << src + "/editor/data/html-codes.txt" << false;
    QTest::newRow("the German character list") << "lib/quelto/html-codes-de.txt" << QString()
                                               << src + "/editor/data/html-codes-de.txt" << false;
    QTest::newRow("a dictionary, linked to the system's") << "lib/quelto/dict/de_DE.dic" << "/usr/share/hunspell/de_DE.dic"
                                                          << QString() << false;
    QTest::newRow("its affix file") << "lib/quelto/dict/hu_HU.aff" << "/usr/share/hunspell/hu_HU.aff" << QString() << false;
    QTest::newRow("the scalable icon") << "share/icons/hicolor/scalable/apps/" + kAppId + ".svg" << QString()
                                       << src + "/data/quelto.svg" << false;
}

void tst_Install::layout()
{
    QFETCH(QString, path);
    QFETCH(QString, linkTarget);
    QFETCH(QString, sameAs);
    QFETCH(bool, executable);
    // QFileInfo follows links, so exists() fails for a dangling one. The dictionary rows thus need
    // the system's hunspell files on the machine that runs the test, and bin/quelto counts as
    // executable through its target.
    const QFileInfo fi(installed(path));
    QVERIFY2(fi.exists(), qPrintable(fi.filePath() + " missing\n" + m_installLog));
    // For a file of its own both sides are empty, so this also fails when a link stands where a
    // real file belongs.
    QCOMPARE(linkText(fi.filePath()), linkTarget);
    if (!sameAs.isEmpty())
        QCOMPARE(TestSupport::readAll(fi.filePath()), TestSupport::readAll(sameAs));
    QCOMPARE(fi.isExecutable(), executable);
}

void tst_Install::nothingElseIsInstalled()
{
    QStringList found;
    // System brings in links whose target is missing, and Hidden brings in dot files; without them
    // such entries would go unnoticed.
    QDirIterator it(m_root + kPrefix, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(m_root + kPrefix).relativeFilePath(it.next());
    found.sort();
    QCOMPARE(found, expectedFiles());
    // The 48 px picture: a PNG of 48 x 48 pixels.
    const QByteArray png = TestSupport::readAll(installed("share/icons/hicolor/48x48/apps/" + kAppId + ".png"));
    QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
    // After the 8 byte signature come 4 bytes of chunk length and 4 of chunk type, so the width
    // starts at byte 16 and the height at 20, both big-endian: 0x30 is 48. The length 8 is given
    // because the literal holds zero bytes.
    QCOMPARE(png.mid(16, 8), QByteArray("\0\0\0\x30\0\0\0\x30", 8));
}

void tst_Install::noBuildFolderInInstalledFiles()
{
    // Canonical, with links resolved. The same form is used for both folders in all the searches
    // below.
    const QString build = QDir(QStringLiteral(QUELTO_BUILD_DIR)).canonicalPath();
    const QString source = QDir(QStringLiteral(QUELTO_SOURCE_DIR)).canonicalPath();
    int elfFiles = 0;
    for (const QString &path : expectedFiles()) {
        const QString file = installed(path);
        // The link in bin and the dictionary links have no contents of their own; reading them
        // would read their targets.
        if (QFileInfo(file).isSymLink())
            continue;
        // Text, pictures and metadata are searched for the build folder only, and the ELF checks
        // below do not apply to them.
        if (!isElf(file)) {
            QVERIFY2(!TestSupport::readAll(file).contains(build.toUtf8()), qPrintable(path));
            continue;
        }
        ++elfFiles;
        // Installed stripped: no symbol table, no debug information, and no byte names the
        // build or the source folder.
        const TRun sections = run(QStringLiteral("readelf"), {QStringLiteral("-S"), QStringLiteral("-W"), file});
        QVERIFY2(sections.exitCode == 0, qPrintable(sections.output));
        // A section that a shared object or a dynamically linked program must have. Finding it
        // shows that readelf printed the table, so the absence of the others below means
        // something.
        QVERIFY2(sections.output.contains(QLatin1String(" .dynsym ")), qPrintable(path + "\n" + sections.output));
        // The spaces around the name make it match whole section names: " .symtab " and "
        // .debug_info " are found, while " .dynsym " is not.
        static const QRegularExpression unstripped(QStringLiteral(" \\.(symtab|debug_\\w+|zdebug_\\w+) "));
        QVERIFY2(!unstripped.match(sections.output).hasMatch(), qPrintable(path + "\n" + sections.output));
        // The dynamic section lists the needed libraries and the search path, which the checks
        // further down read.
        const TRun r = run(QStringLiteral("readelf"), {QStringLiteral("-d"), file});
        QVERIFY2(r.exitCode == 0, qPrintable(r.output));
        const QByteArray bytes = TestSupport::readAll(file);
        QVERIFY2(!bytes.isEmpty() && !bytes.contains(build.toUtf8()), qPrintable(path));
        // The sanitizers keep the source file names that the compiler was given (absolute ones
        // unless ccache's base_dir made them relative); a build without them keeps none.
        if (!r.output.contains(QLatin1String("libasan.so")))
            QVERIFY2(!bytes.contains(source.toUtf8() + '/'), qPrintable(path));
        QVERIFY2(!r.output.contains(build) && !r.output.contains(source), qPrintable(path + "\n" + r.output));
        // The loader searches an RPATH before LD_LIBRARY_PATH and a RUNPATH after it, so the two
        // are not interchangeable.
        QVERIFY2(!r.output.contains(QLatin1String("(RPATH)")), qPrintable(path + "\n" + r.output));
        static const QRegularExpression runpath(QStringLiteral("\\(RUNPATH\\)\\s+Library runpath: \\[([^\\]]*)\\]"));
        const QRegularExpressionMatch m = runpath.match(r.output);
        QVERIFY2(m.hasMatch(), qPrintable(path + "\n" + r.output));
        // $ORIGIN is the loader's word for the folder of the file itself. As the libraries lie
        // beside the program, they are found wherever the tree stands, here below a temporary
        // root.
        QCOMPARE(m.captured(1), QStringLiteral("$ORIGIN"));
    }
    // Guards the loop itself: were a binary not recognised as ELF, it would pass by the short
    // branch, and only this count would show it.
    QCOMPARE(elfFiles, 9); // two executables, five libraries, two modules
}

void tst_Install::desktopEntry_data()
{
    // Each row is one complete line of the desktop entry.
    QTest::addColumn<QString>("line");
    QTest::newRow("command") << "Exec=quelto %F";
    QTest::newRow("icon by the id") << "Icon=" + kAppId;
    QTest::newRow("window class") << "StartupWMClass=" + kAppName;
    QTest::newRow("categories") << "Categories=Development;WebDevelopment;TextEditor;";
    QTest::newRow("file types")
        << "MimeType=text/html;text/css;application/javascript;application/x-php;text/x-perl;text/plain;";
    QTest::newRow("name") << "Name=Quelto";
    QTest::newRow("name, German") << "Name[de]=Quelto";
    QTest::newRow("name, Hungarian") << "Name[hu]=Quelto";
    QTest::newRow("generic name") << "GenericName=HTML Editor";
    QTest::newRow("generic name, German") << "GenericName[de]=HTML-Editor";
    QTest::newRow("generic name, Hungarian") << "GenericName[hu]=HTML-szerkesztő";
    QTest::newRow("comment") << "Comment=Write web pages and publish them";
    QTest::newRow("comment, German") << "Comment[de]=Webseiten schreiben und veröffentlichen";
    QTest::newRow("comment, Hungarian") << "Comment[hu]=Weboldalak írása és közzététele";
}

void tst_Install::desktopEntry()
{
    QFETCH(QString, line);
    const QString text = QString::fromUtf8(TestSupport::readAll(installed("share/applications/" + kAppId + ".desktop")));
    // The file is split first, so a row must equal a whole line: "Icon=" with the id and something
    // after it would not pass.
    QVERIFY2(text.split(QLatin1Char('\n')).contains(line), qPrintable(text));
}

void tst_Install::metadataValidates_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("file");
    // Pieces the file must contain besides being accepted by the tool. The content_rating piece
    // has no closing bracket, so it fits an element with or without children.
    QTest::addColumn<QStringList>("mustHold");
    QTest::newRow("desktop entry") << "desktop-file-validate" << QStringList() << "share/applications/" + kAppId + ".desktop"
                                   << QStringList{"[Desktop Entry]"};
    QTest::newRow("AppStream file")
        << "appstreamcli" << QStringList{"validate", "--no-net"} << "share/metainfo/" + kAppId + ".metainfo.xml"
        << QStringList{"<launchable type=\"desktop-id\">" + kAppId + ".desktop</launchable>",
                       "<content_rating type=\"oars-1.1\"", "<project_license>", "<summary xml:lang=\"de\">",
                       "<summary xml:lang=\"hu\">", "<p xml:lang=\"de\">", "<p xml:lang=\"hu\">"};
}

void tst_Install::metadataValidates()
{
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(QString, file);
    QFETCH(QStringList, mustHold);
    // The file goes last, after any options. If the tool is not installed, run() returns -1 and
    // its output names the program. The output is searched as well as the exit code, since a tool
    // may print a warning and still return 0.
    const TRun r = run(program, args << installed(file));
    QVERIFY2(r.exitCode == 0, qPrintable(program + " (Debian's desktop-file-utils, appstream): " + r.output));
    // Hints and notes pass; nothing that the tools call an error or a warning.
    QVERIFY2(!r.output.contains(QRegularExpression(QStringLiteral("\\berror\\b|\\bwarning\\b|^[EW]: "),
                                                   QRegularExpression::MultilineOption)),
             qPrintable(r.output));
    const QString text = QString::fromUtf8(TestSupport::readAll(installed(file)));
    for (const QString &part : mustHold)
        QVERIFY2(text.contains(part), qPrintable(part + "\n" + text));
}

// Follows one program through two processes. The first start reports, picks a language and is
// asked to restart; the second is started by the program itself and reports again. The report file
// is the only channel between them and the test, so each step waits for a key to appear in it.
void tst_Install::installedProgramStartsAndRestarts()
{
    // The probe, the settings and the output live outside the hidden folders.
    const QString probeDir = m_dir.filePath(QStringLiteral("probe"));
    QVERIFY(QDir().mkpath(probeDir));
    QVERIFY(QFile::copy(QStringLiteral(QUELTO_PROBE_LIBRARY), probeDir + QStringLiteral("/libqttestability.so")));
    const QString config = m_dir.filePath(QStringLiteral("config"));
    const QString web = m_dir.filePath(QStringLiteral("web"));
    QVERIFY(QDir().mkpath(web));
    // A first start whose projects root was chosen.
    QVERIFY(TestSupport::writeAll(config + QStringLiteral("/Koltrane/Quelto.ini"),
                                  "[Config]\r\nStdPath=" + web.toUtf8() + "/\r\n"));
    // Stored in the member before the start, so cleanup() can find the processes whichever check
    // fails.
    const QString report = m_report = m_dir.filePath(QStringLiteral("report.txt"));
    const QString output = m_dir.filePath(QStringLiteral("output.txt"));
    const QString build = QDir(QStringLiteral(QUELTO_BUILD_DIR)).canonicalPath();
    const QString source = QDir(QStringLiteral(QUELTO_SOURCE_DIR)).canonicalPath();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Leads the program to the settings file written above and keeps it away from those of the
    // user.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOAD_TESTABILITY"), QStringLiteral("1"));
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), probeDir);
    env.insert(QStringLiteral("QUELTO_PROBE_REPORT"), report);
    env.insert(QStringLiteral("QUELTO_PROBE_HIDDEN"), build);
    // The item is looked up by its visible text, and the program starts with -lang:de, so this is
    // the German word for Hungarian.
    env.insert(QStringLiteral("QUELTO_PROBE_CHOOSE"), QStringLiteral("Ungarisch"));
    env.insert(QStringLiteral("QUELTO_START_PAUSE_MS"), QStringLiteral("0"));
    // In the start below, the word sh after the script becomes $0, the build folder $1 and the
    // source folder $2. After shift 2, "$@" is the link and -lang:de, which exec then runs.
    QProcess quelto;
    quelto.setProcessEnvironment(env);
    quelto.setStandardOutputFile(output);
    quelto.setStandardErrorFile(output);
    // unshare: a user and mount namespace of its own, where empty folders lie over the build and
    // source folders; then the link starts the program (exec: the same process).
    quelto.start(QStringLiteral("unshare"),
                 {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount"),
                  QStringLiteral("sh"), QStringLiteral("-c"),
                  QStringLiteral("mount -t tmpfs none \"$1\" && mount -t tmpfs none \"$2\" && shift 2 && exec \"$@\""),
                  QStringLiteral("sh"), build, source, installed("bin/quelto"), QStringLiteral("-lang:de")});
    QVERIFY2(quelto.waitForStarted(), qPrintable(quelto.errorString()));
    auto log = [&]() { return QString::fromLocal8Bit(TestSupport::readAll(output).right(3000)); };

    // The first start: German, from the installation, with its data, dictionaries and icon.
    auto firstAsked = [&]() {
        const TReport r = readReport(report);
        return !r.pids.isEmpty() && r.values.value(r.pids.first()).contains("question");
    };
    // The second condition ends the wait as soon as the program has died; the next line then tells
    // the two outcomes apart and shows the log.
    QTRY_VERIFY_WITH_TIMEOUT(firstAsked() || quelto.state() == QProcess::NotRunning, 60000);
    QVERIFY2(firstAsked(), qPrintable(TestSupport::readAll(report) + log()));
    TReport r = readReport(report);
    const QHash<QString, QString> first = r.values.value(r.pids.first());
    // Holds because unshare, sh and the program replace one another by exec without a fork, and
    // because the process id namespace is not a new one.
    QCOMPARE(r.pids.first(), quelto.processId());
    QCOMPARE(first.value("hidden"), QStringLiteral("1"));
    // Compared in canonical form: the program was started through the link in bin but must report
    // the real file.
    QCOMPARE(first.value("exe"), QFileInfo(installed("lib/quelto/Quelto")).canonicalFilePath());
    QCOMPARE(first.value("desktop"), kAppId);
    QCOMPARE(first.value("class"), kAppName);
    QCOMPARE(first.value("icon"), QStringLiteral("1"));
    // the browser engine, Qt Network and OpenSSL wait for their first use
    QCOMPARE(first.value("loaded"), QString());
    QVERIFY2(first.value("title").startsWith(QLatin1String("Quelto (Version ")), qPrintable(first.value("title")));
    QVERIFY2(first.value("menus").startsWith(QLatin1String("&Datei|")), qPrintable(first.value("menus")));
    const QStringList dictionaries = first.value("dictionaries").split(QLatin1Char('|'));
    // Also fails if the key is missing, as splitting an empty string gives a list of one.
    QCOMPARE(dictionaries.size(), 4); // "none" and the three dictionaries
    QVERIFY2(first.value("dictionaries").contains(QLatin1String("Deutsch")), qPrintable(first.value("dictionaries")));
    QCOMPARE(first.value("document"), QStringLiteral("<!DOCTYPE html>"));
    QVERIFY2(first.value("languages").contains(QLatin1String("Ungarisch")), qPrintable(first.value("languages")));
    QVERIFY2(!first.value("question").isEmpty(), qPrintable(first.value("question")));

    // Yes to the question: the program ends, the installed Restarter starts it again in Hungarian.
    QVERIFY2(quelto.waitForFinished(60000), qPrintable(log()));
    QCOMPARE(quelto.exitStatus(), QProcess::NormalExit);
    QVERIFY2(quelto.exitCode() == 0, qPrintable(log()));
    auto restartReported = [&]() {
        const TReport r = readReport(report);
        // "hidden" is the last key the probe writes when no language is to be chosen, so exe,
        // menus and dictionaries are there by then.
        return r.pids.size() >= 2 && r.values.value(r.pids.at(1)).contains("hidden");
    };
    QTRY_VERIFY2_WITH_TIMEOUT(restartReported(), qPrintable(TestSupport::readAll(report) + log()), 60000);
    r = readReport(report);
    const qint64 restarted = r.pids.at(1);
    const QHash<QString, QString> second = r.values.value(restarted);
    QCOMPARE(second.value("exe"), first.value("exe"));
    // A child process stays in the mount namespace of its parent, so the folders are still covered
    // after the restart.
    QCOMPARE(second.value("hidden"), QStringLiteral("1"));
    QVERIFY2(second.value("menus").startsWith(QStringLiteral("&Fájl|")), qPrintable(second.value("menus")));
    QVERIFY2(second.value("dictionaries").contains(QLatin1String("Magyar")), qPrintable(second.value("dictionaries")));
    // The probe asks for no language this time, so no question may have been reported.
    QVERIFY(!second.contains("question"));

    // The restarted program is no child of ours: ended by its process id.
    QCOMPARE(::kill(pid_t(restarted), SIGTERM), 0);
    // By default SIGTERM would end the process without a word; the quit line shows that the
    // program left its event loop instead. Only then does the test wait for the process to go.
    QTRY_VERIFY_WITH_TIMEOUT(readReport(report).values.value(restarted).contains("quit"), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(processEnded(restarted), 30000);
}

// Qt Test calls this after each test function and data row, also after a failed check, which
// returns from the test function at once.
void tst_Install::cleanup()
{
    // A failed check leaves the restarted program running: it ends with the test.
    if (m_report.isEmpty())
        return;
    const QString program = QFileInfo(installed("lib/quelto/Quelto")).canonicalFilePath();
    for (const qint64 pid : readReport(m_report).pids) {
        // A process id may have been given to another program by now, so a process is killed only
        // if its exe link still points to the installed program.
        if (!processEnded(pid) && QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) == program)
            ::kill(pid_t(pid), SIGKILL);
    }
}

// The test itself needs no display: windows exist only in the program it starts.
QTEST_GUILESS_MAIN(tst_Install)
#include "tst_Install.moc"
