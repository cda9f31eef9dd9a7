/*
 * Turns a DialogTemplate's items, laid out in dialog units, into Qt widgets on a dialog, and marks
 * each addressed widget with its numeric id so that it can be found again. Build converts each
 * item's rectangle to pixels through the given DialogUnits and makes the widget with MakeControl.
 * It then applies the id, geometry, enabled state, focus policy, tab order and visibility, and
 * finally sizes the dialog. SetControlId stores the id both as a dynamic property and as the
 * object name; ControlById narrows its search by the name and confirms the match by the property.
 */
#include "controls/DialogTemplate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace tavora::controls {
namespace {

constexpr const char* kIdProperty = "tavoraControlId";

// Centre wins over right when both bits are set, and left is the fallback; vertical centring needs
// kStyleCentreImage, else text sits at the top. For example, kStyleRight plus kStyleCentreImage
// gives AlignRight with AlignVCenter.
Qt::Alignment LabelAlignment(uint32_t style) {
    Qt::Alignment h = Qt::AlignLeft;
    if (style & kStyleCentre)
        h = Qt::AlignHCenter;
    else if (style & kStyleRight)
        h = Qt::AlignRight;
    return h | ((style & kStyleCentreImage) ? Qt::AlignVCenter : Qt::AlignTop);
}

// Only the Icon case uses rect, to size its pixmap to the control's pixel size. A Custom item
// without a factory yields null, which Build skips.
QWidget* MakeControl(const ControlTemplate& item, QWidget* parent, const QRect& rect) {
    const QString text = QString::fromStdString(item.text);
    switch (item.kind) {
    case ControlKind::Label: {
        auto* label = new QLabel(text, parent);
        label->setAlignment(LabelAlignment(item.style));
        // Static texts wrap at word boundaries unless centred vertically (one line).
        label->setWordWrap(!(item.style & kStyleCentreImage));
        if (item.style & kStyleBorder)
            label->setFrameStyle(QFrame::Box | QFrame::Plain);
        return label;
    }
    case ControlKind::GroupBox:
        return new QGroupBox(text, parent);
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton: {
        auto* button = new QPushButton(text, parent);
        button->setDefault(item.kind == ControlKind::DefaultPushButton);
        return button;
    }
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(text, parent);
        edit->setReadOnly(item.style & kStyleReadOnly);
        return edit;
    }
    case ControlKind::DropDownList: {
        auto* combo = new QComboBox(parent);
        combo->setEditable(false);
        return combo;
    }
    case ControlKind::CheckBox:
        return new QCheckBox(text, parent);
    case ControlKind::ProgressBar: {
        auto* bar = new QProgressBar(parent);
        bar->setTextVisible(false);
        return bar;
    }
    case ControlKind::Icon: {
        auto* label = new QLabel(parent);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The item's text is taken as the icon's resource path; a path that loads nothing leaves
        // the label empty.
        const QIcon icon(text);
        if (!icon.isNull())
            label->setPixmap(icon.pixmap(rect.size()));
        return label;
    }
    case ControlKind::Custom:
        return item.factory ? item.factory(parent) : nullptr;
    }
    return nullptr;
}

} // namespace

DialogTemplate::DialogTemplate(int templateId, std::string caption, int cx, int cy,
                               uint32_t dialogStyle)
    : id_(templateId), caption_(std::move(caption)), cx_(cx), cy_(cy), style_(dialogStyle) {}

DialogTemplate& DialogTemplate::Add(ControlKind kind, int id, std::string text, int x, int y,
                                    int cx, int cy, uint32_t style) {
    controls_.push_back({kind, id, std::move(text), x, y, cx, cy, style, {}});
    return *this;
}

DialogTemplate& DialogTemplate::AddCustom(int id, int x, int y, int cx, int cy,
                                          ControlTemplate::Factory factory, uint32_t style) {
    controls_.push_back({ControlKind::Custom, id, {}, x, y, cx, cy, style, std::move(factory)});
    return *this;
}

// Returns the first item with the id, so a later duplicate is never found. kNoControlId is refused
// because every unaddressed item shares it.
const ControlTemplate* DialogTemplate::Find(int id) const {
    if (id == kNoControlId)
        return nullptr;
    for (const auto& item : controls_)
        if (item.id == id)
            return &item;
    return nullptr;
}

void DialogTemplate::Build(QWidget* dialog, const DialogUnits& units) const {
    // CustomizeWindowHint means only the hints added here show, so without kDialogSystemMenu the
    // window has no close button.
    Qt::WindowFlags flags = (style_ & kDialogAppWindow) ? Qt::Window : Qt::Dialog;
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (style_ & kDialogSystemMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style_ & kDialogMinimizeBox)
        flags |= Qt::WindowMinimizeButtonHint;
    if (style_ & kDialogMaximizeBox)
        flags |= Qt::WindowMaximizeButtonHint;
    dialog->setWindowFlags(flags);
    dialog->setWindowTitle(QString::fromStdString(caption_));

    QWidget* previous = nullptr;
    for (const auto& item : controls_) {
        const QRect rect = units.ToPixels(item.x, item.y, item.cx, item.cy);
        QWidget* control = MakeControl(item, dialog, rect);
        if (!control)
            continue;
        // Items without an id get no property or name, so ControlById never finds them.
        if (item.id != kNoControlId)
            SetControlId(control, item.id);
        control->setGeometry(rect);
        control->setEnabled(!(item.style & kStyleDisabled));
        if (item.style & kStyleNoTabStop)
            control->setFocusPolicy(Qt::NoFocus);
        // Tab order follows the template order, as in a dialog manager.
        if (previous && control->focusPolicy() & Qt::TabFocus)
            QWidget::setTabOrder(previous, control);
        // Only tab-focusable controls become the link for the next one, so a kStyleNoTabStop
        // control is left out of the chain without breaking it.
        if (control->focusPolicy() & Qt::TabFocus)
            previous = control;
        control->setVisible(!(item.style & kStyleHidden));
    }

    // Without kDialogSizingBorder the size is fixed and the user cannot resize the dialog.
    const QSize client = units.ToPixels(cx_, cy_);
    if (style_ & kDialogSizingBorder)
        dialog->resize(client);
    else
        dialog->setFixedSize(client);
}

void SetControlId(QWidget* control, int id) {
    if (!control)
        return;
    control->setProperty(kIdProperty, id);
    control->setObjectName(QString::number(id));
}

int ControlId(const QWidget* control) {
    if (!control)
        return kNoControlId;
    bool ok = false;
    // A widget without the property fails the conversion and reports kNoControlId rather than 0.
    const int id = control->property(kIdProperty).toInt(&ok);
    return ok ? id : kNoControlId;
}

QWidget* ControlById(const QWidget* dialog, int id) {
    if (!dialog || id == kNoControlId)
        return nullptr;
    const QString name = QString::number(id);
    // Direct children are searched first, so a template item beats a nested widget with the same
    // id. The property check rejects a widget that merely has a numeric object name.
    for (auto options : {Qt::FindDirectChildrenOnly, Qt::FindChildrenRecursively})
        for (QWidget* child : dialog->findChildren<QWidget*>(name, options))
            if (ControlId(child) == id)
                return child;
    return nullptr;
}

} // namespace tavora::controls
