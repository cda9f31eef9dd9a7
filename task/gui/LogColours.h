#pragma once

#include <QColor>
#include <QPalette>

namespace tavora::task {

// The log's colours for one palette: the light colours as given, or on a dark
// palette (window lightness below one half) dark bands of the same hue and text
// colours lightened until they read at 4.5:1 on both bands.
struct LogColours {
    QColor evenBand;
    QColor oddBand;
    QColor infoText;
    QColor errorText;

    static LogColours For(const QPalette& palette);
};

bool IsDarkPalette(const QPalette& palette);

// WCAG contrast ratio of two colours, 1 to 21.
double ContrastRatio(const QColor& a, const QColor& b);

// A dark colour of light's hue and saturation, for a band on a dark palette.
QColor DarkCounterpart(const QColor& light);

// text, lightened (on dark backgrounds) or darkened (on light ones) in steps of
// its own hue until it reaches ratio against every background.
QColor Readable(QColor text, const QColor& background1, const QColor& background2,
                double ratio = 4.5);

} // namespace tavora::task
