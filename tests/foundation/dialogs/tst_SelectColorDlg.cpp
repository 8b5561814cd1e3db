/*
 * Checks the colour list as text, the grid of colour panels and what TSelectColorDialog returns.
 * SetCustomColors parses comma-separated text into a list of 16 and GetCustomColors writes it
 * back, which is also the form stored in the settings file. Execute takes the list and the colour
 * by reference, with clNone for no colour, and the dialog is operated from whenModal callbacks
 * registered beforehand. TColor values hold red in the low byte and blue in the high one.
 */
#include "foundation/IniFileUtils.h"
#include "foundation/dialogs/SelectColorDlg.h"
#include "support/DialogsTestSupport.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using DialogsTestSupport::whenModal;

class tst_SelectColorDlg : public QObject
{
    Q_OBJECT
private slots:
    void defaultsRoundTrip();
    void setCustomColors_data();
    void setCustomColors();
    void panelLayout_data();
    void panelLayout();
    void basicPanelChosen();
    void noColorChosen();
    void otherColorEditsListButCancelKeepsIt();
    void listSurvivesSettingsFile();
};

void tst_SelectColorDlg::defaultsRoundTrip()
{
    QCOMPARE(GetCustomColors(),
             QStringLiteral("$B8FFFF,$B8B8FF,$98B8FF,$68B8FF,$B0FFB0,$FFB890,$FFB070,$D09898,$3080,"
                            "$50B0,$6000,$208000,$804000,$705000,$780000,$580058"));
}

void tst_SelectColorDlg::setCustomColors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString zeros = QStringLiteral(",$000").repeated(14);
    // $FF is hexadecimal and 12 decimal, so they come back as $0FF and $00C: output is
    // hexadecimal, padded to at least three digits. The 14 zeros complete the 16 entries.
    QTest::newRow("fewer items leave zeros") << "$FF,12" << "$0FF,$00C" + zeros;
    QTest::newRow("unreadable item is 0") << "x,$1" << "$000,$001" + zeros;
    QTest::newRow("items past the 16th ignored") << QStringLiteral("1,").repeated(20)
                                                 << QStringLiteral("$001,").repeated(15) + "$001";
}

void tst_SelectColorDlg::setCustomColors()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    TColorList list{};
    SetCustomColors(list, text);
    QCOMPARE(GetCustomColors(list), expected);
}

void tst_SelectColorDlg::panelLayout_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QRect>("rect");
    QTest::newRow("first basic") << 0 << QRect(10, 30, 31, 21);
    QTest::newRow("ninth basic starts row 2") << 8 << QRect(10, 55, 31, 21);
    // Columns are 35 apart and rows 25. Index 31 is column 7, so x = 10 + 7 * 35 = 255. The fourth
    // row would be at 30 + 3 * 25 = 105; the additional colours sit 30 lower, at 135.
    QTest::newRow("last additional") << 31 << QRect(255, 135, 31, 21);
}

void tst_SelectColorDlg::panelLayout()
{
    QFETCH(int, index);
    QFETCH(QRect, rect);
    QCOMPARE(ColorPanelRect(index), rect);
}

void tst_SelectColorDlg::basicPanelChosen()
{
    TSelectColorDialog dialog;
    whenModal([&](QWidget *) {
        // color starts as clNone, so the box is checked at first, and choosing a panel has to
        // clear it.
        QVERIFY(dialog.cbNoColor->isChecked());
        QTest::mouseClick(dialog.StdColPanels.at(8), Qt::LeftButton); // red
        QVERIFY(!dialog.cbNoColor->isChecked());
        QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    });
    TColorList list = CustomColorList();
    TColor color = clNone;
    QVERIFY(dialog.Execute(QPoint(30, 30), QStringLiteral("Background"), list, color));
    QCOMPARE(color, TColor(0x0000FF));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Background"));
}

void tst_SelectColorDlg::noColorChosen()
{
    whenModal([](QWidget *w) {
        // Aims near the indicator, as a click at the centre of a wide check box can miss its
        // active area.
        QTest::mouseClick(w->findChild<QCheckBox *>(QStringLiteral("cbNoColor")), Qt::LeftButton, {}, QPoint(4, 4));
        QTest::keyClick(w, Qt::Key_Return);
    });
    TColorList list = CustomColorList();
    TColor color = 0x123456;
    QVERIFY(ExecuteSelectColorDialog(QPoint(30, 30), QString(), list, color));
    QCOMPARE(color, clNone);
}

void tst_SelectColorDlg::otherColorEditsListButCancelKeepsIt()
{
    const auto run = [](bool accept, TColorList &list, TColor &color) {
        TSelectColorDialog dialog;
        whenModal([&dialog, accept](QWidget *) {
            // The inner callback must be registered before the click on btnSelectColor, which does
            // not return until the colour dialog has closed.
            whenModal([](QWidget *system) {
                auto *colors = qobject_cast<QColorDialog *>(system);
                QColorDialog::setCustomColor(0, QColor(0x11, 0x22, 0x33));
                colors->setCurrentColor(QColor(0x40, 0x80, 0xC0));
                colors->accept();
            });
            QTest::mouseClick(dialog.btnSelectColor, Qt::LeftButton);
            if (accept)
                QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
            else
                dialog.reject();
        });
        return dialog.Execute(QPoint(30, 30), QString(), list, color);
    };
    TColorList list = CustomColorList();
    const TColorList before = list;
    TColor color = 0;
    QVERIFY(!run(false, list, color));
    // The custom colour was changed in the colour dialog on this run too, so an equal list shows
    // that Cancel keeps such edits from the caller.
    QCOMPARE(list, before);
    QCOMPARE(color, TColor(0));
    QVERIFY(run(true, list, color));
    // Red 0x11, green 0x22 and blue 0x33 become 0x332211, and the chosen 0x40, 0x80, 0xC0 becomes
    // 0xC08040.
    QCOMPARE(list.at(0), TColor(0x332211));
    QCOMPARE(color, TColor(0xC08040));
}

void tst_SelectColorDlg::listSurvivesSettingsFile()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Quelto.ini"));
    TColorList list{};
    SetCustomColors(list, QStringLiteral("$ABCDEF,$10"));
    {
        // The block ends the writer's life before the file is opened for reading, so the list must
        // come from what Save wrote.
        const auto file = TUnicodeIniFile::CreateForWrite(ini);
        file->WriteString(QStringLiteral("Config"), QStringLiteral("CustomColors"), GetCustomColors(list));
        QVERIFY(file->Save());
    }
    TColorList back{};
    const auto file = TUnicodeIniFile::CreateForRead(ini);
    SetCustomColors(back, file->ReadString(QStringLiteral("Config"), QStringLiteral("CustomColors"), QString()));
    QCOMPARE(back, list);
}

QTEST_MAIN(tst_SelectColorDlg)
#include "tst_SelectColorDlg.moc"
