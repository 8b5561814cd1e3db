// Search in files: a generated tree of HTML files searched for a word in the real main
// window (offscreen), from the "Start search" click to the final status.
// Usage: bench_search generate DIR WORD; bench_search search DIR WORD RUNS
// Prints one line per run and the median in seconds.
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
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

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

int search(const QString &root, const QString &word, int runs)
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
    page->findChild<THistoryCombo *>(QStringLiteral("hcSearch"))->SetText(word);
    page->findChild<QRadioButton *>(QStringLiteral("rbSearchFolder"))->click();
    page->findChild<THistoryCombo *>(QStringLiteral("hcSearchDir"))->SetText(root);
    page->findChild<THistoryCombo *>(QStringLiteral("hcSearchTypes"))->SetText(QStringLiteral("htm*"));
    page->findChild<QCheckBox *>(QStringLiteral("cbSearchSubDir"))->setChecked(true);
    page->findChild<QCheckBox *>(QStringLiteral("cbWord"))->setChecked(true);
    auto *start = page->findChild<QPushButton *>(QStringLiteral("btnStartSearch"));
    auto *status = page->findChild<QLabel *>(QStringLiteral("laSearchStatus"));
    QApplication::processEvents();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        start->click();
        times.push_back(t.nsecsElapsed() / 1e9);
        std::printf("run %d: %.3f s  (%s)\n", i + 1, times.back(),
                    qPrintable(status->text().replace(QLatin1Char('\n'), QLatin1Char(' '))));
    }
    std::sort(times.begin(), times.end());
    std::printf("median %.3f\n", times[times.size() / 2]);
    for (TMDIForm *doc : form->Documents())
        doc->TextBuffer()->SetModified(false);
    form->close();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s generate|search DIR WORD [RUNS]\n", argv[0]);
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString dir = QString::fromLocal8Bit(argv[2]);
    const QString word = QString::fromLocal8Bit(argv[3]);
    if (mode == QLatin1String("generate"))
        return generate(dir, word);
    return search(dir, word, argc > 4 ? std::atoi(argv[4]) : 5);
}
