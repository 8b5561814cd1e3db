// Loads a settings file of 50,000 keys through the INI store and compares the time
// with a plain `grep -c = file` read of the same file.
//   bench_ini [work folder]
#include "foundation/IniFileUtils.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kKeys = 50000;
constexpr int kRuns = 5;

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty; for 5 runs
// it returns the third smallest.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One large list section (as a long project or history list) and many small ones.
bool writeSettings(const QString &fileName)
{
    auto ini = TUnicodeIniFile::CreateForWrite(fileName, true);
    // Runs on through both loops: 40,000 keys in Files, then the other 10,000 as 100 keys each in
    // Section0 to Section99.
    int written = 0;
    // Key 100 becomes Name00100 with folder3/page100.html, since 100 % 97 is 3.
    for (; written < 40000; ++written)
        ini->WriteString(QStringLiteral("Files"), QStringLiteral("Name%1").arg(written, 5, 10, QLatin1Char('0')),
                         QStringLiteral("/home/user/web/site/folder%1/page%2.html").arg(written % 97).arg(written));
    for (int s = 0; written < kKeys; ++s)
        for (int k = 0; k < 100 && written < kKeys; ++k, ++written)
            ini->WriteString(QStringLiteral("Section%1").arg(s), QStringLiteral("Key%1").arg(k),
                             QStringLiteral("value %1").arg(written));
    return ini->Save().Ok();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    // With a folder given, bench.ini stays there after the run; the temporary folder is removed
    // with its contents when tmp goes out of scope.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    const QString fileName = folder + QStringLiteral("/bench.ini");
    if (!writeSettings(fileName)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(fileName));
        return 1;
    }

    std::vector<double> ours;
    qsizetype keys = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        const auto ini = TUnicodeIniFile::CreateForRead(fileName);
        // Read right after the load; counting the keys below is not timed.
        ours.push_back(double(t.nsecsElapsed()) / 1e9);
        // Reset in each run, or five runs would report 250,000 keys instead of 50,000.
        keys = 0;
        for (const QString &section : ini->ReadSections())
            keys += ini->ReadSection(section).size();
    }

    std::vector<double> theirs;
    QByteArray count;
    for (int run = 0; run < kRuns; ++run) {
        QProcess grep;
        QElapsedTimer t;
        // Includes starting the grep process, not just its reading.
        t.start();
        grep.start(QStringLiteral("grep"), {QStringLiteral("-c"), QStringLiteral("="), fileName});
        // False when grep does not start or takes over 60 seconds. The exit code is not looked at,
        // only whether the process ended normally.
        if (!grep.waitForFinished(60000) || grep.exitStatus() != QProcess::NormalExit) {
            std::fprintf(stderr, "grep cannot be run\n");
            return 1;
        }
        theirs.push_back(double(t.nsecsElapsed()) / 1e9);
        // Trimmed because grep ends its count with a newline, which would break the report line.
        count = grep.readAllStandardOutput().trimmed();
    }

    const double a = median(ours);
    const double b = median(theirs);
    std::printf("file: %lld bytes, %lld keys (grep -c = counts %s lines)\n", qlonglong(QFileInfo(fileName).size()),
                qlonglong(keys), count.constData());
    std::printf("TUnicodeIniFile load: %.4f s (median of %d)\n", a, kRuns);
    std::printf("grep -c = file:       %.4f s (median of %d)\n", b, kRuns);
    // Load time over grep time: 0.05 s against 0.01 s prints 5.0x. The goal is only printed;
    // missing it does not change the exit code.
    std::printf("ratio: %.1fx (goal < 20x)\n", a / b);
    return 0;
}
