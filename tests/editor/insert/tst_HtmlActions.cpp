/*
 * Drives a complete document window and checks the commands behind its keys, menus, popup and tool
 * pages: the resulting text, caret, marks and enabled state. For most tests init builds the form,
 * with a fake main window and scripted dialogs; a test queues Answers, starts a command by key,
 * click or action, then compares the document and the questions recorded in Asked. Answers have to
 * be queued before the command starts. Tests that change the interface language build their own
 * form and put the language back before comparing what they gathered.
 */
#include "support/InsertTestSupport.h"
#include "support/TransferDialogDriver.h"

#include "editor/MainToolBar.h"
#include "editor/QueltoMDI.h"
#include "editor/insert/HtmlActions.h"
#include "editor/insert/StyleDlg.h"
#include "foundation/GnuGetText.h"
#include "foundation/dialogs/TextDlg.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace {
// Takes the main window's place and records requests to switch documents together with the id it
// received. GetId returns 7, so a test expecting "previous 7" also proves that the form passed on
// the id it was given.
class FakeMain : public TMainWindowLink
{
public:
    int GetId() override { return 7; }
    void PreviousMDI(int id) override { calls << QStringLiteral("previous %1").arg(id); }
    void NextMDI(int id) override { calls << QStringLiteral("next %1").arg(id); }
    void UpdateKeyStrokes(const TSynEditKeyStrokes &ks, const TActionList &actions) override
    {
        // Forwarded to the real key layout, not stubbed out: the key tests depend on the form's
        // actions being bound to their keys in the editor.
        KeyLayout::UpdateKeyStrokes(ks, actions);
    }
    QStringList calls;
};

// Searches depth first and returns the first action with the tag, or null. An entry's own tag is
// compared before its submenu is entered, so commands nested at any level are found.
QAction *findIn(QMenu *menu, int tag)
{
    for (QAction *a : menu->actions()) {
        if (QueltoAction::Tag(a) == tag)
            return a;
        if (a->menu())
            if (QAction *found = findIn(a->menu(), tag))
                return found;
    }
    return nullptr;
}
} // namespace

class tst_HtmlActions : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void sharedKeyGoesToTheLaterCommand();
    void keysTypeTheCommands_data();
    void keysTypeTheCommands();
    void secondKeyOfColumnMode();
    void menusHoldTheCommands();
    void editTagRewritesTheLink();
    void editTagDisabledWithoutALink();
    void editTagRewritesAnImageKeepingEveryAttribute();
    void imageMapCommand_data();
    void imageMapCommand();
    void bookmarks();
    void clickOnLineNumberTogglesBookmark();
    void ctrlMJumpsToTheMatchingBracket();
    void decodeTextFromThePopup();
    void ctrlWSelectsTheWord();
    void styleFromADropDownByClicks();
    void formFieldFromAButton();
    void buttonsShowCaptionAndKey();
    void framesDateAndPopupMenus();
    void dateFormatPerDocument();
    void theProgramsKeywordAndTextDialogsAnswer();
    void pagesSpeakTheInterfaceLanguage_data();
    void pagesSpeakTheInterfaceLanguage();
    void mailDropDownNamesItsPlainAddress_data();
    void noCommandInAPageOverflow_data();
    void noCommandInAPageOverflow();
    void mailDropDownNamesItsPlainAddress();

private:
    FakeMain m_main;
    TMDIForm *m_form = nullptr;
    // Scripted dialogs take their replies from Answers in order and log each question in Asked as
    // one text with its fields joined by "|". The reply "cancel" stands for a dismissed dialog.
    TScriptedInsertDialogs m_dialogs;
};

// Runs before every test function and every data row, so no text, mark or key change leaks from
// one case into the next. The dialogs object is reset by assignment and keeps its address, which
// is what the form is given.
void tst_HtmlActions::init()
{
    m_main.calls.clear();
    m_dialogs = TScriptedInsertDialogs();
    m_form = new TMDIForm(&m_main, ftHtml, nullptr);
    HtmlActions::SetDialogs(*m_form, &m_dialogs);
    // The expected texts are written with "\n", so the buffer must not join lines with another
    // line ending.
    m_form->TextBuffer()->SetEolStyle(eolLf);
    m_form->show();
}

void tst_HtmlActions::cleanup()
{
    delete m_form;
    m_form = nullptr;
}

void tst_HtmlActions::sharedKeyGoesToTheLaterCommand()
{
    // A key is one 16-bit value: the modifier bits combined with the code of the letter. Zero
    // means that an action has no key.
    const quint16 ctrlL = quint16(scCtrl | 'L');
    QCOMPARE(QueltoAction::ShortCut(m_form->ActionByTag(4503)), ctrlL);
    QCOMPARE(QueltoAction::ShortCut(m_form->ActionByTag(4403)), quint16(0));
    TSynEditKeyStrokes ks;
    KeyLayout::AddActionKeyStrokes(ks, m_form->ActionList());
    // The table built from the actions must agree with the actions themselves: looking up Ctrl+L
    // has to lead to 4503, not to 4403, which gave the key up.
    QCOMPARE(ks.Items().at(ks.FindShortCut(ctrlL)).Command, quint16(4503));
    // Qt's own shortcut property stays empty on every action. Keys reach the commands through the
    // editor's key table, and a second binding in Qt would compete for the same key press.
    for (QAction *a : m_form->findChildren<QAction *>())
        QVERIFY2(a->shortcut().isEmpty(), qPrintable(a->text()));
}

// Each row names a key, the document text it must leave behind and the call the main window must
// receive. An empty text or call is a claim too: the key must type nothing, or must not switch
// documents.
void tst_HtmlActions::keysTypeTheCommands_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("call");
    QTest::newRow("Ctrl+L is the list item") << int(Qt::Key_L) << int(Qt::ControlModifier) << "<li></li>" << "";
    QTest::newRow("Ctrl+B is bold") << int(Qt::Key_B) << int(Qt::ControlModifier) << "<b></b>" << "";
    QTest::newRow("Alt+2 is header 2") << int(Qt::Key_2) << int(Qt::AltModifier) << "<h2></h2>" << "";
    QTest::newRow("F7 is the previous-document action") << int(Qt::Key_F7) << 0 << "" << "previous 7";
    QTest::newRow("F8 is the next-document action") << int(Qt::Key_F8) << 0 << "" << "next 7";
    // F6 is named by the spelling action, which wins over the editor's own previous-document key.
    QTest::newRow("F6 goes to the action that names it") << int(Qt::Key_F6) << 0 << "" << "";
    QTest::newRow("Ctrl+- is the soft hyphen's second key") << int(Qt::Key_Minus) << int(Qt::ControlModifier)
                                                          << "&shy;" << "";
    // The expected text is taken from the clock because the command inserts the current year.
    QTest::newRow("Ctrl+Alt+Y is the year") << int(Qt::Key_Y) << int(Qt::ControlModifier | Qt::AltModifier)
                                            << QString::number(QDate::currentDate().year()) << "";
}

void tst_HtmlActions::keysTypeTheCommands()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(QString, call);
    QWidget *w = m_form->TextBuffer()->EditorWidget();
    w->setFocus();
    QTest::keyClick(w, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(m_form->TextBuffer()->Text(), text);
    // An empty column has to become an empty list; a list holding one empty string would not equal
    // "no calls".
    QCOMPARE(m_main.calls, call.isEmpty() ? QStringList() : QStringList{call});
}

// Column mode must also answer to Ctrl+Shift+C. The text is checked as well, since a key that is
// not bound could end up as typed input.
void tst_HtmlActions::secondKeyOfColumnMode()
{
    TSynEdit *ed = m_form->TextBuffer();
    QCOMPARE(ed->SelectionMode(), smNormal);
    ed->EditorWidget()->setFocus();
    QTest::keyClick(ed->EditorWidget(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(ed->SelectionMode(), smColumn);
    QCOMPARE(ed->Text(), QString());
}

void tst_HtmlActions::menusHoldTheCommands()
{
    QMenu *insert = nullptr;
    // Menus pairs each menu with a number, and the insert menu is looked up by its number 4. This
    // does not depend on the caption or on the position in the menu bar.
    for (const auto &m : m_form->Menus())
        if (m.first == 4)
            insert = m.second;
    QVERIFY(insert);
    QVERIFY2(findIn(insert, 4403), "the link keeps its menu entry without the key");
    QVERIFY(findIn(insert, 4912));
    QVERIFY(findIn(m_form->EditorPopup(), 4712));
    QVERIFY(findIn(m_form->EditorPopup(), 4413));
    QVERIFY(findIn(insert, 4406));
    QVERIFY(findIn(m_form->EditorPopup(), 4415));

    // One entry is triggered to show that the menu holds the working action itself: with the whole
    // text selected, the tags go around "ab" and do not replace it.
    m_form->TextBuffer()->SetText(QStringLiteral("ab"));
    m_form->TextBuffer()->Select(0, 2);
    findIn(insert, 4714)->trigger();
    QCOMPARE(m_form->TextBuffer()->Text(), QStringLiteral("<u>ab</u>"));
}

// Follows one edit from right click to rewritten tag. The click stores the tag in TagMark, the
// command asks with the tag's parts, and the reply replaces the start tag and the link text. The
// selection made beforehand must survive the click and must not be mistaken for the thing to edit.
void tst_HtmlActions::editTagRewritesTheLink()
{
    TSynEdit *ed = m_form->TextBuffer();
    ed->SetText(QStringLiteral("<p><a class=\"x\" href=\"old.html\" title=\"t\">Two\nlines</a> end</p>"));
    ed->SetEolStyle(eolLf);
    ed->Select(0, 2);
    // a right click inside the start tag: caret there, selection kept, tag marked
    emit ed->MouseDown(Qt::RightButton, TBufferCoord{12, 1});
    QCOMPARE(m_form->TagMark().TagType, ttHRef);
    QCOMPARE(ed->SelText(), QStringLiteral("<p"));
    QCOMPARE(ed->CaretXY(), (TBufferCoord{12, 1}));
    // Emitted by hand so that whatever is connected to the opening popup runs without a menu on
    // the screen.
    emit m_form->EditorPopup()->aboutToShow();
    QAction *editTag = m_form->ActionByTag(4413);
    QVERIFY(editTag->isEnabled());

    // The reply has three fields parted by "^": target, link text and remaining attributes. A "|"
    // inside the link text stands for a line break, so "Two|lines" ends up on two lines in the
    // document.
    m_dialogs.Answers = {QStringLiteral("new.html^Two|lines^ class=\"x\" title=\"u\"")};
    editTag->trigger();
    QCOMPARE(m_dialogs.Asked, QStringList{QStringLiteral("Edit link|old.html|Two|lines| class=\"x\" title=\"t\"")});
    // The target is written first and the other attributes follow as answered, although class
    // stood before href in the old tag. The caret then sits at column 4, the opening bracket of
    // the link.
    QCOMPARE(ed->Text(), QStringLiteral("<p><a href=\"new.html\" class=\"x\" title=\"u\">Two\nlines</a> end</p>"));
    QCOMPARE(ed->CaretXY(), (TBufferCoord{4, 1}));
    QCOMPARE(m_form->TagMark().TagType, ttNone);
}

// The click lands inside a start tag, but a paragraph is neither link nor image. TagMark therefore
// stays empty, and the edit command has nothing to work on.
void tst_HtmlActions::editTagDisabledWithoutALink()
{
    TSynEdit *ed = m_form->TextBuffer();
    ed->SetText(QStringLiteral("<p class=\"a\">text</p>"));
    emit ed->MouseDown(Qt::RightButton, TBufferCoord{5, 1});
    QCOMPARE(m_form->TagMark().TagType, ttNone);
    emit m_form->EditorPopup()->aboutToShow();
    QVERIFY(!m_form->ActionByTag(4413)->isEnabled());
}

// The question carries the source on its own and all other attributes in document order, closing
// slash included. The reply is taken as the complete new list: title is missing from it and so
// disappears, while class and style are repeated and stay.
void tst_HtmlActions::editTagRewritesAnImageKeepingEveryAttribute()
{
    TSynEdit *ed = m_form->TextBuffer();
    ed->SetText(QStringLiteral("<p><img title=\"Salt\" alt=\"Pepper\" src=\"a.png\" class=\"c\" style=\"border:0\" /></p>"));
    emit ed->MouseDown(Qt::RightButton, TBufferCoord{8, 1});
    QCOMPARE(m_form->TagMark().TagType, ttImg);
    QVERIFY(m_form->ActionByTag(4413)->isEnabled());
    QVERIFY(m_form->ActionByTag(4415)->isEnabled());

    m_dialogs.Answers = {QStringLiteral("b.png^ alt=\"P\" border=\"0\" class=\"c\" style=\"border:0\" /")};
    m_form->ActionByTag(4413)->trigger();
    QCOMPARE(m_dialogs.Asked,
             QStringList{QStringLiteral("image|a.png| title=\"Salt\" alt=\"Pepper\" class=\"c\" style=\"border:0\" /")});
    QCOMPARE(ed->Text(), QStringLiteral("<p><img src=\"b.png\" alt=\"P\" border=\"0\" class=\"c\" style=\"border:0\" /></p>"));
    QCOMPARE(ed->CaretXY(), (TBufferCoord{4, 1}));
    QCOMPARE(m_form->TagMark().TagType, ttNone);
    // Rewriting the tag clears TagMark, so the image map command is off until another image is
    // clicked.
    QVERIFY(!m_form->ActionByTag(4415)->isEnabled());

    // a link is no image: no map
    ed->SetText(QStringLiteral("<a href=\"x\">x</a>"));
    emit ed->MouseDown(Qt::RightButton, TBufferCoord{4, 1});
    emit m_form->EditorPopup()->aboutToShow();
    QVERIFY(m_form->ActionByTag(4413)->isEnabled());
    QVERIFY(!m_form->ActionByTag(4415)->isEnabled());
}

// Each row gives a document, the line of its image, the queued replies, the expected document and
// the expected questions joined by ";". A map question lists the image source, map name, anchors
// of the document and existing areas, in this order; an empty field means there are none.
void tst_HtmlActions::imageMapCommand_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("line"); // the image tag's line; the click is two characters in
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("asked");
    const QString rect = QStringLiteral("shape=\"rect\" coords=\"30,40,1,2\" href=\"b.html\"");
    // Without a usemap attribute two questions follow each other, first the name and then the
    // areas. The map goes on new lines directly above the image's line, after an empty line, and
    // only then does the image refer to "#Nav".
    QTest::newRow("no usemap: name asked, map above the image, usemap added")
        << "<p>x</p>\n<img src=\"a.png\" alt=\"A\">\n" << 2 << QStringList{"Nav", rect}
        << "<p>x</p>\n\n<map name=\"Nav\">\n  <area shape=\"rect\" coords=\"30,40,1,2\" href=\"b.html\">\n</map>\n"
           "<img src=\"a.png\" alt=\"A\" usemap=\"#Nav\">\n"
        << "line|Image map|Name:;map|a.png|Nav||";
    // The ">" within the quoted alt value must not be taken for the end of the tag. The new
    // attribute goes behind the last one but before the closing slash, giving usemap="#M"/> at the
    // end.
    QTest::newRow("attributes before src and a closing slash stay")
        << "<img class=\"c\" src=\"a.png\" alt=\"x>y\"/>" << 1 << QStringList{"M", rect}
        << "\n<map name=\"M\">\n  <area shape=\"rect\" coords=\"30,40,1,2\" href=\"b.html\">\n</map>\n"
           "<img class=\"c\" src=\"a.png\" alt=\"x>y\" usemap=\"#M\"/>"
        << "line|Image map|Name:;map|a.png|M||";
    // The tag already names its map, so only the map question appears. "NAV" is matched without
    // regard to case and rewritten as "nav", the spelling in the tag. The blanks in "5 ,6, 7" are
    // dropped, while target, which is no part of the shape, is carried over.
    QTest::newRow("map name in another case is found and replaced, area attributes kept")
        << "<map name='NAV'>\n<area shape=\"circle\" coords=\"5 ,6, 7\" target=\"_top\">\n</map>\n"
           "<img src=\"a.png\" usemap=\"#nav\">"
        << 4 << QStringList{"keep"}
        << "<map name=\"nav\">\n  <area shape=\"circle\" coords=\"5,6,7\" target=\"_top\">\n</map>\n"
           "<img src=\"a.png\" usemap=\"#nav\">"
        << "map|a.png|nav||<area shape=\"circle\" coords=\"5,6,7\" target=\"_top\">";
    // A name without a map behind it counts as a new map under that name: there is no name
    // question, and the tag is left exactly as it was.
    QTest::newRow("a named map that is missing is inserted, the tag stays")
        << "<p>x</p>\n<img src=\"a.png\" usemap=\"#m\" />" << 2 << QStringList{rect}
        << "<p>x</p>\n\n<map name=\"m\">\n  <area shape=\"rect\" coords=\"30,40,1,2\" href=\"b.html\">\n</map>\n"
           "<img src=\"a.png\" usemap=\"#m\" />"
        << "map|a.png|m||";
    // Cancelling the second question also discards the name from the first, so neither a map nor a
    // usemap attribute is left behind.
    QTest::newRow("anchors of the document are offered")
        << "<a name=\"top\">T</a>\n<img src=\"a.png\">" << 2 << QStringList{"N", "cancel"}
        << "<a name=\"top\">T</a>\n<img src=\"a.png\">" << "line|Image map|Name:;map|a.png|N|top (1): T|";
    QTest::newRow("name cancelled: nothing changes")
        << "<img src=\"a.png\">" << 1 << QStringList{"cancel"} << "<img src=\"a.png\">" << "line|Image map|Name:";
}

void tst_HtmlActions::imageMapCommand()
{
    QFETCH(QString, before);
    QFETCH(int, line);
    QFETCH(QStringList, answers);
    QFETCH(QString, after);
    QFETCH(QString, asked);
    TSynEdit *ed = m_form->TextBuffer();
    // The expected area lines are indented by two blanks, the tab width chosen here.
    ed->SetTabWidth(2);
    ed->SetText(before);
    ed->SetEolStyle(eolLf);
    // Column 3 lies within "<img" in every row, so the click marks the image whatever attributes
    // follow.
    emit ed->MouseDown(Qt::RightButton, TBufferCoord{3, line});
    QCOMPARE(m_form->TagMark().TagType, ttImg);
    QAction *map = m_form->ActionByTag(4415);
    QVERIFY(map->isEnabled());
    m_dialogs.Answers = answers;
    map->trigger();
    QCOMPARE(ed->Text(), after);
    QCOMPARE(m_dialogs.Asked.join(QLatin1Char(';')), asked);
    // A reply left in the queue would mean that a question the row counts on was never asked.
    QVERIFY(m_dialogs.Answers.isEmpty());
    // This holds for the cancelled rows as well: once the command has run, the mark is used up and
    // the command is disabled.
    QCOMPARE(m_form->TagMark().TagType, ttNone);
    QVERIFY(!map->isEnabled());
}

// Sets marks in three ways, by key, by gutter and by menu, and reads each back. GetBookMark
// delivers column and line, both counted from 1, while the marks themselves are numbered from 0 to
// 9.
void tst_HtmlActions::bookmarks()
{
    TSynEdit *ed = m_form->TextBuffer();
    ed->SetText(QStringLiteral("a\nbcd\nc"));
    ed->SetCaretXY({3, 2});
    QTest::keyClick(ed->EditorWidget(), Qt::Key_D, Qt::ControlModifier);
    int x = 0, y = 0;
    QVERIFY(ed->GetBookMark(0, x, y));
    QCOMPARE(QPoint(x, y), QPoint(3, 2));
    emit ed->GutterClicked(3); // a line without a mark gets the next free one
    QVERIFY(ed->GetBookMark(1, x, y));
    QCOMPARE(QPoint(x, y), QPoint(1, 3));
    emit ed->GutterClicked(2); // a marked line loses its mark
    QVERIFY(!ed->IsBookmark(0));

    QMenu *marks = nullptr;
    for (const auto &m : m_form->Menus())
        if (m.first == 5)
            marks = m.second;
    QMenu *setMenu = marks->findChild<QMenu *>(QStringLiteral("mnuSetBookmark"));
    QVERIFY(setMenu);
    setMenu->actions().at(7)->trigger();
    QVERIFY(ed->GetBookMark(7, x, y));
    QCOMPARE(QPoint(x, y), QPoint(1, 2));
    QTest::keyClick(ed->EditorWidget(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    for (int i = 0; i < 10; ++i)
        QVERIFY(!ed->IsBookmark(i));
}

// A click on the number of line 12 sets a bookmark there; a second click clears it.
void tst_HtmlActions::clickOnLineNumberTogglesBookmark()
{
    TSynEdit *ed = m_form->TextBuffer();
    QStringList lines;
    for (int i = 1; i <= 30; ++i)
        lines << QStringLiteral("line %1").arg(i);
    ed->SetText(lines.join(u'\n'));
    m_form->resize(600, 600);
    auto *sci = qobject_cast<QsciScintilla *>(ed->EditorWidget());
    QVERIFY(sci);
    const int lineHeight = int(sci->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0));
    const QPoint onNumber(sci->marginWidth(0) / 2, 11 * lineHeight + lineHeight / 2);
    // With a margin of width zero the click would hit the text and prove nothing about line
    // numbers.
    QVERIFY(onNumber.x() > 0);
    QTest::mouseClick(sci->viewport(), Qt::LeftButton, {}, onNumber);
    int x = 0, y = 0;
    QVERIFY(ed->GetBookMark(0, x, y));
    QCOMPARE(QPoint(x, y), QPoint(1, 12));
    // Scintilla can select a whole line on a margin click; here the click must only set the mark.
    QCOMPARE(ed->SelText(), QString());
    QTest::mouseClick(sci->viewport(), Qt::LeftButton, {}, onNumber);
    QVERIFY(!ed->IsBookmark(0));
}

void tst_HtmlActions::ctrlMJumpsToTheMatchingBracket()
{
    TSynEdit *ed = m_form->TextBuffer();
    // The bar shows where Load puts the caret and is not part of the text. In the remaining text
    // "(" is character 12 and ")" is 14, while "<" is 1 and ">" is 16, which gives the columns
    // expected below.
    InsertMarks::Load(*ed, QStringLiteral("<p |class=\"x(1)\">"));
    ed->SetCaretXY({12, 1}); // before "("
    QTest::keyClick(ed->EditorWidget(), Qt::Key_M, Qt::ControlModifier);
    QCOMPARE(ed->CaretXY().Char, 14);
    ed->SetCaretXY({1, 1});
    QTest::keyClick(ed->EditorWidget(), Qt::Key_M, Qt::ControlModifier);
    QCOMPARE(ed->CaretXY().Char, 16);
}

void tst_HtmlActions::decodeTextFromThePopup()
{
    TSynEdit *ed = m_form->TextBuffer();
    InsertMarks::Load(*ed, QStringLiteral("<a href=\"javascript:m('3:10|7:98')\">"));
    QAction *decode = m_form->findChild<QAction *>(QStringLiteral("actDecodeText"));
    QVERIFY(decode);
    QString shown;
    // Has to be registered before the trigger, because the command shows a modal message and the
    // test gets no turn of its own until that is closed.
    TransferDialogDriver::OnNextModal([&](QWidget *modal) {
        shown = TransferDialogDriver::MessageText(modal);
        modal->close();
    });
    decode->trigger();
    QCOMPARE(shown, QStringLiteral("Decoded text:\r\nha"));
}

void tst_HtmlActions::ctrlWSelectsTheWord()
{
    TSynEdit *ed = m_form->TextBuffer();
    InsertMarks::Load(*ed, QStringLiteral("one tw|o three"));
    QTest::keyClick(ed->EditorWidget(), Qt::Key_W, Qt::ControlModifier);
    // Show writes the selection in square brackets: the caret was between "tw" and "o", and the
    // whole word is taken without the blanks around it.
    QCOMPARE(InsertMarks::Show(*ed), QStringLiteral("one [two] three"));
}

namespace {
// Finds a tool page by its object name, which does not change with the interface language as the
// tab caption does. The page is also brought to the front, since the buttons of a page in the
// background are not visible and cannot be clicked. Returns null for an unknown name or a page
// that is no tool bar.
QToolBar *page(TMDIForm *form, const QString &name)
{
    QTabWidget *pages = form->ToolPages();
    for (int i = 0; i < pages->count(); ++i)
        if (pages->widget(i)->objectName() == QLatin1String("tb") + name) {
            pages->setCurrentIndex(i);
            return qobject_cast<QToolBar *>(pages->widget(i));
        }
    return nullptr;
}
} // namespace

void tst_HtmlActions::styleFromADropDownByClicks()
{
    QToolBar *styles = page(m_form, QStringLiteral("Styles"));
    QVERIFY(styles);
    auto *fonts = styles->findChild<QToolButton *>(QStringLiteral("ddFontformatting"));
    QVERIFY(fonts);
    QTRY_VERIFY(fonts->isVisible());
    QMenu *menu = fonts->menu();
    QAction *size = m_form->ActionByTag(5008);
    QVERIFY(menu->actions().contains(size));
    TSynEdit *ed = m_form->TextBuffer();
    InsertMarks::Load(*ed, QStringLiteral("<p style=\"|\">"));
    m_dialogs.Answers = {QStringLiteral("1.5em")};
    // The drop-down's menu runs its own loop: click the item once it is shown.
    bool clicked = false;
    // aboutToShow comes before the menu is on the screen. The inner zero-delay timer puts the
    // click off until the menu's own loop is running and the item has its place.
    QObject::connect(menu, &QMenu::aboutToShow, this, [&] {
        QTimer::singleShot(0, menu, [&] {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(size).center());
            clicked = true;
        });
    });
    QTest::mouseClick(fonts, Qt::LeftButton);
    QTRY_VERIFY(clicked);
    // The value is inserted as a full declaration inside the quotes, with the caret behind it,
    // ready for the next one. The check is repeated for a while because the action may run only
    // after the menu has closed.
    QTRY_COMPARE(InsertMarks::Show(*ed), QStringLiteral("<p style=\"font-size:1.5em;|\">"));
    QCOMPARE(m_dialogs.Asked, QStringList{QStringLiteral("Font size|1.0em|size")});
}

void tst_HtmlActions::formFieldFromAButton()
{
    QToolBar *forms = page(m_form, QStringLiteral("Forms"));
    QVERIFY(forms);
    // Buttons carry their command's tag in the object name, "btn" followed by the number;
    // drop-downs have names beginning with "dd".
    auto *field = forms->findChild<QToolButton *>(QStringLiteral("btn4302"));
    QVERIFY(field);
    QTRY_VERIFY(field->isVisible());
    TSynEdit *ed = m_form->TextBuffer();
    InsertMarks::Load(*ed, QStringLiteral("<form>|"));
    ed->SetEolStyle(eolLf);
    m_dialogs.Answers = {QStringLiteral("user")};
    QTest::mouseClick(field, Qt::LeftButton);
    QCOMPARE(ed->Text(), QStringLiteral("<form><input type=\"text\" name=\"user\">\n"));
    QCOMPARE(m_dialogs.Asked, QStringList{QStringLiteral("text|Text input|Variable:|")});

    // The selection field button inserts a selection list; its arrow offers group and item.
    auto *select = forms->findChild<QToolButton *>(QStringLiteral("ddSelectionfield"));
    QVERIFY(select);
    QCOMPARE(select->popupMode(), QToolButton::MenuButtonPopup);
    QCOMPARE(select->menu()->actions(),
             (QList<QAction *>{m_form->ActionByTag(4303), m_form->ActionByTag(4308), m_form->ActionByTag(4307)}));
    m_dialogs.Asked.clear();
    m_dialogs.Answers = {QStringLiteral("s")};
    // The signal is emitted directly to reach the button's main part. A mouse click on the arrow
    // of such a split button would open the menu instead.
    emit select->clicked();
    QCOMPARE(m_dialogs.Asked, QStringList{QStringLiteral("text|Selection list|Name:|")});
}

void tst_HtmlActions::buttonsShowCaptionAndKey()
{
    QToolBar *fonts = page(m_form, QStringLiteral("Fonts"));
    auto *bold = fonts->findChild<QToolButton *>(QStringLiteral("btn4712"));
    QVERIFY(bold);
    QCOMPARE(bold->toolTip(), QStringLiteral("Bold (Ctrl+B)"));
    // A new key from the key layout reaches the tip.
    QueltoAction::SetShortCut(m_form->ActionByTag(4712), quint16(scCtrl | scShift | 'O'));
    QCOMPARE(bold->toolTip(), QStringLiteral("Bold (Ctrl+Shift+O)"));
    QToolBar *frames = page(m_form, QStringLiteral("Frames"));
    QCOMPARE(frames->findChild<QToolButton *>(QStringLiteral("btn4601"))->toolTip(),
             QStringLiteral("Vertical frameset"));

    // The "Other" page: its buttons and drop-downs come before the "dynamic Toolbars" box.
    QToolBar *other = page(m_form, QStringLiteral("Other"));
    QList<QWidget *> widgets;
    for (QAction *a : other->actions())
        widgets << other->widgetForAction(a);
    // The order of the bar's actions is the order on the screen, so the first and last widgets
    // settle where the box stands. A further entry on this page changes the count of six.
    QCOMPARE(widgets.size(), 6);
    QCOMPARE(widgets.first()->objectName(), QStringLiteral("btn4801"));
    QCOMPARE(widgets.last(), m_form->DynamicToolbarsBox());
    auto *hashes = other->findChild<QToolButton *>(QStringLiteral("ddInserthashvalueoffile"));
    QVERIFY(hashes);
    QCOMPARE(hashes->menu()->actions().size(), 3);
}

void tst_HtmlActions::framesDateAndPopupMenus()
{
    QMenu *insert = nullptr;
    for (const auto &m : m_form->Menus())
        if (m.first == 4)
            insert = m.second;
    QVERIFY(insert);
    QMenu *codes = insert->findChild<QMenu *>(QStringLiteral("mnuCodes"));
    QVERIFY(codes);
    QStringList titles;
    for (QAction *a : codes->actions())
        titles << a->text();
    // Comparing the whole list also fixes the order, which the lookups at index 4 for the frames
    // submenu rely on.
    QCOMPARE(titles, (QStringList{"&Global", "&Font", "&Lists", "&Tables", "&Frames", "Ali&gnment"}));
    QVERIFY(findIn(codes->actions().at(4)->menu(), 4601));
    QVERIFY(findIn(codes->actions().at(4)->menu(), 4609));
    QVERIFY(findIn(m_form->EditorPopup()->findChild<QMenu *>(QStringLiteral("mnuInsertCode")), 4602));
    QMenu *date = insert->findChild<QMenu *>(QStringLiteral("mnuDate"));
    QVERIFY(date);
    QCOMPARE(date->actions(),
             (QList<QAction *>{m_form->ActionByTag(4802), m_form->ActionByTag(4811), m_form->ActionByTag(4812)}));
    const QList<QAction *> popup = m_form->EditorPopup()->actions();
    QVERIFY(popup.contains(m_form->ActionByTag(4801)));
    QVERIFY(popup.contains(m_form->ActionByTag(4206)));
    QVERIFY(!findIn(insert, 5008)); // the styles are on their page only
}

// Two documents are open at once to show that the chosen date format belongs to each form and is
// not shared. The first chooses format 3; the second is still asked with 0, and the first is asked
// with 3 on its next use.
void tst_HtmlActions::dateFormatPerDocument()
{
    FakeMain otherMain;
    TMDIForm other(&otherMain, ftHtml, nullptr);
    TScriptedInsertDialogs otherDialogs;
    HtmlActions::SetDialogs(other, &otherDialogs);

    // The reply joins the format number and the finished date text with "^".
    m_dialogs.Answers = {QStringLiteral("3^16.12.2026")};
    m_form->ActionByTag(4802)->trigger();
    QCOMPARE(m_form->TextDateFormat(), 3);
    QCOMPARE(m_form->TextBuffer()->Text(), QStringLiteral("16.12.2026"));
    otherDialogs.Answers = {QStringLiteral("cancel")};
    other.ActionByTag(4802)->trigger();
    QCOMPARE(otherDialogs.Asked, QStringList{QStringLiteral("date|0")});
    m_dialogs.Answers = {QStringLiteral("cancel")};
    m_form->ActionByTag(4802)->trigger();
    QCOMPARE(m_dialogs.Asked.last(), QStringLiteral("date|3"));
}

void tst_HtmlActions::theProgramsKeywordAndTextDialogsAnswer()
{
    // Passing null brings back the program's own dialogs, so the two commands below open real
    // windows, which the handlers fill in and accept.
    HtmlActions::SetDialogs(*m_form, nullptr);
    TSynEdit *ed = m_form->TextBuffer();
    QString prompt;
    TransferDialogDriver::OnNextModal([&](QWidget *modal) {
        auto *dlg = qobject_cast<TStyleDialog *>(modal);
        QVERIFY(dlg);
        prompt = dlg->lblPrompt->text();
        dlg->lbStyles->setCurrentRow(1);
        dlg->accept();
    });
    m_form->ActionByTag(5006)->trigger();
    QCOMPARE(prompt, QStringLiteral("Font style"));
    // Row 1 is the second entry of the list. In an empty document the plain declaration is
    // written, without a style attribute around it.
    QCOMPARE(ed->Text(), QStringLiteral("font-style:oblique;"));

    ed->SetText(QString());
    QString title;
    TransferDialogDriver::OnNextModal([&](QWidget *modal) {
        auto *dlg = qobject_cast<TTextEingabe *>(modal);
        QVERIFY(dlg);
        title = dlg->windowTitle();
        dlg->TextFeld1->setText(QStringLiteral("r"));
        dlg->Textfeld2->setText(QStringLiteral("1"));
        dlg->accept();
    });
    m_form->ActionByTag(4304)->trigger();
    QCOMPARE(title, QStringLiteral("Radio button"));
    // The first text becomes the name and the second the value, so the dialog's two fields must
    // not be swapped.
    QCOMPARE(ed->Text(), QStringLiteral("<input type=\"radio\" name=\"r\" value=\"1\">"));
}

void tst_HtmlActions::pagesSpeakTheInterfaceLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("dropDown");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("userDefined");
    QTest::newRow("German") << "de" << QString::fromUtf8("Schriftformatierung")
                            << QString::fromUtf8("Rand (außen):oben:") << "<benutzerdefiniert>";
    QTest::newRow("Hungarian") << "hu" << QString::fromUtf8("Betűformázás") << QString::fromUtf8("Margó (kívül):fent:")
                               << QString::fromUtf8("<felhasználói>");
}

// Prompts of two texts are translated part by part; the "user defined" item of the background
// position is recognised in the interface language.
void tst_HtmlActions::pagesSpeakTheInterfaceLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, dropDown);
    QFETCH(QString, prompt);
    QFETCH(QString, userDefined);
    // The language is chosen before the form exists, so that the captions made while it is built
    // are already translated.
    GnuGetText::UseLanguage(language);
    FakeMain main;
    auto form = std::make_unique<TMDIForm>(&main, ftCss, nullptr);
    TScriptedInsertDialogs dialogs;
    HtmlActions::SetDialogs(*form, &dialogs);
    // The first reply serves 5023. The other two serve 5060: picking the user-defined entry leads
    // to a further question, whose answer "5,0" becomes "5px 0px". If the translated entry were
    // not recognised, that question would not come.
    dialogs.Answers = {QStringLiteral("1px"), userDefined, QStringLiteral("5,0")};
    form->ActionByTag(5023)->trigger();
    form->ActionByTag(5060)->trigger();
    const QString fonts = form->findChild<QToolButton *>(QStringLiteral("ddFontformatting"))->text();
    const QString text = form->TextBuffer()->Text();
    const QString asked = dialogs.Asked.value(0);
    // Results are copied out and the language put back before anything is compared. A failed
    // comparison leaves the function at once, and later tests would otherwise run in the wrong
    // language.
    GnuGetText::UseLanguage(QStringLiteral("C"));
    QCOMPARE(fonts, dropDown);
    QCOMPARE(asked, prompt + QStringLiteral("|10px|size|signed"));
    // A search is enough here because the margin declaration from the first command is in the
    // document too.
    QVERIFY2(text.contains(QLatin1String("background-position:5px 0px;")), qPrintable(text));
}

void tst_HtmlActions::mailDropDownNamesItsPlainAddress_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("item");
    QTest::newRow("English") << "C" << "&Plain mail address";
    QTest::newRow("German") << "de" << QString::fromUtf8("&Einfache Mail-Adresse");
    QTest::newRow("Hungarian") << "hu" << QString::fromUtf8("&Egyszerű e-mail-cím");
}

// The drop-down of mail addresses names its first item after the kind of address, not after
// the menu command it runs; chosen, it runs that command.
void tst_HtmlActions::mailDropDownNamesItsPlainAddress()
{
    QFETCH(QString, language);
    QFETCH(QString, item);
    GnuGetText::UseLanguage(language);
    FakeMain main;
    auto form = std::make_unique<TMDIForm>(&main, ftHtml, nullptr);
    TScriptedInsertDialogs dialogs;
    HtmlActions::SetDialogs(*form, &dialogs);
    auto *menu = form->findChild<QMenu *>(QStringLiteral("mnuMailaddress"));
    QStringList texts;
    // A missing menu is only reported after the language has been put back; leaving here would
    // pass the language on to the next test.
    if (menu)
        for (QAction *a : menu->actions())
            texts << a->text();
    const QString command = form->ActionByTag(4405)->text();
    GnuGetText::UseLanguage(QStringLiteral("C"));
    QVERIFY(menu);
    QCOMPARE(texts.value(0), item);
    QCOMPARE(texts.size(), 2);
    QVERIFY(!texts.contains(command));
    dialogs.Answers = {QStringLiteral("a@example.org")};
    // The renamed entry must still act as the mail command: it asks for an address and inserts the
    // link with the mailto prefix.
    menu->actions().value(0)->trigger();
    QCOMPARE(dialogs.Asked, QStringList{QStringLiteral("mail")});
    QCOMPARE(form->TextBuffer()->Text(), QStringLiteral("<a href=\"mailto:a@example.org\"></a>"));
}

void tst_HtmlActions::noCommandInAPageOverflow_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("width");
    // Three languages times two widths make six rows, with names such as "de at 700". Longer
    // translated captions need more room, so a page that fits in one language may not fit in
    // another.
    for (const char *language : {"C", "de", "hu"})
        for (int width : {700, 1000})
            QTest::addRow("%s at %d", language, width) << QString::fromLatin1(language) << width;
}

// Every button and drop-down of every page stays on the page, none in the bar's overflow menu,
// in the width a document has at 1024x768 and at the window's first size: drop-downs without
// room for their captions show their icon, and their tip names them.
void tst_HtmlActions::noCommandInAPageOverflow()
{
    QFETCH(QString, language);
    QFETCH(int, width);
    MainToolBar::UseProgramIconTheme(); // as the program does at its start
    GnuGetText::UseLanguage(language);
    FakeMain main;
    auto form = std::make_unique<TMDIForm>(&main, ftHtml, nullptr);
    form->resize(width, 500);
    form->show();
    // Visibility is what this test measures, and it means something only once the window is really
    // on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QTabWidget *pages = form->ToolPages();
    QStringList hidden;
    QStringList unnamed;
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        auto *bar = qobject_cast<QToolBar *>(pages->widget(i));
        if (!bar)
            continue;
        for (QAction *a : bar->actions()) {
            QWidget *w = bar->widgetForAction(a);
            // Entries without a widget or hidden on purpose do not count as lost to the overflow
            // menu.
            if (!w || !a->isVisible())
                continue;
            // The bar is laid out in the event loop after the page change, so a widget gets up to
            // two seconds to appear. One that is still hidden then has found no place on the page.
            if (!QTest::qWaitFor([w] { return w->isVisible(); }, 2000))
                hidden << pages->tabText(i) + ": " + w->objectName();
            auto *b = qobject_cast<QToolButton *>(w);
            // A button reduced to its icon has no caption left, so an empty tip would leave the
            // command without a name.
            if (b && b->toolButtonStyle() == Qt::ToolButtonIconOnly && b->toolTip().isEmpty())
                unnamed << pages->tabText(i) + ": " + w->objectName();
        }
    }
    // Findings are gathered in two lists instead of being checked in the loop, so the language is
    // restored in any case and one run names every affected button with its page.
    GnuGetText::UseLanguage(QStringLiteral("C"));
    QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(", ")));
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
}

QTEST_MAIN(tst_HtmlActions)
#include "tst_HtmlActions.moc"
