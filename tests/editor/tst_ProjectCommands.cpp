/*
 * Runs the editor in-process and checks how it lists, opens, creates, switches and closes
 * projects. Two table tests call ReadProjectListEntries and ProjectRootHolds directly; the others
 * write project files and settings into a temporary folder, start the program through start(), and
 * then trigger actions and look at the main form. A modal dialog blocks the code that opened it,
 * so the answers are queued in a ModalScript before the call that brings the dialog up. Settings
 * must likewise be on disk before start(), which reads them. init() and cleanup() run around each
 * data row, so no row sees the folder or the program of another.
 */
#include "editor/ExplorerPane.h"
#include "editor/ProjectCommands.h"
#include "editor/QueltoApp.h"
#include "editor/Queltofrm.h"
#include "editor/SelectProjectDlg.h"
#include "editor/StartScreen.h"
#include "editor/PreviewControl.h"
#include "editor/QueltoMDI.h"
#include "editor/WebView.h"
#include "foundation/PathUtils.h"
#include "foundation/IniFileUtils.h"
#include "foundation/InitProg.h"
#include "foundation/dialogs/HListBox.h"
#include "foundation/dialogs/ShellDirDlg.h"
#include "support/ModalWatch.h"
#include "support/ScriptedPrompts.h"
#include "support/TestSupport.h"
#include "support/TransferDialogDriver.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <deque>
#include <optional>

namespace {

// Encodes text as UTF-16 with the low byte first, after a byte order mark. "A" (0x0041) becomes
// the bytes 41 00. It works on code units, so a surrogate pair simply goes out as two units.
QByteArray utf16le(const QString &text)
{
    // These two bytes are the byte order mark. secondProjectEndToEnd() cuts them off again with
    // mid(2) when it searches for a text inside a file.
    QByteArray out("\xFF\xFE", 2);
    for (const QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// Answers the modal dialogs that come up, one step per dialog, in order, each when it takes
// the keys. A dialog that no step expects is refused: it would hold the test.
class ModalScript : public QObject
{
public:
    using Step = std::function<void(QWidget *)>;

    // Takes over the queue. More steps can follow through Add() once the program runs.
    explicit ModalScript(std::deque<Step> steps) : m_steps(std::move(steps))
    {
        // The watch is one shared instance, and the script is the receiver of the connection.
        // Destroying the script therefore ends it, and a script from an earlier start no longer
        // answers dialogs.
        connect(&TModalWatch::Instance(), &TModalWatch::modalActive, this, &ModalScript::next);
    }
    // Call this before the command that opens the dialog: next() refuses a dialog that finds the
    // queue empty.
    void Add(Step step) { m_steps.push_back(std::move(step)); }
    // An empty queue is not enough, because next() removes a step before running it. The running
    // count keeps this false until the last step has returned.
    bool Done() const { return m_steps.empty() && m_running == 0; }
    // Class names of the dialogs that got a step, in order. Refused dialogs are not entered, so a
    // test can compare the list exactly.
    QStringList Seen;

private:
    // Called for each dialog that becomes active, which includes a dialog that becomes active
    // again after another one on top of it has closed. Such a dialog uses up one step each time.
    void next(QWidget *modal)
    {
        if (m_steps.empty()) {
            qWarning("unexpected modal %s", modal->metaObject()->className());
            if (auto *d = qobject_cast<QDialog *>(modal))
                d->reject();
            else
                modal->close();
            return;
        }
        // The step leaves the queue before it runs. Its click may open a further dialog while it
        // is still on the stack, which calls next() again, and that call must find the following
        // step in front.
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        Seen << QString::fromLatin1(modal->metaObject()->className());
        // A counter and not a flag, since steps can nest: when a step's click opens a second
        // dialog, the count is 2 until the inner step returns.
        ++m_running;
        // The step may close and delete the dialog. The QPointer turns null then, so the check
        // after the step does not touch a dead widget.
        const QPointer<QWidget> guard = modal;
        step(modal);
        --m_running;
        // a failed check inside the step leaves its dialog open
        if (QTest::currentTestFailed() && guard && guard->isVisible())
            guard->close();
    }

    std::deque<Step> m_steps;
    // Number of steps now on the stack; above 1 when a step opened a dialog that has its own step.
    int m_running = 0;
};

// Answers either kind of picker with the given path: the program's own folder dialog through the
// test driver, a QFileDialog directly. Any other dialog fails the test.
void acceptFile(QWidget *modal, const QString &path)
{
    if (qobject_cast<TShellDirDialog *>(modal)) {
        TransferDialogDriver::ChooseFolder(modal, path);
        return;
    }
    auto *fd = qobject_cast<QFileDialog *>(modal);
    // A failed check returns from this function only and leaves the dialog open.
    // ModalScript::next() notices the failure and closes it, so the test does not hang.
    QVERIFY2(fd, modal->metaObject()->className());
    // For a folder question the path is the answer itself. For a file question its parent becomes
    // the folder and the file is selected in it.
    if (fd->fileMode() == QFileDialog::Directory) {
        fd->setDirectory(path);
    } else {
        fd->setDirectory(QFileInfo(path).absolutePath());
        fd->selectFile(path);
    }
    // accept() is protected in QFileDialog, so it is called by name through the meta-object, where
    // QDialog declares it as a slot.
    QMetaObject::invokeMethod(fd, "accept");
}

// The path is captured by value, because the step runs later, when the caller's string may be
// gone.
ModalScript::Step chooseFile(const QString &path)
{
    return [path](QWidget *m) { acceptFile(m, path); };
}

// Answers a dialog as Cancel would. The tests use it both for questions that are to be given up
// and for dialogs that only have to come and go.
ModalScript::Step reject()
{
    return [](QWidget *m) {
        if (auto *d = qobject_cast<QDialog *>(m))
            d->reject();
    };
}

// Answers the project choice by clicking the button with the given object name. With an empty name
// the list keeps the selection the dialog came up with, which is how the "open:" row of
// startUpChoice checks the preselected project.
ModalScript::Step selectProject(const QString &button, const QString &name = QString())
{
    return [button, name](QWidget *m) {
        auto *dlg = qobject_cast<TSelectProjectDialog *>(m);
        QVERIFY2(dlg, m->metaObject()->className());
        if (!name.isEmpty()) {
            // The match is exact, since one project name can begin another: a search for "A" must
            // not pick "AB".
            const auto items = dlg->List()->findItems(name, Qt::MatchExactly);
            QVERIFY2(!items.isEmpty(), qPrintable(name));
            dlg->List()->setCurrentItem(items.first());
        }
        dlg->findChild<QPushButton *>(button)->click();
    };
}

// Fills in the project dialog and confirms it. Without a host the transfer settings stay as the
// dialog shows them; with a host, FTP and a fixed set of login values are entered, which
// secondProjectEndToEnd() partly reads back after a restart.
ModalScript::Step fillProject(const QString &name, const QString &root, const QString &host = QString())
{
    return [=](QWidget *m) {
        auto *dlg = qobject_cast<TProjectDialog *>(m);
        QVERIFY2(dlg, m->metaObject()->className());
        dlg->NameEdit()->setText(name);
        dlg->PathEdit()->setText(root);
        if (!host.isEmpty()) {
            // tmFtp serves as the button's id in the group. click() also emits the signals a
            // user's click would, which setting the checked state alone would not do in full.
            dlg->TransferGroup()->button(tmFtp)->click();
            dlg->ServerBox()->SetText(host);
            dlg->UserBox()->SetText(QStringLiteral("anna"));
            dlg->PasswordEdit()->setText(QStringLiteral("secret"));
            dlg->DirBox()->SetText(QStringLiteral("/htdocs"));
        }
        dlg->findChild<QDialogButtonBox *>(QStringLiteral("buttons"))->button(QDialogButtonBox::Ok)->click();
    };
}

// Stores the message's text and dismisses it. The string belongs to the test and must outlive the
// step; tests wait for Done() before they read it.
ModalScript::Step readMessage(QString *text)
{
    return [text](QWidget *m) {
        *text = TransferDialogDriver::MessageText(m);
        if (auto *d = qobject_cast<QDialog *>(m))
            d->reject();
        else
            m->close();
    };
}

} // namespace

// Each private slot is one test, and a slot with the suffix _data supplies its rows. The members
// hold the state of one row: the folder, the program and the dialog script. m_dir is declared
// first so that it is destroyed after the program and the script.
class tst_ProjectCommands : public QObject
{
    Q_OBJECT

private slots:
    void listEntries_data();
    void listEntries();
    void rootHolds_data();
    void rootHolds();

    // Qt Test calls these two by name, before and after each test and each data row.
    void init();
    void cleanup();
    void firstStartAsksRootAndOpensDefault();
    void firstStartCancelEnds();
    void startUpChoice_data();
    void startUpChoice();
    void findProjectOfFiles_data();
    void findProjectOfFiles();
    void commandLineFileOpensItsProject();
    void relativeNamesCountFromTheStartFolder_data();
    void relativeNamesCountFromTheStartFolder();
    void orderListRefusesActiveProject();
    void orderListReordersAndDrops();
    void loadingListedFileKeepsOneObject();
    void newProjectOnListedFileAsks_data();
    void newProjectOnListedFileAsks();
    void closeOnlyProjectCreatesDefault();
    void tabsKeepOrderAcrossReopen();
    void newSubdirectoryReportsExisting();
    void folderUpReachesTheComputerLevel();
    void secondProjectEndToEnd();
    void startScreenStepsBackForThePicker();
    void titlesFollowTheProject();
    void switchShowsTheStartScreenAndClosesThePreview();
    void closeProjectAsksAtTheMouse();

private:
    // Returns null when the program's Start() reports false, for instance after a cancelled
    // question.
    THauptForm *start(const QStringList &args = {}, std::deque<ModalScript::Step> steps = {});
    // "active" is an index into projectFiles, or -1 for an empty list.
    void writeSettings(const QStringList &projectFiles, int active);
    QString makeProject(const QString &name, const QString &root, const QStringList &files = {});
    // Full name of something below the row's temporary folder. The name need not exist.
    QString path(const QString &rel) const { return m_dir->filePath(rel); }
    // Looked up on each call and not kept, because some tests start the program a second time and
    // then have a new form.
    QComboBox *combo() const { return m_program->MainForm()->findChild<QComboBox *>(QStringLiteral("cbProjects")); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TQueltoProgram> m_program;
    std::unique_ptr<ModalScript> m_script;
    // True while cleanup() still has to close the main form. A test that closes it for good sets
    // this back to false.
    bool m_started = false;
};

// "@a" stands for the file a.prj in the row's folder; listEntries() fills in the path. "active" is
// the expected index in the list that is left after dropping entries, not the one stored in the
// file.
void tst_ProjectCommands::listEntries_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("active");
    QTest::newRow("all present") << "Count=2\r\nActive=1\r\nName00=@a\r\nName01=@b" << QStringList{"a", "b"}
                                 << QStringList{"a", "b"} << 1;
    // The stored index 1 means b. The entry before it is dropped, so b moves to index 0 and the
    // active index has to move with it.
    QTest::newRow("missing first does not shift the active one")
        << "Count=3\r\nActive=1\r\nName00=@gone\r\nName01=@b\r\nName02=@c" << QStringList{"b", "c"}
        << QStringList{"b", "c"} << 0;
    // When the active entry itself is dropped the result is -1; the neighbour that takes its place
    // does not become active.
    QTest::newRow("active entry missing") << "Count=2\r\nActive=0\r\nName00=@gone\r\nName01=@b" << QStringList{"b"}
                                          << QStringList{"b"} << -1;
    // An empty name is dropped like a missing file, so the stored index 1 becomes 0.
    QTest::newRow("empty name skipped") << "Count=2\r\nActive=1\r\nName00=\r\nName01=@b" << QStringList{"b"}
                                        << QStringList{"b"} << 0;
    // The count promises far more entries than the section has. The one real entry must still be
    // read, with no blank ones after it.
    QTest::newRow("count above 100") << "Count=150\r\nActive=0\r\nName00=@a" << QStringList{"a"}
                                     << QStringList{"a"} << 0;
}

void tst_ProjectCommands::listEntries()
{
    QFETCH(QString, section);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, expected);
    QFETCH(int, active);
    QTemporaryDir dir;
    // Only the files named here are created. A name that stands in the section but not in this
    // list plays the missing project.
    for (const QString &f : existing)
        QVERIFY(TestSupport::writeAll(dir.filePath(f + ".prj"), "x"));
    // Turns each "@name" into a full path: with the folder /tmp/x, "@b" becomes "/tmp/x/b.prj".
    section.replace(QRegularExpression("@(\\w+)"), dir.path() + "/\\1.prj");
    const QString ini = dir.filePath("q.ini");
    QVERIFY(TestSupport::writeAll(ini, utf16le("[Projects]\r\n" + section + "\r\n")));
    const TProjectListEntries e = ReadProjectListEntries(*TUnicodeIniFile::CreateForRead(ini));
    QStringList names;
    for (const QString &f : e.FileNames)
        names << QFileInfo(f).completeBaseName();
    // Compares the order as well as the names, since the active index depends on it.
    QCOMPARE(names, expected);
    QCOMPARE(e.Active, active);
}

// The roots end with a slash, and the rows show why that matters: "/web/" is not the beginning of
// "/website/a.html", while "/web" would be. The empty root needs its own row because an empty text
// is a prefix of every name.
void tst_ProjectCommands::rootHolds_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("holds");
    QTest::newRow("inside") << "/web/" << "/web/a.html" << true;
    QTest::newRow("deeper") << "/web/" << "/web/sub/a.html" << true;
    QTest::newRow("prefix of the name only") << "/web/" << "/website/a.html" << false;
    // Names are compared with their case, so /Web and /web count as two folders.
    QTest::newRow("case differs") << "/Web/" << "/web/a.html" << false;
    QTest::newRow("empty root holds nothing") << "" << "/web/a.html" << false;
}

void tst_ProjectCommands::rootHolds()
{
    QFETCH(QString, root);
    QFETCH(QString, file);
    QFETCH(bool, holds);
    QCOMPARE(ProjectRootHolds(root, file), holds);
}

void tst_ProjectCommands::init()
{
    // A new folder for each row. Assigning it deletes the folder of the row before.
    m_dir = std::make_unique<QTemporaryDir>();
    // Must be set before the program starts: its settings file is then looked up below the
    // temporary folder, and the tests neither read nor change the user's own.
    qputenv("XDG_CONFIG_HOME", m_dir->filePath("config").toUtf8());
    // The folder that the first-start question is answered with, and that writeSettings() enters
    // as StdPath.
    QDir().mkpath(path("root"));
    m_started = false;
}

void tst_ProjectCommands::cleanup()
{
    // The form is closed only if the start succeeded and the test has not closed it for good.
    if (m_program && m_program->MainForm() && m_started) {
        THauptForm *form = m_program->MainForm();
        // Clears the modified marks first, so that closing finds no unsaved text to ask about. No
        // step would be waiting for such a question.
        for (TMDIForm *doc : form->Documents())
            doc->TextBuffer()->SetModified(false);
        form->close();
    }
    // The program goes before the script, so a dialog that comes up while it is torn down is still
    // answered or refused.
    m_program.reset();
    m_script.reset();
}

// Starts the program with the given arguments and answers the dialogs of the start in order. On a
// second start within one test it replaces the script as well, so unused steps of the first one
// are gone.
THauptForm *tst_ProjectCommands::start(const QStringList &args, std::deque<ModalScript::Step> steps)
{
    // The script has to listen before Start() runs, because the start can open dialogs and does
    // not return until they are answered.
    m_script = std::make_unique<ModalScript>(std::move(steps));
    m_program = std::make_unique<TQueltoProgram>();
    m_started = m_program->Start(args);
    return m_started ? m_program->MainForm() : nullptr;
}

// Writes the settings a former session would have left. With StdPath filled in, the start does not
// ask for the root folder, so these tests need no step for that picker.
void tst_ProjectCommands::writeSettings(const QStringList &projectFiles, int active)
{
    QString text = "[Config]\r\nStdPath=" + path("root/") + "\r\n[Projects]\r\nCount="
                   + QString::number(projectFiles.size()) + "\r\nActive=" + QString::number(active) + "\r\n";
    // ProjectNameKey() builds the key for each index, so the keys match those the program reads.
    for (int i = 0; i < projectFiles.size(); ++i)
        text += ProjectNameKey(i) + "=" + projectFiles.at(i) + "\r\n";
    // The settings file carries the base name of the running executable, which here is the test's
    // own. A fixed name would not be found.
    QVERIFY(TestSupport::writeAll(path("config/Koltrane/" + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + ".ini"), utf16le(text)));
}

// Writes a project file below root/Quelto-Projects and creates the project's folder and its listed
// files. It returns the file's name for writeSettings(); the project is in the program's list only
// if it is entered there.
QString tst_ProjectCommands::makeProject(const QString &name, const QString &root, const QStringList &files)
{
    const QString fileName = path("root/Quelto-Projects/" + name + ".prj");
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QDir().mkpath(root);
    TProjectInfo p(fileName);
    p.ProjName = name;
    // The closing delimiter is needed below, where file names are appended directly to ProjPath.
    p.ProjPath = AddPathDelimiter(root);
    for (const QString &f : files) {
        TestSupport::writeAll(p.ProjPath + f, "line one\r\nline two is longer\r\nthree\r\n");
        p.Add(p.ProjPath + f, {{2, 2}, 1031, 0});
    }
    p.Changed = true;
    // Written with default crypt settings. The tests that read a project file back use the same,
    // so both sides agree.
    WriteProjectFile(p, TCryptSettings());
    return fileName;
}

void tst_ProjectCommands::firstStartAsksRootAndOpensDefault()
{
    // No settings were written, so the start asks for the root folder, and this is the only dialog
    // expected.
    THauptForm *form = start({}, {chooseFile(path("root"))});
    QVERIFY(form);
    QCOMPARE(m_script->Seen, QStringList{"TShellDirDialog"});
    QCOMPARE(form->Settings().Config.StdPath, path("root/"));
    TProjectCommands *pc = form->Projects();
    QCOMPARE(pc->Count(), 1);
    QCOMPARE(form->Projects()->ProjectIndex(), 0);
    // The project's name and folder are written "default", its file "Default.prj". On a file
    // system that respects case these must not be mixed up.
    QCOMPARE(pc->ActProject()->ProjName, QString("default"));
    QCOMPARE(pc->ActProject()->ProjFileName, path("root/Quelto-Projects/Default.prj"));
    QVERIFY(QFileInfo(path("root/default")).isDir());
    QCOMPARE(form->HtmPath(), path("root/default/"));
    QCOMPARE(form->Documents().size(), 1);
    // The settings are checked after this close, so the form is closed here and not in cleanup().
    // Clearing m_started keeps cleanup() from closing it again.
    QVERIFY(form->close());
    m_started = false;
    const auto ini = TUnicodeIniFile::CreateForRead(path("config/Koltrane/" + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + ".ini"));
    // Each read passes a default that differs from the expected value, so a missing key fails the
    // comparison instead of passing unnoticed.
    QCOMPARE(ini->ReadString("Config", "StdPath", ""), path("root/"));
    QCOMPARE(ini->ReadInteger("Projects", "Count", 0), 1);
    QCOMPARE(ini->ReadInteger("Projects", "Active", -1), 0);
    QCOMPARE(ini->ReadString("Projects", "Name00", ""), path("root/Quelto-Projects/Default.prj"));
    QVERIFY(QFileInfo(path("root/Quelto-Projects/Default.prj")).isFile());
}

void tst_ProjectCommands::firstStartCancelEnds()
{
    // start() gives null when the root question is cancelled.
    QVERIFY(!start({}, {reject()}));
    QVERIFY(m_script->Done());
    // Nothing of the main window is written; the folder picker keeps only its own section.
    const QString iniName = path("config/Koltrane/" + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + ".ini");
    // Both outcomes are accepted: no settings file at all, or one that holds the picker's section.
    // The "Unicode" section is left out of the comparison.
    if (QFileInfo::exists(iniName)) {
        QStringList sections = TUnicodeIniFile::CreateForRead(iniName)->ReadSections();
        sections.removeAll("Unicode");
        QCOMPARE(sections, QStringList{"RecentFolders"});
    }
}

// "projects" says how many of Alpha and Beta are in the stored list: 0, 1 or 2. The dialog that
// offers a choice is expected only with two.
void tst_ProjectCommands::startUpChoice_data()
{
    // Steps: open:NAME, cancel, other:REL (empty: cancelled), new, reject, file:REL, project:NAME
    QTest::addColumn<int>("projects");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("active");
    QTest::newRow("no project: default, no question") << 0 << QStringList{} << true << "default";
    QTest::newRow("one project opens at once") << 1 << QStringList{} << true << "Alpha";
    QTest::newRow("two: open the chosen one") << 2 << QStringList{"open:Beta"} << true << "Beta";
    // The name after the colon is empty, so the step opens whatever is selected. The stored index
    // is 1, hence Beta.
    QTest::newRow("two: open keeps the stored active one") << 2 << QStringList{"open:"} << true << "Beta";
    QTest::newRow("two: cancel ends") << 2 << QStringList{"cancel"} << false << "";
    QTest::newRow("two: other, cancelled, asked again")
        << 2 << QStringList{"other:", "open:Alpha"} << true << "Alpha";
    QTest::newRow("two: other loads a file") << 2 << QStringList{"other:root/Quelto-Projects/Gamma.prj"}
                                             << true << "Gamma";
    QTest::newRow("two: new, cancelled, asked again")
        << 2 << QStringList{"new", "reject", "cancel"} << false << "";
    // The project dialog is confirmed but the question for its file is cancelled. Delta must not
    // be left behind as the active project, and the choice comes up again.
    QTest::newRow("two: new, save cancelled, asked again")
        << 2 << QStringList{"new", "project:Delta", "reject", "open:Alpha"} << true << "Alpha";
    QTest::newRow("two: new project") << 2 << QStringList{"new", "project:Delta", "file:root/Quelto-Projects/Delta.prj"}
                                      << true << "Delta";
}

void tst_ProjectCommands::startUpChoice()
{
    QFETCH(int, projects);
    QFETCH(QStringList, steps);
    QFETCH(bool, started);
    QFETCH(QString, active);
    QStringList files;
    if (projects >= 1)
        files << makeProject("Alpha", path("alpha"));
    if (projects >= 2)
        files << makeProject("Beta", path("beta"));
    // Gamma exists on disk but is not put into the list, so that the "other:" row has an unlisted
    // file to load.
    makeProject("Gamma", path("gamma"));
    // Makes the last listed project the active one: index 1 (Beta) for two projects, -1 for none.
    writeSettings(files, projects - 1);
    std::deque<ModalScript::Step> script;
    // "other:" answers the open dialog with the file (none: cancelled); the other file
    // questions are real dialogs the modal script drives
    std::optional<TScriptedPrompts> prompts;
    for (const QString &s : steps) {
        // Everything after the first colon. "cancel" has none and gives an empty text.
        const QString arg = s.section(':', 1);
        if (s.startsWith("open:"))
            script.push_back(selectProject("btnOpen", arg));
        else if (s == "cancel")
            script.push_back(selectProject("btnCancel"));
        else if (s.startsWith("other:")) {
            // Created only for rows that need it, and declared outside the loop because it has to
            // last until start() has returned.
            if (!prompts)
                prompts.emplace();
            prompts->ExpectOpenFileName(arg.isEmpty() ? QString() : path(arg));
            script.push_back(selectProject("btnOther"));
        } else if (s == "new")
            script.push_back(selectProject("btnNew"));
        else if (s == "reject")
            script.push_back(reject());
        else if (s.startsWith("file:"))
            script.push_back(chooseFile(path(arg)));
        else if (s.startsWith("project:"))
            script.push_back(fillProject(arg, path(arg.toLower())));
    }
    THauptForm *form = start({}, std::move(script));
    // Checked before the result: a step left over means that an expected question did not come up.
    QVERIFY(m_script->Done());
    QCOMPARE(form != nullptr, started);
    if (!form)
        return;
    QVERIFY(form->Projects()->ActProject());
    QCOMPARE(form->Projects()->ActProject()->ProjName, active);
    QCOMPARE(combo()->currentText(), active);
}

// Expected is the name of the project found. The rows rely on the list order AB, A, default, with
// AB open.
void tst_ProjectCommands::findProjectOfFiles_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first root holding the file") << QStringList{"a/sub/x.html"} << "A";
    QTest::newRow("name prefix is no folder") << QStringList{"ab/x.html"} << "AB";
    QTest::newRow("missing names skipped") << QStringList{"a/none.html", "ab/x.html"} << "AB";
    QTest::newRow("outside every root: default") << QStringList{"other/y.html"} << "default";
    QTest::newRow("case of the root differs: default") << QStringList{"A/z.html"} << "default";
    // With no existing file there is nothing to decide by, so the open project stays the answer.
    // That differs from a file that exists outside the roots, which leads to the default project.
    QTest::newRow("none exists: current project") << QStringList{"a/none.html"} << "AB";
}

void tst_ProjectCommands::findProjectOfFiles()
{
    QFETCH(QStringList, files);
    QFETCH(QString, expected);
    // Creates both "a" and "A" as separate folders, so the test needs a file system that respects
    // case. none.html is left out on purpose.
    for (const char *f : {"a/sub/x.html", "ab/x.html", "other/y.html", "A/z.html"})
        QVERIFY(TestSupport::writeAll(path(f), "x"));
    const QString def = path("root/Quelto-Projects/Default.prj");
    const QString a = makeProject("A", path("a"));
    const QString ab = makeProject("AB", path("ab"));
    {
        // Built by hand because makeProject() would give the project and its file the same name,
        // while the default project is "default" in "Default.prj".
        TProjectInfo d(def);
        d.ProjName = "default";
        d.ProjPath = path("root/default/");
        d.Changed = true;
        WriteProjectFile(d, TCryptSettings());
    }
    writeSettings({ab, a, def}, 0);
    THauptForm *form = start({}, {selectProject("btnOpen", "AB")});
    QVERIFY(form);
    QStringList full;
    for (const QString &f : files)
        full << path(f);
    // The result is an index into the project list, which the next line checks by fetching the
    // project.
    const int index = form->Projects()->FindProjectOfFiles(full);
    QVERIFY(form->Projects()->Project(index));
    QCOMPARE(form->Projects()->Project(index)->ProjName, expected);
    // The default project was already listed, so finding it must not add a second one.
    QCOMPARE(form->Projects()->Count(), 3);
}

void tst_ProjectCommands::commandLineFileOpensItsProject()
{
    const QString a = makeProject("Alpha", path("alpha"));
    const QString b = makeProject("Beta", path("beta"));
    QVERIFY(TestSupport::writeAll(path("beta/page.html"), "<p>b</p>\r\n"));
    writeSettings({a, b}, 0);
    // Alpha is stored as active and two projects are listed, yet no step is given: a file on the
    // command line decides the project without the question. The second name does not exist and
    // must open no document.
    THauptForm *form = start({path("beta/page.html"), path("beta/missing.css")});
    QVERIFY(form);
    QCOMPARE(form->Projects()->ActProject()->ProjName, QString("Beta"));
    QCOMPARE(form->Documents().size(), 1);
    QCOMPARE(form->ActiveDocument()->TextName(), path("beta/page.html"));
    // The opened file joins the project's list.
    QCOMPARE(form->Projects()->ActProject()->FileList.size(), size_t(1));
    // The list holds the name relative to the project's folder, not the full path.
    QCOMPARE(form->Projects()->ActProject()->FileList[0].Name, QString("page.html"));
}

// The first argument is the folder the program is started in. In the row "one folder up",
// "../page.html" from beta/sub must arrive as beta/page.html, without the dots.
void tst_ProjectCommands::relativeNamesCountFromTheStartFolder_data()
{
    QTest::addColumn<QString>("startFolder"); // below the test's folder
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("opened");      // below the test's folder
    QTest::addColumn<QString>("project");     // a file outside every project's folder opens the default one
    QTest::newRow("outside every project") << "site" << "page.html" << "site/page.html" << "default";
    QTest::newRow("a subfolder of another project") << "beta/sub" << "page.html" << "beta/sub/page.html" << "Beta";
    // Characters that a splitter or a format string could treat specially have to stay part of one
    // file name.
    QTest::newRow("blanks, %, | and a comma") << "site" << "a b%|c,d.html" << "site/a b%|c,d.html" << "default";
    QTest::newRow("one folder up") << "beta/sub" << "../page.html" << "beta/page.html" << "Beta";
}

// "cd site; Quelto page.html": the name counts from the folder the program was started in,
// although opening the project makes the project's folder the current one.
void tst_ProjectCommands::relativeNamesCountFromTheStartFolder()
{
    QFETCH(QString, startFolder);
    QFETCH(QString, argument);
    QFETCH(QString, opened);
    QFETCH(QString, project);
    const QString a = makeProject("Alpha", path("alpha"));
    const QString b = makeProject("Beta", path("beta"));
    writeSettings({a, b}, 0);
    QVERIFY(TestSupport::writeAll(path(opened), "<p>here</p>\r\n"));
    QVERIFY(QDir().mkpath(path(startFolder)));
    // The current folder belongs to the whole process, so it is kept here and put back for the
    // tests that follow.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(path(startFolder)));
    THauptForm *form = start({argument});
    // Restored before the first check on the form, because a failed check leaves the function at
    // once.
    QDir::setCurrent(before);
    QVERIFY(form);
    QCOMPARE(form->Projects()->ActProject()->ProjName, project);
    QCOMPARE(form->Documents().size(), 1);
    QCOMPARE(form->ActiveDocument()->TextName(), path(opened));
}

void tst_ProjectCommands::orderListRefusesActiveProject()
{
    writeSettings({makeProject("Alpha", path("alpha")), makeProject("Beta", path("beta"))}, 1);
    THauptForm *form = start({}, {selectProject("btnOpen", "Beta")});
    QVERIFY(form);
    QString message;
    // Three steps for two dialogs. The click on btnRemove opens the message on top of the manager,
    // and when that closes the manager becomes active again and takes the third step, which finds
    // both entries still there.
    m_script->Add([](QWidget *m) {
        auto *list = m->findChild<QListWidget *>("lbxProjects");
        QVERIFY(list);
        // Row 1 is Beta, the active project.
        list->setCurrentRow(1);
        m->findChild<QPushButton *>("btnRemove")->click();
    });
    m_script->Add(readMessage(&message));
    m_script->Add([](QWidget *m) {
        QCOMPARE(m->findChild<QListWidget *>("lbxProjects")->count(), 2);
        m->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    form->Action("ActionProjectManager")->trigger();
    QTRY_VERIFY(m_script->Done());
    QCOMPARE(message, QString("The active project cannot be removed from the list."));
    QCOMPARE(form->Projects()->Count(), 2);
    QCOMPARE(form->Projects()->ActProject()->ProjName, QString("Beta"));
}

void tst_ProjectCommands::orderListReordersAndDrops()
{
    writeSettings({makeProject("Alpha", path("alpha")), makeProject("Beta", path("beta")),
                   makeProject("Gamma", path("gamma"))},
                  2);
    THauptForm *form = start({}, {selectProject("btnOpen", "Gamma")});
    QVERIFY(form);
    // The rows start as Alpha, Beta, Gamma. Removing row 0 leaves Beta, Gamma; moving row 1 up
    // gives Gamma, Beta. Alpha is not active, so no message comes between.
    m_script->Add([](QWidget *m) {
        auto *list = m->findChild<QListWidget *>("lbxProjects");
        list->setCurrentRow(0);
        m->findChild<QPushButton *>("btnRemove")->click();  // Alpha
        list->setCurrentRow(1);
        m->findChild<QPushButton *>("btnUp")->click();      // Gamma before Beta
        m->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    form->Action("ActionProjectManager")->trigger();
    QTRY_VERIFY(m_script->Done());
    QCOMPARE(form->Projects()->Count(), 2);
    QCOMPARE(form->Projects()->Project(0)->ProjName, QString("Gamma"));
    // The active project moved from index 2 to 0. The index must follow the project and not stay
    // with the old position, and the combo box has to agree.
    QCOMPARE(form->Projects()->ProjectIndex(), 0);
    QCOMPARE(combo()->currentIndex(), 0);
    QCOMPARE(combo()->itemText(1), QString("Beta"));
}

void tst_ProjectCommands::loadingListedFileKeepsOneObject()
{
    const QString a = makeProject("Alpha", path("alpha"));
    const QString b = makeProject("Beta", path("beta"));
    writeSettings({a, b}, 0);
    THauptForm *form = start({}, {selectProject("btnOpen", "Alpha")});
    QVERIFY(form);
    // Kept from before the load to compare addresses: opening a listed file must activate the
    // existing object and not make a second one for the same file.
    TProjectInfo *beta = form->Projects()->Project(1);
    TScriptedPrompts prompts;
    // The open dialog is answered by this object, so the modal script needs no step.
    prompts.ExpectOpenFileName(b);
    QVERIFY(form->Projects()->LoadProject());
    QCOMPARE(form->Projects()->Count(), 2);
    QCOMPARE(form->Projects()->ActProject(), beta);
    QCOMPARE(combo()->count(), 2);
}

void tst_ProjectCommands::newProjectOnListedFileAsks_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("No keeps the listed project") << "No";
    QTest::newRow("Yes replaces it") << "Yes";
}

void tst_ProjectCommands::newProjectOnListedFileAsks()
{
    QFETCH(QString, answer);
    const QString a = makeProject("Alpha", path("alpha"));
    const QString b = path("root/Quelto-Projects/Beta.prj");
    {
        // Beta gets FTP and a host, so that the test can tell whether anything of the old project
        // outlives its replacement.
        TProjectInfo beta(b);
        beta.ProjName = "Beta";
        beta.ProjPath = path("beta/");
        beta.TransferMode = tmFtp;
        beta.Host = "ftp.beta.example";
        beta.Changed = true;
        QVERIFY(WriteProjectFile(beta, TCryptSettings()));
    }
    // The exact bytes before the command. After "No" the file must be the same byte for byte.
    const QByteArray betaBytes = TestSupport::readAll(b);
    writeSettings({a, b}, 0);
    THauptForm *form = start({}, {selectProject("btnOpen", "Alpha")});
    QVERIFY(form);
    TScriptedPrompts prompts;
    prompts.ExpectSaveFileName(b);
    // After "No" the file question comes again. The empty answer cancels it, and with it the whole
    // command.
    if (answer == "No")
        prompts.ExpectSaveFileName(QString());
    QString question;
    m_script->Add(fillProject("Delta", path("delta")));
    m_script->Add([&](QWidget *m) {
        question = TransferDialogDriver::MessageText(m);
        auto *button = m->findChild<QAbstractButton *>(answer);
        QVERIFY(button);
        button->click();
    });
    const bool made = form->Projects()->NewProject(QPoint(100, 100));
    QTRY_VERIFY(m_script->Done());
    QVERIFY2(question.contains("already exists") && question.contains(b), qPrintable(question));
    TProjectCommands *pc = form->Projects();
    // Two entries in either case: a replaced project takes over the place of the old one and is
    // not added behind it.
    QCOMPARE(pc->Count(), 2);
    QCOMPARE(combo()->count(), 2);
    TProjectInfo back(b);
    // Reads what is on disk now, so the "Yes" branch checks the file as well as the object in the
    // list.
    ReadProjectFile(1, back, 1033, TCryptSettings());
    if (answer == "No") {
        QVERIFY(!made);
        QCOMPARE(prompts.Asked().size(), 2); // back to the file dialog, then cancelled
        QCOMPARE(pc->Project(1)->ProjName, QString("Beta"));
        QCOMPARE(pc->Project(1)->Host, QString("ftp.beta.example"));
        QCOMPARE(pc->ActProject()->ProjName, QString("Alpha"));
        QCOMPARE(TestSupport::readAll(b), betaBytes);
    } else {
        QVERIFY(made);
        QCOMPARE(prompts.Asked().size(), 1);
        QCOMPARE(pc->ActProject(), pc->Project(1));
        QCOMPARE(pc->Project(1)->ProjName, QString("Delta"));
        QCOMPARE(back.ProjName, QString("Delta"));
        // The old host must be gone: the new project was made without one.
        QVERIFY(back.Host.isEmpty());
    }
}

void tst_ProjectCommands::closeOnlyProjectCreatesDefault()
{
    writeSettings({makeProject("Alpha", path("alpha"), {"a.html"})}, 0);
    // A single listed project opens without the choice, so no step is given.
    THauptForm *form = start();
    QVERIFY(form);
    QCOMPARE(form->Projects()->ActProject()->ProjName, QString("Alpha"));
    m_script->Add([](QWidget *m) {
        auto *yes = m->findChild<QAbstractButton *>("Yes");
        // The button may carry no object name. The search then goes by its text, with the "&" of
        // the shortcut removed.
        if (!yes) {
            for (auto *b : m->findChildren<QAbstractButton *>())
                if (b->text().remove('&') == "Yes")
                    yes = b;
        }
        QVERIFY(yes);
        yes->click();
    });
    form->Action("ActionProjectClose")->trigger();
    QTRY_VERIFY(m_script->Done());
    // The list does not become empty: the default project takes the place of the one that was
    // closed.
    QCOMPARE(form->Projects()->Count(), 1);
    QCOMPARE(form->Projects()->ActProject()->ProjName, QString("default"));
    // The closed project was written with its open document.
    TProjectInfo back(path("root/Quelto-Projects/Alpha.prj"));
    ReadProjectFile(0, back, 1033, TCryptSettings());
    QCOMPARE(back.FileList.size(), size_t(1));
}

void tst_ProjectCommands::tabsKeepOrderAcrossReopen()
{
    // The files are deliberately not in alphabetical order, so a sorted list of tabs would fail
    // the test.
    const QString a = makeProject("Alpha", path("alpha"), {"c.html", "a.html", "b.html"});
    const QString b = makeProject("Beta", path("beta"));
    writeSettings({a, b}, 0);
    THauptForm *form = start({}, {selectProject("btnOpen", "Alpha")});
    QVERIFY(form);
    auto tabs = [form] {
        QStringList out;
        for (int i = 0; i < form->FileTabs()->count(); ++i)
            out << form->FileTabs()->tabText(i);
        return out;
    };
    QCOMPARE(tabs(), QStringList({"c.html", "a.html", "b.html"}));
    form->FileTabs()->setCurrentIndex(1);
    QCOMPARE(form->ActiveDocument()->TextName(), path("alpha/a.html"));
    // QComboBox emits activated only for a user's choice, so the tests emit it themselves. Leaving
    // Alpha and coming back must restore both the order of its tabs and the one that was active.
    emit combo()->activated(1);
    QCOMPARE(form->Projects()->ActProject()->ProjName, QString("Beta"));
    emit combo()->activated(0);
    QCOMPARE(tabs(), QStringList({"c.html", "a.html", "b.html"}));
    QCOMPARE(form->ActiveDocument()->TextName(), path("alpha/a.html"));
}

void tst_ProjectCommands::newSubdirectoryReportsExisting()
{
    writeSettings({makeProject("Alpha", path("alpha"))}, 0);
    THauptForm *form = start();
    QVERIFY(form);
    QDir().mkpath(path("alpha/img"));
    form->ShowFolderInTree(path("alpha"));
    // Waits, as the explorer may follow the tree a little later. The new folder is made below the
    // folder shown there.
    QTRY_COMPARE(form->ExplorerFolder(), path("alpha"));
    // Replaces the question for the name, so no input dialog opens and the only step needed is the
    // one for the message.
    form->Explorer()->InputText = [](const QString &, const QString &) { return QString("img"); };
    QString message;
    m_script->Add(readMessage(&message));
    form->findChild<QAbstractButton *>("btnNewDir")->click();
    QTRY_VERIFY(m_script->Done());
    QCOMPARE(message, "Cannot create directory: " + path("alpha/img") + "!");
    // A name with a slash creates both levels, css and deep inside it.
    form->Explorer()->InputText = [](const QString &, const QString &) { return QString("css/deep"); };
    form->findChild<QAbstractButton *>("btnNewDir")->click();
    QVERIFY(QFileInfo(path("alpha/css/deep")).isDir());
}

void tst_ProjectCommands::folderUpReachesTheComputerLevel()
{
    writeSettings({makeProject("Alpha", path("alpha"))}, 0);
    THauptForm *form = start();
    QVERIFY(form);
    // Uses a real folder of the system, since the way up has to end at the root of the file
    // system.
    form->ShowFolderInTree(QStringLiteral("/usr/share"));
    QTRY_COMPARE(form->ExplorerFolder(), QStringLiteral("/usr/share"));
    auto *up = form->findChild<QAbstractButton *>("btnDirUp");
    QVERIFY(up);
    up->click();
    QTRY_COMPARE(form->ExplorerFolder(), QStringLiteral("/usr"));
    up->click();
    QTRY_COMPARE(form->ExplorerFolder(), QStringLiteral("/"));
    // There is nothing above "/", so this click must leave the folder as it is.
    up->click();
    QCOMPARE(form->ExplorerFolder(), QStringLiteral("/"));
}

void tst_ProjectCommands::secondProjectEndToEnd()
{
    // First start: the root question, then the default project with one document.
    THauptForm *form = start({}, {chooseFile(path("root"))});
    QVERIFY(form);
    QVERIFY(TestSupport::writeAll(path("root/default/index.html"), "<p>one</p>\r\n<p>two</p>\r\n"));
    QVERIFY(form->OpenFile(path("root/default/index.html")));
    // The two documents get different caret positions, {4, 2} here and {2, 3} in the other, so
    // restoring the wrong one or swapping the numbers would show.
    form->ActiveDocument()->TextBuffer()->SetCaretXY({4, 2});

    // A second project with its own root and FTP destination.
    m_script->Add(fillProject("Shop", path("shop"), "ftp.shop.example"));
    m_script->Add(chooseFile(path("root/Quelto-Projects/Shop.prj")));
    form->Action("ActionProjectNew")->trigger();
    QTRY_VERIFY(m_script->Done());
    QCOMPARE(form->Projects()->Count(), 2);
    QCOMPARE(form->Projects()->ActProject()->ProjName, QString("Shop"));
    QCOMPARE(form->HtmPath(), path("shop/"));
    QVERIFY(TestSupport::writeAll(path("shop/cart.css"), "a{}\r\nb{}\r\nc{}\r\n"));
    QVERIFY(form->OpenFile(path("shop/cart.css")));
    form->ActiveDocument()->TextBuffer()->SetCaretXY({2, 3});

    // Switch back: the default project's document with its caret.
    combo()->setCurrentIndex(0);
    emit combo()->activated(0);
    QCOMPARE(form->Projects()->ActProject()->ProjName, QString("default"));
    QCOMPARE(form->ActiveDocument()->TextName(), path("root/default/index.html"));
    QCOMPARE(form->ActiveDocument()->TextBuffer()->CaretXY(), (TBufferCoord{4, 2}));

    // End and start again: both projects, the choice between them.
    QVERIFY(form->close());
    // The old program must be gone before start() is called. The assignment there builds the new
    // one first and only then destroys the old one, so both would exist together.
    m_program.reset();
    form = start({}, {selectProject("btnOpen", "Shop")});
    QVERIFY(form);
    QCOMPARE(form->Projects()->Count(), 2);
    QCOMPARE(form->Projects()->ActProject()->ProjName, QString("Shop"));
    QCOMPARE(form->ActiveDocument()->TextName(), path("shop/cart.css"));
    QCOMPARE(form->ActiveDocument()->TextBuffer()->CaretXY(), (TBufferCoord{2, 3}));
    const TProjectInfo *shop = form->Projects()->ActProject();
    QCOMPARE(int(shop->TransferMode), int(tmFtp));
    QCOMPARE(shop->Host, QString("ftp.shop.example"));
    QCOMPARE(shop->Password, QString("secret"));
    // The password came back in the line above, yet the file must not contain it as plain UTF-16
    // text. The byte order mark is cut off because it stands only at the beginning of a file and
    // would keep the search from matching.
    QVERIFY(!TestSupport::readAll(path("root/Quelto-Projects/Shop.prj")).contains(utf16le("secret").mid(2)));

    combo()->setCurrentIndex(0);
    emit combo()->activated(0);
    QCOMPARE(form->ActiveDocument()->TextName(), path("root/default/index.html"));
    QCOMPARE(form->ActiveDocument()->TextBuffer()->CaretXY(), (TBufferCoord{4, 2}));
}

namespace {
// Goes through the top-level windows, so a test can ask at any moment without holding a pointer to
// the screen. Gives null if none is visible.
QWidget *visibleStartScreen()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<TStartScreen *>(w) && w->isVisible())
            return w;
    return nullptr;
}

// Records what the windows do while a command runs.
class TWindowEvents : public QObject
{
public:
    // Installed on the application, so it sees the events of all widgets. Create it right before
    // the command under test, or what the start did is recorded too.
    explicit TWindowEvents(QWidget *main) : m_main(main) { qApp->installEventFilter(this); }
    ~TWindowEvents() override { qApp->removeEventFilter(this); }
    bool StartScreenShown = false;
    QStringList StartScreenProjects;
    bool MainHidden = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<TStartScreen *>(watched))
            StartScreenShown = true;
        if (event->type() == QEvent::Hide && watched == m_main)
            MainHidden = true;
        // The labels are read when the screen hides and not when it shows, so that text set while
        // it was up is included. Each text is kept once.
        if (auto *screen = qobject_cast<TStartScreen *>(watched); screen && event->type() == QEvent::Hide) {
            for (QLabel *l : screen->findChildren<QLabel *>())
                if (!l->text().isEmpty() && !StartScreenProjects.contains(l->text()))
                    StartScreenProjects << l->text();
        }
        // The filter only watches; returning true would keep the event from its receiver.
        return false;
    }

private:
    QWidget *m_main;
};
} // namespace

// At the first start the folder picker is not hidden behind the start screen, which stays on
// top of every window: it steps back while the picker is open.
void tst_ProjectCommands::startScreenStepsBackForThePicker()
{
    // Begins as true, so the test also fails if the picker does not come up and the step below
    // does not run.
    bool screenOverPicker = true;
    THauptForm *form = start({}, {[&](QWidget *m) {
        screenOverPicker = visibleStartScreen() != nullptr;
        acceptFile(m, path("root"));
    }});
    QVERIFY(form);
    QCOMPARE(m_script->Seen, QStringList{"TShellDirDialog"});
    QVERIFY(!screenOverPicker);
}

// "Lindaro", then "Lindaro - " + the chosen project: the application's display name and the end
// of the main window's title, which keeps its document part after dialogs and a restart.
void tst_ProjectCommands::titlesFollowTheProject()
{
    THauptForm *form = start({}, {chooseFile(path("root"))});
    QVERIFY(form);
    // Waits until the window is really on screen before its title is looked at.
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QCOMPARE(QGuiApplication::applicationDisplayName(), QString("Lindaro - default"));
    QVERIFY(TestSupport::writeAll(path("root/default/index.html"), "<p>one</p>\r\n"));
    QVERIFY(form->OpenFile(path("root/default/index.html")));
    // Taken once and used again after the dialog and after the restart: the document part must be
    // the same text each time.
    const QString docPart = " - [" + form->ActiveDocument()->windowTitle() + "]";
    QVERIFY2(form->windowTitle().contains(docPart), qPrintable(form->windowTitle()));
    QVERIFY2(form->windowTitle().endsWith("Lindaro - default"), qPrintable(form->windowTitle()));

    // A dialog comes and goes: the document part stays.
    m_script->Add(reject());
    form->Action("ActionAutoSave")->trigger();
    QTRY_VERIFY(m_script->Done());
    QVERIFY2(form->windowTitle().contains(docPart), qPrintable(form->windowTitle()));

    m_script->Add(fillProject("Shop", path("shop")));
    m_script->Add(chooseFile(path("root/Quelto-Projects/Shop.prj")));
    form->Action("ActionProjectNew")->trigger();
    QTRY_VERIFY(m_script->Done());
    QCOMPARE(QGuiApplication::applicationDisplayName(), QString("Lindaro - Shop"));
    QVERIFY2(form->windowTitle().endsWith("Lindaro - Shop"), qPrintable(form->windowTitle()));
    combo()->setCurrentIndex(0);
    emit combo()->activated(0);
    QCOMPARE(QGuiApplication::applicationDisplayName(), QString("Lindaro - default"));

    // Ended and started again: the project's document is back, and so is the title's part.
    QVERIFY(form->close());
    m_program.reset();
    // Two projects are listed by now, so the start asks which one to open.
    form = start({}, {selectProject("btnOpen", "default")});
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QCOMPARE(form->ActiveDocument()->TextName(), path("root/default/index.html"));
    QVERIFY2(form->windowTitle().contains(docPart), qPrintable(form->windowTitle()));
    QVERIFY2(form->windowTitle().endsWith("Lindaro - default"), qPrintable(form->windowTitle()));
}

// Another project in the combo box: the preview window closes, and the start screen shows the
// project while the main window is away; then the main window is back.
void tst_ProjectCommands::switchShowsTheStartScreenAndClosesThePreview()
{
    // Set before the start, so that the preview opened below works without the web view.
    WebViewRuntime::SetCanUseWebView(false);
    writeSettings({makeProject("Alpha", path("alpha"), {"a.html"}), makeProject("Beta", path("beta"), {"b.html"})},
                  0);
    THauptForm *form = start({}, {selectProject("btnOpen", "Alpha")});
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QCOMPARE(form->Projects()->ActProject()->ProjName, QString("Alpha"));
    form->Preview()->ActionPreview();
    QVERIFY(form->Preview()->PreviewWindow());
    QTRY_VERIFY(form->Preview()->PreviewWindow()->isVisible());
    // Created after the start and the preview are done, so only the switch of projects is
    // recorded.
    TWindowEvents seen(form);
    // setCurrentIndex makes the box show the entry, and the signal below it acts as the user's
    // choice.
    combo()->setCurrentIndex(1);
    emit combo()->activated(1);
    QCOMPARE(form->Projects()->ActProject()->ProjName, QString("Beta"));
    // The preview is hidden but its window object still exists, since it is used here after the
    // switch.
    QVERIFY(!form->Preview()->PreviewWindow()->isVisible());
    QVERIFY(seen.StartScreenShown);
    QVERIFY(seen.MainHidden);
    QVERIFY2(seen.StartScreenProjects.contains("Beta"), qPrintable(seen.StartScreenProjects.join('/')));
    // Waits, because the start screen may disappear a little after the switch has returned.
    QTRY_VERIFY(!visibleStartScreen());
    QVERIFY(form->isVisible());
    WebViewRuntime::SetCanUseWebView(true);
}

// "Close current project?" comes up where the mouse is, not in the middle of the window.
void tst_ProjectCommands::closeProjectAsksAtTheMouse()
{
    writeSettings({makeProject("Alpha", path("alpha")), makeProject("Beta", path("beta"))}, 0);
    THauptForm *form = start({}, {selectProject("btnOpen", "Alpha")});
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    // A point near the window's upper left corner, well away from the middle, so that a centred
    // dialog would not pass by chance.
    const QPoint mouse = form->geometry().topLeft() + QPoint(40, 60);
    QCursor::setPos(mouse);
    // The window system may move the pointer with a delay; the action must not be triggered before
    // it has arrived.
    QTRY_COMPARE(QCursor::pos(), mouse);
    QPoint at;
    QString text;
    // The position is read inside the step, while the dialog is still open. Rejecting it leaves
    // the project in place, hence the two projects at the end.
    m_script->Add([&](QWidget *m) {
        at = m->pos();
        text = TransferDialogDriver::MessageText(m);
        qobject_cast<QDialog *>(m)->reject();
    });
    form->Action("ActionProjectClose")->trigger();
    QTRY_VERIFY(m_script->Done());
    QCOMPARE(text, QString("Close current project?"));
    QCOMPARE(at, mouse);
    QCOMPARE(form->Projects()->Count(), 2);
}

// Supplies main() with a QApplication. The moc output is included below because the Q_OBJECT class
// is defined in a .cpp and not in a header.
QTEST_MAIN(tst_ProjectCommands)
#include "tst_ProjectCommands.moc"
