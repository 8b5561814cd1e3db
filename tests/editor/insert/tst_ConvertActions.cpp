/*
 * Checks the editor's convert, entity and mail commands by triggering their actions on a real form
 * and comparing the text afterwards. In the test strings "|" marks the caret and "[...]" the
 * selection: InsertMarks::Load puts such a text into the editor and InsertMarks::Show reads it
 * back in the same notation. Each test gets a new form from init, while m_main, m_dialogs and the
 * character dialog are shared. Commands are named by tag, and the mail address that a dialog would
 * ask for comes from m_dialogs.Answers.
 */
#include "support/InsertTestSupport.h"
#include "support/TransferDialogDriver.h"

#include "editor/InsertUtils.h"
#include "editor/QueltoMDI.h"
#include "editor/insert/ConvertActions.h"
#include "editor/insert/HtmlActions.h"
#include "editor/insert/HtmlCharDlg.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QtTest>

namespace {
// The main window as the form sees it; it counts the calls of RemoveTags, so a test can check that
// the command arrives.
class FakeMain : public TMainWindowLink
{
public:
    int GetId() override { return 3; }
    void RemoveTags() override { ++removeTags; }
    int removeTags = 0;
};

// Searches depth first, a submenu right after its own entry, and compares the whole text including
// "&" and dots. Returns null when nothing matches.
QAction *findIn(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions()) {
        if (a->text() == text)
            return a;
        if (a->menu())
            if (QAction *found = findIn(a->menu(), text))
                return found;
    }
    return nullptr;
}

QString u8(const char *s) { return QString::fromUtf8(s); }
} // namespace

class tst_ConvertActions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void wholeTextIsOneUndoStep_data();
    void wholeTextIsOneUndoStep();
    void entityAtCaret_data();
    void entityAtCaret();
    void wrapTextInTheEditor_data();
    void wrapTextInTheEditor();
    void encodedMail_data();
    void encodedMail();
    void decodingFunction();
    void encodedMailDecodesInTheBrowser();
    void jsArgumentFollowsTheClipboard();
    void menusHoldTheCommands();
    void characterEntityFromThePopup();
    void removeTagsAsksTheMainWindow();

private:
    FakeMain m_main;
    TMDIForm *m_form = nullptr;
    TScriptedInsertDialogs m_dialogs;
    void run(int tag);
};

// The list is loaded once into the shared dialog; characterEntityFromThePopup depends on it.
void tst_ConvertActions::initTestCase()
{
    HtmlCharDialog()->LoadCharList(QStringLiteral(QUELTO_BIN_DIR), QStringLiteral("html-codes.txt"),
                                   QStringLiteral("html-codes.txt"));
    QVERIFY(HtmlCharDialog()->CharList().GroupCount() > 0);
}

void tst_ConvertActions::init()
{
    // Reset so that an answer left unused by one test is not taken by the next. The form below
    // gets a pointer to this member, so the object itself must stay.
    m_dialogs = TScriptedInsertDialogs();
    m_form = new TMDIForm(&m_main, ftHtml, nullptr);
    HtmlActions::SetDialogs(*m_form, &m_dialogs);
    m_form->TextBuffer()->SetEolStyle(eolLf);
    m_form->TextBuffer()->SetTabWidth(2);
    m_form->resize(600, 400);
    m_form->show();
}

void tst_ConvertActions::cleanup()
{
    m_form->TextBuffer()->SetModified(false);
    delete m_form;
    m_form = nullptr;
}

// QVERIFY2 leaves only this helper: with an unknown tag the failure is recorded, but the calling
// test goes on.
void tst_ConvertActions::run(int tag)
{
    QAction *a = m_form->ActionByTag(tag);
    QVERIFY2(a, qPrintable(QString::number(tag)));
    a->trigger();
}

void tst_ConvertActions::wholeTextIsOneUndoStep_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("characters to entities, caret to column 1")
        << 2024 << u8("<p>Grüße\nan dich ü|</p>") << u8("<p>Gr&uuml;&szlig;e\n|an dich &uuml;</p>");
    // &lt; and &gt; must survive, since as plain characters they would turn the text into a tag.
    QTest::newRow("entities to characters, escaped markup stays")
        << 2023 << u8("&lt;b&gt; Gr&uuml;&szlig;e|") << u8("|&lt;b&gt; Grüße");
    QTest::newRow("upper-case tags, caret kept") << 2026 << u8("<a href='x'>t|</a>\n<br>") << u8("<A HREF='x'>t|</A>\n<BR>");
    QTest::newRow("lower-case tags, script left alone")
        << 2025 << u8("<P>|<SCRIPT>X='<B>'</SCRIPT>") << u8("<p>|<script>X='<B>'</script>");
}

// Undo records and the modified flag are cleared after loading, so whatever shows up later comes
// from the command. One Undo must restore the original text and leave nothing more to undo; a
// command made of several separate undo steps fails here.
void tst_ConvertActions::wholeTextIsOneUndoStep()
{
    QFETCH(int, tag);
    QFETCH(QString, before);
    QFETCH(QString, after);
    TSynEdit *ed = m_form->TextBuffer();
    InsertMarks::Load(*ed, before);
    ed->ClearUndo();
    ed->SetModified(false);
    run(tag);
    QCOMPARE(InsertMarks::Show(*ed), after);
    QVERIFY(ed->Modified());
    ed->Undo();
    QString plain = before;
    plain.remove(u'|');
    QCOMPARE(ed->Text(), plain);
    QVERIFY(!ed->CanUndo());
}

void tst_ConvertActions::entityAtCaret_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // No selection is needed: the command takes the word around the caret, "&uuml;ber", and leaves
    // the caret behind it.
    QTest::newRow("word around the caret") << u8("x &uu|ml;ber y") << u8("x über| y");
    QTest::newRow("word at the end of the text") << u8("<b>x</b>&eacute;|") << u8("<b>x</b>é|");
    QTest::newRow("selection") << u8("[&copy; &reg;]") << u8("© ®|");
    QTest::newRow("escaped markup stays") << u8("&lt;|") << u8("[&lt;]");
}

void tst_ConvertActions::entityAtCaret()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    InsertMarks::Load(*m_form->TextBuffer(), before);
    run(2029);
    QCOMPARE(InsertMarks::Show(*m_form->TextBuffer()), after);
}

void tst_ConvertActions::wrapTextInTheEditor_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // With the indent the first line takes 17 columns; " eee" would make it 21, past the edge of
    // 20, so it moves to the next line. "next" is not drawn in, and the wrapped text ends up
    // selected.
    QTest::newRow("caret at column 1, margin 20, tab 2")
        << u8("|aaa bbb ccc ddd eee fff\nnext") << u8("[  aaa bbb ccc ddd\n  eee fff]\nnext");
    QTest::newRow("selected LF lines are joined with blanks")
        << u8("[one\ntwo\nthree]") << u8("[  one two three]");
}

void tst_ConvertActions::wrapTextInTheEditor()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    TSynEdit *ed = m_form->TextBuffer();
    ed->SetRightEdge(20);
    InsertMarks::Load(*ed, before);
    run(2027);
    QCOMPARE(InsertMarks::Show(*ed), after);
}

void tst_ConvertActions::encodedMail_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("linkText");
    QTest::newRow("no link text: caret inside MailEncode('')") << u8("  |") << u8("info@example.org") << u8("");
    // The link text stands in a JavaScript string, so the quote and the backslash each get a
    // backslash.
    QTest::newRow("link text with quote and backslash") << u8("[Tom's \\ page]") << u8("tom@example.org")
                                                        << u8("Tom\\'s \\\\ page");
}

void tst_ConvertActions::encodedMail()
{
    QFETCH(QString, before);
    QFETCH(QString, address);
    QFETCH(QString, linkText);
    TSynEdit *ed = m_form->TextBuffer();
    InsertMarks::Load(*ed, before);
    m_dialogs.Answers << address;
    run(4416);
    const QString text = ed->Text();
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r?\n")));
    QVERIFY2(lines.size() >= 4, qPrintable(text));
    QVERIFY(lines[0].endsWith(QLatin1String("<script language=\"JavaScript\" type=\"text/javascript\">")));
    const QString call = lines[1].trimmed();
    QCOMPARE(call, QStringLiteral("MailEncode('") + linkText + QStringLiteral("',"));
    const QString codeLine = lines[2].trimmed();
    QVERIFY(codeLine.startsWith(u'\'') && codeLine.endsWith(QLatin1String("');")));
    // Drops the opening quote and the three characters "');" at the end, four in all.
    const QString code = codeLine.mid(1, codeLine.size() - 4);
    // The number before the first colon is the key. No fixed code is expected: any key from 128 to
    // 255 passes if DecodeText gives the address back.
    const int key = code.section(u':', 0, 0).toInt();
    QVERIFY(key >= 128 && key <= 255);
    QCOMPARE(InsertUtils::DecodeText(code), address);
    QCOMPARE(lines[3].trimmed(), QStringLiteral("</script>"));
    if (linkText.isEmpty()) {
        // Between the quotes, so the link text is typed in place.
        QCOMPARE(ed->CaretY(), 2);
        // CaretX counts from 1, so CaretX - 1 is the index of the character right of the caret. In
        // "MailEncode(''," without indent the caret is at column 13: indexes 10 to 12 hold "(''",
        // the last being the closing quote.
        QCOMPARE(lines[1].mid(ed->CaretX() - 3, 3), QStringLiteral("('',").left(3));
        QCOMPARE(lines[1].mid(ed->CaretX() - 1, 2), QStringLiteral("',"));
    }
}

void tst_ConvertActions::decodingFunction()
{
    TSynEdit *ed = m_form->TextBuffer();
    InsertMarks::Load(*ed, u8("<script>\n|\n</script>"));
    run(4807);
    const QStringList lines = ed->Text().split(u'\n');
    QCOMPARE(lines.size(), 8);
    QVERIFY(lines[1].trimmed().startsWith(QLatin1String("// Encode mail address")));
    QVERIFY(lines[2].contains(QLatin1String("function MailEncode (Name,Text) {")));
    QVERIFY(lines[5].contains(QLatin1String("document.write('<a href=\"mailto:'+s+'\">'+Name+'</a>');}")));
    QCOMPARE(ed->CaretXY().Line, 7);
    QCOMPARE(ed->CaretXY().Char, 1);
}

// Runs the generated script in a browser page, where it must rebuild the address and write the
// link. Address and link text both hold a single quote, the character that also delimits the
// JavaScript strings.
void tst_ConvertActions::encodedMailDecodesInTheBrowser()
{
    TSynEdit *ed = m_form->TextBuffer();
    InsertMarks::Load(*ed, u8("<html><body>\n<script type=\"text/javascript\">\n|\n</script>\n<p>Tom's page</p>\n</body></html>"));
    // The function first, then the call around the selected link text.
    ed->SetCaretXY({1, 3});
    run(4807);
    ed->Select(int(ed->Text().indexOf(u8("Tom's page"))), 10);
    QCOMPARE(ed->SelText(), u8("Tom's page"));
    m_dialogs.Answers << u8("tom.o'neil+web@example.org");
    run(4416);
    const QString page = ed->Text();
    QVERIFY(!page.contains(QLatin1String("example.org")));

    QWebEnginePage web;
    // Created before setHtml, which loads asynchronously, so the signal cannot be missed.
    QSignalSpy loaded(&web, &QWebEnginePage::loadFinished);
    web.setHtml(page, QUrl(QStringLiteral("file:///page.html")));
    QVERIFY(loaded.wait(20000));
    QVERIFY(loaded.first().first().toBool());
    QString link;
    bool done = false;
    // Returns before the result is there; the callback fills link and sets done, so the test waits
    // for done before it reads link.
    web.runJavaScript(QStringLiteral("(function(){var a=document.querySelector('a');"
                                     "return a ? a.getAttribute('href') + '|' + a.textContent : 'none';})()"),
                      [&](const QVariant &v) {
                          link = v.toString();
                          done = true;
                      });
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    QCOMPARE(link, u8("mailto:tom.o'neil+web@example.org|Tom's page"));
}

void tst_ConvertActions::jsArgumentFollowsTheClipboard()
{
    QAction *js = m_form->ActionByTag(4806);
    QVERIFY(js);
    QApplication::clipboard()->setText(u8("a<b\r\nc"));
    // Called by hand to bring the action's enabled state up to date with the clipboard.
    m_form->UpdateControls();
    QVERIFY(js->isEnabled());
    InsertMarks::Load(*m_form->TextBuffer(), u8("x = '|';"));
    js->trigger();
    // "<" becomes "&lt;", the line break one blank, and a blank stands in front of the inserted
    // text.
    QCOMPARE(InsertMarks::Show(*m_form->TextBuffer()), u8("x = ' a&lt;b c|';"));
    QApplication::clipboard()->clear();
    m_form->UpdateControls();
    QVERIFY(!js->isEnabled());
}

void tst_ConvertActions::menusHoldTheCommands()
{
    QMenu *edit = nullptr, *insert = nullptr;
    for (const auto &m : m_form->Menus()) {
        if (m.first == 3)
            edit = m.second;
        if (m.first == 4)
            insert = m.second;
    }
    QVERIFY(edit && insert);
    QMenu *convert = edit->findChild<QMenu *>(QStringLiteral("mnuConvert"));
    QVERIFY(convert);
    QStringList tags;
    for (QAction *a : convert->actions())
        if (!a->isSeparator())
            tags << QString::number(QueltoAction::Tag(a));
    // The order counts as well; separators are left out. Tag 2027 is not among them but directly
    // in the edit menu.
    QCOMPARE(tags, QStringList({"2024", "2023", "2025", "2026", "2028"}));
    QVERIFY(edit->actions().contains(m_form->ActionByTag(2027)));
    QVERIFY(m_form->EditorPopup()->actions().contains(m_form->ActionByTag(2029)));
    // The two symbol entries differ in the place of "&", so the text searched for must be that of
    // the right menu.
    QVERIFY(findIn(m_form->EditorPopup(), QStringLiteral("S&ymbols ..")));
    QVERIFY(findIn(insert, QStringLiteral("&Symbols ..")));
    QVERIFY(findIn(insert, QStringLiteral("&coded")));
    QVERIFY(findIn(insert, QStringLiteral("&Encoded mail address"))); // "&Codes" > "&Global"
    for (int tag : {2023, 2024, 2025, 2026, 2027, 2028, 2029, 4416, 4806, 4807})
        QVERIFY2(m_form->ActionByTag(tag), qPrintable(QString::number(tag)));
    QVERIFY(m_form->findChild<QAction *>(QStringLiteral("actCharEntities")));
}

void tst_ConvertActions::characterEntityFromThePopup()
{
    InsertMarks::Load(*m_form->TextBuffer(), u8("a|b"));
    THtmlCharDialog *dlg = HtmlCharDialog();
    QString chosen;
    // Set up before the trigger below, which returns only after the modal dialog has closed; the
    // lambda works the dialog meanwhile, so its references to local variables stay valid.
    TransferDialogDriver::OnNextModal([&](QWidget *) {
        dlg->cbGroups->setCurrentIndex(dlg->CharList().GroupIndex(dlg->CharList().IsoName()));
        const QList<QTreeWidgetItem *> hits = dlg->lvChars->findItems(QStringLiteral("copyright sign"), Qt::MatchExactly);
        QVERIFY(!hits.isEmpty());
        dlg->lvChars->setCurrentItem(hits.first());
        chosen = hits.first()->text(1);
        dlg->OKBtn->click();
    });
    findIn(m_form->EditorPopup(), QStringLiteral("S&ymbols .."))->trigger();
    QCOMPARE(chosen, QStringLiteral("&copy;"));
    QCOMPARE(InsertMarks::Show(*m_form->TextBuffer()), u8("a&copy;|b"));
}

void tst_ConvertActions::removeTagsAsksTheMainWindow()
{
    // m_main outlives the single tests, so the counter may hold calls from before.
    m_main.removeTags = 0;
    run(2028);
    QCOMPARE(m_main.removeTags, 1);
}

QTEST_MAIN(tst_ConvertActions)
#include "tst_ConvertActions.moc"
