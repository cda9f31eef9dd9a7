#include "task/gui/LogColours.h"

#include <algorithm>
#include <cmath>

namespace tavora::task {
namespace {

const QColor kEvenBand(255, 255, 255);
const QColor kOddBand(243, 245, 252);
const QColor kInfoText(0, 0, 255);
const QColor kErrorText(255, 0, 0);

double Linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c) {
    return 0.2126 * Linear(c.redF()) + 0.7152 * Linear(c.greenF()) + 0.0722 * Linear(c.blueF());
}

} // namespace

bool IsDarkPalette(const QPalette& palette) {
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor DarkCounterpart(const QColor& light) {
    // White becomes a near-black grey; a tinted band keeps its tint a little
    // lighter, so the two bands stay apart as they do on the light palette.
    const float lightness = 0.11f + (1.0f - light.lightnessF()) * 2.0f;
    return QColor::fromHslF(std::max(0.0f, light.hslHueF()), light.hslSaturationF() * 0.5f,
                            std::clamp(lightness, 0.0f, 0.3f));
}

QColor Readable(QColor text, const QColor& background1, const QColor& background2, double ratio) {
    const bool lighten = Luminance(background1) < 0.18;
    const float hue = std::max(0.0f, text.hslHueF());
    const float saturation = text.hslSaturationF();
    float lightness = text.lightnessF();
    while (std::min(ContrastRatio(text, background1), ContrastRatio(text, background2)) < ratio) {
        lightness += lighten ? 0.01f : -0.01f;
        if (lightness <= 0.0f || lightness >= 1.0f)
            break;
        text = QColor::fromHslF(hue, saturation, lightness);
    }
    return text;
}

LogColours LogColours::For(const QPalette& palette) {
    if (!IsDarkPalette(palette))
        return {kEvenBand, kOddBand, kInfoText, kErrorText};
    LogColours c;
    c.evenBand = DarkCounterpart(kEvenBand);
    c.oddBand = DarkCounterpart(kOddBand);
    c.infoText = Readable(kInfoText, c.evenBand, c.oddBand);
    c.errorText = Readable(kErrorText, c.evenBand, c.oddBand);
    return c;
}

} // namespace tavora::task
