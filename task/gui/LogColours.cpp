/*
 * Picks the log's band and text colours for a palette. A light palette gets the fixed light
 * colours unchanged. Otherwise the two bands get dark counterparts, and the info and error text
 * colours are adjusted until they read on each band.
 */
#include "task/gui/LogColours.h"

#include "controls/PaletteColours.h"

namespace tavora::task {
namespace {

const QColor kEvenBand(255, 255, 255);
const QColor kOddBand(243, 245, 252);
const QColor kInfoText(0, 0, 255);
const QColor kErrorText(255, 0, 0);

// Readable on both bands: the second step only moves further from both.
QColor ReadableOnBoth(const QColor& text, const QColor& band1, const QColor& band2) {
    return controls::ReadableOn(controls::ReadableOn(text, band1), band2);
}

} // namespace

LogColours LogColours::For(const QPalette& palette) {
    if (!controls::IsDarkPalette(palette))
        return {kEvenBand, kOddBand, kInfoText, kErrorText};
    LogColours c;
    c.evenBand = controls::DarkCounterpart(kEvenBand);
    c.oddBand = controls::DarkCounterpart(kOddBand);
    // The bands are computed first because the text colours are fitted against them.
    c.infoText = ReadableOnBoth(kInfoText, c.evenBand, c.oddBand);
    c.errorText = ReadableOnBoth(kErrorText, c.evenBand, c.oddBand);
    return c;
}

} // namespace tavora::task
