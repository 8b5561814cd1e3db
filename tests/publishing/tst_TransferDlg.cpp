/*
 * Drives the real TTransferDialog through simulated clicks and keys, then compares what it showed
 * and what Execute() handed back. Execute() blocks in a modal loop, so a test first registers an
 * action with OnNextModal, which runs inside that loop, works the dialog and closes it. The action
 * copies the dialog's state into locals of the test, and the checks follow once Execute() has
 * returned. Mode, directory, folder history and filter go in as presets and come out as the user's
 * choice. A temporary project folder, renewed before each run, supplies the paths.
 */
#include "publishing/TransferDlg.h"

#include "foundation/IniFileUtils.h"
#include "foundation/dialogs/HListBox.h"
#include "support/ScriptedPrompts.h"
#include "support/SettingsSave.h"
#include "support/TransferDialogDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using TransferDialogDriver::MessageText;
using TransferDialogDriver::OnNextModal;

namespace {

// Finds a descendant by object name and type. A name that exists on a widget of another type also
// counts as missing. qFatal ends the whole test program, so callers can use the result without a
// null check.
template<typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

// Radio buttons and check boxes take clicks on their indicator and text only.
void click(QWidget *dialog, const char *name)
{
    // A null QPoint makes QTest click the centre of the widget. On a wide radio button or check
    // box the centre can lie to the right of its text, where a click has no effect, hence the
    // point 6 pixels from the left edge at half height.
    QWidget *w = child<QWidget>(dialog, name);
    const bool indicator = w->inherits("QRadioButton") || w->inherits("QCheckBox");
    QTest::mouseClick(w, Qt::LeftButton, {}, indicator ? QPoint(6, w->height() / 2) : QPoint());
}

// Selects the folder scope and closes the drop-down list of edPath. An open popup grabs mouse and
// keyboard input in Qt, so it must be gone before a test sends further events to the dialog.
void clickFolderScope(QWidget *dialog)
{
    click(dialog, "rbTransferMode3");
    child<THistoryCombo>(dialog, "edPath")->hidePopup();
}

// Replaces the text of an editable combo box by key events rather than setText(), so the dialog
// sees the same edit signals as from a user. The old text is selected and deleted first, otherwise
// the new text would be added to it.
void typeInto(QWidget *dialog, const char *comboName, const QString &text)
{
    QLineEdit *edit = child<THistoryCombo>(dialog, comboName)->lineEdit();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// What the dialog showed when it opened.
struct Shown {
    // Plain copies, so that the checks can run after the dialog has closed. A failing QCOMPARE
    // inside the action would leave just the lambda, not the test function.
    QString hostname, host, dest, file, dir, path, filter;
    bool verzVisible = false;
    QString checked;
    bool pathEnabled = false, syncEnabled = false, syncChecked = false;
};

// Must run while the dialog is on screen: isVisible() is false for any child of a hidden window,
// so a later call would report lblVerz as hidden in all cases.
Shown readShown(QWidget *d)
{
    Shown s;
    s.hostname = child<QLabel>(d, "lblHostname")->text();
    s.host = child<QLabel>(d, "lblHost")->text();
    s.dest = child<QLabel>(d, "lblDest")->text();
    s.verzVisible = child<QLabel>(d, "lblVerz")->isVisible();
    s.file = child<QLabel>(d, "lblFile")->text();
    s.dir = child<QLabel>(d, "lblDir")->text();
    s.path = child<THistoryCombo>(d, "edPath")->currentText();
    s.filter = child<THistoryCombo>(d, "edFilter")->currentText();
    // Records the name of the checked radio button. With none checked the name stays empty, which
    // no expected value in these tests matches.
    for (const char *name : {"rbTransferMode0", "rbTransferMode1", "rbTransferMode2",
                             "rbTransferMode3", "rbTransferMode4"}) {
        if (child<QRadioButton>(d, name)->isChecked())
            s.checked = QLatin1String(name);
    }
    s.pathEnabled = child<THistoryCombo>(d, "edPath")->isEnabled();
    s.syncEnabled = child<QCheckBox>(d, "cbSync")->isEnabled();
    s.syncChecked = child<QCheckBox>(d, "cbSync")->isChecked();
    return s;
}

} // namespace

class tst_TransferDlg : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init() before each test function and again before each data row, so rows don't
    // share folders. A function whose name ends in _data supplies the rows for the one without
    // that ending.
    void init();
    void noActiveDocument();
    void activeDocumentInASubfolder();
    void destination_data();
    void destination();
    void choice_data();
    void choice();
    void folderWithAllFilesKeepsTheHistory();
    void folderButtonOutsideTheProject();
    void folderButtonOpensTheFolderPicker();
    void folderHistoryAsCommaText();
    void missingFolderKeepsTheDialogOpen();
    void staleFolderDoesNotBlockOtherScopes();
    void filterHistoryInSettings();

private:
    // Owns the temporary folder, which is deleted from disk together with the object. Assigning a
    // new one in init() therefore removes the folder of the previous run.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Project root without a trailing slash. The tests append "/..." themselves.
    QString m_prj;
};

// Builds a project "site" with a subfolder "img", and a folder "other" beside it, outside the
// project. Tests that need more folders create them on their own.
void tst_TransferDlg::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_prj = m_dir->filePath("site");
    QVERIFY(QDir().mkpath(m_prj + "/img"));
    QVERIFY(QDir().mkpath(m_dir->filePath("other")));
}

// An empty directory stands for no open document. The preset asks for all files, yet the dialog is
// expected to open with rbTransferMode4 checked, and Escape must make Execute() return false with
// directory still empty.
void tst_TransferDlg::noActiveDocument()
{
    TTransferDialog dlg;
    Shown shown;
    // The action has to be registered before Execute(), which doesn't return until the dialog is
    // closed. Capturing locals by reference works because they outlive that call.
    OnNextModal([&](QWidget *d) {
        shown = readShown(d);
        QTest::keyClick(d, Qt::Key_Escape);
    });
    int mode = tmAllFiles | tmSubDirs;
    QString directory, subDirs, filter;
    QVERIFY(!dlg.Execute("/srv/www", m_prj, QPoint(100, 100), mode, directory, subDirs, filter));
    QCOMPARE(shown.checked, QString("rbTransferMode4"));
    QVERIFY(shown.file.isEmpty());
    QCOMPARE(shown.dir, QString("<root>"));
    QVERIFY(shown.path.isEmpty());
    QCOMPARE(shown.filter, QString("*.*"));
    QVERIFY(!shown.pathEnabled);
    QVERIFY(shown.syncEnabled);
    QVERIFY(directory.isEmpty());
}

// directory is used in both directions: the full path of the active document goes in, the chosen
// folder with a trailing slash comes out. For "site/img/logo.png" the dialog offers "img" as
// folder, and accepting the folder scope returns "site/img/". The image itself is never created,
// just its folder.
void tst_TransferDlg::activeDocumentInASubfolder()
{
    TTransferDialog dlg;
    Shown shown;
    OnNextModal([&](QWidget *d) {
        shown = readShown(d);
        clickFolderScope(d);
        QTest::keyClick(d, Qt::Key_Return);
    });
    int mode = tmCurrentFile;
    QString directory = m_prj + "/img/logo.png";
    QString subDirs = "css,js";
    QString filter;
    QVERIFY(dlg.Execute("/srv/www", m_prj, QPoint(100, 100), mode, directory, subDirs, filter));
    QCOMPARE(shown.checked, QString("rbTransferMode0"));
    QCOMPARE(shown.file, QString("img/logo.png"));
    QCOMPARE(shown.dir, QString("img"));
    QCOMPARE(shown.path, QString("img"));
    QVERIFY(!shown.syncEnabled); // never with the current file alone
    QCOMPARE(mode, int(tmFolder));
    QCOMPARE(directory, m_prj + "/img/");
    // The history comes back as it went in: accepting the preset folder "img" doesn't add it to
    // the list.
    QCOMPARE(subDirs, QString("css,js"));
    QCOMPARE(filter, QString("*.*"));
}

// A destination with a "|" is split into server and remote folder, and lblVerz is visible. Without
// the bar the whole text is a local path, the host label stays empty and lblVerz is hidden.
void tst_TransferDlg::destination_data()
{
    QTest::addColumn<QString>("dest");
    QTest::addColumn<QString>("hostname");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("shownDest");
    QTest::addColumn<bool>("verzVisible");
    QTest::newRow("FTP server and remote folder")
        << "ftp.example.org|/htdocs/site" << "Server:" << "ftp.example.org" << "/htdocs/site" << true;
    QTest::newRow("local folder") << "/srv/www/site" << "Path:" << "" << "/srv/www/site" << false;
}

void tst_TransferDlg::destination()
{
    QFETCH(QString, dest);
    QFETCH(QString, hostname);
    QFETCH(QString, host);
    QFETCH(QString, shownDest);
    QFETCH(bool, verzVisible);
    TTransferDialog dlg;
    Shown shown;
    OnNextModal([&](QWidget *d) {
        shown = readShown(d);
        click(d, "CancelButton");
    });
    // Mode 0 and an empty directory are enough here, since just the destination labels are
    // compared and the dialog is cancelled.
    int mode = 0;
    QString directory, subDirs, filter;
    QVERIFY(!dlg.Execute(dest, m_prj, QPoint(50, 50), mode, directory, subDirs, filter));
    QCOMPARE(shown.hostname, hostname);
    QCOMPARE(shown.host, host);
    QCOMPARE(shown.dest, shownDest);
    QCOMPARE(shown.verzVisible, verzVisible);
}

void tst_TransferDlg::choice_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<QString>("scope"); // radio button to click, empty: keep the preset
    QTest::addColumn<QStringList>("boxes"); // check boxes to click
    QTest::addColumn<QString>("typedFilter");
    // The expected mode is a scope number plus one value per option: cbSubDir adds 8, cbSync 16
    // and cbOverwrite 32. The rows spell out the sums as plain numbers, so a changed constant
    // shows up as a failure.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("filter");
    // rbTransferMode2 alone yields 10, which already includes the 8 for subfolders. Synchronising
    // adds 16, giving 26.
    QTest::newRow("all project files, synchronised")
        << 0 << "rbTransferMode2" << QStringList {"cbSync"} << "" << 26 << "*.*";
    // The preset holds the synchronise flag with the current file as scope. The flag must be
    // dropped on accepting, which leaves the 32 of cbOverwrite.
    QTest::newRow("current file never synchronises")
        << int(tmSync) << "" << QStringList {"cbOverwrite"} << "" << 32 << "*.*";
    QTest::newRow("current folder, overwrite all")
        << 0 << "rbTransferMode1" << QStringList {"cbOverwrite"} << "" << 33 << "*.*";
    // Nothing is clicked, so the preset has to survive opening and accepting: 4 for the changed
    // files plus 16 gives 20.
    QTest::newRow("changed files kept from the preset, synchronised")
        << int(tmChanged | tmSync) << "" << QStringList {} << "" << 20 << "*.*";
    // The folder scope counts 3 and cbSubDir adds 8, giving 11. The typed filter must come back
    // unchanged.
    QTest::newRow("folder with filter and subfolders")
        << 0 << "rbTransferMode3" << QStringList {"cbSubDir"} << "*.htm" << 11 << "*.htm";
    // The preset has synchronise set, but switching to the folder scope must clear it: 3 remains,
    // not 19.
    QTest::newRow("folder scope unchecks synchronise")
        << int(tmCurrentDir | tmSync) << "rbTransferMode3" << QStringList {} << "" << 3 << "*.*";
}

void tst_TransferDlg::choice()
{
    QFETCH(int, preset);
    QFETCH(QString, scope);
    QFETCH(QStringList, boxes);
    QFETCH(QString, typedFilter);
    QFETCH(int, mode);
    QFETCH(QString, filter);
    TTransferDialog dlg;
    OnNextModal([&](QWidget *d) {
        // The scope goes first because it decides which boxes are enabled. With preset 0, the
        // current file, cbSync is disabled and would ignore a click made before the scope has
        // changed.
        if (scope == "rbTransferMode3")
            clickFolderScope(d);
        else if (!scope.isEmpty())
            click(d, qPrintable(scope));
        for (const QString &box : boxes)
            click(d, qPrintable(box));
        if (!typedFilter.isEmpty())
            typeInto(d, "edFilter", typedFilter);
        QTest::keyClick(d, Qt::Key_Return);
    });
    int result = preset;
    QString directory = m_prj + "/index.html";
    QString subDirs, gotFilter;
    QVERIFY(dlg.Execute("ftp.example.org|/htdocs", m_prj, QPoint(100, 100), result, directory,
                        subDirs, gotFilter));
    QCOMPARE(result, mode);
    QCOMPARE(gotFilter, filter);
    // A filter other than "*.*" must end up first in the history. The dialog object still exists
    // after Execute(), so its combo box can be read directly.
    if (filter != "*.*")
        QCOMPARE(child<THistoryCombo>(&dlg, "edFilter")->HistoryList().Strings(0), filter);
}

// Counterpart to the filter check in choice(): "*.*" is returned as the filter but must not enter
// the history, so the list is compared as a whole before and after.
void tst_TransferDlg::folderWithAllFilesKeepsTheHistory()
{
    TTransferDialog dlg;
    const QStringList before = child<THistoryCombo>(&dlg, "edFilter")->HistoryList().Items();
    OnNextModal([&](QWidget *d) {
        clickFolderScope(d);
        QTest::keyClick(d, Qt::Key_Return);
    });
    int mode = 0;
    QString directory = m_prj + "/index.html", subDirs, filter = "*.*";
    QVERIFY(dlg.Execute("/srv", m_prj, QPoint(100, 100), mode, directory, subDirs, filter));
    QCOMPARE(filter, QString("*.*"));
    QCOMPARE(child<THistoryCombo>(&dlg, "edFilter")->HistoryList().Items(), before);
}

void tst_TransferDlg::folderButtonOutsideTheProject()
{
    TTransferDialog dlg;
    TScriptedPrompts prompts;
    // The prepared answer takes the place of the folder picker, so the click on btnPath further
    // down opens no second window. It must be set before that click.
    prompts.ExpectChooseFolder(m_dir->filePath("other"));
    QString shownPath;
    OnNextModal([&](QWidget *d) {
        click(d, "btnPath");
        shownPath = child<THistoryCombo>(d, "edPath")->currentText();
        QTest::keyClick(d, Qt::Key_Return);
    });
    int mode = 0;
    QString directory = m_prj + "/img/a.png", subDirs = "img", filter;
    QVERIFY(dlg.Execute("/srv", m_prj, QPoint(100, 100), mode, directory, subDirs, filter));
    const TAskedPrompt asked = prompts.Last();
    // The prompt starts in the folder of the active document, while its home is the project root
    // with a trailing slash.
    QCOMPARE(asked.Title, QString("Select directory"));
    QCOMPARE(asked.Home, m_prj + "/");
    QCOMPARE(asked.Dir, m_prj + "/img");
    QCOMPARE(shownPath, QString("../other"));
    // No radio button was clicked: choosing a folder with the button switches to the folder scope
    // by itself.
    QCOMPARE(mode, int(tmFolder));
    QCOMPARE(directory, m_dir->filePath("other") + "/");
    // The picked folder is put in front of the history, in its form relative to the project, while
    // directory above holds the absolute path.
    QCOMPARE(subDirs, QString("../other,img"));
}

// Same button, this time with the real picker, and a folder two levels deep. No answer is
// scripted, so the test has to operate a second modal window nested in the first.
void tst_TransferDlg::folderButtonOpensTheFolderPicker()
{
    QVERIFY(QDir().mkpath(m_prj + "/css/print"));
    TTransferDialog dlg;
    QString shownPath;
    OnNextModal([&](QWidget *d) {
        // The picker comes up inside the transfer dialog's exec().
        OnNextModal([this](QWidget *picker) { TransferDialogDriver::ChooseFolder(picker, m_prj + "/css/print"); }, d);
        // The click returns only after the picker has closed. That is why its action is registered
        // beforehand, and why edPath can be read on the next line.
        click(d, "btnPath");
        shownPath = child<THistoryCombo>(d, "edPath")->currentText();
        QTest::keyClick(d, Qt::Key_Return);
    });
    int mode = 0;
    QString directory = m_prj + "/index.html", subDirs, filter;
    QVERIFY(dlg.Execute("/srv", m_prj, QPoint(100, 100), mode, directory, subDirs, filter));
    QCOMPARE(shownPath, QString("css/print"));
    QCOMPARE(mode, int(tmFolder));
    QCOMPARE(directory, m_prj + "/css/print/");
}

// The history travels as comma text: items with blanks or quotes are enclosed in quotes, and a
// quote inside an item is doubled. Blanks around an unquoted item are dropped, so " css " is
// offered as "css" and written back without them.
void tst_TransferDlg::folderHistoryAsCommaText()
{
    QVERIFY(QDir().mkpath(m_prj + "/my images"));
    TTransferDialog dlg;
    QStringList offered;
    OnNextModal([&](QWidget *d) {
        auto *combo = child<THistoryCombo>(d, "edPath");
        for (int i = 0; i < combo->count(); ++i)
            offered << combo->itemText(i);
        clickFolderScope(d);
        typeInto(d, "edPath", "my images");
        QTest::keyClick(d, Qt::Key_Return);
    });
    int mode = 0;
    QString directory = m_prj + "/index.html", filter;
    QString subDirs = "\"my images\", css ,\"say \"\"hi\"\"\"";
    QVERIFY(dlg.Execute("/srv", m_prj, QPoint(100, 100), mode, directory, subDirs, filter));
    QCOMPARE(offered, (QStringList {"my images", "css", "say \"hi\""}));
    QCOMPARE(directory, m_prj + "/my images/");
    QCOMPARE(subDirs, QString("\"my images\",css,\"say \"\"hi\"\"\""));
}

// Accepting a missing folder must show a message and return to the same dialog with the focus on
// the folder field. Three steps are chained, each registering the next: type "nope" and accept,
// dismiss the message box, then inspect the dialog and accept an existing folder.
void tst_TransferDlg::missingFolderKeepsTheDialogOpen()
{
    TTransferDialog dlg;
    QString message;
    bool stillOpen = false;
    bool focusOnFolder = false;
    // The inner action outlives the outer one's frame: it gets plain pointers.
    QString *pMessage = &message;
    // The targets are locals of the test function, which stays on the stack until Execute()
    // returns, so the copied pointers remain valid in all nested actions.
    bool *pStillOpen = &stillOpen;
    bool *pFocus = &focusOnFolder;
    OnNextModal([=](QWidget *d) {
        clickFolderScope(d);
        typeInto(d, "edPath", "nope");
        OnNextModal([=](QWidget *box) {
            *pMessage = MessageText(box);
            QTest::keyClick(box, Qt::Key_Return);
            OnNextModal([=](QWidget *again) {
                // Look once the message box has fully returned into the dialog.
                QTimer::singleShot(0, d, [=] {
                    *pStillOpen = again == d && d->isVisible();
                    // Either widget may hold the focus, because an editable combo box and its line
                    // edit share it.
                    auto *combo = child<THistoryCombo>(d, "edPath");
                    *pFocus = d->focusWidget() == combo || d->focusWidget() == combo->lineEdit();
                    // "img" exists from init(), so this second Return is accepted. Without it the
                    // dialog would stay open and Execute() would not come back.
                    typeInto(d, "edPath", "img");
                    QTest::keyClick(d, Qt::Key_Return);
                });
            }, box);
        }, d);
        QTest::keyClick(d, Qt::Key_Return);
    });
    int mode = 0;
    QString directory = m_prj + "/index.html", subDirs, filter;
    QVERIFY(dlg.Execute("/srv", m_prj, QPoint(100, 100), mode, directory, subDirs, filter));
    QCOMPARE(message, "Directory:\n" + m_prj + "/nope\nnot found!");
    QVERIFY(stillOpen);
    QVERIFY(focusOnFolder);
    QCOMPARE(directory, m_prj + "/img/");
}

// A folder that doesn't exist matters for the folder scope alone. After switching to
// rbTransferMode2 the dialog must close without a message and return 10, that is 2 for the scope
// and 8 for subfolders.
void tst_TransferDlg::staleFolderDoesNotBlockOtherScopes()
{
    TTransferDialog dlg;
    OnNextModal([&](QWidget *d) {
        clickFolderScope(d);
        typeInto(d, "edPath", "deleted-meanwhile");
        click(d, "rbTransferMode2");
        QTest::keyClick(d, Qt::Key_Return);
    });
    int mode = 0;
    QString directory = m_prj + "/index.html", subDirs, filter;
    QVERIFY(dlg.Execute("/srv", m_prj, QPoint(100, 100), mode, directory, subDirs, filter));
    QCOMPARE(mode, 10);
}

void tst_TransferDlg::filterHistoryInSettings()
{
    const QString ini = m_dir->filePath("Quelto.ini");
    {
        auto file = TUnicodeIniFile::CreateForWrite(ini);
        file->WriteString("TransferFilter", "History0", "*.css");
        file->WriteString("TransferFilter", "History1", "*.js");
        // An entry behind a gap in the numbering. It must not be carried along, and must be gone
        // from the file after saving.
        file->WriteString("TransferFilter", "History7", "stale");
        QVERIFY(file->Save());
    }
    {
        // Declared before the dialog and therefore destroyed after it. The file is read again once
        // both are gone.
        const TSettingsFileScope settings(ini);
        TTransferDialog dlg;
        dlg.LoadFromIni(ini);
        QString shownFilter;
        OnNextModal([&](QWidget *d) {
            shownFilter = child<THistoryCombo>(d, "edFilter")->currentText();
            clickFolderScope(d);
            typeInto(d, "edFilter", "*.htm");
            QTest::keyClick(d, Qt::Key_Return);
        });
        int mode = 0;
        QString directory = m_prj + "/index.html", subDirs, filter;
        QVERIFY(dlg.Execute("/srv", m_prj, QPoint(100, 100), mode, directory, subDirs, filter));
        // With no filter passed in, the dialog opens with the newest history entry instead of
        // "*.*".
        QCOMPARE(shownFilter, QString("*.css"));
        QCOMPARE(filter, QString("*.htm"));
    }
    const auto file = TUnicodeIniFile::CreateForRead(ini);
    // The new filter takes the first place and the older ones move down by one: "*.css" from 0 to
    // 1, "*.js" from 1 to 2.
    QCOMPARE(file->ReadString("TransferFilter", "History0", ""), QString("*.htm"));
    QCOMPARE(file->ReadString("TransferFilter", "History1", ""), QString("*.css"));
    QCOMPARE(file->ReadString("TransferFilter", "History2", ""), QString("*.js"));
    QVERIFY(!file->ValueExists("TransferFilter", "History7"));
}

// Generates main() with a QApplication, which widgets need. The .moc include has to follow because
// the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(tst_TransferDlg)
#include "tst_TransferDlg.moc"
