/*
 * Holds the table of the HTML and CSS insert commands and turns a chosen command into an edit of
 * the document. HtmlCommands joins the command rows with their tool-bar places on first use;
 * ExecuteHtmlCommand then branches on the kind of a command, puts its questions through
 * THtmlCommandDialogs and inserts the filled-in pattern at the caret or around the selection.
 * Choices worth keeping between calls travel in THtmlDocState. The three Edit functions rework a
 * tag that is already in the text: they take a TTagMark, and they reset it whatever the outcome,
 * so a mark serves for one edit.
 */
#include "editor/insert/HtmlCommands.h"

#include "editor/AnchorReader.h"
#include "editor/InsertUtils.h"
#include "editor/insert/ConvertActions.h"
#include "editor/insert/ImageDlg.h"
#include "editor/insert/ImgMapEdit.h"
#include "editor/insert/URLDialog.h"
#include "foundation/CBFunctions.h"
#include "editor/insert/DateDlg.h"
#include "foundation/GnuGetText.h"
#include "foundation/Hashes.h"
#include "foundation/PathUtils.h"
#include "platform/SynEdit.h"

#include <QDate>
#include <QFileInfo>

namespace {

// The anchors of the document as the editor holds it.
bool ReadAnchors(const TSynEdit &ed, TAnchorList &anchors) { return ReadAnchorsInText(ed.Text(), anchors); }

// A shortcut is one 16-bit number, the modifier flags joined with the code of the key. The letters
// are given as capitals: ctrl('L') is scCtrl with 0x4C.
constexpr quint16 ctrl(char k) { return quint16(scCtrl | quint16(k)); }
constexpr quint16 shiftCtrl(char k) { return quint16(scShift | scCtrl | quint16(k)); }
constexpr quint16 alt(char k) { return quint16(scAlt | quint16(k)); }

// Colours as $00BBGGRR.
constexpr int clBlack = 0x000000, clWhite = 0xFFFFFF, clBlue = 0xFF0000, clPurple = 0xFF00FF,
              clRed = 0x0000FF;

// File filters and lists of more than one command; "+" joins texts translated one by one.
constexpr char kImages[] = "GIF|*.gif|JPEG|*.jpg|PNG|*.png";
// The literals run together to "HTML document+|*.htm;*.html|+all+|*.*". prompt() cuts this at the
// plus signs and translates the pieces, which leaves "HTML document|*.htm;*.html|all|*.*" as the
// filter in English.
constexpr char kHtmlFiles[] = N_("HTML document") "+|*.htm;*.html|+" N_("all") "+|*.*";
// The choices of the border style commands for the four sides and for the whole frame, 5032, 5035,
// 5038, 5041 and 5045.
constexpr char kBorderStyles[] = "none,hidden,dotted,dashed,solid,double,groove,ridge,inset,outset";

// Arg1 to Arg3 and Num change their meaning with the kind. The wrapping kinds take the open and
// the close tag in Arg1 and Arg2. The asking kinds take the pattern whose %s receives the answer
// in Arg1, the prompt in Arg2 and the start value in Arg3. For hkInsert Num moves the caret back
// from the end of the text, for hkColorAttr it is the start colour. Ctrl+L stands at 4403 and
// again at 4503, so the order of the rows matters. The row with tag 0 is a normal command that the
// layout finds by that 0.
const QList<THtmlCommand> kCommands = {
    // Global
    {4401, N_("Html &head"), 0, "Global", "&Global", hkWrapBlock, "<head>", "</head>"},
    {4402, N_("&Title"), 0, "Global", "&Global", hkWrapInline, "<title>", "</title>"},
    {4403, N_("&Link"), ctrl('L'), "Global", "&Global", hkLink, "", "", "", 0, N_("Insert reference")},
    {4404, N_("&Paragraph"), ctrl('P'), "Global", "&Global", hkWrapInline, "<p>", "</p>"},
    {4405, N_("&uncoded mail address"), 0, "Global", "&Global", hkMail},
    {4407, N_("&Anchor"), shiftCtrl('T'), "Global", "&Global", hkAnchor},
    {4408, N_("&Goto"), shiftCtrl('G'), "Global", "&Global", hkGoto},
    {4409, N_("Hor. &line"), shiftCtrl('H'), "Global", "&Global", hkInsertBreak, "<hr>"},
    {4410, N_("Fix &space"), quint16(scCtrl | VK::Space), "Global", "&Global", hkInsert, "&nbsp;"},
    {4411, N_("&Comment"), shiftCtrl('K'), "Global", "&Global", hkComment},
    {4412, N_("Text&region"), 0, "Global", "&Global", hkWrapBlock, "<div>", "</div>"},
    {4414, N_("&Body"), 0, "Global", "&Global", hkWrapBlock, "<body>", "</body>"},
    {4417, N_("&Citation"), 0, "Global", "&Global", hkWrapBlock, "<blockquote>", "</blockquote>"},
    {4418, N_("&Inline container"), 0, "Global", "&Global", hkWrapInline, "<span>", "</span>"},
    // Encoded mail address
    {4416, N_("&Encoded mail address"), 0, "Global", "&Global", hkEncodedMail},
    // Wrapping
    {4951, N_("New &line"), ctrl('N'), "Wrapping", "&Global", hkInsertBreak, "<br>"},
    {4952, N_("&No line break"), 0, "Wrapping", "&Global", hkWrapInline, "<nobr>", "</nobr>"},
    {4953, N_("&Soft hyphen"), 0, "Wrapping", "&Global", hkInsert, "&shy;"},
    {4954, N_("End of &text wrapping"), 0, "Wrapping", "&Global", hkInsertBreak, "<br clear=\"all\">"},
    // Dimensions
    {4001, N_("&Height"), 0, "Dimensions", "Ali&gnment", hkAskSize, " height=\"%s\"", N_("Height:"), "30"},
    {4002, N_("&Width"), 0, "Dimensions", "Ali&gnment", hkAskSize, " width=\"%s\"", N_("Width:"), "100%"},
    // Alignment
    {4100, N_("&Left"), 0, "Alignment", "Ali&gnment", hkInsert, " align=\"left\""},
    {4101, N_("&Centered"), 0, "Alignment", "Ali&gnment", hkInsert, " align=\"center\""},
    {4102, N_("&right"), 0, "Alignment", "Ali&gnment", hkInsert, " align=\"right\""},
    {4103, N_("&Top"), 0, "Alignment", "Ali&gnment", hkInsert, " valign=\"top\""},
    {4104, N_("&Middle"), 0, "Alignment", "Ali&gnment", hkInsert, " valign=\"middle\""},
    {4105, N_("&Bottom"), 0, "Alignment", "Ali&gnment", hkInsert, " valign=\"bottom\""},
    {4106, N_("&Justify"), 0, "Alignment", "Ali&gnment", hkInsert, " align=\"justify\""},
    {4107, N_("at &character"), 0, "Alignment", "Ali&gnment", hkInsert, " align=\"char\" char=\"\"", "", "", -1},
    {4108, N_("at &base line"), 0, "Alignment", "Ali&gnment", hkInsert, " valign=\"baseline\""},
    // Colors
    {4201, N_("&Text color"), 0, "Colors", "&Global", hkColorAttr, " text=\"#%s\"", "", "", clBlack},
    {4202, N_("Background &color"), 0, "Colors", "&Global", hkColorAttr, " bgcolor=\"#%s\"", "", "", clWhite},
    {4203, N_("Color of &links"), 0, "Colors", "&Global", hkColorAttr, " link=\"#%s\"", "", "", clBlue},
    {4204, N_("Color of &visited links"), 0, "Colors", "&Global", hkColorAttr, " vlink=\"#%s\"", "", "", clPurple},
    {4205, N_("Color of &active links"), 0, "Colors", "&Global", hkColorAttr, " alink=\"#%s\"", "", "", clRed},
    {4206, N_("&Color"), 0, "Colors", "&Global", hkColorValue, "", N_("Select color")},
    {4207, N_("Background &image"), 0, "Colors", "&Global", hkBackgroundImage, "GIF|*.gif|JPEG|*.jpg|PNG|*.png",
     N_("Background image")},
    // Lists
    {4501, N_("&Symbolic"), 0, "Lists", "&Lists", hkWrapBlock, "<ul>", "</ul>"},
    {4502, N_("&Numbered"), 0, "Lists", "&Lists", hkWrapBlock, "<ol>", "</ol>"},
    {4503, N_("&Item"), ctrl('L'), "Lists", "&Lists", hkWrapInline, "<li>", "</li>"},
    {4504, N_("&Definition"), 0, "Lists", "&Lists", hkWrapBlock, "<dl>", "</dl>"},
    {4505, N_("&Title"), 0, "Lists", "&Lists", hkWrapInline, "<dt>", "</dt>"},
    {4506, N_("&Description"), 0, "Lists", "&Lists", hkWrapInline, "<dd>", "</dd>"},
    {4507, N_("&Disc"), 0, "Lists", "&Lists", hkInsert, " type=\"disc\""},
    {4508, N_("&Square"), 0, "Lists", "&Lists", hkInsert, " type=\"square\""},
    {4509, N_("&Circle"), 0, "Lists", "&Lists", hkInsert, " type=\"circle\""},
    {4510, N_("&Start value"), 0, "Lists", "&Lists", hkAskNumber, " start=\"%s\"", N_("Start value"), "1"},
    {4511, N_("&A,B,C"), 0, "Lists", "&Lists", hkInsert, " type=\"A\""},
    {4512, N_("a,&b,c"), 0, "Lists", "&Lists", hkInsert, " type=\"a\""},
    {4513, N_("&I,II,III"), 0, "Lists", "&Lists", hkInsert, " type=\"I\""},
    {4514, N_("i,&ii,iii"), 0, "Lists", "&Lists", hkInsert, " type=\"i\""},
    {4515, N_("&Details"), 0, "Lists", "&Lists", hkWrapInline, "<details>", "</details>"},
    {4516, N_("S&ummary"), 0, "Lists", "&Lists", hkWrapInline, "<summary>", "</summary>"},
    // Fonts
    {4701, N_("Size &1"), alt('1'), "Fonts", "&Font", hkWrapInline, "<h1>", "</h1>"},
    {4702, N_("Size &2"), alt('2'), "Fonts", "&Font", hkWrapInline, "<h2>", "</h2>"},
    {4703, N_("Size &3"), alt('3'), "Fonts", "&Font", hkWrapInline, "<h3>", "</h3>"},
    {4704, N_("Size &4"), alt('4'), "Fonts", "&Font", hkWrapInline, "<h4>", "</h4>"},
    {4705, N_("Size &5"), alt('5'), "Fonts", "&Font", hkWrapInline, "<h5>", "</h5>"},
    {4706, N_("Size &6"), alt('6'), "Fonts", "&Font", hkWrapInline, "<h6>", "</h6>"},
    {4707, N_("Align &left"), 0, "Fonts", "&Font", hkWrapBlock, "<div align=\"left\">", "</div>"},
    {4708, N_("&Centered"), 0, "Fonts", "&Font", hkWrapBlock, "<div align=\"center\">", "</div>"},
    {4709, N_("Align &right"), 0, "Fonts", "&Font", hkWrapBlock, "<div align=\"right\">", "</div>"},
    {4710, N_("&Big"), 0, "Fonts", "&Font", hkWrapInline, "<big>", "</big>"},
    {4711, N_("&Small"), 0, "Fonts", "&Font", hkWrapInline, "<small>", "</small>"},
    {4712, N_("B&old"), ctrl('B'), "Fonts", "&Font", hkWrapInline, "<b>", "</b>"},
    {4713, N_("&Italic"), ctrl('I'), "Fonts", "&Font", hkWrapInline, "<i>", "</i>"},
    {4714, N_("&Underlined"), ctrl('U'), "Fonts", "&Font", hkWrapInline, "<u>", "</u>"},
    {4715, N_("&Preformatted"), shiftCtrl('P'), "Fonts", "&Font", hkWrapBlock, "<pre>", "</pre>"},
    {4716, N_("&Typewriter"), 0, "Fonts", "&Font", hkWrapInline, "<tt>", "</tt>"},
    {4717, N_("&Striked"), 0, "Fonts", "&Font", hkWrapInline, "<strike>", "</strike>"},
    {4718, N_("&Subscript"), ctrl('J'), "Fonts", "&Font", hkWrapInline, "<sub>", "</sub>"},
    {4719, N_("&Superscript"), ctrl('H'), "Fonts", "&Font", hkWrapInline, "<sup>", "</sup>"},
    {4720, N_("&Strong"), 0, "Fonts", "&Font", hkWrapInline, "<strong>", "</strong>"},
    {4721, N_("&Emphasized"), 0, "Fonts", "&Font", hkWrapInline, "<em>", "</em>"},
    {4722, N_("&Color"), 0, "Fonts", "&Font", hkColorAttr, " style=\"color:#%s;\"", N_("Font color"), "", clBlack},
    // Tables
    {4901, N_("&Template"), 0, "Tables", "&Tables", hkTableTemplate},
    {4902, N_("&Row"), 0, "Tables", "&Tables", hkWrapInline, "<tr>", "</tr>"},
    {4903, N_("&Title"), 0, "Tables", "&Tables", hkWrapInline, "<th>", "</th>"},
    {4904, N_("&Data"), shiftCtrl('F'), "Tables", "&Tables", hkWrapInline, "<td>", "</td>"},
    {4905, N_("Column definition"), 0, "Tables", "&Tables", hkWrapBlock, "<colgroup>", "</colgroup>"},
    {4906, N_("Column width"), 0, "Tables", "&Tables", hkAskSize, "<col width=\"%s\">", N_("Row width"), "20%"},
    {4907, N_("&Margin width"), 0, "Tables", "&Tables", hkAskNumber, " border=\"%s\"", N_("Width of border lines"), "1"},
    {4908, N_("&Rows"), 0, "Tables", "&Tables", hkAskNumber, " rowspan=\"%s\"", N_("Number of rows:"), "2"},
    {4909, N_("&Columns"), 0, "Tables", "&Tables", hkAskNumber, " colspan=\"%s\"", N_("Number of columns:"), "2"},
    {4910, N_("&outside"), 0, "Tables", "&Tables", hkAskSize, " cellspacing=\"%s\"", N_("Cell spacing (outside)"), "2"},
    {4911, N_("&inside"), 0, "Tables", "&Tables", hkAskSize, " cellpadding=\"%s\"", N_("Cell pading (inside)"), "2"},
    {4912, N_("&Structure"), 0, "Tables", "&Tables", hkWrapBlock, "<table>", "</table>"},

    // Styles. Hints name the property: many captions repeat under other drop-downs.
    {5003, N_("External &style sheet"), 0, "Styles", "", hkCssLink,
     "<link rel=stylesheet type=\"text/css\" href=\"%s\">", N_("Include central style sheets"),
     N_("Central style sheet") "+|*.css|+" N_("all") "+|*.*"},
    {0, N_("&Internal styles "), 0, "Styles", "", hkLines,
     "%indent%<style type=\"text/css\">\n%indent%%tab%<!--\n\n%indent%%tab%-->\n%indent%</style>"},
    {5004, N_("Style &attributes"), 0, "Styles", "", hkInsert, " style=\"\"", "", "", -1},
    {5005, N_("&Font"), 0, "Styles", "", hkInsert, "font-family:;", "", "", -1, "font-family"},
    {5006, N_("&Style"), 0, "Styles", "", hkStyle, "font-style:%s;", N_("Font style"), "italic,oblique,normal", 0,
     "font-style"},
    {5007, N_("&Variant"), 0, "Styles", "", hkStyle, "font-variant:%s;", N_("Font variant"), "small-caps,normal", 0,
     "font-variant"},
    {5008, N_("&Size"), 0, "Styles", "", hkAskSize, "font-size:%s;", N_("Font size"), "1.0em", 0, "font-size"},
    {5009, N_("&Weight"), 0, "Styles", "", hkStyle, "font-weight:%s;", N_("Font weight"),
     "bold,bolder,lighter,normal", 0, "font-weight"},
    {5010, N_("&Stretch"), 0, "Styles", "", hkStyle, "font-stretch:%s;", N_("Font stretch"),
     "wider,narrower,condensed,semi-condensed,extra-condensed,ultra-condensed,expanded,semi-expanded,"
     "extra-expanded,ultra-expanded,normal", 0, "font-stretch"},
    {5011, N_("&Basic"), 0, "Styles", "", hkInsert, "font: ", "", "", 0, "font"},
    {5012, N_("&Word spacing"), 0, "Styles", "", hkAskSize, "word-spacing:%s;", N_("Word spacing"), "1.0em", 0,
     "word-spacing"},
    {5013, N_("&Letter spacing"), 0, "Styles", "", hkAskSize, "letter-spacing:%s;", N_("Letter spacing"), "0.2em",
     0, "letter-spacing"},
    {5014, N_("&Decoration"), 0, "Styles", "", hkStyle, "text-decoration:%s;", N_("Text decoration"),
     "underline,overline,line-through,blink,none", 0, "text-decoration"},
    {5015, N_("&Transform"), 0, "Styles", "", hkStyle, "text-transform:%s;", N_("Text transform"),
     "capitalize,uppercase,lowercase,none", 0, "text-transform"},
    {5016, N_("&Color"), 0, "Styles", "", hkCssColor, "color:#%s;", N_("Font color"), "", 0, "color"},
    {5017, N_("S&hadow"), 0, "Styles", "", hkInsert, "text-shadow: ", "", "", 0, "text-shadow"},
    {5018, N_("&Indent"), 0, "Styles", "", hkAskSize, "text-indent:%s;", N_("Indention:"), "1.0em", 0,
     "text-indent"},
    {5019, N_("&Line height"), 0, "Styles", "", hkAskSize, "line-height:%s;", N_("Line height:"), "1.2em", 0,
     "line-height"},
    {5020, N_("&Vert. alignment"), 0, "Styles", "", hkStyle, "vertical-align:%s;", N_("Vert. alignment:"),
     "top,middle,bottom,baseline,sub,super,text-top,text-bottom", 0, "vertical-align"},
    {5021, N_("&Hor. alignment"), 0, "Styles", "", hkStyle, "text-align:%s;", N_("Hor. alignment:"),
     "left,center,right,justify", 0, "text-align"},
    {5022, N_("&Text wrap"), 0, "Styles", "", hkStyle, "white-space:%s;", N_("Text wrapping"), "normal,pre,nowrap",
     0, "white-space"},
    {5001, N_("&all distances"), 0, "Styles", "", hkInsert, "margin:;", "", "", -1, "margin"},
    {5023, N_("Distance at &top"), 0, "Styles", "", hkAskSize, "margin-top:%s;",
     N_("Margin (outside):") "+" N_("at top:"), "10px", 0, "margin-top"},
    {5024, N_("Distance at &bottom"), 0, "Styles", "", hkAskSize, "margin-bottom:%s;",
     N_("Margin (outside):") "+" N_("at bottom:"), "10px", 0, "margin-bottom"},
    {5002, N_("Distance at &left"), 0, "Styles", "", hkAskSize, "margin-left:%s;",
     N_("Margin (outside):") "+" N_("at left:"), "10px", 0, "margin-left"},
    {5025, N_("Distance at &right"), 0, "Styles", "", hkAskSize, "margin-right:%s;",
     N_("Margin (outside):") "+" N_("at right:"), "10px", 0, "margin-right"},
    {5030, N_("&All distances"), 0, "Styles", "", hkInsert, "padding:;", "", "", -1, "padding"},
    {5026, N_("Distance at &top"), 0, "Styles", "", hkAskSize, "padding-top:%s;",
     N_("Margin (inside):") "+" N_("at top:"), "5px", 0, "padding-top"},
    {5027, N_("Distance at &bottom"), 0, "Styles", "", hkAskSize, "padding-bottom:%s;",
     N_("Margin (inside):") "+" N_("at bottom:"), "5px", 0, "padding-bottom"},
    {5028, N_("Distance at &left"), 0, "Styles", "", hkAskSize, "padding-left:%s;",
     N_("Margin (inside):") "+" N_("at left:"), "5px", 0, "padding-left"},
    {5029, N_("Distance at &right"), 0, "Styles", "", hkAskSize, "padding-right:%s;",
     N_("Margin (inside):") "+" N_("at right:"), "5px", 0, "padding-right"},
    {5031, N_("&Top"), 0, "Styles", "", hkAskSize, "border-top-width:%s;", N_("Frame width ") "+" N_("at top:"),
     "2px", 0, "border-top-width"},
    {5032, N_("&Top"), 0, "Styles", "", hkStyle, "border-top-style:%s;", N_("Frame style ") "+" N_("at top:"),
     kBorderStyles, 0, "border-top-style"},
    {5033, N_("&Top"), 0, "Styles", "", hkCssColor, "border-top-color:#%s;", N_("Frame color ") "+" N_("at top:"),
     "", 0, "border-top-color"},
    {5034, N_("&bottom"), 0, "Styles", "", hkAskSize, "border-bottom-width:%s;",
     N_("Frame width ") "+" N_("at bottom:"), "2px", 0, "border-bottom-width"},
    {5035, N_("&Bottom"), 0, "Styles", "", hkStyle, "border-bottom-style:%s;",
     N_("Frame style ") "+" N_("at bottom:"), kBorderStyles, 0, "border-bottom-style"},
    {5036, N_("&Bottom"), 0, "Styles", "", hkCssColor, "border-bottom-color:#%s;",
     N_("Frame color ") "+" N_("at bottom:"), "", 0, "border-bottom-color"},
    {5037, N_("&Left"), 0, "Styles", "", hkAskSize, "border-left-width:%s;", N_("Frame width ") "+" N_("at left:"),
     "2px", 0, "border-left-width"},
    {5038, N_("&Left"), 0, "Styles", "", hkStyle, "border-left-style:%s;", N_("Frame style ") "+" N_("at left:"),
     kBorderStyles, 0, "border-left-style"},
    {5039, N_("&Left"), 0, "Styles", "", hkCssColor, "border-left-color:#%s;",
     N_("Frame color ") "+" N_("at left:"), "", 0, "border-left-color"},
    {5040, N_("&Right"), 0, "Styles", "", hkAskSize, "border-right-width:%s;",
     N_("Frame width ") "+" N_("at right:"), "2px", 0, "border-right-width"},
    {5041, N_("&Right"), 0, "Styles", "", hkStyle, "border-right-style:%s;",
     N_("Frame style ") "+" N_("at right:"), kBorderStyles, 0, "border-right-style"},
    {5042, N_("&Right"), 0, "Styles", "", hkCssColor, "border-right-color:#%s;",
     N_("Frame color ") "+" N_("at right:"), "", 0, "border-right-color"},
    {5043, N_("&All sides"), 0, "Styles", "", hkAskSize, "border-width:%s;",
     N_("Frame width ") "+" N_("(all sides)"), "2px", 0, "border-width"},
    {5044, N_("&All sides"), 0, "Styles", "", hkCssColor, "border-color:#%s;",
     N_("Frame color ") "+" N_("(all sides)"), "", 0, "border-color"},
    {5045, N_("&All sides"), 0, "Styles", "", hkStyle, "border-style:%s;", N_("Frame style ") "+" N_("(all sides)"),
     kBorderStyles, 0, "border-style"},
    {5046, N_("&All sides"), 0, "Styles", "", hkInsert, "border:;", "", "", -1, "border"},
    {5047, N_("&Top"), 0, "Styles", "", hkInsert, "border-top:;", "", "", -1, "border-top"},
    {5048, N_("&Bottom"), 0, "Styles", "", hkInsert, "border-bottom:;", "", "", -1, "border-bottom"},
    {5049, N_("&Left"), 0, "Styles", "", hkInsert, "border-left:;", "", "", -1, "border-left"},
    {5050, N_("&Right"), 0, "Styles", "", hkInsert, "border-right:;", "", "", -1, "border-right"},
    {5054, N_("&Global"), 0, "Styles", "", hkInsert, "list-style:;", "", "", -1, "list-style"},
    {5051, N_("&Indent"), 0, "Styles", "", hkStyle, "list-style-position:%s;", N_("List indention:"),
     "inside,outside", 0, "list-style-position"},
    {5052, N_("&Type"), 0, "Styles", "", hkStyle, "list-style-type:%s;", N_("List type:"),
     "decimal,lower-roman,upper-roman,lower-alpha,upper-alpha,disc,circle,square,none", 0, "list-style-type"},
    {5053, N_("&Bullet graphic"), 0, "Styles", "", hkCssLink, "list-style-image:url(%s);", N_("Bullet graphic"),
     kImages, 0, "list-style-image"},
    {5055, N_("&All Properties"), 0, "Styles", "", hkInsert, "background:;", "", "", -1, "background"},
    {5056, N_("&Color"), 0, "Styles", "", hkCssColor, "background-color:#%s;", N_("Background color"), "", 0,
     "background-color"},
    {5061, N_("&Transparent"), 0, "Styles", "", hkInsertCss, "background-color:transparent;", "", "", 0,
     "background-color: transparent"},
    {5057, N_("&Image"), 0, "Styles", "", hkCssLink, "background-image:url(%s);", N_("Background image"), kImages, 0,
     "background-image"},
    {5058, N_("&Repeat"), 0, "Styles", "", hkStyle, "background-repeat:%s;", N_("Repeat effect of background"),
     "repeat,repeat-x,repeat-y,no-repeat", 0, "background-repeat"},
    {5059, N_("Water&mark"), 0, "Styles", "", hkStyle, "background-attachment:%s;", N_("Background watermark"),
     "scroll,fixed", 0, "background-attachment"},
    {5060, N_("&Position"), 0, "Styles", "", hkBackgroundPosition, "background-position:%s;",
     N_("Background position") "+:", "top,bottom,left,right", 0, "background-position", N_("Horizontal:"),
     N_("Vertical:")},

    // Frames
    {4601, N_("&Vertical frameset"), 0, "Frames", "&Frames", hkBlock, "<frameset cols=\"%s\">", N_("Vertical frame"),
     "100,*", 0, "", N_("Width:")},
    {4602, N_("&Horizontal frameset"), 0, "Frames", "&Frames", hkBlock, "<frameset rows=\"%s\">",
     N_("Horizontal frame"), "100,*", 0, "", N_("Height:")},
    {4603, N_("&Frame contents"), 0, "Frames", "&Frames", hkFrameLink, "<frame src=\"%s\" name=\"%s\">",
     N_("Frame contents"), kHtmlFiles, 0, "", N_("Name:")},
    {4604, N_("&Scrollbars"), 0, "Frames", "&Frames", hkStyleAttr, " scrolling=\"%s\"", N_("Scroll bars"), "yes,no"},
    {4605, N_("&fix size"), 0, "Frames", "&Frames", hkInsert, " noresize"},
    {4606, N_("Hor. &distance"), 0, "Frames", "&Frames", hkAskNumber, " marginwidth=\"%s\"",
     N_("Hor. frame spacing:"), "5"},
    {4607, N_("&Vert. distance"), 0, "Frames", "&Frames", hkAskNumber, " marginheight=\"%s\"",
     N_("Vert. frame spacing:"), "5"},
    {4608, N_("&Frame borders"), 0, "Frames", "&Frames", hkAskNumber, " border=\"%s\"", N_("Frame border width:"),
     "2"},
    {4609, N_("&Embedded frame"), 0, "Frames", "&Frames", hkFrameWrap, "<iframe src=\"%s\">", N_("Frame contents"),
     kHtmlFiles},

    // Forms
    {4301, N_("&Form"), 0, "Forms", "", hkBlock, "<form action=\"%s\">", N_("Form"), "", 0, "", N_("Action:")},
    {4302, N_("Text &field"), 0, "Forms", "", hkAskTextBreak, "<input type=\"text\" name=\"%s\">",
     N_("Text input"), "", 0, "", N_("Variable:")},
    {4312, N_("&Password input"), 0, "Forms", "", hkAskTextBreak, "<input type=\"password\" name=\"%s\">",
     N_("Text input"), "", 0, "", N_("Variable:")},
    {4313, N_("Input &area"), 0, "Forms", "", hkTextArea,
     "<textarea name=\"user_eingabe\" rows=\"%d\" cols=\"%d\"></textarea>", N_("Text area"), "2,20", 0, "",
     N_("Lines:"), N_("Rows:")},
    {4303, N_("&Selection list"), 0, "Forms", "", hkBlock, "<select name=\"%s\" size=\"3\">", N_("Selection list"),
     "", 0, "", N_("Name:")},
    {4308, N_("&Group"), 0, "Forms", "", hkBlock, "<optgroup label=\"%s\">", N_("Sub group"), "", 0, "",
     N_("Description:")},
    {4307, N_("&List item"), 0, "Forms", "", hkAskText, "<option label=\"%s\"></option>", N_("List item"), "", -9,
     "", N_("Value:")},
    {4304, N_("&Radio buttons"), 0, "Forms", "", hkTwoTexts, "<input type=\"radio\" name=\"%s\" value=\"%s\">",
     N_("Radio button"), "", 0, "", N_("Group:"), N_("Value:")},
    {4305, N_("&Checkbox"), 0, "Forms", "", hkTwoTexts, "<input type=\"checkbox\" name=\"%s\" value=\"%s\">",
     N_("Checkbox"), "", 0, "", N_("Group:"), N_("Value:")},
    {4306, N_("&Button"), 0, "Forms", "", hkTwoTexts, "<input type=\"button\" name=\"%s\" value=\"%s\">",
     N_("Button"), "", 0, "", N_("Name:"), N_("Value:")},
    {4309, N_("&Length of text field"), 0, "Forms", "", hkAskNumber, " size=\"%s\"", N_("Size of text area:"), "20"},
    {4310, N_("&Max. text length"), 0, "Forms", "", hkAskNumber, " maxlength=\"%s\"",
     N_("Max. length of text input:"), "20"},
    {4311, N_("&Default value"), 0, "Forms", "", hkAskLine, " value=\"%s\"", N_("Text input"), "", 0, "",
     N_("Default value:")},

    // Other
    {4801, N_("File &size"), 0, "Other", "", hkFileSize},
    {4802, N_("Full &Date"), quint16(scCtrl | scAlt | 'D'), "Other", "&Date", hkDate},
    {4811, N_("&Month"), quint16(scCtrl | scAlt | 'O'), "Other", "&Date", hkMonth},
    {4812, N_("&Year"), quint16(scCtrl | scAlt | 'Y'), "Other", "&Date", hkYear},
    {4808, N_("&MD5 hash value"), 0, "Other", "", hkFileHash, "", "", "", 0},
    {4809, N_("SHA&1 hash value"), 0, "Other", "", hkFileHash, "", "", "", 1},
    {4810, N_("SHA&256 hash value"), 0, "Other", "", hkFileHash, "", "", "", 2},
    {4803, N_("Javascript &structure"), 0, "Other", "", hkLines,
     "%indent%<script language=\"JavaScript\" type=\"text/javascript\">\n%indent%%tab%<!--\n\n"
     "%indent%%tab%//-->\n%indent%</script>"},
    {4804, N_("JavaScript &link"), 0, "Other", "", hkInsert, "javascript:('')", "", "", -4},
    {4805, N_("External &Javascript"), 0, "Other", "", hkFileLink,
     "<script language=\"JavaScript\" src=\"%s\"></script>\r\n", N_("Include Javascript"),
     N_("Javascript") "+|*.js|+" N_("all") "+|*.*"},

    // Images
    {4406, N_("Insert &image"), quint16(scCtrl | scAlt | 'I'), "Global", "&Global", hkImage},
    {4415, N_("&Image map"), 0, "Global", "", hkImageMap, "", "", "", 0, "", "", "", {}, "draw-polygon"},
};

// The tool-bar pages: each entry puts a command on a page as a button (with its icon), into a
// drop-down, or into a submenu of a drop-down. A page shows its buttons in this order, then its
// drop-downs in the order of kDropDowns; a drop-down lists its items in this order.
struct TLayoutEntry {
    // The command's tag in kCommands. It may occur in several entries: 4202 sits in a drop-down of
    // the Global page, of the Tables page and of the Attributes page.
    int Tag;
    // Page, then drop-down, then submenu, with the unused ones left empty. The Order is left at
    // its default here and filled in by withPlaces; the last text is a caption that differs from
    // the command's own, as for 4405.
    THtmlToolPlace Place;
    // Given for the entries that are buttons on a page; entries inside a drop-down leave it empty.
    const char *Icon = "";
};

// The drop-down names are the captions of kDropDowns letter for letter, ampersands included, so a
// name changed in one table has to be changed in the other. The image command comes last, which
// puts its button behind the other buttons of the Global page. Command 4415 has no entry here and
// so gets no place.
const TLayoutEntry kLayout[] = {
    // Global
    {4403, {"Global"}, "insert-link"},
    {4404, {"Global"}, "format-justify-left"},
    {4407, {"Global"}, "anchor"},
    {4408, {"Global"}, "go-jump"},
    {4409, {"Global"}, "insert-horizontal-rule"},
    {4951, {"Global"}, "insert-page-break"},
    {4410, {"Global"}, "format-text-symbol"},
    {4411, {"Global"}, "code-context"},
    {4412, {"Global"}, "draw-rectangle"},
    {4417, {"Global"}, "format-text-blockquote"},
    {4418, {"Global"}, "format-text-code"},
    {4401, {"Global", "Html structure"}},
    {4402, {"Global", "Html structure"}},
    {4414, {"Global", "Html structure"}},
    {4202, {"Global", "Html structure"}},
    {4207, {"Global", "Html structure"}},
    {4951, {"Global", "Html structure", "&Wrap lines"}},
    {4952, {"Global", "Html structure", "&Wrap lines"}},
    {4953, {"Global", "Html structure", "&Wrap lines"}},
    {4954, {"Global", "Html structure", "&Wrap lines"}},
    {4405, {"Global", "&Mail address", "", 0, N_("&Plain mail address")}},
    {4416, {"Global", "&Mail address"}},
    // Fonts
    {4712, {"Fonts"}, "format-text-bold"},
    {4713, {"Fonts"}, "format-text-italic"},
    {4714, {"Fonts"}, "format-text-underline"},
    {4717, {"Fonts"}, "format-text-strikethrough"},
    {4718, {"Fonts"}, "format-text-subscript"},
    {4719, {"Fonts"}, "format-text-superscript"},
    {4720, {"Fonts"}, "format-text-bold"},
    {4721, {"Fonts"}, "format-text-italic"},
    {4710, {"Fonts"}, "format-font-size-more"},
    {4711, {"Fonts"}, "format-font-size-less"},
    {4716, {"Fonts"}, "format-text-code"},
    {4715, {"Fonts"}, "code-block"},
    {4707, {"Fonts"}, "format-justify-left"},
    {4708, {"Fonts"}, "format-justify-center"},
    {4709, {"Fonts"}, "format-justify-right"},
    {4722, {"Fonts"}, "format-text-color"},
    {4701, {"Fonts", "Headers"}},
    {4702, {"Fonts", "Headers"}},
    {4703, {"Fonts", "Headers"}},
    {4704, {"Fonts", "Headers"}},
    {4705, {"Fonts", "Headers"}},
    {4706, {"Fonts", "Headers"}},
    // Lists
    {4501, {"Lists"}, "format-list-unordered"},
    {4502, {"Lists"}, "format-list-ordered"},
    {4503, {"Lists"}, "list-add"},
    {4504, {"Lists"}, "view-list-details"},
    {4505, {"Lists"}, "view-list-text"},
    {4506, {"Lists"}, "format-indent-more"},
    {4515, {"Lists"}, "view-list-tree"},
    {4516, {"Lists"}, "format-add-node"},
    {4507, {"Lists", "List properties"}},
    {4508, {"Lists", "List properties"}},
    {4509, {"Lists", "List properties"}},
    {4511, {"Lists", "List properties"}},
    {4512, {"Lists", "List properties"}},
    {4513, {"Lists", "List properties"}},
    {4514, {"Lists", "List properties"}},
    {4510, {"Lists", "List properties"}},
    // Tables
    {4901, {"Tables"}, "insert-table"},
    {4912, {"Tables"}, "object-columns"},
    {4902, {"Tables"}, "edit-table-insert-row-below"},
    {4903, {"Tables"}, "format-text-bold"},
    {4904, {"Tables"}, "edit-table-insert-column-right"},
    {4905, {"Tables"}, "view-list-details"},
    {4906, {"Tables"}, "distribute-horizontal-x"},
    {4100, {"Tables", "Table properties", "Ali&gnment"}},
    {4101, {"Tables", "Table properties", "Ali&gnment"}},
    {4102, {"Tables", "Table properties", "Ali&gnment"}},
    {4106, {"Tables", "Table properties", "Ali&gnment"}},
    {4107, {"Tables", "Table properties", "Ali&gnment"}},
    {4103, {"Tables", "Table properties", "Ali&gnment"}},
    {4104, {"Tables", "Table properties", "Ali&gnment"}},
    {4105, {"Tables", "Table properties", "Ali&gnment"}},
    {4108, {"Tables", "Table properties", "Ali&gnment"}},
    {4002, {"Tables", "Table properties", "Size"}},
    {4001, {"Tables", "Table properties", "Size"}},
    {4908, {"Tables", "Table properties"}},
    {4909, {"Tables", "Table properties"}},
    {4910, {"Tables", "Table properties"}},
    {4911, {"Tables", "Table properties"}},
    {4907, {"Tables", "Table properties"}},
    {4202, {"Tables", "Table properties"}},
    // Frames
    {4601, {"Frames"}, "view-split-left-right"},
    {4602, {"Frames"}, "view-split-top-bottom"},
    {4603, {"Frames"}, "insert-text-frame"},
    {4609, {"Frames"}, "view-form"},
    {4604, {"Frames", "Frame attributes"}},
    {4002, {"Frames", "Frame attributes"}},
    {4001, {"Frames", "Frame attributes"}},
    {4606, {"Frames", "Frame attributes"}},
    {4607, {"Frames", "Frame attributes"}},
    {4605, {"Frames", "Frame attributes"}},
    {4608, {"Frames", "Frame attributes"}},
    // Forms
    {4301, {"Forms"}, "view-form"},
    {4302, {"Forms"}, "text-field"},
    {4312, {"Forms"}, "dialog-password"},
    {4313, {"Forms"}, "insert-text"},
    {4304, {"Forms"}, "radio"},
    {4305, {"Forms"}, "checkbox"},
    {4306, {"Forms"}, "dialog-ok"},
    {4303, {"Forms", "&Selection field"}},
    {4308, {"Forms", "&Selection field"}},
    {4307, {"Forms", "&Selection field"}},
    {4309, {"Forms", "Attributs"}},
    {4310, {"Forms", "Attributs"}},
    {4311, {"Forms", "Attributs"}},
    // Attributes
    {4002, {"Attributes", "Size"}},
    {4001, {"Attributes", "Size"}},
    {4100, {"Attributes", "Alignments"}},
    {4101, {"Attributes", "Alignments"}},
    {4102, {"Attributes", "Alignments"}},
    {4106, {"Attributes", "Alignments"}},
    {4107, {"Attributes", "Alignments"}},
    {4103, {"Attributes", "Alignments"}},
    {4104, {"Attributes", "Alignments"}},
    {4105, {"Attributes", "Alignments"}},
    {4108, {"Attributes", "Alignments"}},
    {4201, {"Attributes", "Body colors"}},
    {4202, {"Attributes", "Body colors"}},
    {4203, {"Attributes", "Body colors"}},
    {4204, {"Attributes", "Body colors"}},
    {4205, {"Attributes", "Body colors"}},
    // Styles
    {5003, {"Styles", "CSS basics"}},
    {0, {"Styles", "CSS basics"}},
    {5004, {"Styles", "CSS basics"}},
    {5005, {"Styles", "Font formatting"}},
    {5006, {"Styles", "Font formatting"}},
    {5007, {"Styles", "Font formatting"}},
    {5008, {"Styles", "Font formatting"}},
    {5009, {"Styles", "Font formatting"}},
    {5010, {"Styles", "Font formatting"}},
    {5011, {"Styles", "Font formatting"}},
    {5012, {"Styles", "Font formatting"}},
    {5013, {"Styles", "Font formatting"}},
    {5014, {"Styles", "Font formatting"}},
    {5015, {"Styles", "Font formatting"}},
    {5016, {"Styles", "Font formatting"}},
    {5017, {"Styles", "Font formatting"}},
    {5018, {"Styles", "Section formatting"}},
    {5019, {"Styles", "Section formatting"}},
    {5020, {"Styles", "Section formatting"}},
    {5021, {"Styles", "Section formatting"}},
    {5022, {"Styles", "Section formatting"}},
    {5001, {"Styles", "Distances", "&Outside"}},
    {5023, {"Styles", "Distances", "&Outside"}},
    {5024, {"Styles", "Distances", "&Outside"}},
    {5002, {"Styles", "Distances", "&Outside"}},
    {5025, {"Styles", "Distances", "&Outside"}},
    {5030, {"Styles", "Distances", "&Inside"}},
    {5026, {"Styles", "Distances", "&Inside"}},
    {5027, {"Styles", "Distances", "&Inside"}},
    {5028, {"Styles", "Distances", "&Inside"}},
    {5029, {"Styles", "Distances", "&Inside"}},
    {5031, {"Styles", "Frames", "&Width"}},
    {5034, {"Styles", "Frames", "&Width"}},
    {5037, {"Styles", "Frames", "&Width"}},
    {5040, {"Styles", "Frames", "&Width"}},
    {5043, {"Styles", "Frames", "&Width"}},
    {5032, {"Styles", "Frames", "&Style"}},
    {5035, {"Styles", "Frames", "&Style"}},
    {5038, {"Styles", "Frames", "&Style"}},
    {5041, {"Styles", "Frames", "&Style"}},
    {5045, {"Styles", "Frames", "&Style"}},
    {5033, {"Styles", "Frames", "&Color"}},
    {5036, {"Styles", "Frames", "&Color"}},
    {5039, {"Styles", "Frames", "&Color"}},
    {5042, {"Styles", "Frames", "&Color"}},
    {5044, {"Styles", "Frames", "&Color"}},
    {5047, {"Styles", "Frames", "&All"}},
    {5048, {"Styles", "Frames", "&All"}},
    {5049, {"Styles", "Frames", "&All"}},
    {5050, {"Styles", "Frames", "&All"}},
    {5046, {"Styles", "Frames", "&All"}},
    {5054, {"Styles", "Lists"}},
    {5051, {"Styles", "Lists"}},
    {5052, {"Styles", "Lists"}},
    {5053, {"Styles", "Lists"}},
    {5055, {"Styles", "Backgrounds"}},
    {5056, {"Styles", "Backgrounds"}},
    {5061, {"Styles", "Backgrounds"}},
    {5057, {"Styles", "Backgrounds"}},
    {5058, {"Styles", "Backgrounds"}},
    {5059, {"Styles", "Backgrounds"}},
    {5060, {"Styles", "Backgrounds"}},
    // Other
    {4801, {"Other"}, "document-properties"},
    {4802, {"Other"}, "view-calendar-day"},
    {4206, {"Other"}, "color-picker"},
    {4803, {"Other", "JavaScript implementation"}},
    {4804, {"Other", "JavaScript implementation"}},
    {4805, {"Other", "JavaScript implementation"}},
    {4808, {"Other", "Insert hash value of file"}},
    {4809, {"Other", "Insert hash value of file"}},
    {4810, {"Other", "Insert hash value of file"}},
    // Images
    {4406, {"Global"}, "insert-image"},
};

// A page and a caption together name a drop-down, because a caption alone can also be the name of
// a page: "Frames" and "Lists" are pages of their own and drop-downs of the Styles page. The
// captions are marked for translation here, while kLayout repeats them unmarked.
const QList<THtmlDropDown> kDropDowns = {
    {"Global", N_("Html structure"), "text-html"},
    {"Global", N_("&Mail address"), "mail-message-new", 4405},
    {"Fonts", N_("Headers"), "format-font-size-more"},
    {"Lists", N_("List properties"), "document-properties"},
    {"Tables", N_("Table properties"), "document-properties"},
    {"Frames", N_("Frame attributes"), "document-properties"},
    {"Forms", N_("&Selection field"), "view-list-details", 4303},
    {"Forms", N_("Attributs"), "document-properties"},
    {"Attributes", N_("Size"), "measure"},
    {"Attributes", N_("Alignments"), "format-justify-left"},
    {"Attributes", N_("Body colors"), "color-fill"},
    {"Styles", N_("CSS basics"), "text-css"},
    {"Styles", N_("Font formatting"), "preferences-desktop-font"},
    {"Styles", N_("Section formatting"), "format-justify-left"},
    {"Styles", N_("Distances"), "format-indent-more"},
    {"Styles", N_("Frames"), "format-border-set-all"},
    {"Styles", N_("Lists"), "format-list-unordered"},
    {"Styles", N_("Backgrounds"), "fill-color"},
    {"Other", N_("JavaScript implementation"), "text-x-javascript"},
    {"Other", N_("Insert hash value of file"), "document-encrypted"},
};

// The command table with each command's places and icon.
QList<THtmlCommand> withPlaces()
{
    // Works on a copy, since kCommands is constant. The search runs through the whole table for
    // each layout entry, which is affordable because HtmlCommands calls this once.
    QList<THtmlCommand> all = kCommands;
    int order = 0;
    for (const TLayoutEntry &e : kLayout) {
        for (THtmlCommand &c : all) {
            if (c.Tag != e.Tag)
                continue;
            THtmlToolPlace place = e.Place;
            // The order is the position in kLayout and not in the command table. Command 4951 is
            // there twice, so it gets one place with order 5, as a button, and one with order 16,
            // in the "&Wrap lines" submenu.
            place.Order = order;
            c.Places.append(place);
            // An icon in the command's own row wins; otherwise the first layout entry that names
            // one supplies it, and later entries do not replace it.
            if (!*c.Icon && *e.Icon)
                c.Icon = e.Icon;
        }
        // Counts layout entries, so the numbers rise through the pages and the items of one
        // drop-down sort in the order in which they are written.
        ++order;
    }
    return all;
}

// The table holds plain UTF-8 literals; u gives them as they are, for tags and patterns, and tr
// looks them up in the translation first, for texts the user reads.
QString u(const char *s) { return QString::fromUtf8(s); }
QString tr(const char *s) { return GnuGetText::gettext(QString::fromUtf8(s)); }

// Removes ampersands wherever they stand, so "Background &color" becomes "Background color" for a
// window title. A doubled ampersand would vanish as well, unlike in ToolTipOfCaption.
QString withoutAmp(QString s) { return s.remove(QLatin1Char('&')); }

// Texts joined by "+" are translated one by one and run together:
// "Frame width +at top:" -> tr("Frame width ") + tr("at top:")
// The attributes and properties whose values may lie below 0.
bool mayBeNegative(const QString &pattern)
{
    // The names are searched inside the pattern, so their punctuation matters. "margin-" fits
    // "margin-top:%s;" but not the frame attribute " marginwidth=", and the blank in " start="
    // ties it to a whole attribute name. A new property that allows values below 0 has to be
    // entered here, or its question is asked without them.
    static const char *const signedOnes[] = {"margin-", "text-indent:", "word-spacing:", "letter-spacing:",
                                              " start="};
    for (const char *name : signedOnes)
        if (pattern.contains(QLatin1String(name)))
            return true;
    return false;
}

// "Background position+:" gives the translated "Background position" and a colon. A text without a
// plus sign is translated as one piece.
QString prompt(const char *s)
{
    QString out;
    // Empty pieces are not looked up: in a gettext catalogue the empty text is the key of the
    // header entry.
    for (const QString &part : QString::fromUtf8(s).split(QLatin1Char('+')))
        if (!part.isEmpty())
            out += GnuGetText::gettext(part);
    return out;
}

// "<form action=\"%s\">" -> "</form>"
QString closeTagOf(const QString &openTag)
{
    // Starts behind the opening bracket and stops at the first blank or closing bracket. For the
    // pattern with "frameset cols" the scan stops at index 9, so mid(1, 8) gives "frameset".
    // Callers pass the pattern and not the filled-in tag, so what the user typed has no part in
    // the result.
    int end = 1;
    while (end < openTag.size() && !openTag[end].isSpace() && openTag[end] != QLatin1Char('>'))
        ++end;
    return QLatin1String("</") + openTag.mid(1, end - 1) + QLatin1Char('>');
}

// The open tag, an empty line and the close tag indented to the column where the block starts;
// the caret on the empty line, a tab width further in. A selected text stays between the tags
// in place of the empty line and is selected again.
void insertBlock(TSynEdit &ed, const QString &openTag, const QString &closeTag)
{
    using namespace InsertUtils;
    // The selection and its start are read first, because the insertions below move the caret and
    // replace the selected text.
    const bool hadSel = ed.SelAvail();
    const TBufferCoord p = hadSel ? ed.BlockBegin() : ed.CaretXY();
    // Columns count from 1: a block that starts in column 5 gets 4 blanks in front of its close
    // tag.
    const QString indent(qMax(0, p.Char - 1), QLatin1Char(' '));
    if (!hadSel) {
        InsertText(ed, openTag + QLatin1String("\r\n\r\n") + indent + closeTag);
        // With the open tag in column 5 and a tab width of 2 the caret goes to column 7 of the
        // next line, the empty one between the tags.
        ed.SetCaretXY({p.Char + ed.TabWidth(), p.Line + 1});
        return;
    }
    // Kept here because inserting the open tag puts that tag in place of the selection; the text
    // is written back behind it afterwards.
    const QString sel = ed.SelText();
    ed.BeginUndoBlock();
    InsertText(ed, openTag + QLatin1String("\r\n"));
    // Taken after the open tag has been inserted, so it is the index where the old text begins
    // again. It stays right for the final Select because the close tag is added behind that text.
    const int from = ed.RowColToCharIndex(ed.CaretXY());
    ed.InsertText(from, sel);
    // The close tag goes to the index right after the restored text, on a line of its own with the
    // indent of the open tag.
    ed.InsertText(from + int(sel.size()), ed.LineBreak() + indent + closeTag);
    ed.EndUndoBlock();
    ed.Select(from, int(sel.size()));
}

QString folderOf(const QString &fileName) { return QFileInfo(fileName).absolutePath(); }

// The open question starts in the folder of the last size or hash file, else in the document's.
QString lastFolder(const THtmlDocState &state, const QString &textPath)
{
    return state.LastSizeFile.isEmpty() ? textPath : folderOf(state.LastSizeFile);
}

// The last local file of the link-target dialog, absolute against the document's folder, when
// it exists.
QString lastLocalFile(const THtmlDocState &state, const QString &textPath)
{
    if (state.LastLocalFile.isEmpty())
        return QString();
    // With both paths relative there is no folder to start from, and the file test would depend on
    // the program's current folder.
    if (!IsAbsolutePath(state.LastLocalFile) && !IsAbsolutePath(textPath))
        return QString();
    const QString file = CanonicalPath(textPath, state.LastLocalFile);
    // An empty result tells hkFileSize to start from the folder of lastFolder instead.
    return QFileInfo(file).isFile() ? file : QString();
}

// The value is 32 * 1024 * 1024; hkFileHash hands it to FileHash.
constexpr qint64 kHashBuffer = 33554432;

// A style sheet has no link, anchor or image tags, so there these four commands insert a rule for
// the element instead: "img {}" for an image, "a {}" for the other three. The offset -1 leaves the
// caret between the braces. True means the command is done and no question follows.
bool cssStandIn(const THtmlCommand &cmd, TSynEdit &ed, TFileTypes fileType)
{
    if (fileType != ftCss || (cmd.Kind != hkLink && cmd.Kind != hkAnchor && cmd.Kind != hkGoto && cmd.Kind != hkImage))
        return false;
    InsertUtils::InsertText(ed, cmd.Kind == hkImage ? QStringLiteral("img {}") : QStringLiteral("a {}"), -1);
    return true;
}

// Builds the whole table as one text, with the rows one tab width in and the cells two. The caller
// asks for 1 to 1000 rows and columns, and the caret position below relies on there being at least
// one cell.
void tableTemplate(TSynEdit &ed, int rows, int cols)
{
    const int t = ed.TabWidth();
    const QString b1(t, QLatin1Char(' ')), b2(2 * t, QLatin1Char(' '));
    QString s = QStringLiteral("<table>\r\n");
    for (int r = 0; r < rows; ++r) {
        s += b1 + QLatin1String("<tr>\r\n");
        for (int c = 0; c < cols; ++c)
            s += b2 + QLatin1String("<td></td>\r\n");
        s += b1 + QLatin1String("</tr>\r\n");
    }
    s += QLatin1String("</table>\r\n");
    // Read before the insertion, which moves the caret to the end of the table.
    const int line = ed.CaretY();
    InsertUtils::InsertText(ed, s);
    // The first cell is two lines below the table tag. With a tab width of 2 its line starts with
    // 4 blanks, the cell's open tag fills columns 5 to 8, and 2 * 2 + 5 = 9 is the column between
    // the open and the close tag.
    ed.SetCaretXY({2 * t + 5, line + 2});
}

} // namespace

const QList<THtmlCommand> &HtmlCommands()
{
    // Built on the first call and not changed afterwards, so references and pointers into the
    // table stay valid for callers that keep them.
    static const QList<THtmlCommand> all = withPlaces();
    return all;
}

const QList<THtmlDropDown> &HtmlDropDowns() { return kDropDowns; }

// Gives the first row with the tag, or nullptr for an unknown one. The result points into the
// table of HtmlCommands and is not to be deleted.
const THtmlCommand *FindHtmlCommand(int tag)
{
    for (const THtmlCommand &c : HtmlCommands())
        if (c.Tag == tag)
            return &c;
    return nullptr;
}

// attr follows the closing quote of the address directly, so it has to bring its own leading
// blank. With the address "a.htm", the attribute text " target=\"_blank\"" and the text "x", the
// start tag carries both attributes and "x" stands between it and the close tag. The three parts
// are joined as they come.
QString LinkTag(const QString &url, const QString &attr, const QString &text)
{
    return QLatin1String("<a href=\"") + url + QLatin1Char('"') + attr + QLatin1Char('>') + text
        + QLatin1String("</a>");
}

// Returns true when the command has put something into the text and false when a question was
// cancelled, a file could not be read or the command does not suit the file type. The questions
// come before the insertions, so a cancelled command leaves the text as it was. textPath is the
// folder from which links and files are chosen, and fileName is shown to the anchor choice.
// Without a state the command works with default settings and forgets the user's choices on
// return.
bool ExecuteHtmlCommand(const THtmlCommand &cmd, TSynEdit &ed, TFileTypes fileType, const QString &textPath,
                        THtmlCommandDialogs &dialogs, const QString &fileName, THtmlDocState *state)
{
    using namespace InsertUtils;
    // Whatever a command inserts in its steps is undone at once.
    struct OneUndoStep {
        // The block is closed by the destructor, so each of the many returns below ends it. The
        // editor therefore has to outlive the call.
        TSynEdit &ed;
        explicit OneUndoStep(TSynEdit &e) : ed(e) { ed.BeginUndoBlock(); }
        ~OneUndoStep() { ed.EndUndoBlock(); }
        // A copy would close the undo block a second time.
        OneUndoStep(const OneUndoStep &) = delete;
        OneUndoStep &operator=(const OneUndoStep &) = delete;
    } undoStep(ed);
    // Comes before the switch so that a style sheet is not asked for an address or a name; the
    // undo block is already open and covers this insertion too.
    if (cssStandIn(cmd, ed, fileType))
        return true;
    THtmlDocState ownState;
    // Lets the cases below read and write the state without asking whether the caller gave one.
    THtmlDocState &st = state ? *state : ownState;
    switch (cmd.Kind) {
    case hkWrapInline:
    case hkWrapBlock:
        // The last argument tells the wrapper whether the tags stay in the line, as for bold text,
        // or enclose a block, as for a list.
        WrapTags(ed, fileType, u(cmd.Arg1), u(cmd.Arg2), cmd.Kind == hkWrapInline);
        return true;
    case hkInsert:
        // Num moves the caret back from the end: -1 in the row of the style attribute puts it
        // between the two quotes, and -1 in "font-family:;" puts it before the semicolon. With 0
        // it stays behind the text.
        InsertText(ed, u(cmd.Arg1), cmd.Num);
        return true;
    case hkInsertBreak:
        InsertText(ed, u(cmd.Arg1));
        // The break is run as an editor command, as if Enter had been pressed, and not inserted as
        // characters.
        ed.ExecuteCommand(ecLineBreak);
        return true;
    case hkAskNumber:
    case hkAskSize: {
        QString value;
        // A size may carry a unit, as the start values "100%" and "1.0em" show, while a number is
        // a plain count such as the "2" for rowspan. Whether a value below 0 is accepted is read
        // from the pattern: "text-indent:%s;" allows it, " border=\"%s\"" does not.
        if (!dialogs.AskValue(prompt(cmd.Arg2), u(cmd.Arg3), cmd.Kind == hkAskSize ? atSize : atNumber,
                              mayBeNegative(u(cmd.Arg1)), value))
            return false;
        InsertValue(ed, fileType, u(cmd.Arg1), value);
        return true;
    }
    case hkColorAttr: {
        quint32 color = quint32(cmd.Num);
        // Most rows of this kind have no title of their own, so the caption serves without its
        // ampersand: "&Text color" gives "Text color". Row 4722 brings its own title.
        const QString title = *cmd.Arg2 ? tr(cmd.Arg2) : withoutAmp(tr(cmd.Caption));
        if (!dialogs.PickColor(title, color))
            return false;
        InsertText(ed, TryFormat(u(cmd.Arg1), ColorToText(color)));
        return true;
    }
    case hkColorValue: {
        // The word at the caret is the start colour, so the command can change a colour value that
        // is already in the text.
        quint32 color = TextToColor(ed.WordAtCursor());
        if (!dialogs.PickColor(tr(cmd.Arg2), color))
            return false;
        // The word is selected after the dialog was accepted, so that the new value replaces it; a
        // cancel leaves the caret and the selection alone.
        ed.SetBlock(ed.WordStart(), ed.WordEnd());
        InsertText(ed, ColorToText(color));
        return true;
    }
    case hkLink: {
        // A selected text is offered as the text of the link and is replaced by the finished tag.
        QString url, text = ed.SelText(), attr;
        if (!dialogs.HtmlRef(tr(cmd.Hint), textPath, url, text, attr))
            return false;
        // -4 is the length of the close tag: without a link text the caret ends up between the two
        // tags, ready for typing. Otherwise it goes behind the link.
        InsertText(ed, LinkTag(url, attr, text), text.isEmpty() ? -4 : 0);
        return true;
    }
    case hkMail: {
        QString address;
        if (!dialogs.MailAddress(address))
            return false;
        const QString s = ed.SelText();
        const QString head = QLatin1String("<a href=\"mailto:") + address + QLatin1String("\">");
        // The caret goes to the part that is still missing. With neither a selection nor an
        // address it is moved back 6, over the quote, the bracket and the close tag, to stand
        // after "mailto:". With an address alone it moves back 4, between the tags. With "Info"
        // selected and no address it moves back 4 + 6 = 10, again after "mailto:". When both are
        // there it stays at the end.
        int delta = 0;
        if (s.isEmpty())
            delta = address.isEmpty() ? -6 : -4;
        else if (address.isEmpty())
            delta = -int(s.size()) - 6;
        InsertText(ed, head + s + QLatin1String("</a>"), delta);
        return true;
    }
    case hkEncodedMail: {
        QString address;
        if (!dialogs.MailAddress(address))
            return false;
        ConvertActions::InsertEncodedMail(ed, address, ConvertActions::NewMailKey());
        return true;
    }
    case hkAnchor: {
        QString name;
        if (!dialogs.InputText(tr(N_("New anchor")), tr(N_("Name:")), true, name))
            return false;
        // A selected text becomes the content of the anchor, since the tags are put around it.
        WrapTags(ed, fileType, QLatin1String("<a name=\"") + name + QLatin1String("\">"), QStringLiteral("</a>"),
                 true);
        return true;
    }
    case hkGoto: {
        // Style sheets have been dealt with by cssStandIn, so this turns away the remaining file
        // types that are not HTML, before the text is searched for anchors.
        if (fileType != ftHtml)
            return false;
        TAnchorList anchors;
        if (!ReadAnchors(ed, anchors))
            return false;
        QString entry;
        // Without anchors in the document there is nothing to choose from, so the name is asked
        // for directly.
        bool ask = anchors.isEmpty();
        if (!ask) {
            QStringList entries;
            for (const TAnchorEntry &a : anchors)
                entries << QString(a.Text).remove(QLatin1Char('|'));
            // A result of 0 ends the command and 6 leads on to the question for a name; with
            // another result the entry is used as chosen.
            const int r = dialogs.SelectAnchor(entries, fileName, entry);
            if (r == 0)
                return false;
            ask = r == 6;
        }
        if (ask && !dialogs.InputText(tr(N_("Goto anchor")), tr(N_("Name:")), true, entry))
            return false;
        // Chosen and typed entries take the same way through here, so both end as a bare name. An
        // empty one inserts nothing.
        const QString name = AnchorNameOfEntry(entry);
        if (name.isEmpty())
            return false;
        WrapTags(ed, fileType, QLatin1String("<a href=\"#") + name + QLatin1String("\">"), QStringLiteral("</a>"), true);
        return true;
    }
    // HTML gets its own comment marks and the other file types get the slash and star form, with
    // or without a selection.
    case hkComment: {
        const bool html = fileType == ftHtml;
        // A selection is turned into the comment without a question.
        if (ed.SelAvail()) {
            WrapTags(ed, fileType, html ? QStringLiteral("<!-- ") : QStringLiteral("/* "),
                     html ? QStringLiteral("-->") : QStringLiteral(" */"), true);
            return true;
        }
        QString text;
        if (!dialogs.InputText(tr(N_("Insert comment")), tr(N_("Text:")), false, text))
            return false;
        // The offsets are the lengths of the closing marks with their blank, 4 for HTML and 3 for
        // the other form, so the caret stands right behind the comment's text.
        if (html)
            InsertText(ed, QLatin1String("<!-- ") + text + QLatin1String(" -->"), -4);
        else
            InsertText(ed, QLatin1String("/* ") + text + QLatin1String(" */"), -3);
        return true;
    }
    case hkBackgroundImage: {
        QString link, text;
        // In this kind Arg1 is the file filter and Arg2 the title; the attribute itself is written
        // out below, since the row has no pattern.
        if (!dialogs.LinkDialog(tr(cmd.Arg2), QString(), u(cmd.Arg1), textPath, link, text))
            return false;
        InsertText(ed, QLatin1String(" background=\"") + link + QLatin1Char('"'));
        return true;
    }
    case hkTableTemplate: {
        // The start values of the question, which accepts 1 to 1000 for both numbers.
        int rows = 2, cols = 2;
        if (!dialogs.TwoNumbers(tr(N_("Table")), tr(N_("Number of rows:")), tr(N_("Number of columns:")), 1, 1000,
                                rows, cols))
            return false;
        tableTemplate(ed, rows, cols);
        return true;
    }
    case hkInsertCss:
        InsertCss(ed, fileType, u(cmd.Arg1));
        return true;
    case hkLines:
        // The number of lines is the number of line breaks plus one: the style block has 4 breaks
        // and so 5 lines. In both templates of this kind the line with index 2, counted from 0, is
        // the empty one between the comment marks.
        InsertLines(ed, u(cmd.Arg1).split(QLatin1Char('\n')), int(u(cmd.Arg1).count(QLatin1Char('\n'))) + 1,
                    ed.TabWidth() + 1, 2);
        return true;
    case hkStyle:
    case hkStyleAttr: {
        QString item;
        // Arg3 is the comma-separated list of choices. Picking "italic" for "font-style:%s;" gives
        // "font-style:italic;".
        if (!dialogs.SelectStyle(prompt(cmd.Arg2), u(cmd.Arg3), item))
            return false;
        const QString s = TryFormat(u(cmd.Arg1), item);
        // A property goes through InsertCss, which is told the file type; the scroll bar attribute
        // of a frame belongs inside a tag and is inserted as it stands.
        if (cmd.Kind == hkStyle)
            InsertCss(ed, fileType, s);
        else
            InsertText(ed, s);
        return true;
    }
    case hkCssColor: {
        // Starts from black; unlike hkColorAttr this kind does not use Num.
        quint32 color = clBlack;
        if (!dialogs.PickColor(prompt(cmd.Arg2), color))
            return false;
        InsertCss(ed, fileType, TryFormat(u(cmd.Arg1), ColorToText(color)));
        return true;
    }
    case hkCssLink:
    case hkFileLink: {
        QString link, text;
        // Arg3 runs through prompt as well, because these filters hold names to translate. The
        // image filter has no plus sign and passes as one piece. The text that the dialog can
        // return is not used here.
        if (!dialogs.LinkDialog(prompt(cmd.Arg2), QString(), prompt(cmd.Arg3), textPath, link, text))
            return false;
        const QString s = TryFormat(u(cmd.Arg1), link);
        // A style sheet link or a CSS image property goes through InsertCss with the file type;
        // the script tag of hkFileLink is inserted directly, with the line break that its pattern
        // ends in.
        if (cmd.Kind == hkCssLink)
            InsertCss(ed, fileType, s);
        else
            InsertText(ed, s);
        return true;
    }
    case hkBackgroundPosition: {
        const QString userDefined = tr(N_("<user defined>"));
        QString item;
        // The translated entry for free values is put in front of the fixed ones. It is quoted in
        // the list because it contains a blank, and the comparison below expects it back without
        // the quotes.
        if (!dialogs.SelectStyle(prompt(cmd.Arg2), QLatin1Char('"') + userDefined + QLatin1String("\",") + u(cmd.Arg3),
                                 item))
            return false;
        if (item != userDefined) {
            InsertCss(ed, fileType, TryFormat(u(cmd.Arg1), item));
            return true;
        }
        // 0 is a position too: the range starts there, like the start values.
        int x = 0, y = 0;
        if (!dialogs.TwoNumbers(tr(N_("Background position")), tr(cmd.Label), tr(cmd.Label2), 0, 1000, x, y))
            return false;
        // The row's own pattern takes one word, such as "top", so two numbers need this separate
        // one: 10 and 20 give "background-position:10px 20px;".
        InsertCss(ed, fileType, TryFormat(QStringLiteral("background-position:%dpx %dpx;"), x, y));
        return true;
    }
    case hkBlock: {
        QString text = u(cmd.Arg3), unused;
        // One field is asked for, so the second label is empty and its answer is dropped. Arg3 is
        // the start text, such as "100,*" for a frameset.
        if (!dialogs.TextFields(prompt(cmd.Arg2), tr(cmd.Label), QString(), text, unused))
            return false;
        // The answer fills the open tag, while the close tag is derived from the unfilled pattern.
        insertBlock(ed, TryFormat(u(cmd.Arg1), text), closeTagOf(u(cmd.Arg1)));
        return true;
    }
    case hkAskText:
    case hkAskTextBreak: {
        QString text = u(cmd.Arg3), unused;
        if (!dialogs.TextFields(prompt(cmd.Arg2), tr(cmd.Label), QString(), text, unused))
            return false;
        // For the list item Num is -9, the length of its close tag, so the caret lands between the
        // tags. The input fields, which share this case, have 0 there and get a line break after
        // them.
        InsertText(ed, TryFormat(u(cmd.Arg1), text), cmd.Num);
        if (cmd.Kind == hkAskTextBreak)
            ed.ExecuteCommand(ecLineBreak);
        return true;
    }
    case hkAskLine: {
        QString text = u(cmd.Arg3);
        if (!dialogs.InputLine(prompt(cmd.Arg2), tr(cmd.Label), text))
            return false;
        InsertText(ed, TryFormat(u(cmd.Arg1), text));
        return true;
    }
    case hkTwoTexts: {
        QString a, b;
        if (!dialogs.TextFields(prompt(cmd.Arg2), tr(cmd.Label), tr(cmd.Label2), a, b))
            return false;
        // The first field fills the name and the second the value, in the order of the two %s in
        // the pattern.
        InsertText(ed, TryFormat(u(cmd.Arg1), a, b));
        return true;
    }
    case hkTextArea: {
        // Arg3 holds both start values: "2,20" is cut at the comma into 2 rows and 20 columns, the
        // order in which the pattern takes them too.
        int rows = u(cmd.Arg3).section(QLatin1Char(','), 0, 0).toInt();
        int cols = u(cmd.Arg3).section(QLatin1Char(','), 1, 1).toInt();
        if (!dialogs.TwoNumbers(prompt(cmd.Arg2), tr(cmd.Label), tr(cmd.Label2), 1, 1000, rows, cols))
            return false;
        InsertCss(ed, fileType, TryFormat(u(cmd.Arg1), rows, cols));
        ed.ExecuteCommand(ecLineBreak);
        return true;
    }
    case hkFrameLink:
    case hkFrameWrap: {
        QString link, text;
        // A label opens a second field in the link dialog, whose answer becomes the name of the
        // frame. The embedded frame passes no label and ignores that text.
        const QString hint = cmd.Kind == hkFrameLink ? tr(cmd.Label) : QString();
        if (!dialogs.LinkDialog(prompt(cmd.Arg2), hint, prompt(cmd.Arg3), textPath, link, text))
            return false;
        if (cmd.Kind == hkFrameLink)
            InsertText(ed, TryFormat(u(cmd.Arg1), link, text));
        else
            WrapTags(ed, fileType, TryFormat(u(cmd.Arg1), link), closeTagOf(u(cmd.Arg1)), false);
        // The embedded frame has been wrapped around the selection as a block, with a close tag
        // from its pattern; the frame of a frameset has none and was inserted as a single tag.
        return true;
    }
    case hkDate: {
        int format = st.DateFormat;
        QString date;
        if (!dialogs.DateText(format, date))
            return false;
        // Stored after the question was accepted, so looking through the formats and cancelling
        // does not change the remembered one.
        st.DateFormat = format;
        InsertText(ed, date);
        return true;
    }
    case hkMonth:
        // Asks for the month as a name in the state's locale; the month and the year commands take
        // today's date without a question.
        InsertText(ed, DateFormats::Format(QStringLiteral("mmmm"), QDate::currentDate(), st.Locale));
        return true;
    case hkYear:
        InsertText(ed, QString::number(QDate::currentDate().year()));
        return true;
    case hkFileSize: {
        // Saved before the old size is selected, so that a cancel can put the caret back.
        const TBufferCoord caret = ed.CaretXY();
        // An old size at the caret is selected so that the new one replaces it. This is tried in
        // HTML documents without a selection of the user's own.
        const bool preselected = fileType == ftHtml && ed.TextLength() > 0 && !ed.SelAvail() && SelectSizeAtCaret(ed);
        // The question starts at the file last chosen as a link target, whose size is probably
        // wanted next to the link; failing that, in the folder of the last size or hash file, and
        // then in the document's folder.
        QString start = lastLocalFile(st, textPath);
        if (start.isEmpty())
            start = lastFolder(st, textPath);
        const QString file = dialogs.OpenFile(tr(N_("Select file")), start, tr(N_("all")) + QLatin1String("|*.*"));
        bool dec = st.FileSzDec, comma = st.DecComma;
        QString size;
        // Without a file the second question is not asked. Cancelling either one ends the command
        // and drops the selection that was made above, while a selection of the user's stays.
        if (file.isEmpty() || !dialogs.FileSize(file, dec, comma, size)) {
            if (preselected)
                ed.SetCaretXY(caret);
            return false;
        }
        // The settings and the file are remembered once both questions were accepted. LastSizeFile
        // also gives the hash commands their start folder.
        st.FileSzDec = dec;
        st.DecComma = comma;
        st.LastSizeFile = file;
        InsertText(ed, size);
        return true;
    }
    case hkFileHash: {
        const QString file = dialogs.OpenFile(tr(N_("Select file")), lastFolder(st, textPath),
                                              tr(N_("all")) + QLatin1String("|*.*"));
        if (file.isEmpty())
            return false;
        // Set before the hash is computed, so the next question starts in this folder even when
        // reading the file fails.
        st.LastSizeFile = file;
        // Num picks the algorithm, 0 for MD5, 1 for SHA1 and 2 for SHA256 as in the rows 4808 to
        // 4810; the bounds keep it a valid index into HashNames.
        const int algorithm = qBound(0, cmd.Num, 2);
        QString error;
        const QString hash = FileHash(algorithm, file, kHashBuffer, {}, &error);
        // An empty result means failure. In that case the error text is shown and the document
        // stays unchanged.
        if (hash.isEmpty()) {
            // FileHash is silent about a file that is not there.
            dialogs.ShowError(error.isEmpty() ? TryFormat(tr(N_("The file \"%s\" does not exist.")), file) : error);
            return false;
        }
        // The name of the algorithm goes in front of the value, separated by a colon and a blank.
        InsertText(ed, QString::fromLatin1(HashNames[algorithm]) + QLatin1String(": ") + hash);
        return true;
    }
    case hkImage: {
        QString img, attr;
        if (!dialogs.ImageDialog(textPath, img, attr))
            return false;
        InsertText(ed, ImageAttributes::ImageTag(img, attr));
        return true;
    }
    case hkImageMap:
        return false; // needs the marked tag: EditImageMap
    }
    // Reached by a kind that has no case above; it counts as not done.
    return false;
}

// Selects a file size around the caret and returns true, or returns false and leaves the selection
// alone. In "(1.5 MB)" with the caret in column 3 the scan starts at index 1, finds the "B" at
// index 6 and goes back to the bracket at index 0; the 6 characters from index 1 on, "1.5 MB", are
// selected.
bool SelectSizeAtCaret(TSynEdit &ed)
{
    const TBufferCoord caret = ed.CaretXY();
    const QString line = ed.LineText(caret.Line);
    // The bounds below need a last index of at least 0.
    if (line.isEmpty())
        return false;
    const int last = int(line.size()) - 1;
    // From the character before the caret to the next "B", on the caret's line only.
    int e = qBound(0, caret.Char - 2, last);
    while (e < last && line[e] != QLatin1Char('B'))
        ++e;
    // Sizes end in "B"; digits alone (a date, a price) are not replaced.
    if (line[e] != QLatin1Char('B'))
        return false;
    static const QString sizeChars = QStringLiteral(" ,.0123456789BGKMik");
    // Goes back as long as the characters can belong to a size. v ends on the character before the
    // run, or at -1 when the run reaches the start of the line.
    int v = e;
    while (v >= 0 && sizeChars.contains(line[v]))
        --v;
    // e - v is the length of the run, which must be 4 to 11 characters. "1 KB" at the start of a
    // line has e = 3 and v = -1, so 4, and is accepted; "5 B" there has 3 and is not.
    if (!(e > v + 3 && e < v + 12))
        return false;
    const int lineStart = ed.RowColToCharIndex({1, caret.Line});
    // The run was found by its index in the line, so the line's start in the whole text is added.
    ed.Select(lineStart + v + 1, e - v);
    return true;
}

// Turns a menu caption with its key behind a tab into a tool tip: "&Open" with the key "Ctrl+O"
// gives "Open (Ctrl+O)". Without a key the brackets are left out.
QString ToolTipOfCaption(const QString &caption)
{
    QString text = caption.section(QLatin1Char('\t'), 0, 0);
    const QString key = caption.section(QLatin1Char('\t'), 1);
    QString plain;
    for (int i = 0; i < text.size(); ++i) {
        // Steps over the mark and takes the next character as it is, so "&&" leaves one ampersand.
        // One at the very end has no character to mark and is dropped by the other branch.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        else if (text[i] == QLatin1Char('&'))
            continue;
        plain += text[i];
    }
    plain = plain.trimmed();
    return key.isEmpty() ? plain : plain + QLatin1String(" (") + key + QLatin1Char(')');
}

// Lets the user change the link whose start tag is marked, together with its text, and returns
// whether the dialog was accepted. The mark is used up on each way out, also when it belongs to
// another kind of tag; the caret ends at the start of the tag even after a cancel.
bool EditLinkTag(TSynEdit &ed, TTagMark &mark, const QString &textPath, THtmlCommandDialogs &dialogs)
{
    if (mark.TagType != ttHRef) {
        mark.TagType = ttNone;
        return false;
    }
    // The mark holds line and column, but the text is cut and selected by index. The indexes fit
    // the text as it is now, so they are used before anything is inserted.
    const int start = ed.RowColToCharIndex(mark.TagStart);
    const int end = ed.RowColToCharIndex(mark.TagEnd);
    const QString all = ed.Text();
    const QString tag = all.mid(start, end - start);
    QString url, attr;
    LinkAttributes::SplitStartTag(tag, QStringLiteral("href"), url, attr);
    QString text;
    int selEnd = end;
    // The link text runs to the first close tag behind the start tag, written in capitals or not;
    // the 4 added below is the length of that close tag. Without one the text stays empty and the
    // selection covers the start tag alone.
    const int close = all.indexOf(QLatin1String("</a>"), end, Qt::CaseInsensitive);
    if (close >= 0) {
        text = all.mid(end, close - end);
        selEnd = close + 4;
    }
    // Line breaks are shown as bars in the dialog and turned back when it is accepted. The pair
    // has to be replaced first, or a Windows line break would become two bars.
    text.replace(QLatin1String("\r\n"), QLatin1String("|"));
    text.replace(QLatin1Char('\n'), QLatin1Char('|'));
    text.replace(QLatin1Char('\r'), QLatin1Char('|'));
    // Selected before the dialog opens, so that the insertion afterwards replaces the old link
    // from its start tag to its close tag.
    ed.Select(start, selEnd - start);
    const bool ok = dialogs.HtmlRef(tr(N_("Edit link")), textPath, url, text, attr);
    if (ok) {
        text.replace(QLatin1Char('|'), QLatin1String("\r\n"));
        // A start tag without a close tag and without a new text is rewritten as a start tag
        // alone; LinkTag would add a close tag that the document did not have there.
        if (close < 0 && text.isEmpty())
            InsertUtils::InsertText(ed, QLatin1String("<a href=\"") + url + QLatin1Char('"') + attr
                                            + QLatin1Char('>'));
        else
            InsertUtils::InsertText(ed, LinkTag(url, attr, text));
    }
    ed.SetCaretXY(mark.TagStart);
    mark.TagType = ttNone;
    return ok;
}

namespace {
// The marked tag up to its real end: a ">" inside a quoted value does not end it.
QString markedTag(const TSynEdit &ed, const TTagMark &mark, int &start, int &end)
{
    // start and end are handed back as indexes into the current text, so callers have to use them
    // before they change it.
    const QString text = ed.Text();
    start = ed.RowColToCharIndex(mark.TagStart);
    // Looks for the end in the text itself; the end noted in the mark serves when none is found.
    end = ImageMaps::TagEnd(text, start);
    if (end < 0)
        end = ed.RowColToCharIndex(mark.TagEnd);
    return text.mid(start, end - start);
}
} // namespace

// Works like EditLinkTag for an image, but an image has no close tag, so the start tag alone is
// selected and replaced. The address and the remaining attributes are split for the dialog and
// joined again by ImageTag. A cancel changes no text, uses up the mark and puts the caret at the
// tag.
bool EditImageTag(TSynEdit &ed, TTagMark &mark, const QString &textPath, THtmlCommandDialogs &dialogs)
{
    if (mark.TagType != ttImg) {
        mark.TagType = ttNone;
        return false;
    }
    int start = 0, end = 0;
    const QString tag = markedTag(ed, mark, start, end);
    QString src, attr;
    LinkAttributes::SplitStartTag(tag, QStringLiteral("src"), src, attr);
    ed.Select(start, end - start);
    const bool ok = dialogs.ImageDialog(textPath, src, attr);
    if (ok)
        InsertUtils::InsertText(ed, ImageAttributes::ImageTag(src, attr));
    ed.SetCaretXY(mark.TagStart);
    mark.TagType = ttNone;
    return ok;
}

// Edits the image map of the marked image, or makes a new one. The image's usemap attribute leads
// to the map: a map found under that name is replaced where it stands, otherwise a new one is
// written above the image. An image without the attribute gets it together with the map. Returns
// false, with the text unchanged, when a question is cancelled.
bool EditImageMap(TSynEdit &ed, TTagMark &mark, const QString &textPath, THtmlCommandDialogs &dialogs)
{
    // The mark is copied and reset at once, so that the many returns below need not do it; from
    // here on the copy is used.
    const TTagMark m = mark;
    mark.TagType = ttNone;
    if (m.TagType != ttImg)
        return false;
    const TBufferCoord caret = ed.CaretXY();
    int start = 0, end = 0;
    const QString tag = markedTag(ed, m, start, end);
    QString src, rest;
    LinkAttributes::SplitStartTag(tag, QStringLiteral("src"), src, rest);
    // An empty name means that the image does not refer to a map yet, and then the user is asked
    // for one. This also decides later whether the tag itself has to change.
    QString name = ImageMaps::UsemapName(rest);
    const bool hadUsemap = !name.isEmpty();
    const QString text = ed.Text();
    ImageMaps::TMapRange range;
    TAreaList areas;
    if (hadUsemap) {
        range = ImageMaps::FindMap(text, name);
        // The attribute may name a map that is not in the document. The dialog then starts without
        // areas, and the map is written as a new one.
        if (range.Start >= 0)
            areas = ImageMaps::ReadAreas(text.mid(range.Start, range.End - range.Start));
    } else if (!dialogs.InputLine(tr(N_("Image map")), tr(N_("Name:")), name) || name.trimmed().isEmpty()) {
        // A cancelled question and a name made of blanks are treated alike: the caret goes back
        // and nothing is inserted.
        ed.SetCaretXY(caret);
        return false;
    }
    name = name.trimmed();
    TAnchorList anchorList;
    QStringList anchors;
    // The document's anchors are collected for the dialog, cleaned of bars as in the hkGoto
    // command. When they cannot be read, the list stays empty and the editing goes on.
    if (ReadAnchors(ed, anchorList))
        for (const TAnchorEntry &a : anchorList)
            anchors << QString(a.Text).remove(QLatin1Char('|'));
    if (!dialogs.ImageMap(textPath, src, name, anchors, areas)) {
        ed.SetCaretXY(caret);
        return false;
    }
    const QString map = ImageMaps::MapText(name, areas, ed.TabWidth());
    // An existing map is replaced in its place. The image already refers to it, so its tag is left
    // alone.
    if (range.Start >= 0) {
        ed.Select(range.Start, range.End - range.Start);
        InsertUtils::InsertText(ed, map);
        return true;
    }
    // The tag is changed before the map is inserted: start and end are indexes into the unchanged
    // text, and a map put in above would shift them. The change begins inside the image's line, so
    // the line number used below still holds.
    if (!hadUsemap) {
        ed.Select(start, end - start);
        InsertUtils::InsertText(ed, ImageMaps::AddUsemap(tag, name));
    }
    // The new map goes above the image's line.
    ed.SetCaretXY({1, m.TagStart.Line});
    // The break pushes the image's line down and leaves an empty line above the map; the line
    // break added after the map puts the image back on a line of its own.
    ed.ExecuteCommand(ecLineBreak);
    InsertUtils::InsertText(ed, map + QLatin1String("\r\n"));
    return true;
}
