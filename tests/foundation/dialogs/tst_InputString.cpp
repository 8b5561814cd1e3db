/*
 * Tests the single-line text dialog: its width calculation as a plain function, then acceptance,
 * cancelling, widening for long text and the character table as a running dialog. Execute blocks
 * until the dialog closes, so the keys come from a callback registered beforehand. The text
 * variable serves as both input and output, and is changed on acceptance only.
 */
#include "foundation/dialogs/InputString.h"
#include "support/DialogsTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using DialogsTestSupport::whenModal;

class tst_InputString : public QObject
{
    Q_OBJECT
private slots:
    void width_data();
    void width();
    void enterAccepts();
    void escapeCancels();
    void longTextWidens();
    void charTableAppends();
};

void tst_InputString::width_data()
{
    QTest::addColumn<int>("design");
    QTest::addColumn<int>("text");
    QTest::addColumn<int>("expected");
    // 100 + 20 gives 120, less than the design width, so 360 stays.
    QTest::newRow("short text keeps design width") << 360 << 100 << 360;
    // 500 + 20 gives 520, which is more than 360 and wins; the 20 is the extra passed in by the
    // test below.
    QTest::newRow("long text widens") << 360 << 500 << 520;
}

void tst_InputString::width()
{
    QFETCH(int, design);
    QFETCH(int, text);
    QFETCH(int, expected);
    QCOMPARE(InputDialogWidth(design, text, 20), expected);
}

void tst_InputString::enterAccepts()
{
    TInputStringDialog dialog;
    whenModal([&](QWidget *) {
        QCOMPARE(dialog.SuffixText->text(), QStringLiteral("px"));
        QTest::keyClicks(dialog.TextFeld, QStringLiteral("100")); // replaces the selected text
        QTest::keyClick(dialog.TextFeld, Qt::Key_Return);
    });
    QString text = QStringLiteral("10");
    QVERIFY(dialog.Execute(QPoint(30, 30), QStringLiteral("Width"), QStringLiteral("Width:"),
                           QStringLiteral("px"), text));
    // "100" and not "10100", which shows that the old text was selected when the dialog opened.
    QCOMPARE(text, QStringLiteral("100"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Width"));
}

void tst_InputString::escapeCancels()
{
    whenModal([](QWidget *w) {
        QTest::keyClicks(w->focusWidget(), QStringLiteral("x"));
        QTest::keyClick(w, Qt::Key_Escape);
    });
    QString text = QStringLiteral("same");
    QVERIFY(!ExecuteInputStringDialog(QPoint(30, 30), QString(), QStringLiteral("d"), text));
    QCOMPARE(text, QStringLiteral("same"));
}

void tst_InputString::longTextWidens()
{
    // The same dialog runs twice, so the second run must work out its width afresh from the new
    // text.
    TInputStringDialog dialog;
    int shortWidth = 0;
    whenModal([&](QWidget *w) {
        shortWidth = w->width();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    QString text = QStringLiteral("a");
    // The result is ignored, since Escape ends this run and just the measured width matters.
    dialog.Execute(QPoint(30, 30), QString(), QString(), QString(), text);
    int longWidth = 0;
    whenModal([&](QWidget *w) {
        longWidth = w->width();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    text = QString(200, QLatin1Char('W'));
    dialog.Execute(QPoint(30, 30), QString(), QString(), QString(), text);
    // Compared with a margin of 100 pixels instead of a fixed width, because the text's width
    // depends on the font.
    QVERIFY2(longWidth > shortWidth + 100, qPrintable(QStringLiteral("%1 vs %2").arg(longWidth).arg(shortWidth)));
}

void tst_InputString::charTableAppends()
{
    TInputStringDialog dialog;
    whenModal([&](QWidget *) {
        // Nested on purpose: the click on CharTabBtn opens a second modal window and returns after
        // that has closed, so its callback must be waiting before the click.
        whenModal([](QWidget *table) {
            auto *edit = table->findChild<QLineEdit *>(QStringLiteral("leValue"));
            // 41 is read as hex: 0x41 is 65, the letter A.
            QTest::keyClicks(edit, QStringLiteral("41"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QTest::mouseClick(dialog.CharTabBtn, Qt::LeftButton);
        // The focus must be back in the text field, so that the user can go on typing.
        QCOMPARE(dialog.focusWidget(), dialog.TextFeld);
        QTest::keyClick(dialog.TextFeld, Qt::Key_Return);
    });
    QString text = QStringLiteral("B");
    QVERIFY(dialog.Execute(QPoint(30, 30), QString(), QString(), QString(), text));
    // The character is added behind "B" and does not replace it.
    QCOMPARE(text, QStringLiteral("BA"));
}

QTEST_MAIN(tst_InputString)
#include "tst_InputString.moc"
