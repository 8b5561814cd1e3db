#pragma once

#include <QString>
#include <QStringList>

// The restarter's own small copies of the foundation's routines: it links no library of ours.
namespace RestarterUtils {

// folder + "/" + name; the name alone for an empty folder, the folder alone for an empty name.
// ("/opt/q", "Quelto") -> "/opt/q/Quelto"; ("/opt/q", "sub/Quelto") -> "/opt/q/sub/Quelto".
QString JoinPath(const QString &folder, const QString &name);

// True when a process of another id than ours runs the program file (compared by full path,
// as /proc/<pid>/exe names it; processes we may not look at are skipped).
bool IsProgramRunning(const QString &programFile);

// True while the process pid runs the program file (a process that ended, or whose id now
// runs another program, does not count).
bool IsProcessRunning(qint64 pid, const QString &programFile);

// The value of a leading "-pid:N" argument; 0 when the argument is not one.
qint64 WaitPidOption(const QString &argument);

// The text of a message: the translation the editor passed in the environment variable when
// it holds exactly one "%s", else the English text; "%s" then becomes name.
// ("QUELTO_X" = "Neustart von %s fehlgeschlagen!", ..., "Quelto") -> "Neustart von Quelto fehlgeschlagen!"
QString MessageText(const char *variable, const QString &english, const QString &name);

// The error dialog: caption "Restarter", OK, centred, above all windows. With
// $QUELTO_RESTARTER_QUIET set the text goes to standard error instead.
void ShowError(const QString &text);

} // namespace RestarterUtils
