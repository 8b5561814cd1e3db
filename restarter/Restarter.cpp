// Restarter [-pid:N] NAME [ARGUMENT ...]: waits until the program NAME (beside the restarter)
// has ended, then starts it again with the arguments, unchanged. With -pid:N it waits for that
// process of NAME only, so that other instances of the program do not hold the restart. A
// program that does not end within 10 s, or that cannot be started, is reported in a message
// box; the exit status is 0 in every case.

#include "restarter/RestarterUtils.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <memory>

namespace {

const int kMaxTests = 100;    // 10 seconds
// Texts in the editor's interface language, passed by the editor.
const char kFailedText[] = "QUELTO_RESTART_FAILED_TEXT";
const char kNotStartedText[] = "QUELTO_RESTART_NOT_STARTED_TEXT";
const int kPauseMs = 100;

} // namespace

int main(int argc, char *argv[])
{
    // Taken before QApplication, which would consume arguments such as "-style".
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const qint64 waitPid = args.isEmpty() ? 0 : RestarterUtils::WaitPidOption(args.first());
    if (waitPid > 0)
        args.removeFirst();
    if (args.isEmpty())
        return 0;

    std::unique_ptr<QCoreApplication> app;
    if (qEnvironmentVariableIsSet("QUELTO_RESTARTER_QUIET"))
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);

    const QString target = RestarterUtils::JoinPath(QCoreApplication::applicationDirPath(), args.takeFirst());
    const QString name = QFileInfo(target).fileName();

    bool running = true;
    for (int test = 0; test < kMaxTests && running; ++test) {
        QThread::msleep(kPauseMs);
        running = waitPid > 0 ? RestarterUtils::IsProcessRunning(waitPid, target)
                              : RestarterUtils::IsProgramRunning(target);
    }
    if (running) {
        RestarterUtils::ShowError(RestarterUtils::MessageText(
            kFailedText, QStringLiteral("Automatic restart of %s failed!\nTry manually!"), name));
        return 0; // the message tells the failure; the exit code is 0 in every case
    }

    QProcess process;
    process.setProgram(target);
    process.setArguments(args);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QLatin1String(kFailedText));
    env.remove(QLatin1String(kNotStartedText));
    process.setProcessEnvironment(env);
    if (!process.startDetached()) {
        RestarterUtils::ShowError(RestarterUtils::MessageText(
                                      kNotStartedText, QStringLiteral("The program %s could not be started."), name) +
                                  QLatin1Char('\n') + process.errorString());
        return 0;
    }
    return 0;
}
