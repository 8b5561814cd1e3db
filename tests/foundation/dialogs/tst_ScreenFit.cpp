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

class tst_ScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void dialogKeptInsideWorkArea_data();
    void dialogKeptInsideWorkArea();
    void dialogThatGrowsWhileShownIsFitted();
};

namespace {

// A dialog of `rows` labels above an OK/Cancel row.
QDialog *makeDialog(int rows, QList<QLabel *> *labels = nullptr)
{
    auto *dlg = new QDialog;
    auto *v = new QVBoxLayout(dlg);
    for (int i = 0; i < rows; ++i) {
        auto *l = new QLabel(QStringLiteral("Row %1").arg(i), dlg);
        v->addWidget(l);
        if (labels)
            labels->append(l);
    }
    v->addWidget(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg));
    return dlg;
}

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
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    QCOMPARE(ScreenFit::FitDialog(dlg.get()), scrolls);
    QVERIFY2(area().contains(dlg->frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(dlg->x()).arg(dlg->y()).arg(dlg->width()).arg(dlg->height())));
    QCOMPARE(dlg->findChild<QScrollArea *>() != nullptr, scrolls);
    // The buttons stay in view, outside the scrolling part.
    auto *buttons = dlg->findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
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

QTEST_MAIN(tst_ScreenFit)
#include "tst_ScreenFit.moc"
