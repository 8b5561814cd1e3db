#include "editor/insert/RemoveTagsDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

class tst_RemoveTagsDlg : public QObject
{
    Q_OBJECT
private slots:
    void okCopiesTheControlsBack();
    void cancelKeepsTheOptions();
};

void tst_RemoveTagsDlg::okCopiesTheControlsBack()
{
    TRemoveTagsDialog dlg;
    TRemoveTagsOptions o;
    o.UseNewline = true;
    o.LineLength = 100;
    bool shownNewline = false;
    int shownLength = 0;
    QTimer::singleShot(0, &dlg, [&] {
        shownNewline = dlg.cbNewline->isChecked();
        shownLength = dlg.seLineLength->value();
        dlg.cbNewline->setChecked(false);
        dlg.cbWrap->setChecked(true);
        dlg.cbTableData->setChecked(true);
        dlg.seLineLength->setValue(300); // above the range
        dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    QVERIFY(dlg.Execute(o));
    QVERIFY(shownNewline);
    QCOMPARE(shownLength, 100);
    QVERIFY(!o.UseNewline);
    QVERIFY(o.Wrap);
    QVERIFY(o.UseTableData);
    QVERIFY(!o.UseParagraph);
    QCOMPARE(o.LineLength, 250);
}

void tst_RemoveTagsDlg::cancelKeepsTheOptions()
{
    TRemoveTagsDialog dlg;
    TRemoveTagsOptions o;
    QTimer::singleShot(0, &dlg, [&] {
        dlg.cbWrap->setChecked(true);
        dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    QVERIFY(!dlg.Execute(o));
    QVERIFY(!o.Wrap);
}

QTEST_MAIN(tst_RemoveTagsDlg)
#include "tst_RemoveTagsDlg.moc"
