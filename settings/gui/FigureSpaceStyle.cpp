/*
 * A proxy style that rewrites the leading blanks of combo-box labels and menu items into figure
 * spaces just before drawing. It passes a modified copy of the style option to the base style, and
 * leaves every other element and the widgets' own texts untouched.
 */
#include "settings/gui/FigureSpaceStyle.h"

#include <QStyleOptionComboBox>
#include <QStyleOptionMenuItem>

namespace tavora {

QString FigureSpaceStyle::WithFigureSpaces(const QString& text) {
    QString shown = text;
    // Only the run of blanks before the first other character changes; inner blanks stay, so "  8
    // kbps" becomes two figure spaces followed by "8 kbps".
    for (qsizetype i = 0; i < shown.size() && shown[i] == u' '; ++i)
        shown[i] = QChar(0x2007);
    return shown;
}

void FigureSpaceStyle::drawControl(ControlElement element, const QStyleOption* option,
                                   QPainter* painter, const QWidget* widget) const {
    if (element == CE_ComboBoxLabel) {
        // qstyleoption_cast gives null for an option of another type, and drawing then falls
        // through to the unmodified call at the end.
        if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
            QStyleOptionComboBox shown(*combo);
            shown.currentText = WithFigureSpaces(shown.currentText);
            QProxyStyle::drawControl(element, &shown, painter, widget);
            return;
        }
    }
    if (element == CE_MenuItem) {
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            QStyleOptionMenuItem shown(*item);
            shown.text = WithFigureSpaces(shown.text);
            QProxyStyle::drawControl(element, &shown, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

} // namespace tavora
