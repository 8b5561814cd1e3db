#include "editor/insert/RemoveTagsDlg.h"
#include "support/DialogsTestSupport.h"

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
    void lineLengthItCannotHoldIsRefused_data();
    void lineLengthItCannotHoldIsRefused();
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

void tst_RemoveTagsDlg::lineLengthItCannotHoldIsRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("emptied") << "" << "'' is not a valid integer value";
    QTest::newRow("below 20") << "5" << "Error: Out of range (20 .. 250)";
}

// Keys into the line length: a text that is no length of the range is refused on Enter, the
// dialog stays open with the old length; Cancel then keeps the options.
void tst_RemoveTagsDlg::lineLengthItCannotHoldIsRefused()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    TRemoveTagsDialog dlg;
    TRemoveTagsOptions o;
    o.LineLength = 100;
    QStringList said;
    bool stillOpen = false;
    int shown = 0;
    QTimer::singleShot(0, &dlg, [&] {
        said = DialogsTestSupport::TypeAndEnter(&dlg, dlg.seLineLength, typed);
        stillOpen = dlg.isVisible();
        shown = dlg.seLineLength->value();
        dlg.reject();
    });
    QVERIFY(!dlg.Execute(o));
    QCOMPARE(said, QStringList{message});
    QVERIFY(stillOpen);
    QCOMPARE(shown, 100);
    QCOMPARE(o.LineLength, 100);
}

QTEST_MAIN(tst_RemoveTagsDlg)
#include "tst_RemoveTagsDlg.moc"
