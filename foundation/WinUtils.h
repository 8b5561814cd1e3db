#pragma once

#include "foundation/WinApiUtils.h" // TCodePageEntry, GetCodePageList, CodePageName

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>

class QFont;
class QFontMetrics;
class QLabel;
class QScreen;
class QTimer;
class QWidget;

// Screen points with a meaning of their own; any other point is a top-left corner.
inline const QPoint ScreenCenterPos(-1, 0);
inline const QPoint MainFormCenterPos(-1, -1);

// ---- pure geometry (logical pixels of the screens' available areas) ----

// n * dpi / 96, rounded as an integer multiply-divide: ScaleForDpi(20, 144) == 30.
int ScaleForDpi(int n, int dpi);
// Moves a rectangle at topLeft into workArea with margins of 20 (left, top, right) and
// 30 (bottom) scaled for dpi: (1900,1000) 400x300 in 1920x1040 at 96 dpi -> (1500,710).
QPoint FitToWorkArea(QPoint topLeft, QSize size, const QRect &workArea, int dpi);
// The screen that holds the point, else the one closest to it; -1 for an empty list.
int NearestScreenIndex(QPoint point, const QList<QRect> &screens);
// Top-left corner that centres a rectangle of the given size in an area.
QPoint CenteredIn(QSize size, const QRect &area);
// A window's outer rectangle moved into an area, and shrunk to it where it is larger:
// (10,10) 1044x800 in (0,30) 1024x700 -> (0,30) 1024x700.
QRect FitIntoArea(const QRect &wanted, const QRect &area);
// The part of an available screen area a window may cover while the given bands stay in
// sight: a band in the area's upper half keeps what is above it free (a menu bar), one in
// the lower half what is below it (document tabs); the lower ones are given up when less
// than a third of the area's height would remain between them.
QRect FreeAreaBetween(const QRect &available, const QList<QRect> &keptInSight);
// The top-left corner a form gets from SetFormPosition's rule for an ordinary point:
// a negative coordinate keeps the form's own; with above the form ends at the point.
QPoint PositionedAt(QPoint pos, QPoint formPos, int formHeight, bool above);

// ---- text measures ----

// 1 + the line breaks (CR LF, or LF alone) in S: "" -> 1, "a\r\nb\r\n" -> 3.
int CountLines(const QString &s);
int MaxTextWidth(const QString &s, const QFontMetrics &metrics);
int TextWidthOfFont(const QString &text, const QFont &font);
int MaxTextWidthOfFont(const QString &s, const QFont &font);
// 1-based pair of "desc|mask|desc|mask" whose mask contains text (no case); the pair
// count when none does: ("HTML files|*.htm;*.html|All files|*.*", "html") -> 1.
int GetFilterIndex(const QString &filter, const QString &text);

// ---- the widget side ----

// The window that MainFormCenterPos centres on (the editor's main window registers itself).
void SetMainForm(QWidget *form);
QWidget *MainForm();
// The screen nearest to a point (screenAt, else the closest one).
QScreen *NearestScreen(QPoint point);
int ScaleForMonitor(int n, const QScreen *screen);
int ScaleForForm(int n, const QWidget *form);

void FitToWorkArea(int &left, int &top, int height, int width);
void FitFormToWorkArea(QWidget *form);
// A part of the main window that other windows leave in sight while it is shown (its menu
// bar, its document tabs). Parts that are gone or hidden are skipped.
void KeepInSight(QWidget *control);
// The area of the window's screen it may cover (see FreeAreaBetween), from the parts
// kept in sight of the visible main window on that screen.
QRect FreeScreenArea(const QWidget *window);
// Before a window is shown: moves it, and shrinks it where needed, into FreeScreenArea.
// A window not shown yet has no frame; the main window's frame stands in for it.
void PlaceInFreeArea(QWidget *window);
void SetFormPosition(QWidget *form, QPoint pos, bool above = false);

QPoint MouseCursorPos(QPoint offset = QPoint());
QPoint TopLeftPos(const QWidget *control, QPoint offset = QPoint());
QPoint BottomLeftPos(const QWidget *control, QPoint offset = QPoint());
QPoint BottomLeftPos(const QWidget *control, int x, int y);
QPoint TopRightPos(const QWidget *control, QPoint offset = QPoint());
QPoint BottomRightPos(const QWidget *control, QPoint offset = QPoint());

// A hint window that hides itself after a delay: a frameless tool-tip label without
// an owner window and a single-shot timer. terminated() follows a hide on time-out only.
class TTimerHint : public QObject
{
    Q_OBJECT
public:
    TTimerHint(QObject *owner, int delayMs);
    ~TTimerHint() override;

    void ShowHint(const QRect &screenRect, const QString &hint);
    void HideHint();
    bool isShowing() const;
    QLabel *label() const { return m_label.get(); }
    int delay() const;

signals:
    void terminated();

private:
    void timeout();

    QTimer *m_timer;
    std::unique_ptr<QLabel> m_label;
};
