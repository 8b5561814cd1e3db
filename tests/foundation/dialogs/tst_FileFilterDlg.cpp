/*
 * Checks the conversion between a filter string, with descriptions and masks separated by bars,
 * and a list of rows, then the dialog that edits those rows. The dialog is given a filter string,
 * works on its own rows and writes a rebuilt string back only on acceptance. Input is queued with
 * whenModal because Execute blocks.
 */
#include "foundation/dialogs/FileFilterDlg.h"
#include "support/DialogsTestSupport.h"

#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

using DialogsTestSupport::whenModal;

// Needed for the test data columns, which carry the rows inside a QVariant.
Q_DECLARE_METATYPE(QList<TFilterRow>)

class tst_FileFilterDlg : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void build();
    void editRowsAndAccept();
    void enterOnLastRowAppends();
    void cancelKeepsFilter();
};

void tst_FileFilterDlg::parse_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<TFilterRow>>("rows");
    // Fields are read in pairs. The final bar makes "Text" a description whose mask is empty, so
    // the mask that matches everything is filled in.
    QTest::newRow("final bar: empty mask becomes *.*")
        << "Images|*.gif;*.png|Text|" << QList<TFilterRow>{{"Images", "*.gif;*.png"}, {"Text", "*.*"}};
    // Without the bar the leftover field counts as a mask, not as a description.
    QTest::newRow("no final bar: empty description")
        << "Images|*.gif;*.png|Text" << QList<TFilterRow>{{"Images", "*.gif;*.png"}, {"", "Text"}};
    QTest::newRow("empty") << "" << QList<TFilterRow>{};
}

void tst_FileFilterDlg::parse()
{
    QFETCH(QString, filter);
    QFETCH(QList<TFilterRow>, rows);
    QCOMPARE(ParseFileFilter(filter), rows);
}

void tst_FileFilterDlg::build()
{
    // The mask is added to the description in brackets, but not a second time where the
    // description already ends with it, as in "All files (*.*)".
    QCOMPARE(BuildFileFilter({{"HTML files", "*.htm;*.html"}, {"All files (*.*)", "*.*"}}),
             QStringLiteral("HTML files (*.htm;*.html)|*.htm;*.html|All files (*.*)|*.*"));
    QCOMPARE(BuildFileFilter(ParseFileFilter(QStringLiteral("Images|*.gif;*.png|Text|"))),
             QStringLiteral("Images (*.gif;*.png)|*.gif;*.png|Text (*.*)|*.*"));
    // Twenty pairs go in and 14 rows come out: the parser stops at that limit and drops the rest.
    QString many;
    for (int i = 0; i < 20; ++i)
        many += QStringLiteral("d%1|*.%1|").arg(i);
    QCOMPARE(ParseFileFilter(many).count(), 14);
}

void tst_FileFilterDlg::editRowsAndAccept()
{
    TFileFilterDialog dialog;
    whenModal([&](QWidget *w) {
        QCOMPARE(dialog.FilterNameEdit->text(), QStringLiteral("HTML"));
        QCOMPARE(dialog.FilterListe->horizontalHeaderItem(1)->text(), QStringLiteral("Filter"));
        // Choose the second row with the mouse, change its mask, replace it, move it up.
        const QRect cell = dialog.FilterListe->visualItemRect(dialog.FilterListe->item(1, 0));
        QTest::mouseClick(dialog.FilterListe->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(dialog.FilterNameEdit->text(), QStringLiteral("CSS"));
        // Typing changes only the edit field; the row takes the new mask when the replace button
        // is clicked.
        dialog.FilterEdit->setText(QStringLiteral("*.css;*.scss"));
        QTest::mouseClick(w->findChild<QWidget *>(QStringLiteral("ReplaceBtn")), Qt::LeftButton);
        QTest::mouseClick(w->findChild<QWidget *>(QStringLiteral("UpBtn")), Qt::LeftButton);
        // The moved row stays current, so the selection went from row 1 to row 0 with it.
        QCOMPARE(dialog.CurrentRow(), 0);
        QTest::mouseClick(w->findChild<QWidget *>(QStringLiteral("OKBtn")), Qt::LeftButton);
    });
    QString filter = QStringLiteral("HTML|*.htm;*.html|CSS|*.css|");
    QVERIFY(dialog.Execute(QString(), filter));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("File filter dialog"));
    QCOMPARE(filter, QStringLiteral("CSS (*.css;*.scss)|*.css;*.scss|HTML (*.htm;*.html)|*.htm;*.html"));
}

void tst_FileFilterDlg::enterOnLastRowAppends()
{
    TFileFilterDialog dialog;
    whenModal([&](QWidget *w) {
        QTest::keyClick(dialog.FilterNameEdit, Qt::Key_Down); // to the last row
        dialog.FilterNameEdit->setText(QStringLiteral("PHP"));
        // Return in the description field only passes the focus on to the mask field; Return
        // there, on the last row, appends "PHP" as a third row and leaves "B" as it was.
        QTest::keyClick(dialog.FilterNameEdit, Qt::Key_Return);
        QCOMPARE(w->focusWidget(), dialog.FilterEdit);
        dialog.FilterEdit->setText(QStringLiteral("*.php"));
        QTest::keyClick(dialog.FilterEdit, Qt::Key_Return);
        QCOMPARE(dialog.Rows().count(), 3);
        QCOMPARE(dialog.CurrentRow(), 2);
        QTest::mouseClick(w->findChild<QWidget *>(QStringLiteral("OKBtn")), Qt::LeftButton);
    });
    QString filter = QStringLiteral("A|*.a|B|*.b");
    QVERIFY(dialog.Execute(QStringLiteral("Filters"), filter));
    QCOMPARE(filter, QStringLiteral("A (*.a)|*.a|B (*.b)|*.b|PHP (*.php)|*.php"));
}

void tst_FileFilterDlg::cancelKeepsFilter()
{
    TFileFilterDialog dialog;
    whenModal([&](QWidget *w) {
        // The row goes from the dialog's table only; after Escape the caller's string is the same,
        // without even the brackets a rebuild would add.
        QTest::mouseClick(w->findChild<QWidget *>(QStringLiteral("RemoveBtn")), Qt::LeftButton);
        QTest::keyClick(w, Qt::Key_Escape);
    });
    QString filter = QStringLiteral("A|*.a|");
    QVERIFY(!dialog.Execute(QString(), filter));
    QCOMPARE(filter, QStringLiteral("A|*.a|"));
}

QTEST_MAIN(tst_FileFilterDlg)
#include "tst_FileFilterDlg.moc"
