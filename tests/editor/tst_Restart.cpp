/*
 * Checks how the editor restarts itself: which arguments survive, how the Restarter program starts
 * a copy of the editor, and what a change of interface language saves and asks. The test binary
 * plays two parts. When the record variable is set, main only writes down its arguments and ends,
 * so a copy of it can stand in for the editor; otherwise it runs the tests. Dialogs block their
 * caller, so answerNextDialog has to be armed before the call that opens one. The language is
 * shared by the whole process, and the tests that call InitTranslation set it back to C at their
 * end.
 */
#include "editor/Restart.h"

#include "foundation/GnuGetText.h"
#include "foundation/LangUtils.h"
#include "foundation/InitProg.h"
#include "foundation/WinShell.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QDialog>
#include <QLabel>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Serves both as the switch that turns this binary into the fake editor and as the path of the
// file it writes.
const char kRecordVariable[] = "QUELTO_FAKE_RECORD";

// Started by Restarter in place of the editor: writes its arguments, one a line.
int fakeEditor(int argc, char *argv[])
{
    // main calls this only when the variable is set, so getenv gives a path here and not null.
    FILE *f = std::fopen(std::getenv(kRecordVariable), "w");
    if (!f)
        return 3;
    // Starts at 1 to leave out the program's own name. The brackets show where an argument begins
    // and ends, so a path with a blank can be told from two arguments.
    for (int i = 1; i < argc; ++i)
        std::fprintf(f, "[%s]\n", argv[i]);
    std::fclose(f);
    return 0;
}

// Presses a button of the next message dialog as soon as it is up.
void answerNextDialog(const char *buttonName, QString *message)
{
    // The dialog runs its own event loop while the caller waits, and this timer keeps firing
    // inside that loop. A direct call after the dialog would come too late.
    auto *poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, buttonName, message]() {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() != QLatin1String("TMessageForm") || !w->isVisible())
                continue;
            // Stops before the click, so that a later tick cannot press the button a second time.
            // The timer is deleted later because its own signal is still being handled.
            poll->stop();
            poll->deleteLater();
            // The text is copied before the click, as the click may close the dialog and take the
            // label with it.
            if (QLabel *label = w->findChild<QLabel *>(QStringLiteral("Message")))
                *message = label->text();
            w->findChild<QPushButton *>(QLatin1String(buttonName))->click();
            return;
        }
    });
    poll->start();
}

} // namespace

class tst_Restart : public QObject
{
    Q_OBJECT

private slots:
    void restartArguments_data();
    void restartArguments();
    void missingRestarterIsReported();
    void restarterStartsTheProgramWithItsArguments();
    void sameLanguageDoesNothing();
    void otherLanguageIsSavedBeforeTheQuestion();
    void commandLineLanguageLeavesTheFile();
    void cancelledCloseStartsNothing();
};

void tst_Restart::restartArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("newLang");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("options kept, documents dropped")
        << QStringList{"-ini:/x/my.ini", "a.html", "--portable", "/tmp/b.css", "-lang:de"} << false << QString()
        << QStringList{"-ini:/x/my.ini", "--portable", "-lang:de"};
    // An abbreviated option comes back as it was written; it is not expanded to the long form.
    QTest::newRow("abbreviations kept") << QStringList{"-i:w", "-p", "-l:hu"} << false << QString()
                                        << QStringList{"-i:w", "-p", "-l:hu"};
    // The spelling of the option stays and only its value changes: -l:de becomes -l:hu, not
    // -lang:hu.
    QTest::newRow("new language replaces the option") << QStringList{"-l:de", "a.html", "-ini:x"} << true << "hu"
                                                      << QStringList{"-l:hu", "-ini:x"};
    // A replacement with a null language removes the option altogether, which differs from no
    // replacement, where -lang:de would stay.
    QTest::newRow("system default drops it") << QStringList{"-lang:de", "-p"} << true << QString()
                                             << QStringList{"-p"};
    QTest::newRow("two lang options become one") << QStringList{"-lang:de", "-lang:en"} << true << "hu"
                                                 << QStringList{"-lang:hu"};
    // -portable:x goes too, although --portable and -p are kept in the rows above: this option
    // takes no value.
    QTest::newRow("unknown options and bare dashes dropped") << QStringList{"-", "--", "-x", "-style", "-portable:x"}
                                                             << false << QString() << QStringList();
}

void tst_Restart::restartArguments()
{
    QFETCH(QStringList, args);
    QFETCH(bool, replace);
    QFETCH(QString, newLang);
    QFETCH(QStringList, expected);
    // nullopt means that the language option is left alone; an optional holding a null string
    // means that it is taken out. The replace column keeps these two cases apart.
    QCOMPARE(Restart::RestartArguments(args, replace ? std::optional<QString>(newLang) : std::nullopt), expected);
}

void tst_Restart::missingRestarterIsReported()
{
    // The folder is empty, so the Restarter path below names a file that does not exist.
    QTemporaryDir dir;
    QString error;
    QVERIFY(!Restart::StartRestarter(dir.filePath(QStringLiteral("Restarter")), QStringLiteral("/opt/q/Quelto"),
                                     {}, &error));
    QVERIFY2(error.contains(QLatin1String("program not found")), qPrintable(error));
}

void tst_Restart::restarterStartsTheProgramWithItsArguments()
{
    QTemporaryDir dir;
    QVERIFY(QFile::copy(TestSupport::binDir() + QStringLiteral("/Restarter"), dir.filePath(QStringLiteral("Restarter"))));
    // A copy of this test binary takes the editor's name beside the copied Restarter. The path
    // passed on below lies in another folder, so a record can only come from this copy.
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), dir.filePath(QStringLiteral("Quelto"))));
    const QString record = dir.filePath(QStringLiteral("args.txt"));
    // Set before the start because a child process inherits the environment as it is at that
    // moment.
    qputenv(kRecordVariable, record.toLocal8Bit());
    qputenv("QUELTO_RESTARTER_QUIET", "1");
    QString error;
    const bool started = Restart::StartRestarter(dir.filePath(QStringLiteral("Restarter")),
                                                 QStringLiteral("/elsewhere/Quelto"),
                                                 Restart::RestartArguments({QStringLiteral("-lang:de"),
                                                                            QStringLiteral("doc.html"),
                                                                            QStringLiteral("-ini:/a b/q.ini")},
                                                                           QStringLiteral("hu")),
                                                 &error);
    // Cleared before the first check, since a failing QVERIFY leaves the function at once and
    // would leave the variables set for later tests.
    qunsetenv(kRecordVariable);
    qunsetenv("QUELTO_RESTARTER_QUIET");
    QVERIFY2(started, qPrintable(error));
    // The program starts on its own time, so the record is polled for. Of the three arguments,
    // -lang:de became -lang:hu, doc.html was dropped, and the path with a blank arrived as one
    // argument.
    QTRY_COMPARE_WITH_TIMEOUT(TestSupport::readAll(record), QByteArray("[-lang:hu]\n[-ini:/a b/q.ini]\n"), 15000);
}

void tst_Restart::sameLanguageDoesNothing()
{
    QTemporaryDir dir;
    InitTranslation(dir.path(), QStringLiteral("q.cfg"), {}, {QStringLiteral("-lang:de")});
    QWidget window;
    QVERIFY(!Restart::ChangeInterfaceLanguage(QStringLiteral("de"), &window, {QStringLiteral("-lang:de")}));
    // No settings file existed before, and choosing the language already in use must not create
    // one.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("q.cfg"))));
    GnuGetText::UseLanguage(QStringLiteral("C"));
}

void tst_Restart::otherLanguageIsSavedBeforeTheQuestion()
{
    QTemporaryDir dir;
    const QString cfg = dir.filePath(QStringLiteral("q.cfg"));
    QVERIFY(TestSupport::writeAll(cfg, "[Language]\nLangID=en\n"));
    InitTranslation(dir.path(), QStringLiteral("q.cfg"), {QStringLiteral("Units")}, {});
    QCOMPARE(LangCode(), QStringLiteral("en"));
    QWidget window;
    window.show();
    QString asked;
    // "No" declines the restart, yet the new language must already stand in the file when the call
    // returns.
    answerNextDialog("No", &asked);
    QVERIFY(!Restart::ChangeInterfaceLanguage(QStringLiteral("hu"), &window, {}));
    QCOMPARE(asked, QStringLiteral("Changing language requires the program to be restarted!"));
    QCOMPARE(LangUtils::ReadLangId(cfg), QStringLiteral("hu"));
    QVERIFY(window.isVisible());
    GnuGetText::UseLanguage(QStringLiteral("C"));
}

void tst_Restart::commandLineLanguageLeavesTheFile()
{
    QTemporaryDir dir;
    const QString cfg = dir.filePath(QStringLiteral("q.cfg"));
    QVERIFY(TestSupport::writeAll(cfg, "[Language]\nLangID=en\n"));
    // The command line wins over the file's LangID=en, which is why the question below appears in
    // German.
    InitTranslation(dir.path(), QStringLiteral("q.cfg"), {QStringLiteral("Units")}, {QStringLiteral("-lang:de")});
    QString asked;
    answerNextDialog("No", &asked);
    QVERIFY(!Restart::ChangeInterfaceLanguage(QStringLiteral("hu"), nullptr, {QStringLiteral("-lang:de")}));
    QCOMPARE(asked, QStringLiteral("Zum Wechseln der Sprache muss das Programm neu gestartet werden!"));
    QCOMPARE(LangUtils::ReadLangId(cfg), QStringLiteral("en"));
    GnuGetText::UseLanguage(QStringLiteral("C"));
}

namespace {

// A main window whose close the user cancels (a document's save question).
class TCancellingWindow : public QWidget
{
protected:
    // An ignored close event makes QWidget::close() return false and leaves the window open.
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

// Restarters that would restart this test program.
int restartersOfThisProgram()
{
    const QByteArray self = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLocal8Bit();
    int n = 0;
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
        // A process may end between the listing and the open, or may not be readable; such entries
        // are passed over.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // The kernel separates the arguments in cmdline by NUL bytes, so the first piece is the
        // program's path.
        const QList<QByteArray> argv = f.readAll().split('\0');
        if (!argv.isEmpty() && argv.first().endsWith("/Restarter") && argv.contains(self))
            ++n;
    }
    return n;
}

} // namespace

void tst_Restart::cancelledCloseStartsNothing()
{
    // Without the program no Restarter could ever be running, and the count of 0 at the end would
    // prove nothing.
    QVERIFY2(QFileInfo(Restart::RestarterFile()).isExecutable(), "the Restarter program is not built");
    TCancellingWindow window;
    window.show();
    QString asked;
    answerNextDialog("Yes", &asked);
    QVERIFY(!Restart::RequestRestart(QStringLiteral("Restart now?"), &window, {}));
    QCOMPARE(asked, QStringLiteral("Restart now?"));
    QVERIFY(window.isVisible());
    QCOMPARE(restartersOfThisProgram(), 0);
}

int main(int argc, char *argv[])
{
    // Has to come before QApplication and the tests: the copy started by the Restarter must write
    // its record and end, not run this whole suite again.
    if (std::getenv(kRecordVariable))
        return fakeEditor(argc, argv);
    QApplication app(argc, argv);
    tst_Restart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Restart.moc"
