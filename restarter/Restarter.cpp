// Restarter [-pid:N] NAME [ARGUMENT ...]: waits until the program NAME (beside the restarter)
// has ended, then starts it again with the arguments, unchanged. With -pid:N it waits for that
// process of NAME only, so that other instances of the program do not hold the restart. Exit status: 0 when started
// (or nothing to do), 1 when the program could not be started, 2 when it did not end.

#include "restarter/RestarterUtils.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <memory>

namespace {

const int kMaxTests = 100;    // 10 seconds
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
        RestarterUtils::ShowError(QStringLiteral("Automatic restart of %1 failed!\nTry manually!").arg(name));
        return 2;
    }

    QProcess process;
    process.setProgram(target);
    process.setArguments(args);
    if (!process.startDetached()) {
        RestarterUtils::ShowError(QStringLiteral("The program %1 could not be started.\n%2").arg(name, process.errorString()));
        return 1;
    }
    return 0;
}
