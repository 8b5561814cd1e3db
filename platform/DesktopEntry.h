#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The command of a freedesktop desktop entry (a .desktop file's Exec), made ready to start
// one program on one document: the Exec value split into the program and its arguments as
// the entry quotes them, its field codes replaced. No shell ever sees the result, so a
// document name with blanks, quotes, "%" or "$" stays one argument, unchanged.
namespace DesktopEntry {

enum class TExecError {
    None,
    Unreadable, // the file cannot be read (errno in the error's code)
    NoCommand,  // no [Desktop Entry] group with an Exec key
    BadQuoting, // an unterminated quote or a stray escape
};

struct TCommand {
    QString Program;
    QStringList Arguments;
    QString WorkDir; // the entry's Path, empty when it has none
};

// Splits an Exec value for the document (a local file): %f and %F become its name, %u and %U
// its file URL, %c the entry's name, %k the entry file, %i "--icon" and the icon when there is
// one, %% a "%"; the deprecated and unknown codes go. A field code counts only as a whole
// argument outside quotes; inside quotes the text is taken as written. When the value names
// no file or URL code, the document is added as the last argument.
TExecError SplitExec(const QString &exec, const QString &document, TCommand &command,
                     const QString &entryFile = QString(), const QString &name = QString(),
                     const QString &icon = QString());

// The keys of the [Desktop Entry] group of a desktop file's text, values as written:
// "[Desktop Entry]\nExec=firefox %u" gives {"Exec": "firefox %u"}. Localised keys
// ("Name[de]") stay apart from the plain ones; comments and other groups are passed over.
QHash<QString, QString> EntryKeys(const QString &text);

// Reads the entry's Exec, Path, Name and Icon and splits the command for the document.
// errnoCode receives the system's error of an unreadable file.
TExecError ReadCommand(const QString &entryFile, const QString &document, TCommand &command,
                       int *errnoCode = nullptr);

} // namespace DesktopEntry
