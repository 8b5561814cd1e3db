#pragma once

#include <QColor>
#include <QtGlobal>

class QPalette;

// A colour as stored in files: $00BBGGRR for RGB values; system colours carry $FF in the high
// byte and the platform's colour index in the low byte; $1FFFFFFF is "no colour".
using TColor = quint32;

inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clBtnFace = 0xFF00000F;
inline constexpr TColor clBtnShadow = 0xFF000010;
inline constexpr TColor clBtnHighlight = 0xFF000014;
inline constexpr TColor clWindow = 0xFF000005;
inline constexpr TColor clWindowText = 0xFF000008;
inline constexpr TColor clHighlight = 0xFF00000D;
inline constexpr TColor clActiveBorder = 0xFF00000A;

// True for a plain RGB value (below $1000000).
constexpr bool IsRgbColor(TColor c) { return c < 0x1000000; }

// 0 for equal colours, 255 when only one of them is a system colour, else the mean square
// distance of the three channels: black/white -> 255.
int ColorDistance(TColor a, TColor b);
// The colour that is drawn for c: system colours are taken from the palette.
QColor StyledColor(TColor c, const QPalette &palette);
QColor StyledColor(TColor c);
// The look of the platform itself: the palette is the standard palette of the application's
// style. A desktop theme or a palette set by the program counts as a visual style of its own.
bool IsNativeStyle(const QPalette &palette);
// The colours a visual style gives panels and combo boxes.
QColor StylePanelColor(const QPalette &palette);
QColor StyleComboColor(const QPalette &palette);
// $00BBGGRR <-> QColor for plain RGB values.
QColor RgbToQColor(TColor c);
TColor QColorToRgb(const QColor &c);
