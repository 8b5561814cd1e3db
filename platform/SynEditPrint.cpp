/*
 * Lays a document out on printer pages inside margins given in millimetres, either to count the
 * pages or to print them. Both paths take the paper size from geometryOf, build a temporary editor
 * with makeSource and walk its text through runPages, where each page starts at the position the
 * last one ended. Print calls PageCount first, because the header on the first page already shows
 * the total.
 */
#include "platform/SynEditPrint.h"

#include "platform/SynEdit.h"

#include <Qsci/qsciscintilla.h>

#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include <memory>

using SB = QsciScintillaBase;

namespace SynEditPrint {
namespace {

// A hidden copy of the document set up for paper: printing never touches the shown editor.
std::unique_ptr<TSynEdit> makeSource(const TSynEdit &editor, const TSynPrintSettings &s)
{
    // The text, font and tab width come from the editor, while wrapping, line numbers and
    // highlighting follow the print settings, so lines can break elsewhere than on screen. The
    // copy lives only as long as the caller holds the pointer.
    auto copy = std::make_unique<TSynEdit>();
    copy->SetEditorFont(editor.EditorFont());
    copy->SetTabWidth(editor.TabWidth());
    copy->SetHighlighter(s.Highlight ? editor.Highlighter() : nullptr);
    copy->SetHighlighterEnabled(s.Highlight && editor.Highlighter());
    copy->SetText(editor.Text());
    copy->SetGutter(true, s.LineNumbers, false, 4);
    copy->SetRightEdge(0);
    auto *sci = static_cast<QsciScintilla *>(copy->EditorWidget());
    sci->SendScintilla(SB::SCI_SETPRINTCOLOURMODE,
                       s.Colors ? SB::SC_PRINT_COLOURONWHITE : SB::SC_PRINT_BLACKONWHITE);
    sci->SendScintilla(SB::SCI_SETPRINTWRAPMODE, s.Wrap ? SB::SC_WRAP_WORD : SB::SC_WRAP_NONE);
    sci->SendScintilla(SB::SCI_SETPRINTMAGNIFICATION, 0L);
    return copy;
}

// Paper size in device pixels with the origin at the paper's corner, plus the scale from
// millimetres. px rounds a length to the nearest pixel: at 600 dpi the scale is about 23.62, so 25
// mm becomes 591.
struct TPageGeometry {
    QRect paper;
    double pxPerMm = 1;
    int px(double mm) const { return int(mm * pxPerMm + 0.5); }
};

// Changes the printer as well as reading it. Full page mode puts the origin at the paper's edge
// rather than at the printable area, so margins count from the edge. The orientation must be set
// before the paper rectangle is read, since it swaps width and height.
TPageGeometry geometryOf(QPrinter &printer, const TSynPrintSettings &s)
{
    printer.setFullPage(true);
    printer.setPageOrientation(s.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    TPageGeometry g;
    g.paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    g.paper.moveTopLeft(QPoint(0, 0));
    g.pxPerMm = printer.resolution() / 25.4;
    return g;
}

// Even pages mirror the margins when printing for duplex binding.
QRect textArea(const TPageGeometry &g, const TSynPrintSettings &s, int page)
{
    // With left 25, right 15 and gutter 5, page 1 gets 30 mm on the left and 15 on the right; with
    // Mirror, page 2 gets 15 and 30.
    const bool even = s.Mirror && page % 2 == 0;
    const double left = even ? s.RightMargin : s.LeftMargin + s.Gutter;
    const double right = even ? s.LeftMargin + s.Gutter : s.RightMargin;
    // QRect counts its bottom right corner as inside, hence the minus one.
    return QRect(QPoint(g.px(left), g.px(s.TopMargin)),
                 QPoint(g.paper.width() - g.px(right) - 1, g.paper.height() - g.px(s.BottomMargin) - 1));
}

void drawHeaderFooter(QPainter &painter, const TPageGeometry &g, const TSynPrintSettings &s,
                      const QFont &font, const QRect &area, int page, int pageCount)
{
    const bool mirrored = s.Mirror && page % 2 == 0;
    const Qt::Alignment outer = mirrored ? Qt::AlignLeft : Qt::AlignRight;
    const Qt::Alignment inner = mirrored ? Qt::AlignRight : Qt::AlignLeft;
    painter.save();
    painter.setPen(Qt::black);
    // With a top margin of 20 and a distance of 5, the header's top edge lies 15 mm below the
    // paper's edge.
    if (s.HeaderDistance > 0) {
        QFont bold = font;
        bold.setBold(true);
        painter.setFont(bold);
        const int height = painter.fontMetrics().height();
        // Never above the paper: the distance is at most the top margin.
        const int top = qMax(0, g.px(s.TopMargin - qMin(s.HeaderDistance, s.TopMargin)));
        const QRect line(area.left(), top, area.width(), height);
        painter.drawText(line, inner | Qt::AlignTop, s.Title);
        painter.drawText(line, outer | Qt::AlignTop,
                         ExpandMacros(QStringLiteral("$PAGENUM$/$PAGECOUNT$"), page, pageCount));
    }
    if (!s.Date.isEmpty()) {
        painter.setFont(font);
        const QRect line(area.left(), area.bottom() + 1 + g.px(0.5), area.width(),
                         painter.fontMetrics().height());
        painter.drawText(line, outer | Qt::AlignTop, s.Date);
    }
    painter.restore();
}

// Lays the text out page by page; draws only the pages in [from, to] (0 = open end) when
// painting. Returns the number of pages the whole text fills, -1 when painting failed.
int runPages(QsciScintilla &sci, QPainter &painter, QPrinter *printer, const TPageGeometry &g,
             const TSynPrintSettings &s, const QFont &font, int from, int to, int pageCount)
{
    const long end = sci.SendScintilla(SB::SCI_GETLENGTH);
    long pos = 0;
    int page = 0;
    bool printed = false;
    // The body runs at least once, so an empty document still counts as one page.
    do {
        ++page;
        const QRect area = textArea(g, s, page);
        // Pages outside the range are still measured: a page's start is known only from the end of
        // the one before, and the result must count them all.
        const bool render = printer && (from == 0 || page >= from) && (to == 0 || page <= to);
        if (render) {
            // Beginning to paint already opens the first sheet, so newPage comes only before the
            // second and later printed pages, whatever their numbers.
            if (printed && !printer->newPage())
                return -1;
            printed = true;
            drawHeaderFooter(painter, g, s, font, area, page, pageCount);
        }
        const long next = sci.SendScintilla(SB::SCI_FORMATRANGE, render ? 1UL : 0UL, &painter, area, pos, end);
        if (next <= pos && pos < end)
            break; // nothing fits: the margins leave no room
        pos = next;
    } while (pos < end);
    return page;
}

} // namespace

QString ExpandMacros(const QString &text, int page, int pageCount)
{
    QString out = text;
    out.replace(QLatin1String("$PAGENUM$"), QString::number(page));
    out.replace(QLatin1String("$PAGECOUNT$"), QString::number(pageCount));
    return out;
}

bool MarginsFit(const TSynPrintSettings &s, QSizeF pageMm)
{
    // A few millimetres of text at least, on both odd and even pages.
    constexpr double minText = 10;
    // On A4 portrait, 210 mm wide, the default margins leave 210 - 25 - 15 = 170 mm.
    return pageMm.width() - s.LeftMargin - s.RightMargin - s.Gutter >= minText
           && pageMm.height() - s.TopMargin - s.BottomMargin >= minText;
}

int PageCount(const TSynEdit &editor, const TSynPrintSettings &s, QPrinter &printer)
{
    const TPageGeometry g = geometryOf(printer, s);
    const auto source = makeSource(editor, s);
    // Measured on an image of the printer's resolution: no print job is started.
    QImage surface(1, 1, QImage::Format_RGB32);
    const int dpm = int(printer.resolution() / 0.0254 + 0.5);
    surface.setDotsPerMeterX(dpm);
    surface.setDotsPerMeterY(dpm);
    QPainter painter(&surface);
    // The null printer makes runPages measure without drawing, so the page total of 0 is never
    // shown.
    return runPages(*static_cast<QsciScintilla *>(source->EditorWidget()), painter, nullptr, g, s,
                    editor.EditorFont(), 0, 0, 0);
}

bool Print(const TSynEdit &editor, const TSynPrintSettings &s, QPrinter &printer, QString *error)
{
    const TPageGeometry g = geometryOf(printer, s);
    if (!MarginsFit(s, QSizeF(g.paper.width() / g.pxPerMm, g.paper.height() / g.pxPerMm))) {
        if (error)
            *error = QStringLiteral("margins leave no room for text");
        return false;
    }
    const int pageCount = PageCount(editor, s, printer);
    const auto source = makeSource(editor, s);
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = QStringLiteral("the printer cannot be opened");
        return false;
    }
    const int pages = runPages(*static_cast<QsciScintilla *>(source->EditorWidget()), painter, &printer, g, s,
                               editor.EditorFont(), printer.fromPage(), printer.toPage(), pageCount);
    // end() stands first in the condition so that the job is closed even when runPages returned
    // -1.
    const bool ok = painter.end() && pages > 0;
    if (!ok && error)
        *error = QStringLiteral("the print job failed");
    return ok;
}

} // namespace SynEditPrint
