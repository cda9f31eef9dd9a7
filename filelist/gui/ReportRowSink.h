#pragma once

#include "filelist/FileRowSink.h"
#include "platform/Message.h"
#include "platform/MessageTarget.h"

#include <functional>
#include <string>

namespace tavora::controls {
class CReportCtrl;
}

namespace tavora::filelist {

// The main window's private requests from the loading worker. The insert-row
// request is sent (the worker waits until the row exists); both parameters
// and the result are 0.
inline constexpr uint32_t WM_INSERT_ROW_REQUEST = platform::WM_USER + 101;
// Sent with a FileIconRequest: the image index of a file's type.
inline constexpr uint32_t WM_FILE_ICON_REQUEST = platform::WM_USER + 102;
// Posted with a BusyCaptionRequest: the busy dialog's caption.
inline constexpr uint32_t WM_BUSY_CAPTION = platform::WM_USER + 103;

struct FileIconRequest : platform::MessagePayload {
    explicit FileIconRequest(std::string p) : path(std::move(p)) {}
    std::string path;
    // Written by the window's handler; shared, because a sender that gave up
    // may be gone by the time the request is handled.
    std::shared_ptr<int> index = std::make_shared<int>(0);
};

struct BusyCaptionRequest : platform::MessagePayload {
    explicit BusyCaptionRequest(std::string c) : caption(std::move(c)) {}
    std::string caption;
};

// Puts FileEntry rows into the main window's report list. Called on the loading
// worker: rows are created by the window (the insert-row request), every cell
// goes through the list, which runs it on the GUI thread. keepWaiting is asked
// while a request waits; the sink gives up (no row) once it returns false.
class ReportRowSink final : public FileRowSink {
public:
    ReportRowSink(
        controls::CReportCtrl& list, platform::TargetRef window,
        std::function<bool()> keepWaiting = [] { return true; });

    int InsertRow() override;
    FileEntry* Entry(int row) override;
    void SetCellText(int row, int column, const std::string& text) override;
    void SetCellTextColour(int row, int column, CellColour colour) override;
    int FileIconIndex(const std::string& path) override;
    void SetRowImage(int row, int image) override;
    void EntryUpdated(int row) override;
    void SetBusyCaption(const std::string& caption) override;

private:
    controls::CReportCtrl& list_;
    platform::TargetRef window_;
    std::function<bool()> keepWaiting_;
};

} // namespace tavora::filelist
