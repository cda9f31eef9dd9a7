/*
 * A link label that draws its own text and opens its address through replaceable launchers. The
 * launchers sit in one function-local static that SetLinkLaunchers swaps, so every link and
 * OpenLink use whatever was installed last. Attach and SetLinkAddress keep the address, tooltip
 * and window size in step. The mouse and key handlers track three flags: over_ for hover, pressed_
 * for a click in progress and visited_ after a successful open. They all funnel into Activate,
 * which calls OpenLink and marks the link visited or reports the error code.
 */
#include "controls/HyperLink.h"

#include "controls/PaletteColours.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QProcess>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QUrl>

#include <cstdio>

namespace tavora::controls {
namespace {

// Created on first use and shared by every link; empty members mean the real launchers are used.
LinkLaunchers& Launchers() {
    static LinkLaunchers launchers;
    return launchers;
}

// An installed openUrl replaces QDesktopServices entirely, so a test can make this step fail
// without touching the desktop.
bool OpenWithDesktop(const QUrl& url) {
    const auto& open = Launchers().openUrl;
    return open ? open(url) : QDesktopServices::openUrl(url);
}

bool StartProgram(const QString& program, const QStringList& arguments) {
    const auto& start = Launchers().startProgram;
    return start ? start(program, arguments) : QProcess::startDetached(program, arguments);
}

} // namespace

// After the swap the parameter holds the old launchers, and returning it lets ScopedLinkLaunchers
// put them back.
LinkLaunchers SetLinkLaunchers(LinkLaunchers launchers) {
    std::swap(Launchers(), launchers);
    return launchers;
}

// Strong focus is what lets Space or Enter reach keyPressEvent, and mouse tracking delivers
// mouseMoveEvent without a button held, which hover needs.
CHyperLink::CHyperLink(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Room for the focus rectangle around the text.
    setContentsMargins(2, 1, 2, 1);
}

CHyperLink::~CHyperLink() = default;

// The address is filled from the text before the text from the address, so when both start empty
// both stay empty. Before this call, SetLinkAddress only stores the address.
void CHyperLink::Attach() {
    if (address_.empty())
        address_ = text().toStdString();
    if (text().isEmpty())
        setText(QString::fromStdString(address_));
    attached_ = true;
    FitWindowToText();
    setToolTip(QString::fromStdString(address_));
    setAccessibleName(text());
    setAccessibleDescription(QString::fromStdString(address_));
}

void CHyperLink::SetLinkAddress(const std::string& address) {
    address_ = address;
    if (!attached_)
        return;
    FitWindowToText();
    setToolTip(QString::fromStdString(address_));
    setAccessibleDescription(QString::fromStdString(address_));
}

// The text is measured underlined because hovering underlines it, and the frame is the difference
// between geometry and contents. For example, with a geometry 100 wide, contents 96 wide (the 2+2
// margins) and text 60 wide, the width is 64. Centred alignment then trims 18 from each side;
// right alignment moves only the left edge; otherwise the left edge stays and the width is set.
void CHyperLink::FitWindowToText() {
    if (!fitToText_)
        return;
    QFont underlined = font();
    underlined.setUnderline(true);
    const QSize textSize = QFontMetrics(underlined).size(Qt::TextSingleLine, text());

    QRect rect = geometry();
    const QRect client = contentsRect();
    const int width = textSize.width() + rect.width() - client.width();
    const int height = textSize.height() + rect.height() - client.height();

    const Qt::Alignment align = alignment();
    // QLabel's default alignment includes AlignVCenter, so by default the height shrinks evenly
    // from top and bottom instead of keeping the top.
    if (align & Qt::AlignVCenter) {
        const int shrink = (rect.height() - height) / 2;
        rect.adjust(0, shrink, 0, -shrink);
    } else {
        rect.setHeight(height);
    }
    if (align & Qt::AlignHCenter) {
        const int shrink = (rect.width() - width) / 2;
        rect.adjust(shrink, 0, -shrink, 0);
    } else if (align & Qt::AlignRight) {
        rect.setLeft(rect.left() + rect.width() - width);
    } else {
        rect.setWidth(width);
    }
    setGeometry(rect);
}

// The dark hues go through ReadableOn against the window colour with its default minimum contrast,
// so each may come back lighter or darker than the colour given here.
LinkColours CHyperLink::ColoursFor(const QPalette& palette) {
    if (!IsDarkPalette(palette))
        return {QColor(0, 0, 238), QColor(85, 26, 139), QColor(255, 0, 0)};
    const QColor window = palette.color(QPalette::Window);
    return {ReadableOn(QColor(138, 180, 248), window), ReadableOn(QColor(197, 138, 249), window),
            ReadableOn(QColor(255, 128, 128), window)};
}

// Hover takes priority over visited, so a visited link still shows the hover colour while the
// pointer is over it.
QColor CHyperLink::TextColour() const {
    const LinkColours colours = ColoursFor(palette());
    if (over_)
        return colours.hover;
    return visited_ ? colours.visited : colours.link;
}

// fromUserInput turns a bare host or an absolute path into a full URL. An invalid or empty result,
// or a local file that does not exist, reports file-not-found without launching anything.
int CHyperLink::OpenLink(const std::string& address) {
    const QUrl url = QUrl::fromUserInput(QString::fromStdString(address));
    if (!url.isValid() || url.isEmpty())
        return kLaunchFileNotFound;
    // No program can show a page that is not there.
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))
        return kLaunchFileNotFound;
    if (OpenWithDesktop(url))
        return kLaunchSucceeded;
    // The fallbacks are tried in order with the encoded URL, and the first one that starts wins;
    // if none start, the result is no-association.
    const QStringList arguments{url.toString(QUrl::FullyEncoded)};
    for (const char* program : {"xdg-open", "x-www-browser"})
        if (StartProgram(QString::fromLatin1(program), arguments))
            return kLaunchSucceeded;
    return kLaunchNoAssociation;
}

// Codes not listed produce the generic text, for example 7 gives "Unknown Error (7) occurred.".
std::string CHyperLink::OpenErrorText(int code) {
    switch (code) {
    case 0:
        return "The operating system is out\nof memory or resources.";
    case 2:
        return "The specified file was not found.";
    case 3:
        return "The specified path was not found.";
    case 5:
        return "The operating system denied\naccess to the specified file.";
    case 8:
        return "There was not enough memory to complete the operation.";
    case 11:
        return "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
    case 26:
        return "A sharing violation occurred. ";
    case 27:
        return "The filename association is\nincomplete or invalid.";
    case 28:
        return "The DDE transaction could not\nbe completed because the request timed out.";
    case 29:
        return "The DDE transaction failed.";
    case 30:
        return "The DDE transaction could not\nbe completed because other DDE "
               "transactions\nwere being processed.";
    case 31:
        return "There is no application associated\nwith the given filename extension.";
    case 32:
        return "The specified dynamic-link library was not found.";
    default:
        break;
    }
    // 64 bytes holds the fixed words plus any int in decimal.
    char text[64];
    std::snprintf(text, sizeof text, "Unknown Error (%d) occurred.", code);
    return text;
}

void CHyperLink::ReportOpenError(int code, QWidget* owner) {
    platform::ShowMessage(owner, "Unable to open hyperlink:\n\n" + OpenErrorText(code),
                          platform::MsgButtons::Ok, platform::MsgIcon::Exclamation);
}

// Hover is cleared before opening, so the link returns to its link or visited colour. A result
// above 32 (kLaunchSucceeded is 42) counts as success; any other result clears visited_ and
// reports the error to the top-level window.
void CHyperLink::Activate() {
    SetOver(false);
    const int result = OpenLink(address_);
    if (result > 32) {
        visited_ = true;
        update();
        return;
    }
    visited_ = false;
    QApplication::beep();
    ReportOpenError(result, window());
}

// Only a real change repaints, so repeated move events cost nothing.
void CHyperLink::SetOver(bool over) {
    if (over_ == over)
        return;
    over_ = over;
    update();
}

// The text is drawn in TextColour, on a single line, underlined only while hovered. The focus
// frame uses the margins the constructor reserved.
void CHyperLink::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QFont drawn = font();
    drawn.setUnderline(over_);
    painter.setFont(drawn);
    painter.setPen(TextColour());
    painter.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine, text());
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.backgroundColor = palette().color(QPalette::Window);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void CHyperLink::enterEvent(QEnterEvent* event) {
    SetOver(true);
    QLabel::enterEvent(event);
}

// Leaving cancels a pending press, so a button released after the pointer has left opens nothing.
void CHyperLink::leaveEvent(QEvent* event) {
    pressed_ = false;
    SetOver(false);
    QLabel::leaveEvent(event);
}

void CHyperLink::mouseMoveEvent(QMouseEvent* event) {
    // After a click the link shows its visited colour until the pointer moves again.
    SetOver(rect().contains(event->position().toPoint()));
    QLabel::mouseMoveEvent(event);
}

// A left press only arms the click; the link opens on release.
void CHyperLink::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

// A click needs three things: a left press that started here, a left release, and the release
// inside the widget. pressed_ is cleared either way.
void CHyperLink::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click) {
        event->accept();
        Activate();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void CHyperLink::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Keypad Enter carries KeypadModifier, so it is accepted as well; any other modifier
        // passes the key on to QLabel.
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            event->accept();
            Activate();
            return;
        }
        break;
    default:
        break;
    }
    QLabel::keyPressEvent(event);
}

} // namespace tavora::controls
