/*
 * Checks the InsertUtils helpers against small texts in a TSynEdit: placeholder expansion, line
 * insertion, tag and bracket search, bookmark choice and decoding. Where the caret or a selection
 * matters, InsertMarks::Load reads it from marks in the text, and InsertMarks::Show writes the
 * caret back for comparison. The editors are local to the test functions, so nothing carries over
 * from one row to the next. Expected positions count characters and lines from 1.
 */
#include "support/InsertTestSupport.h"

#include "editor/InsertUtils.h"
#include "platform/SynEdit.h"

#include <QtTest>

class tst_InsertUtils : public QObject
{
    Q_OBJECT
private slots:
    void expandPlaceholders_data();
    void expandPlaceholders();
    void insertLines();
    void findTagAtCursor_data();
    void findTagAtCursor();
    void bookmarksReuseInTurn();
    void selectionOrWord();
    void matchingBracket_data();
    void matchingBracket();
    void decodeText_data();
    void decodeText();
    void decodeSource_data();
    void decodeSource();
};

void tst_InsertUtils::expandPlaceholders_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("autoIndent");
    QTest::addColumn<QString>("result");
    // The tab width is 2 in these rows: %INDENT% takes the four blanks of the line, %tab% the
    // width itself.
    QTest::newRow("four blanks") << "    x" << true << "[    ][  ]<p>";
    // The blank fills column 1 and the tab only runs on to the stop after column 2, so the
    // indentation is 2 and not 1 + 2 = 3.
    QTest::newRow("a tab counts to the tab stop") << " \tx" << true << "[  ][  ]<p>";
    QTest::newRow("no indentation gives the tab width") << "x" << true << "[  ][  ]<p>";
    QTest::newRow("auto-indent off gives the tab width") << "      x" << false << "[  ][  ]<p>";
}

void tst_InsertUtils::expandPlaceholders()
{
    QFETCH(QString, line);
    QFETCH(bool, autoIndent);
    QFETCH(QString, result);
    TSynEdit ed;
    ed.SetTabWidth(2);
    ed.SetOptions(autoIndent ? (ed.Options() | eoAutoIndent) : (ed.Options() & ~quint32(eoAutoIndent)));
    ed.SetText(line);
    // One placeholder is in capitals and one is not, so the names must match in either case; <p>
    // has to pass through unchanged.
    QCOMPARE(InsertUtils::ExpandPlaceholders(ed, QStringLiteral("[%INDENT%][%tab%]<p>")), result);
}

void tst_InsertUtils::insertLines()
{
    TSynEdit ed;
    ed.SetTabWidth(2);
    ed.SetOptions(ed.Options() | eoAutoIndent);
    InsertMarks::Load(ed, QStringLiteral("a\n|b"));
    ed.SetEolStyle(eolLf);
    // The line at the caret, "b", has no indentation, so %indent% becomes the tab width of 2. The
    // third string must stay out, and the caret must end on the empty second one.
    InsertUtils::InsertLines(ed, {QStringLiteral("%indent%x"), QString(), QStringLiteral("not this")}, 2, 3, 1);
    QCOMPARE(InsertMarks::Show(ed), QStringLiteral("a\n  x\n|\nb"));
}

void tst_InsertUtils::findTagAtCursor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("endChar");
    QTest::addColumn<int>("endLine");
    // The end lies one past the '>': "x " takes 1 and 2, '<' is 3 and '>' is 14, so 15 is
    // expected.
    QTest::newRow("inside a link") << "x <a h|ref=\"a\">t</a>" << int(ttHRef) << 15 << 1;
    QTest::newRow("href not first") << "<A class=\"c\" hr|ef=\"a\">t</a>" << int(ttHRef) << 23 << 1;
    QTest::newRow("anchor without href") << "<a name=\"n\"|>t</a>" << int(ttNone) << 1 << 1;
    QTest::newRow("image") << "<img src=\"a.png\"|>" << int(ttImg) << 18 << 1;
    QTest::newRow("after the tag") << "<a href=\"a\">t|</a>" << int(ttNone) << 1 << 1;
    // The name begins with "<a" and the attribute value holds "href"; neither may make it a link.
    QTest::newRow("abbr is no link") << "<abbr ti|tle=\"href\">" << int(ttNone) << 1 << 1;
    QTest::newRow("link over three lines, line break behind <a")
        << "<a\r\nclass=\"c\"\r\nhr|ef=\"a\">t</a>" << int(ttHRef) << 10 << 3;
    QTest::newRow("caret lines below the open tag") << "<img\nsrc=\"a.png\"\nalt=\"x\"\n|>" << int(ttImg) << 2 << 4;
    QTest::newRow("a closed tag on the line before") << "<img src=\"a\">\r\n|text" << int(ttNone) << 1 << 1;
    // Each wide character is two UTF-16 units, and both count: 4 units, a blank, then '<' at 6 and
    // '>' at 18, so the end is 19.
    QTest::newRow("wide characters before the caret")
        << QStringLiteral("\U0001F600\U0001F600 <img src=\"|a\">") << int(ttImg) << 19 << 1;
}

void tst_InsertUtils::findTagAtCursor()
{
    QFETCH(QString, text);
    QFETCH(int, type);
    QFETCH(int, endChar);
    QFETCH(int, endLine);
    TSynEdit ed;
    InsertMarks::Load(ed, text);
    const TTagMark m = InsertUtils::FindTagAtCursor(ed, ftHtml);
    QCOMPARE(int(m.TagType), type);
    // Rows that expect ttNone carry 1, 1 as a filler, which is not compared.
    if (type != ttNone)
        QCOMPARE(m.TagEnd, (TBufferCoord{endChar, endLine}));
    QCOMPARE(int(InsertUtils::FindTagAtCursor(ed, ftCss).TagType), int(ttNone));
}

void tst_InsertUtils::bookmarksReuseInTurn()
{
    TSynEdit ed;
    ed.SetText(QStringLiteral("a\nb\nc"));
    int markCount = 0;
    ed.SetBookMark(0, 1, 1);
    ed.SetBookMark(2, 1, 2);
    // Marks 0 and 2 are taken, so the free 1 is the answer. This call must leave markCount at 0,
    // from which the calls below go on.
    QCOMPARE(InsertUtils::NextBookmark(ed, markCount), 1);
    for (int i = 0; i < 10; ++i)
        ed.SetBookMark(i, 1, 1);
    // With the ten marks 0 to 9 set none is free, and markCount picks the one to reuse: 0, then 1,
    // which leaves it at 2.
    QCOMPARE(InsertUtils::NextBookmark(ed, markCount), 0);
    QCOMPARE(InsertUtils::NextBookmark(ed, markCount), 1);
    QCOMPARE(markCount, 2);
}

void tst_InsertUtils::selectionOrWord()
{
    TSynEdit ed;
    InsertMarks::Load(ed, QStringLiteral("one tw|o"));
    QCOMPARE(InsertUtils::SelectionOrWord(ed), QStringLiteral("two"));
    // The selection ends inside a word and is still returned exactly as marked, not widened to
    // "two".
    InsertMarks::Load(ed, QStringLiteral("[one t]wo"));
    QCOMPARE(InsertUtils::SelectionOrWord(ed), QStringLiteral("one t"));
}

void tst_InsertUtils::matchingBracket_data()
{
    QTest::addColumn<QString>("text"); // | is the caret
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    // The brackets stand at 2, 4, 6 and 7; the nested pair 4 and 6 has to be skipped to reach 7.
    QTest::newRow("caret before an opening bracket") << "a|(b(c))d" << true << 1 << 7;
    QTest::newRow("caret after a closing bracket") << "a(b(c))|d" << true << 1 << 2;
    QTest::newRow("inner pair") << "a(b|(c))d" << true << 1 << 6;
    QTest::newRow("tag brackets over lines") << "|<p\nclass=x>" << true << 2 << 8;
    QTest::newRow("no partner") << "|(abc" << false << 0 << 0;
    QTest::newRow("no bracket at the caret") << "a|bc()" << false << 0 << 0;
}

void tst_InsertUtils::matchingBracket()
{
    QFETCH(QString, text);
    QFETCH(bool, found);
    QFETCH(int, line);
    QFETCH(int, column);
    TSynEdit ed;
    InsertMarks::Load(ed, text);
    TBufferCoord pos;
    QCOMPARE(InsertUtils::MatchingBracket(ed, pos), found);
    if (found) {
        QCOMPARE(pos.Line, line);
        QCOMPARE(pos.Char, column);
    }
}

void tst_InsertUtils::decodeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("decoded");
    // Key 3: 'h' (104) xor 3 = 107, 'a' (97) xor 3 = 98.
    QTest::newRow("key and two characters") << "3:107:98" << "ha";
    QTest::newRow("quotes at both ends dropped") << "'3:107:98'" << "ha";
    // 36 xor 3 = 39, the code of the single quote, so this one comes out of the decoding and is
    // not trimmed.
    QTest::newRow("a quote inside stays") << "3:107:36:98" << "h'a";
    // 259 = 256 + 3, so the low byte is 3 again.
    QTest::newRow("only the low byte of the key counts") << "259:107:98" << "ha";
    QTest::newRow("key 0 gives nothing") << "0:107" << "";
    QTest::newRow("key that is no number gives nothing") << "x:107" << "";
    QTest::newRow("no colon gives nothing") << "107" << "";
}

void tst_InsertUtils::decodeText()
{
    QFETCH(QString, text);
    QFETCH(QString, decoded);
    QCOMPARE(InsertUtils::DecodeText(text), decoded);
}

void tst_InsertUtils::decodeSource_data()
{
    QTest::addColumn<QString>("text"); // | caret, [ ] selection
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("source");
    QTest::newRow("selection in any document") << "x [3:1] y" << int(ftCss) << "3:1";
    // The nearest quotes on both sides of the caret bound the source; the second argument 'z' is
    // left out.
    QTest::newRow("between the quotes around the caret")
        << "m('3:10|7:98', 'z')" << int(ftHtml) << "3:107:98";
    QTest::newRow("no quotes in an HTML document") << "3:1|07" << int(ftHtml) << "";
    QTest::newRow("quotes count only in HTML documents") << "m('3:1|07')" << int(ftJs) << "";
}

void tst_InsertUtils::decodeSource()
{
    QFETCH(QString, text);
    QFETCH(int, fileType);
    QFETCH(QString, source);
    TSynEdit ed;
    InsertMarks::Load(ed, text);
    QCOMPARE(InsertUtils::DecodeSource(ed, TFileTypes(fileType)), source);
}

QTEST_MAIN(tst_InsertUtils)
#include "tst_InsertUtils.moc"
