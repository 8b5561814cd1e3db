#include "editor/FileTabBar.h"
#include "editor/FindReplDlg.h"
#include "editor/HtmlEdKeyDlg.h"
#include "editor/MacroPage.h"
#include "editor/PreviewControl.h"
#include "editor/ProjectCommands.h"
#include "editor/ProjectDlg.h"
#include "editor/QueltoApp.h"
#include "editor/Queltofrm.h"
#include "editor/QueltofrmMacros.h"
#include "editor/QueltofrmKeys.h"
#include "editor/StartScreen.h"
#include "editor/SynEditSpell.h"
#include "editor/QueltoMDI.h"
#include "foundation/GnuGetText.h"
#include "editor/WebBrowser.h"
#include "editor/WebView.h"
#include "editor/insert/InsertDialogs.h"
#include "foundation/IniFileUtils.h"
#include "foundation/InitProg.h"
#include "foundation/LongWork.h"
#include "foundation/WinUtils.h"
#include "foundation/dialogs/HListBox.h"
#include "foundation/dialogs/InpText.h"
#include "foundation/dialogs/ShellDirDlg.h"
#include "platform/DialogTypes.h"
#include "platform/HunspellLib.h"
#include "platform/SaveFile.h"
#include "platform/SynEdit.h"
#include "publishing/TransferStat.h"
#include "support/AccessibleBridge.h"
#include "support/DialogsTestSupport.h"
#include "support/ModalWatch.h"
#include "support/SpellTestDicts.h"
#include "support/TestProgram.h"
#include "support/TestSupport.h"
#include "support/TransferDialogDriver.h"
#include "support/WriteCounter.h"
#include "support/WriteFaults.h"

#include <QAction>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <memory>
#include <mutex>
#include <cstdio>
#include <sys/resource.h>

namespace {

// The process has a handler for the signal: bit signal - 1 of SigCgt in /proc/PID/status.
bool catchesSignal(qint64 pid, int signal)
{
    const QByteArray status = TestSupport::readAll(QStringLiteral("/proc/%1/status").arg(pid));
    for (const QByteArray &line : status.split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

// Reads the child's standard output into out until it holds mark; false (and the child
// killed, its last errors in out) when it ends or says nothing for a minute first.
bool readChildUntil(QProcess &child, const QString &mark, QString &out)
{
    while (!out.contains(mark)) {
        if (!child.waitForReadyRead(60000)) {
            child.kill();
            child.waitForFinished();
            out += child.readAllStandardError().right(3000);
            return false;
        }
        out += QString::fromUtf8(child.readAllStandardOutput());
    }
    return true;
}

// Closes every message box that comes up and keeps its text.
void collectMessages(QStringList *shown)
{
    TransferDialogDriver::OnNextModal([shown](QWidget *modal) {
        *shown << TransferDialogDriver::MessageText(modal);
        collectMessages(shown);
        modal->close();
    });
}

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
// The first start's window: its frame's corner at 50,50 around a client area of 900x640, brought
// inside the screen the test runs on.
QString firstStartPlace()
{
    QWidget probe;
    probe.show();
    if (!QTest::qWaitForWindowExposed(&probe))
        return QString();
    const QRect inner = probe.geometry(), outer = probe.frameGeometry();
    const QMargins m(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                     outer.bottom() - inner.bottom());
    const QRect frame = FitIntoArea(QRect(50, 50, 900 + m.left() + m.right(), 640 + m.top() + m.bottom()),
                                    QGuiApplication::primaryScreen()->availableGeometry());
    return QStringLiteral("Left=%1\r\nTop=%2\r\nWidth=%3\r\nHeight=%4\r\n")
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width() - m.left() - m.right())
        .arg(frame.height() - m.top() - m.bottom());
}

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
        "[Form]\r\n").arg(root) + firstStartPlace() + QStringLiteral("State=0\r\nNavSplit=260\r\n"
        "FormSplit=230\r\nMacroSplit=150\r\nEditSplit=200\r\n")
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

// Watches the start screens of a start: the names they show, when, and how far the start
// had come then.
class TStartWatch : public QObject
{
public:
    struct TName {
        QString Name;
        qint64 AtNs = 0;
    };
    QList<TName> Names;
    qint64 DoneNs = -1;     // the names were through
    int DocumentsAtDone = -1;
    std::function<void(TStartScreen *)> OnName; // at each name

    TStartWatch()
    {
        m_clock.start();
        qApp->installEventFilter(this);
    }
    ~TStartWatch() override { qApp->removeEventFilter(this); }
    qint64 Now() const { return m_clock.nsecsElapsed(); }
    QStringList NameTexts() const
    {
        QStringList out;
        for (const TName &n : Names)
            out << n.Name;
        return out;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *screen = event->type() == QEvent::Show ? qobject_cast<TStartScreen *>(watched) : nullptr;
        if (screen && !m_seen.contains(screen)) {
            m_seen << screen;
            connect(screen, &TStartScreen::NameShown, this, [this, screen](const QString &name) {
                Names.append(TName{name, Now()});
                if (OnName)
                    OnName(screen);
            });
            connect(screen, &TStartScreen::NamesDone, this, [this, screen] {
                DoneNs = Now();
                auto *form = qobject_cast<THauptForm *>(screen->parentWidget());
                DocumentsAtDone = form ? int(form->Documents().size()) : -1;
            });
        }
        return false;
    }

private:
    QElapsedTimer m_clock;
    QList<QPointer<TStartScreen>> m_seen;
};

// The words of the document that its painter underlines now.
QStringList underlinedNow(TMDIForm *doc)
{
    auto *painter = doc->TextBuffer()->findChild<TDrawAutoSpellCheckPlugin *>();
    if (!painter)
        return {QStringLiteral("(no painter)")};
    painter->UpdateUnderlines();
    QStringList out;
    const QString text = doc->TextBuffer()->Text();
    for (const auto &[start, length] : painter->UnderlinedRanges())
        out << text.mid(start, length);
    return out;
}

// Chooses the document's language from its popup, as a user does.
bool chooseLanguage(TMDIForm *doc, quint16 langId)
{
    emit doc->TextBuffer()->EditorWidget()->customContextMenuRequested(QPoint(5, 5));
    QMenu *popup = doc->EditorPopup();
    if (!QTest::qWaitFor([popup] { return popup->isVisible(); }))
        return false;
    auto *menu = popup->findChild<QMenu *>(QStringLiteral("mnuSelectLanguage"));
    QAction *item = nullptr;
    for (QAction *a : menu ? menu->actions() : QList<QAction *>())
        if (a->text() == TSynEditSpellCheck::LanguageNameOf(langId))
            item = a;
    popup->hide();
    if (!item)
        return false;
    item->trigger();
    return doc->TextLangId() == langId;
}

} // namespace

class TestQueltoApp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void firstStartWritesSettingsAtClose();
    void iniOption_data();
    void iniOption();
    void commandLineFilesAreKept();
    void localizationProblemShowsAMessageBox();
    void unknownSectionsSurvive();
    void realExecutableEndsCleanly();
    void fileSizeLimitDoesNotEndTheProgram();
    void settingsSurviveAKill();
    void interruptedSaveIsOfferedAtStart_data();
    void interruptedSaveIsOfferedAtStart();
    void startScreenShowsEachDictionaryWhileTheStartGoesOn();
    void eachLanguageIsBuiltWhenFirstChosen();
    void theProjectsLanguageIsReadyAtTheStart();
    void brokenDictionaryDoesNotStopTheStart();
    void closingDuringTheStart_data();
    void closingDuringTheStart();
    void terminatedWhileDictionariesLoad();
    void everySectionComesBackAfterAQuit();
    void oneRewriteOfTheSettingsPerQuit();
    void failedWriteAtQuitReportedOnceOldFileKept();
    void closingEndsTheProgramWithItsWindows_data();
    void closingEndsTheProgramWithItsWindows();
    void terminatedWhileAMessageIsShown();
    void terminatedWithUnsavedChanges_data();
    void terminatedWithUnsavedChanges();
    void terminatedWithADialogOpen_data();
    void terminatedWithADialogOpen();
    void keptCopiesAreOfferedAtTheNextStart_data();
    void keptCopiesAreOfferedAtTheNextStart();
    void terminatedAfterPreviews();
    // Last: it leaves the accessibility bridge on.
    void theDesktopAndAScreenReaderKnowTheProgramByItsName();

private:
    // The main window as the program makes it, with its dictionaries from dictDir; null
    // when its Init failed.
    std::unique_ptr<THauptForm> startWithDictionaries(const QStringList &args, const QString &dictDir);
    // The real program started with a chosen projects root, so that it asks nothing.
    bool startWithProjectsRoot(QProcess &quelto, const QString &root);
    // This test program as a child with settings that name a projects root.
    bool startChild(QProcess &child, const QString &ini, const QString &root, const QStringList &args);
    // A settings file with a projects root and a page in it.
    QString prepareStart(const QByteArray &page);

    QString m_config;
    std::unique_ptr<QTemporaryDir> m_dir;
};

// The program's name as a start sets it, so that a test run alone names the settings file the
// child programs use.
void TestQueltoApp::initTestCase() { InitProgramPaths(); }

void TestQueltoApp::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_config = m_dir->filePath("config");
    qputenv("XDG_CONFIG_HOME", m_config.toUtf8());
    // the recovery folder of interrupted saves
    qputenv("XDG_CACHE_HOME", m_dir->filePath("cache").toUtf8());
}

void TestQueltoApp::firstStartWritesSettingsAtClose()
{
    answerRootQuestion(m_dir->filePath("root"));
    TQueltoProgram program;
    QVERIFY(program.Start({}));
    THauptForm *form = program.MainForm();
    QVERIFY(form->isVisible());
    QVERIFY(form->windowTitle().startsWith("Quelto (Version " + QString(QUELTO_VERSION).section('.', 0, 2) + ")"));
    QCOMPARE(form->Paths().AppPath, m_config + "/Koltrane");
    QCOMPARE(form->Paths().IniName, m_config + "/Koltrane/" + PrgName + ".ini");
    QCOMPARE(form->Paths().LogName, m_config + "/Koltrane/" + PrgName + ".log");
    QCOMPARE(form->Paths().DictPath, PrgPath + "dict/");
    QVERIFY(!form->StartScreen() || !form->StartScreen()->isVisible());

    QVERIFY(form->close());
    // The folder picker keeps its own section (recent folders, geometry) in the same file.
    const QByteArray bytes = TestSupport::readAll(form->Paths().IniName);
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
    QCOMPARE(program.MainForm()->Paths().IniName, expected);
    QCOMPARE(program.MainForm()->Paths().LogName, expected.section('.', 0, -2) + ".log");
    QVERIFY(program.MainForm()->ComLineFiles().isEmpty());
    program.MainForm()->close();
    QVERIFY(QFileInfo::exists(expected));
}

void TestQueltoApp::commandLineFilesAreKept()
{
    answerRootQuestion(m_dir->filePath("root"));
    TQueltoProgram program;
    QVERIFY(program.Start({"a.html", "-", "/tmp/b,c.css", "-lang:de"}));
    QCOMPARE(program.MainForm()->ComLineFiles(), QStringList({"a.html", "/tmp/b,c.css"}));
    program.MainForm()->close();
}

void TestQueltoApp::localizationProblemShowsAMessageBox()
{
    // The look-up itself only logs: the program must bring the problem to the user.
    answerRootQuestion(m_dir->filePath("root"));
    TQueltoProgram program;
    QVERIFY(program.Start({}));
    const QString cut = m_dir->filePath("cut.mo");
    QVERIFY(TestSupport::writeAll(cut, QByteArray("\xde\x12\x04\x95", 4)));
    DefaultGettextInstance().bindtextdomainToFile("cutdomain", cut);
    QString text;
    DialogsTestSupport::answerNextMessage(&text);
    QCOMPARE(GnuGetText::dgettext("cutdomain", "Open"), QString("Open"));
    QTRY_VERIFY2(text.contains("Texts of the domain cutdomain are shown in English."), qPrintable(text));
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
    QCOMPARE(form->Settings().Config.StdPath, web + "/");
    QCOMPARE(form->Settings().Config.AutoSave, 0);
    QCOMPARE(form->Settings().Form.EditSplit, 200);
    form->close();
    const QByteArray bytes = TestSupport::readAll(ini);
    QVERIFY(bytes.contains(utf16le("[Projects]\r\nCount=1\r\nActive=0\r\nName00=" + web + "/Quelto-Projects/a.prj\r\n").mid(2)));
    QVERIFY(bytes.contains(utf16le("StdPath=" + web + "/\r\n").mid(2)));
}

bool TestQueltoApp::startChild(QProcess &child, const QString &ini, const QString &root, const QStringList &args)
{
    if (!TestSupport::writeAll(ini, "[Config]\r\nStdPath=" + root.toUtf8() + "/\r\n"))
        return false;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", m_config);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForStarted()) {
        qWarning("%s", qPrintable(child.errorString()));
        return false;
    }
    return true;
}

bool TestQueltoApp::startWithProjectsRoot(QProcess &quelto, const QString &root)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", m_config);
    quelto.setProcessEnvironment(env);
    if (!TestSupport::writeAll(m_config + "/Koltrane/Quelto.ini", "[Config]\r\nStdPath=" + root.toUtf8() + "/\r\n"))
        return false;
    quelto.start(TestSupport::binDir() + "/Quelto", {});
    if (!quelto.waitForStarted()) {
        qWarning("%s", qPrintable(quelto.errorString()));
        return false;
    }
    return true;
}

void TestQueltoApp::realExecutableEndsCleanly()
{
    QProcess quelto;
    const QString root = m_dir->filePath("root");
    QVERIFY(startWithProjectsRoot(quelto, root));
    const QString ini = m_config + "/Koltrane/Quelto.ini";
    // As soon as the program takes the signal (its handler is set), whatever the start does then.
    QTRY_VERIFY_WITH_TIMEOUT(catchesSignal(quelto.processId(), SIGTERM), 20000);
    ::kill(pid_t(quelto.processId()), SIGTERM);
    QVERIFY(quelto.waitForFinished(20000));
    QCOMPARE(quelto.exitStatus(), QProcess::NormalExit);
    QCOMPARE(quelto.exitCode(), 0);
    QCOMPARE(TestSupport::readAll(ini), utf16le(firstStartSettings(root)));
}

void TestQueltoApp::fileSizeLimitDoesNotEndTheProgram()
{
    const QString root = m_dir->filePath("root");
    const QString ini = m_config + "/Koltrane/" + PrgName + ".ini";
    QProcess child;
    QVERIFY(startChild(child, ini, root, {"-size-limited-child", "1024"}));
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

void TestQueltoApp::settingsSurviveAKill()
{
    const QString root = m_dir->filePath("root");
    const QString ini = m_config + "/Koltrane/" + PrgName + ".ini";
    QProcess child;
    QVERIFY(startChild(child, ini, root, {"-changing-child"}));
    QString out;
    if (!readChildUntil(child, "changed\n", out))
        QFAIL(qPrintable("the child did not change its settings: " + out));
    // A crash: nothing runs at the end.
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished(20000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    const QByteArray keys = QByteArray::fromHex(out.mid(out.indexOf("keys ") + 5).section('\n', 0, 0).toLatin1());

    TQueltoProgram program;
    QVERIFY(program.Start({}));
    THauptForm *form = program.MainForm();
    // the transfer log switched off
    QCOMPARE(form->Settings().Config.UseLogFile, false);
    QVERIFY(form->findChild<QAction *>("itmNoLog")->isChecked());
    // the key given to "To lower case"
    QVERIFY(!keys.isEmpty());
    QCOMPARE(form->Keyboard()->KeyStrokes().ToBytes().toHex(), keys.toHex());
    // the new macro
    const QList<TMacro> macros = form->Macros()->MacroPage()->Macros();
    QCOMPARE(macros.size(), 1);
    QCOMPARE(macros.first().Description, QString("Bold"));
    QCOMPARE(macros.first().Text, QString("<b>bold</b>"));
    form->close();
}

void TestQueltoApp::interruptedSaveIsOfferedAtStart_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("oldBack");
    QTest::addColumn<bool>("copyStays");
    QTest::newRow("Yes: the old content back") << int(mrYes) << true << false;
    QTest::newRow("No: the file as it is, the copy gone") << int(mrNo) << false << false;
    QTest::newRow("Cancel: asked again next time") << int(mrCancel) << false << true;
}

void TestQueltoApp::interruptedSaveIsOfferedAtStart()
{
    QFETCH(int, answer);
    QFETCH(bool, oldBack);
    QFETCH(bool, copyStays);
    const QString root = m_dir->filePath("root");
    const QString ini = m_config + "/Koltrane/" + PrgName + ".ini";
    QVERIFY(TestSupport::writeAll(ini, "[Config]\r\nStdPath=" + root.toUtf8() + "/\r\n"));
    const QString folder = m_dir->filePath("site");
    const QString page = folder + "/page.html";
    const QByteArray old = WriteFaults::Pattern(3 << 20);
    QVERIFY(TestSupport::writeAll(page, old));
    QByteArray mixed;
    {
        // A save in place (the folder takes no new file) killed half-way.
        WriteFaults::TRefusingFolder locked(folder);
        QVERIFY2(locked.ok(), locked.message());
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"-saving-child", page});
        QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
        QByteArray out;
        while (!out.contains("half\n")) {
            QVERIFY2(child.waitForReadyRead(30000), qPrintable(out + child.readAllStandardError()));
            out += child.readAllStandardOutput();
        }
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(20000));
        mixed = TestSupport::readAll(page);
        QVERIFY(mixed != old);
    }

    QString question;
    TModalResult given = mrNone;
    TransferDialogDriver::OnNextModal([&](QWidget *modal) {
        question = TransferDialogDriver::MessageText(modal);
        given = TModalResult(answer);
        const char *button = answer == mrYes ? "Yes" : answer == mrNo ? "No" : "Cancel";
        for (QPushButton *b : modal->findChildren<QPushButton *>())
            if (b->text().remove('&') == QLatin1String(button))
                b->click();
    });
    TQueltoProgram program;
    QVERIFY(program.Start({}));
    QCOMPARE(int(given), answer);
    QVERIFY2(question.contains("\"" + page + "\""), qPrintable(question));
    QVERIFY2(question.contains(SaveRecoveryFolder()), qPrintable(question));
    QVERIFY2(question.contains("Put the earlier content back?"), qPrintable(question));
    QVERIFY(TestSupport::readAll(page) == (oldBack ? old : mixed));
    QCOMPARE(PendingSaveRecoveries().size(), copyStays ? 1 : 0);
    program.MainForm()->close();
}

QString TestQueltoApp::prepareStart(const QByteArray &page)
{
    const QString root = m_dir->filePath("root");
    const QString ini = m_config + "/Koltrane/" + PrgName + ".ini";
    TestSupport::writeAll(ini, "[Config]\r\nStdPath=" + root.toUtf8() + "/\r\n");
    const QString file = root + "/page.html";
    TestSupport::writeAll(file, page);
    return file;
}

std::unique_ptr<THauptForm> TestQueltoApp::startWithDictionaries(const QStringList &args, const QString &dictDir)
{
    InitProgramPaths();
    AppSubDir = QStringLiteral("Koltrane");
    auto form = std::make_unique<THauptForm>(args);
    form->SetDictPath(dictDir + '/');
    if (!form->Init())
        return {};
    form->show();
    return form;
}

void TestQueltoApp::startScreenShowsEachDictionaryWhileTheStartGoesOn()
{
    const QString page = prepareStart("<p>A sentance here.</p>\r\n");
    TStartWatch watch;
    TQueltoProgram program;
    QVERIFY(program.Start({page}));
    const qint64 startedNs = watch.Now();
    THauptForm *form = program.MainForm();
    QVERIFY(form->isVisible());
    // Each name of the default dictionaries, in the folder's order, for at least 500 ms.
    QCOMPARE(watch.NameTexts(), QStringList({TSynEditSpellCheck::LanguageNameOf(1031),
                                             TSynEditSpellCheck::LanguageNameOf(1033),
                                             TSynEditSpellCheck::LanguageNameOf(1038)}));
    QVERIFY(watch.DoneNs >= 0 && watch.DoneNs <= startedNs);
    for (int i = 0; i < watch.Names.size(); ++i) {
        const qint64 until = i + 1 < watch.Names.size() ? watch.Names[i + 1].AtNs : watch.DoneNs;
        QVERIFY2(until - watch.Names[i].AtNs >= 500'000'000,
                 qPrintable(QString("%1 shown %2 ms").arg(watch.Names[i].Name).arg((until - watch.Names[i].AtNs) / 1e6)));
    }
    // Meanwhile the start went on: the document was open before the names were through.
    QVERIFY2(watch.DocumentsAtDone > 0, qPrintable(QString::number(watch.DocumentsAtDone)));
    // Spelling works at once in the first document, without waiting for anything.
    TSynEditSpellCheck *checker = form->SpellChecker();
    QVERIFY(checker->AllDictionariesReady());
    QVERIFY(checker->Enabled());
    QCOMPARE(checker->LangId(), quint16(1033));
    QCOMPARE(underlinedNow(form->ActiveDocument()), QStringList{"sentance"});
    QVERIFY(form->StartScreen() == nullptr || !form->StartScreen()->isVisible());
    form->close();
}

void TestQueltoApp::eachLanguageIsBuiltWhenFirstChosen()
{
    QTemporaryDir dicts;
    QString error;
    QVERIFY2(SpellTestDicts::copyAll(dicts.path(), &error), qPrintable(error));
    const QString page = prepareStart(QString("<p>Die Strase ist lang.</p>\r\n<p>tükörfúrógép</p>\r\n").toUtf8());
    std::unique_ptr<THauptForm> form = startWithDictionaries({page}, dicts.path());
    QVERIFY(form);
    TMDIForm *doc = form->ActiveDocument();
    QVERIFY(doc);
    QVERIFY(underlinedNow(doc).contains("Strase"));
    // Ready at the start: the language the document checks in, and only that one; every
    // language stays listed.
    TSynEditSpellCheck *checker = form->SpellChecker();
    QCOMPARE(form->DictLangIds(), QList<quint16>({1031, 1033, 1038}));
    QVERIFY(checker->DictionaryBuilt(1033));
    QVERIFY(!checker->DictionaryBuilt(1031));
    QVERIFY(!checker->DictionaryBuilt(1038));
    QVERIFY(QFile::remove(dicts.filePath("en_US.aff")) && QFile::remove(dicts.filePath("en_US.dic")));
    // The others when they are first chosen, with the marks of their language at once.
    QVERIFY(chooseLanguage(doc, 1031));
    QVERIFY(checker->Enabled());
    QVERIFY(checker->DictionaryBuilt(1031));
    QStringList words = underlinedNow(doc);
    QVERIFY2(words.contains("Strase") && !words.contains("ist"), qPrintable(words.join(',')));
    QVERIFY(chooseLanguage(doc, 1038));
    QVERIFY(checker->Enabled());
    words = underlinedNow(doc);
    QVERIFY2(!words.contains(QString("tükörfúrógép")) && words.contains("Strase"), qPrintable(words.join(',')));
    // Once built, a language needs its files no more.
    QVERIFY(QDir(dicts.path()).removeRecursively());
    for (const quint16 id : {quint16(1033), quint16(1031), quint16(1038)}) {
        QVERIFY(chooseLanguage(doc, id));
        QVERIFY(checker->Enabled());
        words = underlinedNow(doc);
        QCOMPARE(words.contains("ist"), id != 1031);
        QCOMPARE(words.contains(QString("tükörfúrógép")), id != 1038);
    }
    form->close();
}

// A project that checks in Hungarian, the program in English: both are there when the window
// shows, the third waits until it is chosen.
void TestQueltoApp::theProjectsLanguageIsReadyAtTheStart()
{
    QTemporaryDir dicts;
    QString error;
    QVERIFY2(SpellTestDicts::copyAll(dicts.path(), &error), qPrintable(error));
    const QString root = m_dir->filePath("root");
    const QString page = root + "/site/page.html";
    QVERIFY(TestSupport::writeAll(page, QString("<p>Die Strase ist lang.</p>\r\n<p>tükörfúrógép</p>\r\n").toUtf8()));
    const QString project = root + "/Quelto-Projects/magyar.prj";
    QVERIFY(TestSupport::writeAll(project, utf16le("[Project]\r\nName=magyar\r\nPath=" + root + "/site/\r\n"
                                                   "DictionaryLanguage=1038\r\nCount=0\r\n")));
    QVERIFY(TestSupport::writeAll(m_config + "/Koltrane/" + PrgName + ".ini",
                                  utf16le("[Config]\r\nStdPath=" + root + "/\r\nDictionaryLanguage=1033\r\n"
                                          "[Projects]\r\nCount=1\r\nActive=0\r\nName00=" + project + "\r\n")));
    std::unique_ptr<THauptForm> form = startWithDictionaries({page}, dicts.path());
    QVERIFY(form);
    TMDIForm *doc = form->ActiveDocument();
    QVERIFY(doc);
    QCOMPARE(doc->TextLangId(), quint32(1038));
    TSynEditSpellCheck *checker = form->SpellChecker();
    QVERIFY(checker->Enabled());
    QCOMPARE(checker->LangId(), quint16(1038));
    const QStringList words = underlinedNow(doc);
    QVERIFY2(words.contains("Strase") && !words.contains(QString("tükörfúrógép")), qPrintable(words.join(',')));
    QVERIFY(checker->DictionaryBuilt(1038));
    QVERIFY(checker->DictionaryBuilt(1033));
    QVERIFY(!checker->DictionaryBuilt(1031));
    form->close();
}

void TestQueltoApp::brokenDictionaryDoesNotStopTheStart()
{
    QTemporaryDir dicts;
    QString error;
    for (const char *name : {"de_DE", "en_US", "hu_HU"})
        QVERIFY2(SpellTestDicts::copyDictionary(dicts.path(), name, &error), qPrintable(error));
    // German without its word list; Hungarian in an encoding nobody knows.
    QVERIFY(QFile::remove(dicts.filePath("de_DE.dic")));
    QVERIFY(TestSupport::writeAll(dicts.filePath("hu_HU.aff"), "SET X-NO-SUCH-SET\n"));
    const QString page = prepareStart("<p>A sentance here.</p>\r\n");
    TStartWatch watch;
    std::unique_ptr<THauptForm> form = startWithDictionaries({page}, dicts.path());
    QVERIFY(form);
    QVERIFY(form->isVisible());
    // Every name is shown, as before; the unreadable one is left out of the menus.
    QCOMPARE(watch.NameTexts().size(), 3);
    QCOMPARE(form->DictLangIds(), QList<quint16>({1033, 1038}));
    TSynEditSpellCheck *checker = form->SpellChecker();
    QCOMPARE(checker->LoadErrors().size(), 1);
    QVERIFY2(checker->LoadErrors()[0].endsWith("de_DE.dic"), qPrintable(checker->LoadErrors()[0]));
    TMDIForm *doc = form->ActiveDocument();
    QCOMPARE(underlinedNow(doc), QStringList{"sentance"});
    // The one that cannot be opened says so when it is chosen; checking is then off.
    QVERIFY(chooseLanguage(doc, 1038));
    QVERIFY(!checker->Enabled());
    QCOMPARE(checker->LastError(), "Cannot open the dictionary: " + dicts.filePath("hu_HU.aff"));
    QCOMPARE(underlinedNow(doc), QStringList{});
    QVERIFY(chooseLanguage(doc, 1033));
    QCOMPARE(underlinedNow(doc), QStringList{"sentance"});
    form->close();
}

void TestQueltoApp::closingDuringTheStart_data()
{
    QTest::addColumn<bool>("firstStart");
    QTest::newRow("the start screen closed at the first name") << false;
    QTest::newRow("the projects root question cancelled") << true;
}

void TestQueltoApp::closingDuringTheStart()
{
    QFETCH(bool, firstStart);
    const QString page = prepareStart("<p>A sentance here.</p>\r\n");
    if (firstStart) {
        QVERIFY(QFile::remove(m_config + "/Koltrane/" + PrgName + ".ini"));
        QTemporaryDir dicts;
        QString error;
        QVERIFY2(SpellTestDicts::copyAll(dicts.path(), &error), qPrintable(error));
        InitProgramPaths();
        AppSubDir = QStringLiteral("Koltrane");
        auto form = std::make_unique<THauptForm>(QStringList{page});
        form->SetDictPath(dicts.path() + '/');
        // No dictionary of the folder is finished before the question comes: from the folder's
        // loading on, the worker waits for this lock.
        std::unique_lock<std::mutex> building(THunspellLib::BuildLock(), std::defer_lock);
        connect(form->SpellChecker(), &TSynEditSpellCheck::DictLoad, form.get(), [&building] {
            if (!building.owns_lock())
                building.lock();
        });
        // Should the question not come, the start is let through and fails the test below.
        QTimer letThrough;
        letThrough.setSingleShot(true);
        connect(&letThrough, &QTimer::timeout, [&building] {
            if (building.owns_lock())
                building.unlock();
        });
        letThrough.start(60000);
        bool asked = false;
        bool stillBuilding = false;
        TransferDialogDriver::OnNextModal([&](QWidget *modal) {
            asked = true;
            stillBuilding = building.owns_lock() && !form->SpellChecker()->AllDictionariesReady();
            if (building.owns_lock())
                building.unlock();
            qobject_cast<QDialog *>(modal)->reject();
        });
        // The program ends at once, its dictionaries still being built.
        QVERIFY(!form->Init());
        QVERIFY(asked);
        QVERIFY(stillBuilding);
        form.reset();
        return;
    }
    TStartWatch watch;
    bool closed = false;
    watch.OnName = [&closed](TStartScreen *screen) {
        if (!closed) {
            closed = true;
            screen->close();
        }
    };
    TQueltoProgram program;
    QVERIFY(program.Start({page}));
    QVERIFY(closed);
    THauptForm *form = program.MainForm();
    QVERIFY(form->isVisible());
    QCOMPARE(watch.NameTexts().size(), 3);
    QVERIFY(form->SpellChecker()->AllDictionariesReady());
    // Without the pauses the window can come before the page's highlighting, which the
    // underlines follow.
    QTRY_COMPARE(underlinedNow(form->ActiveDocument()), QStringList{"sentance"});
    form->close();
}

void TestQueltoApp::terminatedWhileDictionariesLoad()
{
    QProcess quelto;
    const QString root = m_dir->filePath("root");
    QVERIFY(startWithProjectsRoot(quelto, root));
    // The default project is made while the names are still shown and the dictionaries built.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(root + "/default").isDir(), 20000);
    ::kill(pid_t(quelto.processId()), SIGTERM);
    QVERIFY(quelto.waitForFinished(20000));
    QCOMPARE(quelto.exitStatus(), QProcess::NormalExit);
    QCOMPARE(quelto.exitCode(), 0);
    QCOMPARE(TestSupport::readAll(m_config + "/Koltrane/Quelto.ini"), utf16le(firstStartSettings(root)));
}

// Each owner of a section writes what this run changed into the one save at the quit:
// nothing is lost because its owner died before the save or wrote from its destructor.
void TestQueltoApp::everySectionComesBackAfterAQuit()
{
    TTestProgram program(*m_dir);
    const QString ini = program.IniFile();
    {
        const auto f = TUnicodeIniFile::CreateForWrite(ini);
        f->WriteInteger("TransferStatus", "Top", 100);
        f->WriteInteger("TransferStatus", "Left", 90);
        f->WriteInteger("TransferStatus", "Width", 420);
        f->WriteInteger("TransferStatus", "Height", 350);
        f->WriteString("CertFingerprints", "127.0.0.1:2121", "AB:CD:EF");
        QVERIFY(f->Save());
    }
    THauptForm *form = program.Start();
    QVERIFY(form);
    const QString folder = m_dir->filePath("web/a b%|c,d");
    QVERIFY(QDir().mkpath(folder));
    // What the user changed in this run, in the memory of each owner.
    FindReplDialog()->cbxSearch->insertItem(0, "needle |%, x");
    TProjectDialog *projectDialog = form->Projects()->ProjectDialog();
    projectDialog->ServerBox()->AddItem("ftp.example.org");
    projectDialog->UserBox()->AddItem("anna");
    projectDialog->DirBox()->AddItem("/htdocs");
    projectDialog->ShareBox()->AddItem("/srv/share");
    form->findChild<THistoryCombo *>("hcSearch")->AddItem("word");
    form->Preview()->PreviewWindow()->move(33, 44);
    form->Preview()->HelpWin()->move(55, 66);
    form->findChild<TTransferStatus *>()->move(77, 88);
    InsertDialogs::AnchorNames().prepend("top");
    InsertDialogs::MailNames().prepend("info");
    InsertDialogs::MailAddresses().prepend("example.org");
    TransferDialogDriver::OnNextModal([&](QWidget *modal) { TransferDialogDriver::ChooseFolder(modal, folder); });
    QString chosen = m_dir->path();
    QVERIFY(ExecuteShellDirDialog("Folder", false, false, QString(), chosen));
    // Another program dropped the fingerprints meanwhile: the accepted ones are this run's.
    {
        const auto f = TUnicodeIniFile::CreateForWrite(ini);
        f->EraseSection("CertFingerprints");
        QVERIFY(f->Save());
    }
    program.Stop();

    const auto f = TUnicodeIniFile::CreateForRead(ini);
    QCOMPARE(f->ReadString("Find", "Text0", ""), QString("needle |%, x"));
    QCOMPARE(f->ReadString("FtpServer", "History0", ""), QString("ftp.example.org"));
    QCOMPARE(f->ReadString("Usernames", "History0", ""), QString("anna"));
    QCOMPARE(f->ReadString("FtpDirs", "History0", ""), QString("/htdocs"));
    QCOMPARE(f->ReadString("Shares", "History0", ""), QString("/srv/share"));
    QCOMPARE(f->ReadString("FileFind", "History0", ""), QString("word"));
    QCOMPARE(f->ReadInteger("Preview", "Left", 0), 33);
    QCOMPARE(f->ReadInteger("Preview", "Top", 0), 44);
    QCOMPARE(f->ReadInteger("Reference", "Left", 0), 55);
    QCOMPARE(f->ReadInteger("Reference", "Top", 0), 66);
    QCOMPARE(f->ReadInteger("TransferStatus", "Left", 0), 77);
    QCOMPARE(f->ReadInteger("TransferStatus", "Top", 0), 88);
    QCOMPARE(QDir::cleanPath(f->ReadString("RecentFolders", "History0", "")), QDir::cleanPath(folder));
    QCOMPARE(f->ReadString("CertFingerprints", "127.0.0.1:2121", ""), QString("AB:CD:EF"));
    QCOMPARE(f->ReadString("AnchorList", "History0", ""), QString("top"));
    QCOMPARE(f->ReadString("MailtoList", "Name0", ""), QString("info"));
    QCOMPARE(f->ReadString("MailtoList", "Address0", ""), QString("example.org"));
}

// The owners that wrote the file from their destructors (project dialog and its boxes, the
// preview windows, the transfer window) now answer the one save.
void TestQueltoApp::oneRewriteOfTheSettingsPerQuit()
{
    TTestProgram program(*m_dir);
    {
        const auto f = TUnicodeIniFile::CreateForWrite(program.IniFile());
        f->WriteInteger("TransferStatus", "Top", 100);
        QVERIFY(f->Save());
    }
    THauptForm *form = program.Start();
    QVERIFY(form);
    form->Projects()->ProjectDialog()->ServerBox()->AddItem("ftp.example.org");
    FindReplDialog()->cbxSearch->insertItem(0, "needle");
    TWriteCounter counter(program.IniFile());
    QVERIFY(counter.ok());
    program.Stop();
    QCOMPARE(counter.Writes(), 1);
}

// A full disk at the quit: one message, and no later writer replaces the old file.
void TestQueltoApp::failedWriteAtQuitReportedOnceOldFileKept()
{
    TTestProgram program(*m_dir);
    THauptForm *form = program.Start();
    QVERIFY(form);
    const QString ini = program.IniFile();
    form->Projects()->ProjectDialog()->ServerBox()->AddItem("ftp.example.org");
    form->findChild<THistoryCombo *>("hcSearch")->AddItem("word");
    const QByteArray old = TestSupport::readAll(ini);
    QStringList shown;
    collectMessages(&shown);
    {
        // far below the size of the window's sections
        WriteFaults::TFileSizeLimit full(1024);
        QVERIFY(full.ok());
        form->close();
    }
    // Whatever runs after the failed save (the end of the windows) has room again.
    program.Stop();
    TransferDialogDriver::CancelPending();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains("Error writing to \"" + ini + "\""), qPrintable(shown.first()));
    QVERIFY2(shown.first().contains(WriteFaults::TooLargeText()), qPrintable(shown.first()));
    QCOMPARE(TestSupport::readAll(ini), old);
}

void TestQueltoApp::closingEndsTheProgramWithItsWindows_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the window's close button") << "close";
    QTest::newRow("File > Quit") << "quit";
}

// The find dialog open (and the character list, the link and mail dialogs shown once): closing the
// main window ends the process, and no window of the program is left on screen.
void TestQueltoApp::closingEndsTheProgramWithItsWindows()
{
    QFETCH(QString, how);
    const QString root = m_dir->filePath("root");
    const QString ini = m_config + "/Koltrane/" + PrgName + ".ini";
    QProcess child;
    QVERIFY(startChild(child, ini, root, {"-closing-child", how}));
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        QFAIL(qPrintable("the program did not end: " + child.readAllStandardOutput()
                         + child.readAllStandardError().right(3000)));
    }
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit, qPrintable(child.readAllStandardError().right(2000)));
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(out.trimmed(), QString("windows left open:"));
}

// A message box is up when SIGTERM comes (the macro file is a folder: "Error reading"); the
// program ends, the boxes of the end ("Error writing") are not shown, every text is on standard error.
void TestQueltoApp::terminatedWhileAMessageIsShown()
{
    const QString root = m_dir->filePath("root");
    const QString ini = m_config + "/Koltrane/" + PrgName + ".ini";
    const QString macros = m_config + "/Koltrane/" + PrgName + ".mac";
    QVERIFY(QDir().mkpath(macros));
    QProcess child;
    QVERIFY(startChild(child, ini, root, {"-message-child"}));
    QString out;
    if (!readChildUntil(child, "\n", out))
        QFAIL(qPrintable("no message came up: " + out));
    QVERIFY2(out.startsWith("shown: Error reading"), qPrintable(out));
    ::kill(pid_t(child.processId()), SIGTERM);
    if (!child.waitForFinished(20000)) {
        child.kill();
        child.waitForFinished();
        QFAIL(qPrintable("SIGTERM did not end the program: " + child.readAllStandardError().right(3000)));
    }
    out += QString::fromUtf8(child.readAllStandardOutput());
    const QString err = QString::fromUtf8(child.readAllStandardError());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    // the box that was up is the only one shown
    QCOMPARE(out.count("shown: "), 1);
    QVERIFY2(err.contains("Error reading"), qPrintable(err.right(2000)));
    QVERIFY2(err.contains("Error writing to \"" + macros + "\""), qPrintable(err.right(2000)));
    QVERIFY2(err.contains("Is a directory"), qPrintable(err.right(2000)));
    // the settings were written all the same
    QVERIFY2(TestSupport::readAll(ini).contains(utf16le("[Form]").mid(2)), qPrintable(ini));
}

void TestQueltoApp::terminatedWithUnsavedChanges_data()
{
    QTest::addColumn<bool>("copyWritable");
    QTest::addColumn<bool>("nameTaken"); // a folder has the copy's first name
    QTest::newRow("the copies are written: the program ends") << true << false;
    QTest::newRow("the copy's name is taken: the next free one, the program ends") << true << true;
    QTest::newRow("a copy cannot be written (a file-size limit): the program stays") << false << false;
}

// SIGTERM with two typed-into documents: no file is written that the user did not save; each
// change is kept in its autosave copy, named on standard error. Where a copy cannot be written
// the program does not end, so that nothing is lost.
void TestQueltoApp::terminatedWithUnsavedChanges()
{
    QFETCH(bool, copyWritable);
    QFETCH(bool, nameTaken);
    const QString root = m_dir->filePath("root");
    const QString ini = m_config + "/Koltrane/" + PrgName + ".ini";
    QVERIFY(QDir().mkpath(root));
    const QString plain = root + "/notes.txt";
    const QString page = root + "/50% off, a|b.html";
    const QByteArray plainBytes = "caf\xe9 notes\r\n";
    const QByteArray pageBytes = "<p>\xe9t\xe9</p>\r\n";
    QVERIFY(TestSupport::writeAll(plain, plainBytes));
    QVERIFY(TestSupport::writeAll(page, pageBytes));
    if (nameTaken)
        QVERIFY(QDir().mkpath(page + ".tsv"));
    const QString pageCopy = page + (nameTaken ? ".2.tsv" : ".tsv");
    QProcess child;
    // the child limits the size of the files it writes once the changes are typed
    qputenv("QUELTO_TEST_FILE_SIZE_LIMIT", copyWritable ? "" : "1");
    const bool started = startChild(child, ini, root, {"-unsaved-child", plain, page});
    qunsetenv("QUELTO_TEST_FILE_SIZE_LIMIT");
    QVERIFY(started);
    QString out;
    if (!readChildUntil(child, "changed\n", out))
        QFAIL(qPrintable("no change was typed: " + out));
    ::kill(pid_t(child.processId()), SIGTERM);
    const bool ended = child.waitForFinished(copyWritable ? 30000 : 3000);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    const QString err = QString::fromUtf8(child.readAllStandardError());
    // the files stay as they were read
    QCOMPARE(TestSupport::readAll(plain), plainBytes);
    QCOMPARE(TestSupport::readAll(page), pageBytes);
    if (copyWritable) {
        QVERIFY2(ended, qPrintable("SIGTERM did not end the program: " + err.right(3000)));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(TestSupport::readAll(plain + ".tsv"), "X" + plainBytes);
        QCOMPARE(TestSupport::readAll(pageCopy), "X" + pageBytes);
        QVERIFY2(err.contains("The changes to " + plain + " are kept in " + plain + ".tsv."), qPrintable(err));
        QVERIFY2(err.contains("The changes to " + page + " are kept in " + pageCopy + "."), qPrintable(err));
        if (nameTaken)
            QVERIFY(QFileInfo(page + ".tsv").isDir());
    } else {
        QVERIFY2(!ended, qPrintable("the program ended with a change it could not keep: " + err.right(3000)));
        QVERIFY2(err.contains("Error writing to \"" + page + ".tsv\""), qPrintable(err.right(3000)));
    }
}

void TestQueltoApp::theDesktopAndAScreenReaderKnowTheProgramByItsName()
{
    QVERIFY2(SwitchAccessibilityOn(), "the offscreen platform offers no accessibility");
    answerRootQuestion(m_dir->filePath("root"));
    TQueltoProgram program;
    QVERIFY(program.Start({}));
    QAccessibleInterface *application = QAccessible::queryAccessibleInterface(qApp);
    QVERIFY(application);
    QCOMPARE(application->role(), QAccessible::Application);
    QCOMPARE(application->text(QAccessible::Name), QStringLiteral("Quelto"));
    // The main window is the application's child, as a screen reader walks it.
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(program.MainForm());
    QVERIFY(window && window->parent());
    QCOMPARE(window->parent()->text(QAccessible::Name), QStringLiteral("Quelto"));
    // The desktop finds the entry by the id and matches the window by its class (the
    // application name, which X11 takes for WM_CLASS) to the entry's StartupWMClass.
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral(QUELTO_APP_ID));
    QCOMPARE(QFileInfo(QStringLiteral(QUELTO_DESKTOP_FILE)).completeBaseName(), QStringLiteral(QUELTO_APP_ID));
    const QStringList entry = QString::fromUtf8(TestSupport::readAll(QStringLiteral(QUELTO_DESKTOP_FILE))).split('\n');
    QVERIFY2(entry.contains("StartupWMClass=" + QCoreApplication::applicationName()), qPrintable(entry.join('\n')));
    QVERIFY(program.MainForm()->close());
}

// SIGTERM after pages in two folders were previewed: the program ends as after File > Quit, and
// no preview file of its own is left; a file of that name in a third folder stays.
void TestQueltoApp::terminatedAfterPreviews()
{
    const QString root = m_dir->filePath("root");
    const QString name = PrgName;
    const QString ini = m_config + "/Koltrane/" + name + ".ini";
    const QString preview = QLatin1Char('~') + name + QStringLiteral(".html");
    QStringList pages;
    for (const char *folder : {"a", "b c"}) {
        pages << root + "/" + QLatin1String(folder) + "/page.html";
        QVERIFY(TestSupport::writeAll(pages.last(), "<p>page</p>\r\n"));
    }
    const QString foreign = root + "/other/" + preview;
    QVERIFY(TestSupport::writeAll(foreign, "not the program's"));
    QProcess child;
    QVERIFY(startChild(child, ini, root, QStringList{"-previewing-child"} + pages));
    QString out;
    if (!readChildUntil(child, "previewed\n", out))
        QFAIL(qPrintable("nothing was previewed: " + out));
    for (const QString &page : pages)
        QVERIFY2(QFileInfo::exists(QFileInfo(page).dir().filePath(preview)), qPrintable(page));
    ::kill(pid_t(child.processId()), SIGTERM);
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    for (const QString &page : pages)
        QVERIFY2(!QFileInfo::exists(QFileInfo(page).dir().filePath(preview)), qPrintable(page));
    QCOMPARE(TestSupport::readAll(foreign), QByteArray("not the program's"));
}

void TestQueltoApp::terminatedWithADialogOpen_data()
{
    QTest::addColumn<QString>("dialog"); // what the child opens, see runDialogChild
    QTest::newRow("Save changed files? after the window's close button") << "close";
    QTest::newRow("Save changed files? after File > Quit") << "quit";
    QTest::newRow("Save changed files? of the language restart") << "restart";
    QTest::newRow("Save <file>? after Ctrl+F4") << "ctrlf4";
    QTest::newRow("Insert image (Ctrl+Alt+I)") << "image";
    QTest::newRow("Insert > Symbols") << "symbols";
    QTest::newRow("Lists > Start value") << "startvalue";
    QTest::newRow("Confirm replacement of Replace all") << "confirm";
    QTest::newRow("New > Html document: the template folder") << "template";
    QTest::newRow("New > Html document: No template found") << "notemplate";
    QTest::newRow("File > Open") << "open";
    QTest::newRow("File > Save as") << "saveas";
    QTest::newRow("Preferences > Autosave") << "autosave";
    QTest::newRow("Keyboard layout") << "keys";
    QTest::newRow("Project settings") << "project";
    QTest::newRow("About") << "about";
    QTest::newRow("the menu of a file tab") << "tabmenu";
    QTest::newRow("a search in files running") << "search";
}

// SIGTERM (a logout, a shutdown) while a dialog, a question or a menu waits for an answer, with
// changes typed into two documents: the program ends with exit 0 and no crash, each change is
// kept in its autosave copy, and no file is written that the user did not save.
void TestQueltoApp::terminatedWithADialogOpen()
{
    QFETCH(QString, dialog);
    const QString root = m_dir->filePath("root");
    const QString ini = m_config + "/Koltrane/" + PrgName + ".ini";
    QVERIFY(QDir().mkpath(root + "/sub folder"));
    const QString page = root + "/50% off, a|b.html";
    const QString plain = root + "/notes 1, draft.txt";
    const QByteArray pageBytes = "<p>\xe9t\xe9</p>\r\n";
    const QByteArray plainBytes = "caf\xe9 notes\r\n";
    QVERIFY(TestSupport::writeAll(page, pageBytes));
    QVERIFY(TestSupport::writeAll(plain, plainBytes));
    if (dialog == "search") // a tree that takes long to walk
        for (int i = 0; i < 20000; ++i)
            QVERIFY(QDir().mkpath(QString("%1/wide/d%2").arg(root).arg(i)));
    QProcess child;
    QVERIFY(startChild(child, ini, root, {"-dialog-child", dialog, page, plain}));
    QString out;
    if (!readChildUntil(child, "open: ", out) || !readChildUntil(child, "\n", out))
        QFAIL(qPrintable("the dialog did not come up: " + out));
    ::kill(pid_t(child.processId()), SIGTERM);
    if (!child.waitForFinished(30000)) {
        child.kill();
        child.waitForFinished();
        QFAIL(qPrintable("SIGTERM did not end the program: " + out + child.readAllStandardError().right(3000)));
    }
    const QString err = QString::fromUtf8(child.readAllStandardError());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit, qPrintable(out + err.right(3000)));
    QVERIFY2(child.exitCode() == 0, qPrintable(out + err.right(3000)));
    QCOMPARE(TestSupport::readAll(page), pageBytes);
    QCOMPARE(TestSupport::readAll(plain), plainBytes);
    QCOMPARE(TestSupport::readAll(page + ".tsv"), "X" + pageBytes);
    QCOMPARE(TestSupport::readAll(plain + ".tsv"), "X" + plainBytes);
}

void TestQueltoApp::keptCopiesAreOfferedAtTheNextStart_data()
{
    // the answers to the offers of the page, the text file and the new document: y (restore),
    // n (delete the copy), c (decide later)
    QTest::addColumn<QString>("answers");
    QTest::addColumn<QString>("lang");     // of the second start
    QTest::addColumn<QString>("question"); // a part of the page's offer, and of the new document's
    QTest::addColumn<QString>("newQuestion");
    QTest::newRow("each kept text restored") << "yyy" << "en" << "An autosave copy of" << "A new document that was never saved";
    QTest::newRow("each decided later") << "ccc" << "en" << "An autosave copy of" << "A new document that was never saved";
    QTest::newRow("the files' copies deleted, the new document's left for later")
        << "nnc" << "en" << "An autosave copy of" << "A new document that was never saved";
    QTest::newRow("each decided later, in German") << "ccc" << "de" << "Eine automatisch gespeicherte Kopie von"
                                                   << "Ein neues Dokument, das nie gespeichert wurde";
    QTest::newRow("each kept text restored, in Hungarian")
        << "yyy" << "hu" << "automatikusan mentett másolata" << "Egy soha nem mentett új dokumentum";
}

// A session ends by SIGTERM with changes in two files and a new document. The next start with
// the same settings offers each copy; a restored text is in its document, marked changed, the
// file as it was; a copy left for later stays as it is, also through the autosave of a second
// session that ends by SIGTERM too; "delete" removes that copy alone.
void TestQueltoApp::keptCopiesAreOfferedAtTheNextStart()
{
    QFETCH(QString, answers);
    QFETCH(QString, lang);
    QFETCH(QString, question);
    QFETCH(QString, newQuestion);
    const QString root = m_dir->filePath("root");
    const QString base = PrgName;
    const QString ini = m_config + "/Koltrane/" + base + ".ini";
    const QString list = m_config + "/Koltrane/" + base + ".kept";
    QVERIFY(QDir().mkpath(root));
    const QString page = root + "/50% off, a|b.html";
    const QString plain = root + "/notes 1, draft.txt";
    const QByteArray pageBytes = "<p>\xe9t\xe9</p>\r\n";
    const QByteArray plainBytes = "caf\xe9 notes\r\n";
    QVERIFY(TestSupport::writeAll(page, pageBytes));
    QVERIFY(TestSupport::writeAll(plain, plainBytes));
    const auto endBySignal = [&](QProcess &child, QString &out) {
        if (!readChildUntil(child, "open: ", out) || !readChildUntil(child, "\n", out))
            return false;
        ::kill(pid_t(child.processId()), SIGTERM);
        if (!child.waitForFinished(30000)) {
            child.kill();
            child.waitForFinished();
            return false;
        }
        return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    };
    const QString newCopy = root + "/New1.tsv";
    {
        QProcess child;
        QVERIFY(startChild(child, ini, root, {"-dialog-child", "newdoc", page, plain}));
        QString out;
        QVERIFY2(endBySignal(child, out), qPrintable(out + child.readAllStandardError().right(3000)));
    }
    QCOMPARE(TestSupport::readAll(page + ".tsv"), "X" + pageBytes);
    QCOMPARE(TestSupport::readAll(plain + ".tsv"), "X" + plainBytes);
    QCOMPARE(TestSupport::readAll(newCopy), QByteArray("N"));
    QVERIFY2(TestSupport::readAll(list).contains(newCopy.toUtf8()), qPrintable(list));

    // the second start: the same settings, the same files
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", m_config);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"-dialog-child", "offers:" + answers, "-lang:" + lang, page, plain});
    QVERIFY(child.waitForStarted());
    QString out;
    QVERIFY2(endBySignal(child, out), qPrintable(out + child.readAllStandardError().right(3000)));
    const QString err = QString::fromUtf8(child.readAllStandardError());
    // what was offered, and what the documents held then
    QCOMPARE(out.count("offer: "), 3);
    QVERIFY2(!out.contains("unexpected: "), qPrintable(out));
    const QStringList lines = out.split('\n');
    QVERIFY2(std::any_of(lines.cbegin(), lines.cend(),
                         [&question](const QString &line) {
                             return line.startsWith("offer: ") && line.contains(question) && line.contains("50% off");
                         }),
             qPrintable(out));
    QVERIFY2(out.contains("offer: " + newQuestion), qPrintable(out));
    const auto docLine = [&out](const QString &name) {
        for (const QString &line : out.split('\n'))
            if (line.startsWith("doc: " + name + "|"))
                return line.mid(5 + name.size() + 1);
        return QString();
    };
    const bool restored[] = {answers[0] == 'y', answers[1] == 'y'};
    QCOMPARE(docLine(page), QString(restored[0] ? "1|X<p>" : "0|<p>\u00e9"));
    QCOMPARE(docLine(plain), QString(restored[1] ? "1|Xcaf" : "0|caf\u00e9"));
    QVERIFY2(out.contains("doc: new|1|N\n") == (answers[2] == 'y'), qPrintable(out));
    // the page stays as it was; the text file has the restored text once it was saved (F2)
    QCOMPARE(TestSupport::readAll(page), pageBytes);
    QCOMPARE(TestSupport::readAll(plain), restored[1] ? "X" + plainBytes : plainBytes);
    // "Y" was typed into the page and "Z" into a new document, then SIGTERM came again
    switch (answers[0].toLatin1()) {
    case 'y': // the restored document's copy is its own
        QCOMPARE(TestSupport::readAll(page + ".tsv"), "YX" + pageBytes);
        QVERIFY(!QFileInfo::exists(page + ".2.tsv"));
        break;
    case 'c': // left for later: never written over, the new changes beside it
        QCOMPARE(TestSupport::readAll(page + ".tsv"), "X" + pageBytes);
        QCOMPARE(TestSupport::readAll(page + ".2.tsv"), "Y" + pageBytes);
        break;
    case 'n': // deleted: the name is free again
        QCOMPARE(TestSupport::readAll(page + ".tsv"), "Y" + pageBytes);
        QVERIFY(!QFileInfo::exists(page + ".2.tsv"));
        break;
    }
    // deleted, or gone with the save of the restored text
    QCOMPARE(QFileInfo::exists(plain + ".tsv"), answers[1] == 'c');
    if (answers[1] == 'c')
        QCOMPARE(TestSupport::readAll(plain + ".tsv"), "X" + plainBytes);
    // the first session's new document is never written over by the second one's
    QCOMPARE(TestSupport::readAll(newCopy), QByteArray("N"));
    bool zKept = false;
    for (const QByteArray &line : TestSupport::readAll(list).split('\n')) {
        const QString copy = QString::fromUtf8(QByteArray::fromPercentEncoding(line.split('\t').value(2)));
        if (!copy.isEmpty() && TestSupport::readAll(copy) == "Z")
            zKept = copy != newCopy;
    }
    QVERIFY2(zKept, qPrintable(TestSupport::readAll(list) + err.right(2000)));
}

namespace {

// The child of closingEndsTheProgramWithItsWindows: the whole program, its windows opened as a
// user opens them, then closed as a user closes it; prints the windows that stand apart.
int runClosingChild(const QString &how)
{
    TQueltoProgram program;
    if (!program.Start({}))
        return 2;
    THauptForm *form = program.MainForm();
    if (!QTest::qWaitForWindowExposed(form))
        return 3;
    TMDIForm *doc = form->ActiveDocument();
    if (!doc)
        return 4;
    // The modal ones are cancelled as they come: they exist from then on.
    for (const char *name : {"actHtml4403", "actHtml4405", "mnuSymbols"}) {
        auto *action = doc->findChild<QAction *>(QString::fromLatin1(name));
        if (!action)
            return 5;
        bool shown = false;
        TModalWatch::Instance().OnNext([&shown](QWidget *modal) {
            shown = true;
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
        });
        action->trigger();
        if (!shown)
            return 6;
    }
    doc->findChild<QAction *>(QStringLiteral("actFind"))->trigger();
    if (!FindReplDialog()->isVisible())
        return 7;
    QTimer::singleShot(0, form, [form, how] {
        if (how == QLatin1String("quit"))
            form->Action(QStringLiteral("ActionQuit"))->trigger();
        else
            form->close();
    });
    const int result = QApplication::exec();
    // Pop-ups (menus, drop-down lists, tips) close as soon as another window is used.
    QStringList left;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip)
            left << QString::fromLatin1(w->metaObject()->className());
    left.sort();
    std::fputs(("windows left open: " + left.join(' ') + "\n").toUtf8().constData(), stdout);
    std::fflush(stdout);
    return result;
}

// The child of terminatedWhileAMessageIsShown: the program as it runs (its own main), which
// prints each message box as it comes up.
int runMessageChild(int argc, char *argv[])
{
    qAddPreRoutine([] {
        QObject::connect(&TModalWatch::Instance(), &TModalWatch::modalActive, [](QWidget *modal) {
            std::fputs(("shown: " + TransferDialogDriver::MessageText(modal).section('\n', 0, 0).trimmed() + "\n")
                           .toUtf8().constData(),
                       stdout);
            std::fflush(stdout);
        });
    });
    return RunQuelto(argc, argv);
}

// The child's main window once it is shown; null before.
THauptForm *shownMainWindow()
{
    THauptForm *form = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<THauptForm *>(w); f && f->isVisible())
            form = f;
    return form;
}

// The child of terminatedWithUnsavedChanges: the program as it runs (its own main) with the
// files given; once its window is up, "X" is typed at the start of each document.
int runUnsavedChild(int argc, char *argv[])
{
    std::vector<char *> args{argv[0]};
    args.insert(args.end(), argv + 2, argv + argc);
    args.push_back(nullptr);
    qAddPreRoutine([] {
        auto *poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, [poll] {
            THauptForm *form = shownMainWindow();
            if (!form || form->Documents().size() < 2 || QApplication::activeModalWidget())
                return;
            poll->stop();
            for (TMDIForm *doc : form->Documents()) {
                TSynEdit *ed = doc->TextBuffer();
                ed->SetCaretXY({1, 1});
                QTest::keyClick(ed->EditorWidget(), 'X');
            }
            if (const QByteArray limit = qgetenv("QUELTO_TEST_FILE_SIZE_LIMIT"); !limit.isEmpty()) {
                rlimit size {};
                getrlimit(RLIMIT_FSIZE, &size);
                size.rlim_cur = rlim_t(limit.toLongLong());
                setrlimit(RLIMIT_FSIZE, &size);
            }
            std::fputs("changed\n", stdout);
            std::fflush(stdout);
        });
        poll->start(50);
    });
    return RunQuelto(int(args.size()) - 1, args.data());
}

// The child of terminatedAfterPreviews: the program as it runs (its own main); once its window
// is up, each page given is opened and previewed by F12.
QStringList previewedPages;

int runPreviewingChild(int argc, char *argv[])
{
    for (int i = 2; i < argc; ++i)
        previewedPages << QString::fromLocal8Bit(argv[i]);
    qAddPreRoutine([] {
        auto *poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, [poll] {
            const QStringList &pages = previewedPages;
            THauptForm *form = shownMainWindow();
            if (!form || QApplication::activeModalWidget())
                return;
            poll->stop();
            for (const QString &page : pages) {
                if (!form->OpenFile(page) || !form->ActiveDocument()) {
                    std::fputs(("not opened: " + page + "\n").toUtf8().constData(), stdout);
                    std::fflush(stdout);
                    return;
                }
                QTest::keyClick(form->ActiveDocument()->TextBuffer()->EditorWidget(), Qt::Key_F12);
                form->Preview()->ClosePreview();
            }
            std::fputs("previewed\n", stdout);
            std::fflush(stdout);
        });
        poll->start(50);
    });
    return RunQuelto(1, argv);
}

// The child of terminatedWithADialogOpen: the program as it runs (its own main) with the files
// given; once its window is up, "X" is typed at the start of each document, then the dialog of
// the row is opened as a user opens it. "open: " and its title go to standard output once it
// waits for an answer.
QString g_childDialog;

// The "offers:" rows: each offer of a kept copy is answered as the row says (the page, the text
// file, the new document) and printed ("offer: "); once the window is up, each document's
// state is printed ("doc: name|modified|text"), then "Y" is typed into the page and "Z" into a
// new text document.
int g_offersAnswered = 0;

void answerOffers(const QString &answers)
{
    QObject::connect(&TModalWatch::Instance(), &TModalWatch::modalActive, qApp, [answers](QWidget *modal) {
        const QString text = TransferDialogDriver::MessageText(modal);
        const int which = text.contains("50% off") ? 0 : text.contains("notes 1") ? 1 : text.contains("New1") ? 2 : -1;
        if (which < 0 || !text.contains(".tsv")) {
            // nothing else may ask here
            std::fputs(("unexpected: " + modal->windowTitle() + ' ' + text + "\n").toUtf8().constData(), stdout);
            std::fflush(stdout);
            if (auto *d = qobject_cast<QDialog *>(modal))
                d->reject();
            return;
        }
        std::fputs(("offer: " + text.section('\n', 0, 0) + "\n").toUtf8().constData(), stdout);
        std::fflush(stdout);
        ++g_offersAnswered;
        const char a = answers.at(which).toLatin1();
        qobject_cast<QDialog *>(modal)->done(a == 'y' ? mrYes : a == 'n' ? mrNo : mrCancel);
    });
}

void reportAndChange(THauptForm *form)
{
    TMDIForm *pageDoc = nullptr;
    for (TMDIForm *doc : form->Documents()) {
        const QString name = doc->Status() == tsNew ? QStringLiteral("new") : doc->TextName();
        if (name.endsWith(QLatin1String(".html")))
            pageDoc = doc;
        const bool modified = doc->TextBuffer()->Modified();
        if (doc->Status() == tsNew && !modified)
            continue;
        std::fputs(("doc: " + name + '|' + QString::number(modified) + '|' + doc->TextBuffer()->Text().left(4) + '\n')
                       .toUtf8().constData(),
                   stdout);
    }
    // a restored text file is saved with F2
    for (TMDIForm *doc : form->Documents())
        if (doc->TextName().endsWith(QLatin1String(".txt")) && doc->TextBuffer()->Modified()) {
            auto *sub = qobject_cast<QMdiSubWindow *>(doc->parentWidget());
            sub->mdiArea()->setActiveSubWindow(sub);
            QTest::keyClick(doc->TextBuffer()->EditorWidget(), Qt::Key_F2);
        }
    if (pageDoc) {
        pageDoc->TextBuffer()->SetCaretXY({1, 1});
        QTest::keyClick(pageDoc->TextBuffer()->EditorWidget(), 'Y');
    }
    form->Action("ActionNewText")->trigger();
    QTest::keyClick(form->ActiveDocument()->TextBuffer()->EditorWidget(), 'Z');
    std::fputs("open: ready\n", stdout);
    std::fflush(stdout);
}

int runDialogChild(int argc, char *argv[])
{
    g_childDialog = QString::fromLatin1(argv[2]);
    std::vector<char *> args{argv[0]};
    args.insert(args.end(), argv + 3, argv + argc);
    args.push_back(nullptr);
    qAddPreRoutine([] {
        if (g_childDialog.startsWith(QLatin1String("offers:")))
            answerOffers(g_childDialog.mid(7));
        auto *poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, [poll] {
            const QString dialog = g_childDialog;
            THauptForm *form = shownMainWindow();
            // in the main loop: the start and its questions are over
            if (!form || form->Documents().size() < 2 || QApplication::activeModalWidget()
                || QThread::currentThread()->loopLevel() > 1
                || (dialog.startsWith(QLatin1String("offers:")) && g_offersAnswered < 3))
                return;
            poll->stop();
            if (dialog.startsWith(QLatin1String("offers:"))) {
                reportAndChange(form);
                return;
            }
            for (TMDIForm *doc : form->Documents()) {
                TSynEdit *ed = doc->TextBuffer();
                ed->SetCaretXY({1, 1});
                QTest::keyClick(ed->EditorWidget(), 'X');
            }
            if (dialog == QLatin1String("newdoc")) {
                form->Action("ActionNewText")->trigger();
                QTest::keyClick(form->ActiveDocument()->TextBuffer()->EditorWidget(), 'N');
                std::fputs("open: ready\n", stdout);
                std::fflush(stdout);
                return;
            }
            const auto announce = [](QWidget *w) {
                std::fputs(("open: " + QString::fromLatin1(w->metaObject()->className()) + ' ' + w->windowTitle() + '\n')
                               .toUtf8().constData(),
                           stdout);
                std::fflush(stdout);
            };
            // The questions before the one of the row are answered as a user answers them.
            auto before = std::make_shared<int>(dialog == QLatin1String("restart") ? 1 : 0);
            const QString folder = form->Settings().Config.StdPath + "sub folder";
            QObject::connect(&TModalWatch::Instance(), &TModalWatch::modalActive, form,
                             [before, announce, dialog, folder](QWidget *modal) {
                if (dialog == QLatin1String("notemplate") && qobject_cast<TShellDirDialog *>(modal)) {
                    TransferDialogDriver::ChooseFolder(modal, folder);
                    return;
                }
                if ((*before)-- > 0) {
                    qobject_cast<QDialog *>(modal)->done(mrYes);
                    return;
                }
                announce(modal);
            });
            TMDIForm *doc = form->ActiveDocument();
            QWidget *editor = doc->TextBuffer()->EditorWidget();
            QTimer::singleShot(0, form, [form, doc, editor, dialog, announce] {
                const auto docAction = [doc](const char *name) { doc->findChild<QAction *>(QString::fromLatin1(name))->trigger(); };
                if (dialog == QLatin1String("close")) {
                    form->close();
                } else if (dialog == QLatin1String("quit")) {
                    form->Action("ActionQuit")->trigger();
                } else if (dialog == QLatin1String("restart")) {
                    for (QAction *a : form->findChildren<QAction *>())
                        if (a->isCheckable() && !a->isChecked() && a->data().toInt() > 0
                            && a->associatedObjects().size() == 1
                            && qobject_cast<QMenu *>(a->associatedObjects().first())
                            && qobject_cast<QMenu *>(a->associatedObjects().first())->title() == "Desktop &language") {
                            a->trigger();
                            break;
                        }
                } else if (dialog == QLatin1String("ctrlf4")) {
                    QTest::keyClick(editor, Qt::Key_F4, Qt::ControlModifier);
                } else if (dialog == QLatin1String("image")) {
                    QTest::keyClick(editor, Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
                } else if (dialog == QLatin1String("symbols")) {
                    docAction("mnuSymbols");
                } else if (dialog == QLatin1String("startvalue")) {
                    docAction("actHtml4510");
                } else if (dialog == QLatin1String("confirm")) {
                    docAction("actReplace");
                    TFindReplDialog *d = FindReplDialog();
                    d->SetFindText(QStringLiteral("X"));
                    d->SetReplaceText(QStringLiteral("Y"));
                    d->cbConfirm->setChecked(true);
                    d->rbFromBeginning->click();
                    d->btnReplAll->click();
                } else if (dialog == QLatin1String("template") || dialog == QLatin1String("notemplate")) {
                    form->Action("ActionNewHtml")->trigger();
                } else if (dialog == QLatin1String("open")) {
                    form->Action("ActionOpen")->trigger();
                } else if (dialog == QLatin1String("saveas")) {
                    form->Action("ActionSaveAs")->trigger();
                } else if (dialog == QLatin1String("autosave")) {
                    form->Action("ActionAutoSave")->trigger();
                } else if (dialog == QLatin1String("keys")) {
                    form->Action("ActionEditKeys")->trigger();
                } else if (dialog == QLatin1String("project")) {
                    form->Action("ActionProjectEdit")->trigger();
                } else if (dialog == QLatin1String("about")) {
                    form->Action("ActionAbout")->trigger();
                } else if (dialog == QLatin1String("search")) {
                    QObject::connect(TLongWork::Notifier(), &TLongWorkNotifier::changed, form, [](bool busy) {
                        if (busy) {
                            std::fputs("open: search\n", stdout);
                            std::fflush(stdout);
                        }
                    });
                    form->findChild<THistoryCombo *>("hcSearch")->SetText(QStringLiteral("Haus"));
                    form->findChild<QRadioButton *>("rbSearchFolder")->click();
                    form->findChild<THistoryCombo *>("hcSearchDir")->SetText(form->Settings().Config.StdPath + "wide");
                    form->findChild<THistoryCombo *>("hcSearchTypes")->SetText(QStringLiteral("html"));
                    form->findChild<QCheckBox *>("cbSearchSubDir")->setChecked(true);
                    QTest::mouseClick(form->findChild<QPushButton *>("btnStartSearch"), Qt::LeftButton);
                } else if (dialog == QLatin1String("tabmenu")) {
                    auto *bar = form->findChild<TFileTabBar *>();
                    QTimer::singleShot(0, bar, [announce] {
                        if (QWidget *menu = QApplication::activePopupWidget())
                            announce(menu);
                    });
                    const QPoint at = bar->tabRect(0).center();
                    QContextMenuEvent event(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
                    QApplication::sendEvent(bar, &event);
                }
            });
        });
        poll->start(50);
    });
    return RunQuelto(int(args.size()) - 1, args.data());
}

// The child of interruptedSaveIsOfferedAtStart: writes new bytes over half of the file in
// place, says so and waits to be killed.
int runSavingChild(const QString &fileName)
{
    const QByteArray content = WriteFaults::Pattern(QFileInfo(fileName).size(), 'N');
    TSaveFile f(fileName);
    if (!f.Open(content.size()) || !f.Write(content.left(content.size() / 2)))
        return 2;
    std::fputs("half\n", stdout);
    std::fflush(stdout);
    for (;;)
        ::pause();
}

// The child of settingsSurviveAKill: the whole program, in which a preference, a key and a
// text macro are changed as a user does; then it waits to be killed.
int runChangingChild()
{
    TQueltoProgram program;
    if (!program.Start({}))
        return 2;
    THauptForm *form = program.MainForm();
    if (!QTest::qWaitForWindowExposed(form))
        return 3;
    // Preferences > File transfer log > Off
    form->findChild<QAction *>("itmNoLog")->trigger();

    // Preferences > Editor > Keyboard > Edit layout: Ctrl+Shift+L for "To lower case"
    TKeyboardDialog *dlg = form->Keyboard()->KeyboardDialog();
    bool keyGiven = false;
    TransferDialogDriver::OnNextModal([&](QWidget *) {
        QTreeWidget *list = dlg->CommandList();
        QTreeWidgetItem *item = list->findItems(QStringLiteral("To lower case"), Qt::MatchExactly, 0).value(0);
        if (item) {
            list->scrollToItem(item);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
            QTest::keyClick(dlg->KeyField(), Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
            QString question;
            DialogsTestSupport::answerNextMessage(&question, true);
            QTest::mouseClick(dlg->Button(QStringLiteral("btnChange")), Qt::LeftButton);
            DialogsTestSupport::cancelPending();
            keyGiven = true;
        }
        QTest::mouseClick(dlg->Button(QStringLiteral("btnOk")), Qt::LeftButton);
    });
    form->Action("ActionEditKeys")->trigger();
    if (!keyGiven)
        return 4;

    // A text macro from the selection: Ctrl+Alt+M, description "Bold"
    TMDIForm *doc = form->ActiveDocument();
    if (!doc)
        return 5;
    TSynEdit *ed = doc->TextBuffer();
    ed->SetText(QStringLiteral("<b>bold</b>"));
    ed->SelectAll();
    TransferDialogDriver::OnNextModal([](QWidget *modal) {
        auto *input = qobject_cast<TInputTextDialog *>(modal);
        if (!input)
            return;
        QTest::keyClicks(input->TextFeld->lineEdit(), QStringLiteral("Bold"));
        QTest::mouseClick(input->findChild<QPushButton *>(QStringLiteral("OKBtn")), Qt::LeftButton);
    });
    form->Action("ActionMacroNew")->trigger();
    if (form->Macros()->MacroPage()->Count() != 1)
        return 6;

    std::fputs(("keys " + form->Keyboard()->KeyStrokes().ToBytes().toHex() + "\nchanged\n").constData(), stdout);
    std::fflush(stdout);
    return QApplication::exec();
}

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
    const QString ini = program.MainForm()->Paths().IniName;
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
    if (argc > 1 && qstrcmp(argv[1], "-message-child") == 0)
        return runMessageChild(argc, argv);
    if (argc > 3 && qstrcmp(argv[1], "-unsaved-child") == 0)
        return runUnsavedChild(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], "-previewing-child") == 0)
        return runPreviewingChild(argc, argv);
    if (argc > 4 && qstrcmp(argv[1], "-dialog-child") == 0)
        return runDialogChild(argc, argv);
    QApplication app(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], "-closing-child") == 0)
        return runClosingChild(QString::fromLatin1(argv[2]));
    if (argc > 2 && qstrcmp(argv[1], "-size-limited-child") == 0)
        return runSizeLimitedChild(argv[2]);
    if (argc > 2 && qstrcmp(argv[1], "-saving-child") == 0)
        return runSavingChild(QString::fromLocal8Bit(argv[2]));
    if (argc > 1 && qstrcmp(argv[1], "-changing-child") == 0)
        return runChangingChild();
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestQueltoApp tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_QueltoApp.moc"
