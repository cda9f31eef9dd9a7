#pragma once

#include <QColor>
#include <QLabel>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

class QPalette;
class QUrl;

namespace tavora::controls {

// Launch results as the classic shell reports them: above 32 is success.
inline constexpr int kLaunchOutOfResources = 0;
inline constexpr int kLaunchFileNotFound = 2;
inline constexpr int kLaunchNoAssociation = 31;
inline constexpr int kLaunchSucceeded = 42;

// How a link reaches the desktop. Empty members mean the real ones: QDesktopServices
// and a detached process. Tests install their own.
struct LinkLaunchers {
    std::function<bool(const QUrl& url)> openUrl;
    std::function<bool(const QString& program, const QStringList& arguments)> startProgram;
};

// Installs launchers for every link; returns the previous ones.
LinkLaunchers SetLinkLaunchers(LinkLaunchers launchers);

class ScopedLinkLaunchers {
public:
    explicit ScopedLinkLaunchers(LinkLaunchers launchers)
        : previous_(SetLinkLaunchers(std::move(launchers))) {}
    ~ScopedLinkLaunchers() { SetLinkLaunchers(std::move(previous_)); }
    ScopedLinkLaunchers(const ScopedLinkLaunchers&) = delete;
    ScopedLinkLaunchers& operator=(const ScopedLinkLaunchers&) = delete;

private:
    LinkLaunchers previous_;
};

// The three text colours of a link on one palette.
struct LinkColours {
    QColor link;
    QColor visited;
    QColor hover;
};

// A static text that acts as a web link: link colours, an underline while the
// pointer is over it, the hand cursor, its address as tooltip, a window fitted to
// its text, and activation by click or by Space or Enter while focused.
class CHyperLink : public QLabel {
    Q_OBJECT

public:
    explicit CHyperLink(const QString& text = {}, QWidget* parent = nullptr);
    ~CHyperLink() override;

    // Binds the control once its dialog has given it text, font and place: an empty
    // address becomes the text, an empty text the address; then the window fits its
    // text and the tooltip shows the address.
    void Attach();

    // Sets what a click opens; an attached control fits its text again and shows the
    // new address as tooltip.
    void SetLinkAddress(const std::string& address);
    const std::string& LinkAddress() const { return address_; }

    void SetFitToText(bool fit) { fitToText_ = fit; }
    // Resizes the window to its text (in the underlined font) within its frame,
    // keeping the edges its alignment names.
    void FitWindowToText();

    bool IsOver() const { return over_; }
    bool IsVisited() const { return visited_; }
    // The colour the text is drawn in now.
    QColor TextColour() const;

    // Opens the address as the link does; above 32 on success, else a code for
    // ReportOpenError.
    static int OpenLink(const std::string& address);
    // Shows "Unable to open hyperlink:" and the reason for code.
    static void ReportOpenError(int code, QWidget* owner = nullptr);
    static std::string OpenErrorText(int code);

    // The classic link colours on a light palette; on a dark one (window lightness
    // below one half) lighter colours of the same hues that keep a contrast of at
    // least 4.5:1 against the window.
    static LinkColours ColoursFor(const QPalette& palette);

    // What a click does: opens the address, marks the link visited, or beeps and
    // reports the failure.
    void Activate();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SetOver(bool over);

    std::string address_;
    bool over_ = false;
    bool visited_ = false;
    bool fitToText_ = true;
    bool attached_ = false;
    bool pressed_ = false;
};

} // namespace tavora::controls
