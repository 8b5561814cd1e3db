/*
 * Paints two activity widgets: moving diagonal stripes, and a framed bar that shows either a
 * position or a travelling block. A timer tick, or enough nudges, adds to a shared pixel offset
 * and asks for a repaint. The offset is not limited at that point but wrapped while painting, for
 * the bar by free functions that take it by reference and return the rectangle to fill. A change
 * of style resets the bar and starts or stops the inherited timer, so a position has to be set
 * after the style.
 */
#include "foundation/dialogs/Prgrss.h"

#include <QPainter>
#include <QPolygon>
#include <QTimer>

#include <cmath>

int ProgressInset(int height, int border)
{
    const int penWidth = 1;
    int a = penWidth + border;
    // With height 6 and border 4 the wanted inset of 5 exceeds half the height, so 2 is used and
    // the bar stays 2 pixels high.
    if (height / 2 < a)
        a = height / 2 - 1;
    return a;
}

QRect NormalBarRect(QSize size, int inset, int position, int min, int max)
{
    // Avoids a division by zero; the null rectangle is not valid, so paintEvent fills nothing.
    if (max == min)
        return {};
    const double span = double(position - min) * (size.width() - 2 * inset) / (max - min);
    const int right = inset + int(std::lround(span));
    // QRect takes inclusive corners, hence the two minus ones. In a width of 151 with inset 2, 40
    // of 0..100 gives a span of 58.8, right 61 and a last filled column of 60. At min the width is
    // 0 and the rectangle is invalid.
    return QRect(QPoint(inset, inset), QPoint(right - 1, size.height() - inset - 1));
}

QRect ReverseBarRect(QSize size, int inset, int barWidth, int &offset, bool &forward)
{
    const int w = size.width();
    // The offset counts from the end where the run began, so it grows in both directions. Width
    // 151 and block 50 give a limit of 99: with inset 2, offset 98 puts the block at 100, and the
    // next step of 2 turns it round to start from 99.
    if (offset >= w - barWidth - 2) {
        offset = 0;
        forward = !forward;
    }
    const int left = forward ? inset + offset : w - barWidth - inset - offset;
    return QRect(left, inset, barWidth, size.height() - 2 * inset);
}

QRect ContinuousBarRect(QSize size, int inset, int barWidth, int &offset)
{
    const int w = size.width();
    // The offset is the unclipped right edge of the block, so it runs on past the widget. With
    // width 151, block 50 and inset 2, offset 30 gives 2 to 30, 180 gives 130 to 149, and 196
    // starts again at 5.
    if (offset >= barWidth + w - barWidth / 10)
        offset = barWidth / 10;
    const int left = offset - barWidth > 1 ? offset - barWidth : inset;
    const int right = qMin(w - inset, offset);
    return QRect(QPoint(left, inset), QPoint(right - 1, size.height() - inset - 1));
}

// ---------------------------------------------------------------------------------------------

TCustomProgress::TCustomProgress(QWidget *parent)
    : QWidget(parent)
    , m_progressTimer(new QTimer(this))
{
    m_progressTimer->setInterval(m_progressInterval);
    connect(m_progressTimer, &QTimer::timeout, this, &TCustomProgress::step);
    resize(m_designSize);
}

// Acts on the timer alone and leaves m_progressStatus as it is. After Pause(true) in state psOn,
// Start() therefore returns early; Pause(false) is what resumes.
void TCustomProgress::Pause(bool paused)
{
    if (paused)
        m_progressTimer->stop();
    else
        m_progressTimer->start();
}

void TCustomProgress::Nudge()
{
    if (m_progressStatus != psNudge)
        return;
    // The interval serves as a count of calls here: at 10, the eleventh nudge makes a step.
    if (++m_nudgeCounter > m_progressInterval) {
        step();
        m_nudgeCounter = 0;
    }
}

void TCustomProgress::SetProgressStatus(TProgressStatus status)
{
    if (status == m_progressStatus)
        return;
    m_progressStatus = status;
    if (status == psOn)
        m_progressTimer->start();
    else
        m_progressTimer->stop();
    if (status == psNudge)
        m_nudgeCounter = 0;
    update();
}

void TCustomProgress::SetInterval(int ms)
{
    if (ms == m_progressInterval)
        return;
    m_progressInterval = ms;
    m_progressTimer->setInterval(ms);
}

bool TCustomProgress::TimerActive() const
{
    return m_progressTimer->isActive();
}

void TCustomProgress::SetForeColor(TColor c)
{
    m_foreColor = c;
    update();
}

void TCustomProgress::SetBackColor(TColor c)
{
    m_backColor = c;
    update();
}

void TCustomProgress::step()
{
    m_progressCurrent += m_incr;
    if (OnIncrement)
        OnIncrement(this);
    update();
}

void TCustomProgress::paintEvent(QPaintEvent *)
{
    const int h = height();
    const int w = width();
    // Stripe and gap are each one height wide, so the pattern repeats every 2 * h pixels, 28 at
    // height 14, and going back to 0 there does not show.
    if (m_progressCurrent >= 2 * h)
        m_progressCurrent = 0;
    QPainter p(this);
    p.fillRect(rect(), StyledColor(m_backColor, palette()));
    // At height 0 the loop below would advance by 0 and never end.
    if (h <= 0)
        return;
    const QColor fore = StyledColor(m_foreColor, palette());
    p.setPen(fore);
    p.setBrush(fore);
    for (int x = 0; x <= w + h; x += 2 * h) {
        const int o = x + m_progressCurrent;
        p.drawPolygon(QPolygon({QPoint(o - h, 1), QPoint(o, 1), QPoint(o - h, h - 1),
                                QPoint(o - 2 * h, h - 1)}));
    }
}

// ---------------------------------------------------------------------------------------------

TNewProgressBar::TNewProgressBar(QWidget *parent)
    : TCustomProgress(parent)
{
    m_designSize = QSize(151, 11);
    resize(m_designSize);
    m_foreColor = 0xA07000;
    m_backColor = clBtnFace;
    Reset();
}

void TNewProgressBar::Reset()
{
    switch (m_style) {
    case npsNormal:
        m_pos = 0;
        SetProgressStatus(psOff);
        break;
    case npsReverse:
        SetProgressStatus(psOn);
        m_progressCurrent = 0;
        m_barFwd = true;
        break;
    case npsContinuous:
        SetProgressStatus(psOn);
        // Starts with a sliver of the block, 5 pixels of offset at width 50, the same value
        // ContinuousBarRect restarts from.
        m_progressCurrent = m_barWidth / 10;
        break;
    }
    update();
}

void TNewProgressBar::SetBarWidth(int w)
{
    if (w != m_barWidth) {
        m_barWidth = w;
        update();
    }
}

void TNewProgressBar::SetBorder(int b)
{
    if (b != m_border) {
        m_border = b;
        update();
    }
}

void TNewProgressBar::SetFlat(bool f)
{
    if (f != m_flat) {
        m_flat = f;
        update();
    }
}

void TNewProgressBar::SetTransparent(bool t)
{
    if (t != m_trans) {
        m_trans = t;
        update();
    }
}

void TNewProgressBar::SetMin(int v)
{
    if (v != m_min) {
        m_min = v;
        update();
    }
}

void TNewProgressBar::SetMax(int v)
{
    if (v != m_max) {
        m_max = v;
        update();
    }
}

void TNewProgressBar::SetPosition(int v)
{
    if (v != m_pos) {
        m_pos = v;
        update();
    }
}

void TNewProgressBar::SetStyle(TNewProgressBarStyle s)
{
    if (s != m_style) {
        m_style = s;
        Reset();
    }
}

// Not const, because the moving styles wrap m_progressCurrent, and may flip m_barFwd, during the
// calculation.
QRect TNewProgressBar::CurrentBarRect()
{
    const int a = ProgressInset(height(), m_border);
    switch (m_style) {
    case npsNormal: return NormalBarRect(size(), a, m_pos, m_min, m_max);
    case npsReverse: return ReverseBarRect(size(), a, m_barWidth, m_progressCurrent, m_barFwd);
    case npsContinuous: return ContinuousBarRect(size(), a, m_barWidth, m_progressCurrent);
    }
    return {};
}

void TNewProgressBar::paintEvent(QPaintEvent *)
{
    const int w = width();
    const int h = height();
    const QPalette &pal = palette();
    QColor background = StyledColor(m_backColor, pal);
    QColor bar = StyledColor(m_foreColor, pal);
    if (!IsNativeStyle(pal)) {
        // A visual style paints panel and bar in its own colours; where its combo-box colour
        // would hardly stand out from the panel, the bar keeps the style's value of BarColor.
        background = StylePanelColor(pal);
        const QColor combo = StyleComboColor(pal);
        bar = ColorDistance(QColorToRgb(background), QColorToRgb(combo)) < 50 ? StyledColor(m_foreColor, pal)
                                                                              : combo;
    }
    // Comes after the contrast test, so transparency replaces the background but has no influence
    // on the bar colour.
    if (m_trans)
        background = pal.color(backgroundRole());
    QPainter p(this);
    p.setBrush(background);
    p.setPen(QPen(StyledColor(clBtnShadow, palette()), 1));
    p.drawRect(0, 0, w - 1, h - 1);
    if (!m_flat) {
        p.setPen(QPen(StyledColor(clBtnHighlight, palette()), 1));
        // Redraws the right and bottom edges over the shadow frame, which gives the sunken look.
        p.drawPolyline(QPolygon({QPoint(w - 1, 0), QPoint(w - 1, h - 1), QPoint(0, h - 1)}));
    }
    const QRect r = CurrentBarRect();
    if (r.isValid())
        p.fillRect(r, bar);
}
