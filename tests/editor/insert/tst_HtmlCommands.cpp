#include "support/InsertTestSupport.h"

#include "editor/InsertUtils.h"
#include "editor/insert/HtmlCommands.h"
#include "platform/SynEdit.h"

#include <QtTest>

namespace {
struct Row {
    const char *name;
    int tag;
    TFileTypes type;
    const char *before;
    const char *answers; // ";"-separated
    const char *after;
    const char *asked;   // ";"-separated, "" = not checked
};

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
     "<table>\n  <tr>\n    <td>|</td>\n  </tr>\n</table>\n", "Table|Number of rows:|Number of columns:|2,2"},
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
    {"new line", 4951, ftHtml, "a|b", "", "a<br>\n|b", ""},
};

QStringList split(const char *s)
{
    const QString t = QString::fromUtf8(s);
    return t.isEmpty() ? QStringList() : t.split(QLatin1Char(';'));
}
} // namespace

class tst_HtmlCommands : public QObject
{
    Q_OBJECT
private slots:
    void command_data();
    void command();
    void everyTagOnce();
    void colorText_data();
    void colorText();
};

void tst_HtmlCommands::command_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < int(std::size(kRows)); ++i)
        QTest::newRow(kRows[i].name) << i;
}

void tst_HtmlCommands::command()
{
    QFETCH(int, row);
    const Row &r = kRows[row];
    TSynEdit ed;
    ed.SetTabWidth(2);
    ed.SetOptions(ed.Options() | eoAutoIndent);
    InsertMarks::Load(ed, QString::fromUtf8(r.before));
    ed.SetEolStyle(eolLf);
    TScriptedInsertDialogs dialogs;
    dialogs.Answers = split(r.answers);
    const THtmlCommand *cmd = FindHtmlCommand(r.tag);
    QVERIFY2(cmd, "command missing from the table");
    ExecuteHtmlCommand(*cmd, ed, r.type, QStringLiteral("/tmp"), dialogs);
    QCOMPARE(InsertMarks::Show(ed), QString::fromUtf8(r.after));
    if (*r.asked)
        QCOMPARE(dialogs.Asked, split(r.asked));
    QVERIFY2(dialogs.Answers.isEmpty(), "not every answer was asked for");
}

void tst_HtmlCommands::everyTagOnce()
{
    QSet<int> seen;
    for (const THtmlCommand &c : HtmlCommands()) {
        QVERIFY2(!seen.contains(c.Tag), qPrintable(QString::number(c.Tag)));
        seen.insert(c.Tag);
        QVERIFY(c.Tag > 1001);
    }
    QVERIFY(!FindHtmlCommand(4406)); // the image command comes with its dialog
}

void tst_HtmlCommands::colorText_data()
{
    QTest::addColumn<quint32>("color");
    QTest::addColumn<QString>("text");
    QTest::newRow("blue") << quint32(0xFF0000) << QStringLiteral("0000FF");
    QTest::newRow("orange") << quint32(0x0080FF) << QStringLiteral("FF8000");
    QTest::newRow("black") << quint32(0) << QStringLiteral("000000");
}

void tst_HtmlCommands::colorText()
{
    QFETCH(quint32, color);
    QFETCH(QString, text);
    QCOMPARE(InsertUtils::ColorToText(color), text);
    QCOMPARE(InsertUtils::TextToColor(text), color);
    QCOMPARE(InsertUtils::TextToColor(QStringLiteral("zz80")), quint32(0x8000));
}

QTEST_MAIN(tst_HtmlCommands)
#include "tst_HtmlCommands.moc"
