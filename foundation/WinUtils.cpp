/*
 * Places windows and hints on the screens and measures text. The widget functions collect
 * positions, sizes and screen data and pass them to plain functions on points and rectangles,
 * which touch no widget. Two globals feed the placement: the registered main form and the list of
 * its parts to keep in sight. Both hold guarded pointers, so a destroyed widget reads as null.
 * SetMainForm() and KeepInSight() have to be called before the placements that should respect
 * them.
 */
#include "foundation/WinUtils.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

int ScaleForDpi(int n, int dpi)
{
    if (dpi <= 0)
        return n;
    // Halves round away from zero: 1 at 144 dpi is 1.5 and gives 2, -1 gives -2.
    return int(std::lround(double(n) * dpi / 96.0));
}

QPoint FitToWorkArea(QPoint topLeft, QSize size, const QRect &workArea, int dpi)
{
    int left = topLeft.x();
    int top = topLeft.y();
    // QRect::right() is the last pixel; the edge is one beyond it.
    const int rightEdge = workArea.x() + workArea.width();
    const int bottomEdge = workArea.y() + workArea.height();
    // The far edge is handled before the near one, so the near one wins for a window that is too
    // large: 2000 wide in 0..1920 at 96 dpi first gets left -100, then 20, and overhangs on the
    // right.
    if (left + size.width() > rightEdge)
        left = rightEdge - size.width() - ScaleForDpi(20, dpi);
    if (left < workArea.x())
        left = workArea.x() + ScaleForDpi(20, dpi);
    // Same order vertically: a window that is too tall keeps its top edge inside the area.
    if (top + size.height() > bottomEdge)
        top = bottomEdge - size.height() - ScaleForDpi(30, dpi);
    if (top < workArea.y())
        top = workArea.y() + ScaleForDpi(20, dpi);
    return QPoint(left, top);
}

QRect FitIntoArea(const QRect &wanted, const QRect &area)
{
    if (!area.isValid())
        return wanted;
    // Shrinking comes first: it keeps the upper bound of each clamp from falling below the lower
    // one, which std::clamp does not allow.
    const int w = std::min(wanted.width(), area.width());
    const int h = std::min(wanted.height(), area.height());
    const int left = std::clamp(wanted.x(), area.x(), area.x() + area.width() - w);
    const int top = std::clamp(wanted.y(), area.y(), area.y() + area.height() - h);
    return QRect(left, top, w, h);
}

QRect FreeAreaBetween(const QRect &available, const QList<QRect> &keptInSight)
{
    const int middle = available.y() + available.height() / 2;
    int top = available.y();
    // The centre decides which half a band belongs to. In an area 0..1040 the middle is 520, so a
    // band at y 60, 25 high, moves top to 85; of several upper bands the one reaching lowest
    // counts.
    for (const QRect &r : keptInSight)
        if (r.isValid() && r.intersects(available) && r.center().y() < middle)
            top = std::max(top, r.y() + r.height());
    const int bottomEdge = available.y() + available.height();
    int bottom = bottomEdge;
    for (const QRect &r : keptInSight)
        if (r.isValid() && r.intersects(available) && r.center().y() >= middle)
            bottom = std::min(bottom, r.y());
    // Continuing with top 85: a band from y 400 to 700 has its centre in the lower half and sets
    // bottom to 400. The 315 left are less than a third of 1040, so bottom returns to 1040.
    if ((bottom - top) * 3 < available.height())
        bottom = bottomEdge;
    // An upper band that reaches past the area's bottom would give a negative height; it becomes
    // 0, and the rectangle is then not valid.
    return QRect(available.x(), top, available.width(), std::max(0, bottom - top));
}

int NearestScreenIndex(QPoint point, const QList<QRect> &screens)
{
    int best = -1;
    qint64 bestDistance = 0;
    for (int i = 0; i < screens.size(); ++i) {
        const QRect &r = screens[i];
        if (r.contains(point))
            return i;
        // The distance on an axis is 0 while the point lies within the rectangle's span there, so
        // a point straight above a screen is measured vertically alone.
        const qint64 dx = point.x() < r.left() ? r.left() - point.x()
                                               : (point.x() > r.right() ? point.x() - r.right() : 0);
        const qint64 dy = point.y() < r.top() ? r.top() - point.y()
                                              : (point.y() > r.bottom() ? point.y() - r.bottom() : 0);
        // Squares order the screens just as the distances would, without a root; 64 bits hold them
        // where an int would overflow from 46341 pixels on.
        const qint64 d = dx * dx + dy * dy;
        // On equal distances the earlier screen stays.
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

QPoint CenteredIn(QSize size, const QRect &area)
{
    // A size larger than the area gives a negative half and overhangs on both sides; 400x300 in
    // 1920x1040 at (0,0) gives (760,370).
    return QPoint(area.x() + (area.width() - size.width()) / 2,
                  area.y() + (area.height() - size.height()) / 2);
}

QPoint PositionedAt(QPoint pos, QPoint formPos, int formHeight, bool above)
{
    // Each axis is decided by itself. With above, (100,500) and a height of 300 give (100,200).
    const int left = pos.x() < 0 ? formPos.x() : pos.x();
    int top = pos.y() < 0 ? formPos.y() : pos.y();
    if (above)
        top -= formHeight;
    return QPoint(left, top);
}

namespace {

QStringList splitLines(const QString &s)
{
    QString t = s;
    // Done before the split, or the CR would stay at the line's end and be measured with it. A
    // lone CR does not break a line.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t.split(QLatin1Char('\n'));
}

QPointer<QWidget> g_mainForm;

} // namespace

int CountLines(const QString &s)
{
    return int(splitLines(s).size());
}

int MaxTextWidth(const QString &s, const QFontMetrics &metrics)
{
    int width = 0;
    for (const QString &line : splitLines(s))
        width = std::max(width, metrics.horizontalAdvance(line));
    return width;
}

int TextWidthOfFont(const QString &text, const QFont &font)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

int MaxTextWidthOfFont(const QString &s, const QFont &font)
{
    return MaxTextWidth(s, QFontMetrics(font));
}

int GetFilterIndex(const QString &filter, const QString &text)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Masks sit at the odd positions. Halving drops a last description without a mask; a filter
    // without a pair gives 0, and an empty text matches the first mask.
    const int pairs = int(parts.size() / 2);
    for (int i = 0; i < pairs; ++i) {
        if (parts[2 * i + 1].contains(text, Qt::CaseInsensitive))
            return i + 1;
    }
    return pairs;
}

// ------------------------------------------------------------------------------ widgets

void SetMainForm(QWidget *form)
{
    g_mainForm = form;
}

QWidget *MainForm()
{
    // The registered form is returned even while hidden; callers that need it on screen test
    // isVisible() themselves. The search below accepts visible windows only.
    if (g_mainForm)
        return g_mainForm.data();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->inherits("QMainWindow") && w->isVisible())
            return w;
    }
    return nullptr;
}

QScreen *NearestScreen(QPoint point)
{
    if (QScreen *s = QGuiApplication::screenAt(point))
        return s;
    const QList<QScreen *> screens = QGuiApplication::screens();
    QList<QRect> rects;
    for (const QScreen *s : screens)
        rects.append(s->geometry());
    // rects has the order of screens, so the index fits both lists. This is reached for points in
    // no screen, such as a gap between monitors.
    const int i = NearestScreenIndex(point, rects);
    return i < 0 ? QGuiApplication::primaryScreen() : screens[i];
}

int ScaleForMonitor(int n, const QScreen *screen)
{
    return screen ? ScaleForDpi(n, int(std::lround(screen->logicalDotsPerInchX()))) : n;
}

int ScaleForForm(int n, const QWidget *form)
{
    const QScreen *screen = form ? form->screen() : QGuiApplication::primaryScreen();
    return ScaleForMonitor(n, screen);
}

void FitToWorkArea(int &left, int &top, int height, int width)
{
    // The top-left corner alone picks the screen, so a window lying across two monitors is fitted
    // to the one that holds its corner. Note the parameter order, height before width.
    const QScreen *screen = NearestScreen(QPoint(left, top));
    if (!screen)
        return;
    const QPoint p = FitToWorkArea(QPoint(left, top), QSize(width, height), screen->availableGeometry(),
                                   int(std::lround(screen->logicalDotsPerInchX())));
    left = p.x();
    top = p.y();
}

void FitFormToWorkArea(QWidget *form)
{
    if (!form)
        return;
    int left = form->x();
    int top = form->y();
    FitToWorkArea(left, top, form->height(), form->width());
    form->move(left, top);
}

namespace {
QList<QPointer<QWidget>> g_keptInSight;
} // namespace

void KeepInSight(QWidget *control)
{
    if (control && !g_keptInSight.contains(control))
        g_keptInSight.append(control);
}

QRect FreeScreenArea(const QWidget *window)
{
    const QWidget *main = MainForm();
    // The visible main window's screen goes before the window's own, so other windows open on the
    // monitor the user works on.
    const QScreen *screen = main && main != window && main->isVisible() ? main->screen()
                            : window                                    ? window->screen()
                                                                        : QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    QList<QRect> bands;
    // isVisible() stays true for a minimized window, hence the extra test: its parts are not in
    // sight then and must not reserve space.
    if (main && main != window && main->isVisible() && !main->isMinimized()) {
        g_keptInSight.removeAll(nullptr);
        // A part that now sits in another window is skipped. The bands are in screen coordinates,
        // like the available area they are compared with.
        for (const QPointer<QWidget> &c : std::as_const(g_keptInSight))
            if (c && c->isVisible() && c->window() == main)
                bands.append(QRect(c->mapToGlobal(QPoint(0, 0)), c->size()));
    }
    return FreeAreaBetween(screen->availableGeometry(), bands);
}

void PlaceInFreeArea(QWidget *window)
{
    if (!window)
        return;
    const QRect free = FreeScreenArea(window);
    if (!free.isValid())
        return;
    // The frame around the window: its own once shown, else the main window's.
    QRect frame = window->frameGeometry();
    QRect inner = window->geometry();
    // While frame and client area are equal, no decoration is known for this window.
    const bool frameKnown = frame != inner;
    if (!frameKnown) {
        if (const QWidget *main = MainForm(); main && main != window && main->isVisible()) {
            frame = main->frameGeometry();
            inner = main->geometry();
        }
    }
    // Thickness of the decoration per side: a frame from (94,70) around a client area from
    // (100,100) gives left 6 and top 30.
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                           frame.bottom() - inner.bottom());
    // A window that exists but has not shown yet (a web view made it early) is moved by its client
    // area: its frame would stand above the point, over what is kept in sight.
    const bool byClient = !frameKnown && window->testAttribute(Qt::WA_WState_Created);
    // Either way wanted becomes the outer rectangle, which is what has to fit; for a move by
    // client area the margins are first taken off the position and added again below.
    const QPoint corner = byClient ? window->pos() - QPoint(margins.left(), margins.top()) : window->pos();
    const QRect wanted(corner, window->size().grownBy(margins));
    const QRect fitted = FitIntoArea(wanted, free);
    if (fitted == wanted)
        return;
    window->move(byClient ? fitted.topLeft() + QPoint(margins.left(), margins.top()) : fitted.topLeft());
    // resize() takes the client size, so the margins come off. The minimum size has the last word,
    // even if the window then overhangs the free area.
    const QSize size = fitted.size().shrunkBy(margins);
    if (size != window->size())
        window->resize(size.expandedTo(window->minimumSize()));
}

void SetFormPosition(QWidget *form, QPoint pos, bool above)
{
    if (!form)
        return;
    // Tested before PositionedAt(), which would read the negative coordinates as "keep the form's
    // own".
    if (pos == ScreenCenterPos || pos == MainFormCenterPos) {
        QRect area;
        const QWidget *main = pos == MainFormCenterPos ? MainForm() : nullptr;
        if (main && main != form) {
            area = main->frameGeometry();
        } else {
            const QWidget *active = QApplication::activeWindow();
            // Without a main form to centre on, or when the form is the main form, the active
            // window's screen is used, else the primary one.
            const QScreen *screen = active && active != form ? active->screen() : QGuiApplication::primaryScreen();
            if (screen)
                area = screen->availableGeometry();
        }
        if (area.isValid())
            form->move(CenteredIn(form->size(), area));
        return;
    }
    const QPoint p = PositionedAt(pos, form->pos(), form->height(), above);
    int left = p.x();
    int top = p.y();
    // Fitting comes last, because above can push the form off the screen: at y 100 with a height
    // of 300 the top is -200, and in an area from 0 at 96 dpi it becomes 20.
    FitToWorkArea(left, top, form->height(), form->width());
    form->move(left, top);
}

QPoint MouseCursorPos(QPoint offset)
{
    return QCursor::pos() + offset;
}

namespace {

QPoint cornerPos(const QWidget *control, int dx, int dy)
{
    if (!control)
        return QPoint();
    // geometry() of a child is in its parent's coordinates and has to be mapped; that of a window
    // is in screen coordinates already.
    const QRect g = control->geometry();
    const QPoint local(g.x() + dx, g.y() + dy);
    if (const QWidget *parent = control->parentWidget(); parent && !control->isWindow())
        return parent->mapToGlobal(local);
    return local;
}

} // namespace

QPoint TopLeftPos(const QWidget *control, QPoint offset)
{
    return cornerPos(control, 0, 0) + offset;
}

QPoint BottomLeftPos(const QWidget *control, QPoint offset)
{
    // The height itself leads one pixel past the last row, so what is placed here starts right
    // below the control.
    return cornerPos(control, 0, control ? control->height() : 0) + offset;
}

QPoint BottomLeftPos(const QWidget *control, int x, int y)
{
    return BottomLeftPos(control, QPoint(x, y));
}

QPoint TopRightPos(const QWidget *control, QPoint offset)
{
    return cornerPos(control, control ? control->width() : 0, 0) + offset;
}

QPoint BottomRightPos(const QWidget *control, QPoint offset)
{
    return cornerPos(control, control ? control->width() : 0, control ? control->height() : 0) + offset;
}

// ---------------------------------------------------------------------------- TTimerHint

TTimerHint::TTimerHint(QObject *owner, int delayMs) : QObject(owner), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(delayMs);
    connect(m_timer, &QTimer::timeout, this, &TTimerHint::timeout);
}

TTimerHint::~TTimerHint() = default;

int TTimerHint::delay() const
{
    return m_timer->interval();
}

void TTimerHint::ShowHint(const QRect &screenRect, const QString &hint)
{
    // Also true after each hide, since HideHint() and timeout() destroy the label.
    if (!m_label) {
        // No owner window: the hint stays a top-level window of its own.
        m_label = std::make_unique<QLabel>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
        m_label->setObjectName(QStringLiteral("TTimerHintLabel"));
        m_label->setForegroundRole(QPalette::ToolTipText);
        m_label->setBackgroundRole(QPalette::ToolTipBase);
        m_label->setAutoFillBackground(true);
        m_label->setMargin(2);
        m_label->setFrameStyle(QFrame::Box | QFrame::Plain);
    }
    m_label->setText(hint);
    // Without a valid rectangle the label just takes the size of its text and is not moved.
    if (screenRect.isValid())
        m_label->setGeometry(screenRect);
    else
        m_label->adjustSize();
    m_label->show();
    // Starting a running timer begins the delay anew, so a second hint gets its full time.
    m_timer->start();
}

void TTimerHint::HideHint()
{
    // Stopped first, so no terminated() follows a hide by hand.
    m_timer->stop();
    m_label.reset();
}

bool TTimerHint::isShowing() const
{
    return m_label && m_label->isVisible();
}

void TTimerHint::timeout()
{
    // Removed before the signal: a connected slot finds isShowing() false and can show a new hint
    // at once.
    m_label.reset();
    emit terminated();
}
