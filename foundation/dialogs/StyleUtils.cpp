/*
 * Converts stored colour numbers to drawable colours and compares them. Plain RGB values are
 * unpacked directly, while system colours are looked up in a palette, either the one passed in or
 * the application's. The palette is also what decides whether the platform's own look is active.
 */
#include "foundation/dialogs/StyleUtils.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>

#include <cmath>

int ColorDistance(TColor a, TColor b)
{
    if (a == b)
        return 0;
    if (IsRgbColor(a) != IsRgbColor(b))
        return 255;
    const auto channel = [](TColor c, int shift) { return int((c >> shift) & 0xFF); };
    double sum = 0;
    for (const int shift : {0, 8, 16}) {
        const int d = channel(a, shift) - channel(b, shift);
        sum += double(d) * d;
    }
    // Dividing by three keeps the result within 0 to 255: pure red against black sums to 65025, a
    // third of that is 21675, and its root rounds to 147.
    return int(std::lround(std::sqrt(sum / 3.0)));
}

QColor RgbToQColor(TColor c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

TColor QColorToRgb(const QColor &c)
{
    return TColor(c.red()) | (TColor(c.green()) << 8) | (TColor(c.blue()) << 16);
}

QColor StyledColor(TColor c, const QPalette &palette)
{
    if (IsRgbColor(c))
        return RgbToQColor(c);
    switch (c) {
    case clBtnFace: return palette.color(QPalette::Button);
    case clBtnShadow: return palette.color(QPalette::Dark);
    case clBtnHighlight: return palette.color(QPalette::Light);
    case clWindow: return palette.color(QPalette::Base);
    case clWindowText: return palette.color(QPalette::Text);
    case clHighlight: return palette.color(QPalette::Highlight);
    case clActiveBorder: return palette.color(QPalette::Mid);
    default: break;
    }
    // System colours not listed above end here, and so does clNone, which is too large to count as
    // an RGB value.
    return palette.color(QPalette::Window);
}

bool IsNativeStyle(const QPalette &palette)
{
    // One differing role among those compared is enough to make the palette count as not native.
    const QPalette native = QApplication::style()->standardPalette();
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::Light,
                                           QPalette::Dark, QPalette::Highlight, QPalette::Text})
        if (palette.color(role) != native.color(role))
            return false;
    return true;
}

QColor StylePanelColor(const QPalette &palette) { return palette.color(QPalette::Window); }

QColor StyleComboColor(const QPalette &palette) { return palette.color(QPalette::Base); }

QColor StyledColor(TColor c)
{
    return StyledColor(c, QApplication::palette());
}
