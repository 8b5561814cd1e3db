// Search in files in the real main window (offscreen), from the click on "Start search" to
// the results painted, beside grep -r and ripgrep (rg -n -j2) with the same options on the
// same folder; the hits of the window checked against ripgrep's count of matches.
// Usage: bench_search generate DIR WORD (a tree of HTML files);
//        bench_search compare PAIRS {NAME FOLDER TYPES WHAT case|nocase word|noword}...
#include "editor/QueltoApp.h"
#include "editor/Queltofrm.h"
#include "editor/QueltofrmSearch.h"
#include "editor/StartScreen.h"
#include "foundation/dialogs/HListBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

namespace {

// 100 folders of 100 files of about 4.5 KB; the word stands in one file of 100.
int generate(const QString &root, const QString &word)
{
    static const char *const words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing",
                                        "elit", "sed", "do", "eiusmod", "tempor", "incididunt", "labore",
                                        "magna", "aliqua", "veniam", "quis", "nostrud", "exercitation"};
    quint32 seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    for (int d = 0; d < 100; ++d) {
        const QString dir = QStringLiteral("%1/folder%2").arg(root).arg(d, 3, 10, QLatin1Char('0'));
        if (!QDir().mkpath(dir))
            return 1;
        for (int f = 0; f < 100; ++f) {
            QByteArray html = "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>Page</title></head>\r\n<body>\r\n";
            const bool withWord = (d * 100 + f) % 100 == 37;
            while (html.size() < 4400) {
                html += "<p>";
                for (int w = 0; w < 12; ++w) {
                    html += words[next() % 20];
                    html += ' ';
                }
                html += "</p>\r\n";
                if (withWord && html.size() > 2000 && !html.contains(word.toUtf8())) {
                    html += "<p>The " + word.toUtf8() + " grows here.</p>\r\n";
                }
            }
            html += "</body></html>\r\n";
            QFile out(QStringLiteral("%1/page%2.html").arg(dir).arg(f, 3, 10, QLatin1Char('0')));
            if (!out.open(QIODevice::WriteOnly) || out.write(html) != html.size())
                return 1;
        }
    }
    return 0;
}

struct TRow {
    QString name;
    QString folder;
    QString types;      // the page's file types; "*" for every file
    QString what;
    bool matchCase = false;
    bool wholeWord = false;
};

// grep with the options of the row (with its output to /dev/null grep would stop at the
// first match of each file).
QStringList grepArgs(const TRow &row)
{
    QStringList args{QStringLiteral("-r"), QStringLiteral("-n")};
    if (!row.matchCase)
        args << QStringLiteral("-i");
    if (row.wholeWord)
        args << QStringLiteral("-w");
    for (const QString &mask : row.types.split(QLatin1Char(','))) {
        if (mask != QLatin1String("*"))
            args << QStringLiteral("--include=*.") + mask;
    }
    args << QStringLiteral("-e") << row.what << row.folder;
    return args;
}

// ripgrep as the issue measured it (two threads, line numbers), on every file as the window
// takes them: hidden ones and those an ignore file names too, links to folders not followed.
QStringList rgArgs(const TRow &row)
{
    QStringList args{QStringLiteral("-n"), QStringLiteral("-j2"), QStringLiteral("--hidden"),
                     QStringLiteral("--no-ignore"), QStringLiteral("--no-messages")};
    args << (row.matchCase ? QStringLiteral("-s") : QStringLiteral("-i"));
    if (row.wholeWord)
        args << QStringLiteral("-w");
    for (const QString &mask : row.types.split(QLatin1Char(','))) {
        if (mask != QLatin1String("*"))
            args << QStringLiteral("-g") << QStringLiteral("*.") + mask;
    }
    args << QStringLiteral("-e") << row.what << row.folder;
    return args;
}

struct TRun {
    double seconds = 0;
    double cpu = 0; // user and system time
    QString result;
};

double processCpu()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

double childrenCpu()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Its output read through a pipe: a file written in a folder the program's explorer
// watches would make work for the next search.
TRun runTool(const QString &program, const QStringList &args)
{
    QProcess tool;
    tool.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    const double cpu = childrenCpu();
    t.start();
    tool.start(program, args);
    tool.waitForFinished(-1);
    TRun run{t.nsecsElapsed() / 1e9, childrenCpu() - cpu, QString()};
    run.result = QStringLiteral("%1 lines").arg(tool.readAllStandardOutput().count('\n'));
    return run;
}

TRun runGrep(const TRow &row)
{
    return runTool(QStringLiteral("grep"), grepArgs(row));
}

TRun runRg(const TRow &row)
{
    return runTool(QStringLiteral("rg"), rgArgs(row));
}

// ripgrep's matches and files with matches: "12 matches in 3 files".
QString rgHits(const TRow &row)
{
    QProcess rg;
    rg.setStandardErrorFile(QProcess::nullDevice());
    rg.start(QStringLiteral("rg"), QStringList{QStringLiteral("--count-matches"), QStringLiteral("--no-filename")}
                                       + rgArgs(row));
    rg.waitForFinished(-1);
    qint64 matches = 0;
    qint64 files = 0;
    for (const QByteArray &line : rg.readAllStandardOutput().split('\n')) {
        if (line.isEmpty())
            continue;
        matches += line.toLongLong();
        ++files;
    }
    return QStringLiteral("%1 matches in %2 files").arg(matches).arg(files);
}

// The window's "12 matches found in 3 file(s)!" in the same words.
QString windowHits(const QString &status)
{
    const QRegularExpression counts(QStringLiteral("^(\\d+) matches found in (\\d+) file"));
    const QRegularExpressionMatch m = counts.match(status);
    if (!m.hasMatch())
        return QStringLiteral("0 matches in 0 files");
    return QStringLiteral("%1 matches in %2 files").arg(m.captured(1), m.captured(2));
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll().split(' ').mid(0, 3).join(' '));
}

struct TSpread {
    double median = 0;
    double low = 0;
    double high = 0;
};


// From the click on "Start search" to the results painted.
TRun runQuelto(QWidget *page, QTreeWidget *results, const TRow &row)
{
    page->findChild<THistoryCombo *>(QStringLiteral("hcSearch"))->SetText(row.what);
    page->findChild<QRadioButton *>(QStringLiteral("rbSearchFolder"))->click();
    page->findChild<THistoryCombo *>(QStringLiteral("hcSearchDir"))->SetText(row.folder);
    page->findChild<THistoryCombo *>(QStringLiteral("hcSearchTypes"))->SetText(row.types);
    page->findChild<QCheckBox *>(QStringLiteral("cbSearchSubDir"))->setChecked(true);
    page->findChild<QCheckBox *>(QStringLiteral("cbWord"))->setChecked(row.wholeWord);
    page->findChild<QCheckBox *>(QStringLiteral("cbCase"))->setChecked(!row.matchCase); // "Ignore case"
    auto *start = page->findChild<QPushButton *>(QStringLiteral("btnStartSearch"));
    auto *status = page->findChild<QLabel *>(QStringLiteral("laSearchStatus"));
    QApplication::processEvents();
    QElapsedTimer t;
    const double cpu = processCpu();
    t.start();
    start->click();
    QApplication::processEvents();
    results->viewport()->repaint();
    TRun run{t.nsecsElapsed() / 1e9, processCpu() - cpu, status->text().replace(QLatin1Char('\n'), QLatin1Char(' '))};
    return run;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

TSpread spreadOf(const std::vector<double> &v)
{
    if (v.empty())
        return {};
    return {median(v), *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end())};
}

// Each row in rounds of the three programs, each round in another order; one block per
// row: the medians, the median of the round ratios beside grep and ripgrep and their spread.
int compare(const QList<TRow> &rows, int pairs)
{
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.filePath(QStringLiteral("config")).toUtf8());
    const QString prgName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    QDir().mkpath(settings.filePath(QStringLiteral("config/Koltrane")));
    {
        QFile ini(settings.filePath(QStringLiteral("config/Koltrane/") + prgName + QStringLiteral(".ini")));
        if (!ini.open(QIODevice::WriteOnly))
            return 1;
        // projects root known; no dictionary to load
        ini.write("[Config]\r\nStdPath=" + settings.filePath(QStringLiteral("projects/")).toUtf8()
                  + "\r\n[Dictionaries]\r\nCount=1\r\nName00=1\r\n");
    }
    TQueltoProgram program;
    if (!program.Start({}))
        return 1;
    THauptForm *form = program.MainForm();
    TSearchPages *pages = form->SearchPages();
    form->LeftPages()->setCurrentWidget(pages->SearchPage());
    QWidget *page = pages->SearchPage();
    auto *results = pages->ResultsPage()->findChild<QTreeWidget *>(QStringLiteral("tvSearchresults"));
    for (const TRow &row : rows) {
        if (!QFileInfo(row.folder).isDir()) {
            // the page would ask with a message box
            std::printf("%-40s no folder %s\n", qPrintable(row.name), qPrintable(row.folder));
            continue;
        }
        // a first run of each, not counted: the files in the cache
        runGrep(row);
        runRg(row);
        runQuelto(page, results, row);
        std::vector<double> q;
        std::vector<double> g;
        std::vector<double> r;
        std::vector<double> toGrep;
        std::vector<double> toRg;
        std::vector<double> cpuToRg;
        TRun lastQ;
        TRun lastG;
        TRun lastR;
        for (int i = 0; i < pairs; ++i) {
            switch (i % 3) {
            case 0:
                lastQ = runQuelto(page, results, row);
                lastG = runGrep(row);
                lastR = runRg(row);
                break;
            case 1:
                lastG = runGrep(row);
                lastR = runRg(row);
                lastQ = runQuelto(page, results, row);
                break;
            default:
                lastR = runRg(row);
                lastQ = runQuelto(page, results, row);
                lastG = runGrep(row);
                break;
            }
            q.push_back(lastQ.seconds);
            g.push_back(lastG.seconds);
            r.push_back(lastR.seconds);
            toGrep.push_back(lastQ.seconds / lastG.seconds);
            toRg.push_back(lastQ.seconds / lastR.seconds);
            cpuToRg.push_back(lastQ.cpu / lastR.cpu);
        }
        const TSpread rg = spreadOf(toRg);
        const TSpread grep = spreadOf(toGrep);
        const TSpread cpu = spreadOf(cpuToRg);
        std::printf("%-40s Quelto %6.3f s  grep -r %6.3f s  rg %6.3f s  (medians of %d rounds)\n", qPrintable(row.name),
                    median(q), median(g), median(r), pairs);
        std::printf("%-40s   ratio to rg %5.2f (spread %.2f-%.2f; goal <= 1.0), to grep -r %5.2f (%.2f-%.2f)\n", "",
                    rg.median, rg.low, rg.high, grep.median, grep.low, grep.high);
        std::printf("%-40s   processor time (user + system) to rg: ratio %.2f (spread %.2f-%.2f)\n", "", cpu.median,
                    cpu.low, cpu.high);
        const QString ours = windowHits(lastQ.result);
        const QString theirs = rgHits(row);
        std::printf("%-40s   hits: Quelto %s, rg %s: %s\n", "", qPrintable(ours), qPrintable(theirs),
                    ours == theirs ? "the same" : "DIFFERENT");
        std::printf("%-40s   Quelto: %s; grep %s: %s; rg %s: %s\n", "", qPrintable(lastQ.result),
                    qPrintable(grepArgs(row).join(QLatin1Char(' '))), qPrintable(lastG.result),
                    qPrintable(rgArgs(row).join(QLatin1Char(' '))), qPrintable(lastR.result));
        std::printf("%-40s   load average: %s\n", "", qPrintable(loadAverage()));
        std::fflush(stdout);
    }
    for (TMDIForm *doc : form->Documents())
        doc->TextBuffer()->SetModified(false);
    form->close();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args.at(1) == QLatin1String("generate"))
        return generate(args.at(2), args.at(3));
    // compare PAIRS then rows of six: NAME FOLDER TYPES WHAT case|nocase word|noword
    if (args.size() >= 9 && args.at(1) == QLatin1String("compare") && (args.size() - 3) % 6 == 0) {
        QList<TRow> rows;
        for (qsizetype i = 3; i + 6 <= args.size(); i += 6)
            rows.append({args.at(i), args.at(i + 1), args.at(i + 2), args.at(i + 3), args.at(i + 4) == QLatin1String("case"),
                         args.at(i + 5) == QLatin1String("word")});
        return compare(rows, qMax(1, args.at(2).toInt()));
    }
    std::fprintf(stderr, "usage: %s generate DIR WORD\n"
                         "       %s compare PAIRS {NAME FOLDER TYPES WHAT case|nocase word|noword}...\n",
                 argv[0], argv[0]);
    return 2;
}
