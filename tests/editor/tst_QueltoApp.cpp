#include "editor/QueltoApp.h"
#include "editor/Queltofrm.h"
#include "editor/StartScreen.h"
#include "foundation/IniFileUtils.h"
#include "foundation/InitProg.h"
#include "support/TestSupport.h"
#include "support/TransferDialogDriver.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>

namespace {

QByteArray utf16le(const QString &text)
{
    QByteArray out("\xFF\xFE", 2);
    for (const QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

QString fileTypeSections()
{
    QString out;
    const char *const sections[][3] = {{"HTML", "1", "html,htm,htt"}, {"CSS", "1", "css"}, {"JS", "1", "js"},
                                       {"PHP", "1", "php"},           {"VBS", "1", "vbs"}, {"PL", "1", "pl"},
                                       {"Text", "0", "txt"}};
    for (const auto &s : sections)
        out += QStringLiteral("[%1]\r\nHighlight=%2\r\nTypes=%3\r\nFont=Courier New\r\nFontSize=10\r\n"
                              "Fontstyle=0\r\nBackgroundColor=16777215\r\nTabWidth=2\r\nRightEdge=80\r\n"
                              "Options=40632723\r\nGutter=1\r\nLineNumbers=1\r\nDigits=4\r\nLeadingZeroes=0\r\n")
                   .arg(s[0], s[1], s[2]);
    return out;
}

// What a first start with the projects root chosen, followed by a normal end, writes.
QString firstStartSettings(const QString &root)
{
    return QStringLiteral(
        "[Unicode]\r\nEncoding=UTF-16LE\r\n"
        "[Config]\r\nStdPath=%1/\r\nHTMLHelp=0\r\nHTMLRefPath=\r\nEdgeBrowser=0\r\nExternalBrowser=\r\n"
        "DictionaryLanguage=1033\r\nFindText=\r\nReplaceText=\r\n"
        "CustomColors=$B8FFFF,$B8B8FF,$98B8FF,$68B8FF,$B0FFB0,$FFB890,$FFB070,$D09898,"
        "$003080,$0050B0,$006000,$208000,$804000,$705000,$780000,$580058\r\n"
        "Toolbar=1\r\nUseLogFile=1\r\nAutoSave=5\r\nFileSizeFormat=1\r\nDecimalComma=0\r\nPrinter=\r\n"
        "HtmlWiki=https://wiki.selfhtml.org/wiki/HTML\r\n"
        "[Projects]\r\nCount=1\r\nActive=0\r\nName00=%1/Quelto-Projects/Default.prj\r\n"
        "[Dictionaries]\r\nCount=0\r\n"
        "[Form]\r\nLeft=50\r\nTop=50\r\nWidth=900\r\nHeight=640\r\nState=0\r\nNavSplit=260\r\n"
        "FormSplit=230\r\nMacroSplit=150\r\nEditSplit=200\r\n").arg(root)
        + fileTypeSections() + QStringLiteral(
        "[Printer]\r\nOrientation=1\r\nHeadLine=5\r\nColor=0\r\nHighlight=0\r\nLineNumbers=0\r\nWrap=1\r\n"
        "LeftMargin=25\r\nRightMargin=15\r\nTopMargin=20\r\nBottomMargin=20\r\nGutter=0\r\nMirror=0\r\n"
        "[FileSearch]\r\nFileReplace=0\r\n"
        "[Reference]\r\nLeft=10\r\nTop=10\r\nWidth=600\r\nHeight=450\r\nState=0\r\n"
        "[Preview]\r\nLeft=10\r\nTop=10\r\nWidth=1024\r\nHeight=768\r\n");
}

// The first start asks for the projects root: choose root.
void answerRootQuestion(const QString &root)
{
    QDir().mkpath(root);
    TransferDialogDriver::OnNextModal(
        [root](QWidget *modal) { TransferDialogDriver::ChooseFolder(modal, root); });
}

} // namespace

class TestQueltoApp : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void firstStartWritesSettingsAtClose();
    void iniOption_data();
    void iniOption();
    void commandLineFilesAreKept();
    void unknownSectionsSurvive();
    void realExecutableEndsCleanly();
    void fileSizeLimitDoesNotEndTheProgram();

private:
    QString m_config;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestQueltoApp::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_config = m_dir->filePath("config");
    qputenv("XDG_CONFIG_HOME", m_config.toUtf8());
}

void TestQueltoApp::firstStartWritesSettingsAtClose()
{
    answerRootQuestion(m_dir->filePath("root"));
    TQueltoProgram program;
    QVERIFY(program.Start({}));
    THauptForm *form = program.MainForm();
    QVERIFY(form->isVisible());
    QVERIFY(form->windowTitle().startsWith("Quelto (Version " + QString(QUELTO_VERSION).section('.', 0, 2) + ")"));
    QCOMPARE(form->AppPath, m_config + "/Koltrane");
    QCOMPARE(form->IniName, m_config + "/Koltrane/" + PrgName + ".ini");
    QCOMPARE(form->LogName, m_config + "/Koltrane/" + PrgName + ".log");
    QCOMPARE(form->DictPath, PrgPath + "dict/");
    QVERIFY(!form->StartScreen() || !form->StartScreen()->isVisible());

    QVERIFY(form->close());
    // The folder picker keeps its own section (recent folders, geometry) in the same file.
    const QByteArray bytes = TestSupport::readAll(form->IniName);
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                                      (bytes.size() - 2) / 2);
    const QRegularExpression picker(QStringLiteral("\\[RecentFolders\\]\r\n(?:[^\\[][^\r]*\r\n)*"));
    const QRegularExpressionMatch m = picker.match(text);
    QVERIFY2(m.hasMatch(), qPrintable(text));
    QVERIFY(m.captured().contains("\r\nHistory0=" + m_dir->filePath("root") + "\r\n"));
    text.remove(m.capturedStart(), m.capturedLength());
    QCOMPARE(utf16le(text), utf16le(firstStartSettings(m_dir->filePath("root"))));
}

void TestQueltoApp::iniOption_data()
{
    QTest::addColumn<QString>("arg");
    QTest::addColumn<QString>("expected");  // relative to the settings folder unless absolute
    QTest::newRow("bare name gets .ini") << "-ini:work" << "work.ini";
    QTest::newRow("abbreviated option") << "-i:work" << "work.ini";
    QTest::newRow("double dash") << "--ini:work.cfg" << "work.cfg";
    QTest::newRow("absolute name unchanged") << "-ini:@/x/y.cfg" << "@/x/y.cfg";
    QTest::newRow("variable taken literally") << "-ini:%APPDATA%/x/my.ini" << "%APPDATA%/x/my.ini";
    QTest::newRow("other option ignored") << "-portable" << "tst_QueltoApp.ini";
}

void TestQueltoApp::iniOption()
{
    QFETCH(QString, arg);
    QFETCH(QString, expected);
    arg.replace("@", m_dir->path());
    expected.replace("@", m_dir->path());
    if (!expected.startsWith('/'))
        expected = m_config + "/Koltrane/" + expected;
    QDir().mkpath(QFileInfo(expected).absolutePath());
    answerRootQuestion(m_dir->filePath("root"));
    TQueltoProgram program;
    QVERIFY(program.Start({arg}));
    QCOMPARE(program.MainForm()->IniName, expected);
    QCOMPARE(program.MainForm()->LogName, expected.section('.', 0, -2) + ".log");
    QVERIFY(program.MainForm()->ComLineFiles.isEmpty());
    program.MainForm()->close();
    QVERIFY(QFileInfo::exists(expected));
}

void TestQueltoApp::commandLineFilesAreKept()
{
    answerRootQuestion(m_dir->filePath("root"));
    TQueltoProgram program;
    QVERIFY(program.Start({"a.html", "-", "/tmp/b,c.css", "-lang:de"}));
    QCOMPARE(program.MainForm()->ComLineFiles, QStringList({"a.html", "/tmp/b,c.css"}));
    program.MainForm()->close();
}

void TestQueltoApp::unknownSectionsSurvive()
{
    const QString ini = m_config + "/Koltrane/" + PrgName + ".ini";
    const QString web = m_dir->filePath("web");
    QVERIFY(TestSupport::writeAll(web + "/Quelto-Projects/a.prj", utf16le("[Project]\r\nName=a\r\n")));
    QVERIFY(TestSupport::writeAll(ini, utf16le("[Unicode]\r\nEncoding=UTF-16LE\r\n[Config]\r\nStdPath=" + web + "/\r\n"
                                               "AutoSave=0\r\n[Projects]\r\nCount=1\r\nActive=0\r\n"
                                               "Name00=" + web + "/Quelto-Projects/a.prj\r\n[Form]\r\nState=2\r\n"
                                               "EditSplit=50\r\n")));
    TQueltoProgram program;
    QVERIFY(program.Start({}));
    THauptForm *form = program.MainForm();
    QCOMPARE(form->Settings.Config.StdPath, web + "/");
    QCOMPARE(form->Settings.Config.AutoSave, 0);
    QCOMPARE(form->Settings.Form.EditSplit, 200);
    form->close();
    const QByteArray bytes = TestSupport::readAll(ini);
    QVERIFY(bytes.contains(utf16le("[Projects]\r\nCount=1\r\nActive=0\r\nName00=" + web + "/Quelto-Projects/a.prj\r\n").mid(2)));
    QVERIFY(bytes.contains(utf16le("StdPath=" + web + "/\r\n").mid(2)));
}

void TestQueltoApp::realExecutableEndsCleanly()
{
    QProcess quelto;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", m_config);
    quelto.setProcessEnvironment(env);
    // A chosen projects root: the program then asks nothing.
    const QString root = m_dir->filePath("root");
    QVERIFY(TestSupport::writeAll(m_config + "/Koltrane/Quelto.ini", "[Config]\r\nStdPath=" + root.toUtf8() + "/\r\n"));
    quelto.start(TestSupport::binDir() + "/Quelto", {});
    QVERIFY2(quelto.waitForStarted(), qPrintable(quelto.errorString()));
    const QString ini = m_config + "/Koltrane/Quelto.ini";
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(root + "/default").isDir(), 20000);
    QTest::qWait(300);
    ::kill(pid_t(quelto.processId()), SIGTERM);
    QVERIFY(quelto.waitForFinished(20000));
    QCOMPARE(quelto.exitStatus(), QProcess::NormalExit);
    QCOMPARE(quelto.exitCode(), 0);
    QCOMPARE(TestSupport::readAll(ini), utf16le(firstStartSettings(root)));
}

void TestQueltoApp::fileSizeLimitDoesNotEndTheProgram()
{
    const QString root = m_dir->filePath("root");
    const QString ini = m_config + "/Koltrane/" + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + ".ini";
    QVERIFY(TestSupport::writeAll(ini, "[Config]\r\nStdPath=" + root.toUtf8() + "/\r\n"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", m_config);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"-size-limited-child", "1024"});
    QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        QFAIL(qPrintable("the child did not end: " + child.readAllStandardOutput() + child.readAllStandardError().right(3000)));
    }
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const QString err = QString::fromUtf8(child.readAllStandardError());
    // SIGXFSZ would end the child (a crash exit) and lose every unsaved document.
    QVERIFY2(child.exitStatus() == QProcess::NormalExit, qPrintable(err.right(2000)));
    QCOMPARE(child.exitCode(), 0);
    QVERIFY2(out.contains("Error writing to \"" + ini + "\""), qPrintable(out + err.right(2000)));
    QVERIFY2(out.contains("File too large"), qPrintable(out));
    // Old or whole: other writers may still have stored their small sections.
    QVERIFY2(out.endsWith("settings file kept: StdPath=" + root + "/"), qPrintable(out));
}

namespace {

// The child of fileSizeLimitDoesNotEndTheProgram: the whole program, ended under a
// file-size limit (`ulimit -f`); prints each message it shows.
int runSizeLimitedChild(char *limitArg)
{
    TQueltoProgram program;
    if (!program.Start({}))
        return 2;
    QStringList shown;
    std::function<void()> arm;
    arm = [&shown, &arm] {
        TransferDialogDriver::OnNextModal([&shown, &arm](QWidget *modal) {
            shown << TransferDialogDriver::MessageText(modal);
            arm();
            modal->close();
        });
    };
    arm();
    const QString ini = program.MainForm()->IniName;
    rlimit limit {};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(QByteArray(limitArg).toLongLong());
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 3;
    program.MainForm()->close();
    shown << QStringLiteral("settings file kept: StdPath=")
                 + TUnicodeIniFile::CreateForRead(ini)->ReadString(QStringLiteral("Config"), QStringLiteral("StdPath"), QString());
    std::fputs(shown.join(QStringLiteral("\n---\n")).toUtf8().constData(), stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], "-size-limited-child") == 0)
        return runSizeLimitedChild(argv[2]);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestQueltoApp tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_QueltoApp.moc"
