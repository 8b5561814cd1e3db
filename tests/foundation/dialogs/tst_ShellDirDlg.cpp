/*
 * Exercises the folder dialog on temporary folders, together with the functions behind it for the
 * recent list and for deleting a tree. Execute is modal, so the clicks are queued through
 * whenModal and the chosen path comes back in the string passed by reference. The file system
 * models fill in the background, which is why row counts and visibility are polled with the QTRY
 * macros rather than compared once. Settings go through an INI file, where one dialog stores its
 * history and position and another reads them back.
 */
#include "foundation/IniFileUtils.h"
#include "foundation/dialogs/ShellDirDlg.h"
#include "support/AccessibleCells.h"
#include "support/DialogsTestSupport.h"
#include "support/SettingsSave.h"
#include "support/TestSupport.h"
#include "support/WriteFaults.h"

#include <QAccessible>
#include <QComboBox>
#include <QCheckBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTemporaryDir>
#include <QtTest>

using DialogsTestSupport::whenModal;

class tst_ShellDirDlg : public QObject
{
    Q_OBJECT
private slots:
    void recentFolders_data();
    void recentFolders();
    void deleteTreeKeepsLinkTargets();
    void chosenFolderEndsWithSlash();
    void missingFolderOpensDocuments();
    void historyAndGeometryRoundTrip();
    void failedSaveAtCloseIsReported();
    void newFolderCreated();
    void updateShowsWhatWasMadeMeanwhile();
    void updateKeepsTheClickedFolderInView_data();
    void updateKeepsTheClickedFolderInView();
    void showFilesWidensWithDetailColumns();
    void deleteDefinitelyRemovesOnlyTheFolder();
    void treeCellsFollowANewFolder();
};

void tst_ShellDirDlg::recentFolders_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QStringList>("after");
    QStringList fifteen;
    for (int i = 0; i < 15; ++i)
        fifteen << QStringLiteral("/d%1").arg(i);
    // The list is full at fifteen: "/new" goes to the front, "/d0" to "/d13" move down, and "/d14"
    // falls off the end.
    QStringList sixteen = fifteen.mid(0, 14);
    sixteen.prepend(QStringLiteral("/new"));
    QTest::newRow("sixteenth drops the oldest") << fifteen << "/new" << sixteen;
    // The comparison ignores case, so "/web/site" is taken for the existing "/Web/Site": the old
    // entry goes away instead of a second one being added.
    QTest::newRow("other case moves up with new spelling")
        << QStringList{"/a", "/Web/Site"} << "/web/site" << QStringList{"/web/site", "/a"};
}

void tst_ShellDirDlg::recentFolders()
{
    QFETCH(QStringList, before);
    QFETCH(QString, dir);
    QFETCH(QStringList, after);
    // AddRecentFolder changes the list in place; before is a local copy of the row's data, so the
    // row itself is not touched.
    AddRecentFolder(before, dir);
    QCOMPARE(before, after);
}

void tst_ShellDirDlg::deleteTreeKeepsLinkTargets()
{
    QTemporaryDir tmp;
    const QString victim = tmp.filePath(QStringLiteral("victim"));
    const QString outside = tmp.filePath(QStringLiteral("outside"));
    QVERIFY(QDir().mkpath(victim + QStringLiteral("/sub/deeper")));
    QVERIFY(QDir().mkpath(outside));
    QVERIFY(TestSupport::writeAll(outside + QStringLiteral("/keep.txt"), "keep"));
    QVERIFY(TestSupport::writeAll(victim + QStringLiteral("/a.html"), "a"));
    QVERIFY(TestSupport::writeAll(victim + QStringLiteral("/sub/.hidden"), "h"));
    // One link points to a folder and one to a file, both outside the tree. Deletion has to remove
    // the links themselves; following the first one would empty the outside folder.
    QVERIFY(QFile::link(outside, victim + QStringLiteral("/sub/link-to-outside")));
    QVERIFY(QFile::link(outside + QStringLiteral("/keep.txt"), victim + QStringLiteral("/file-link")));
    const TFolderDeleteResult r = DeleteFolderTree(victim);
    QCOMPARE(r.failures, 0);
    // Folders are victim, sub and deeper. Files are a.html, the hidden file and the two links, so
    // the link to a folder counts as a file and not as a folder.
    QCOMPARE(r.folders, 3);
    QCOMPARE(r.files, 4);
    QVERIFY(!QFileInfo::exists(victim));
    QVERIFY(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));
    QVERIFY(QFileInfo::exists(tmp.path())); // the parent stays
}

void tst_ShellDirDlg::chosenFolderEndsWithSlash()
{
    QTemporaryDir tmp;
    TShellDirDialog dialog;
    whenModal([&](QWidget *) {
        // While the dialog is open the path has no closing slash. The slash is added only to the
        // path handed back, and the recent list stores the form without it.
        QCOMPARE(dialog.SelectedDir(), QDir::cleanPath(tmp.path()));
        QVERIFY(dialog.btnOk->isEnabled());
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    });
    QString dir = tmp.path();
    QVERIFY(dialog.Execute(QStringLiteral("Project folder"), false, false, true, QString(), dir));
    QCOMPARE(dir, QDir::cleanPath(tmp.path()) + QLatin1Char('/'));
    QCOMPARE(dialog.RecentFolders().value(0), QDir::cleanPath(tmp.path()));
}

void tst_ShellDirDlg::missingFolderOpensDocuments()
{
    TShellDirDialog dialog;
    QString shown;
    whenModal([&](QWidget *w) {
        shown = dialog.SelectedDir();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    QString dir = QStringLiteral("/no/such/folder");
    QVERIFY(!dialog.Execute(QString(), false, false, true, QString(), dir));
    QCOMPARE(dir, QStringLiteral("/no/such/folder"));
    // Which folder is opened instead depends on the machine, so it is only required that there is
    // one and that it exists. After Escape the caller's path is still the missing one.
    QVERIFY(!shown.isEmpty());
    QVERIFY(QFileInfo(shown).isDir());
}

void tst_ShellDirDlg::historyAndGeometryRoundTrip()
{
    QTemporaryDir tmp;
    const QString ini = tmp.filePath(QStringLiteral("Quelto.ini"));
    const QString a = tmp.filePath(QStringLiteral("a"));
    QVERIFY(QDir().mkpath(a));
    const TSettingsFileScope settings(ini);
    {
        TShellDirDialog dialog;
        dialog.LoadFromIni(ini, QStringLiteral("RecentFolders"));
        whenModal([&](QWidget *) {
            dialog.move(120, 130);
            QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
        });
        QString dir = a;
        QVERIFY(dialog.Execute(QString(), false, true, true, QString(), dir));
    }
    // FF FE is the byte order mark of UTF-16 little endian, the encoding the settings are written
    // in.
    QVERIFY(TestSupport::readAll(ini).startsWith("\xFF\xFE"));
    const auto file = TUnicodeIniFile::CreateForRead(ini);
    QCOMPARE(file->ReadString(QStringLiteral("RecentFolders"), QStringLiteral("History0"), QString()), a);
    // Top is the y value of the move to (120, 130). The default of -1 would give away a key that
    // was not written.
    QCOMPARE(file->ReadInteger(QStringLiteral("RecentFolders"), QStringLiteral("Top"), -1), 130);
    TShellDirDialog again;
    again.LoadFromIni(ini, QStringLiteral("RecentFolders"));
    QCOMPARE(again.RecentFolders(), QStringList({a}));
    QCOMPARE(again.pos(), QPoint(120, 130));
}

// The folder chosen is kept at once: a full disk is said at the OK, the old file stays.
void tst_ShellDirDlg::failedSaveAtCloseIsReported()
{
    QTemporaryDir tmp;
    const QString ini = tmp.filePath(QStringLiteral("Quelto.ini"));
    const QByteArray old = "\xFF\xFE[\0O\0]\0\r\0\n\0";
    QVERIFY(TestSupport::writeAll(ini, old));
    const TSettingsFileScope settings(ini);
    TShellDirDialog dialog;
    dialog.LoadFromIni(ini, QStringLiteral("RecentFolders"));
    QString message;
    whenModal([&](QWidget *) {
        DialogsTestSupport::answerNextMessage(&message);
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    });
    QString dir = tmp.path();
    bool chosen = false;
    {
        // The limit equals the size of the old content, so anything longer cannot be written. It
        // is kept to a block of its own, since later writes of the test process would fall under
        // it as well.
        WriteFaults::TFileSizeLimit full(old.size());
        QVERIFY(full.ok());
        chosen = dialog.Execute(QString(), false, false, true, QString(), dir);
    }
    // The failed save is reported, but it does not undo the choice: Execute still returns true,
    // and the settings file keeps its old bytes.
    QVERIFY(chosen);
    QVERIFY2(message.contains(QStringLiteral("Error writing to \"%1\"").arg(ini)), qPrintable(message));
    QVERIFY2(message.contains(WriteFaults::TooLargeText()), qPrintable(message));
    QCOMPARE(TestSupport::readAll(ini), old);
}

void tst_ShellDirDlg::newFolderCreated()
{
    QTemporaryDir tmp;
    TShellDirDialog dialog;
    whenModal([&](QWidget *) {
        // The entry box opens inside the click on the New button, so its callback is armed first.
        // A name with a slash makes both levels at once, and the deeper folder becomes the
        // selected one that OK returns.
        whenModal([](QWidget *input) {
            auto *edit = input->findChild<QLineEdit *>(QStringLiteral("TextFeld"));
            QTest::keyClicks(edit, QStringLiteral("new/deeper"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QTest::mouseClick(dialog.spbNew, Qt::LeftButton);
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    });
    QString dir = tmp.path();
    QVERIFY(dialog.Execute(QString(), false, false, true, QString(), dir));
    QCOMPARE(dir, QDir::cleanPath(tmp.path()) + QStringLiteral("/new/deeper/"));
    QVERIFY(QFileInfo(dir).isDir());
}

void tst_ShellDirDlg::deleteDefinitelyRemovesOnlyTheFolder()
{
    QTemporaryDir tmp;
    const QString victim = tmp.filePath(QStringLiteral("old"));
    QVERIFY(QDir().mkpath(victim));
    QVERIFY(TestSupport::writeAll(victim + QStringLiteral("/x.txt"), "x"));
    TShellDirDialog dialog;
    QString info;
    whenModal([&](QWidget *w) {
        whenModal([&](QWidget *question) {
            // Two windows follow one another: the question, whose button0 starts the deletion, and
            // the information with the counts. The second is armed before the click, because it
            // may come up before that click returns.
            DialogsTestSupport::answerNextMessage(&info);
            QTest::mouseClick(question->findChild<QPushButton *>(QStringLiteral("button0")), Qt::LeftButton);
        });
        dialog.DeleteFolder();
        QCOMPARE(dialog.SelectedDir(), QDir::cleanPath(tmp.path())); // went one folder up
        // Cancelling the dialog does not bring the folder back; the deletion took place when the
        // question was answered.
        QTest::keyClick(w, Qt::Key_Escape);
    });
    QString dir = victim;
    dialog.Execute(QString(), false, false, true, QString(), dir);
    // The folder "old" counts itself as the one directory, and x.txt is the one file.
    QCOMPARE(info, QStringLiteral("1 directories with 1 files deleted!"));
    QVERIFY(!QFileInfo::exists(victim));
    QVERIFY(QFileInfo::exists(tmp.path()));
}

// F5 and "Update" read the selected folder again: a folder and a file made meanwhile appear.
void tst_ShellDirDlg::updateShowsWhatWasMadeMeanwhile()
{
    QTemporaryDir tmp;
    const QString root = QDir::cleanPath(tmp.path());
    QVERIFY(QDir().mkpath(root + QStringLiteral("/a")));
    TShellDirDialog dialog;
    dialog.cbxFiles->setChecked(true);
    // The index is looked up by path on each call, because reading the folder again can replace
    // the model's rows and a stored index would not follow.
    auto rows = [&dialog, &root] { return dialog.Model->rowCount(dialog.Model->index(root)); };
    auto files = [&dialog] { return dialog.FileModel->rowCount(dialog.ShellListView->rootIndex()); };
    whenModal([&](QWidget *) {
        // The first reading has to be finished before "b" is made. Otherwise "b" could already be
        // part of it, and F5 would have nothing to show.
        QTRY_COMPARE(rows(), 1);
        QVERIFY(QDir().mkpath(root + QStringLiteral("/b")));
        QVERIFY(TestSupport::writeAll(root + QStringLiteral("/page.html"), "<p>"));
        QTest::keyClick(dialog.ShellTreeView, Qt::Key_F5);
        QTRY_COMPARE(rows(), 2);
        QTRY_COMPARE(files(), 1);
        // Reading again must not move the selection, or the update that follows would act on
        // another folder.
        QCOMPARE(dialog.SelectedDir(), root);
        QVERIFY(QDir().mkpath(root + QStringLiteral("/c")));
        dialog.UpdateSelected(); // the popup's "Update"
        QTRY_COMPARE(rows(), 3);
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    });
    QString dir = root;
    QVERIFY(dialog.Execute(QString(), false, true, true, QString(), dir));
    QCOMPARE(dir, root + QLatin1Char('/'));
}

void tst_ShellDirDlg::updateKeepsTheClickedFolderInView_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("F5") << true;
    QTest::newRow("popup's Update") << false;
}

// After a click in the tree, reading it again keeps the clicked folder selected and in view,
// even deep in a crowded tree whose folders come in one by one.
void tst_ShellDirDlg::updateKeepsTheClickedFolderInView()
{
    QFETCH(bool, byKey);
    QTemporaryDir tmp;
    const QString root = QDir::cleanPath(tmp.path());
    // Sixty folders are more than the tree can show at once, so scrolling matters. The two-digit
    // numbers make the order by name the order by number, which puts d31 right below d30.
    for (int i = 0; i < 60; ++i)
        QVERIFY(QDir().mkpath(root + QString::asprintf("/d%02d/sub", i)));
    TShellDirDialog dialog;
    // A row counts as in view when the middle of its rectangle lies inside the viewport; rows that
    // are scrolled away have rectangles outside it. Without a current row the answer is false.
    const auto inView = [&dialog] {
        const QModelIndex current = dialog.ShellTreeView->currentIndex();
        return current.isValid()
               && dialog.ShellTreeView->viewport()->rect().contains(
                   dialog.ShellTreeView->visualRect(current).center());
    };
    const QString start = root + QStringLiteral("/d30");
    QString clicked;
    whenModal([&](QWidget *) {
        // The tree must be complete before anything is aimed at, since rows still coming in would
        // shift the others. The long timeout allows for a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(dialog.Model->rowCount(dialog.Model->index(root)), 60, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(inView(), 20000);
        // The user clicks the folder below the chosen one (or the one that is there by then).
        const QModelIndex below = dialog.Model->index(root + QStringLiteral("/d31"));
        QTRY_VERIFY_WITH_TIMEOUT(dialog.ShellTreeView->viewport()->rect().contains(
                                     dialog.ShellTreeView->visualRect(below).center()),
                                 20000);
        // Folders that other programs make beside the temporary folder can move the rows
        // between the aim and the click: the user then aims again.
        const auto clickBelow = [&] {
            // The row is looked up again for each attempt, and the path is taken from the row that
            // became current, not from the one aimed at. Any of the numbered folders will do; a
            // click that landed elsewhere makes the enclosing QTRY macro try again.
            const QModelIndex aim = dialog.Model->index(root + QStringLiteral("/d31"));
            QTest::mouseClick(dialog.ShellTreeView->viewport(), Qt::LeftButton, {},
                              dialog.ShellTreeView->visualRect(aim).center());
            clicked = dialog.Model->filePath(dialog.ShellTreeView->currentIndex());
            return clicked.startsWith(root + QStringLiteral("/d"));
        };
        QTRY_VERIFY2_WITH_TIMEOUT(clickBelow(), qPrintable(clicked), 20000);
        QTRY_COMPARE(dialog.SelectedDir(), clicked);
        if (byKey)
            QTest::keyClick(dialog.ShellTreeView, Qt::Key_F5);
        else
            dialog.UpdateSelected();
        // Checked without waiting: the selection must hold from the moment the update returns, not
        // just once the rows are back.
        QCOMPARE(dialog.SelectedDir(), clicked);
        // Once the folders beside it are read again, it is still selected and in view.
        QTRY_COMPARE_WITH_TIMEOUT(dialog.Model->rowCount(dialog.Model->index(root)), 60, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(inView(), 20000);
        QCOMPARE(dialog.Model->filePath(dialog.ShellTreeView->currentIndex()), clicked);
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    });
    QString dir = start;
    QVERIFY(dialog.Execute(QString(), false, false, true, QString(), dir));
    // The result is the clicked folder and not d30, with which the dialog was opened.
    QCOMPARE(dir, clicked + QLatin1Char('/'));
}

// "Show files" widens the window by the file panel, which lists name, size, type and date;
// switching it off gives the width back.
void tst_ShellDirDlg::showFilesWidensWithDetailColumns()
{
    QTemporaryDir tmp;
    QVERIFY(TestSupport::writeAll(tmp.filePath(QStringLiteral("page.html")), "12345"));
    TShellDirDialog dialog;
    whenModal([&](QWidget *) {
        // The width is taken before the panel is opened, so that the end of the callback can
        // require exactly the same value again.
        const int narrow = dialog.width();
        dialog.cbxFiles->click();
        QVERIFY(dialog.ShellListView->isVisible());
        QVERIFY2(dialog.width() > narrow + 100, qPrintable(QString::number(dialog.width())));
        QHeaderView *header = dialog.ShellListView->header();
        QCOMPARE(header->count(), 4);
        for (int c = 0; c < 4; ++c)
            QVERIFY(!header->isSectionHidden(c) && header->sectionSize(c) > 0);
        const QModelIndex root = dialog.ShellListView->rootIndex();
        // The columns exist at once, but the rows arrive later from the background reading, so the
        // count is polled before the cells are read.
        QTRY_COMPARE(dialog.FileModel->rowCount(root), 1);
        QCOMPARE(dialog.FileModel->index(0, 0, root).data().toString(), QStringLiteral("page.html"));
        QVERIFY(!dialog.FileModel->index(0, 1, root).data().toString().isEmpty());
        dialog.cbxFiles->click();
        QVERIFY(!dialog.ShellListView->isVisible());
        QCOMPARE(dialog.width(), narrow);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    QString dir = tmp.path();
    QVERIFY(!dialog.Execute(QString(), false, true, true, QString(), dir));
}

// A client reading the folder tree's cells right after a folder was made in the shown folder reads
// the rows the tree shows now.
void tst_ShellDirDlg::treeCellsFollowANewFolder()
{
    QTemporaryDir tmp;
    const QString root = QDir::cleanPath(tmp.path());
    QVERIFY(QDir().mkpath(root + QStringLiteral("/m")));
    TShellDirDialog dialog;
    // As above, the path is resolved on each call instead of keeping an index across changes.
    auto rows = [&dialog, &root] { return dialog.Model->rowCount(dialog.Model->index(root)); };
    QStringList mismatches;
    int reads = 0;
    whenModal([&](QWidget *) {
        QTRY_COMPARE(rows(), 1);
        dialog.ShellTreeView->expand(dialog.Model->index(root));
        // The tree must show "m" before the signals are connected, or rows of the first reading
        // would be counted as changes.
        QTRY_VERIFY(ShownRows(dialog.ShellTreeView).contains(QStringLiteral("m")));
        // The object serves as the context of the connections. It goes out of scope with the
        // callback, so closing the dialog later does not call read any more.
        QObject client; // its connections end here
        // Runs inside the model's signals, at the moment a client could ask, and compares the cell
        // names offered to accessibility clients with the rows the tree shows. Differences are
        // collected and reported after the dialog has closed.
        const auto read = [&] {
            ++reads;
            const QStringList cells = AccessibleCellNames(dialog.ShellTreeView);
            const QStringList shown = ShownRows(dialog.ShellTreeView);
            if (cells != shown)
                mismatches << cells.join(QLatin1Char(',')) + QStringLiteral(" / ") + shown.join(QLatin1Char(','));
        };
        // These two signals have the same type and can share a loop; layoutChanged has other
        // parameters and needs its own connection.
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(dialog.Model, signal, &client, read);
        connect(dialog.Model, &QAbstractItemModel::layoutChanged, &client, read);
        // "a" sorts before "m", so the row of "m" moves down. A client that still held the old
        // cells would read the wrong name there.
        QVERIFY(QDir().mkpath(root + QStringLiteral("/a")));
        QTRY_COMPARE(rows(), 2);
        QVERIFY(QDir(root + QStringLiteral("/m")).removeRecursively());
        QTRY_COMPARE(rows(), 1);
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    });
    QString dir = root;
    QVERIFY(dialog.Execute(QString(), false, false, true, QString(), dir));
    // With no signal at all the list of differences would be empty too, so at least one reading is
    // required.
    QVERIFY(reads > 0);
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(QLatin1Char('\n'))));
}

QTEST_MAIN(tst_ShellDirDlg)
#include "tst_ShellDirDlg.moc"
