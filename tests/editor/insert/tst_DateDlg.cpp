/*
 * Checks the date insertion dialog at two levels: the formatting function, fed one row for each of
 * seven output formats, and the modal dialog. Since Execute does not return until the dialog is
 * closed, a zero-delay timer is queued first; it fires inside the dialog's event loop and plays
 * the user.
 */
#include "editor/insert/DateDlg.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class tst_DateDlg : public QObject
{
    Q_OBJECT
private slots:
    void format_data();
    void format();
    void entryShowsTheFormatWithoutQuotes();
    void execute();
};

void tst_DateDlg::format_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("result");
    QTest::newRow("iso") << 0 << "2024-05-01";
    QTest::newRow("short German") << 1 << "1.5.2024";
    QTest::newRow("two-digit year") << 2 << "1.5.24";
    QTest::newRow("two digits each") << 3 << "01.05.2024";
    QTest::newRow("short month name") << 4 << "1. Mai 2024";
    // "Mai" is both the short and the long German month name, so formats 4 and 5 agree for this
    // date.
    QTest::newRow("long month name") << 5 << "1. Mai 2024";
    QTest::newRow("slashes are literals") << 6 << "05/01/2024";
}

void tst_DateDlg::format()
{
    QFETCH(int, index);
    QFETCH(QString, result);
    QCOMPARE(DateFormats::Format(DateFormats::OutputFormat(index), QDate(2024, 5, 1), QLocale(QLocale::German)),
             result);
}

void tst_DateDlg::entryShowsTheFormatWithoutQuotes()
{
    TDateDialog dlg;
    QVERIFY(dlg.cbFormat->itemText(6).endsWith(QLatin1String(" (mm/dd/yyyy)")));
    QCOMPARE(dlg.cbFormat->count(), DateFormats::Count);
}

void tst_DateDlg::execute()
{
    TDateDialog dlg;
    QString shownFormat;
    QTimer::singleShot(0, &dlg, [&] {
        // Format 3 was handed to Execute, so its pattern must be on the picker before the date is
        // changed.
        shownFormat = dlg.dtPicker->displayFormat();
        dlg.dtPicker->setDate(QDate(2024, 5, 1));
        dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    int format = 3;
    QString date = QStringLiteral("not a date");
    QVERIFY(dlg.Execute(format, date));
    QCOMPARE(shownFormat, QStringLiteral("dd.MM.yyyy"));
    QCOMPARE(date, QStringLiteral("01.05.2024"));
    QCOMPARE(format, 3);

    QTimer::singleShot(0, &dlg, [&] {
        dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    QString keep = QStringLiteral("x");
    // Cancel makes Execute return false and leaves the caller's text alone; the same dialog object
    // serves this second run.
    QVERIFY(!dlg.Execute(keep));
    QCOMPARE(keep, QStringLiteral("x"));
}

QTEST_MAIN(tst_DateDlg)
#include "tst_DateDlg.moc"
