#pragma once

#include "platform/SynUnicode.h"

#include <QList>
#include <QString>
#include <QStringList>

// The document window's rules that need no window: charsets, messages, template carets.

// Charset names of the encodings and the HTML meta charset.
namespace HtmlCharset {
// "UTF-8", "UTF-16", "UTF-16", "ISO-8859-1"
QString CharsetName(TSynEncoding encoding);
// The encoding's name as the user's files have it, for messages: "UTF-8", "UTF-16LE",
// "UTF-16BE", "Windows-1252" (the program's ANSI code page).
QString EncodingName(TSynEncoding encoding);
// Table order seUTF8, seUTF16LE, seUTF16BE, seAnsi; no match gives seAnsi.
TSynEncoding EncodingOfCharset(const QString &charset);
struct TRange {
    int Start = -1; // 0-based character offset of the value, -1 when not found
    int Length = 0;
    bool Found() const { return Start >= 0; }
};
// The charset value of the first <meta http-equiv="Content-Type" content="...; charset=X">
// or <meta charset="X"> outside comments, whatever the quoting and attribute order.
// "<meta content='text/html; charset=utf-8' http-equiv=Content-Type>" -> range of "utf-8"
// tagEnd: the offset after the meta tag the value came from (the text's size when the tag
// runs to the end).
TRange FindMetaCharset(const QString &text, int *tagEnd = nullptr);
// The name of a style sheet's @charset rule, which must open the text exactly so:
// "@charset \"UTF-8\";\r\n..." -> "UTF-8"; empty when there is none.
QString LeadingCharsetRule(const QString &text);
} // namespace HtmlCharset

// The characters for a message, at most max: {U+0151, U+0434} -> "ő (U+0151), д (U+0434)";
// more than max end in "...", a character that does not print shows its code only.
QString UnstorableCharsText(const QList<char32_t> &chars, int max);

// Caret lines of templates: "$" line "," char, and nothing else on the line.
namespace TemplateCaret {
// Index (0-based) of the last caret line in lines, -1 when none; line and char set when found.
int FindLast(const QStringList &lines, int &line, int &chr);
QString Format(int line, int chr); // "$12,5"
} // namespace TemplateCaret
