#include "editor/insert/HtmlCommands.h"

#include "editor/AnchorReader.h"
#include "editor/InsertUtils.h"
#include "editor/insert/ConvertActions.h"
#include "editor/insert/URLDialog.h"
#include "foundation/CBFunctions.h"
#include "foundation/GnuGetText.h"
#include "platform/SynEdit.h"

namespace {

constexpr quint16 ctrl(char k) { return quint16(scCtrl | quint16(k)); }
constexpr quint16 shiftCtrl(char k) { return quint16(scShift | scCtrl | quint16(k)); }
constexpr quint16 alt(char k) { return quint16(scAlt | quint16(k)); }

// Colours as $00BBGGRR.
constexpr int clBlack = 0x000000, clWhite = 0xFFFFFF, clBlue = 0xFF0000, clPurple = 0xFF00FF,
              clRed = 0x0000FF;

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
};

QString u(const char *s) { return QString::fromUtf8(s); }
QString tr(const char *s) { return GnuGetText::gettext(QString::fromUtf8(s)); }

QString withoutAmp(QString s) { return s.remove(QLatin1Char('&')); }

bool cssStandIn(const THtmlCommand &cmd, TSynEdit &ed, TFileTypes fileType)
{
    if (fileType != ftCss || (cmd.Kind != hkLink && cmd.Kind != hkAnchor && cmd.Kind != hkGoto))
        return false;
    InsertUtils::InsertText(ed, QStringLiteral("a {}"), -1);
    return true;
}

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
    const int line = ed.CaretY();
    InsertUtils::InsertText(ed, s);
    ed.SetCaretXY({2 * t + 5, line + 2});
}

} // namespace

const QList<THtmlCommand> &HtmlCommands() { return kCommands; }

const THtmlCommand *FindHtmlCommand(int tag)
{
    for (const THtmlCommand &c : kCommands)
        if (c.Tag == tag)
            return &c;
    return nullptr;
}

QString LinkTag(const QString &url, const QString &attr, const QString &text)
{
    return QLatin1String("<a href=\"") + url + QLatin1Char('"') + attr + QLatin1Char('>') + text
        + QLatin1String("</a>");
}

bool ExecuteHtmlCommand(const THtmlCommand &cmd, TSynEdit &ed, TFileTypes fileType, const QString &textPath,
                        THtmlCommandDialogs &dialogs, const QString &fileName)
{
    using namespace InsertUtils;
    if (cssStandIn(cmd, ed, fileType))
        return true;
    switch (cmd.Kind) {
    case hkWrapInline:
    case hkWrapBlock:
        WrapTags(ed, fileType, u(cmd.Arg1), u(cmd.Arg2), cmd.Kind == hkWrapInline);
        return true;
    case hkInsert:
        InsertText(ed, u(cmd.Arg1), cmd.Num);
        return true;
    case hkInsertBreak:
        InsertText(ed, u(cmd.Arg1));
        ed.ExecuteCommand(ecLineBreak);
        return true;
    case hkAskNumber:
    case hkAskSize: {
        QString value;
        if (!dialogs.AskValue(tr(cmd.Arg2), u(cmd.Arg3), cmd.Kind == hkAskSize ? atSize : atNumber, value))
            return false;
        InsertValue(ed, fileType, u(cmd.Arg1), value);
        return true;
    }
    case hkColorAttr: {
        quint32 color = quint32(cmd.Num);
        const QString title = *cmd.Arg2 ? tr(cmd.Arg2) : withoutAmp(tr(cmd.Caption));
        if (!dialogs.PickColor(title, color))
            return false;
        InsertText(ed, TryFormat(u(cmd.Arg1), ColorToText(color)));
        return true;
    }
    case hkColorValue: {
        quint32 color = TextToColor(ed.WordAtCursor());
        if (!dialogs.PickColor(tr(cmd.Arg2), color))
            return false;
        ed.SetBlock(ed.WordStart(), ed.WordEnd());
        InsertText(ed, ColorToText(color));
        return true;
    }
    case hkLink: {
        QString url, text = ed.SelText(), attr;
        if (!dialogs.HtmlRef(tr(cmd.Hint), textPath, url, text, attr))
            return false;
        InsertText(ed, LinkTag(url, attr, text), text.isEmpty() ? -4 : 0);
        return true;
    }
    case hkMail: {
        QString address;
        if (!dialogs.MailAddress(address))
            return false;
        const QString s = ed.SelText();
        const QString head = QLatin1String("<a href=\"mailto:") + address + QLatin1String("\">");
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
        WrapTags(ed, fileType, QLatin1String("<a name=\"") + name + QLatin1String("\">"), QStringLiteral("</a>"),
                 true);
        return true;
    }
    case hkGoto: {
        if (fileType != ftHtml)
            return false;
        TAnchorList anchors;
        if (!ReadAnchors(ed, anchors))
            return false;
        QString entry;
        bool ask = anchors.isEmpty();
        if (!ask) {
            QStringList entries;
            for (const TAnchorEntry &a : anchors)
                entries << QString(a.Text).remove(QLatin1Char('|'));
            const int r = dialogs.SelectAnchor(entries, fileName, entry);
            if (r == 0)
                return false;
            ask = r == 6;
        }
        if (ask && !dialogs.InputText(tr(N_("Goto anchor")), tr(N_("Name:")), true, entry))
            return false;
        const QString name = AnchorNameOfEntry(entry);
        if (name.isEmpty())
            return false;
        WrapTags(ed, fileType, QLatin1String("<a href=\"#") + name + QLatin1String("\">"), QStringLiteral("</a>"), true);
        return true;
    }
    case hkComment: {
        const bool html = fileType == ftHtml;
        if (ed.SelAvail()) {
            WrapTags(ed, fileType, html ? QStringLiteral("<!-- ") : QStringLiteral("/* "),
                     html ? QStringLiteral("-->") : QStringLiteral(" */"), true);
            return true;
        }
        QString text;
        if (!dialogs.InputText(tr(N_("Insert comment")), tr(N_("Text:")), false, text))
            return false;
        if (html)
            InsertText(ed, QLatin1String("<!-- ") + text + QLatin1String(" -->"), -4);
        else
            InsertText(ed, QLatin1String("/* ") + text + QLatin1String(" */"), -3);
        return true;
    }
    case hkBackgroundImage: {
        QString link, text;
        if (!dialogs.LinkDialog(tr(cmd.Arg2), QString(), u(cmd.Arg1), textPath, link, text))
            return false;
        InsertText(ed, QLatin1String(" background=\"") + link + QLatin1Char('"'));
        return true;
    }
    case hkTableTemplate: {
        int rows = 2, cols = 2;
        if (!dialogs.TwoNumbers(tr(N_("Table")), tr(N_("Number of rows:")), tr(N_("Number of columns:")), rows,
                                cols))
            return false;
        tableTemplate(ed, rows, cols);
        return true;
    }
    }
    return false;
}

bool EditLinkTag(TSynEdit &ed, TTagMark &mark, const QString &textPath, THtmlCommandDialogs &dialogs)
{
    if (mark.TagType != ttHRef) {
        mark.TagType = ttNone;
        return false;
    }
    const int start = ed.RowColToCharIndex(mark.TagStart);
    const int end = ed.RowColToCharIndex(mark.TagEnd);
    const QString all = ed.Text();
    const QString tag = all.mid(start, end - start);
    QString url, attr;
    LinkAttributes::SplitStartTag(tag, QStringLiteral("href"), url, attr);
    QString text;
    int selEnd = end;
    const int close = all.indexOf(QLatin1String("</a>"), end, Qt::CaseInsensitive);
    if (close >= 0) {
        text = all.mid(end, close - end);
        selEnd = close + 4;
    }
    text.replace(QLatin1String("\r\n"), QLatin1String("|"));
    text.replace(QLatin1Char('\n'), QLatin1Char('|'));
    text.replace(QLatin1Char('\r'), QLatin1Char('|'));
    ed.Select(start, selEnd - start);
    const bool ok = dialogs.HtmlRef(tr(N_("Edit link")), textPath, url, text, attr);
    if (ok) {
        text.replace(QLatin1Char('|'), QLatin1String("\r\n"));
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
