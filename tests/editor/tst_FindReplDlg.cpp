#include "support/EditorDialogAnswer.h"

#include "editor/FindReplDlg.h"
#include "editor/QueltoMDI.h"
#include "foundation/IniFileUtils.h"
#include "platform/DialogTypes.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QtTest>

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
    void historiesStoredAsFirstLines();

private:
    void press(QKeySequence key);
    QString selected() const;
    TMDIForm *m_form = nullptr;
};

void tst_FindReplDlg::init()
{
    m_form = new TMDIForm(nullptr, ftHtml, nullptr);
    m_form->show();
    TFindReplDialog *d = FindReplDialog();
    d->SetOptions(ssoPrompt);
    d->cbAutoclose->setChecked(false);
    d->cbxSearch->clear();
    d->cbxReplace->clear();
    d->rbFromCursor->setChecked(true);
}

void tst_FindReplDlg::cleanup()
{
    FindReplDialog()->close();
    delete m_form;
    m_form = nullptr;
}

void tst_FindReplDlg::press(QKeySequence key)
{
    QWidget *w = m_form->TextBuffer()->EditorWidget();
    w->activateWindow();
    w->setFocus();
    QTest::keyClick(w, key[0].key(), key[0].keyboardModifiers());
}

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
    FindReplHistory::Add(l, QStringLiteral("T5"));
    QCOMPARE(l.size(), 20);
    QCOMPARE(l.first(), QStringLiteral("t19"));
    FindReplHistory::Add(l, QStringLiteral("new"));
    QCOMPARE(l.size(), 20);
    QCOMPARE(l.first(), QStringLiteral("new"));
    QVERIFY(!l.contains(QStringLiteral("t0")));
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
    QCOMPARE(d->Options(), ssoMatchCase | ssoWholeWord | ssoEntireScope | ssoSelectedOnly);
}

void tst_FindReplDlg::findThenF3AndShiftF3()
{
    TSynEdit *ed = m_form->TextBuffer();
    ed->SetText(QStringLiteral("one two one two one"));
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
    press(Qt::Key_F3);
    QTRY_COMPARE(answer.Pending(), 0);
    QCOMPARE(answer.Texts(), QStringList{QStringLiteral("\"zz\" not found!")});
}

void tst_FindReplDlg::replaceAllClosesUnlessKept()
{
    TSynEdit *ed = m_form->TextBuffer();
    ed->SetText(QStringLiteral("one two One"));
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
    d->btnRepeat->click();
    QCOMPARE(selected(), QStringLiteral("2+1"));
    QVERIFY(d->isVisible());
    d->btnRepeat->click();
    QCOMPARE(selected(), QStringLiteral("6+1"));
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
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] {
        auto *c = qobject_cast<TConfirmReplDialog *>(QApplication::activeModalWidget());
        if (!c)
            return;
        prompt = c->findChild<QLabel *>(QStringLiteral("lblPrompt"))->text();
        c->findChild<QPushButton *>(step++ == 0 ? QStringLiteral("btnNo") : QStringLiteral("btnAll"))->click();
    });
    timer.start(10);
    d->btnSearch->click(); // replace, asking for each: no, then all
    QCOMPARE(ed->Text(), QStringLiteral("ab c c"));
    QCOMPARE(prompt, QStringLiteral("Replace this match of \"ab\"\r\nby \"c\"?"));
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
        TFindReplDialog d;
        d.LoadFromIni(ini);
        QCOMPARE(d.cbxSearch->itemText(0), QStringLiteral("old"));
        QVERIFY(d.cbAutoclose->isChecked());
        d.SetFindText(QStringLiteral("first \r\nsecond"));
        d.OnFind = [] {};
        d.Execute(false);
        d.btnSearch->click();
    }
    const auto f = TUnicodeIniFile::CreateForRead(ini);
    QCOMPARE(f->ReadString(QStringLiteral("Find"), QStringLiteral("Text0"), QString()), QStringLiteral("first"));
    QCOMPARE(f->ReadString(QStringLiteral("Find"), QStringLiteral("Text1"), QString()), QStringLiteral("old"));
}

QTEST_MAIN(tst_FindReplDlg)
#include "tst_FindReplDlg.moc"
