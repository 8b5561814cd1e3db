#pragma once

#include <QPoint>
#include <QString>

class QFontMetrics;
class QWidget;

// The placement rules the generic dialogs share: a point of the screen (kept in the work area),
// the screen centre (-1, 0) or the main window's centre (-1, -1).
void DlgSetPosition(QWidget *form, QPoint pos, bool above = false);
// Moves a shown form back into the work area of its monitor.
void DlgFitToWorkArea(QWidget *form);

// Screen positions of a control's corners, plus an offset.
QPoint DlgTopLeft(const QWidget *control, QPoint offset = {});
QPoint DlgTopRight(const QWidget *control, QPoint offset = {});
QPoint DlgBottomLeft(const QWidget *control, QPoint offset = {});
QPoint DlgBottomRight(const QWidget *control, QPoint offset = {});
QPoint DlgMousePos(QPoint offset = {});

// n pixels scaled by the form's monitor resolution / 96.
int DlgScale(int n, const QWidget *form);
// Widest line of a CR LF separated text.
int DlgMaxTextWidth(const QString &text, const QFontMetrics &metrics);
// 1 + number of CR LF pairs.
int DlgCountLines(const QString &text);
