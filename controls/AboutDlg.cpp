#include "controls/AboutDlg.h"

#include "controls/HyperLink.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace tavora::controls {
namespace {

constexpr int kIdOk = 1;

// The application icon from the program's resources; where they are not linked
// in, the icon the program set for its windows, else the theme's or the style's
// audio icon.
QIcon ApplicationIcon() {
    const QString resource = QStringLiteral(":/icons/tavora.svg");
    QIcon icon = QFile::exists(resource) ? QIcon(resource) : QApplication::windowIcon();
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("multimedia-audio-player"));
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_MediaVolume);
    return icon;
}

QWidget* MakeIcon(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setAccessibleName(QStringLiteral("Tavora"));
    return label;
}

// Widens a one-line label that its text overflows (the desktop's font is wider
// than the template's), keeping its centre or its left edge.
void FitLabel(QLabel* label) {
    if (!label)
        return;
    const int extra = label->sizeHint().width() - label->width();
    if (extra <= 0)
        return;
    const int left = (label->alignment() & Qt::AlignHCenter) ? extra / 2 : 0;
    label->setGeometry(label->x() - left, label->y(), label->width() + extra, label->height());
}

DialogTemplate AboutTemplate(const std::string& linkText) {
    DialogTemplate t(CAboutDlg::kTemplateId, "About Tavora", 170, 130, kDialogSystemMenu);
    t.AddCustom(CAboutDlg::kIconId, 6, 2, 20, 20, MakeIcon, kStyleNoTabStop);
    t.Add(ControlKind::Label, CAboutDlg::kNameId, "Tavora", 64, 7, 41, 13, kStyleCentreImage);
    t.Add(ControlKind::Label, CAboutDlg::kHomepageLabelId, "Homepage:", 25, 63, 37, 12,
          kStyleCentreImage);
    t.AddCustom(CAboutDlg::kLinkId, 82, 63, 61, 12, [linkText](QWidget* parent) {
        auto* link = new CHyperLink(QString::fromStdString(linkText), parent);
        link->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return link;
    });
    t.Add(ControlKind::DefaultPushButton, kIdOk, "OK", 61, 112, 48, 14);
    return t;
}

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent, std::string homepage)
    : CTemplateDlg(AboutTemplate(HomepageLinkText(homepage)), parent),
      homepage_(std::move(homepage)) {}

CHyperLink* CAboutDlg::Link() const {
    return ItemAs<CHyperLink>(kLinkId);
}

bool CAboutDlg::OnInitDialog() {
    if (auto* name = ItemAs<QLabel>(kNameId)) {
        QFont font = name->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.5);
        name->setFont(font);
        name->setAlignment(Qt::AlignCenter);
        // Taller too: the larger font needs more than the template's 13 units.
        const int extraHeight = std::max(0, name->sizeHint().height() - name->height());
        name->setGeometry(name->x(), name->y(), name->width(), name->height() + extraHeight);
        FitLabel(name);
    }
    FitLabel(ItemAs<QLabel>(kHomepageLabelId));
    if (auto* icon = ItemAs<QLabel>(kIconId)) {
        const int side = std::min(icon->width(), icon->height());
        icon->setPixmap(ApplicationIcon().pixmap(QSize(side, side), devicePixelRatioF()));
    }
    if (CHyperLink* link = Link()) {
        link->Attach();
        link->SetLinkAddress(homepage_);
    }
    // The greyed Close command: no close box, and the window manager's close is
    // ignored (closeEvent). Escape still closes, as in every dialog.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    if (auto* ok = ItemAs<QPushButton>(kIdOk))
        ok->setFocus();
    return true;
}

void CAboutDlg::closeEvent(QCloseEvent* event) {
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    CTemplateDlg::closeEvent(event);
}

} // namespace tavora::controls
