// Opening, saving and typing into a large HTML document, against QScintilla alone.
// Usage: bench_editor <mode> <file>; modes: generate <MB>, raw, open, save, type.
// Prints "mode seconds peak-RSS-KiB" lines.
#include "editor/QueltoMDI.h"

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QSaveFile>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A high-water mark of the whole process: it never falls, so a later line includes the peaks of
// earlier steps. Linux gives ru_maxrss in KiB; the zeroed struct makes a failed call report 0.
long peakRssKiB()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

void report(const char *what, double seconds)
{
    std::printf("%-12s %8.3f s  peak RSS %8ld KiB\n", what, seconds, peakRssKiB());
    std::fflush(stdout);
}

// Saves that reach the link go straight back to the form's own SaveText; the three flags are
// ignored.
class NullMain : public TMainWindowLink
{
public:
    int GetId() override { return 1; }
    bool SaveTextFromMDI(TMDIForm *c, bool, bool, bool) override { return c->SaveText(); }
};

// The result is the exit code of the program. QSaveFile writes to a temporary file, so an existing
// document stays as it was until commit succeeds.
int generate(const QString &file, int megabytes)
{
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    f.write("<!DOCTYPE html>\r\n<html><head><meta http-equiv=\"Content-Type\" "
            "content=\"text/html; charset=UTF-8\"><title>Bench</title></head>\r\n<body>\r\n");
    // Encoded once and repeated. The umlauts take two bytes each and the euro sign three, so byte
    // and character positions differ in the test document.
    const QByteArray row = QStringLiteral(
        "<p class=\"row\">Gr\u00FC\u00DFe aus K\u00F6ln &amp; <a href=\"page.html#x\">mehr</a> "
        "<!-- note --> <b>fett</b> \u20AC 42</p>\r\n").toUtf8();
    const qint64 target = qint64(megabytes) * 1024 * 1024;
    qint64 written = 0;
    // Only whole rows are written, so the rows end at the target or less than one row past it;
    // head and foot are not counted.
    while (written < target)
        written += f.write(row);
    f.write("</body></html>\r\n");
    return f.commit() ? 0 : 1;
}

// BENCH_AT=end types at the end of the document, else in the middle.
bool atEnd() { return qEnvironmentVariable("BENCH_AT") == QLatin1String("end"); }

// BENCH_KEYS keys (default 200).
int keyCount()
{
    // An unset variable or one that is no number reads as 0, which like a negative value selects
    // the default.
    const int n = qEnvironmentVariableIntValue("BENCH_KEYS");
    return n > 0 ? n : 200;
}

// repaint() paints at once instead of queueing an update, so a clock read after this call includes
// the first painting. The event rounds handle showing and layout before it and whatever painting
// queued after it.
void showAndPaint(QWidget *w)
{
    w->resize(1000, 700);
    w->show();
    QApplication::processEvents();
    w->repaint();
    QApplication::processEvents();
}

} // namespace

// generate and raw finish before a form is made. The other modes share the timed opening, and a
// mode that is neither open nor save goes on to the typing run.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s generate|raw|open|type FILE [MB]\n", argv[0]);
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString file = QString::fromLocal8Bit(argv[2]);
    if (mode == QLatin1String("generate"))
        return generate(file, argc > 3 ? atoi(argv[3]) : 20);

    QElapsedTimer t;
    if (mode == QLatin1String("raw")) {
        QsciScintilla sci;
        // Must precede the text: SCI_SETTEXT hands over bare bytes, and this tells the control to
        // read them as UTF-8.
        sci.setUtf8(true);
        QsciLexerHTML lexer;
        sci.setLexer(&lexer);
        // From here the time covers reading the file, setting the text and the first painting.
        t.start();
        {
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly))
                return 1;
            const QByteArray bytes = f.readAll();
            // SCI_SETTEXT stops at the first zero byte; QByteArray keeps one after its data.
            sci.SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, bytes.constData());
        }
        showAndPaint(&sci);
        report("raw-load", t.elapsed() / 1000.0);
        t.restart();
        {
            QSaveFile out(file + QStringLiteral(".raw"));
            out.open(QIODevice::WriteOnly);
            const long len = sci.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
            // Points into the control's own buffer and holds only until the text changes, so it is
            // written at once, without a copy.
            const char *p = static_cast<const char *>(sci.SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
            out.write(p, len);
            out.commit();
        }
        report("raw-save", t.elapsed() / 1000.0);
        // After the report, so the deletion is not timed.
        QFile::remove(file + QStringLiteral(".raw"));
        // Typing in the middle, repainting after every key, as below.
        sci.SendScintilla(QsciScintillaBase::SCI_GOTOLINE, atEnd() ? sci.lines() - 1 : sci.lines() / 2);
        const int rawKeys = keyCount();
        t.restart();
        for (int i = 0; i < rawKeys; ++i) {
            // Key code and text run through the alphabet together: i = 25 types z, i = 26 starts
            // again with a. sendEvent does not take ownership, so the event can live on the stack.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, QString(QChar(u'a' + i % 26)));
            QApplication::sendEvent(&sci, &press);
            QApplication::processEvents();
        }
        const double rawSecs = t.elapsed() / 1000.0;
        std::printf("raw-typing   %8.3f ms per key (%d keys)\n", rawSecs * 1000.0 / rawKeys, rawKeys);
        return 0;
    }

    NullMain main;
    // Destroyed before the link it refers to, as it is declared later.
    TMDIForm form(&main, ftHtml, nullptr);
    // BENCH_ENCODING=ansi: the window of an ANSI project (the encoding rule runs on open).
    form.SetEncoding(qEnvironmentVariable("BENCH_ENCODING") == QLatin1String("ansi") ? seAnsi : seUTF8);
    form.SetUseBom(false);
    t.start();
    if (!form.LoadText(file))
        return 1;
    showAndPaint(&form);
    report("open", t.elapsed() / 1000.0);
    if (mode == QLatin1String("open")) {
        // Saving goes to a second name, so the measured input stays unchanged for the next run.
        form.SetTextName(file + QStringLiteral(".out"));
        t.restart();
        if (!form.SaveText())
            return 1;
        report("save", t.elapsed() / 1000.0);
        QFile::remove(file + QStringLiteral(".out"));
        return 0;
    }
    if (mode == QLatin1String("save")) {
        // The save of a changed document, as the save command does it (the encodability
        // check is part of the encoding); BENCH_SAVES rounds (default 7).
        const int asked = qEnvironmentVariableIntValue("BENCH_SAVES");
        const int n = asked > 0 ? asked : 7;
        form.SetTextName(file + QStringLiteral(".out"));
        std::vector<double> times;
        for (int i = 0; i < n; ++i) {
            // Set before the clock restarts, so only SaveText is timed.
            form.TextBuffer()->SetModified(true);
            t.restart();
            if (!form.SaveText())
                return 1;
            times.push_back(t.nsecsElapsed() / 1e9);
        }
        std::sort(times.begin(), times.end());
        // After sorting, index 0 is the fastest and size/2 the median: the fourth of 7, or the
        // upper of the two middle values for an even count. The label asks the form for its
        // encoding instead of repeating BENCH_ENCODING.
        std::printf("save-%-6s %8.1f ms median, %.1f ms fastest of %d\n", form.Encoding() == seAnsi ? "ansi" : "utf8",
                    times[times.size() / 2] * 1e3, times[0] * 1e3, n);
        QFile::remove(file + QStringLiteral(".out"));
        return 0;
    }
    // Typing in the middle of the document, repainting after every key.
    TSynEdit *ed = form.TextBuffer();
    ed->SetCaretXY({5, atEnd() ? ed->LineCount() : ed->LineCount() / 2});
    // sendEvent delivers to exactly this object and does not look for the focus, so the keys must
    // go to the inner widget, not to the form.
    QWidget *w = ed->EditorWidget();
    const int keys = keyCount();
    // Keys into a document whose highlighting has settled, as a while after opening it.
    t.restart();
    // Sleeps until an event arrives instead of spinning; the highlighting has to advance through
    // events for this loop to end.
    while (ed->HighlightedLength() < ed->TextLength())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("highlighted  %8.3f s for the rest of the document after open\n", t.elapsed() / 1000.0);
    t.restart();
    for (int i = 0; i < keys; ++i) {
        const QChar c = QChar(u'a' + i % 26);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        // Handles the updates queued by this key before the next one, so they are not merged into
        // one painting at the end.
        QApplication::processEvents();
    }
    const double secs = t.elapsed() / 1000.0;
    std::printf("typing       %8.3f ms per key (%d keys)\n", secs * 1000.0 / keys, keys);
    report("type", secs);
    // A document that is empty after typing makes the run fail.
    return ed->TextLength() > 0 ? 0 : 1;
}
