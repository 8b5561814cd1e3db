// The restarter run for real: copies of Restarter and of this test program (acting as the
// editor) lie in a temporary folder; the "editor" records the arguments it was started with.

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// startFakeEditor passes this as the first argument. main and fakeEditor both compare argv[1] with
// it, so a copy started this way waits and leaves no record.
const char kWaitOption[] = "--fake-editor-wait";
// Names the file to write. startRestarter sets it for the restarter, and the program started from
// there inherits it; its mere presence makes main take the editor's part.
const char kRecordVariable[] = "QUELTO_FAKE_RECORD";

// The fake editor: waits for the end of its input, or writes its arguments, one a line.
int fakeEditor(int argc, char *argv[])
{
    if (argc > 1 && std::strcmp(argv[1], kWaitOption) == 0) {
        std::string line;
        // The loop ends at end of input, which comes when the test closes the write channel of
        // this process. Lines read before that are dropped.
        while (std::getline(std::cin, line)) {
        }
        return 0;
    }
    // Without the wait option, main comes here only when the variable is set, so getenv gives a
    // path.
    FILE *f = std::fopen(std::getenv(kRecordVariable), "w");
    if (!f)
        return 3;
    // The brackets keep blanks and empty arguments visible: "a b" gives the line [a b] and ""
    // gives []. argv[0] is left out, as the tests compare only what was passed on.
    for (int i = 1; i < argc; ++i)
        std::fprintf(f, "[%s]\n", argv[i]);
    std::fclose(f);
    return 0;
}

} // namespace

// The processes are members, not locals, because a failed QVERIFY or QCOMPARE returns from the
// test at once; cleanup() can then still end what was left running.
class tst_Restarter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void restartsAfterTheEditorEnds_data();
    void restartsAfterTheEditorEnds();
    void sameNameInAnotherFolderDoesNotDelay();
    void noArgumentEndsSilently();
    void programThatCannotStartFails();
    void editorStillRunningFails();
    void waitsForTheGivenEditorOnly();
    void messagesInTheEditorsLanguage_data();
    void messagesInTheEditorsLanguage();

private:
    bool startRestarter(const QStringList &args);
    bool startFakeEditor(const QString &file);

    // Declared before the processes, so it is destroyed after them and the folder outlives the
    // programs started from it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Nothing but the fake editor creates this file, so its existence is the sign that the
    // restarter has started a program.
    QString m_record;
    QProcess m_restarter;
    QProcess m_editor;
    QProcess m_secondEditor;
};

void tst_Restarter::init()
{
    // Replacing the old object removes the previous test's folder with its record file; a leftover
    // record would look like a start in the next test.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const QString restarter = TestSupport::binDir() + QStringLiteral("/Restarter");
    QVERIFY2(QFile::exists(restarter), "the Restarter program is not built");
    QVERIFY(QFile::copy(restarter, m_dir->filePath(QStringLiteral("Restarter"))));
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), m_dir->filePath(QStringLiteral("fakeedit"))));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("sub")));
    // The same file name in a second folder lets the tests tell a match by path from a match by
    // name.
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), m_dir->filePath(QStringLiteral("sub/fakeedit"))));
    m_record = m_dir->filePath(QStringLiteral("args.txt"));
}

void tst_Restarter::cleanup()
{
    // The QProcess objects are used again by the next test, and start() does nothing on one that
    // is still running, so each has to reach NotRunning here.
    if (m_secondEditor.state() != QProcess::NotRunning) {
        m_secondEditor.closeWriteChannel();
        m_secondEditor.waitForFinished(10000);
    }
    if (m_editor.state() != QProcess::NotRunning) {
        m_editor.kill();
        m_editor.waitForFinished();
    }
    if (m_restarter.state() != QProcess::NotRunning) {
        m_restarter.kill();
        m_restarter.waitForFinished();
    }
}

bool tst_Restarter::startRestarter(const QStringList &args)
{
    // setProcessEnvironment replaces the whole environment, so the additions go onto a copy of the
    // current one.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kRecordVariable), m_record);
    env.insert(QStringLiteral("QUELTO_RESTARTER_QUIET"), QStringLiteral("1"));
    m_restarter.setProcessEnvironment(env);
    m_restarter.start(m_dir->filePath(QStringLiteral("Restarter")), args);
    return m_restarter.waitForStarted();
}

bool tst_Restarter::startFakeEditor(const QString &file)
{
    // The record variable is not set here; the wait option alone selects the part this copy plays.
    m_editor.start(file, {QLatin1String(kWaitOption)});
    return m_editor.waitForStarted();
}

void tst_Restarter::restartsAfterTheEditorEnds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("runningFile");
    QTest::addColumn<QStringList>("args");
    QTest::newRow("options kept, blanks and empty arguments unchanged")
        << "fakeedit" << "fakeedit"
        << QStringList{"-lang:de", "-ini:/x y/my.ini", "-portable", "a b", "", "-style"};
    QTest::newRow("no further arguments") << "fakeedit" << "fakeedit" << QStringList();
    // Both columns lead to the copy in sub: the test puts the folder before runningFile, while the
    // restarter gets the relative name and has to find the same file.
    QTest::newRow("a name with a folder joins the restarter's folder")
        << "sub/fakeedit" << "sub/fakeedit" << QStringList{"-l:hu"};
}

void tst_Restarter::restartsAfterTheEditorEnds()
{
    QFETCH(QString, name);
    QFETCH(QString, runningFile);
    QFETCH(QStringList, args);
    // The editor has to be up before the restarter looks for it; otherwise there would be nothing
    // to wait for and the check for "no record yet" would fail.
    QVERIFY(startFakeEditor(m_dir->filePath(runningFile)));
    QVERIFY(startRestarter(QStringList{name} + args));
    // While the editor runs, nothing is started.
    QVERIFY(!QTest::qWaitFor([&]() { return QFile::exists(m_record); }, 400));
    // A restarter that had given up would also leave no record, so this shows that it is still
    // waiting.
    QCOMPARE(m_restarter.state(), QProcess::Running);
    // End of input lets the fake editor return by itself, as a real editor would when closed.
    m_editor.closeWriteChannel();
    QTRY_COMPARE_WITH_TIMEOUT(m_editor.state(), QProcess::NotRunning, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(m_restarter.state(), QProcess::NotRunning, 30000);
    QCOMPARE(m_restarter.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_restarter.exitCode(), 0);
    // The restarter may end before the new program has written anything, hence a wait of its own.
    // With no arguments the expected content is empty, so this check is what shows that the
    // program ran.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_record), 10000);
    QByteArray expected;
    for (const QString &a : args)
        expected += '[' + a.toLocal8Bit() + "]\n";
    // The file exists from fopen on but is filled only later, so the comparison is repeated until
    // the content is complete.
    QTRY_COMPARE_WITH_TIMEOUT(TestSupport::readAll(m_record), expected, 10000);
}

void tst_Restarter::sameNameInAnotherFolderDoesNotDelay()
{
    QVERIFY(startFakeEditor(m_dir->filePath(QStringLiteral("fakeedit"))));
    QVERIFY(startRestarter({QStringLiteral("sub/fakeedit"), QStringLiteral("x")}));
    QTRY_COMPARE_WITH_TIMEOUT(TestSupport::readAll(m_record), QByteArray("[x]\n"), 10000);
    // The record came while the editor in the upper folder was still running, so its end was not
    // waited for. cleanup() kills it later.
    QCOMPARE(m_editor.state(), QProcess::Running);
    QTRY_COMPARE_WITH_TIMEOUT(m_restarter.state(), QProcess::NotRunning, 30000);
    QCOMPARE(m_restarter.exitCode(), 0);
}

void tst_Restarter::noArgumentEndsSilently()
{
    QVERIFY(startRestarter({}));
    QVERIFY(m_restarter.waitForFinished(30000));
    QCOMPARE(m_restarter.exitCode(), 0);
    QVERIFY(m_restarter.readAllStandardError().isEmpty());
}

void tst_Restarter::programThatCannotStartFails()
{
    // No file of this name was copied into the folder and no editor is running, so only the failed
    // start is left to report.
    QVERIFY(startRestarter({QStringLiteral("missing-editor"), QStringLiteral("-lang:de")}));
    QVERIFY(m_restarter.waitForFinished(30000));
    // The failure is told in the message; the exit code is 0 in every case.
    QCOMPARE(m_restarter.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_restarter.exitCode(), 0);
    const QString err = QString::fromLocal8Bit(m_restarter.readAllStandardError());
    QVERIFY2(err.contains(QLatin1String("The program missing-editor could not be started.")), qPrintable(err));
}

void tst_Restarter::editorStillRunningFails()
{
    QVERIFY(startFakeEditor(m_dir->filePath(QStringLiteral("fakeedit"))));
    QElapsedTimer clock;
    // Started before the restarter, so the measured time includes its whole run and cannot come
    // out shorter than its wait.
    clock.start();
    QVERIFY(startRestarter({QStringLiteral("fakeedit")}));
    QVERIFY(m_restarter.waitForFinished(60000));
    QCOMPARE(m_restarter.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_restarter.exitCode(), 0);
    // Giving up at once would stay far below this bound; the upper bound is the 60000 ms of
    // waitForFinished.
    QVERIFY(clock.elapsed() >= 9000);
    const QString err = QString::fromLocal8Bit(m_restarter.readAllStandardError());
    QVERIFY2(err.contains(QLatin1String("Automatic restart of fakeedit failed!\nTry manually!")), qPrintable(err));
    // Giving up must not start a second editor beside the running one.
    QVERIFY(!QFile::exists(m_record));
}

void tst_Restarter::waitsForTheGivenEditorOnly()
{
    // Two editors of the same program file, e.g. with different settings files.
    const QString file = m_dir->filePath(QStringLiteral("fakeedit"));
    QVERIFY(startFakeEditor(file));
    m_secondEditor.start(file, {QLatin1String(kWaitOption)});
    QVERIFY(m_secondEditor.waitForStarted());
    // processId() is valid here because startFakeEditor has waited for the start. The option
    // stands before the program name and must not reach the new editor: the record below holds
    // [-lang:hu] alone.
    QVERIFY(startRestarter({QStringLiteral("-pid:%1").arg(m_editor.processId()), QStringLiteral("fakeedit"),
                            QStringLiteral("-lang:hu")}));
    QVERIFY(!QTest::qWaitFor([&]() { return QFile::exists(m_record); }, 400));
    m_editor.closeWriteChannel();
    QTRY_COMPARE_WITH_TIMEOUT(m_editor.state(), QProcess::NotRunning, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(TestSupport::readAll(m_record), QByteArray("[-lang:hu]\n"), 10000);
    // Both editors run from the same path, so a wait by path would still be going on; the record
    // beside a living second editor shows that the process id decided.
    QCOMPARE(m_secondEditor.state(), QProcess::Running);
    QTRY_COMPARE_WITH_TIMEOUT(m_restarter.state(), QProcess::NotRunning, 30000);
    QCOMPARE(m_restarter.exitCode(), 0);
}

void tst_Restarter::messagesInTheEditorsLanguage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("translation passed by the editor")
        << "Das Programm %s konnte nicht gestartet werden." << "Das Programm missing-editor konnte nicht gestartet werden.";
    // Without %s the program's name could not be shown, so the built-in English text is expected.
    QTest::newRow("a text without its placeholder is not used")
        << "Das Programm konnte nicht gestartet werden." << "The program missing-editor could not be started.";
    QTest::newRow("two placeholders are not used")
        << "%s %s" << "The program missing-editor could not be started.";
}

void tst_Restarter::messagesInTheEditorsLanguage()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // Set up here rather than by startRestarter, as the text has to be in the environment before
    // the start. The record variable is left out because no editor gets started.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUELTO_RESTART_NOT_STARTED_TEXT"), text);
    env.insert(QStringLiteral("QUELTO_RESTARTER_QUIET"), QStringLiteral("1"));
    m_restarter.setProcessEnvironment(env);
    m_restarter.start(m_dir->filePath(QStringLiteral("Restarter")), {QStringLiteral("missing-editor")});
    QVERIFY(m_restarter.waitForStarted());
    QVERIFY(m_restarter.waitForFinished(30000));
    QCOMPARE(m_restarter.exitCode(), 0);
    const QString err = QString::fromLocal8Bit(m_restarter.readAllStandardError());
    QVERIFY2(err.contains(expected), qPrintable(err));
}

// The part is chosen before any Qt object exists. A copy started by the restarter gets only the
// editor's arguments, so the inherited variable has to mark it; without that it would run the
// whole test again and start further copies.
int main(int argc, char *argv[])
{
    if ((argc > 1 && std::strcmp(argv[1], kWaitOption) == 0) || std::getenv(kRecordVariable))
        return fakeEditor(argc, argv);
    QCoreApplication app(argc, argv);
    tst_Restarter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Restarter.moc"
