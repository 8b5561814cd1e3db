#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// Restarting the editor through the Restarter program, after a change of the interface
// language or of the dictionaries.
namespace Restart {

// The options of this run that the restarted editor keeps: -ini, -lang and -portable (by any
// abbreviation, "-" or "--"); documents and other arguments are left out. A given newLang
// replaces the value of the -lang options, an empty one drops them:
// ({"-l:de", "a.html", "-ini:x"}, "hu") -> {"-l:hu", "-ini:x"}.
QStringList RestartArguments(const QStringList &args, const std::optional<QString> &newLang = std::nullopt);

// Restarter beside the program file.
QString RestarterFile();

// Starts restarterFile with the program's file name (without folder) and the arguments, as an
// argument list. False with the reason in *error.
bool StartRestarter(const QString &restarterFile, const QString &programFile, const QStringList &args,
                    QString *error);

// Asks message as a Yes/No question at the mouse (default Yes). On Yes starts Restarter with
// RestartArguments(args, newLang) and closes mainWindow; when that fails shows "Restart failed!"
// with the reason and the program runs on. True when the restart is under way.
bool RequestRestart(const QString &message, QWidget *mainWindow,
                    const QStringList &args, const std::optional<QString> &newLang = std::nullopt);

// The click on an interface language item: nothing for the language of this run; otherwise the
// code goes to the language file (not when the language came from the command line, whose -lang
// option then carries the new code) and RequestRestart asks RestartRequiredText().
// True when the restart is under way.
bool ChangeInterfaceLanguage(const QString &code, QWidget *mainWindow, const QStringList &args);

} // namespace Restart
