// Publishes a local tree through the transfer driver to an FTP server and prints
// "<seconds> <files copied>". Usage: bench_publish host port user tls remote-path tree [sync]
// With "sync" the run is a synchronized one: server files without a local counterpart go.
// The password comes in BENCH_FTP_PASSWORD (not on the command line, where ps shows it).
#include "editor/ProjectDlg.h"
#include "editor/TransferDriver.h"
#include "editor/TransferLog.h"
#include "publishing/FtpUtils.h"
#include "publishing/TransferDlg.h"
#include "publishing/TransferStat.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 7) {
        std::fprintf(stderr, "usage: bench_publish host port user tls remote-path tree [sync]\n");
        return 2;
    }
    const QString password = qEnvironmentVariable("BENCH_FTP_PASSWORD");
    if (password.isEmpty()) {
        std::fprintf(stderr, "bench_publish: no password: BENCH_FTP_PASSWORD holds the server's\n");
        return 2;
    }
    TProjectInfo project;
    project.TransferMode = tmFtp;
    project.Host = a.at(1);
    project.Port = a.at(2).toInt();
    project.Username = a.at(3);
    project.Password = password;
    project.SecureMode = a.at(4).toInt();
    project.RemotePath = a.at(5);
    project.ProjPath = a.at(6).endsWith(u'/') ? a.at(6) : a.at(6) + u'/';
    project.Passive = true;
    TTransferStatus status;
    TTransferLog log;
    log.UseLog = false;
    TExtFtp ftp(app.applicationDirPath(), QStringLiteral("root.pem"), QString(), QString(), QString());
    TTransferEnv env;
    env.Project = &project;
    env.Status = &status;
    env.Log = &log;
    env.Ftp = &ftp;
    env.ConfirmCert = [](const TCerticateInfo &) { return true; };
    // The driver asks again after a refused login; nobody answers here (a dialog would wait).
    env.AskPassword = [&](const QString &, const QString &, QString &) {
        std::fprintf(stderr, "bench_publish: %s:%d refused the login of %s: %s\n", qPrintable(project.Host),
                     project.Port, qPrintable(project.Username), qPrintable(ftp.LastErrorText()));
        return false;
    };
    bool failed = false;
    env.ShowError = [&](const QString &m) {
        failed = true;
        std::fprintf(stderr, "%s\n", qPrintable(m));
    };
    env.Summary = [&](int nDel, int) {
        if (nDel < 0)
            failed = true;
        status.hide();
    };
    env.Confirm = [](const QString &) { return true; }; // the question before a synchronized run
    TTransferDriver driver(env);
    QElapsedTimer timer;
    timer.start();
    const bool sync = a.size() > 7 && a.at(7) == QLatin1String("sync");
    driver.Transfer(tmAllFiles | tmSubDirs | (sync ? tmSync : 0), QString(), QString(), {});
    // the run goes on its own thread until its summary
    if (driver.Running()) {
        QEventLoop loop;
        QObject::connect(&driver, &TTransferDriver::runFinished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const double secs = timer.nsecsElapsed() / 1e9;
    std::printf("%.3f %d\n", secs, driver.NCop());
    return failed ? 1 : 0;
}
