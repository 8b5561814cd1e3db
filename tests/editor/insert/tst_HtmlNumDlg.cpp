/*
 * Checks how a number with a unit is taken apart and put together, and how the number dialog uses
 * this for an attribute value. Split and Join are tested directly with rows. Execute blocks until
 * the dialog closes, so the tests queue their clicks and typing beforehand, and these run inside
 * the dialog's own event loop. What can be seen only while the dialog is open, such as visibility
 * and focus, is stored in locals there and compared after Execute returns.
 */
#include "editor/insert/HtmlNumDlg.h"
#include "support/TransferDialogDriver.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class tst_HtmlNumDlg : public QObject
{
    Q_OBJECT
private slots:
    void refusesWhatIsNoNumber_data();
    void refusesWhatIsNoNumber();
    void split_data();
    void split();
    void join_data();
    void join();
    void execute_data();
    void execute();
};

void tst_HtmlNumDlg::split_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("unit");
    // The unit is an index that also fits the entries of cbUnit: 0 is no unit, 1 per cent, 2 px, 3
    // pt, 6 cm and 8 em. Reordering the entries breaks these rows.
    QTest::newRow("em after the number") << "12.5em" << "12.5" << 8;
    QTest::newRow("percent") << "100%" << "100" << 1;
    QTest::newRow("blank before the unit") << "50 px" << "50" << 2;
    QTest::newRow("plain number") << "30" << "30" << 0;
    // The word starts with "in", but a unit is split off only behind a number.
    QTest::newRow("inherit is no inch") << "inherit" << "inherit" << 0;
    QTest::newRow("auto stays") << "auto" << "auto" << 0;
    // With an unknown unit the whole text stays in the number part and the index is 0, so nothing
    // of the value is lost.
    QTest::newRow("unknown unit kept whole") << "3vw" << "3vw" << 0;
    QTest::newRow("empty") << "" << "" << 0;
}

void tst_HtmlNumDlg::split()
{
    QFETCH(QString, value);
    QFETCH(QString, number);
    QFETCH(int, unit);
    QString n;
    // Starts at a value that is no index, so the rows expecting 0 prove that Split sets it.
    int u = -1;
    HtmlNumValue::Split(value, n, u);
    QCOMPARE(n, number);
    QCOMPARE(u, unit);
}

void tst_HtmlNumDlg::join_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("value");
    // The unit decides the decimals: one for em, none for px, two for cm. So "1" with index 6
    // becomes "1.00cm" and 49.6 pixels become 50.
    QTest::newRow("one decimal of em") << "12.5" << 8 << "12.5em";
    QTest::newRow("pixels are rounded") << "49.6" << 2 << "50px";
    QTest::newRow("two decimals of cm") << "1" << 6 << "1.00cm";
    QTest::newRow("decimal comma") << "2,5" << 3 << "2.5pt";
    QTest::newRow("not a number stays") << "inherit" << 0 << "inherit";
}

void tst_HtmlNumDlg::join()
{
    QFETCH(QString, number);
    QFETCH(int, unit);
    QFETCH(QString, value);
    QCOMPARE(HtmlNumValue::Join(number, unit), value);
}

void tst_HtmlNumDlg::execute_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("action"); // ok, unit:N, novalue, cancel
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("value");
    QTest::newRow("em confirmed unchanged") << int(atSize) << "12.5em" << "ok" << true << "12.5em";
    // Only the unit is exchanged; the number is not converted.
    QTest::newRow("percent changed to pixel") << int(atSize) << "50%" << "unit:2" << true << "50px";
    // "No value" counts as a confirmed answer: the result is true and the value empty, while
    // Cancel gives false and leaves the value alone.
    QTest::newRow("no value") << int(atSize) << "10px" << "novalue" << true << "";
    QTest::newRow("cancel keeps the value") << int(atNumber) << "2" << "cancel" << false << "2";
    QTest::newRow("a number has no unit") << int(atNumber) << "3" << "ok" << true << "3";
    QTest::newRow("decimal comma typed") << int(atSize) << "" << "type:1,5|unit:3" << true << "1.5pt";
    // A unit typed behind the number is taken without touching cbUnit, and the value is then
    // written with the one decimal of em.
    QTest::newRow("unit typed after the number") << int(atSize) << "" << "type:12 em" << true << "12.0em";
}

void tst_HtmlNumDlg::execute()
{
    QFETCH(int, type);
    QFETCH(QString, start);
    QFETCH(QString, action);
    QFETCH(bool, result);
    QFETCH(QString, value);
    THtmlNumDialog dlg;
    bool unitShown = false;
    // Fires once Execute runs its event loop. The locals captured by reference are still alive
    // then, because Execute returns only after one of the buttons below has been clicked.
    QTimer::singleShot(0, &dlg, [&] {
        unitShown = dlg.cbUnit->isVisible();
        auto *box = dlg.findChild<QDialogButtonBox *>();
        // Steps are parted by a bar and done in order before the closing button. "ok", "cancel"
        // and "novalue" match neither prefix and are dealt with after the loop.
        for (const QString &step : action.split(u'|')) {
            if (step.startsWith(QLatin1String("unit:")))
                dlg.cbUnit->setCurrentIndex(step.mid(5).toInt());
            if (step.startsWith(QLatin1String("type:")))
                dlg.edValue->setText(step.mid(5));
        }
        if (action.endsWith(QLatin1String("novalue")))
            dlg.btnNoValue->click();
        else if (action == QLatin1String("cancel"))
            box->button(QDialogButtonBox::Cancel)->click();
        else
            box->button(QDialogButtonBox::Ok)->click();
    });
    QString v = start;
    QCOMPARE(dlg.Execute(QStringLiteral("Width:"), TAttrType(type), v), result);
    QCOMPARE(v, value);
    // The unit box is offered for sizes only.
    QCOMPARE(unitShown, type == atSize);
    QCOMPARE(dlg.Descriptor->text(), QStringLiteral("Width:"));
}

void tst_HtmlNumDlg::refusesWhatIsNoNumber_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("typed");
    QTest::newRow("a word after the number") << int(atSize) << "12 apples";
    QTest::newRow("a keyword") << int(atSize) << "auto";
    QTest::newRow("a unit where none is taken") << int(atNumber) << "5px";
    // The typed text must come back unchanged in the message, even where it holds characters that
    // a message or format string might treat as special, like the bar here and the %s below.
    QTest::newRow("a bar in the text: the message stays whole") << int(atNumber) << "ab|cd";
    QTest::newRow("a per cent sign and a comma") << int(atNumber) << "%s,1";
}

// OK on a value that is neither a number nor a number with a unit shows the message and keeps
// the dialog open with the focus on the value; the corrected value is then taken.
void tst_HtmlNumDlg::refusesWhatIsNoNumber()
{
    QFETCH(int, type);
    QFETCH(QString, typed);
    THtmlNumDialog dlg;
    QString message;
    bool stillOpen = false;
    bool focusKept = false;
    TransferDialogDriver::OnNextModal([&](QWidget *) {
        dlg.edValue->setText(typed);
        // Has to be set up before OK is clicked: the click returns only when the message box has
        // been closed, and this is what closes it.
        TransferDialogDriver::OnNextModal([&](QWidget *box) {
            message = TransferDialogDriver::MessageText(box);
            QTest::keyClick(box, Qt::Key_Return);
        }, &dlg);
        dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        stillOpen = dlg.isVisible();
        focusKept = dlg.focusWidget() == dlg.edValue;
        // Without this second, valid answer the dialog would stay open and Execute would not
        // return. "12" has no unit, so the same result fits both types.
        dlg.edValue->setText(QStringLiteral("12"));
        dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    QString v = QStringLiteral("1");
    QVERIFY(dlg.Execute(QStringLiteral("Width:"), TAttrType(type), v));
    QCOMPARE(message, QStringLiteral("'%1' is not a valid floating point value").arg(typed));
    QVERIFY(stillOpen);
    QVERIFY(focusKept);
    QCOMPARE(v, QStringLiteral("12"));
}

// The dialogs are widgets and need a full QApplication.
QTEST_MAIN(tst_HtmlNumDlg)
#include "tst_HtmlNumDlg.moc"
