/*
 * Checks the font filter as a plain function and the modal font dialog by driving its widgets.
 * Execute does not return until the dialog is closed, so each dialog case first hands whenModal a
 * callback with the clicks and then makes the call that opens the window; the callback runs in
 * between. Results come back through the colour list and font settings passed by reference, and
 * locals captured by the callbacks carry out what could be seen only while the dialog was open.
 */
#include "foundation/dialogs/SelectFontDlg.h"
#include "support/DialogsTestSupport.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

using DialogsTestSupport::whenModal;

class tst_SelectFontDlg : public QObject
{
    Q_OBJECT
private slots:
    void filter_data();
    void filter();
    void chooseStyleAndSize();
    void cancelStillHandsBackColors();
    void sizeItCannotHoldIsRefused_data();
    void sizeItCannotHoldIsRefused();
};

void tst_SelectFontDlg::filter_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("scalable");
    QTest::addColumn<bool>("bitmap");
    QTest::addColumn<bool>("latin");
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("listed");
    // Mask 1 lets the fixed font through and holds the proportional one back; with 0xF the same
    // proportional font is listed.
    QTest::newRow("fixed font, fixed mask") << "Mono" << true << false << true << true << 1 << true;
    QTest::newRow("proportional font, fixed mask") << "Sans" << true << false << true << false << 1 << false;
    QTest::newRow("any with default mask") << "Sans" << true << false << true << false << 0xF << true;
    // The last three rows keep mask 0xF, so the refusal can come only from the leading @, the
    // bitmap flag or the missing Latin script.
    QTest::newRow("at sign") << "@Vertical" << true << false << true << true << 0xF << false;
    QTest::newRow("bitmap font") << "Fixed" << true << true << true << true << 0xF << false;
    QTest::newRow("no Latin script") << "Symbols" << true << false << false << true << 0xF << false;
}

void tst_SelectFontDlg::filter()
{
    QFETCH(QString, name);
    QFETCH(bool, scalable);
    QFETCH(bool, bitmap);
    QFETCH(bool, latin);
    QFETCH(bool, fixed);
    QFETCH(int, mask);
    QFETCH(bool, listed);
    QCOMPARE(FontPassesFilter(name, scalable, bitmap, latin, fixed, mask), listed);
}

void tst_SelectFontDlg::chooseStyleAndSize()
{
    // The dialog is expected to list the same families in the same order, since its last row is
    // compared with the last name here. An empty list has no last element, hence the check before
    // going on.
    const QStringList families = FilteredFontFamilies(0xF);
    QVERIFY2(!families.isEmpty(), "no scalable Latin font installed (fonts-dejavu-core)");
    TSelectFontDialog dialog;
    QString previewText;
    whenModal([&](QWidget *) {
        QVERIFY(dialog.bbColor->isHidden());
        previewText = dialog.findChild<QLineEdit *>(QStringLiteral("edPreview"))->text();
        dialog.lbFonts->setCurrentRow(dialog.lbFonts->count() - 1);
        // The click is aimed near the left edge, where the box is drawn. The default target is the
        // middle of the widget, which can lie beyond the label, where a check box does not react.
        QTest::mouseClick(dialog.cbBold, Qt::LeftButton, {}, QPoint(4, 4));
        dialog.edSize->setValue(14);
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    });
    TColorList list = CustomColorList();
    // The start values differ from what the callback picks, except for the italic bit: it must
    // survive, so that ticking bold gives fsBold | fsItalic.
    TFontSettings font{QStringLiteral("No Such Font"), 10, fsItalic, 0};
    QVERIFY(dialog.Execute(QPoint(20, 20), 0xF, false, QString(), list, font));
    QCOMPARE(previewText, QStringLiteral("The quick brown fox jumps .."));
    QCOMPARE(font.FontName, families.last());
    QCOMPARE(font.FontSize, 14);
    QCOMPARE(font.FontStyle, fsBold | fsItalic);
}

void tst_SelectFontDlg::cancelStillHandsBackColors()
{
    TSelectFontDialog dialog;
    whenModal([&](QWidget *w) {
        // Three modal windows are nested here: font dialog, colour picker and Qt's own colour
        // dialog. Each callback has to be armed before the click that opens its window, because
        // that click does not return until the window closes.
        whenModal([](QWidget *picker) {
            const auto panels = picker->findChildren<TColorPanel *>();
            TColorPanel *green = picker->findChild<TColorPanel *>(QStringLiteral("ColorPanel2"));
            QVERIFY(green && panels.count() == 32);
            QTest::mouseClick(green, Qt::LeftButton);
            whenModal([](QWidget *system) {
                QColorDialog::setCustomColor(15, QColor(1, 2, 3));
                qobject_cast<QDialog *>(system)->accept();
            });
            QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("btnSelectColor")), Qt::LeftButton);
            QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
        });
        QTest::mouseClick(dialog.bbColor, Qt::LeftButton);
        QTest::keyClick(w, Qt::Key_Escape);
    });
    TColorList list{};
    TFontSettings font{QStringLiteral("x"), 9, 0, 0x00FF00};
    QVERIFY(!dialog.Execute(QPoint(20, 20), 0xF, true, QStringLiteral("Sample"), list, font));
    // QColor(1, 2, 3) comes back with red in the lowest byte: 1 + 2 * 0x100 + 3 * 0x10000 =
    // 0x030201.
    QCOMPARE(list.at(15), TColor(0x030201));
    QCOMPARE(font.FontColor, TColor(0x00FF00)); // the font itself stays
}

void tst_SelectFontDlg::sizeItCannotHoldIsRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("emptied") << "" << "'' is not a valid integer value";
    QTest::newRow("below 4 points") << "2" << "Error: Out of range (4 .. 999)";
}

// Keys into the size: a text that is no size of its range is refused on Enter, the dialog
// stays open with the old size.
void tst_SelectFontDlg::sizeItCannotHoldIsRefused()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    TSelectFontDialog dialog;
    TColorList list = CustomColorList();
    TFontSettings font{QStringLiteral("DejaVu Sans"), 12, 0, 0};
    QStringList said;
    bool stillOpen = false;
    int shown = 0;
    whenModal([&](QWidget *) {
        // The refusal has to be observed while the dialog is up, so message, visibility and value
        // are stored first; reject then ends Execute with false.
        said = DialogsTestSupport::TypeAndEnter(&dialog, dialog.edSize, typed);
        stillOpen = dialog.isVisible();
        shown = dialog.edSize->value();
        dialog.reject();
    });
    QVERIFY(!dialog.Execute(QPoint(20, 20), 0xF, false, QString(), list, font));
    QCOMPARE(said, QStringList{message});
    QVERIFY(stillOpen);
    QCOMPARE(shown, 12);
    QCOMPARE(font.FontSize, 12);
}

// The Q_OBJECT class stands in a source file, so the moc output must be included below it; without
// that the meta-object is missing when linking.
QTEST_MAIN(tst_SelectFontDlg)
#include "tst_SelectFontDlg.moc"
