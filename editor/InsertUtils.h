#pragma once

#include "editor/HtmlOptDlg.h"
#include "editor/QueltoMDI.h"
#include "platform/SynEdit.h"

#include <QString>
#include <QStringList>

// The editing steps every insertion command rests on, on one editor.
// Line breaks written "\r\n" in templates become the document's own line end.
namespace InsertUtils {

// The selection (or nothing) is replaced by s; the caret column then moves by caretDelta.
void InsertText(TSynEdit &ed, const QString &s, int caretDelta = 0);
// "%indent%" and "%tab%" (any case, every occurrence) as blanks for the caret line.
// "%indent%<p>" on a line indented by four blanks -> "    <p>"
QString ExpandPlaceholders(const TSynEdit &ed, const QString &s);
// Width of the caret line's leading blanks and tabs with auto-indent on, else the tab width;
// the tab width also when the line has no indentation.
int IndentPosition(const TSynEdit &ed);
// The first count lines (placeholders expanded), each with a line end, replace the selection;
// the caret goes to the caret line + lineOffset, column caretColumn.
void InsertLines(TSynEdit &ed, const QStringList &lines, int count, int caretColumn, int lineOffset);
// Tags around the selection or an empty pair at the caret; selector blocks in CSS documents.
// A selection that starts after text on its line is moved into a block below that line.
void WrapTags(TSynEdit &ed, TFileTypes fileType, QString openTag, QString closeTag, bool isInline);
// InsertText, then a line break in CSS documents.
void InsertCss(TSynEdit &ed, TFileTypes fileType, const QString &s);
// The value put into fmt's "%s" and inserted, in CSS documents with a line break; an empty value
// leaves the caret one back and no break.
void InsertValue(TSynEdit &ed, TFileTypes fileType, const QString &fmt, const QString &value);

// Colour as $00BBGGRR (red in the low byte) <-> "RRGGBB".
QString ColorToText(quint32 color);
// "FF8000" -> red 255, green 128, blue 0; a part that is not hexadecimal counts 0.
quint32 TextToColor(const QString &s);

// The link or image tag the caret stands in (HTML documents only).
TTagMark FindTagAtCursor(const TSynEdit &ed, TFileTypes fileType);
// The selected text, else the word at the caret.
QString SelectionOrWord(const TSynEdit &ed);

// The bracket matching the one at the caret (or just before it) of ()[]{}<>; false when there
// is none or it has no partner. "a(b)c" with the caret before "(" -> the position of ")"
bool MatchingBracket(const TSynEdit &ed, TBufferCoord &pos);

// The text to decode: the selection, else in HTML documents the text between the single
// quotes around the caret; empty when there is none.
QString DecodeSource(const TSynEdit &ed, TFileTypes fileType);
// "key:n1:n2..." -> the characters (key and 255) xor n; quotes at both ends are dropped.
// "'3:107:98'" -> "ha"; empty without ":" or with a key of 0.
QString DecodeText(const QString &text);

// The lowest free bookmark 0..9; with all in use, markCount is reused and advanced.
int NextBookmark(const TSynEdit &ed, int &markCount);

} // namespace InsertUtils
