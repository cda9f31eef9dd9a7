#pragma once

#include <QColor>
#include <QPalette>

namespace tavora::task {

// The log's colours for one palette: the light colours as given, or on a dark
// palette dark bands of the same hue and text colours that read at 4.5:1 on
// both bands (the lists' shared rules, controls/PaletteColours.h).
struct LogColours {
    QColor evenBand;
    QColor oddBand;
    QColor infoText;
    QColor errorText;

    static LogColours For(const QPalette& palette);
};

} // namespace tavora::task
