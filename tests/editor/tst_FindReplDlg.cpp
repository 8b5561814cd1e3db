/*
 * Drives the find and replace dialog through its controls and the document's actions and keys, and
 * checks the text, selection and stored histories that result. The dialog reached through
 * FindReplDialog() keeps its state from test to test, so init() puts it back to a known state and
 * cleanup() closes it. Some tests work on the single form made by init(), others start the whole
 * program to bring in tabs, undo or the settings file. Where a question box is expected, its
 * answer must be set up before the click that opens it, because that click returns only when the
 * box is gone.
 */
#include "support/EditorDialogAnswer.h"
#include "support/ModalWatch.h"
#include "support/SettingsSave.h"
#include "support/TestProgram.h"
#include "support/TransferDialogDriver.h"

#include "editor/FindReplDlg.h"
#include "editor/QueltoMDI.h"
#include "editor/Queltofrm.h"
#include "editor/StartScreen.h"
#include "foundation/IniFileUtils.h"
#include "platform/DialogTypes.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

#include <ctime>

class tst_FindReplDlg : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void history();
    void optionsMapToControls();
    void findThenF3AndShiftF3();
    void notFoundIsReported();
    void replaceAllClosesUnlessKept();
    void continueThenReplaceReplacesTheFoundMatch();
    void confirmationAnswersAll();
    void replaceAllAsksWithConfirmation_data();
    void replaceAllAsksWithConfirmation();
    void confirmationStandsBelowTheMatch();
    void historiesStoredAsFirstLines();
    void stepsFollowTheSearchText();
    void activatedDocumentIsSearched_data();
    void activatedDocumentIsSearched();
    void historiesComeBackThroughTheProgram();
    void goesIdleAfterASearchInALargeText_data();
    void goesIdleAfterASearchInALargeText();

private:
    void press(QKeySequence key);
    QString selected() const;
    // Made by init() and deleted by cleanup() around each test, even those that start the whole
    // program and work on its documents instead.
    TMDIForm *m_form = nullptr;
};

void tst_FindReplDlg::init()
{
    m_form = new TMDIForm(nullptr, ftHtml, nullptr);
    m_form->show();
    TFindReplDialog *d = FindReplDialog();
    // Leaves the confirmation ticked and the other options off, so a test that wants no question
    // has to untick cbConfirm itself.
    d->SetOptions(ssoPrompt);
    // Ticked, this box keeps the dialog open after a search or replacement; unticked, the dialog
    // closes. The name suggests the opposite.
    d->cbAutoclose->setChecked(false);
    d->cbxSearch->clear();
    d->cbxReplace->clear();
    d->rbFromCursor->setChecked(true);
}

void tst_FindReplDlg::cleanup()
{
    // A handler may still be waiting here, such as noMore in replaceAllAsksWithConfirmation, which
    // is meant never to run. It refers to locals of a test that has ended, so it must not meet a
    // later box.
    TransferDialogDriver::CancelPending();
    FindReplDialog()->close();
    delete m_form;
    m_form = nullptr;
}

// Sends only the first chord of the sequence. The editor gets the focus first, since the dialog
// may have had it and the shortcuts belong to the document.
void tst_FindReplDlg::press(QKeySequence key)
{
    QWidget *w = m_form->TextBuffer()->EditorWidget();
    w->activateWindow();
    w->setFocus();
    QTest::keyClick(w, key[0].key(), key[0].keyboardModifiers());
}

// Gives the selection as start+length with the start counted from 0, so "8+3" is the three
// characters from offset 8 and "0+0" is a caret at the very start.
QString tst_FindReplDlg::selected() const
{
    const TSynEdit *ed = m_form->TextBuffer();
    return QStringLiteral("%1+%2").arg(ed->SelStart()).arg(ed->SelLength());
}

void tst_FindReplDlg::history()
{
    QStringList l;
    for (int i = 0; i < 20; ++i)
        FindReplHistory::Add(l, QStringLiteral("t%1").arg(i));
    QCOMPARE(l.first(), QStringLiteral("t19"));
    // Entries are compared without regard to case: t5 is already there, so the list neither grows
    // nor moves that entry to the front.
    FindReplHistory::Add(l, QStringLiteral("T5"));
    QCOMPARE(l.size(), 20);
    QCOMPARE(l.first(), QStringLiteral("t19"));
    // A new text goes to the front of the full list of 20, and the oldest, t0, drops out at the
    // end.
    FindReplHistory::Add(l, QStringLiteral("new"));
    QCOMPARE(l.size(), 20);
    QCOMPARE(l.first(), QStringLiteral("new"));
    QVERIFY(!l.contains(QStringLiteral("t0")));
    // A text of several lines is stored as its first line with the blanks at both ends cut off. A
    // text of one line keeps its blanks, since they may be part of what is searched for.
    QCOMPARE(FindReplHistory::StoredEntry(QStringLiteral(" a b \r\nc")), QStringLiteral("a b"));
    QCOMPARE(FindReplHistory::StoredEntry(QStringLiteral(" a ")), QStringLiteral(" a "));
}

void tst_FindReplDlg::optionsMapToControls()
{
    TFindReplDialog *d = FindReplDialog();
    d->SetOptions(ssoMatchCase | ssoBackwards | ssoEntireScope | ssoSelectedOnly);
    QVERIFY(d->cbCase->isChecked());
    QVERIFY(!d->cbWord->isChecked());
    QVERIFY(!d->cbConfirm->isChecked());
    QVERIFY(d->rbBackward->isChecked());
    QVERIFY(d->rbFromBeginning->isChecked());
    QVERIFY(d->rbSelectedText->isChecked());
    d->cbWord->click();
    d->rbForward->click();
    // Reading the controls back gives the options that were set, with the two clicks applied:
    // whole word is added, and choosing forward takes the backwards flag out.
    QCOMPARE(d->Options(), ssoMatchCase | ssoWholeWord | ssoEntireScope | ssoSelectedOnly);
}

void tst_FindReplDlg::findThenF3AndShiftF3()
{
    TSynEdit *ed = m_form->TextBuffer();
    ed->SetText(QStringLiteral("one two one two one"));
    // Puts the caret inside the first "one", at offset 1. The dialog takes its search text from
    // that word, and the search from the cursor passes over this match and finds the next, at
    // offset 8.
    ed->SetCaretXY({2, 1});
    m_form->findChild<QAction *>(QStringLiteral("actFind"))->trigger();
    TFindReplDialog *d = FindReplDialog();
    QVERIFY(d->isVisible());
    QVERIFY(!d->ReplaceMode());
    QVERIFY(!d->pnlReplace->isVisible());
    QCOMPARE(d->FindText(), QStringLiteral("one"));
    d->btnSearch->click();
    QCOMPARE(selected(), QStringLiteral("8+3"));
    QVERIFY(!d->isVisible());
    QCOMPARE(d->cbxSearch->itemText(0), QStringLiteral("one"));
    press(Qt::Key_F3);
    QCOMPARE(selected(), QStringLiteral("16+3"));
    press(QKeySequence(Qt::ShiftModifier | Qt::Key_F3));
    QCOMPARE(selected(), QStringLiteral("8+3"));
    press(QKeySequence(Qt::ShiftModifier | Qt::Key_F3));
    QCOMPARE(selected(), QStringLiteral("0+3"));
    QVERIFY2(!(d->Options() & ssoBackwards), "the commands force their direction only for one step");
}

void tst_FindReplDlg::notFoundIsReported()
{
    TEditorDialogAnswer answer;
    answer.Queue(mrOk);
    m_form->TextBuffer()->SetText(QStringLiteral("abc"));
    FindReplDialog()->SetFindText(QStringLiteral("zz"));
    // The find steps are disabled while there is no search text, so the document is activated
    // again after the text is set and before F3 is pressed.
    m_form->SetActiveDocument(true);
    press(Qt::Key_F3);
    QTRY_COMPARE(answer.Pending(), 0);
    QCOMPARE(answer.Texts(), QStringList{QStringLiteral("\"zz\" not found!")});
}

void tst_FindReplDlg::replaceAllClosesUnlessKept()
{
    TSynEdit *ed = m_form->TextBuffer();
    ed->SetText(QStringLiteral("one two One"));
    // No search text is set here: the dialog takes "one" from the word at the caret. As match case
    // is off, "One" is replaced as well.
    m_form->findChild<QAction *>(QStringLiteral("actReplace"))->trigger();
    TFindReplDialog *d = FindReplDialog();
    QVERIFY(d->pnlReplace->isVisible());
    d->cbConfirm->setChecked(false);
    d->rbFromBeginning->click();
    d->SetReplaceText(QStringLiteral("1"));
    d->cbAutoclose->setChecked(true);
    d->btnReplAll->click();
    QCOMPARE(ed->Text(), QStringLiteral("1 two 1"));
    QVERIFY(d->isVisible());
    d->cbAutoclose->setChecked(false);
    // The replacement "1" and the start from the beginning still stand from the first run, so only
    // the search text changes.
    d->SetFindText(QStringLiteral("two"));
    d->btnReplAll->click();
    QCOMPARE(ed->Text(), QStringLiteral("1 1 1"));
    QVERIFY(!d->isVisible());
}

void tst_FindReplDlg::continueThenReplaceReplacesTheFoundMatch()
{
    TSynEdit *ed = m_form->TextBuffer();
    ed->SetText(QStringLiteral("a x a x a"));
    ed->SetCaretXY({1, 1});
    m_form->findChild<QAction *>(QStringLiteral("actReplace"))->trigger();
    TFindReplDialog *d = FindReplDialog();
    d->cbConfirm->setChecked(false);
    d->SetFindText(QStringLiteral("x"));
    d->SetReplaceText(QStringLiteral("Y"));
    // This button only searches and leaves the dialog open, so each click moves on to the next
    // match: offset 2, then offset 6.
    d->btnRepeat->click();
    QCOMPARE(selected(), QStringLiteral("2+1"));
    QVERIFY(d->isVisible());
    d->btnRepeat->click();
    QCOMPARE(selected(), QStringLiteral("6+1"));
    // In replace mode without confirmation this button replaces the one match that is selected.
    // The first x, passed over before, stays as it is.
    d->btnSearch->click();
    QCOMPARE(ed->Text(), QStringLiteral("a x a Y a"));
    QVERIFY(!(d->Options() & ssoBackwards));
}

void tst_FindReplDlg::confirmationAnswersAll()
{
    TSynEdit *ed = m_form->TextBuffer();
    ed->SetText(QStringLiteral("ab ab ab"));
    m_form->findChild<QAction *>(QStringLiteral("actReplace"))->trigger();
    TFindReplDialog *d = FindReplDialog();
    QVERIFY(d->cbConfirm->isChecked());
    d->SetFindText(QStringLiteral("ab"));
    d->SetReplaceText(QStringLiteral("c"));
    d->rbFromBeginning->click();
    QString prompt;
    int step = 0;
    // Context of the connection below: the connection ends with this object, so the lambda can't
    // be called after the locals it refers to are gone.
    QObject answers;
    connect(&TModalWatch::Instance(), &TModalWatch::modalActive, &answers, [&](QWidget *modal) {
        auto *c = qobject_cast<TConfirmReplDialog *>(modal);
        if (!c)
            return;
        prompt = c->findChild<QLabel *>(QStringLiteral("lblPrompt"))->text();
        // The first question is answered with no, the second with all, which also covers the third
        // match without asking. That leaves the first "ab" and replaces the other two.
        c->findChild<QPushButton *>(step++ == 0 ? QStringLiteral("btnNo") : QStringLiteral("btnAll"))->click();
    });
    d->btnSearch->click(); // replace, asking for each: no, then all
    QCOMPARE(ed->Text(), QStringLiteral("ab c c"));
    QCOMPARE(prompt, QStringLiteral("Replace this match of \"ab\"\r\nby \"c\"?"));
}

void tst_FindReplDlg::replaceAllAsksWithConfirmation_data()
{
    QTest::addColumn<QString>("answers"); // buttons clicked: y yes, n no, a all; c is Escape
    QTest::addColumn<QString>("text");
    QTest::newRow("no, then all") << "na" << "cat dog dog\r\n";
    QTest::newRow("yes, no, yes") << "yny" << "dog cat dog\r\n";
    // Escape ends the run but takes nothing back: the match already replaced stays replaced.
    QTest::newRow("yes, then Escape") << "yc" << "dog cat cat\r\n";
    QTest::newRow("Escape at the first") << "c" << "cat cat cat\r\n";
    QTest::newRow("no to each") << "nnn" << "cat cat cat\r\n";
}

// In the program: Ctrl+R, the texts typed, "Replace all" clicked with "With confirmation" as it
// starts (checked): each match is asked for until "All", and one undo takes all back.
void tst_FindReplDlg::replaceAllAsksWithConfirmation()
{
    QFETCH(QString, answers);
    QFETCH(QString, text);
    QTemporaryDir dir;
    TTestProgram program(dir);
    const QByteArray original = "cat cat cat\r\n";
    THauptForm *form = program.Start({program.WebFile(QStringLiteral("pets.html"), original)});
    QVERIFY(form);
    TMDIForm *doc = form->ActiveDocument();
    QWidget *editor = doc->TextBuffer()->EditorWidget();
    editor->activateWindow();
    editor->setFocus();
    QTRY_VERIFY(editor->hasFocus());
    QTest::keyClick(editor, Qt::Key_R, Qt::ControlModifier);
    TFindReplDialog *d = FindReplDialog();
    QTRY_VERIFY(d->isVisible());
    QVERIFY(d->pnlReplace->isVisible());
    QVERIFY(d->cbConfirm->isChecked());
    // The box may hold the word at the caret, so it is selected for the typing to replace it.
    d->cbxSearch->lineEdit()->selectAll();
    QTest::keyClicks(d->cbxSearch->lineEdit(), QStringLiteral("cat"));
    d->cbxReplace->lineEdit()->selectAll();
    QTest::keyClicks(d->cbxReplace->lineEdit(), QStringLiteral("dog"));
    d->rbFromBeginning->click();
    QStringList prompts;
    int answered = 0;
    // after the last answer no other box comes (a match was found, skipped or not)
    QStringList unexpected;
    // Takes a box that should not come. It notes the box's texts for the failure message and
    // closes it, as a modal box left open would hold up the test.
    const std::function<void(QWidget *)> noMore = [&](QWidget *modal) {
        QString texts = modal->windowTitle();
        for (const QLabel *label : modal->findChildren<QLabel *>())
            texts += " | " + label->text();
        unexpected << texts;
        QTest::keyClick(modal, Qt::Key_Escape);
    };
    // A named std::function, not auto, because the lambda hands itself on as the handler for the
    // next question.
    std::function<void(QWidget *)> answer = [&](QWidget *modal) {
        QVERIFY(qobject_cast<TConfirmReplDialog *>(modal));
        prompts << modal->findChild<QLabel *>(QStringLiteral("lblPrompt"))->text();
        const QChar key = answers.at(answered++);
        // The next handler is in place before this box is answered. The counter has already moved
        // on: with "na" it is 1 at the first question, so another answer follows, and 2 at the
        // second, so noMore does.
        TransferDialogDriver::OnNextModal(answered < answers.size() ? answer : noMore, d);
        if (key == u'c') {
            QTest::keyClick(modal, Qt::Key_Escape);
            return;
        }
        const QString button = key == u'y' ? QStringLiteral("btnYes")
                               : key == u'n' ? QStringLiteral("btnNo")
                                             : QStringLiteral("btnAll");
        QTest::mouseClick(modal->findChild<QPushButton *>(button), Qt::LeftButton);
    };
    TransferDialogDriver::OnNextModal(answer, d);
    QTest::mouseClick(d->btnReplAll, Qt::LeftButton);
    // Fewer questions than answers would mean that the run ended early or skipped a match without
    // asking.
    QCOMPARE(answered, int(answers.size()));
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join('\n')));
    QCOMPARE(prompts.size(), answered);
    QCOMPARE(prompts.constFirst(), QStringLiteral("Replace this match of \"cat\"\r\nby \"dog\"?"));
    QCOMPARE(doc->TextBuffer()->Text(), text);
    editor->activateWindow();
    editor->setFocus();
    QTRY_VERIFY(editor->hasFocus());
    // Alt+Backspace is the undo key here. In the rows where nothing was replaced, the undo must
    // leave the text alone too.
    QTest::keyClick(editor, Qt::Key_Backspace, Qt::AltModifier);
    QCOMPARE(doc->TextBuffer()->Text(), QString::fromLatin1(original));
    d->close();
}

// The question stands right below the match on screen, with the gutter and a sideways scrolled
// view counted, so it never covers the match.
void tst_FindReplDlg::confirmationStandsBelowTheMatch()
{
    TSynEdit *ed = m_form->TextBuffer();
    m_form->resize(420, 300);
    ed->SetGutter(true, true, false, 6);
    // The 120 blanks make the line far wider than the form, so the view has to scroll sideways to
    // show the match.
    ed->SetText(QStringLiteral("top\n") + QString(120, u' ') + QStringLiteral("target"));
    m_form->findChild<QAction *>(QStringLiteral("actReplace"))->trigger();
    TFindReplDialog *d = FindReplDialog();
    d->SetFindText(QStringLiteral("target"));
    d->SetReplaceText(QStringLiteral("done"));
    d->cbConfirm->setChecked(true);
    d->rbFromBeginning->click();
    auto *sci = qobject_cast<QsciScintilla *>(ed->EditorWidget());
    QVERIFY(sci);
    QPoint shownAt, expected;
    int xOffset = 0;
    TModalWatch::Instance().OnNext([&](QWidget *modal) {
        auto *c = qobject_cast<TConfirmReplDialog *>(modal);
        QVERIFY2(c, modal->metaObject()->className());
        // Measured while the question is open, since the match is then still selected and in its
        // place. Answering yes changes the text.
        const long start = sci->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
        const QPoint inView(int(sci->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, start)),
                            int(sci->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, start)));
        const int lineHeight = int(sci->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL));
        // Scintilla gives the point at the top of the line, relative to the viewport, with margins
        // and scrolling already counted. One line height more gives the lower edge of the match.
        expected = sci->viewport()->mapToGlobal(inView + QPoint(0, lineHeight));
        xOffset = int(sci->SendScintilla(QsciScintillaBase::SCI_GETXOFFSET));
        shownAt = c->pos();
        c->findChild<QPushButton *>(QStringLiteral("btnYes"))->click();
    });
    d->btnSearch->click();
    QVERIFY(xOffset > 0); // the view was scrolled sideways to the match
    QCOMPARE(shownAt, expected);
    QVERIFY(shownAt.x() > sci->mapToGlobal(QPoint(sci->marginWidth(0) + sci->marginWidth(1), 0)).x());
    QCOMPARE(ed->LineText(2), QString(120, u' ') + QStringLiteral("done"));
}

void tst_FindReplDlg::historiesStoredAsFirstLines()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("q.ini"));
    {
        TUnicodeIniFile f(ini, false, false);
        f.WriteString(QStringLiteral("Find"), QStringLiteral("Text0"), QStringLiteral("old"));
        f.WriteBool(QStringLiteral("FindReplaceDialog"), QStringLiteral("AutoClose"), true);
        QVERIFY(f.Save());
    }
    {
        // A dialog of its own, not the shared one, so its history holds just what the file gives
        // it.
        TFindReplDialog d;
        d.LoadFromIni(ini);
        QCOMPARE(d.cbxSearch->itemText(0), QStringLiteral("old"));
        QVERIFY(d.cbAutoclose->isChecked());
        // Only "first" may reach the file from this text: the second line and the blank before the
        // line break are dropped.
        d.SetFindText(QStringLiteral("first \r\nsecond"));
        // There is no document to search, so the find callback does nothing. The click still puts
        // the text into the history.
        d.OnFind = [] {};
        d.Execute(false);
        d.btnSearch->click();
        // Saved while d still exists, since it is this dialog's history that has to reach the
        // file.
        const auto saved = SaveSettingsInto(ini);
        QVERIFY2(saved, qPrintable(saved.Message()));
    }
    const auto f = TUnicodeIniFile::CreateForRead(ini);
    QCOMPARE(f->ReadString(QStringLiteral("Find"), QStringLiteral("Text0"), QString()), QStringLiteral("first"));
    // The new text took the first place, so the entry loaded from the file moved from Text0 to
    // Text1.
    QCOMPARE(f->ReadString(QStringLiteral("Find"), QStringLiteral("Text1"), QString()), QStringLiteral("old"));
}

void tst_FindReplDlg::stepsFollowTheSearchText()
{
    QAction *next = m_form->findChild<QAction *>(QStringLiteral("actFindNext"));
    QAction *previous = m_form->findChild<QAction *>(QStringLiteral("actFindPrevious"));
    QVERIFY(!next->isEnabled());
    QVERIFY(!previous->isEnabled());
    m_form->TextBuffer()->SetText(QStringLiteral("a b a"));
    press(Qt::Key_F3); // disabled: nothing happens, no message
    QCOMPARE(selected(), QStringLiteral("0+0"));
    FindReplDialog()->SetFindText(QStringLiteral("a"));
    // After each change of the search text the document is activated again; from then on both
    // steps must be enabled just when there is a text to find.
    m_form->SetActiveDocument(true);
    QVERIFY(next->isEnabled());
    QVERIFY(previous->isEnabled());
    FindReplDialog()->SetFindText(QString());
    m_form->SetActiveDocument(true);
    QVERIFY(!next->isEnabled());
}

void tst_FindReplDlg::activatedDocumentIsSearched_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("find dialog") << false;
    QTest::newRow("replace dialog") << true;
}

// Two documents in the real main window: the open dialog works on whichever one is active.
void tst_FindReplDlg::activatedDocumentIsSearched()
{
    QFETCH(bool, replace);
    QTemporaryDir dir;
    TTestProgram program(dir);
    const QString a = program.WebFile(QStringLiteral("a.html"), "alpha beta\r\n");
    const QString b = program.WebFile(QStringLiteral("b.html"), "gamma beta beta\r\n");
    THauptForm *form = program.Start({a, b});
    QVERIFY(form);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    TFileTabBar *tabs = form->FileTabs();
    QCOMPARE(form->ActiveDocument()->TextName(), b);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    TMDIForm *docA = form->ActiveDocument();
    QCOMPARE(docA->TextName(), a);

    docA->findChild<QAction *>(replace ? QStringLiteral("actReplace") : QStringLiteral("actFind"))->trigger();
    TFindReplDialog *d = FindReplDialog();
    QVERIFY(d->isVisible());
    d->cbConfirm->setChecked(false);
    // Keeps the dialog open while the other tab is chosen and after the search.
    d->cbAutoclose->setChecked(true);
    d->rbFromBeginning->click();
    d->cbxSearch->lineEdit()->selectAll();
    QTest::keyClicks(d->cbxSearch->lineEdit(), QStringLiteral("beta"));
    if (replace) {
        d->cbxReplace->lineEdit()->selectAll();
        QTest::keyClicks(d->cbxReplace->lineEdit(), QStringLiteral("B"));
    }

    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    TMDIForm *docB = form->ActiveDocument();
    QCOMPARE(docB->TextName(), b);
    // The search text was typed while the first document was active, yet the second one's step
    // must be enabled once it is activated.
    QVERIFY(docB->findChild<QAction *>(QStringLiteral("actFindNext"))->isEnabled());
    QTest::mouseClick(d->btnSearch, Qt::LeftButton);
    if (replace) {
        // One click without confirmation replaces one match, the first from the beginning. The
        // second "beta" stays.
        QCOMPARE(docB->TextBuffer()->Text(), QStringLiteral("gamma B beta\r\n"));
    } else {
        QCOMPARE(docB->TextBuffer()->SelText(), QStringLiteral("beta"));
        QCOMPARE(docB->TextBuffer()->SelStart(), 6);
    }
    QCOMPARE(docA->TextBuffer()->Text(), QStringLiteral("alpha beta\r\n"));
    QVERIFY(!docA->TextBuffer()->SelAvail());
    d->cbAutoclose->setChecked(false);
    d->close();
}

void tst_FindReplDlg::historiesComeBackThroughTheProgram()
{
    QTemporaryDir dir;
    TTestProgram program(dir);
    THauptForm *form = program.Start({program.WebFile(QStringLiteral("a.html"), "a needle\r\n")});
    QVERIFY(form);
    form->ActiveDocument()->findChild<QAction *>(QStringLiteral("actReplace"))->trigger();
    TFindReplDialog *d = FindReplDialog();
    d->cbxSearch->lineEdit()->selectAll();
    QTest::keyClicks(d->cbxSearch->lineEdit(), QStringLiteral("needle"));
    QTest::keyClicks(d->cbxReplace->lineEdit(), QStringLiteral("pin"));
    d->cbConfirm->setChecked(false);
    QTest::mouseClick(d->btnReplAll, Qt::LeftButton);
    QCOMPARE(form->ActiveDocument()->TextBuffer()->Text(), QStringLiteral("a pin\r\n"));
    program.Stop();
    {
        const auto ini = TUnicodeIniFile::CreateForRead(program.IniFile());
        QCOMPARE(ini->ReadString(QStringLiteral("Find"), QStringLiteral("Text0"), QString()), QStringLiteral("needle"));
        QCOMPARE(ini->ReadString(QStringLiteral("Replace"), QStringLiteral("Text0"), QString()), QStringLiteral("pin"));
    }
    // The dialog lives on when the program stops, so its lists are emptied here. What they hold
    // after the next start can then only come from the settings file.
    d->cbxSearch->clear();
    d->cbxReplace->clear();
    QVERIFY(program.Start());
    QCOMPARE(d->cbxSearch->itemText(0), QStringLiteral("needle"));
    QCOMPARE(d->cbxReplace->itemText(0), QStringLiteral("pin"));
}

namespace {
// CPU time of the calling thread alone, in seconds, so waiting, other threads and a busy machine
// don't count. One second and 500000000 nanoseconds give 1.5.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}
} // namespace

void tst_FindReplDlg::goesIdleAfterASearchInALargeText_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("text without a highlighter") << "large.txt";
    QTest::newRow("page with one") << "large.html";
}

// Ctrl+F, a search that jumps to the end of a large UTF-8 text and one key: then the program
// has nothing to do, and the main thread's CPU time stops growing (no timer left firing).
void tst_FindReplDlg::goesIdleAfterASearchInALargeText()
{
    QFETCH(QString, name);
    QByteArray text;
    // The literal is split before the e because that letter is a hex digit: joined, it would be
    // read as part of the escape \x9F.
    const QByteArray line = "Gr\xC3\xBC\xC3\x9F" "e aus einer langen Datei, Zeile um Zeile mit Worten\r\n";
    // The loop runs until the size is reached and may pass it by less than one line, hence the
    // extra room for a line.
    text.reserve(8 * 1024 * 1024 + line.size());
    while (text.size() < 8 * 1024 * 1024)
        text += line;
    // The only occurrence stands at the very end, so the search has to go through the whole text
    // and the view has to jump there.
    text += "needle\r\n";
    QTemporaryDir dir;
    TTestProgram program(dir);
    THauptForm *form = program.Start({program.WebFile(name, text)});
    QVERIFY(form);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QWidget *editor = form->ActiveDocument()->TextBuffer()->EditorWidget();
    editor->activateWindow();
    editor->setFocus();
    QTRY_VERIFY(editor->hasFocus());
    QTest::keyClick(editor, Qt::Key_F, Qt::ControlModifier);
    TFindReplDialog *d = FindReplDialog();
    QTRY_VERIFY(d->isVisible());
    d->cbxSearch->lineEdit()->selectAll();
    QTest::keyClicks(d->cbxSearch->lineEdit(), QStringLiteral("needle"));
    QTest::mouseClick(d->btnSearch, Qt::LeftButton);
    QCOMPARE(form->ActiveDocument()->TextBuffer()->SelText(), QStringLiteral("needle"));
    editor->activateWindow();
    editor->setFocus();
    QTRY_VERIFY(editor->hasFocus());
    QTest::keyClick(editor, Qt::Key_X);
    // Idle: over a whole second of running the event loop, the thread used less than a tenth of it.
    QElapsedTimer wall;
    wall.start();
    qint64 since = 0;
    double cpuSince = threadCpuSeconds();
    bool idle = false;
    QStringList shares;
    // Called again and again while the event loop runs. It measures in windows of at least a
    // second: until one is over it answers false, then it either settles on idle for good or
    // starts the next window.
    const auto quiet = [&] {
        const qint64 now = wall.elapsed();
        if (idle || now - since < 1000)
            return idle;
        const double cpu = threadCpuSeconds();
        // CPU seconds are turned into milliseconds and divided by the window's length: 0.3 s in a
        // window of 1000 ms gives 0.30, which is too much, while 0.05 s gives 0.05 and counts as
        // idle.
        const double share = (cpu - cpuSince) * 1000.0 / double(now - since);
        shares << QString::number(share, 'f', 2);
        since = now;
        cpuSince = cpu;
        idle = share < 0.1;
        return idle;
    };
    // Ten seconds leave room for several windows, so work still running after the jump and the key
    // may finish first. On failure the shares of all measured windows are printed.
    QTRY_VERIFY2_WITH_TIMEOUT(quiet(), qPrintable(shares.join(' ')), 10000);
}

QTEST_MAIN(tst_FindReplDlg)
#include "tst_FindReplDlg.moc"
