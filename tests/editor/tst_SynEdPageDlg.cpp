/*
 * Drives the page settings dialog and the main window's print commands with Qt Test and checks
 * what arrives in the settings record, the ini file or the printed PDF. A modal dialog blocks the
 * call that opens it, so a test first hands a callback to OnNextModal and then calls Execute or
 * triggers the action; the callback plays the user while the dialog is open. What it sees is
 * carried out in local variables and checked once the blocking call has returned. The tests of the
 * main window run the program in a temporary folder, and two of them read the PDF back with the
 * external tool pdftotext.
 */
#include "editor/QueltoMDI.h"
#include "editor/Queltofrm.h"
#include "editor/QueltofrmPrint.h"
#include "editor/QueltofrmSettings.h"
#include "editor/SynEdPageDlg.h"
#include "foundation/IniFileUtils.h"
#include "editor/StartScreen.h"
#include "platform/SynEdit.h"
#include "platform/SynEditPrint.h"
#include "support/DialogsTestSupport.h"
#include "support/ScriptedPrompts.h"
#include "support/TestProgram.h"
#include "support/TestSupport.h"
#include "support/TransferDialogDriver.h"
#include "support/WriteFaults.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using TransferDialogDriver::OnNextModal;

// The page settings dialog and the print commands of the main window.
class tst_SynEdPageDlg : public QObject
{
    Q_OBJECT
private slots:
    void dialogStoresValues();
    void headerOffStoresZero();
    void cancelChangesNothing();
    void marginsWithoutRoomAreRefused();
    void marginItCannotHoldIsRefused();
    void storedSettingsRoundTrip();
    void commandsWorkWithoutAQueue();
    void printerIsChosenWhenFirstNeeded_data();
    void printerIsChosenWhenFirstNeeded();
    void printsTheActiveDocument();
    void printsToANamedPdfFileWithoutAQueue();
    void pdfFileOnAFullDiskIsReported();
    void pdfNameBesideTheDocument_data();
    void pdfNameBesideTheDocument();

private:
    // Presses the real button instead of calling accept(), so that the dialog's own checks run and
    // may keep it open. The dialog must own a button box with an Ok button, as neither lookup is
    // tested for null.
    static void clickOk(QWidget *dialog)
    {
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    }
};

void tst_SynEdPageDlg::dialogStoresValues()
{
    TPageFormatDialog dlg;
    TPrinterSettings p;
    p.HeadLine = 7;
    p.Orientation = 0;
    // A child widget counts as visible only while its window is shown, so this has to be read
    // inside the callback and kept for the check after Execute.
    bool headerPanelShown = false;
    OnNextModal([&](QWidget *) {
        // 25 is not set above, so it is the left margin of a fresh TPrinterSettings; the 7 below
        // was set in p. QCOMPARE and QVERIFY return from the enclosing function, here the lambda,
        // so a failure ends the callback and not the test function.
        QCOMPARE(dlg.edLeft->value(), 25);
        QCOMPARE(dlg.edHeader->value(), 7);
        QVERIFY(dlg.rbPortrait->isChecked());
        headerPanelShown = dlg.pnlHeader->isVisible();
        dlg.edLeft->setValue(30);
        dlg.edGutter->setValue(8);
        dlg.cbDuplex->setChecked(true);
        dlg.rbLandscape->setChecked(true);
        dlg.cbLineNumbers->setChecked(true);
        dlg.cbWrap->setChecked(false);
        dlg.cbColor->setChecked(true);
        clickOk(&dlg);
    });
    QVERIFY(dlg.Execute(QStringLiteral("Page settings for print out"), false, p));
    QVERIFY(headerPanelShown);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Page settings for print out"));
    // The spin box holds whole numbers and the record a floating-point margin, so the 30 entered
    // comes back as 30.0.
    QCOMPARE(p.LeftMargin, 30.0);
    QCOMPARE(p.Gutter, 8);
    QVERIFY(p.Mirror);
    QCOMPARE(p.Orientation, 1);
    QCOMPARE(p.HeadLine, 7);
    QVERIFY(p.LineNumbers && !p.Wrap && p.Color && !p.Highlight);
}

void tst_SynEdPageDlg::headerOffStoresZero()
{
    TPageFormatDialog dlg;
    TPrinterSettings p;
    bool panelHidden = false;
    OnNextModal([&](QWidget *) {
        // click() toggles the box as a mouse would and emits clicked as well as toggled. The box
        // has to start checked, which it does for the head line a fresh record carries.
        dlg.cbHeader->click();
        panelHidden = !dlg.pnlHeader->isVisible();
        clickOk(&dlg);
    });
    QVERIFY(dlg.Execute(QString(), false, p));
    QVERIFY(panelHidden);
    QCOMPARE(p.HeadLine, 0);
    // Opens the same dialog again with the record just stored: a head line of 0 must bring it up
    // with the box off and the panel hidden, or a header switched off would return at the next
    // visit.
    OnNextModal([&](QWidget *) {
        QVERIFY(!dlg.cbHeader->isChecked());
        QVERIFY(!dlg.pnlHeader->isVisible());
        clickOk(&dlg);
    });
    QVERIFY(dlg.Execute(QString(), false, p));
    QCOMPARE(PrintSettingsOf(p).HeaderDistance, 0.0);
}

void tst_SynEdPageDlg::cancelChangesNothing()
{
    TPageFormatDialog dlg;
    TPrinterSettings p;
    OnNextModal([&](QWidget *) {
        dlg.edTop->setValue(50);
        // Escape rejects a QDialog, so Execute returns false and the 50 stays in the spin box
        // without reaching p.
        QTest::keyClick(&dlg, Qt::Key_Escape);
    });
    QVERIFY(!dlg.Execute(QString(), false, p));
    QCOMPARE(p.TopMargin, 20.0);
}

// Margins that leave no room for text are refused with a message; the dialog stays open.
void tst_SynEdPageDlg::marginsWithoutRoomAreRefused()
{
    TPageFormatDialog dlg;
    // In portrait the paper is 100 wide. Margins of 50 and 45 use 95 of it and are refused; 20 and
    // 45 use 65, and the second Ok is accepted.
    dlg.SetPaperSize(QSizeF(100, 150));
    TPrinterSettings p;
    p.Orientation = 0;
    QString message;
    bool stayedOpen = false;
    OnNextModal([&](QWidget *) {
        dlg.edLeft->setValue(50);
        dlg.edRight->setValue(45);
        // The message opens inside clickOk below, so its handler must be in place before the
        // click. clickOk returns once the message has been answered, and then isVisible tells
        // whether the settings dialog survived it.
        OnNextModal([&](QWidget *box) {
            message = TransferDialogDriver::MessageText(box);
            QTest::keyClick(box, Qt::Key_Return);
        }, &dlg);
        clickOk(&dlg);
        stayedOpen = dlg.isVisible();
        dlg.edLeft->setValue(20);
        clickOk(&dlg);
    });
    QVERIFY(dlg.Execute(QString(), false, p));
    QVERIFY(stayedOpen);
    QCOMPARE(message, QStringLiteral("The margins leave no room for the text!"));
    QCOMPARE(p.LeftMargin, 20.0);
}

// An emptied margin is no margin: Enter says so and the dialog stays open with the old value.
void tst_SynEdPageDlg::marginItCannotHoldIsRefused()
{
    TPageFormatDialog dlg;
    TPrinterSettings p;
    // Differs from the 25 of a fresh record, so the 20 read back below proves that the field
    // returned to the value handed in and not to a default.
    p.LeftMargin = 20;
    QStringList said;
    bool stillOpen = false;
    int shown = 0;
    OnNextModal([&](QWidget *) {
        said = DialogsTestSupport::TypeAndEnter(&dlg, dlg.edLeft, QString());
        stillOpen = dlg.isVisible();
        shown = dlg.edLeft->value();
        // The refused entry leaves the dialog open, so the callback must end it; otherwise Execute
        // would not return.
        dlg.reject();
    });
    QVERIFY(!dlg.Execute(QString(), false, p));
    QCOMPARE(said, QStringList{QStringLiteral("'' is not a valid integer value")});
    QVERIFY(stillOpen);
    QCOMPARE(shown, 20);
    QCOMPARE(p.LeftMargin, 20.0);
}

// Reads a hand-written section. Orientation 5 lies outside the values 0 and 1 and is read as 1,
// which PrintSettingsOf turns into landscape. HeadLine 0 is kept as a real value and is not
// replaced by a default.
void tst_SynEdPageDlg::storedSettingsRoundTrip()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("q.ini"));
    QVERIFY(TestSupport::writeAll(ini, "[Printer]\r\nOrientation=5\r\nHeadLine=0\r\n"));
    TPrinterSettings p;
    ReadPrinterSection(*TUnicodeIniFile::CreateForRead(ini), p);
    QCOMPARE(p.Orientation, 1);
    QVERIFY(PrintSettingsOf(p).Landscape);
    QCOMPARE(p.HeadLine, 0);
}

// This machine has no printer queue: the PDF file printer stands in, the three commands work.
void tst_SynEdPageDlg::commandsWorkWithoutAQueue()
{
    QTemporaryDir dir;
    // Declared after dir and so destroyed before it: the program still has its folder while it
    // shuts down.
    TTestProgram program(dir);
    THauptForm *form = program.Start();
    QVERIFY(form);
    for (const char *name : {"ActionPrint", "ActionPrintSetup", "ActionPrintLayout"}) {
        QAction *a = form->Action(QString::fromLatin1(name));
        QVERIFY2(a, name);
        QVERIFY2(a->isEnabled(), name);
    }
    QVERIFY(form->Printing()->Printer());
    QCOMPARE(form->Printing()->Printer()->outputFormat(), QPrinter::PdfFormat);
    QVERIFY(form->Settings().Config.Printer.isEmpty());
}

void tst_SynEdPageDlg::printerIsChosenWhenFirstNeeded_data()
{
    QTest::addColumn<QString>("command"); // the first printing command used; none when empty
    QTest::newRow("print") << "ActionPrint";
    QTest::newRow("printer setup") << "ActionPrintSetup";
    QTest::newRow("page layout") << "ActionPrintLayout";
    QTest::newRow("no printing in the session") << "";
}

// The printer a former session used has gone; this machine has no queue at all.
void tst_SynEdPageDlg::printerIsChosenWhenFirstNeeded()
{
    QFETCH(QString, command);
    QTemporaryDir dir;
    TTestProgram program(dir);
    // Written before Start, because the program takes the printer name from this file when it
    // comes up.
    QVERIFY(TestSupport::writeAll(program.IniFile(), "[Config]\r\nStdPath=" + dir.filePath("projects/").toUtf8()
                                                         + "\r\nPrinter=Gone Queue\r\n"));
    THauptForm *form = program.Start();
    QVERIFY(form);
    QVERIFY(form->ActiveDocument());
    for (const char *name : {"ActionPrint", "ActionPrintSetup", "ActionPrintLayout"})
        QVERIFY2(form->Action(QString::fromLatin1(name))->isEnabled(), name);
    // Not asked for yet: the name is kept, and the page settings dialog is not made.
    QCOMPARE(form->Settings().Config.Printer, QStringLiteral("Gone Queue"));
    QVERIFY(form->findChildren<TPageFormatDialog *>().isEmpty());
    // A session that never prints must leave the stored name alone. The file is read after Stop,
    // so it shows what the program left behind on ending.
    if (command.isEmpty()) {
        program.Stop();
        QCOMPARE(TUnicodeIniFile::CreateForRead(program.IniFile())->ReadString("Config", "Printer", QString()),
                 QStringLiteral("Gone Queue"));
        return;
    }
    TScriptedPrompts prompts;
    bool layoutShown = false;
    // Each prompt is answered with false, a cancel. That is enough here, since the printer has to
    // be chosen before the dialog can be shown. The page layout is a real modal dialog, so it is
    // caught with OnNextModal and rejected.
    if (command == "ActionPrint")
        prompts.ExpectPrintDialog(false);
    else if (command == "ActionPrintSetup")
        prompts.ExpectPrinterSetup(false);
    else
        OnNextModal([&layoutShown, form](QWidget *modal) {
            layoutShown = modal == static_cast<QWidget *>(form->Printing()->PageDialog());
            qobject_cast<QDialog *>(modal)->reject();
        });
    form->Action(command)->trigger();
    if (command == "ActionPrintLayout")
        QVERIFY(layoutShown);
    else
        QCOMPARE(prompts.Asked().size(), 1);
    // Chosen now: the PDF file printer stands in, and the gone name is forgotten.
    QVERIFY(form->Printing()->Printer());
    QCOMPARE(form->Printing()->Printer()->outputFormat(), QPrinter::PdfFormat);
    QVERIFY(form->Settings().Config.Printer.isEmpty());
    program.Stop();
    // The default "(none)" tells a key stored empty from a key that is absent: an absent one would
    // give "(none)" and fail.
    QCOMPARE(TUnicodeIniFile::CreateForRead(program.IniFile())->ReadString("Config", "Printer", "(none)"), QString());
}

// "Print .." on the active document, with a PDF printer handed in and the print dialog
// answered: pages 1 to the count are offered, the chosen range is printed.
void tst_SynEdPageDlg::printsTheActiveDocument()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    QVERIFY2(!pdftotext.isEmpty(), "pdftotext is missing (Debian package poppler-utils)");
    QTemporaryDir dir;
    TTestProgram program(dir);
    QStringList lines;
    // 200 rows must fill at least three pages, as checked below, so that page 2 is neither the
    // first nor the last.
    for (int i = 1; i <= 200; ++i)
        lines << QStringLiteral("row %1").arg(i);
    const QString file = program.WebFile(QStringLiteral("page one.html"), lines.join(u'\n').toUtf8());
    THauptForm *form = program.Start({file});
    QVERIFY(form);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    printer.setOutputFileName(pdf);
    form->Printing()->SetPrinter(&printer);
    QVERIFY(form->Action(QStringLiteral("ActionPrint"))->isEnabled());
    // The user asks for page 2 only.
    struct TPageTwo : TScriptedPrompts {
        // Sets the range on the printer as the user would in the dialog, then lets the base class
        // record the prompt for Last() and give the scripted answer.
        bool PrintDialog(QWidget *parent, QPrinter &p, std::optional<int> pageCount) override
        {
            p.setPrintRange(QPrinter::PageRange);
            p.setFromTo(2, 2);
            return TScriptedPrompts::PrintDialog(parent, p, pageCount);
        }
    } prompts;
    prompts.ExpectPrintDialog(true);
    form->Action(QStringLiteral("ActionPrint"))->trigger();
    // A prompt that was given no page count yields 0 here and fails the next check.
    const int offered = prompts.Last().PageCount.value_or(0);
    QVERIFY2(offered >= 3, qPrintable(QString::number(offered)));
    QProcess p;
    // The final "-" sends the text to standard output. pdftotext ends each page with a form feed,
    // which is what the tests count as pages.
    p.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // The header shows page and total, so with four pages offered the text must hold "2/4". "row
    // 1" is looked for with its line end, since "row 10" or "row 100" would match without it.
    QVERIFY2(text.contains(QStringLiteral("2/%1").arg(offered)), qPrintable(text));
    QVERIFY2(text.contains(file), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("row 1\n")));
    QCOMPARE(text.count(u'\f'), 1);
}

// "Print .." as the user meets it on a machine without a queue: Qt's own print dialog, the
// PDF file named in it (a blank and a "%" in the name), every page written with its header.
void tst_SynEdPageDlg::printsToANamedPdfFileWithoutAQueue()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    QVERIFY2(!pdftotext.isEmpty(), "pdftotext is missing (Debian package poppler-utils)");
    QTemporaryDir dir;
    TTestProgram program(dir);
    QStringList lines;
    for (int i = 1; i <= 120; ++i)
        lines << QStringLiteral("line %1").arg(i);
    const QString file = program.WebFile(QStringLiteral("report.html"), lines.join(u'\n').toUtf8());
    THauptForm *form = program.Start({file});
    QVERIFY(form);
    const QString pdf = dir.filePath(QStringLiteral("my print 100%.pdf"));
    QString dialogClass;
    bool named = false;
    OnNextModal([&](QWidget *modal) {
        dialogClass = QString::fromLatin1(modal->metaObject()->className());
        // "filename" is the object name of a field inside Qt's own dialog. If it is not found or
        // is disabled, named stays false and the test fails below.
        auto *name = modal->findChild<QLineEdit *>(QStringLiteral("filename"));
        if (name && name->isEnabled()) {
            name->setText(pdf);
            named = true;
        }
        QTest::keyClick(modal, Qt::Key_Return);
    });
    form->Action(QStringLiteral("ActionPrint"))->trigger();
    QCOMPARE(dialogClass, QStringLiteral("QPrintDialog"));
    QVERIFY(named);
    // The size of a file that does not exist is 0, so this also catches a PDF written under
    // another name, for instance one altered at the "%".
    QVERIFY2(QFileInfo(pdf).size() > 0, qPrintable(pdf));
    QProcess p;
    p.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    const int pages = int(text.count(u'\f'));
    QVERIFY2(pages >= 2, qPrintable(text));
    // With three pages the text must hold 1/3, 2/3 and 3/3. The document's path must then occur
    // exactly as often as there are pages.
    for (int page = 1; page <= pages; ++page)
        QVERIFY2(text.contains(QStringLiteral("%1/%2").arg(page).arg(pages)), qPrintable(text));
    QCOMPARE(text.count(file), pages);
    QVERIFY(text.contains(QStringLiteral("line 1\n")));
    QVERIFY(text.contains(QStringLiteral("line 120")));
}

// A disk that fills while the PDF file is written: the failure is reported, no cut file is
// left under the chosen name.
void tst_SynEdPageDlg::pdfFileOnAFullDiskIsReported()
{
    QTemporaryDir dir;
    TTestProgram program(dir);
    QStringList lines;
    for (int i = 1; i <= 300; ++i)
        lines << QStringLiteral("line %1 of a document that fills a few pages").arg(i);
    const QString file = program.WebFile(QStringLiteral("long.html"), lines.join(u'\n').toUtf8());
    THauptForm *form = program.Start({file});
    QVERIFY(form);
    const QString pdf = dir.filePath(QStringLiteral("full.pdf"));
    QString error;
    OnNextModal([&](QWidget *modal) {
        if (auto *name = modal->findChild<QLineEdit *>(QStringLiteral("filename")))
            name->setText(pdf);
        // Registered before Return is pressed, as the failure message comes up while the print
        // command is still running.
        OnNextModal([&](QWidget *message) {
            error = TransferDialogDriver::MessageText(message);
            QTest::keyClick(message, Qt::Key_Return);
        }, modal);
        QTest::keyClick(modal, Qt::Key_Return);
    });
    {
        // Set only after the program has started and its document was written, because those
        // writes would be cut as well. The block ends the limit before the results are checked.
        WriteFaults::TFileSizeLimit limit(4096);
        QVERIFY(limit.ok());
        form->Action(QStringLiteral("ActionPrint"))->trigger();
    }
    QCOMPARE(error, QStringLiteral("Printing failed!"));
    QVERIFY(!QFile::exists(pdf));
}

void tst_SynEdPageDlg::pdfNameBesideTheDocument_data()
{
    QTest::addColumn<QString>("document"); // below the folder "web"; empty: a new document
    QTest::addColumn<QString>("proposed"); // below the test's folder
    QTest::newRow("a page in a subfolder") << "site/report.html" << "web/site/report.pdf";
    QTest::newRow("blanks, %, | and a comma") << "a b%|c,d.html" << "web/a b%|c,d.pdf";
    // The last suffix alone is exchanged, so "t.min.html" becomes "t.min.pdf" and not "t.pdf".
    QTest::newRow("two dots") << "t.min.html" << "web/t.min.pdf";
    QTest::newRow("a new document, in its project folder") << "" << "projects/default/New1.pdf";
}

// Qt's print dialog proposes the PDF file beside the document, named like it.
void tst_SynEdPageDlg::pdfNameBesideTheDocument()
{
    QFETCH(QString, document);
    QFETCH(QString, proposed);
    QTemporaryDir dir;
    TTestProgram program(dir);
    QStringList files;
    if (!document.isEmpty())
        files << program.WebFile(document, "<p>x</p>\r\n");
    THauptForm *form = program.Start(files);
    QVERIFY(form);
    QString offered;
    OnNextModal([&](QWidget *modal) {
        // If the field is missing, offered stays empty and the comparison fails. Escape then
        // leaves the dialog without printing.
        if (auto *name = modal->findChild<QLineEdit *>(QStringLiteral("filename")))
            offered = name->text();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    form->Action(QStringLiteral("ActionPrint"))->trigger();
    QCOMPARE(offered, dir.filePath(proposed));
}

// Supplies main() with a QApplication. The .moc file has to be included because the Q_OBJECT class
// is defined in this .cpp file.
QTEST_MAIN(tst_SynEdPageDlg)
#include "tst_SynEdPageDlg.moc"
