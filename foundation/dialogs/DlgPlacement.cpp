#include "foundation/dialogs/DlgPlacement.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>

namespace {

QScreen *screenNear(QPoint p)
{
    if (QScreen *s = QGuiApplication::screenAt(p))
        return s;
    QScreen *best = QGuiApplication::primaryScreen();
    qint64 bestDist = -1;
    for (QScreen *s : QGuiApplication::screens()) {
        const QRect g = s->availableGeometry();
        const qint64 dx = p.x() < g.left() ? g.left() - p.x() : (p.x() > g.right() ? p.x() - g.right() : 0);
        const qint64 dy = p.y() < g.top() ? g.top() - p.y() : (p.y() > g.bottom() ? p.y() - g.bottom() : 0);
        const qint64 d = dx * dx + dy * dy;
        if (bestDist < 0 || d < bestDist) {
            bestDist = d;
            best = s;
        }
    }
    return best;
}

int scaleFor(int n, const QScreen *screen)
{
    const int dpi = screen ? int(screen->logicalDotsPerInch()) : 96;
    return n * dpi / 96;
}

QPoint fitted(QPoint topLeft, QSize size)
{
    QScreen *screen = screenNear(topLeft);
    if (!screen)
        return topLeft;
    const QRect area = screen->availableGeometry();
    int left = topLeft.x();
    int top = topLeft.y();
    const int right = area.x() + area.width();
    const int bottom = area.y() + area.height();
    if (left + size.width() > right)
        left = right - size.width() - scaleFor(20, screen);
    if (left < area.left())
        left = area.left() + scaleFor(20, screen);
    if (top + size.height() > bottom)
        top = bottom - size.height() - scaleFor(30, screen);
    if (top < area.top())
        top = area.top() + scaleFor(20, screen);
    return {left, top};
}

QWidget *mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow *>(w) && w->isVisible())
            return w;
    }
    return nullptr;
}

QPoint corner(const QWidget *control, int dx, int dy, QPoint offset)
{
    if (!control)
        return offset;
    const QPoint local(dx ? control->width() : 0, dy ? control->height() : 0);
    return control->mapToGlobal(local) + offset;
}

} // namespace

void DlgSetPosition(QWidget *form, QPoint pos, bool above)
{
    if (!form)
        return;
    form->adjustSize();
    const QSize size = form->frameGeometry().size().expandedTo(form->size());
    if (pos == QPoint(-1, 0) || pos == QPoint(-1, -1)) {
        QRect area;
        if (pos == QPoint(-1, -1)) {
            if (QWidget *main = mainWindow())
                area = main->frameGeometry();
        }
        if (area.isEmpty()) {
            QScreen *screen = QGuiApplication::primaryScreen();
            area = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
        }
        form->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
        return;
    }
    int left = pos.x() < 0 ? form->x() : pos.x();
    int top = pos.y() < 0 ? form->y() : pos.y();
    if (above)
        top -= size.height();
    form->move(fitted(QPoint(left, top), size));
}

void DlgFitToWorkArea(QWidget *form)
{
    if (form)
        form->move(fitted(form->pos(), form->frameGeometry().size().expandedTo(form->size())));
}

QPoint DlgTopLeft(const QWidget *control, QPoint offset) { return corner(control, 0, 0, offset); }
QPoint DlgTopRight(const QWidget *control, QPoint offset) { return corner(control, 1, 0, offset); }
QPoint DlgBottomLeft(const QWidget *control, QPoint offset) { return corner(control, 0, 1, offset); }
QPoint DlgBottomRight(const QWidget *control, QPoint offset) { return corner(control, 1, 1, offset); }
QPoint DlgMousePos(QPoint offset) { return QCursor::pos() + offset; }

int DlgScale(int n, const QWidget *form)
{
    const QScreen *screen = form && form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    return scaleFor(n, screen);
}

int DlgMaxTextWidth(const QString &text, const QFontMetrics &metrics)
{
    int widest = 0;
    for (const QString &line : text.split(QStringLiteral("\r\n")))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    return widest;
}

int DlgCountLines(const QString &text)
{
    return int(text.count(QStringLiteral("\r\n"))) + 1;
}
