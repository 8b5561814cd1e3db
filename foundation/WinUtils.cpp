#include "foundation/WinUtils.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QStringDecoder>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

int ScaleForDpi(int n, int dpi)
{
    if (dpi <= 0)
        return n;
    return int(std::lround(double(n) * dpi / 96.0));
}

QPoint FitToWorkArea(QPoint topLeft, QSize size, const QRect &workArea, int dpi)
{
    int left = topLeft.x();
    int top = topLeft.y();
    // QRect::right() is the last pixel; the edge is one beyond it.
    const int rightEdge = workArea.x() + workArea.width();
    const int bottomEdge = workArea.y() + workArea.height();
    if (left + size.width() > rightEdge)
        left = rightEdge - size.width() - ScaleForDpi(20, dpi);
    if (left < workArea.x())
        left = workArea.x() + ScaleForDpi(20, dpi);
    if (top + size.height() > bottomEdge)
        top = bottomEdge - size.height() - ScaleForDpi(30, dpi);
    if (top < workArea.y())
        top = workArea.y() + ScaleForDpi(20, dpi);
    return QPoint(left, top);
}

int NearestScreenIndex(QPoint point, const QList<QRect> &screens)
{
    int best = -1;
    qint64 bestDistance = 0;
    for (int i = 0; i < screens.size(); ++i) {
        const QRect &r = screens[i];
        if (r.contains(point))
            return i;
        const qint64 dx = point.x() < r.left() ? r.left() - point.x()
                                               : (point.x() > r.right() ? point.x() - r.right() : 0);
        const qint64 dy = point.y() < r.top() ? r.top() - point.y()
                                              : (point.y() > r.bottom() ? point.y() - r.bottom() : 0);
        const qint64 d = dx * dx + dy * dy;
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

QPoint CenteredIn(QSize size, const QRect &area)
{
    return QPoint(area.x() + (area.width() - size.width()) / 2,
                  area.y() + (area.height() - size.height()) / 2);
}

QPoint PositionedAt(QPoint pos, QPoint formPos, int formHeight, bool above)
{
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
    const int pairs = int(parts.size() / 2);
    for (int i = 0; i < pairs; ++i) {
        if (parts[2 * i + 1].contains(text, Qt::CaseInsensitive))
            return i + 1;
    }
    return pairs;
}

namespace {

struct TCodePage {
    int number;
    const char *name;       // converter name
    const char *description;
};

// Windows code pages with the descriptions Windows gives them.
const TCodePage kCodePages[] = {
    {437, "IBM437", "OEM - United States"},
    {737, "ibm-737", "OEM - Greek 437G"},
    {775, "ibm-775", "OEM - Baltic"},
    {850, "IBM850", "OEM - Multilingual Latin I"},
    {852, "IBM852", "OEM - Latin II"},
    {855, "IBM855", "OEM - Cyrillic"},
    {857, "IBM857", "OEM - Turkish"},
    {860, "IBM860", "OEM - Portuguese"},
    {861, "IBM861", "OEM - Icelandic"},
    {862, "IBM862", "OEM - Hebrew"},
    {863, "IBM863", "OEM - Canadian French"},
    {864, "IBM864", "OEM - Arabic"},
    {865, "IBM865", "OEM - Nordic"},
    {866, "IBM866", "OEM - Russian"},
    {869, "IBM869", "OEM - Modern Greek"},
    {874, "windows-874", "ANSI/OEM - Thai"},
    {932, "Shift_JIS", "ANSI/OEM - Japanese Shift-JIS"},
    {936, "GBK", "ANSI/OEM - Simplified Chinese GBK"},
    {949, "EUC-KR", "ANSI/OEM - Korean"},
    {950, "Big5", "ANSI/OEM - Traditional Chinese Big5"},
    {1200, "UTF-16LE", "Unicode UTF-16, little endian"},
    {1201, "UTF-16BE", "Unicode UTF-16, big endian"},
    {1250, "windows-1250", "ANSI - Central European"},
    {1251, "windows-1251", "ANSI - Cyrillic"},
    {1252, "windows-1252", "ANSI - Latin I"},
    {1253, "windows-1253", "ANSI - Greek"},
    {1254, "windows-1254", "ANSI - Turkish"},
    {1255, "windows-1255", "ANSI - Hebrew"},
    {1256, "windows-1256", "ANSI - Arabic"},
    {1257, "windows-1257", "ANSI - Baltic"},
    {1258, "windows-1258", "ANSI/OEM - Viet Nam"},
    {20866, "KOI8-R", "Russian - KOI8"},
    {21866, "KOI8-U", "Ukrainian - KOI8-U"},
    {28591, "ISO-8859-1", "ISO 8859-1 Latin I"},
    {28592, "ISO-8859-2", "ISO 8859-2 Central Europe"},
    {28593, "ISO-8859-3", "ISO 8859-3 Latin 3"},
    {28594, "ISO-8859-4", "ISO 8859-4 Baltic"},
    {28595, "ISO-8859-5", "ISO 8859-5 Cyrillic"},
    {28596, "ISO-8859-6", "ISO 8859-6 Arabic"},
    {28597, "ISO-8859-7", "ISO 8859-7 Greek"},
    {28598, "ISO-8859-8", "ISO 8859-8 Hebrew: Visual Ordering"},
    {28599, "ISO-8859-9", "ISO 8859-9 Latin 5"},
    {28605, "ISO-8859-15", "ISO 8859-15 Latin 9"},
    {50220, "ISO-2022-JP", "ISO-2022 Japanese with no halfwidth Katakana"},
    {51932, "EUC-JP", "EUC - Japanese"},
    {54936, "GB18030", "GB18030 Simplified Chinese (4 Byte)"},
    {65001, "UTF-8", "Unicode (UTF-8)"},
};

} // namespace

QString CodePageName(int codePage)
{
    for (const TCodePage &cp : kCodePages) {
        if (cp.number == codePage)
            return QString::fromLatin1(cp.name);
    }
    return QString();
}

bool GetCodePageList(QList<TCodePageEntry> &list, const QString &defaultText)
{
    QList<TCodePageEntry> entries;
    for (const TCodePage &cp : kCodePages) {
        // Windows-1252 is always ours (platform/Win1252), the others need a converter.
        if (cp.number != 1252 && !QStringDecoder(cp.name).isValid())
            continue;
        entries.append({QStringLiteral("%1 - (%2)").arg(QLatin1String(cp.description)).arg(cp.number),
                        cp.number});
    }
    if (entries.isEmpty())
        return false;
    std::stable_sort(entries.begin(), entries.end(), [](const TCodePageEntry &a, const TCodePageEntry &b) {
        return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
    });
    if (!defaultText.isEmpty())
        entries.prepend({QLatin1Char(' ') + defaultText, 0});
    list = entries;
    return true;
}

// ------------------------------------------------------------------------------ widgets

void SetMainForm(QWidget *form)
{
    g_mainForm = form;
}

QWidget *MainForm()
{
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

void SetFormPosition(QWidget *form, QPoint pos, bool above)
{
    if (!form)
        return;
    if (pos == ScreenCenterPos || pos == MainFormCenterPos) {
        QRect area;
        const QWidget *main = pos == MainFormCenterPos ? MainForm() : nullptr;
        if (main && main != form) {
            area = main->frameGeometry();
        } else {
            const QWidget *active = QApplication::activeWindow();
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
    if (screenRect.isValid())
        m_label->setGeometry(screenRect);
    else
        m_label->adjustSize();
    m_label->show();
    m_timer->start();
}

void TTimerHint::HideHint()
{
    m_timer->stop();
    m_label.reset();
}

bool TTimerHint::isShowing() const
{
    return m_label && m_label->isVisible();
}

void TTimerHint::timeout()
{
    m_label.reset();
    emit terminated();
}
