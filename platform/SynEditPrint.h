#pragma once

#include <QSizeF>
#include <QString>

class QPrinter;
class TSynEdit;

// How a document is laid out on paper; lengths in millimetres.
struct TSynPrintSettings {
    double LeftMargin = 25;
    double RightMargin = 15;
    double TopMargin = 20;
    double BottomMargin = 20;
    double Gutter = 0;          // binding margin: left, or on the inner side with Mirror
    double HeaderDistance = 5;  // from the header to the text; 0 = no header
    bool Mirror = false;        // even pages swap left and right (duplex)
    bool Landscape = false;
    bool LineNumbers = false;
    bool Wrap = true;
    bool Highlight = false;
    bool Colors = false;
    QString Title;              // header, left: "$PAGENUM$/$PAGECOUNT$" stands right
    QString Date;               // footer, right
};

namespace SynEditPrint {

// "$PAGENUM$/$PAGECOUNT$" with 2 and 5 -> "2/5"
QString ExpandMacros(const QString &text, int page, int pageCount);
// Whether a page of the size leaves room for text inside the margins.
bool MarginsFit(const TSynPrintSettings &s, QSizeF pageMm);
// The pages the document fills on the printer's paper (no job is started).
int PageCount(const TSynEdit &editor, const TSynPrintSettings &s, QPrinter &printer);
// Prints the pages printer.fromPage() .. toPage() (every page when both are 0), with the
// editor's text, font, tab width and highlighter. False with the reason on failure.
bool Print(const TSynEdit &editor, const TSynPrintSettings &s, QPrinter &printer,
           QString *error = nullptr);

} // namespace SynEditPrint
