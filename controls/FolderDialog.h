#pragma once

#include <QList>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QFileDialog;
class QWidget;

namespace tavora::controls {

// Browse flags, as callers of a folder browser know them. Only
// kBrowseOnlyFileSystemFolders changes what the Qt picker offers; the others
// describe the classic browser and are kept for callers that pass them.
inline constexpr uint32_t kBrowseOnlyFileSystemFolders = 0x01;
inline constexpr uint32_t kBrowseStatusText = 0x04;
inline constexpr uint32_t kBrowseEditBox = 0x10;
inline constexpr uint32_t kBrowseNewDialogStyle = 0x40;
// Several folders may be chosen at once (the picker's own dialog, not the
// desktop's, which takes only one).
inline constexpr uint32_t kBrowseMultipleFolders = 0x1000;

// What one run of the picker's dialog gave: accepted or not, and the chosen
// locations.
struct FolderPickerOutcome {
    bool accepted = false;
    QList<QUrl> urls;
};

// Runs the configured dialog modally. The default one execs it; tests install
// their own, which can look at the dialog and answer without showing it.
using FolderPickerDriver = std::function<FolderPickerOutcome(QFileDialog& dialog)>;

// A modal folder picker: a QFileDialog in directory mode that opens on an
// initial folder, with the results of the classic folder browser.
class CFolderDialog {
public:
    // The longest path the picker takes or returns, in bytes (the system's path
    // limit including its terminator). A longer initial folder is refused, never cut.
    static constexpr std::size_t kPathField = 4096;

    static constexpr int kResultOk = 1;      // a folder was chosen; SelectedPath() holds it
    static constexpr int kResultNoPath = -1; // chosen, but it has no local path
    static constexpr int kResultCancel = 2;  // cancelled

    CFolderDialog(std::string title, std::optional<std::string> initialFolder, QWidget* parent,
                  uint32_t flags);

    CFolderDialog(const CFolderDialog&) = delete;
    CFolderDialog& operator=(const CFolderDialog&) = delete;

    // Shows the picker and waits for it; kResultOk, kResultNoPath or kResultCancel.
    int DoModal();

    const std::string& Title() const { return title_; }
    // Empty when none was given or the given one did not fit the field.
    const std::string& InitialFolder() const { return initialFolder_; }
    uint32_t Flags() const { return flags_; }
    // The local path of the folder chosen by the last successful run: the root is
    // "/", any other folder has no trailing "/". Unchanged by a failed run.
    const std::string& SelectedPath() const { return selectedPath_; }
    // Every local folder chosen by the last successful run, in the picker's
    // order, written as SelectedPath; the first is SelectedPath.
    const std::vector<std::string>& SelectedPaths() const { return selectedPaths_; }

    // Maps a finished run to a result, and stores the chosen path on success.
    int TakeOutcome(const FolderPickerOutcome& outcome);

    // The folder the dialog opens on: the initial folder, or its nearest existing
    // parent when it is gone; empty for the dialog's own default.
    static std::string StartFolder(const std::string& initialFolder);

    // Replaces the driver for every picker; an empty one restores the default.
    // Returns the previous driver.
    static FolderPickerDriver SetDriver(FolderPickerDriver driver);

private:
    std::string title_;
    std::string initialFolder_;
    QWidget* parent_;
    uint32_t flags_;
    std::string selectedPath_;
    std::vector<std::string> selectedPaths_;
};

// Installs a picker driver for its lifetime (tests).
class ScopedFolderPickerDriver {
public:
    explicit ScopedFolderPickerDriver(FolderPickerDriver driver)
        : previous_(CFolderDialog::SetDriver(std::move(driver))) {}
    ~ScopedFolderPickerDriver() { CFolderDialog::SetDriver(std::move(previous_)); }
    ScopedFolderPickerDriver(const ScopedFolderPickerDriver&) = delete;
    ScopedFolderPickerDriver& operator=(const ScopedFolderPickerDriver&) = delete;

private:
    FolderPickerDriver previous_;
};

} // namespace tavora::controls
