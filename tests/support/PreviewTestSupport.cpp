#include "support/PreviewTestSupport.h"

#include "support/TestSupport.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace PreviewTestSupport {

QString ColourPage(const QString &title, const QColor &colour)
{
    // A table cell: the classic engine knows bgcolor, the modern one knows both.
    return QStringLiteral("<html><head><title>%1</title></head>"
                          "<body style=\"margin:0\">"
                          "<table cellspacing=\"0\" cellpadding=\"0\" border=\"0\">"
                          "<tr><td width=\"300\" height=\"200\" bgcolor=\"%2\" "
                          "style=\"width:300px;height:200px;background-color:%2\">"
                          // The classic engine ignores a cell's height: lines make it tall.
                          "&nbsp;<br>&nbsp;<br>&nbsp;<br>&nbsp;<br>&nbsp;<br>&nbsp;<br>&nbsp;<br>&nbsp;"
                          "</td></tr>"
                          "</table><p>%1</p></body></html>")
        .arg(title, colour.name());
}

bool WritePage(const QString &fileName, const QString &html)
{
    return TestSupport::writeAll(fileName, html.toUtf8());
}

QColor PixelOf(QWidget *widget, int x, int y)
{
    const QImage img = widget->grab().toImage();
    if (x >= img.width() || y >= img.height())
        return QColor();
    return img.pixelColor(x, y);
}

} // namespace PreviewTestSupport
