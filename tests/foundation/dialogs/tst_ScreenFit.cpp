/*
 * Checks that dialogs end up within the work area of the primary screen, once by calling
 * ScreenFit::FitDialog and otherwise through the watcher that ScreenFit::KeepDialogsOnScreen sets
 * up. The dialogs are a column of labels above OK and Cancel, so the row count decides between
 * moving and scrolling; a QScrollArea child is the sign that the body scrolls. The watcher acts
 * later, so its tests wait with QTRY_VERIFY. Each of those runs calls KeepDialogsOnScreen, so
 * repeated calls must work.
 */
#include "foundation/dialogs/ScreenFit.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

class tst_ScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void dialogKeptInsideWorkArea_data();
    void dialogKeptInsideWorkArea();
    void dialogThatGrowsWhileShownIsFitted();
    void dialogAtDeadDialogsAddressIsFitted_data();
    void dialogAtDeadDialogsAddressIsFitted();
};

namespace {

// `rows` labels above an OK/Cancel row.
void fillDialog(QDialog *dlg, int rows, QList<QLabel *> *labels = nullptr)
{
    auto *v = new QVBoxLayout(dlg);
    for (int i = 0; i < rows; ++i) {
        auto *l = new QLabel(QStringLiteral("Row %1").arg(i), dlg);
        v->addWidget(l);
        if (labels)
            labels->append(l);
    }
    v->addWidget(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg));
}

// The caller owns the dialog, which has no parent. The labels die with it, so pointers collected
// in labels are valid no longer than the dialog.
QDialog *makeDialog(int rows, QList<QLabel *> *labels = nullptr)
{
    auto *dlg = new QDialog;
    fillDialog(dlg, rows, labels);
    return dlg;
}

// Room for one dialog at a fixed address: a dialog made after another one died there gets
// the dead one's address whatever the allocator does.
struct TDialogSlot {
    alignas(QDialog) std::byte storage[sizeof(QDialog)];
    QDialog *dialog = nullptr;

    // Call destroy() before a second make(): the new dialog is built over the same bytes without
    // ending the old one.
    QDialog *make()
    {
        dialog = new (storage) QDialog;
        return dialog;
    }
    void destroy()
    {
        // exchange clears the pointer before the destructor runs, so a later call from
        // ~TDialogSlot finds null and does nothing.
        if (dialog)
            std::destroy_at(std::exchange(dialog, nullptr));
    }
    ~TDialogSlot() { destroy(); }
};

QRect area() { return QGuiApplication::primaryScreen()->availableGeometry(); }

} // namespace

void tst_ScreenFit::dialogKeptInsideWorkArea_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("small dialog below the bottom edge is moved up") << 3 << QPoint(100, 10000) << false;
    QTest::newRow("small dialog right of the screen is moved left") << 3 << QPoint(10000, 100) << false;
    QTest::newRow("dialog taller than the screen scrolls its body") << 200 << QPoint(50, 50) << true;
}

void tst_ScreenFit::dialogKeptInsideWorkArea()
{
    QFETCH(int, rows);
    QFETCH(QPoint, pos);
    QFETCH(bool, scrolls);
    std::unique_ptr<QDialog> dlg(makeDialog(rows));
    dlg->adjustSize();
    dlg->move(pos);
    dlg->show();
    // frameGeometry counts the window frame only once the window system has added it, so wait
    // until the window is up.
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    QCOMPARE(ScreenFit::FitDialog(dlg.get()), scrolls);
    QVERIFY2(area().contains(dlg->frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(dlg->x()).arg(dlg->y()).arg(dlg->width()).arg(dlg->height())));
    QCOMPARE(dlg->findChild<QScrollArea *>() != nullptr, scrolls);
    // The buttons stay in view, outside the scrolling part.
    auto *buttons = dlg->findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    // The position of a widget is relative to its direct parent, so it is mapped to the dialog
    // before the bounds test.
    const QRect b(buttons->mapTo(dlg.get(), QPoint(0, 0)), buttons->size());
    QVERIFY(dlg->rect().contains(b));
    if (scrolls)
        QVERIFY(!dlg->findChild<QScrollArea *>()->isAncestorOf(buttons));
}

void tst_ScreenFit::dialogThatGrowsWhileShownIsFitted()
{
    ScreenFit::KeepDialogsOnScreen();
    QList<QLabel *> labels;
    std::unique_ptr<QDialog> dlg(makeDialog(200, &labels));
    // Hidden labels take no room in the layout, so a dialog with 200 rows starts small and needs
    // no scrolling until they are shown.
    for (QLabel *l : labels)
        l->hide();
    dlg->adjustSize();
    dlg->move(area().topLeft() + QPoint(30, 30));
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    QVERIFY(!dlg->findChild<QScrollArea *>());
    // A page with many controls appears (a choice in the dialog).
    for (QLabel *l : labels)
        l->show();
    dlg->adjustSize();
    QTRY_VERIFY(dlg->findChild<QScrollArea *>());
    QTRY_VERIFY(area().contains(dlg->frameGeometry()));
}

void tst_ScreenFit::dialogAtDeadDialogsAddressIsFitted_data()
{
    QTest::addColumn<bool>("diesWhileGrowing");
    QTest::newRow("a dialog at a dead dialog's address is fitted") << false;
    QTest::newRow("a dialog at the address of a dialog that died while growing is fitted") << true;
}

void tst_ScreenFit::dialogAtDeadDialogsAddressIsFitted()
{
    QFETCH(bool, diesWhileGrowing);
    ScreenFit::KeepDialogsOnScreen();
    TDialogSlot slot;
    QDialog *first = slot.make();
    fillDialog(first, 3);
    first->show();
    if (diesWhileGrowing) {
        QVERIFY(QTest::qWaitForWindowExposed(first));
        first->layout()->addWidget(new QLabel(QStringLiteral("More"), first));
        // Delivers just the posted layout request, so the dialog is laid out anew while other
        // events still wait when it is destroyed.
        QCoreApplication::sendPostedEvents(first, QEvent::LayoutRequest);
    }
    // Closed before the watcher came to fit it.
    slot.destroy();

    QDialog *second = slot.make();
    // 200 rows need scrolling, so a watcher that took this dialog for the dead one, by its
    // address, would leave it unfitted and the waits below would time out.
    fillDialog(second, 200);
    second->adjustSize();
    second->move(area().topLeft() + QPoint(30, 30));
    second->show();
    QTRY_VERIFY(second->findChild<QScrollArea *>());
    QTRY_VERIFY(area().contains(second->frameGeometry()));
}

QTEST_MAIN(tst_ScreenFit)
#include "tst_ScreenFit.moc"
