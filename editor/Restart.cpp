/*
 * Restarts the editor by handing over to a separate helper program. A language change is saved
 * first, then the user is asked, the main window is closed, and the helper is launched with this
 * process's id and a filtered copy of the arguments. Each step can stop the sequence, and the
 * functions then return false with the editor still running or already ending.
 */
#include "editor/Restart.h"

#include "foundation/GnuGetText.h"
#include "foundation/InitProg.h"
#include "foundation/StringUtils.h"
#include "foundation/LangUtils.h"
#include "foundation/MsgDialogs.h"
#include "foundation/WinUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QWidget>

namespace Restart {

QStringList RestartArguments(const QStringList &args, const std::optional<QString> &newLang)
{
    QStringList kept;
    bool langReplaced = false;
    for (const QString &arg : args) {
        if (arg == QLatin1String("-") || arg == QLatin1String("--") || !arg.startsWith(QLatin1Char('-')))
            continue;
        const int dashes = arg.startsWith(QLatin1String("--")) ? 2 : 1;
        const QString option = arg.mid(dashes);
        const qsizetype colon = option.indexOf(QLatin1Char(':'));
        const QString key = colon >= 0 ? option.left(colon) : option;
        // Only the form with a colon counts as a language option. For "--l:de", dashes is 2 and
        // key is "l", so with "hu" the result is "--l:hu": the user's own spelling survives.
        if (colon >= 0 && IsAbbreviation(key, QStringLiteral("lang"))) {
            if (!newLang) {
                kept.append(arg);
            } else if (!newLang->isEmpty() && !langReplaced) {
                // Only the first language option is rewritten; langReplaced drops later ones, so
                // the new code appears once.
                kept.append(arg.left(dashes) + key + QLatin1Char(':') + *newLang);
                langReplaced = true;
            }
        } else if ((colon >= 0 && IsAbbreviation(key, QStringLiteral("ini")))
                   || (colon < 0 && IsAbbreviation(key, QStringLiteral("portable")))) {
            // The ini option needs a value and the portable option must have none, so
            // "-portable:x" is dropped.
            kept.append(arg);
        }
    }
    return kept;
}

QString RestarterFile()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Restarter");
}

bool StartRestarter(const QString &restarterFile, const QString &programFile, const QStringList &args,
                    QString *error, qint64 waitPid)
{
    if (!QFileInfo(restarterFile).isExecutable()) {
        if (error)
            *error = restarterFile + QStringLiteral(": ") + _("program not found");
        return false;
    }
    QProcess process;
    process.setProgram(restarterFile);
    QStringList arguments;
    if (waitPid > 0)
        arguments << QStringLiteral("-pid:") + QString::number(waitPid);
    arguments << QFileInfo(programFile).fileName() << args;
    process.setArguments(arguments);
    // The restarter has no catalogues: its messages come along in the interface language.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The %s stays unfilled here; the text is passed on as a template.
    env.insert(QStringLiteral("QUELTO_RESTART_FAILED_TEXT"), _("Automatic restart of %s failed!\nTry manually!"));
    env.insert(QStringLiteral("QUELTO_RESTART_NOT_STARTED_TEXT"), _("The program %s could not be started."));
    process.setProcessEnvironment(env);
    // Detached, the helper outlives this process. Success means only that it was launched, not
    // that the editor came back.
    if (!process.startDetached()) {
        if (error)
            *error = process.errorString();
        return false;
    }
    return true;
}

bool RequestRestart(const QString &message, QWidget *mainWindow, const QStringList &args,
                    const std::optional<QString> &newLang)
{
    if (!ConfirmDialogAt(MouseCursorPos(), message, mbYes))
        return false;
    const QString restarter = RestarterFile();
    // StartRestarter() tests this again, but by then the window is closed, too late to let the
    // user carry on.
    if (!QFileInfo(restarter).isExecutable()) {
        ErrorDialog(TMsgText::Plain(_("Restart failed!") + QLatin1Char('\n') + restarter + QStringLiteral(": ") +
                                    _("program not found")));
        return false;
    }
    // The user may still cancel the close (a document's save question): then nothing waits.
    if (mainWindow && !mainWindow->close())
        return false;
    // A termination signal during the close ends the program, it does not restart it.
    if (ProgramEnding())
        return false;
    QString error;
    // Closing the window does not end this process at once, so its id goes along for the helper to
    // wait on.
    if (!StartRestarter(restarter, QCoreApplication::applicationFilePath(), RestartArguments(args, newLang),
                        &error, QCoreApplication::applicationPid())) {
        ErrorDialog(TMsgText::Plain(_("Restart failed!") + QLatin1Char('\n') + error));
        return false;
    }
    return true;
}

bool ChangeInterfaceLanguage(const QString &code, QWidget *mainWindow, const QStringList &args)
{
    if (code == LangCode())
        return false;
    QString error;
    // This comes before the restart question, so answering No there does not undo it.
    if (!SaveLanguageCode(code, &error)) {
        ErrorDialog(TMsgText::Plain(_("The language could not be saved:") + QLatin1Char('\n') + CfgName
                                    + QLatin1Char('\n') + error));
        return false;
    }
    // A language from the command line would be passed on unchanged and return after the restart,
    // so the new code replaces it. Otherwise nullopt leaves the arguments' language options alone.
    return RequestRestart(RestartRequiredText(), mainWindow, args,
                          LangCodeFromCommandLine() ? std::optional<QString>(code) : std::nullopt);
}

} // namespace Restart
