// The main window's toolbar, its band, the status bar and their layout.
#include "filelist/gui/QUIVDlg.h"

#include "controls/ReportCtrl.h"
#include "filelist/gui/MainWindowIds.h"
#include "resources/Icons.h"
#include "settings/EncoderSettings.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace tavora::filelist {
namespace {

// Toolbar image size before scaling. RelayoutBars passes it through ScaledHeight on every layout,
// so the icons follow the window's scale.
constexpr int kToolbarImage = 48; // pixels at 96 dpi for an 8-point font

// One toolbar entry: the command id that OnCommand receives on a click, the icon resource to load,
// and a label.
struct ToolbarButton {
    int command;
    int icon;
    const char* label; // its accessible name, beside the prompt as description
};
// Buttons in toolbar order. CreateToolBar adds one action for each entry.
constexpr ToolbarButton kToolbarButtons[] = {
    {ID_ADD_FILES, resources::IDI_GREEN_PLUS, "Add Files"},
    {ID_ADD_FOLDER, resources::IDI_ADD_FOLDER, "Add Folder"},
    {ID_CONVERT_ALL, resources::IDI_APPLICATION_ICON, "Convert"},
    {ID_OPTIONS, resources::IDI_TOOLS, "Options"},
    {ID_APP_ABOUT, resources::IDI_INFORMATION, "About"},
};

} // namespace

// Builds three plain-text label panes and stores them in panes_ by index. SetPane, PaneText and
// PaneToolTip index the same array, so their 0..2 bounds checks must match this pane count.
bool CQUIVDlg::CreateStatusBar() {
    statusBar_ = new QStatusBar(this);
    controls::SetControlId(statusBar_, AFX_IDW_STATUS_BAR);
    statusBar_->setObjectName(QStringLiteral("StatusBar"));
    statusBar_->setAccessibleName(QStringLiteral("Status"));
    // The dialog's own grip sits in the corner; a second one would overlap it.
    statusBar_->setSizeGripEnabled(false);
    // Accessible names in pane order, for indexes 0, 1 and 2.
    static const char* const kPaneNames[] = {"File totals", "Selection", "MP3 settings"};
    for (int pane = 0; pane < 3; ++pane) {
        auto* label = new QLabel(statusBar_);
        label->setObjectName(QStringLiteral("StatusPane%1").arg(pane));
        label->setAccessibleName(QString::fromLatin1(kPaneNames[pane]));
        label->setTextFormat(Qt::PlainText);
        // A minimum of 1 lets a pane shrink below its text's width. SetPaneEdges later fixes the
        // widths of the first two panes.
        label->setMinimumWidth(1);
        // Sunken panes with a little room, as status panes are drawn.
        label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        label->setIndent(3);
        // Only the settings pane gets stretch 1, so it takes whatever width the two fixed-width
        // panes leave.
        statusBar_->addWidget(label, pane == kPaneSettings ? 1 : 0);
        panes_[pane] = label;
    }
    statusBar_->show();
    return true;
}

// Creates the icon-only toolbar from kToolbarButtons. Each action forwards its command id to
// OnCommand, and the command's prompt serves as both tooltip and status tip.
bool CQUIVDlg::CreateToolBar() {
    toolBar_ = new QToolBar(this);
    controls::SetControlId(toolBar_, AFX_IDW_TOOLBAR);
    toolBar_->setObjectName(QStringLiteral("ToolBar"));
    toolBar_->setAccessibleName(QStringLiteral("Toolbar"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const ToolbarButton& b : kToolbarButtons) {
        QAction* action =
            toolBar_->addAction(resources::LoadIcon(b.icon), QString::fromLatin1(b.label));
        const QString prompt = QString::fromLatin1(CommandPrompt(b.command));
        action->setToolTip(prompt);
        action->setStatusTip(prompt);
        // The command id also travels on the action itself, as its data.
        action->setData(b.command);
        // A plain int copy, so the lambda can capture it by value.
        const int command = b.command;
        connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
        // The cast yields null unless the action's widget is a QToolButton; the button settings
        // are skipped then.
        if (auto* button = qobject_cast<QToolButton*>(toolBar_->widgetForAction(action))) {
            controls::SetControlId(button, command);
            button->setObjectName(QStringLiteral("ToolButton%1").arg(command));
            button->setAccessibleName(prompt);
            button->setAccessibleDescription(QString::fromLatin1(b.label));
            button->setAutoRaise(true);
        }
    }
    toolBar_->show();
    return true;
}

// Wraps the toolbar in a plain band widget with a horizontal layout. It needs toolBar_ to have
// been created already, because it reparents it.
void CQUIVDlg::CreateRebar() {
    // One band across the window, holding the toolbar.
    rebar_ = new QWidget(this);
    controls::SetControlId(rebar_, AFX_IDW_REBAR);
    rebar_->setObjectName(QStringLiteral("Rebar"));
    rebar_->setAccessibleName(QStringLiteral("Toolbar band"));
    auto* layout = new QHBoxLayout(rebar_);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(0);
    // Changing a widget's parent hides it in Qt, which is why both widgets are shown again at the
    // end.
    toolBar_->setParent(rebar_);
    layout->addWidget(toolBar_);
    // The trailing stretch keeps the buttons packed at the left of the band.
    layout->addStretch(1);
    rebar_->show();
    toolBar_->show();
}

// Places the band at the top, the status bar at the bottom and the list in between. It does
// nothing until both the status bar and the list exist.
void CQUIVDlg::RelayoutBars() {
    if (!statusBar_ || !list_)
        return;
    const int width = this->width();
    const int height = this->height();
    int top = 0;
    if (toolBar_) {
        // The icon size is set again on every layout, so a change of scale reaches the toolbar.
        const int image = ScaledHeight(kToolbarImage);
        toolBar_->setIconSize(QSize(image, image));
        // Without a band, top stays 0 and the list starts at the window's top edge.
        if (rebar_) {
            const int bandHeight = rebar_->sizeHint().height();
            rebar_->setGeometry(0, 0, width, bandHeight);
            top = bandHeight;
        }
    }
    // The bar takes the larger of its scaled height and its own size hint; for example, a scaled
    // 20 and a hint of 24 give 24.
    const int barHeight = std::max(ScaledHeight(kStatusBarHeight), statusBar_->sizeHint().height());
    statusBar_->setGeometry(0, height - barHeight, width, barHeight);
    // Pane widths are derived from the status bar's width, so this call must follow setGeometry.
    SetPaneEdges();
    // The list fills what the bars leave, with the template's small margins.
    const int margin = Units().ToPixelsX(2);
    list_->setGeometry(margin, top, std::max(0, width - 2 * margin),
                       std::max(0, height - barHeight - top));
    if (rebar_)
        rebar_->update();
    list_->viewport()->update();
    // Raised last, so the grip stays above the list and the status bar just placed.
    if (SizeGrip())
        SizeGrip()->raise();
}

// Example: a 400-pixel bar with spacing 6 gives totals 400/4-6 = 94 and selection 200-100-6 = 94.
// max(1, …) holds each pane at 1 or more when the bar is narrow.
void CQUIVDlg::SetPaneEdges() {
    // Right edges at 25 % and 50 % of the bar; the last pane stretches.
    const int width = statusBar_->width();
    const int spacing = statusBar_->layout() ? statusBar_->layout()->spacing() : 0;
    panes_[kPaneTotals]->setFixedWidth(std::max(1, width / 4 - spacing));
    panes_[kPaneSelection]->setFixedWidth(std::max(1, width / 2 - width / 4 - spacing));
}

// A pane index out of range, or a pane not yet created, is ignored silently.
void CQUIVDlg::SetPane(int pane, const std::string& text, const std::string& tip) {
    if (pane < 0 || pane > 2 || !panes_[pane])
        return;
    panes_[pane]->setText(QString::fromStdString(text));
    panes_[pane]->setToolTip(QString::fromStdString(tip));
}

// Returns an empty string for an out-of-range pane or before CreateStatusBar has run.
std::string CQUIVDlg::PaneText(int pane) const {
    return pane >= 0 && pane <= 2 && panes_[pane] ? panes_[pane]->text().toStdString()
                                                  : std::string();
}

std::string CQUIVDlg::PaneToolTip(int pane) const {
    return pane >= 0 && pane <= 2 && panes_[pane] ? panes_[pane]->toolTip().toStdString()
                                                  : std::string();
}

// Two leading spaces pad the text inside the pane; the tooltip repeats the same full text.
void CQUIVDlg::ShowSettingsSummary() {
    const std::string text = "  " + SettingsSummaryText(g_settings());
    SetPane(kPaneSettings, text, text);
}

} // namespace tavora::filelist
