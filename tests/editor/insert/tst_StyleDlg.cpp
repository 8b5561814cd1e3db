#include "editor/insert/StyleDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class tst_StyleDlg : public QObject
{
    Q_OBJECT
private slots:
    void split_data();
    void split();
    void execute();
    void nothingChosen();
};

void tst_StyleDlg::split_data()
{
    QTest::addColumn<QString>("items");
    QTest::addColumn<QStringList>("result");
    QTest::newRow("plain") << "italic,oblique,normal" << QStringList{"italic", "oblique", "normal"};
    QTest::newRow("quoted item with a comma") << "a,\"<user, defined>\",b" << QStringList{"a", "<user, defined>", "b"};
    QTest::newRow("empty") << "" << QStringList{};
}

void tst_StyleDlg::split()
{
    QFETCH(QString, items);
    QFETCH(QStringList, result);
    QCOMPARE(StyleItems::Split(items), result);
}

void tst_StyleDlg::execute()
{
    TStyleDialog dlg;
    int first = -1;
    QTimer::singleShot(0, &dlg, [&] {
        first = dlg.lbStyles->currentRow();
        dlg.lbStyles->setCurrentRow(2);
        dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    QString style = QStringLiteral("keep");
    QVERIFY(dlg.Execute(QStringLiteral("Font weight:"), QStringLiteral("bold,bolder,lighter,normal"), style));
    QCOMPARE(first, 0);
    QCOMPARE(style, QStringLiteral("lighter"));
    QCOMPARE(dlg.lblPrompt->text(), QStringLiteral("Font weight:"));
}

void tst_StyleDlg::nothingChosen()
{
    TStyleDialog dlg;
    QTimer::singleShot(0, &dlg, [&] {
        dlg.lbStyles->clearSelection();
        dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    QString style = QStringLiteral("keep");
    QVERIFY(!dlg.Execute(QPoint(5, -1), QStringLiteral("x"), QStringLiteral("a,b"), style));
    QCOMPARE(style, QStringLiteral("keep"));
}

QTEST_MAIN(tst_StyleDlg)
#include "tst_StyleDlg.moc"
