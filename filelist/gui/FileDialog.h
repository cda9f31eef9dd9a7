#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace tavora::filelist {

// What an open-files dialog is asked for.
struct OpenFilesRequest {
    OpenFilesRequest(std::string title_, std::string filter_, std::string defaultSuffix_,
                     std::string folder_ = {})
        : title(std::move(title_)), filter(std::move(filter_)),
          defaultSuffix(std::move(defaultSuffix_)), folder(std::move(folder_)) {}

    std::string title;
    std::string filter;        // Qt name filter, e.g. "Ogg File (*.ogg *.oga)"
    std::string defaultSuffix; // without the dot
    std::string folder;        // where it opens; RunOpenFilesDialog fills it
};

// What actually runs a file dialog: a QFileDialog in the program, a scripted
// responder in tests, so that no test waits for a person.
class FileDialogPresenter {
public:
    virtual ~FileDialogPresenter() = default;
    // The chosen files in the dialog's order, or nothing when it was cancelled.
    virtual std::optional<std::vector<std::string>> OpenFiles(QWidget* owner,
                                                              const OpenFilesRequest& request) = 0;
};

// Installs the presenter used by RunOpenFilesDialog; returns the previous one.
std::shared_ptr<FileDialogPresenter> SetFileDialogPresenter(std::shared_ptr<FileDialogPresenter> p);

// Runs a modal multi-selection open dialog owned by owner, in the folder used
// last (DialogStartFolder); the folder of the chosen files is remembered.
// GUI thread only.
std::optional<std::vector<std::string>> RunOpenFilesDialog(QWidget* owner,
                                                           const OpenFilesRequest& request);

// A QFileDialog for existing files, opened in the request's folder.
class QtFileDialogPresenter : public FileDialogPresenter {
public:
    std::optional<std::vector<std::string>> OpenFiles(QWidget* owner,
                                                      const OpenFilesRequest& request) override;
};

// Test responder: records every request and answers from a script; with the
// script used up it cancels.
class ScriptedFileDialogResponder : public FileDialogPresenter {
public:
    void Choose(std::vector<std::string> paths);
    void Cancel();
    std::vector<OpenFilesRequest> Requests() const;

    std::optional<std::vector<std::string>> OpenFiles(QWidget* owner,
                                                      const OpenFilesRequest& request) override;

private:
    mutable std::mutex mutex_;
    std::deque<std::optional<std::vector<std::string>>> script_;
    std::vector<OpenFilesRequest> requests_;
};

// Installs a responder for the lifetime of the guard (tests).
class ScopedFileDialogResponder {
public:
    ScopedFileDialogResponder();
    ~ScopedFileDialogResponder();
    ScopedFileDialogResponder(const ScopedFileDialogResponder&) = delete;
    ScopedFileDialogResponder& operator=(const ScopedFileDialogResponder&) = delete;
    ScriptedFileDialogResponder* operator->() const { return responder_.get(); }

private:
    std::shared_ptr<ScriptedFileDialogResponder> responder_;
    std::shared_ptr<FileDialogPresenter> previous_;
};

} // namespace tavora::filelist
