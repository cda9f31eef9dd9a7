#pragma once

#include <QColor>

class QPalette;

namespace tavora::controls {

// The fixed colours of the lists are chosen for a light palette. On a dark one
// (window colour lightness below one half) each fixed background gets a dark
// counterpart of the same hue, and text is lightened or darkened until it
// reads at a contrast of at least 4.5:1 on its background.
inline constexpr double kMinTextContrast = 4.5;

bool IsDarkPalette(const QPalette& palette);
// Same hue and saturation; lightness mirrored into the dark range, so the
// light bands stay distinguishable from one another.
QColor DarkCounterpart(const QColor& light);
// WCAG contrast ratio of two colours, 1 to 21.
double ContrastRatio(const QColor& a, const QColor& b);
// text itself when it reads on background; otherwise the same hue moved
// towards white (dark background) or black (light background) until it does.
QColor ReadableOn(const QColor& text, const QColor& background,
                  double minContrast = kMinTextContrast);

} // namespace tavora::controls
