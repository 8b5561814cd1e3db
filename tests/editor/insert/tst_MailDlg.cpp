#include "editor/insert/MailDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class tst_MailDlg : public QObject
{
    Q_OBJECT
private slots:
    void executeSplitsAndJoins_data();
    void executeSplitsAndJoins();
    void cancelKeepsEverything();
    void recentLists();
};

void tst_MailDlg::executeSplitsAndJoins_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("shownName");
    QTest::addColumn<QString>("shownDomain");
    QTest::addColumn<QString>("typedDomain");
    QTest::addColumn<QString>("result");
    QTest::newRow("address split at the first @") << "info@example.org" << "info" << "example.org"
                                                  << "example.org" << "info@example.org";
    QTest::newRow("a domain gets its @") << "me" << "me" << "" << "b.de" << "me@b.de";
    QTest::newRow("a domain with @ is kept") << "" << "" << "" << "@c.de" << "@c.de";
    QTest::newRow("no domain, no @") << "x@" << "x" << "" << "" << "x";
}

void tst_MailDlg::executeSplitsAndJoins()
{
    QFETCH(QString, start);
    QFETCH(QString, shownName);
    QFETCH(QString, shownDomain);
    QFETCH(QString, typedDomain);
    QFETCH(QString, result);
    TMailAdrDialog dlg;
    QStringList names{QStringLiteral("old")}, adrs;
    QString name, domain;
    QTimer::singleShot(0, &dlg, [&] {
        name = dlg.cbName->currentText();
        domain = dlg.cbAddress->currentText();
        dlg.cbAddress->setEditText(typedDomain);
        dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    QString text = start;
    QVERIFY(dlg.Execute(QPoint(10, 10), names, adrs, text));
    QCOMPARE(name, shownName);
    QCOMPARE(domain, shownDomain);
    QCOMPARE(text, result);
    if (!shownName.isEmpty())
        QCOMPARE(names.first(), shownName);
    if (!typedDomain.isEmpty())
        QCOMPARE(adrs, QStringList{typedDomain});
}

void tst_MailDlg::cancelKeepsEverything()
{
    TMailAdrDialog dlg;
    QStringList names{QStringLiteral("a")}, adrs{QStringLiteral("b.de")};
    QTimer::singleShot(0, &dlg, [&] {
        dlg.cbName->setEditText(QStringLiteral("zz"));
        dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    QString text = QStringLiteral("a@b.de");
    QVERIFY(!dlg.Execute(QPoint(10, 10), names, adrs, text));
    QCOMPARE(text, QStringLiteral("a@b.de"));
    QCOMPARE(names, QStringList{QStringLiteral("a")});
}

void tst_MailDlg::recentLists()
{
    QStringList l;
    for (int i = 0; i < 25; ++i)
        MailAddress::AddRecent(l, QString::number(i));
    QCOMPARE(l.size(), 20);
    MailAddress::AddRecent(l, QStringLiteral("10"));
    QCOMPARE(l.first(), QStringLiteral("10"));
    QCOMPARE(l.size(), 20);
    MailAddress::AddRecent(l, QStringLiteral("Info"));
    MailAddress::AddRecent(l, QStringLiteral("info"));
    QCOMPARE(l.first(), QStringLiteral("info"));
    QVERIFY(!l.contains(QStringLiteral("Info")));
    QCOMPARE(l.size(), 20);
    QCOMPARE(MailAddress::Join(QStringLiteral("a"), QStringLiteral("b.de")), QStringLiteral("a@b.de"));
}

QTEST_MAIN(tst_MailDlg)
#include "tst_MailDlg.moc"
