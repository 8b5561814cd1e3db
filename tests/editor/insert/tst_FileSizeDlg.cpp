/*
 * Runs the file size dialog on a temporary file and checks the text it hands back, the two unit
 * flags it updates and its refusal of text that is no size. Each test queues a zero-delay timer
 * before the modal Execute call; the timer reads or edits the fields and presses a button, and the
 * comparisons follow once Execute has returned.
 */
#include "support/EditorDialogAnswer.h"

#include "editor/insert/FileSizeDlg.h"
#include "platform/DialogTypes.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class tst_FileSizeDlg : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sizeInTheChosenUnits();
    void invalidSizeRefusesOk();
    void missingFileIsZero();

private:
    QTemporaryDir m_dir;
    QString m_file;
};

void tst_FileSizeDlg::initTestCase()
{
    m_file = m_dir.filePath(QStringLiteral("a.bin"));
    QFile f(m_file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // 1536 bytes tell the units apart: 1536 / 1000 is 1.54 kB after rounding, 1536 / 1024 is
    // exactly 1.50 KiB.
    f.write(QByteArray(1536, 'x'));
}

void tst_FileSizeDlg::sizeInTheChosenUnits()
{
    TFileSizeDialog dlg;
    QString shown;
    QTimer::singleShot(0, &dlg, [&] {
        shown = dlg.edSize->text();
        dlg.rbBinary->setChecked(true);
        dlg.rbPoint->setChecked(true);
        dlg.btnCopy->click();
        dlg.btnOk->click();
    });
    // Both flags go in as the starting choice and come out as the user left it, hence the comma in
    // the first text and the point in the result.
    bool dec = true, comma = true;
    QString size;
    QVERIFY(dlg.Execute(m_file, dec, comma, size));
    QCOMPARE(shown, QStringLiteral("1,54 kB"));
    QVERIFY(!dec);
    QVERIFY(!comma);
    QCOMPARE(size, QStringLiteral("1.50 KiB"));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("1.50 KiB"));
}

void tst_FileSizeDlg::invalidSizeRefusesOk()
{
    TEditorDialogAnswer answer;
    // Queued before the dialog runs, because the error message comes up in the middle of the
    // timer's code.
    answer.Queue(mrOk);
    TFileSizeDialog dlg;
    bool stillOpen = false;
    QTimer::singleShot(0, &dlg, [&] {
        dlg.edSize->setText(QStringLiteral("lots"));
        dlg.btnOk->click(); // the error comes up and is answered
        stillOpen = dlg.isVisible();
        dlg.edSize->setText(QStringLiteral("2,5 kB"));
        dlg.btnOk->click();
    });
    bool dec = true, comma = true;
    QString size = QStringLiteral("keep");
    QVERIFY(dlg.Execute(m_file, dec, comma, size));
    QVERIFY(stillOpen);
    QCOMPARE(answer.Texts(), QStringList{QStringLiteral("Invalid file size format!")});
    // The corrected "2,5 kB" is accepted and comes back with two decimals.
    QCOMPARE(size, QStringLiteral("2,50 kB"));
}

void tst_FileSizeDlg::missingFileIsZero()
{
    TFileSizeDialog dlg;
    QString shown;
    QTimer::singleShot(0, &dlg, [&] {
        shown = dlg.edSize->text();
        dlg.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    bool dec = false, comma = false;
    QString size = QStringLiteral("keep");
    QVERIFY(!dlg.Execute(m_dir.filePath(QStringLiteral("none")), dec, comma, size));
    QCOMPARE(shown, QStringLiteral("0 B"));
    QCOMPARE(size, QStringLiteral("keep"));
}

QTEST_MAIN(tst_FileSizeDlg)
#include "tst_FileSizeDlg.moc"
