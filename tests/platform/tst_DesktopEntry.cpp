/*
 * Runs command lines through DesktopEntry::SplitExec and entry files through
 * DesktopEntry::ReadCommand, then compares program, arguments, work folder and error code with
 * fixed expectations. The split and refusal tests are table-driven: a slot ending in _data fills
 * the rows, and the slot of the same name runs once per row. All of them open the same document,
 * kDoc, whose path is full of shell characters, so a split or an expansion inside it shows as a
 * wrong argument list. The file tests write their entries into a temporary folder of their own.
 */
#include "platform/DesktopEntry.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using DesktopEntry::TExecError;

// Lets the error enum travel through QVariant as a table column, which addColumn and QFETCH rely
// on.
Q_DECLARE_METATYPE(DesktopEntry::TExecError)

// The command of a desktop entry, split for one document without any shell.
class tst_DesktopEntry : public QObject
{
    Q_OBJECT

private slots:
    void splitsExec_data();
    void splitsExec();
    void refusesBrokenCommands_data();
    void refusesBrokenCommands();
    void readsTheEntryFile();
    void unreadableEntryGivesTheReason();
};

namespace {
// Blanks, quotes, "%", "$", "|", "," and a command substitution: all must stay one argument.
const QString kDoc = QStringLiteral("/tmp/my site/100% \"$(touch x)\"|a,b;c.html");
}

void tst_DesktopEntry::splitsExec_data()
{
    // In the encoded form a blank is %20, a quote %22 and the percent sign %25, so URL and path
    // differ and a row can tell which of the two a code produced.
    const QString url = QUrl::fromLocalFile(kDoc).toString(QUrl::FullyEncoded);
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QStringList>("argv");
    QTest::newRow("URL code") << "firefox-esr %u" << QStringList{"firefox-esr", url};
    QTest::newRow("URL list code") << "chromium %U" << QStringList{"chromium", url};
    QTest::newRow("file code") << "/usr/bin/browser --new-window %f" << QStringList{"/usr/bin/browser", "--new-window", kDoc};
    QTest::newRow("file list code") << "browser %F" << QStringList{"browser", kDoc};
    // Without a code for the document its plain path is appended, not its URL.
    QTest::newRow("no code: the document goes last") << "browser --private" << QStringList{"browser", "--private", kDoc};
    QTest::newRow("quoted program with blanks") << "\"/opt/my browser/run\" %u" << QStringList{"/opt/my browser/run", url};
    QTest::newRow("escapes inside quotes") << R"(sh -c "echo \"\$HOME\" \`x\` \\" %f)"
                                           << QStringList{"sh", "-c", R"(echo "$HOME" `x` \)", kDoc};
    // The quoted %u is not replaced and does not count as the document's place either, so the path
    // still goes last.
    QTest::newRow("a code inside quotes stays text") << "sh -c \"browser %u\""
                                                     << QStringList{"sh", "-c", "browser %u", kDoc};
    QTest::newRow("doubled percent") << "browser --zoom=100%% %u" << QStringList{"browser", "--zoom=100%", url};
    QTest::newRow("code inside an argument") << "browser --url=%u" << QStringList{"browser", "--url=" + url};
    // %i alone gives two arguments, --icon and the icon name, while the name from %c stays one
    // argument in spite of its blank.
    QTest::newRow("icon, name and entry") << "browser %i %c %k %u"
                                          << QStringList{"browser", "--icon", "web-icon", "Web Browser", "/e/b.desktop", url};
    // A dropped code leaves no empty argument behind, unlike the quoted "" two rows below, which
    // is kept.
    QTest::newRow("deprecated and unknown codes go") << "browser %d %D %n %N %v %m %z %u" << QStringList{"browser", url};
    QTest::newRow("blanks between arguments") << "  browser \t --a   %u  " << QStringList{"browser", "--a", url};
    QTest::newRow("empty quoted argument kept") << "browser \"\" %u" << QStringList{"browser", "", url};
}

void tst_DesktopEntry::splitsExec()
{
    QFETCH(QString, exec);
    QFETCH(QStringList, argv);
    DesktopEntry::TCommand command;
    QCOMPARE(DesktopEntry::SplitExec(exec, kDoc, command, QStringLiteral("/e/b.desktop"),
                                     QStringLiteral("Web Browser"), QStringLiteral("web-icon")),
             TExecError::None);
    // Program and arguments are joined so that one expected list covers both; its first item is
    // the program.
    QCOMPARE(QStringList(command.Program) + command.Arguments, argv);
}

void tst_DesktopEntry::refusesBrokenCommands_data()
{
    QTest::addColumn<QString>("exec");
    QTest::addColumn<TExecError>("error");
    QTest::newRow("unterminated quote") << "browser \"--a %u" << TExecError::BadQuoting;
    // The raw string passes the backslash on unchanged, so the splitter really sees \q.
    QTest::newRow("unknown escape in quotes") << R"(browser "\q" %u)" << TExecError::BadQuoting;
    QTest::newRow("backslash outside quotes") << R"(browser \ %u)" << TExecError::BadQuoting;
    QTest::newRow("empty") << "" << TExecError::NoCommand;
    // A field code cannot supply the program, even though it would expand to something that looks
    // like a word.
    QTest::newRow("only a field code") << "%u" << TExecError::NoCommand;
    QTest::newRow("a field code as the program") << "%f --new-window" << TExecError::NoCommand;
}

void tst_DesktopEntry::refusesBrokenCommands()
{
    QFETCH(QString, exec);
    QFETCH(TExecError, error);
    DesktopEntry::TCommand command;
    QCOMPARE(DesktopEntry::SplitExec(exec, kDoc, command), error);
}

// The file as desktops write it: other groups, localised keys, value escapes, a work folder.
void tst_DesktopEntry::readsTheEntryFile()
{
    QTemporaryDir dir;
    const QString entry = dir.filePath(QStringLiteral("my browser.desktop"));
    // The doubled backslash puts \s into the file, the entry format's escape for a blank. Name[de]
    // and the Exec of the second group are decoys: taking either would change the class argument
    // or the program.
    QVERIFY(TestSupport::writeAll(entry, "# comment\n"
                                         "[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Web\\sBrowser\n"
                                         "Name[de]=Webbrowser\n"
                                         "Icon=web\n"
                                         "Exec=\"/opt/web browser/bin\" --class=%c %U\n"
                                         "Path=/opt/web\\sbrowser\n"
                                         "[Desktop Action new-window]\n"
                                         "Exec=/other --new-window %u\n"));
    DesktopEntry::TCommand command;
    QCOMPARE(DesktopEntry::ReadCommand(entry, kDoc, command), TExecError::None);
    QCOMPARE(command.Program, QStringLiteral("/opt/web browser/bin"));
    // %c brings in "Web Browser" with its blank, and the argument is still not split there.
    QCOMPARE(command.Arguments, QStringList({QStringLiteral("--class=Web Browser"),
                                             QUrl::fromLocalFile(kDoc).toString(QUrl::FullyEncoded)}));
    QCOMPARE(command.WorkDir, QStringLiteral("/opt/web browser"));

    // The only Exec now stands in another group, so it must not be picked up as the command.
    QVERIFY(TestSupport::writeAll(entry, "[Desktop Entry]\nName=No command\n[Other]\nExec=/x %u\n"));
    QCOMPARE(DesktopEntry::ReadCommand(entry, kDoc, command), TExecError::NoCommand);
}

void tst_DesktopEntry::unreadableEntryGivesTheReason()
{
    QTemporaryDir dir;
    DesktopEntry::TCommand command;
    int code = 0;
    // The optional last argument receives the errno value behind Unreadable, here for a file that
    // does not exist.
    QCOMPARE(DesktopEntry::ReadCommand(dir.filePath(QStringLiteral("none.desktop")), kDoc, command, &code),
             TExecError::Unreadable);
    QCOMPARE(code, ENOENT);
    code = 0;
    // A folder exists but cannot be read as a file, and the code has to tell this case from the
    // missing file.
    QCOMPARE(DesktopEntry::ReadCommand(dir.path(), kDoc, command, &code), TExecError::Unreadable);
    QCOMPARE(code, EISDIR);
}

QTEST_GUILESS_MAIN(tst_DesktopEntry)
#include "tst_DesktopEntry.moc"
