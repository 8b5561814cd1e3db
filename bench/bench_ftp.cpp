// Uploads a folder tree or one file through TExtFtp and prints the seconds it took.
// bench_ftp HOST PORT USER TLS(0|2) REMOTE_DIR LOCAL_PATH; the password in BENCH_FTP_PASSWORD
#include "publishing/FtpUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

// Connects, enters the remote folder and uploads either one file or a whole tree, then prints the
// seconds and the number of files. The uploads pass bare file names, so they depend on the
// server's current folder: for a tree, each subfolder is entered, filled and left again before the
// next. The first failing step prints its error and ends the run with code 1.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    // The program name and six arguments.
    if (a.size() != 7) {
        fprintf(stderr, "usage: bench_ftp HOST PORT USER TLS REMOTE_DIR LOCAL_PATH\n");
        return 2;
    }
    TExtFtp ftp;
    ftp.Host = a.at(1);
    ftp.Port = a.at(2).toInt();
    ftp.Username = a.at(3);
    ftp.Password = qEnvironmentVariable("BENCH_FTP_PASSWORD");
    ftp.SetSecureTransfer(a.at(4).toInt());
    ftp.OnConfirmCert = [](const TCerticateInfo &) { return true; }; // the bench server's own certificate
    const QString remote = a.at(5);
    const QString local = a.at(6);
    QElapsedTimer timer;
    // Starts before Connect and is read after Disconnect, so login and folder changes count as
    // well.
    timer.start();
    if (!ftp.Connect()) {
        fprintf(stderr, "connect: %s\n", qPrintable(ftp.IndyError()));
        return 1;
    }
    if (!ftp.ForceDir(remote)) {
        fprintf(stderr, "folder %s: %s\n", qPrintable(remote), qPrintable(ftp.IndyError()));
        return 1;
    }
    const QString base = ftp.CurrentDir();
    int files = 0;
    if (QFileInfo(local).isFile()) {
        // 0 means success; another value is printed as the error code.
        const int code = ftp.CopyFile(local, QFileInfo(local).fileName());
        if (code != 0) {
            fprintf(stderr, "upload: %d %s\n", code, qPrintable(ftp.IndyError()));
            return 1;
        }
        files = 1;
    } else {
        // folder by folder, as the publishing run does it
        QStringList dirs{QString()};
        QDirIterator it(local, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            dirs << QDir(local).relativeFilePath(it.next());
        // The empty entry comes first and a parent before its children, as "a" sorts before "a/b".
        dirs.sort();
        for (const QString &rel : dirs) {
            if (!rel.isEmpty() && !ftp.ForceDir(rel)) {
                fprintf(stderr, "folder %s: %s\n", qPrintable(rel), qPrintable(ftp.IndyError()));
                return 1;
            }
            // Sorted by name for the same order in each run. Hidden files are left out, since
            // QDir::Hidden is not asked for.
            const QFileInfoList entries = QDir(QDir(local).filePath(rel)).entryInfoList(QDir::Files, QDir::Name);
            for (const QFileInfo &fi : entries) {
                const int code = ftp.CopyFile(fi.absoluteFilePath(), fi.fileName());
                if (code != 0) {
                    fprintf(stderr, "upload %s: %d %s\n", qPrintable(fi.filePath()), code, qPrintable(ftp.IndyError()));
                    return 1;
                }
                ++files;
            }
            // Each rel is relative to the remote start folder, so the session has to be back there
            // before the next one.
            if (!rel.isEmpty() && !ftp.ForceDirUp()) {
                fprintf(stderr, "back from %s failed\n", qPrintable(rel));
                return 1;
            }
        }
    }
    ftp.Disconnect();
    printf("%.3f %d\n", timer.nsecsElapsed() / 1e9, files);
    // An empty CurrentDir after entering the remote folder turns the exit code to 1, though the
    // result is still printed.
    return base.isEmpty() ? 1 : 0;
}
