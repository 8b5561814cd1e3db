/*
 * Drives the editor's insertion commands with key and mouse events and compares the text they
 * leave in the document. A modal dialog blocks the command that opens it, so a test first hands
 * its answer to OnNextModal, then triggers the action by its tag, and reads the locals the answer
 * filled once the trigger returns. Tests about the settings file or about real files run the whole
 * program through TTestProgram in a temporary directory; the others build a bare TMDIForm. Dialogs
 * and history lists are shared through InsertDialogs and outlive a single test, so a test has to
 * allow for what an earlier one left there.
 */
#include "support/ScriptedPrompts.h"
#include "support/TestProgram.h"
#include "support/TransferDialogDriver.h"

#include "editor/QueltoMDI.h"
#include "editor/Queltofrm.h"
#include "editor/StartScreen.h"
#include "editor/insert/ImageDlg.h"
#include "editor/insert/ImgMapEdit.h"
#include "editor/insert/InsertDialogs.h"
#include "editor/insert/LinkDlg.h"
#include "editor/insert/MailDlg.h"
#include "editor/insert/NumDlg.h"
#include "editor/insert/URLDialog.h"
#include "foundation/IniFileUtils.h"
#include "foundation/dialogs/FileFilterDlg.h"
#include "foundation/dialogs/HListBox.h"
#include "foundation/dialogs/InpText.h"
#include "foundation/dialogs/InputString.h"
#include "foundation/dialogs/NumberEd.h"
#include "foundation/dialogs/SelectColorDlg.h"
#include "foundation/dialogs/SelectFromListDlg.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <Qsci/qsciscintilla.h>
#include <QtTest>

using TransferDialogDriver::OnNextModal;

namespace {

// Snapshot of the item texts, taken while the dialog is open, so that the comparison can be made
// in the test function after the dialog has closed.
QStringList comboItems(const QComboBox *c)
{
    QStringList l;
    for (int i = 0; i < c->count(); ++i)
        l << c->itemText(i);
    return l;
}

// Waits for the widget to show before sending keys, because the modal callback may run before the
// dialog has been painted. A failed wait returns from this helper alone: the caller goes on, and
// no text is typed.
void typeInto(QWidget *w, const QString &text)
{
    QTRY_VERIFY(w->isVisible());
    w->setFocus();
    QTest::keyClicks(w, text);
}

// The insertion forms with a history that exist now.
QSet<QWidget *> formsWithHistory()
{
    // allWidgets() also lists hidden widgets, so a dialog that was closed but not destroyed is
    // still found. The result holds pointers, which lets two snapshots be compared by identity and
    // not just by number.
    QSet<QWidget *> out;
    for (QWidget *w : QApplication::allWidgets())
        if (qobject_cast<TURLEingabeDialog *>(w) || qobject_cast<TLinkDialog *>(w) || qobject_cast<TImageDialog *>(w)
            || qobject_cast<TImageMapEditor *>(w))
            out << w;
    return out;
}

} // namespace

// QtTest runs the private slots in the order declared here. A slot ending in _data is not a test
// itself: it supplies the rows for the test of the same name, which then runs once per row. The
// name cleanup is also special and runs after each of those runs.
class tst_InsertDialogs : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void historiesComeBackFromTheSettingsFile();
    void formsNobodyOpensKeepTheirSettings();
    void imageAndItsMapInTheProgram();
    void firstClickOnAnImageInAnInactiveProgram();
    void tableTemplateAsksTwoNumbers();
    void gotoOffersTheAnchors_data();
    void gotoOffersTheAnchors();
    void commentAsksOneLine();
    void colourCommandsUseThePicker_data();
    void colourCommandsUseThePicker();
    void numberFieldsRefuseWhatTheyCannotHold_data();
    void numberFieldsRefuseWhatTheyCannotHold();
};

void tst_InsertDialogs::cleanup()
{
    InsertDialogs::AnchorNames().clear();
    InsertDialogs::MailNames().clear();
    InsertDialogs::MailAddresses().clear();
}

// Link, background image, mail and anchor questions in the real program; their lists are in
// the UTF-16 settings file after the end and back in the dialogs at the next start.
void tst_InsertDialogs::historiesComeBackFromTheSettingsFile()
{
    // The directory is declared before the program, so it is destroyed after it, and the settings
    // file still has a place to go while the program shuts down.
    QTemporaryDir dir;
    TTestProgram program(dir);
    const QString page = program.WebFile(QStringLiteral("page.html"), "");
    const QString image = program.WebFile(QStringLiteral("img/bg.png"), "png");
    {
        // Must be saved before Start(), which is when the colours are read. The inner block ends
        // the writer's life before the program opens the same file.
        const auto ini = TUnicodeIniFile::CreateForWrite(program.IniFile());
        ini->WriteString("Config", "CustomColors", QStringLiteral("$123456"));
        QVERIFY(ini->Save());
    }
    THauptForm *form = program.Start({page});
    QVERIFY(form);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    TMDIForm *doc = form->ActiveDocument();
    TSynEdit *ed = doc->TextBuffer();
    QCOMPARE(CustomColorList()[0], TColor(0x123456));
    CustomColorList()[1] = 0xABCDEF; // as a picker would leave it

    ed->SetText(QString());
    // Two answers are nested here. The inner one is registered from within the outer, just before
    // the click on the filter button, since that click does not return until the filter dialog has
    // closed. After it the callback goes on with the link dialog and ends it with Return.
    OnNextModal([&](QWidget *modal) {
        auto *url = qobject_cast<TURLEingabeDialog *>(modal);
        QVERIFY(url);
        typeInto(url->URLCombo->lineEdit(), QStringLiteral("sub/page.html"));
        OnNextModal(
            [](QWidget *filterModal) {
                auto *filter = qobject_cast<TFileFilterDialog *>(filterModal);
                QVERIFY(filter);
                // Takes one entry out of the filter list. What remains is the PDF entry and the
                // "all" entry, stored as label and pattern pairs separated by bars, and this must
                // survive in the settings file.
                filter->findChild<QToolButton *>(QStringLiteral("RemoveBtn"))->click();
                filter->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
            },
            url);
        QTest::mouseClick(url->btnFilter, Qt::LeftButton);
        typeInto(url->edText, QStringLiteral("Page"));
        QTest::keyClick(url->edText, Qt::Key_Return);
    });
    doc->ActionByTag(4403)->trigger();
    QCOMPARE(ed->Text(), QStringLiteral("<a href=\"sub/page.html\">Page</a>"));
    QCOMPARE(InsertDialogs::UrlDialog()->FileFilter(), QStringLiteral("PDF document (*.pdf)|*.pdf|all (*.*)|*.*"));

    ed->SetText(QString());
    {
        // The file name is queued before the trigger because the prompt is asked during it. The
        // page lies in the directory above img, so the attribute gets the relative path
        // img/bg.png, while the history checked further down keeps the path as it came from the
        // prompt.
        TScriptedPrompts prompts;
        prompts.ExpectOpenFileName(image);
        doc->ActionByTag(4207)->trigger();
    }
    QCOMPARE(ed->Text(), QStringLiteral(" background=\"img/bg.png\""));

    ed->SetText(QString());
    OnNextModal([&](QWidget *modal) {
        auto *mail = qobject_cast<TMailAdrDialog *>(modal);
        QVERIFY(mail);
        QTRY_VERIFY(mail->cbName->hasFocus());
        QTest::keyClicks(mail->cbName, QStringLiteral("info"));
        QTest::keyClick(mail->cbName, Qt::Key_Tab);
        QTest::keyClicks(mail->cbAddress, QStringLiteral("example.org"));
        QTest::keyClick(mail->cbAddress, Qt::Key_Return);
    });
    doc->ActionByTag(4405)->trigger();
    QCOMPARE(ed->Text(), QStringLiteral("<a href=\"mailto:info@example.org\"></a>"));

    ed->SetText(QString());
    OnNextModal([&](QWidget *modal) {
        auto *input = qobject_cast<TInputTextDialog *>(modal);
        QVERIFY(input);
        typeInto(input->TextFeld, QStringLiteral("top"));
        QTest::keyClick(input->TextFeld, Qt::Key_Return);
    });
    // This command is reached by its shortcut and not by its tag. The dialogs before it took the
    // focus away, so the editor gets window activation and focus back before Ctrl+Shift+T is sent.
    QWidget *editor = ed->EditorWidget();
    editor->activateWindow();
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(ed->Text(), QStringLiteral("<a name=\"top\"></a>"));
    // The histories are written when the program stops, so the file can be checked only after this
    // call.
    program.Stop();

    // FF FE is the byte order mark of little-endian UTF-16.
    QVERIFY(TestSupport::readAll(program.IniFile()).startsWith("\xFF\xFE"));
    {
        const auto ini = TUnicodeIniFile::CreateForRead(program.IniFile());
        QCOMPARE(ini->ReadString("UrlList", "History0", QString()), QStringLiteral("sub/page.html"));
        QCOMPARE(ini->ReadString("UrlList", "FileFilter", QString()),
                 QStringLiteral("PDF document (*.pdf)|*.pdf|all (*.*)|*.*"));
        QCOMPARE(ini->ReadString("LinkList", "History0", QString()), image);
        QCOMPARE(ini->ReadString("MailtoList", "Name0", QString()), QStringLiteral("info"));
        QCOMPARE(ini->ReadString("MailtoList", "Address0", QString()), QStringLiteral("example.org"));
        QCOMPARE(ini->ReadString("AnchorList", "History0", QString()), QStringLiteral("top"));
        // Colours are written as hexadecimal numbers with a dollar sign, separated by commas. The
        // first is the one read at the start, the second the one set in memory during the run, and
        // the third an unset entry. The comparison stops there, so the rest of the list is left
        // open.
        QVERIFY2(ini->ReadString("Config", "CustomColors", QString()).startsWith("$123456,$ABCDEF,$000,"),
                 qPrintable(ini->ReadString("Config", "CustomColors", QString())));
    }
    // What the next start shows comes from the file, not from this run's memory.
    InsertDialogs::UrlDialog()->URLCombo->AssignList({});
    // The dialog objects survive Stop(), so their lists are emptied by hand; otherwise the old
    // entries would satisfy the checks after the second start even if nothing were read.
    InsertDialogs::LinkDialog()->cbLink->AssignList({});
    {
        // The URL dialog still holds the PDF filter in memory. Putting a different filter into the
        // file makes the two sources distinguishable: seeing Images|*.png after the next start
        // proves that the file was read.
        const auto ini = TUnicodeIniFile::CreateForWrite(program.IniFile());
        ini->WriteString("UrlList", "FileFilter", QStringLiteral("Images|*.png"));
        QVERIFY(ini->Save());
    }

    form = program.Start();
    QVERIFY(form);
    QCOMPARE(InsertDialogs::UrlDialog()->URLCombo->HistoryList().Strings(0), QStringLiteral("sub/page.html"));
    QCOMPARE(InsertDialogs::UrlDialog()->FileFilter(), QStringLiteral("Images|*.png"));
    QCOMPARE(InsertDialogs::LinkDialog()->cbLink->HistoryList().Strings(0), image);
    doc = form->ActiveDocument();
    QStringList names, domains, anchors;
    // The lists are copied out and the dialog is left with Escape, so nothing is inserted. The
    // comparisons follow after the trigger, where a failure ends the test function itself.
    OnNextModal([&](QWidget *modal) {
        auto *mail = qobject_cast<TMailAdrDialog *>(modal);
        QVERIFY(mail);
        names = comboItems(mail->cbName);
        domains = comboItems(mail->cbAddress);
        QTest::keyClick(mail->cbName, Qt::Key_Escape);
    });
    doc->ActionByTag(4405)->trigger();
    QCOMPARE(names, QStringList{QStringLiteral("info")});
    QCOMPARE(domains, QStringList{QStringLiteral("example.org")});
    OnNextModal([&](QWidget *modal) {
        auto *input = qobject_cast<TInputTextDialog *>(modal);
        QVERIFY(input);
        anchors = comboItems(input->TextFeld);
        QTest::keyClick(input->TextFeld, Qt::Key_Escape);
    });
    doc->ActionByTag(4407)->trigger();
    QCOMPARE(anchors, QStringList{QStringLiteral("top")});
}

// The start makes none of the forms with a history; what the settings file holds for them
// comes back unchanged at the end, and a form opened later shows it.
void tst_InsertDialogs::formsNobodyOpensKeepTheirSettings()
{
    // Each row is section, key and value. The same rows are written before the first run and
    // compared after both runs, so a value added here is covered in both places.
    const QList<QStringList> stored{
        {"UrlList", "History0", "sub/a.html"}, {"UrlList", "History1", "b.html"},
        {"UrlList", "FileFilter", "Images|*.png"}, {"LinkList", "History0", "img/b.png"},
        {"ImageList", "History0", "img/c.png"}, {"ImageMap", "Left", "40"},
        {"ImageMap", "Top", "50"}, {"ImageMap", "Width", "640"},
        {"ImageMap", "Height", "480"}, {"ImageMap", "State", "0"},
    };
    QTemporaryDir dir;
    TTestProgram program(dir);
    {
        const auto ini = TUnicodeIniFile::CreateForWrite(program.IniFile());
        for (const QStringList &row : stored)
            ini->WriteString(row[0], row[1], row[2]);
        QVERIFY(ini->Save());
    }
    // QVERIFY2 inside a lambda returns from the lambda only. A mismatch marks the test as failed
    // but does not stop the caller, which has to ask for that itself.
    const auto check = [&](const char *when) {
        const auto ini = TUnicodeIniFile::CreateForRead(program.IniFile());
        for (const QStringList &row : stored)
            QVERIFY2(ini->ReadString(row[0], row[1], QString()) == row[2],
                     qPrintable(QString("%1: %2/%3 is \"%4\"").arg(when, row[0], row[1],
                                                                  ini->ReadString(row[0], row[1], QString()))));
    };
    // Forms an earlier test opened live on; the start adds none.
    const QSet<QWidget *> before = formsWithHistory();
    THauptForm *form = program.Start();
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    // Has to come before any call to UrlDialog(), LinkDialog() or ImageMapEditor() in this test,
    // as asking for a form may create it and the comparison would then say nothing about the
    // start.
    QCOMPARE(formsWithHistory(), before);
    program.Stop();
    check("after a run without them");
    // Stops after a failed first check; a second run on a file that is already wrong would only
    // add misleading messages.
    if (QTest::currentTestFailed())
        return;

    form = program.Start();
    QVERIFY(form);
    // This time the forms are requested. They must show the stored values, although the run before
    // ended without anyone opening them here.
    QCOMPARE(InsertDialogs::UrlDialog()->URLCombo->HistoryList().Strings(0), QStringLiteral("sub/a.html"));
    QCOMPARE(InsertDialogs::UrlDialog()->URLCombo->HistoryList().Strings(1), QStringLiteral("b.html"));
    QCOMPARE(InsertDialogs::UrlDialog()->FileFilter(), QStringLiteral("Images|*.png"));
    QCOMPARE(InsertDialogs::LinkDialog()->cbLink->HistoryList().Strings(0), QStringLiteral("img/b.png"));
    // Left, Top, Width and Height from the file become the window's rectangle: 40, 50, 640 and
    // 480.
    QCOMPARE(InsertDialogs::ImageMapEditor()->geometry(), QRect(40, 50, 640, 480));
    program.Stop();
    check("after a run that opened them");
}

// An image from a file with its size and a relative path, its map drawn with the mouse, found
// again at the next edit; the history and the editor's place in the settings file.
void tst_InsertDialogs::imageAndItsMapInTheProgram()
{
    QTemporaryDir dir;
    TTestProgram program(dir);
    const QString page = program.WebFile(QStringLiteral("page.html"), "");
    const QString image = program.WebFile(QStringLiteral("img/pic.png"), "");
    // WebFile makes the path with an empty file, and saving the picture over it gives a real PNG.
    // Its 120 by 80 pixels are where the width and height in the expected tag come from.
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QVERIFY(picture.save(image, "PNG"));
    THauptForm *form = program.Start({page});
    QVERIFY(form);
    TMDIForm *doc = form->ActiveDocument();
    TSynEdit *ed = doc->TextBuffer();
    ed->SetText(QString());
    {
        TScriptedPrompts prompts;
        prompts.ExpectOpenFileName(image);
        // Both answers must be ready before the trigger: this one for the image dialog, the
        // scripted file name for the prompt that its file button opens.
        OnNextModal([&](QWidget *modal) {
            auto *dlg = qobject_cast<TImageDialog *>(modal);
            QVERIFY(dlg);
            dlg->btnFile->click();
            typeInto(dlg->edHinweis, QStringLiteral("Plan"));
            dlg->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
        });
        doc->ActionByTag(4406)->trigger();
    }
    QCOMPARE(ed->Text(), QStringLiteral("<img src=\"img/pic.png\" alt=\"Plan\" width=\"120\" height=\"80\" border=\"0\">"));

    emit ed->MouseDown(Qt::RightButton, TBufferCoord{3, 1});
    QVERIFY(doc->ActionByTag(4415)->isEnabled());
    // A new map asks for its name first and then opens the map editor. The answer for the editor
    // is therefore registered before Return is sent to the name dialog.
    OnNextModal([&](QWidget *modal) {
        auto *input = qobject_cast<TInputTextDialog *>(modal);
        QVERIFY(input);
        OnNextModal(
            [](QWidget *editorModal) {
                auto *mapEd = qobject_cast<TImageMapEditor *>(editorModal);
                QVERIFY(mapEd);
                mapEd->ActionRect->trigger();
                // Press and release give the two corners of the rectangle in the paint box, so
                // (5,6) and (40,30) come back as coords="5,6,40,30".
                QTest::mousePress(mapEd->PaintBox, Qt::LeftButton, {}, QPoint(5, 6));
                QTest::mouseMove(mapEd->PaintBox, QPoint(40, 30));
                QTest::mouseRelease(mapEd->PaintBox, Qt::LeftButton, {}, QPoint(40, 30));
                mapEd->accept();
            },
            input);
        typeInto(input->TextFeld, QStringLiteral("plan"));
        QTest::keyClick(input->TextFeld, Qt::Key_Return);
    });
    doc->ActionByTag(4415)->trigger();
    // The area line is indented by one tab width in spaces, so the expected text follows the
    // editor's setting and not a fixed number.
    const QString tab(ed->TabWidth(), QLatin1Char(' '));
    const QString withMap = QStringLiteral("\r\n<map name=\"plan\">\r\n") + tab
        + QStringLiteral("<area shape=\"rect\" coords=\"5,6,40,30\" alt=\"Bereich 1\">\r\n</map>\r\n"
                         "<img src=\"img/pic.png\" alt=\"Plan\" width=\"120\" height=\"80\" border=\"0\" usemap=\"#plan\">");
    QCOMPARE(ed->Text(), withMap);

    // the next edit finds the map and its area
    const int line = ed->LineCount();
    emit ed->MouseDown(Qt::RightButton, TBufferCoord{3, line});
    // Starts at -1 so that a callback that never ran can be told from a map without areas.
    int areas = -1;
    // The first dialog is now the map editor itself, with no question for a name, because the tag
    // already refers to the map through usemap. Leaving it with reject() must keep the text as it
    // was.
    OnNextModal([&](QWidget *modal) {
        auto *mapEd = qobject_cast<TImageMapEditor *>(modal);
        QVERIFY(mapEd);
        areas = int(mapEd->Areas().size());
        mapEd->reject();
    });
    doc->ActionByTag(4415)->trigger();
    QCOMPARE(areas, 1);
    QCOMPARE(ed->Text(), withMap);
    program.Stop();

    const auto ini = TUnicodeIniFile::CreateForRead(program.IniFile());
    QCOMPARE(ini->ReadString("ImageList", "History0", QString()), QStringLiteral("img/pic.png"));
    QVERIFY(ini->ReadInteger("ImageMap", "Width", 0) > 0);
    // The default of -1 makes a missing key fail; 0 has to be really in the file.
    QCOMPARE(ini->ReadInteger("ImageMap", "State", -1), 0);
}

// The program is in the background; the click on an image tag brings it to the front, and the
// activation comes after the press (as on X11): the tag under the click stays marked, so
// "Image map" and "Edit tag" work without a second click.
void tst_InsertDialogs::firstClickOnAnImageInAnInactiveProgram()
{
    QTemporaryDir dir;
    TTestProgram program(dir);
    const QString page = program.WebFile(QStringLiteral("page.html"), "");
    THauptForm *form = program.Start({page});
    QVERIFY(form);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    TMDIForm *doc = form->ActiveDocument();
    TSynEdit *ed = doc->TextBuffer();
    ed->SetText(QStringLiteral("<p>x</p><img src=\"a.png\" alt=\"A\">"));
    // A second window takes the activation, which puts the editor's form in the background before
    // the click.
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(!form->isActiveWindow());

    auto *sci = qobject_cast<QsciScintilla *>(ed->EditorWidget());
    QVERIFY(sci);
    // The text <p>x</p> fills columns 1 to 8, so the img tag starts at column 9 and column 14 is
    // the s of src. One pixel to the right and half a line down puts the point inside that
    // character, not on its edge.
    const QPoint p = ed->RowColumnToPixels({14, 1}) + QPoint(1, ed->LineHeight() / 2);
    // The position is relative to the editor widget, but the click goes to its viewport, so it is
    // converted first.
    QTest::mouseClick(sci->viewport(), Qt::LeftButton, {}, sci->viewport()->mapFrom(sci, p));
    // Checked once before the activation and once after it. If just the second check fails, the
    // mark was set by the click and then lost by the activation.
    QCOMPARE(doc->TagMark().TagType, ttImg);
    // then the program becomes the active one
    QEvent activate(QEvent::ApplicationActivate);
    QCoreApplication::sendEvent(qApp, &activate);
    form->activateWindow();
    QTRY_VERIFY(form->isActiveWindow());
    QCOMPARE(doc->TagMark().TagType, ttImg);
    QVERIFY(doc->ActionByTag(4415)->isEnabled());
}

void tst_InsertDialogs::tableTemplateAsksTwoNumbers()
{
    TMDIForm form(nullptr, ftHtml, nullptr);
    form.show();
    TSynEdit *ed = form.TextBuffer();
    // Fixes the indent at two spaces per level, on which both the expected text and the caret
    // column depend.
    ed->SetTabWidth(2);
    ed->SetText(QString());
    QStringList labels;
    OnNextModal([&](QWidget *modal) {
        auto *num = qobject_cast<TInputNumber *>(modal);
        QVERIFY(num);
        labels << num->windowTitle() << num->Descriptor1->text() << num->Descriptor2->text()
               << num->reNum1->text() << num->reNum2->text();
        QTRY_VERIFY(num->reNum1->hasFocus());
        // The field already contains 2. Selecting its content first makes the typed 1 replace it;
        // otherwise the two digits would stand side by side.
        QTest::keyClick(num->reNum1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(num->reNum1, QStringLiteral("1"));
        QTest::keyClick(num->reNum1, Qt::Key_Tab);
        QTest::keyClick(num->reNum2, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(num->reNum2, QStringLiteral("1"));
        QTest::keyClick(num->reNum2, Qt::Key_Return);
    });
    form.ActionByTag(4901)->trigger();
    QCOMPARE(labels, QStringList({"Table", "Number of rows:", "Number of columns:", "2", "2"}));
    QCOMPARE(ed->Text(), QStringLiteral("<table>\r\n  <tr>\r\n    <td></td>\r\n  </tr>\r\n</table>\r\n"));
    QCOMPARE(ed->CaretXY().Line, 3);
    QCOMPARE(ed->CaretXY().Char, 9);
}

void tst_InsertDialogs::gotoOffersTheAnchors_data()
{
    // With typeName set, clickRow is not looked at, because the callback returns before it gets
    // there. The other two rows differ just in whether the entry is clicked before OK.
    QTest::addColumn<bool>("typeName");
    QTest::addColumn<bool>("clickRow");
    QTest::addColumn<QString>("link");
    QTest::newRow("an anchor of the list") << false << true << "<a href=\"#top\"></a>";
    QTest::newRow("OK at once takes the first anchor") << false << false << "<a href=\"#top\"></a>";
    QTest::newRow("another name typed") << true << false << "<a href=\"#other\"></a>";
}

void tst_InsertDialogs::gotoOffersTheAnchors()
{
    QFETCH(bool, typeName);
    QFETCH(bool, clickRow);
    QFETCH(QString, link);
    TMDIForm form(nullptr, ftHtml, nullptr);
    form.show();
    TSynEdit *ed = form.TextBuffer();
    ed->SetEolStyle(eolLf);
    ed->SetText(QStringLiteral("<a name=\"top\">T</a>\n"));
    ed->SetCaretXY({1, 2});
    QStringList offered;
    OnNextModal([&](QWidget *modal) {
        auto *list = qobject_cast<TSelectFromListDialog *>(modal);
        QVERIFY(list);
        offered = list->Entries();
        // The name is typed in a second dialog opened from the list. The callback returns without
        // pressing OK in the list, so the typed name has to be enough to finish both dialogs.
        if (typeName) {
            OnNextModal(
                [](QWidget *inner) {
                    auto *input = qobject_cast<TInputTextDialog *>(inner);
                    QVERIFY(input);
                    typeInto(input->TextFeld, QStringLiteral("other"));
                    QTest::keyClick(input->TextFeld, Qt::Key_Return);
                },
                list);
            QTest::mouseClick(list->btnPrompt, Qt::LeftButton);
            return;
        }
        QListWidget *box = list->lbxStringList;
        if (clickRow)
            QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->visualItemRect(box->item(0)).center());
        QTest::mouseClick(list->btnOk, Qt::LeftButton);
    });
    form.ActionByTag(4408)->trigger();
    QCOMPARE(offered, QStringList{QStringLiteral("top (1): T")});
    QCOMPARE(ed->LineText(2), link);
}

void tst_InsertDialogs::commentAsksOneLine()
{
    TMDIForm form(nullptr, ftHtml, nullptr);
    form.show();
    TSynEdit *ed = form.TextBuffer();
    ed->SetText(QString());
    QString caption;
    OnNextModal([&](QWidget *modal) {
        auto *input = qobject_cast<TInputStringDialog *>(modal);
        QVERIFY(input);
        caption = input->windowTitle();
        typeInto(input->TextFeld, QStringLiteral("note"));
        QTest::keyClick(input->TextFeld, Qt::Key_Return);
    });
    form.ActionByTag(4411)->trigger();
    QCOMPARE(caption, QStringLiteral("Insert comment"));
    QCOMPARE(ed->Text(), QStringLiteral("<!-- note -->"));
    // The opening mark and its space fill columns 1 to 5 and the word note columns 6 to 9, which
    // leaves the caret at column 10, directly behind the typed text.
    QCOMPARE(ed->CaretXY().Char, 10);
}

void tst_InsertDialogs::colourCommandsUseThePicker_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("answer"); // ok, panel N (basic colours), none, cancel
    QTest::addColumn<QString>("inserted");
    QTest::newRow("start colour of links accepted") << 4203 << "ok" << " link=\"#0000FF\"";
    QTest::newRow("red panel for the text colour") << 4201 << "panel 8" << " text=\"#FF0000\"";
    QTest::newRow("no color inserts nothing") << 4202 << "none" << "";
    QTest::newRow("cancel inserts nothing") << 4205 << "cancel" << "";
}

void tst_InsertDialogs::colourCommandsUseThePicker()
{
    QFETCH(int, tag);
    QFETCH(QString, answer);
    QFETCH(QString, inserted);
    TMDIForm form(nullptr, ftHtml, nullptr);
    form.show();
    TSynEdit *ed = form.TextBuffer();
    ed->SetText(QString());
    QString title;
    OnNextModal([&](QWidget *modal) {
        auto *picker = qobject_cast<TSelectColorDialog *>(modal);
        QVERIFY(picker);
        title = picker->windowTitle();
        if (answer == "cancel") {
            QTest::keyClick(picker, Qt::Key_Escape);
            return;
        }
        // The index follows the word panel and a space, six characters in all: mid(6) of "panel 8"
        // gives "8". The answer "ok" matches none of the cases and goes straight to the OK button
        // with the start colour.
        if (answer.startsWith("panel"))
            QTest::mouseClick(picker->StdColPanels.at(answer.mid(6).toInt()), Qt::LeftButton);
        if (answer == "none")
            picker->cbNoColor->click();
        QTest::mouseClick(picker->btnOk, Qt::LeftButton);
    });
    form.ActionByTag(tag)->trigger();
    // In action texts an ampersand marks the shortcut letter. In a window title it would appear as
    // a plain character, so it must be gone.
    QVERIFY2(!title.contains('&'), qPrintable(title));
    QCOMPARE(ed->Text(), inserted);
}

void tst_InsertDialogs::numberFieldsRefuseWhatTheyCannotHold_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("field"); // object name in the dialog; empty: the field with the focus
    QTest::addColumn<QString>("typed"); // empty: the field emptied
    QTest::addColumn<QString>("message"); // empty: taken
    QTest::addColumn<QString>("inserted");
    // The upper limit is the largest 32-bit signed integer. The value 2147483647.5 is refused with
    // this message because it would round up to 2147483648, one more than the limit.
    const QString anyNumber = QStringLiteral("Error: Out of range (0 .. 2147483647)");
    const QString twentyDigits = QStringLiteral("12345678901234567890");
    // Numeric attribute values (the attribute value dialog)
    QTest::newRow("column width of twenty digits") << 4906 << "" << twentyDigits << anyNumber << "";
    QTest::newRow("column width below 0") << 4906 << "" << "-5" << anyNumber << "";
    QTest::newRow("column width beyond the largest by rounding") << 4906 << "" << "2147483647.5" << anyNumber << "";
    QTest::newRow("rows below 0") << 4908 << "" << "-1" << anyNumber << "";
    QTest::newRow("rows infinite") << 4908 << "" << "inf" << "'inf' is not a valid floating point value" << "";
    QTest::newRow("indent of too many digits below 0")
        << 5018 << "" << "-99999999999em" << "Error: Out of range (-2147483647 .. 2147483647)" << "";
    // Negative values are not refused everywhere: a margin takes -5 together with its unit, while
    // a column width or a row count of the same sign is out of range.
    QTest::newRow("a margin may lie below 0") << 5023 << "" << "-5px" << "" << "margin-top:-5px;";
    QTest::newRow("column width at the largest") << 4906 << "" << "2147483647" << ""
                                                 << "<col width=\"2147483647%\">";
    // An emptied field is accepted here and gives an empty attribute, whereas in the table
    // template and in the image dialog's spin boxes the same input is refused.
    QTest::newRow("empty is no value") << 4908 << "" << "" << "" << " rowspan=\"\"";
    // Two numbers of 1 .. 1000 (table template)
    QTest::newRow("rows of a table emptied") << 4901 << "reNum1" << "" << "'' is not a valid integer value" << "";
    QTest::newRow("rows of a table beyond 1000") << 4901 << "reNum1" << "5000" << "Range check error (1 .. 1000)" << "";
    QTest::newRow("columns of a table of twenty digits")
        << 4901 << "reNum2" << twentyDigits << "'" + twentyDigits + "' is not a valid integer value" << "";
    // The image dialog's sizes and spin boxes
    QTest::newRow("image width that is no number") << 4406 << "edWidth" << "wide" << "'wide' is not a valid integer value" << "";
    QTest::newRow("image height below 0") << 4406 << "edHeight" << "-5" << anyNumber << "";
    QTest::newRow("image width of twenty digits") << 4406 << "edWidth" << twentyDigits + "%" << anyNumber << "";
    QTest::newRow("image frame emptied") << 4406 << "udBorder" << "" << "'' is not a valid integer value" << "";
    QTest::newRow("image spacing emptied") << 4406 << "udHSpace" << "" << "'' is not a valid integer value" << "";
}

// Keys into the real dialogs: what a field cannot hold is refused with a message, the field
// keeps the focus and the dialog stays open; nothing is inserted. What it can hold is taken.
void tst_InsertDialogs::numberFieldsRefuseWhatTheyCannotHold()
{
    QFETCH(int, tag);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, inserted);
    TMDIForm form(nullptr, ftHtml, nullptr);
    form.show();
    TSynEdit *ed = form.TextBuffer();
    ed->SetText(QString());
    QString said;
    bool stillOpen = false;
    bool focusKept = false;
    OnNextModal([&](QWidget *modal) {
        // Waits until the dialog has a focus widget. Rows without a field name type into whatever
        // the dialog itself focuses, so looking earlier would find nothing.
        QTRY_VERIFY(modal->focusWidget());
        QWidget *f = field.isEmpty() ? modal->focusWidget() : modal->findChild<QWidget *>(field);
        QVERIFY2(f, qPrintable(field));
        // Remembers the widget that was looked up, since f may be changed to the line edit inside
        // a spin box, which is where the keys have to go. Later either of the two may be reported
        // as having the focus.
        QWidget *const fieldWidget = f;
        if (auto *box = qobject_cast<QAbstractSpinBox *>(f))
            f = box->findChild<QLineEdit *>();
        f->setFocus();
        QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
        // Clears the preset value first. In rows with empty text, keyClicks sends nothing and the
        // field stays empty, which is the case being tested.
        QTest::keyClick(f, Qt::Key_Delete);
        QTest::keyClicks(f, typed);
        // Registered before Return, because a refused value opens the message box during that key
        // press. The callback writes to a local of this function by reference, so it must not stay
        // pending once the function ends.
        OnNextModal(
            [&](QWidget *box) {
                said = TransferDialogDriver::MessageText(box);
                QTest::keyClick(box, Qt::Key_Return);
            },
            modal);
        QTest::keyClick(f, Qt::Key_Return);
        // Read after the message box has been answered: a refused value leaves the dialog open, a
        // taken one has closed it.
        stillOpen = modal->isVisible();
        focusKept = modal->focusWidget() == f || modal->focusWidget() == fieldWidget;
        // An open dialog has to be closed here, as the trigger below would otherwise not return.
        if (stillOpen)
            QTest::keyClick(modal, Qt::Key_Escape);
    });
    form.ActionByTag(tag)->trigger();
    // The message box's answer waits in vain where the value was taken.
    TransferDialogDriver::CancelPending();
    if (message.isEmpty()) {
        QCOMPARE(said, QString());
        QVERIFY(!stillOpen);
        // Looks for the expected piece within the text, so a command may insert more around it.
        // For a refused value the text must instead be completely empty.
        QVERIFY2(ed->Text().contains(inserted), qPrintable(ed->Text()));
        return;
    }
    QCOMPARE(said, message);
    QVERIFY(stillOpen);
    QVERIFY(focusKept);
    QCOMPARE(ed->Text(), QString());
}

// Supplies main() with a QApplication, which the widgets need. The generated moc code is included
// below because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(tst_InsertDialogs)
#include "tst_InsertDialogs.moc"
