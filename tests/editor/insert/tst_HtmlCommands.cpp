/*
 * Runs the HTML insert commands on an editor without showing a window. Most cases are rows of one
 * table: a text with marks for caret and selection, the answers to the dialogs, and the text
 * expected afterwards. TScriptedInsertDialogs hands out the prepared answers in order and records
 * what was asked, so a test can check both sides of the exchange. The remaining tests cover the
 * command table itself and commands that depend on real files, today's date or the choices kept in
 * THtmlDocState between runs.
 */
#include "support/InsertTestSupport.h"

#include "editor/InsertUtils.h"
#include "editor/insert/HtmlCommands.h"
#include "platform/SynEdit.h"

#include <QtTest>

namespace {
// One run of one command. In before and after, "|" marks the caret and "[" and "]" enclose the
// selection; the marks are not part of the text.
struct Row {
    const char *name;
    // Key for FindHtmlCommand. 0 is a valid key here and finds the internal styles row.
    int tag;
    // The document type changes the result of the same tag: 4701 gives "<h1>|</h1>" style pairs in
    // HTML but a block "h1 { }" in a CSS document.
    TFileTypes type;
    // The position of the mark decides the form of the result. 4412 on an empty line opens the
    // block there, after "ab" it starts a new line first, and after four blanks it puts the tags
    // at four and the caret at six blanks.
    const char *before;
    // One entry per dialog, in the order in which they open. "cancel" calls the dialog off,
    // "empty" confirms it without a value, and "^" separates the fields of a single answer. The
    // two words differ in effect: tag 4002 with "empty" still inserts the attribute, while 4909
    // with "cancel" inserts nothing.
    const char *answers; // ";"-separated
    // Compared with its marks, so a row fails when the text is right but the caret or selection is
    // wrong.
    const char *after;
    // Each question is recorded with its parts joined by "|", such as title, prompt and start
    // value: "Height:|30|size" is asked with 30 filled in.
    const char *asked;   // ";"-separated, "" = not checked
    // Needed where the caret stands beyond the end of its line, which the marks cannot show. For
    // the internal styles "|" appears on the empty third line, but "3,3" demands column 3.
    const char *caret = nullptr; // "line,column" where the caret must stand, when given
};

// Some rows lead through two dialogs. In 5060 the answer "<user defined>" opens a second one for
// the numbers, and "10,20" becomes "10px 20px"; 0 and 0 is a valid position, not a cancelled one.
// In 4408 the anchors found in the text are offered first, as name, line and text, and "other"
// leads on to a prompt for a name. An answer too few or too many in a row makes it fail, so a new
// question in a command needs a new entry here.
const Row kRows[] = {
    {"paragraph at the caret is an inline pair", 4404, ftHtml, "ab|", "", "ab<p>|</p>", ""},
    {"bold around a selected word keeps it selected", 4712, ftHtml, "x [abc] y", "", "x <b>[abc]</b> y", ""},
    {"size 1 inline", 4701, ftHtml, "[T]", "", "<h1>[T]</h1>", ""},
    {"text region on an empty line is a three-line block", 4412, ftHtml, "|", "", "<div>\n  |\n</div>", ""},
    {"text region after four blanks indents the block", 4412, ftHtml, "    |", "",
     "    <div>\n      |\n    </div>", ""},
    {"text region after text starts a new line", 4412, ftHtml, "ab|", "", "ab\n<div>\n  |\n</div>", ""},
    {"block around a selection at the line start", 4412, ftHtml, "[abc]", "", "<div>\n[abc]\n</div>", ""},
    {"block around a selection after text moves it, no copy", 4501, ftHtml, "ab [cd] ef", "",
     "ab  ef\n<ul>\n[cd]\n</ul>", ""},
    {"css document: a tag wrap is a selector block", 4701, ftCss, "|", "", "h1 {\n  |\n  }", ""},
    {"css document: a tag with attributes", 4707, ftCss, "|", "", "div:? {\n  |\n  }", ""},
    {"horizontal line ends with a line break", 4409, ftHtml, "a|", "", "a<hr>\n|", ""},
    {"fix space", 4410, ftHtml, "|", "", "&nbsp;|", ""},
    {"align at character leaves the caret in the last quotes", 4107, ftHtml, "|", "",
     " align=\"char\" char=\"|\"", ""},
    {"height asks with its default", 4001, ftHtml, "<td|>", "40px", "<td height=\"40px\"|>", "Height:|30|size"},
    {"an empty width leaves the caret in the quotes", 4002, ftHtml, "|", "empty", " width=\"|\"", "Width:|100%|size"},
    {"rows is a plain number", 4908, ftHtml, "|", "3", " rowspan=\"3\"|", "Number of rows:|2|number"},
    {"a cancelled value inserts nothing", 4909, ftHtml, "a|b", "cancel", "a|b", ""},
    {"colour of links starts blue", 4203, ftHtml, "|", "0000FF", " link=\"#0000FF\"|", "Color of links|0000FF"},
    {"colour of visited links starts purple", 4204, ftHtml, "|", "FF00FF", " vlink=\"#FF00FF\"|",
     "Color of visited links|FF00FF"},
    {"font colour", 4722, ftHtml, "|", "FF0000", " style=\"color:#FF0000;\"|", "Font color|000000"},
    {"colour value replaces the six digits only", 4206, ftHtml, "color:#FF|8000;", "00FF00", "color:#00FF00|;",
     "Select color|FF8000"},
    {"link at the caret: caret between the tags", 4403, ftHtml, "|", "a.html^^",
     "<a href=\"a.html\">|</a>", "Insert reference|||"},
    {"link around a selection with a title", 4403, ftHtml, "[Home]", "a.html^Home^ title=\"t\"",
     "<a href=\"a.html\" title=\"t\">Home</a>|", "Insert reference||Home|"},
    {"link cancelled", 4403, ftHtml, "[Home]", "cancel", "[Home]", ""},
    {"link in a css document", 4403, ftCss, "|", "", "a {|}", ""},
    {"anchor in a css document", 4407, ftCss, "|", "", "a {|}", ""},
    {"mail: no text, no address", 4405, ftHtml, "|", "empty", "<a href=\"mailto:|\"></a>", ""},
    {"mail: no text, an address", 4405, ftHtml, "|", "a@b.de", "<a href=\"mailto:a@b.de\">|</a>", ""},
    {"mail: a text, no address", 4405, ftHtml, "[Me]", "empty", "<a href=\"mailto:|\">Me</a>", ""},
    {"mail: a text and an address", 4405, ftHtml, "[Me]", "a@b.de", "<a href=\"mailto:a@b.de\">Me</a>|", ""},
    {"anchor around a selection", 4407, ftHtml, "[top]", "n1", "<a name=\"n1\">[top]</a>", "New anchor|Name:|history"},
    {"comment in html", 4411, ftHtml, "|", "note", "<!-- note| -->", "Insert comment|Text:"},
    {"comment in a script", 4411, ftJs, "|", "note", "/* note| */", ""},
    {"comment around a selection", 4411, ftHtml, "[x]", "", "<!-- [x]-->", ""},
    {"background image", 4207, ftHtml, "<body|>", "img/bg.png", "<body background=\"img/bg.png\"|>",
     "Background image||GIF|*.gif|JPEG|*.jpg|PNG|*.png"},
    {"table template 1 x 1", 4901, ftHtml, "|", "1,1",
     "<table>\n  <tr>\n    <td>|</td>\n  </tr>\n</table>\n", "Table|Number of rows:|Number of columns:|2,2|1..1000"},
    {"table template 1 x 2", 4901, ftHtml, "|", "1,2",
     "<table>\n  <tr>\n    <td>|</td>\n    <td></td>\n  </tr>\n</table>\n", ""},
    {"goto without anchors asks for a name", 4408, ftHtml, "[Top]", "top", "<a href=\"#top\">[Top]</a>",
     "Goto anchor|Name:|history"},
    {"goto offers the anchors of the text", 4408, ftHtml, "<a name=\"top\">T</a> |", "top (1): T",
     "<a name=\"top\">T</a> <a href=\"#top\">|</a>", "anchors|top (1): T"},
    {"goto: another name", 4408, ftHtml, "<a name=\"a\"></a>|", "other;b",
     "<a name=\"a\"></a><a href=\"#b\">|</a>", "anchors|a (1): ;Goto anchor|Name:|history"},
    {"goto cancelled", 4408, ftHtml, "<a name=\"a\"></a>|", "cancel", "<a name=\"a\"></a>|", ""},
    {"goto in a script does nothing", 4408, ftJs, "|", "", "|", ""},
    {"list item", 4503, ftHtml, "|", "", "<li>|</li>", ""},
    {"image from the dialog", 4406, ftHtml, "a|", "pic/a.png^ alt=\"A\" border=\"0\"",
     "a<img src=\"pic/a.png\" alt=\"A\" border=\"0\">|", "image||"},
    {"image with a quote in its name", 4406, ftHtml, "|", "a\"b.png^", "<img src=\"a&quot;b.png\">|", ""},
    {"image cancelled", 4406, ftHtml, "a|", "cancel", "a|", ""},
    {"image in a css document", 4406, ftCss, "|", "", "img {|}", ""},
    {"new line", 4951, ftHtml, "a|b", "", "a<br>\n|b", ""},

    // Styles
    {"font size in a css document ends with a line break", 5008, ftCss, "|", "1.0em", "font-size:1.0em;\n|",
     "Font size|1.0em|size"},
    {"font size in a style attribute stays on the line", 5008, ftHtml, "<p style=\"|\">", "1.0em",
     "<p style=\"font-size:1.0em;|\">", ""},
    {"font size without a value: caret before the semicolon", 5008, ftHtml, "|", "empty", "font-size:|;", ""},
    {"no value in a css document does not split the declaration", 5008, ftCss, "|", "empty", "font-size:|;", ""},
    {"two prompt texts run together", 5023, ftHtml, "|", "12px", "margin-top:12px;|",
     "Margin (outside):at top:|10px|size|signed"},
    {"frame width of all sides", 5043, ftHtml, "|", "3px", "border-width:3px;|", "Frame width (all sides)|2px|size"},
    {"font template: caret before the semicolon", 5005, ftCss, "|", "", "font-family:|;", ""},
    {"basic font template", 5011, ftHtml, "|", "", "font: |", ""},
    {"style attribute: caret in the quotes", 5004, ftHtml, "<p|>", "", "<p style=\"|\">", ""},
    {"transparent background in a css document", 5061, ftCss, "|", "", "background-color:transparent;\n|", ""},
    {"font style from the keyword list", 5006, ftCss, "|", "italic", "font-style:italic;\n|",
     "style|Font style|italic,oblique,normal"},
    {"border style list B", 5032, ftHtml, "|", "dashed", "border-top-style:dashed;|",
     "style|Frame style at top:|none,hidden,dotted,dashed,solid,double,groove,ridge,inset,outset"},
    {"a cancelled keyword inserts nothing", 5009, ftCss, "a|", "cancel", "a|", ""},
    {"frame colour starts black", 5044, ftCss, "|", "FF0000", "border-color:#FF0000;\n|",
     "Frame color (all sides)|000000"},
    {"a cancelled colour inserts nothing", 5016, ftCss, "|", "cancel", "|", "Font color|000000"},
    {"external style sheet", 5003, ftHtml, "|", "css/a.css",
     "<link rel=stylesheet type=\"text/css\" href=\"css/a.css\">|",
     "Include central style sheets||Central style sheet|*.css|all|*.*"},
    {"background image in a css document", 5057, ftCss, "|", "img/b.png", "background-image:url(img/b.png);\n|",
     "Background image||GIF|*.gif|JPEG|*.jpg|PNG|*.png"},
    {"background position 10 and 20: horizontal first", 5060, ftCss, "|", "<user defined>;10,20",
     "background-position:10px 20px;\n|",
     "style|Background position:|\"<user defined>\",top,bottom,left,right;"
     "Background position|Horizontal:|Vertical:|0,0|0..1000"},
    {"background position 0 and 0 is valid", 5060, ftHtml, "|", "<user defined>;0,0",
     "background-position:0px 0px;|", ""},
    {"background position keyword", 5060, ftHtml, "|", "top", "background-position:top;|", ""},
    {"background position: numbers cancelled", 5060, ftHtml, "|", "<user defined>;cancel", "|", ""},
    {"internal styles: caret inside the comment", 0, ftHtml, "|", "",
     "  <style type=\"text/css\">\n    <!--\n|\n    -->\n  </style>\n", "", "3,3"},

    // Frames
    {"vertical frameset at column 5", 4601, ftHtml, "abcd|", "100,*",
     "abcd<frameset cols=\"100,*\">\n|\n    </frameset>", "text|Vertical frame|Width:|100,*", "2,7"},
    {"horizontal frameset cancelled", 4602, ftHtml, "ab|", "cancel", "ab|", "text|Horizontal frame|Height:|100,*"},
    {"frame contents with link and name", 4603, ftHtml, "|", "a.html^main",
     "<frame src=\"a.html\" name=\"main\">|", "Frame contents|Name:|HTML document|*.htm;*.html|all|*.*"},
    {"scroll bars", 4604, ftHtml, "<frame|>", "no", "<frame scrolling=\"no\"|>", "style|Scroll bars|yes,no"},
    {"fixed size", 4605, ftHtml, "<frame|>", "", "<frame noresize|>", ""},
    {"frame border width", 4608, ftHtml, "|", "2", " border=\"2\"|", "Frame border width:|2|number"},
    {"embedded frame is a block", 4609, ftHtml, "|", "b.html", "<iframe src=\"b.html\">\n  |\n</iframe>",
     "Frame contents||HTML document|*.htm;*.html|all|*.*"},

    // Forms
    {"block B around a two-line selection keeps the text", 4301, ftHtml, "[ab\ncd]", "go.php",
     "<form action=\"go.php\">\n[ab\ncd]\n</form>", "text|Form|Action:|"},
    {"block B follows the selection's start, not the caret at its end", 4301, ftHtml, "  [ab\n  cd]", "x",
     "  <form action=\"x\">\n[ab\n  cd]\n  </form>", ""},
    {"selection list", 4303, ftHtml, "|", "s1", "<select name=\"s1\" size=\"3\">\n|\n</select>",
     "text|Selection list|Name:|", "2,3"},
    {"group", 4308, ftHtml, "|", "g", "<optgroup label=\"g\">\n|\n</optgroup>", "text|Sub group|Description:|"},
    {"list item: caret between the tags", 4307, ftHtml, "|", "a", "<option label=\"a\">|</option>",
     "text|List item|Value:|"},
    {"text field ends with a line break", 4302, ftHtml, "|", "name1", "<input type=\"text\" name=\"name1\">\n|",
     "text|Text input|Variable:|"},
    {"password field", 4312, ftHtml, "[old]", "pw", "<input type=\"password\" name=\"pw\">\n|", ""},
    {"text area with the start values", 4313, ftHtml, "|", "2,20",
     "<textarea name=\"user_eingabe\" rows=\"2\" cols=\"20\"></textarea>\n|", "Text area|Lines:|Rows:|2,20|1..1000"},
    {"radio button", 4304, ftHtml, "|", "g^v", "<input type=\"radio\" name=\"g\" value=\"v\">|",
     "texts|Radio button|Group:|Value:"},
    {"checkbox", 4305, ftHtml, "|", "g^v", "<input type=\"checkbox\" name=\"g\" value=\"v\">|", ""},
    {"button", 4306, ftHtml, "|", "b^OK", "<input type=\"button\" name=\"b\" value=\"OK\">|", "texts|Button|Name:|Value:"},
    {"default value", 4311, ftHtml, "<input|>", "abc", "<input value=\"abc\"|>", "line|Text input|Default value:"},
    {"maximum length", 4310, ftHtml, "<input|>", "30", "<input maxlength=\"30\"|>",
     "Max. length of text input:|20|number"},

    // Other
    {"javascript link: caret before the bracket", 4804, ftHtml, "|", "", "javascript:|('')", ""},
    {"external javascript", 4805, ftHtml, "|", "js/a.js",
     "<script language=\"JavaScript\" src=\"js/a.js\"></script>\n|", "Include Javascript||Javascript|*.js|all|*.*"},
    {"javascript structure", 4803, ftHtml, "|", "",
     "  <script language=\"JavaScript\" type=\"text/javascript\">\n    <!--\n|\n    //-->\n  </script>\n", "",
     "3,3"},
    {"full date in the chosen format", 4802, ftHtml, "|", "3^16.12.2026", "16.12.2026|", "date|0"},
    {"file size replaces the size the caret stands on", 4801, ftHtml, "Size: |1,5 MB", "/d/f.zip;2,0 kB",
     "Size:2,0 kB|", "open|Select file|/tmp|all|*.*;size|f.zip|1|1"},
    {"file size leaves a size two lines below alone", 4801, ftHtml, "a |x\n\nSize: 1,5 MB", "/d/f;3 B",
     "a 3 B|x\n\nSize: 1,5 MB", ""},
    {"file size cancelled: the old size stays, caret back", 4801, ftHtml, "Size: |1,5 MB", "/d/f;cancel",
     "Size: |1,5 MB", ""},
    {"file size leaves digits without a unit alone", 4801, ftHtml, "Date: |1.5.24", "/d/f;3 B",
     "Date: 3 B|1.5.24", ""},
    {"file size in a css document replaces nothing", 4801, ftCss, "Size: |1,5 MB", "/d/f;3 B", "Size: 3 B|1,5 MB",
     ""},
};

// An empty text must give an empty list. QString::split would return one empty string instead, and
// this would count as an answer that was never asked for.
QStringList split(const char *s)
{
    const QString t = QString::fromUtf8(s);
    return t.isEmpty() ? QStringList() : t.split(QLatin1Char(';'));
}
} // namespace

// Each slot has its own editor and dialogs, so undo steps, answers and recorded questions stay
// within one test.
class tst_HtmlCommands : public QObject
{
    Q_OBJECT
private slots:
    void command_data();
    void command();
    void everyTagOnce();
    void tagRanges_data();
    void tagRanges();
    void fileHash_data();
    void fileHash();
    void hashOfAFileThatCannotBeRead_data();
    void hashOfAFileThatCannotBeRead();
    void monthInTheDocumentLanguage();
    void yearOfToday();
    void dateFormatAndSizeChoicesComeBack();
    void fileSizeStartsAtTheLinkedFile();
    void colorText_data();
    void colorText();
};

void tst_HtmlCommands::command_data()
{
    QTest::addColumn<int>("row");
    // Only the index travels through the data table, so Row needs no registration as a Qt meta
    // type. The row names let a single case be started from the command line as command:name.
    for (int i = 0; i < int(std::size(kRows)); ++i)
        QTest::newRow(kRows[i].name) << i;
}

void tst_HtmlCommands::command()
{
    QFETCH(int, row);
    const Row &r = kRows[row];
    TSynEdit ed;
    // The expected texts are written for a tab width of 2 with auto-indent switched on; the other
    // options keep their start values.
    ed.SetTabWidth(2);
    ed.SetOptions(ed.Options() | eoAutoIndent);
    InsertMarks::Load(ed, QString::fromUtf8(r.before));
    // The expected texts use \n, so the line ends are fixed to LF once the text is loaded.
    ed.SetEolStyle(eolLf);
    TScriptedInsertDialogs dialogs;
    dialogs.Answers = split(r.answers);
    const THtmlCommand *cmd = FindHtmlCommand(r.tag);
    // A tag that is not in the table gives null. The check ends the test here, before the pointer
    // is used below.
    QVERIFY2(cmd, "command missing from the table");
    // Taken without marks after loading, as the text that a single undo has to bring back.
    const QString before = ed.Text();
    ExecuteHtmlCommand(*cmd, ed, r.type, QStringLiteral("/tmp"), dialogs);
    // Show writes the marks back into the text. With "Size: |1,5 MB" and the answer "2,0 kB", the
    // old size and the blank before it are replaced, and "Size:2,0 kB|" remains. The same digits
    // in a CSS document stay, because there the command replaces nothing.
    QCOMPARE(InsertMarks::Show(ed), QString::fromUtf8(r.after));
    if (*r.asked) // joined: file filters hold ";" themselves
        QCOMPARE(dialogs.Asked.join(QLatin1Char(';')), QString::fromUtf8(r.asked));
    // A leftover answer means that the command stopped early or skipped a dialog, even if the text
    // happens to be right.
    QVERIFY2(dialogs.Answers.isEmpty(), "not every answer was asked for");
    if (r.caret) {
        const QStringList lc = QString::fromUtf8(r.caret).split(QLatin1Char(','));
        QCOMPARE(ed.CaretXY(), (TBufferCoord{lc[1].toInt(), lc[0].toInt()}));
    }
    // One command, one undo step.
    if (ed.Text() != before) {
        // Replacing and inserting must form one step. For the file size, a separate step for
        // deleting the old size would leave the text without it after one undo. Commands that
        // changed nothing are left out, as they have no step to take back.
        ed.Undo();
        QCOMPARE(ed.Text(), before);
    }
}

void tst_HtmlCommands::everyTagOnce()
{
    QSet<int> seen;
    // FindHtmlCommand returns one command for a tag, so of two rows with the same tag one could
    // not be reached through it.
    for (const THtmlCommand &c : HtmlCommands()) {
        if (c.Tag == 0) { // the one row that is not a command of the catalogue
            // The caption is compared exactly, with its "&" and the blank at the end.
            QCOMPARE(QString::fromUtf8(c.Caption), QStringLiteral("&Internal styles "));
            continue;
        }
        QVERIFY2(!seen.contains(c.Tag), qPrintable(QString::number(c.Tag)));
        seen.insert(c.Tag);
        QVERIFY(c.Tag > 1001);
    }
    // Checked for null first, because the next line dereferences the result.
    QVERIFY(FindHtmlCommand(4406));
    QCOMPARE(FindHtmlCommand(4406)->Kind, hkImage);
    QCOMPARE(FindHtmlCommand(4415)->Kind, hkImageMap);
}

void tst_HtmlCommands::tagRanges_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("category");
    // Both ends belong to the range, so 5001 to 5061 stands for 61 commands without a gap.
    QTest::newRow("styles") << 5001 << 5061 << "Styles";
    QTest::newRow("frames") << 4601 << 4609 << "Frames";
    QTest::newRow("forms") << 4301 << 4313 << "Forms";
    QTest::newRow("other") << 4801 << 4812 << "Other";
}

// Every command of a range is there, in its category and on a tool-bar page or in a menu.
void tst_HtmlCommands::tagRanges()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QString, category);
    // A missing tag inside a range is an error, apart from the two skipped below. For 4801 to 4812
    // this leaves ten commands to check.
    for (int tag = first; tag <= last; ++tag) {
        if (tag == 4806 || tag == 4807) // the conversions' script helpers
            continue;
        const THtmlCommand *c = FindHtmlCommand(tag);
        QVERIFY2(c, qPrintable(QString::number(tag)));
        QCOMPARE(QString::fromUtf8(c->Category), category);
        // A command has to be reachable from at least one place. Menu is read through its first
        // character, so a command without a menu needs an empty string there, not null.
        QVERIFY2(!c->Places.isEmpty() || *c->Menu, qPrintable(QString::number(tag)));
    }
}

void tst_HtmlCommands::fileHash_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("inserted");
    // An empty file is valid input with a digest of its own and must not be mistaken for a file
    // that could not be read.
    QTest::newRow("md5 of an empty file is the hash of zero bytes")
        << 4808 << QByteArray() << "MD5: d41d8cd98f00b204e9800998ecf8427e";
    // "abc" is a common test message with known digests. The inserted text is the label, a colon,
    // a blank and the digest in lower-case hex.
    QTest::newRow("md5 of abc") << 4808 << QByteArray("abc") << "MD5: 900150983cd24fb0d6963f7d28e17f72";
    QTest::newRow("sha1 of abc") << 4809 << QByteArray("abc") << "SHA1: a9993e364706816aba3e25717850c26c9cd0d89d";
    QTest::newRow("sha256 of abc")
        << 4810 << QByteArray("abc")
        << "SHA256: ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
}

void tst_HtmlCommands::fileHash()
{
    QFETCH(int, tag);
    QFETCH(QByteArray, content);
    QFETCH(QString, inserted);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The name holds blanks, a comma, a percent sign and a bar, and must come through the dialog
    // and the command unchanged. It is handed over as a list entry, not through split.
    const QString name = dir.filePath(QStringLiteral("a file, 100% | done.bin"));
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    // Closing writes out the buffered bytes, so the command reads the whole content.
    f.close();

    TSynEdit ed;
    InsertMarks::Load(ed, QStringLiteral("x |y"));
    TScriptedInsertDialogs dialogs;
    dialogs.Answers = {name};
    THtmlDocState state;
    // Only the folder of this path matters, and the file itself is never created. It takes
    // precedence over the document folder "/doc/", as the recorded question below shows.
    state.LastSizeFile = dir.filePath(QStringLiteral("old.txt"));
    QVERIFY(ExecuteHtmlCommand(*FindHtmlCommand(tag), ed, ftHtml, QStringLiteral("/doc/"), dialogs, QString(), &state));
    // The hash goes in at the caret, which ends up behind it and before the "y".
    QCOMPARE(InsertMarks::Show(ed), QStringLiteral("x ") + inserted + QStringLiteral("|y"));
    QCOMPARE(dialogs.Asked, QStringList{QStringLiteral("open|Select file|") + dir.path() + QStringLiteral("|all|*.*")});
    // The chosen file replaces "old.txt" in the state, so the next file dialog can start from its
    // folder.
    QCOMPARE(state.LastSizeFile, name);
}

void tst_HtmlCommands::hashOfAFileThatCannotBeRead_data()
{
    QTest::addColumn<bool>("folder");
    // Modes do not stop root, which runs the tests: a folder cannot be read as a file by anyone.
    QTest::newRow("a folder") << true;
    // Nothing is created for this row, so the name points nowhere.
    QTest::newRow("a file that is not there") << false;
}

void tst_HtmlCommands::hashOfAFileThatCannotBeRead()
{
    QFETCH(bool, folder);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("sub"));
    // The same name "sub" serves both rows: as a folder that exists or as a path without anything
    // behind it.
    if (folder)
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    TSynEdit ed;
    InsertMarks::Load(ed, QStringLiteral("x |y"));
    TScriptedInsertDialogs dialogs;
    dialogs.Answers = {name};
    // The failure has to show in the return value and must leave text and caret alone; neither a
    // label nor half a result may be inserted.
    QVERIFY(!ExecuteHtmlCommand(*FindHtmlCommand(4810), ed, ftHtml, dir.path(), dialogs));
    QCOMPARE(InsertMarks::Show(ed), QStringLiteral("x |y"));
    // The first entry is the question for the file, the second the error message. The message
    // takes no scripted answer, so one answer is enough for both.
    QCOMPARE(dialogs.Asked.size(), 2);
    const QString error = dialogs.Asked.at(1);
    // The user must be able to see which file failed, so the message has to contain its full path.
    QVERIFY2(error.startsWith(QLatin1String("error|")) && error.contains(name), qPrintable(error));
}

void tst_HtmlCommands::monthInTheDocumentLanguage()
{
    // Index 0 is January, while QDate counts months from 1, hence the "- 1" below. The names are
    // UTF-8 because of "März".
    static const char *const german[] = {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli",
                                         "August", "September", "Oktober", "November", "Dezember"};
    const int month = QDate::currentDate().month();
    TSynEdit ed;
    TScriptedInsertDialogs dialogs;
    THtmlDocState state;
    // The language of the month comes from the state and not from the system, so the test gives
    // the same result on any machine.
    state.Locale = QLocale(QLocale::German, QLocale::Germany);
    ExecuteHtmlCommand(*FindHtmlCommand(4811), ed, ftHtml, QString(), dialogs, QString(), &state);
    // With the month read before and after the command, either name is accepted. A run that starts
    // in the last second of 31 January may give "Januar" or "Februar".
    const int after = QDate::currentDate().month(); // midnight at a month's end
    const QString text = ed.Text();
    QVERIFY2(text == QString::fromUtf8(german[month - 1]) || text == QString::fromUtf8(german[after - 1]),
             qPrintable(text));
}

void tst_HtmlCommands::yearOfToday()
{
    TSynEdit ed;
    TScriptedInsertDialogs dialogs;
    const int year = QDate::currentDate().year();
    // No state is passed here, so the command has to work without one from the caller.
    ExecuteHtmlCommand(*FindHtmlCommand(4812), ed, ftHtml, QString(), dialogs);
    QCOMPARE(ed.Text(), QString::number(year));
}

void tst_HtmlCommands::dateFormatAndSizeChoicesComeBack()
{
    TSynEdit ed;
    TScriptedInsertDialogs dialogs;
    THtmlDocState state;
    // A start value that differs from the answer shows both directions: the dialog is opened with
    // 5, and the choice 2 is written back.
    state.DateFormat = 5;
    // The date answer holds the format number and the finished text. The size answer holds the
    // text and two switches, both turned off here although the dialog is asked with both on.
    dialogs.Answers = {QStringLiteral("2^1.5.24"), QStringLiteral("/d/a.bin"), QStringLiteral("1.5 KiB^0^0")};
    QVERIFY(ExecuteHtmlCommand(*FindHtmlCommand(4802), ed, ftHtml, QStringLiteral("/doc/"), dialogs, QString(), &state));
    QCOMPARE(state.DateFormat, 2);
    QVERIFY(ExecuteHtmlCommand(*FindHtmlCommand(4801), ed, ftHtml, QStringLiteral("/doc/"), dialogs, QString(), &state));
    // The two insertions follow each other directly, "1.5.24" and then "1.5 KiB". The digits of
    // the date have no unit, so the size command does not take them for an old size to be
    // replaced.
    QCOMPARE(ed.Text(), QStringLiteral("1.5.241.5 KiB"));
    // The state has no last size file yet, so the file dialog starts in the document folder
    // "/doc/".
    QCOMPARE(dialogs.Asked, (QStringList{QStringLiteral("date|5"), QStringLiteral("open|Select file|/doc/|all|*.*"),
                                         QStringLiteral("size|a.bin|1|1")}));
    QVERIFY(!state.FileSzDec);
    QVERIFY(!state.DecComma);
    QCOMPARE(state.LastSizeFile, QStringLiteral("/d/a.bin"));
}

// The start of the file dialog is chosen in steps: the file linked last if it exists, otherwise
// the folder of the last size file.
void tst_HtmlCommands::fileSizeStartsAtTheLinkedFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("site/img")));
    // The file has to be there, since only an existing link counts, but it may be empty because
    // its size is never asked for in this test.
    QFile f(dir.filePath(QStringLiteral("site/img/a b.png")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    const QString textPath = dir.filePath(QStringLiteral("site")) + QLatin1Char('/');

    TSynEdit ed;
    TScriptedInsertDialogs dialogs;
    THtmlDocState state;
    // The link is relative and is resolved against textPath, which gives "site/img/a b.png" inside
    // the temporary folder.
    state.LastLocalFile = QStringLiteral("img/a b.png");
    state.LastSizeFile = dir.filePath(QStringLiteral("x/old.txt"));
    // No answers are prepared, so the run ends at the file dialog and LastSizeFile keeps its value
    // for the second run.
    ExecuteHtmlCommand(*FindHtmlCommand(4801), ed, ftHtml, textPath, dialogs, QString(), &state);
    // A linked file that is gone: the folder of the last size file.
    state.LastLocalFile = QStringLiteral("img/gone.png");
    ExecuteHtmlCommand(*FindHtmlCommand(4801), ed, ftHtml, textPath, dialogs, QString(), &state);
    // Both runs share one dialogs object, so the questions add up in order. The first names the
    // linked file itself, the second only the folder "x", which does not exist on disk and is
    // passed on all the same.
    QCOMPARE(dialogs.Asked,
             (QStringList{QStringLiteral("open|Select file|") + dir.filePath(QStringLiteral("site/img/a b.png"))
                              + QStringLiteral("|all|*.*"),
                          QStringLiteral("open|Select file|") + dir.filePath(QStringLiteral("x")) + QStringLiteral("|all|*.*")}));
}

void tst_HtmlCommands::colorText_data()
{
    QTest::addColumn<quint32>("color");
    QTest::addColumn<QString>("text");
    // The number holds red in its lowest byte, while the text starts with red. 0xFF0000 is
    // therefore blue, "0000FF".
    QTest::newRow("blue") << quint32(0xFF0000) << QStringLiteral("0000FF");
    // From the lowest byte up, 0x0080FF holds red FF, green 80 and blue 00, which is written
    // "FF8000".
    QTest::newRow("orange") << quint32(0x0080FF) << QStringLiteral("FF8000");
    QTest::newRow("black") << quint32(0) << QStringLiteral("000000");
}

// Both directions are checked with the same pair, so a colour taken from the text and inserted
// again stays the same.
void tst_HtmlCommands::colorText()
{
    QFETCH(quint32, color);
    QFETCH(QString, text);
    QCOMPARE(InsertUtils::ColorToText(color), text);
    QCOMPARE(InsertUtils::TextToColor(text), color);
    // Text that is too short or not hexadecimal raises no error. Read in pairs, "zz" gives red 0,
    // "80" gives green 0x80 and the missing blue counts as 0, together 0x008000.
    QCOMPARE(InsertUtils::TextToColor(QStringLiteral("zz80")), quint32(0x8000));
}

QTEST_MAIN(tst_HtmlCommands)
#include "tst_HtmlCommands.moc"
