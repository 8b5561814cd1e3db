/*
 * Runs the command that strips the tags from an HTML page inside the real main window and checks
 * what comes out: the new tab, its text and encoding, and the file on disk. Most tests open pages
 * through startWith, queue an answer for the options dialog and only then trigger the action with
 * tag 2028, because the dialog is modal and blocks the trigger until it is closed. The resulting
 * text is then read from the active document. The folder and the program are made anew for each
 * test, while the interface language outlives them.
 */
#include "support/ScriptedPrompts.h"
#include "support/EditorDialogAnswer.h"
#include "support/TestProgram.h"
#include "support/TestSupport.h"
#include "support/TransferDialogDriver.h"

#include "editor/Queltofrm.h"
#include "editor/QueltofrmRemoveTags.h"
#include "editor/StartScreen.h"
#include "editor/insert/HtmlCharDlg.h"
#include "editor/insert/RemoveTagsDlg.h"
#include "foundation/MsgDialogs.h"
#include "foundation/PathUtils.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Presses OK in the options dialog.
void answerOptions()
{
    // A modal window of another class fails with its class name, so an unexpected message box
    // shows up as such and not as a missing button.
    TransferDialogDriver::OnNextModal([](QWidget *modal) {
        auto *dlg = qobject_cast<TRemoveTagsDialog *>(modal);
        QVERIFY2(dlg, qPrintable(modal->metaObject()->className()));
        dlg->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
}

// Bare file names from left to right, so that an expected list holds whatever the temporary folder
// is called.
QStringList tabNames(THauptForm *form)
{
    QStringList names;
    for (int i = 0; i < form->FileTabs()->count(); ++i)
        names << QFileInfo(form->FileTabs()->Info(i).Filename).fileName();
    return names;
}

} // namespace

class tst_QueltofrmRemoveTags : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void textOpensInANewTabAfterTheCurrent();
    void onlyTagsIsAnError();
    void existingTextFileIsNotOverwritten();
    void cancelledNameIsAskedAgain();
    void charactersAnsiCannotHoldMakeItUtf8();
    void cancelOpensNothing();
    void newDocumentGivesATextBesideIt();
    void germanInterfaceReadsTheGermanList(); // last: the language stays for the process

private:
    // Gives null when the program does not start, which callers check before going on; page, if
    // passed, receives the full path of the first file.
    THauptForm *startWith(const QByteArray &html, QString *page = nullptr);
    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after m_dir, so that even without cleanup() the program would be destroyed before
    // the folder it was built on.
    std::unique_ptr<TTestProgram> m_program;
};

void tst_QueltofrmRemoveTags::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_program = std::make_unique<TTestProgram>(*m_dir);
}

void tst_QueltofrmRemoveTags::cleanup()
{
    // The program has to end while its folder still exists, since destroying the QTemporaryDir
    // deletes the folder with its contents.
    m_program.reset();
    m_dir.reset();
}

THauptForm *tst_QueltofrmRemoveTags::startWith(const QByteArray &html, QString *page)
{
    const QString a = m_program->WebFile(QStringLiteral("page.html"), html);
    const QString b = m_program->WebFile(QStringLiteral("other.html"), "<p>other</p>");
    if (page)
        *page = a;
    THauptForm *form = m_program->Start({a, b});
    if (!form)
        return nullptr;
    // With the first of two pages current, a tab placed after the current one gets index 1, while
    // one added at the end would get index 2.
    form->FileTabs()->setCurrentIndex(0);
    return form;
}

void tst_QueltofrmRemoveTags::textOpensInANewTabAfterTheCurrent()
{
    QString page;
    // The line break between "Gr&uuml;&szlig;e," and "world" lies inside a paragraph and must
    // become a space, whereas the end of the heading starts a new line: two lines of text in all.
    THauptForm *form = startWith("<html><body>\n<h1>Title</h1>\n<p>Gr&uuml;&szlig;e,\nworld</p>\n</body></html>\n", &page);
    QVERIFY(form);
    TMDIForm *doc = form->ActiveDocument();
    QCOMPARE(doc->TextName(), page);
    QCOMPARE(tabNames(form), QStringList({"page.html", "other.html"}));
    answerOptions();
    doc->ActionByTag(2028)->trigger();
    TMDIForm *txt = form->ActiveDocument();
    QVERIFY(txt != doc);
    QCOMPARE(txt->FileType(), ftText);
    QCOMPARE(txt->TextName(), QFileInfo(page).absolutePath() + QStringLiteral("/page.txt"));
    QCOMPARE(txt->TextBuffer()->Text(), QString::fromUtf8("Title\r\nGrüße, world\r\n"));
    QCOMPARE(txt->TextBuffer()->LineBreak(), QStringLiteral("\r\n"));
    QVERIFY(txt->TextBuffer()->Modified());
    // Status tsOld lets the save below go through without a file name prompt;
    // existingTextFileIsNotOverwritten shows the other case, tsChange.
    QCOMPARE(txt->Status(), tsOld);
    QCOMPARE(txt->Encoding(), seAnsi);
    QCOMPARE(tabNames(form), QStringList({"page.html", "page.txt", "other.html"}));
    QCOMPARE(form->FileTabs()->currentIndex(), 1);
    // The page itself is untouched, and saving writes the text file without a question.
    QVERIFY(!doc->TextBuffer()->Modified());
    QVERIFY(form->SaveTextFromMDI(txt, false, false, false));
    // The literal is split after \xDF because a hex escape takes in all hex digits that follow,
    // and the "e" would otherwise become part of it. One byte each for ü and ß shows that the file
    // is Windows-1252.
    QCOMPARE(TestSupport::readAll(txt->TextName()), QByteArray("Title\r\nGr\xFC\xDF" "e, world\r\n"));
}

void tst_QueltofrmRemoveTags::onlyTagsIsAnError()
{
    // An empty title, blanks and a non-breaking space count as no text at all.
    THauptForm *form = startWith("<html><head><title></title></head><body>\n<p> &nbsp; </p></body></html>");
    QVERIFY(form);
    const int before = int(form->Documents().size());
    TEditorDialogAnswer answers;
    answers.Queue(mrOk); // the options
    answers.Queue(mrOk); // the message
    form->ActiveDocument()->ActionByTag(2028)->trigger();
    QCOMPARE(answers.Texts().size(), 2);
    // Texts are recorded in the order the windows appear: index 0 is the options dialog, index 1
    // the message.
    const QString message = answers.Texts().at(1);
    QVERIFY2(message.contains(QStringLiteral("No untagged text found!")), qPrintable(message));
    QCOMPARE(int(form->Documents().size()), before);
}

void tst_QueltofrmRemoveTags::existingTextFileIsNotOverwritten()
{
    THauptForm *form = startWith("<p>new text</p>");
    QVERIFY(form);
    // Written after the program has started but before the command runs, so the name page.txt is
    // already taken when the new document is named.
    const QString txtName = m_program->WebFile(QStringLiteral("page.txt"), "keep me\r\n");
    answerOptions();
    form->ActiveDocument()->ActionByTag(2028)->trigger();
    TMDIForm *txt = form->ActiveDocument();
    QCOMPARE(txt->TextName(), txtName);
    QCOMPARE(txt->Status(), tsChange);
    TScriptedPrompts prompts;
    // An empty name stands for a cancelled file dialog, so the save has to report false and leave
    // the existing file alone.
    prompts.ExpectSaveFileName(QString());
    QVERIFY(!form->SaveTextFromMDI(txt, false, false, false));
    QCOMPARE(prompts.Last().Proposed, QStringLiteral("page.txt"));
    QCOMPARE(TestSupport::readAll(txtName), QByteArray("keep me\r\n"));
    // Activating it again asks nothing about a file changed by another program.
    form->FileTabs()->setCurrentIndex(0);
    form->FileTabs()->setCurrentIndex(1);
    QCOMPARE(form->ActiveDocument(), txt);
}

void tst_QueltofrmRemoveTags::cancelledNameIsAskedAgain()
{
    THauptForm *form = startWith("<p>new text</p>");
    QVERIFY(form);
    form->show();
    // F2 is sent to the editor as a key press further down, so the window is put on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(form));
    const QString txtName = m_program->WebFile(QStringLiteral("a.txt"), "keep me\r\n");
    const QString page = m_program->WebFile(QStringLiteral("a.html"), "<p>new text</p>");
    QVERIFY(form->OpenFile(page));
    answerOptions();
    form->ActiveDocument()->ActionByTag(2028)->trigger();
    TMDIForm *txt = form->ActiveDocument();
    QCOMPARE(txt->TextName(), txtName);
    TScriptedPrompts prompts;
    // Two cancelled dialogs, one for each F2. The count must go from 1 to 2: if the first cancel
    // made the document accept a.txt as its own file, the second F2 would overwrite "keep me"
    // without asking.
    prompts.ExpectSaveFileName(QString());
    prompts.ExpectSaveFileName(QString());
    QWidget *editor = txt->TextBuffer()->EditorWidget();
    QTest::keyClick(editor, Qt::Key_F2);
    QCOMPARE(prompts.Asked().size(), 1);
    QTest::keyClick(editor, Qt::Key_F2);
    QCOMPARE(prompts.Asked().size(), 2);
    QCOMPARE(TestSupport::readAll(txtName), QByteArray("keep me\r\n"));
    QVERIFY(txt->TextBuffer()->Modified());
}

void tst_QueltofrmRemoveTags::charactersAnsiCannotHoldMakeItUtf8()
{
    // Neither the heart (U+2665) nor the smiley (U+263A) exists in Windows-1252, so the new
    // document must switch to UTF-8 and say so in a second window after the options.
    THauptForm *form = startWith("<p>I &hearts; text &#x263A;</p>");
    QVERIFY(form);
    TEditorDialogAnswer answers;
    answers.Queue(mrOk);
    answers.Queue(mrOk);
    form->ActiveDocument()->ActionByTag(2028)->trigger();
    QCOMPARE(answers.Texts().size(), 2);
    const QString message = answers.Texts().at(1);
    TMDIForm *txt = form->ActiveDocument();
    QCOMPARE(txt->TextBuffer()->Text(), QString::fromUtf8("I ♥ text ☺\r\n"));
    QCOMPARE(txt->Encoding(), seUTF8);
    QVERIFY2(message.contains(QStringLiteral("Windows-1252 cannot store"))
                 && message.contains(QStringLiteral("stored as UTF-8.")),
             qPrintable(message));
}

void tst_QueltofrmRemoveTags::cancelOpensNothing()
{
    THauptForm *form = startWith("<p>text</p>");
    QVERIFY(form);
    const int before = int(form->Documents().size());
    TransferDialogDriver::OnNextModal([](QWidget *modal) {
        modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    form->ActiveDocument()->ActionByTag(2028)->trigger();
    QCOMPARE(int(form->Documents().size()), before);
    // After Cancel the options still read 80 characters, wrapping and the extra line.
    QCOMPARE(form->RemoveTagsCommand()->RtOptions.LineLength, 80);
    QVERIFY(form->RemoveTagsCommand()->RtOptions.Wrap && form->RemoveTagsCommand()->RtOptions.ExtraLine);
}

void tst_QueltofrmRemoveTags::newDocumentGivesATextBesideIt()
{
    THauptForm *form = m_program->Start();
    QVERIFY(form);
    TMDIForm *doc = form->ActiveDocument();
    QVERIFY(doc);
    QCOMPARE(doc->Status(), tsNew);
    // The document has no file yet, so the name of the text comes from its provisional name and
    // the folder from its TextPath.
    doc->TextBuffer()->SetText(QStringLiteral("<p>typed</p>"));
    answerOptions();
    doc->ActionByTag(2028)->trigger();
    TMDIForm *txt = form->ActiveDocument();
    QVERIFY(txt != doc);
    QCOMPARE(QFileInfo(txt->TextName()).fileName(), QStringLiteral("New1.txt"));
    QVERIFY(QFileInfo(txt->TextName()).isAbsolute());
    // Both sides get a closing delimiter, so a path with one and a path without one compare equal.
    QCOMPARE(AddPathDelimiter(QFileInfo(txt->TextName()).absolutePath()), AddPathDelimiter(doc->TextPath()));
    QCOMPARE(txt->TextBuffer()->Text(), QStringLiteral("typed\r\n"));
}

void tst_QueltofrmRemoveTags::germanInterfaceReadsTheGermanList()
{
    const QString page = m_program->WebFile(QStringLiteral("p.html"), "<p>x</p>");
    // The language is a start argument, which is why this test calls Start itself and not
    // startWith.
    THauptForm *form = m_program->Start({QStringLiteral("-lang:de"), page});
    QVERIFY(form);
    const THtmlCharList &list = HtmlCharDialog()->CharList();
    const int g = list.GroupIndex(QStringLiteral("HTML-Auszeichnung"));
    QVERIFY(g >= 0);
    QCOMPARE(list.Group(g).Chars().at(1).Desc, QString::fromUtf8("Et-Zeichen"));
    QCOMPARE(form->ActiveDocument()->ActionByTag(2027)->text(), QStringLiteral("Text &umbrechen"));
    const THtmlCharDialog fresh; // the shared one was made under an earlier test's language
    QCOMPARE(fresh.windowTitle(), QStringLiteral("HTML-Sonderzeichen"));
}

QTEST_MAIN(tst_QueltofrmRemoveTags)
#include "tst_QueltofrmRemoveTags.moc"
