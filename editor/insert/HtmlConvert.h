#pragma once

#include <QString>

class THtmlCharList;

// The options of the HTML-to-text conversion.
struct TRemoveTagsOptions {
    bool Wrap = false;
    bool UseParagraph = false;
    bool UseNewline = false;
    bool UseHeadLine = false;
    bool UseListLine = false;
    bool UseTableData = false;
    bool ExtraLine = false;
    int LineLength = 80;
};

// Rewrites of document text; no editor involved.
namespace HtmlConvert {

// ISO-group entities to their characters, one pass: "&amp;lt;" -> "&lt;".
QString EntitiesToChars(const QString &s, const THtmlCharList &list);
// Characters 160..255 that the ISO group names to their entities: "Grüße" -> "Gr&uuml;&szlig;e".
QString CharsToEntities(const QString &s, const THtmlCharList &list);
// Tag and attribute names in lower or upper case; values, text, comments, "<? ?>" blocks and
// the contents of script and style stay: "<A HREF='X'>Y</A>" -> "<a href='X'>Y</a>".
QString TagCase(const QString &s, bool upper);
// The word around offset caret that the entity command takes: the characters between the
// nearest ">" or white space before and "<" or white space after. Start and length.
QPair<int, int> EntityWordRange(const QString &text, int caret);

// Re-wraps s at rightEdge: column is the 0-based column of its first character, indent the
// blanks that start every following line. Line breaks are "\r\n".
QString WrapText(const QString &s, int column, int indent, int rightEdge);

// "<a href=\"x\">it's" -> "&lt;a href=&quot;x&quot;&gt;it&lsquo;s"
QString EscapeHtmlText(const QString &s);
// Clipboard text as the body of a JavaScript string, continued over lines with "\".
QString JsArgument(const QString &text, int rightEdge);
// Text inside a single-quoted JavaScript string: "\" and "'" escaped.
QString JsSingleQuoted(const QString &s);
// "key:n1:n2..." with each character code xor key: ("ab", 200) -> "200:169:170"
QString MailCode(const QString &address, int key);

// The plain text of an HTML page, lines ended by "\r\n"; empty when no text is left.
QString HtmlToText(const QString &html, const TRemoveTagsOptions &options, const THtmlCharList &list);

} // namespace HtmlConvert
