#pragma once

#include "foundation/dialogs/StyleUtils.h"

#include <QRect>
#include <QWidget>

#include <functional>

class QTimer;

enum TProgressStatus : int { psOn = 0, psOff = 1, psNudge = 2 };
enum TNewProgressBarStyle : int { npsNormal = 0, npsReverse = 1, npsContinuous = 2 };

// Inset of the bar inside the one-pixel frame: pen width + border, at most height / 2 - 1.
int ProgressInset(int height, int border);
// The filled part of a normal bar; empty when Max equals Min.
// 151 x 11, inset 2, 0..100 at 40 -> (2, 2) to (61, 9).
QRect NormalBarRect(QSize size, int inset, int position, int min, int max);
// The moving block of the reverse style; offset and forward are advanced as the painter does.
QRect ReverseBarRect(QSize size, int inset, int barWidth, int &offset, bool &forward);
// The sliding block of the continuous style.
QRect ContinuousBarRect(QSize size, int inset, int barWidth, int &offset);

// Activity indicator: diagonal stripes that move on their own timer.
class TCustomProgress : public QWidget
{
    Q_OBJECT
public:
    explicit TCustomProgress(QWidget *parent = nullptr);

    void Start() { SetProgressStatus(psOn); }
    void Stop() { SetProgressStatus(psOff); }
    void Pause(bool paused);
    void Nudge();

    TProgressStatus ProgressStatus() const { return m_progressStatus; }
    void SetProgressStatus(TProgressStatus status);
    int Interval() const { return m_progressInterval; }
    void SetInterval(int ms);
    int Increment() const { return m_incr; }
    void SetIncrement(int pixels) { m_incr = pixels; }
    int ProgressCurrent() const { return m_progressCurrent; }
    bool TimerActive() const;
    TColor ForeColor() const { return m_foreColor; }
    void SetForeColor(TColor c);
    TColor BackColor() const { return m_backColor; }
    void SetBackColor(TColor c);

    std::function<void(QObject *sender)> OnIncrement;

    QSize sizeHint() const override { return m_designSize; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void step();
    int m_progressCurrent = 0;
    int m_incr = 2;
    TColor m_foreColor = 0xFF0000;
    TColor m_backColor = 0x0000FF;
    QSize m_designSize{150, 14};

private:
    TProgressStatus m_progressStatus = psOff;
    QTimer *m_progressTimer = nullptr;
    int m_progressInterval = 10;
    int m_nudgeCounter = 0;
};

// Flat progress bar: a position between Min and Max, or a moving block when the length of the
// work is not known.
class TNewProgressBar : public TCustomProgress
{
    Q_OBJECT
public:
    explicit TNewProgressBar(QWidget *parent = nullptr);

    void Reset();

    TColor BarColor() const { return ForeColor(); }
    void SetBarColor(TColor c) { SetForeColor(c); }
    int BarWidth() const { return m_barWidth; }
    void SetBarWidth(int w);
    int Border() const { return m_border; }
    void SetBorder(int b);
    bool Flat() const { return m_flat; }
    void SetFlat(bool f);
    bool Transparent() const { return m_trans; }
    void SetTransparent(bool t);
    int Min() const { return m_min; }
    void SetMin(int v);
    int Max() const { return m_max; }
    void SetMax(int v);
    int Position() const { return m_pos; }
    void SetPosition(int v);
    TNewProgressBarStyle Style() const { return m_style; }
    void SetStyle(TNewProgressBarStyle s);
    bool BarForward() const { return m_barFwd; }

    // The rectangle the bar is drawn in at the current state (what paintEvent fills).
    QRect CurrentBarRect();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_barWidth = 50;
    int m_border = 1;
    int m_pos = 0;
    int m_min = 0;
    int m_max = 100;
    bool m_barFwd = true;
    bool m_flat = true;
    bool m_trans = true;
    TNewProgressBarStyle m_style = npsNormal;
};
