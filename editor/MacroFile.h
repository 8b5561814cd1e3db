#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "platform/Result.h"

// One text macro: its description (the name in the list) and its text, whose lines
// are separated by CR LF.
struct TMacro {
    QString Description;
    QString Text;
    bool operator==(const TMacro &) const = default;
};

// The text macro file: UTF-8 with BOM, CR LF after every line. Each macro is a line
// "#" + description followed by its text lines:
//   #Table row          -> {"Table row", "<tr>\r\n  <td></td>\r\n</tr>"}
//   <tr>
//     <td></td>
//   </tr>
// A text line beginning with "#" is written with a second "#" ("##id { }" reads as
// "#id { }"); a description beginning with "#" is written after a blank ("# #x").
namespace MacroFile {

// Reads by byte-order mark (UTF-8, UTF-16 LE/BE), else Windows-1252. Text before the
// first "#" line, macros without text and macros without description are dropped;
// leading empty lines of a text are dropped.
QList<TMacro> Parse(const QByteArray &bytes);
QByteArray Format(const QList<TMacro> &macros);

// A missing file gives an empty list; false with the reason when it cannot be read.
bool Load(const QString &fileName, QList<TMacro> &macros, QString *errorText = nullptr);
// A failure carries errno and the system's reason.
TResult<> Save(const QString &fileName, const QList<TMacro> &macros);

// Any line end (CR LF, LF, CR) as CR LF: how a text is kept. "a\nb\rc" -> "a\r\nb\r\nc"
QString ToCrLf(const QString &text);
// The kept CR LF line ends as `lineBreak`, for inserting into a document.
QString ToLineBreak(const QString &text, const QString &lineBreak);

} // namespace MacroFile
