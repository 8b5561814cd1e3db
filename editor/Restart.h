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
// argument list; with a waitPid > 0 the restarter waits for that process alone ("-pid:N" comes
// first). False with the reason in *error.
bool StartRestarter(const QString &restarterFile, const QString &programFile, const QStringList &args,
                    QString *error, qint64 waitPid = 0);

// Asks message as a Yes/No question at the mouse (default Yes). On Yes closes mainWindow and,
// once that close was accepted, starts Restarter with RestartArguments(args, newLang), waiting
// for this process. A missing restarter is reported before anything closes ("Restart failed!"
// with the reason; the program runs on); a cancelled close starts nothing. True when the
// restart is under way.
bool RequestRestart(const QString &message, QWidget *mainWindow,
                    const QStringList &args, const std::optional<QString> &newLang = std::nullopt);

// The click on an interface language item: nothing for the language of this run; otherwise the
// code goes to the language file (not when the language came from the command line, whose -lang
// option then carries the new code) and RequestRestart asks RestartRequiredText().
// True when the restart is under way.
bool ChangeInterfaceLanguage(const QString &code, QWidget *mainWindow, const QStringList &args);

} // namespace Restart
