/*
 * Checks the hex parser and the modal character table, whose result is the code of the chosen
 * character, or 0 when it is cancelled. Execute blocks until the dialog closes, so each dialog
 * test hands its clicks and keys to whenModal first and only then calls Execute.
 */
#include "foundation/dialogs/CharTableDlg.h"
#include "support/DialogsTestSupport.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

using DialogsTestSupport::whenModal;

class tst_CharTableDlg : public QObject
{
    Q_OBJECT
private slots:
    void hexValue_data();
    void hexValue();
    void cancelGivesZero();
    void doubleClickChoosesCell();
    void typedValueMovesCell();
};

void tst_CharTableDlg::hexValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("upper") << "4A" << 74;
    QTest::newRow("lower") << "ff" << 255;
    QTest::newRow("zero") << "0" << 0;
    // Text that is no hex number gives -1, which keeps it apart from a valid "0".
    QTest::newRow("not hex") << "G1" << -1;
    QTest::newRow("empty") << "" << -1;
}

void tst_CharTableDlg::hexValue()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(CharTableValue(text), value);
}

void tst_CharTableDlg::cancelGivesZero()
{
    whenModal([](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
    QCOMPARE(ExecuteCharTableDialog(QPoint(20, 20), QString()), 0);
}

void tst_CharTableDlg::doubleClickChoosesCell()
{
    TCharTableDialog dialog;
    whenModal([&](QWidget *) {
        QCOMPARE(dialog.CharGrid->horizontalHeaderItem(15)->text(), QStringLiteral("0F"));
        // The row is the high hex digit and the column the low one: 4 * 16 + 1 = 65, the code of
        // "A" and the result expected below.
        QCOMPARE(dialog.CharGrid->item(4, 1)->text(), QStringLiteral("A"));
        // Row 5, column 2 when the headers count as 0.
        const QRect cell = dialog.CharGrid->visualItemRect(dialog.CharGrid->item(4, 1));
        QTest::mouseClick(dialog.CharGrid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(dialog.CharGrid->viewport(), Qt::LeftButton, {}, cell.center());
    });
    QCOMPARE(dialog.Execute(QPoint(20, 20), QString()), 65);
}

void tst_CharTableDlg::typedValueMovesCell()
{
    TCharTableDialog dialog;
    whenModal([&](QWidget *) {
        QTest::keyClicks(dialog.leValue, QStringLiteral("e9"));
        // No other input follows, so this one Return has to take the typed value and also close
        // the dialog.
        QTest::keyClick(dialog.leValue, Qt::Key_Return);
    });
    QCOMPARE(dialog.Execute(QPoint(20, 20), QStringLiteral("DejaVu Sans")), 0xE9);
}

QTEST_MAIN(tst_CharTableDlg)
#include "tst_CharTableDlg.moc"
