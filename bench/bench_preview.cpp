// Time from the preview command to the rendered page of a 1 MB HTML document,
// in the classic and the modern engine: the first preview (the window opens; for the
// modern engine its start is included), then again from the editor with the preview
// open behind it. "Rendered" = the page's title has arrived and the window was painted.
#include "editor/PreviewControl.h"
#include "editor/QueltofrmSettings.h"
#include "editor/WebView.h"
#include "platform/BrowserView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

// About 1 MB of ordinary markup: headings, paragraphs, a table and links.
QString bigDocument(const QString &title)
{
    QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>"
                                  "<style>td{border:1px solid #ccc}</style></head><body>\n").arg(title);
    int i = 0;
    while (html.size() < 1024 * 1024) {
        html += QStringLiteral("<h2 id=\"s%1\">Section %1</h2>\n<p>Lorem ipsum dolor sit amet, "
                               "<b>consectetur</b> adipiscing elit, <a href=\"#s%1\">sed do</a> eiusmod "
                               "tempor incididunt ut labore et dolore magna aliqua. \u00c4rger \u00fcber "
                               "\u00f6de Stra\u00dfen.</p>\n<table><tr><td>%1</td><td>alpha</td>"
                               "<td>beta</td><td>gamma</td></tr></table>\n").arg(i++);
    }
    return html + QStringLiteral("</body></html>\n");
}

double previewOnce(TPreviewControl &control, std::optional<TPreviewDocument> &doc, const QString &title)
{
    doc->Text = bigDocument(title);
    TfrmWebView *w = control.PreviewWindow();
    QElapsedTimer t;
    t.start();
    control.ActionPreview();
    QDeadlineTimer deadline(60000);
    while (!(w->windowHandle() && w->windowHandle()->isExposed()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    TBrowserView *view = w->Browser();
    if (view->Title() != title) {
        // A real event loop: the engine's own work is scheduled through it.
        QEventLoop loop;
        QObject::connect(view, &TBrowserView::titleChanged, &loop, [&](const QString &t) {
            if (t == title)
                loop.quit();
        });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (deadline.hasExpired())
        return -1;
    w->grab(); // the classic engine lays the page out and paints it here
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    WebViewRuntime::Start();
    QWidget main;
    main.resize(400, 300);
    main.show();
    TConfigSettings config;
    std::optional<TPreviewDocument> doc = TPreviewDocument();
    doc->Caption = QStringLiteral("big.html");
    doc->FileName = dir.filePath(QStringLiteral("big.html"));
    doc->TextPath = dir.path() + QLatin1Char('/');
    doc->FileType = ftHtml;
    doc->Encoding = seUTF8;
    TPreviewControl::THooks hooks;
    hooks.ActiveDocument = [&doc]() { return doc; };
    hooks.HtmPath = [&dir]() { return dir.path() + QLatin1Char('/'); };
    hooks.ShowError = [](const QString &m) { std::fprintf(stderr, "error: %s\n", qPrintable(m)); };
    int status = 0;
    {
        TPreviewControl control(&main, config, hooks);
        control.ProgramName = QStringLiteral("Quelto");
        control.Init(dir.filePath(QStringLiteral("bench.ini")));
        std::printf("document: %.2f MB\n", bigDocument(QStringLiteral("x")).toUtf8().size() / 1048576.0);
        const bool engines[] = {false, true};
        for (const bool edge : engines) {
            if (!control.SetPreviewBrowser(edge)) {
                std::printf("%s engine not available\n", edge ? "modern" : "classic");
                status = 1;
                continue;
            }
            const char *name = edge ? "modern (QtWebEngine)" : "classic (QTextBrowser)";
            for (int run = 0; run < 3; ++run) {
                const double ms = previewOnce(control, doc, QStringLiteral("Run %1 %2").arg(edge).arg(run));
                if (ms < 0) {
                    std::printf("%s: run %d did not render\n", name, run + 1);
                    status = 1;
                    continue;
                }
                std::printf("%s, %s: %.0f ms\n", name, run == 0 ? "first preview" : "again       ", ms);
                // Back to the editor (the preview stays open behind it), as with F12 in the preview.
                main.raise();
                main.activateWindow();
                QDeadlineTimer deadline(10000);
                while (!main.isActiveWindow() && !deadline.hasExpired())
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }
        }
    }
    WebViewRuntime::End();
    return status;
}
