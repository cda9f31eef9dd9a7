/*
 * Builds the style for the dark scheme. It is a proxy over Fusion that lets Fusion draw each
 * primitive. After Fusion draws a check-box or radio-button indicator, it strokes a lighter
 * one-pixel outline on top: a circle for radio buttons, a slightly rounded square for check boxes.
 * CreateDarkStyle gives the caller sole ownership of a new instance.
 */
#include "app/DarkStyle.h"

#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace tavora::app {
namespace {

class DarkStyle : public QProxyStyle {
public:
    DarkStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton)
            return;
        // A frame at 3:1 or better against the window, as controls need.
        const bool enabled = option->state & State_Enabled;
        const QColor frame = enabled ? QColor(150, 150, 156) : QColor(95, 95, 100);
        // The painter's state is saved and restored so that the pen, brush and antialiasing set
        // here do not leak into later drawing.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(QPen(frame, 1.0));
        painter->setBrush(Qt::NoBrush);
        // Moving each edge in by half a pixel centres the one-pixel pen inside the indicator's
        // rectangle, so the antialiased stroke stays sharp and does not spill outside it.
        const QRectF r = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        if (element == PE_IndicatorRadioButton)
            painter->drawEllipse(r);
        else
            painter->drawRoundedRect(r, 1.0, 1.0);
        painter->restore();
    }
};

} // namespace

std::unique_ptr<QStyle> CreateDarkStyle() {
    return std::make_unique<DarkStyle>();
}

} // namespace tavora::app
