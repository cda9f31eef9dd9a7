/*
 * Chooses colours that stay readable on a dark palette. Luminance turns a colour into relative
 * brightness, ContrastRatio compares two of them, and ReadableOn walks a text colour's lightness
 * until the contrast is reached.
 */
#include "controls/PaletteColours.h"

#include <QPalette>

#include <algorithm>
#include <cmath>

namespace tavora::controls {
namespace {

double Channel(double c) {
    c /= 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c) {
    return 0.2126 * Channel(c.red()) + 0.7152 * Channel(c.green()) + 0.0722 * Channel(c.blue());
}

} // namespace

bool IsDarkPalette(const QPalette& palette) {
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

// With source lightness 0.95 the result is 0.12 + 0.05 × 1.6 = 0.20. Any source at or below about
// 0.79 lightness reaches the 0.45 cap, and saturation is capped at 0.3. Grey hues come back as -1
// and are mapped to 0.
QColor DarkCounterpart(const QColor& light) {
    const QColor hsl = light.toHsl();
    // White becomes a near-black of 12 % lightness; the pale bands land a few
    // per cent above it, in the order they had.
    const double lightness = 0.12 + (1.0 - hsl.lightnessF()) * 1.6;
    const double saturation = std::min<double>(hsl.hslSaturationF(), 0.3);
    return QColor::fromHslF(hsl.hslHueF() < 0 ? 0 : hsl.hslHueF(), saturation,
                            std::clamp(lightness, 0.0, 0.45))
        .toRgb();
}

// White against black gives (1.0 + 0.05) / (0.0 + 0.05) = 21; equal colours give 1.
double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& text, const QColor& background, double minContrast) {
    if (ContrastRatio(text, background) >= minContrast)
        return text;
    // A dark background lightens the text, and any other background darkens it.
    const bool lighten = Luminance(background) < 0.18;
    QColor hsl = text.toHsl();
    const double hue = hsl.hslHueF() < 0 ? 0 : hsl.hslHueF();
    double saturation = hsl.hslSaturationF();
    double lightness = hsl.lightnessF();
    // Forty steps of 0.025 can cover the whole lightness range from 0 to 1. If none of them
    // reaches minContrast, the result is plain white or black.
    for (int step = 0; step < 40; ++step) {
        lightness = std::clamp(lightness + (lighten ? 0.025 : -0.025), 0.0, 1.0);
        const QColor candidate = QColor::fromHslF(hue, saturation, lightness).toRgb();
        if (ContrastRatio(candidate, background) >= minContrast)
            return candidate;
    }
    return lighten ? QColor(Qt::white) : QColor(Qt::black);
}

} // namespace tavora::controls
