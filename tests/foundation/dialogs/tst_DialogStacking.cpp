/*
 * Checks which window a dialog is tied to while another window is kept on top. The hook is
 * installed once for the whole run; each test then shows real windows and reads the dialog's
 * transient parent, which is what the window manager stacks by. Window handles are compared only
 * after the windows were exposed, since a widget may have none before it is shown.
 */
#include "foundation/dialogs/DialogStacking.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QTest>
#include <QWindow>

#include <memory>

class tst_DialogStacking : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dialogBelongsToTheWindowKeptOnTop_data();
    void dialogBelongsToTheWindowKeptOnTop();
    void dialogReturnsToItsParentWhenNothingIsKeptOnTop();
};

void tst_DialogStacking::initTestCase()
{
    DialogStacking::KeepDialogsAboveTheirWindows();
}

void tst_DialogStacking::dialogBelongsToTheWindowKeptOnTop_data()
{
    QTest::addColumn<QString>("parent"); // main, kept (the window kept on top), none
    QTest::addColumn<bool>("keptShown");
    QTest::addColumn<QString>("owner"); // whom the window manager keeps it above
    QTest::newRow("dialog of the main window, nothing kept on top") << "main" << false << "main";
    QTest::newRow("dialog of the main window, a window kept on top") << "main" << true << "kept";
    QTest::newRow("box without parent, a window kept on top") << "none" << true << "kept";
    QTest::newRow("box without parent, nothing kept on top") << "none" << false << "none";
    QTest::newRow("box of the window kept on top") << "kept" << true << "kept";
}

void tst_DialogStacking::dialogBelongsToTheWindowKeptOnTop()
{
    QFETCH(QString, parent);
    QFETCH(bool, keptShown);
    QFETCH(QString, owner);
    QMainWindow main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // The main window owns this dialog and deletes it, also in the rows that never show it.
    auto *kept = new QDialog(&main, Qt::Dialog | Qt::WindowStaysOnTopHint);
    kept->setModal(false);
    if (keptShown) {
        kept->show();
        QVERIFY(QTest::qWaitForWindowExposed(kept));
    }
    QWidget *parentWidget = parent == "main" ? static_cast<QWidget *>(&main) : parent == "kept" ? kept : nullptr;
    // Declared after the main window, the box is destroyed first and leaves its parent's child
    // list, so it is not deleted twice.
    std::unique_ptr<QDialog> box(new QDialog(parentWidget));
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    QWindow *expected = owner == "main" ? main.windowHandle() : owner == "kept" ? kept->windowHandle() : nullptr;
    QCOMPARE(box->windowHandle()->transientParent(), expected);
    // The box of the kept window gets null here although its transient parent is that window: it
    // already belongs there, so there is no other owner to report.
    QCOMPARE(DialogStacking::StayOnTopOwner(box.get()),
             keptShown && parent != "kept" ? static_cast<QWidget *>(kept) : nullptr);
}

// Lent to a window kept on top while that one was shown; back with its own parent the next time.
void tst_DialogStacking::dialogReturnsToItsParentWhenNothingIsKeptOnTop()
{
    QMainWindow main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    auto *kept = new QDialog(&main, Qt::Dialog | Qt::WindowStaysOnTopHint);
    kept->show();
    QVERIFY(QTest::qWaitForWindowExposed(kept));
    auto *dialog = new QDialog(&main);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->windowHandle()->transientParent(), kept->windowHandle());
    dialog->hide();
    kept->hide();
    // The owner is chosen anew at each show; with both windows hidden before, this show finds
    // nothing on top and must undo the earlier tie.
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->windowHandle()->transientParent(), main.windowHandle());
}

QTEST_MAIN(tst_DialogStacking)
#include "tst_DialogStacking.moc"
