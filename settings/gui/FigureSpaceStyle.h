#pragma once

#include <QProxyStyle>
#include <QString>

namespace tavora {

// The list texts of the options dialog right-align their numbers with leading
// blanks, which only line up where a blank is as wide as a digit. This style
// draws leading blanks as figure spaces (the width of a digit) in a list's label
// and its drop-down items; the item texts themselves keep their blanks.
class FigureSpaceStyle : public QProxyStyle {
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

    static QString WithFigureSpaces(const QString& text);
};

} // namespace tavora
