// Publishes a local tree through the program's own main window, as a user does: the program
// starts with a project over the tree, its transfer command (F9) runs, the transfer dialog is
// answered with "All project files" and Start, and the window's status and log follow the run.
// Prints "<seconds> <mode>". Usage: bench_publish_window host port user tls remote-path tree
// The password comes in BENCH_FTP_PASSWORD (not on the command line, where ps shows it).
#include "editor/ProjectCommands.h"
#include "editor/ProjectDlg.h"
#include "editor/QueltoApp.h"
#include "editor/Queltofrm.h"
#include "editor/StartScreen.h"
#include "editor/TransferDriver.h"
#include "publishing/FtpUtils.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

bool writeText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // a settings folder of the bench's own, thrown away at its end
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// Answers the modal windows of the run: the transfer dialog with "All project files" and
// Start, a certificate question with yes, a message at the end with its default button.
void answerModals(bool &refused)
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
        return;
    if (modal->objectName() == QLatin1String("TransferDialog")) {
        auto *all = modal->findChild<QAbstractButton *>(QStringLiteral("rbTransferMode2"));
        auto *ok = modal->findChild<QAbstractButton *>(QStringLiteral("OkBtn"));
        if (all && ok) {
            all->click();
            ok->click();
            return;
        }
    }
    const QString name = QString::fromLatin1(modal->metaObject()->className());
    if (name.contains(QLatin1String("Password"))) {
        refused = true; // the login was refused: nobody answers here
        std::fprintf(stderr, "bench_publish_window: the server refused the login\n");
    }
    if (auto *dialog = qobject_cast<QDialog *>(modal))
        name.contains(QLatin1String("Cert")) ? dialog->accept() : dialog->reject();
    else
        modal->close();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 7) {
        std::fprintf(stderr, "usage: bench_publish_window host port user tls remote-path tree\n");
        return 2;
    }
    const QString password = qEnvironmentVariable("BENCH_FTP_PASSWORD");
    if (password.isEmpty()) {
        std::fprintf(stderr, "bench_publish_window: no password: BENCH_FTP_PASSWORD holds the server's\n");
        return 2;
    }
    const QString tree = QDir(a.at(6)).absolutePath() + u'/';
    const QString prj = home.filePath(QStringLiteral("projects/Quelto-Projects/bench.prj"));
    const QString ini = home.filePath(QStringLiteral("config/Koltrane/")
                                      + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
                                      + QStringLiteral(".ini"));
    if (!writeText(prj, "[Project]\r\nName=bench\r\nPath=" + tree.toUtf8() + "\r\n")
        || !writeText(ini, "[Config]\r\nStdPath=" + home.filePath(QStringLiteral("projects/")).toUtf8()
                               + "\r\n[Projects]\r\nCount=1\r\nActive=0\r\nName00=" + prj.toUtf8()
                               + "\r\n")) {
        std::fprintf(stderr, "bench_publish_window: cannot write the settings\n");
        return 2;
    }
    TQueltoProgram program;
    if (!program.Start({})) {
        std::fprintf(stderr, "bench_publish_window: the program did not start\n");
        return 2;
    }
    THauptForm *form = program.MainForm();
    TProjectInfo *project = form->Projects()->ActProject();
    if (!project) {
        std::fprintf(stderr, "bench_publish_window: no project\n");
        return 2;
    }
    project->TransferMode = tmFtp;
    project->Host = a.at(1);
    project->Port = a.at(2).toInt();
    project->Username = a.at(3);
    project->Password = password;
    project->SecureMode = a.at(4).toInt();
    project->RemotePath = a.at(5);
    project->Passive = true;
    form->ShowStatus(false); // the commands follow the project's settings
    form->show();
    bool refused = false;
    QTimer modals;
    QObject::connect(&modals, &QTimer::timeout, [&refused] { answerModals(refused); });
    modals.start(5);
    double secs = 0;
    bool off = false;
    bool failed = false;
    QElapsedTimer timer;
    const auto ended = [&] {
        secs = timer.nsecsElapsed() / 1e9;
        // a run that failed counts for nothing: its summary was an error message
        failed = !off && form->Transfer()->NDel() < 0;
        if (failed)
            std::fprintf(stderr, "bench_publish_window: the transfer failed\n");
        for (TMDIForm *doc : form->Documents())
            doc->TextBuffer()->SetModified(false);
        form->close();
        QCoreApplication::quit();
    };
    QTimer::singleShot(0, form, [&] {
        timer.start();
        // the command F9 starts the run; it ends on the run's own thread, with its summary
        QAction *transfer = form->Action(QStringLiteral("ActionTransfer"));
        off = !transfer->isEnabled();
        if (off)
            std::fprintf(stderr, "bench_publish_window: the transfer command is off\n");
        QObject::connect(form->Transfer(), &TTransferDriver::runFinished, form, ended);
        transfer->trigger();
        if (!form->Transfer()->Running())
            ended();
    });
    app.exec();
    std::printf("%.3f window\n", secs);
    return refused || off || failed ? 1 : 0;
}
