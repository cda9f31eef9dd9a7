#pragma once

#include <QObject>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace tavora::controls {
class CReportCtrl;
}

namespace tavora::filelist {

inline constexpr const char* kRemoteDropText =
    "Only files and folders on this computer can be added. Nothing was added from this drop.";

// Takes files and folders dropped on the file list from a file manager
// (text/uri-list) and hands their paths, as bytes, to add. A drop that names
// anything not on this computer adds nothing and says so in one box. While a
// drag that can be dropped is over the list, a frame marks it.
class FileDropTarget : public QObject {
    Q_OBJECT

public:
    using AddPaths = std::function<void(std::vector<std::string> paths)>;
    FileDropTarget(controls::CReportCtrl& list, QWidget* boxOwner, AddPaths add);
    ~FileDropTarget() override;

    // Whether the drop frame is shown.
    bool IndicatorShown() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowIndicator(bool shown);

    QWidget* boxOwner_;
    AddPaths add_;
    // The list's viewport, kept from the start: its events still come while
    // the list is being destroyed, when the list can no longer be asked.
    QWidget* viewport_ = nullptr;
    QWidget* indicator_ = nullptr; // a child of the viewport
};

} // namespace tavora::filelist
