// HTML to plain text, characters to entities and upper-case tags on large pages; and the word
// overlap of two plain texts (the peer check against another HTML-to-text converter).
// Usage: bench_convert text IN.html OUT.txt | doc IN.html | overlap A.txt B.txt | join OUT MB FILES..
// Prints "what seconds" lines; overlap prints both directions.
#include "editor/QueltoMDI.h"
#include "editor/insert/ConvertActions.h"
#include "editor/insert/HtmlCharDlg.h"
#include "editor/insert/HtmlConvert.h"
#include "foundation/InitProg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>

#include <cstdio>

namespace {

// The least TMDIForm needs as its owner in the doc mode; calls other than GetId go to the base
// class.
class NullMain : public TMainWindowLink
{
public:
    int GetId() override { return 1; }
};

// A file that cannot be opened reads as an empty array, just like an empty file, so callers see no
// difference.
QByteArray readFile(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void report(const char *what, double seconds)
{
    std::printf("%-22s %8.3f s\n", what, seconds);
    std::fflush(stdout);
}

// The reference points into the object HtmlCharDialog() returns and shows what the load just
// before put there. main calls this once, before a clock starts, so loading the list is not part
// of the times.
const THtmlCharList &charList()
{
    HtmlCharDialog()->LoadCharList(PrgPath, QStringLiteral("html-codes.txt"), QStringLiteral("html-codes.txt"));
    return HtmlCharDialog()->CharList();
}

// Words: runs of letters and digits.
QHash<QString, int> words(const QString &text)
{
    // Case is kept, so "The" and "the" are two words; "a, b a" gives a=2, b=1.
    QHash<QString, int> out;
    QString w;
    for (const QChar c : text) {
        if (c.isLetterOrNumber()) {
            w += c;
        } else if (!w.isEmpty()) {
            // The first separator after a run closes the word; further ones find w empty and count
            // nothing.
            ++out[w];
            w.clear();
        }
    }
    // A word that reaches the end of the text has no separator after it to close it.
    if (!w.isEmpty())
        ++out[w];
    return out;
}

// Repeats count: {a:2, b:1} gives 3, not the 2 distinct words.
int total(const QHash<QString, int> &h)
{
    int n = 0;
    for (int v : h)
        n += v;
    return n;
}

// Counts each word as often as both texts have it. {x:3, y:1} against {x:2} gives 2, since value()
// yields 0 for the missing y. Swapping the arguments gives the same number.
int shared(const QHash<QString, int> &a, const QHash<QString, int> &b)
{
    int n = 0;
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        n += qMin(it.value(), b.value(it.key()));
    return n;
}

} // namespace

// Each mode returns from its own block. A known mode with too few arguments matches no block and
// ends at the "unknown mode" message with code 2.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    InitProgramPaths();
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s text|doc|overlap|join ...\n", argv[0]);
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    if (mode == QLatin1String("join") && argc >= 5) {
        QByteArray all;
        // Widened before the multiplication, so 2048 MB and more do not overflow an int.
        const qint64 want = qint64(atoi(argv[3])) * 1024 * 1024;
        // Files are appended whole, in turn, with the size checked before each. The result reaches
        // the wanted size and may pass it by part of the last file: 1 MB from one 700 KiB file
        // gives 1400 KiB.
        while (all.size() < want)
            for (int i = 4; i < argc && all.size() < want; ++i)
                all += readFile(QString::fromLocal8Bit(argv[i]));
        QFile out(QString::fromLocal8Bit(argv[2]));
        if (!out.open(QIODevice::WriteOnly) || out.write(all) != all.size())
            return 1;
        return 0;
    }
    if (mode == QLatin1String("overlap") && argc >= 4) {
        const auto a = words(QString::fromUtf8(readFile(QString::fromLocal8Bit(argv[2]))));
        const auto b = words(QString::fromUtf8(readFile(QString::fromLocal8Bit(argv[3]))));
        const int common = shared(a, b);
        // An empty text gets 0 instead of a division by zero. With 2 common words and totals of 4
        // and 2 the line starts 0.5000 1.0000.
        const double ab = total(a) ? double(common) / total(a) : 0;
        const double ba = total(b) ? double(common) / total(b) : 0;
        std::printf("%.4f %.4f %d %d\n", ab, ba, total(a), total(b));
        return 0;
    }
    const QString html = QString::fromUtf8(readFile(QString::fromLocal8Bit(argv[2])));
    const THtmlCharList &list = charList();
    if (mode == QLatin1String("text") && argc >= 4) {
        // Filled by position: the seven switches look alike, so a new field order in
        // TRemoveTagsOptions would change the run without an error.
        const TRemoveTagsOptions options{true, true, true, true, true, true, true, 80};
        QElapsedTimer t;
        t.start();
        const QString text = HtmlConvert::HtmlToText(html, options, list);
        // Taken before the output file is opened, so only the conversion counts.
        const double s = t.nsecsElapsed() / 1e9;
        QFile out(QString::fromLocal8Bit(argv[3]));
        if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0)
            return 1;
        // One more argument after OUT.txt silences the time line; the text is written either way.
        if (argc == 4)
            report("html to text", s);
        return 0;
    }
    if (mode == QLatin1String("doc")) {
        NullMain main;
        // Declared after the link it points to, so the form is destroyed first.
        TMDIForm form(&main, ftHtml, nullptr);
        form.resize(800, 600);
        form.show();
        TSynEdit *ed = form.TextBuffer();
        ed->SetText(html);
        // Work queued by showing the form and setting the text is done here, or the first
        // conversion would be charged for it.
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        // First the entities to characters, so that the other way has work to do.
        ConvertActions::EntitiesToChars(*ed, list);
        // Inside the measured time, so that updates queued by the conversion count too.
        QApplication::processEvents();
        report("entities to chars", t.nsecsElapsed() / 1e9);
        // Shows how many characters of this range the next step finds. The count itself is not
        // timed, as the clock restarts after it.
        int latin = 0;
        for (const QChar c : ed->Text())
            latin += c.unicode() >= 160 && c.unicode() <= 255;
        std::printf("%-22s %8d\n", "characters 160..255", latin);
        t.restart();
        ConvertActions::CharsToEntities(*ed, list);
        QApplication::processEvents();
        report("chars to entities", t.nsecsElapsed() / 1e9);
        t.restart();
        ConvertActions::ChangeTagCase(*ed, true);
        QApplication::processEvents();
        report("upper-case tags", t.nsecsElapsed() / 1e9);
        ed->SetModified(false);
        return 0;
    }
    std::fprintf(stderr, "unknown mode\n");
    return 2;
}
