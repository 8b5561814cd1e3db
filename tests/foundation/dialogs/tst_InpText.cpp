/*
 * Checks the text dialog with its drop-down history, both through the ExecuteInputTextDialog
 * function and as an object that loads its list from an ini file. An accepted text is returned to
 * the caller and moves to the top of the history; a cancelled run leaves both as they were. The
 * callback given to whenModal operates the dialog while the executing call is blocked, so it has
 * to be set up first.
 */
#include "foundation/IniFileUtils.h"
#include "foundation/dialogs/InpText.h"
#include "support/DialogsTestSupport.h"
#include "support/SettingsSave.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using DialogsTestSupport::whenModal;

class tst_InpText : public QObject
{
    Q_OBJECT
private slots:
    void acceptedTextGoesOnTop();
    void escapeKeepsTextAndList();
    void itemsRoundTripThroughIni();
};

void tst_InpText::acceptedTextGoesOnTop()
{
    whenModal([](QWidget *w) {
        // The function creates its dialog itself, so the test can reach the widgets only through
        // their object names; renaming them breaks this lookup.
        auto *combo = w->findChild<QComboBox *>(QStringLiteral("TextFeld"));
        QCOMPARE(combo->itemText(0), QStringLiteral("alpha")); // sorted as asked
        QVERIFY(w->findChild<QPushButton *>(QStringLiteral("CharTabBtn"))->isHidden());
        QTest::keyClicks(combo->lineEdit(), QStringLiteral("Gamma"));
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    });
    // Deliberately out of order: the sort flag below must bring "alpha" to the front of the
    // drop-down.
    QStringList history{"beta", "alpha"};
    QString text = QStringLiteral("old");
    QVERIFY(ExecuteInputTextDialog(QPoint(40, 40), QStringLiteral("Class"), QStringLiteral("Name:"),
                                   false, QString(), &history, true, text));
    QCOMPARE(text, QStringLiteral("Gamma"));
    // The new text goes in front regardless of the sorting, and the older entries come back in
    // sorted order, not in the order passed in.
    QCOMPARE(history, QStringList({"Gamma", "alpha", "beta"}));
}

void tst_InpText::escapeKeepsTextAndList()
{
    whenModal([](QWidget *w) {
        // The typed text makes sure there is an edit to throw away.
        QTest::keyClicks(w->focusWidget(), QStringLiteral("zz"));
        QTest::keyClick(w, Qt::Key_Escape);
    });
    QStringList history{"a"};
    QString text = QStringLiteral("keep");
    QVERIFY(!ExecuteInputTextDialog(QPoint(40, 40), QString(), QString(), true, QString(), &history,
                                    false, text));
    QCOMPARE(text, QStringLiteral("keep"));
    QCOMPARE(history, QStringList({"a"}));
}

void tst_InpText::itemsRoundTripThroughIni()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("s.ini"));
    {
        // The block ends the writer's life before the dialog reads the same file. The accents
        // check that non-ASCII text survives the way to disk and back.
        const auto file = TUnicodeIniFile::CreateForWrite(ini);
        file->WriteString(QStringLiteral("Text"), QStringLiteral("History0"), QStringLiteral("één"));
        QVERIFY(file->Save());
    }
    {
        TInputTextDialog dialog;
        dialog.LoadFromIni(ini, QStringLiteral("Text"));
        QCOMPARE(dialog.Items(), QStringList({"één"}));
        whenModal([&](QWidget *) {
            QTest::keyClicks(dialog.TextFeld->lineEdit(), QStringLiteral("two"));
            QTest::keyClick(dialog.TextFeld->lineEdit(), Qt::Key_Return);
        });
        QString text;
        QVERIFY(dialog.Execute(QPoint(10, 10), QString(), QString(), false, QString(), text));
        // Saved while the dialog still exists. The call gets just the path, not the dialog or its
        // list.
        const auto saved = SaveSettingsInto(ini);
        QVERIFY2(saved, qPrintable(saved.Message()));
    }
    // Read again from disk, not from the dialog's memory: "two" has taken History0 and pushed the
    // loaded entry down to History1.
    const auto file = TUnicodeIniFile::CreateForRead(ini);
    QCOMPARE(file->ReadString(QStringLiteral("Text"), QStringLiteral("History0"), QString()), QStringLiteral("two"));
    QCOMPARE(file->ReadString(QStringLiteral("Text"), QStringLiteral("History1"), QString()), QStringLiteral("één"));
}

QTEST_MAIN(tst_InpText)
#include "tst_InpText.moc"
