#pragma once

#include <QColor>
#include <QString>

class QWidget;

// Pages and checks shared by the browser and preview tests.
namespace PreviewTestSupport {

// A page with a title and a large block of one colour at its top left.
QString ColourPage(const QString &title, const QColor &colour);
// Writes text as UTF-8; false on failure.
bool WritePage(const QString &fileName, const QString &html);
// Colour of the widget's rendered pixel at (x, y) (grab()).
QColor PixelOf(QWidget *widget, int x, int y);

} // namespace PreviewTestSupport
