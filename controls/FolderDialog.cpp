#include "controls/FolderDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QWidget>

#include <filesystem>
#include <utility>

namespace tavora::controls {
namespace {

FolderPickerDriver& Driver() {
    static FolderPickerDriver driver;
    return driver;
}

FolderPickerOutcome ExecDialog(QFileDialog& dialog) {
    FolderPickerOutcome outcome;
    outcome.accepted = dialog.exec() == QDialog::Accepted;
    if (outcome.accepted)
        outcome.urls = dialog.selectedUrls();
    return outcome;
}

} // namespace

CFolderDialog::CFolderDialog(std::string title, std::optional<std::string> initialFolder,
                             QWidget* parent, uint32_t flags)
    : title_(std::move(title)), parent_(parent), flags_(flags) {
    // The field holds the path and its terminator; a path that does not fit is
    // dropped whole, because a cut path names some other folder.
    if (initialFolder && initialFolder->size() < kPathField)
        initialFolder_ = std::move(*initialFolder);
}

std::string CFolderDialog::StartFolder(const std::string& initialFolder) {
    // A stored folder may have been removed since; opening on what is left of it
    // beats opening somewhere unrelated.
    std::error_code ec;
    std::filesystem::path folder(initialFolder);
    while (!folder.empty()) {
        if (std::filesystem::is_directory(folder, ec))
            return folder.string();
        if (folder == folder.parent_path())
            break;
        folder = folder.parent_path();
    }
    return {};
}

int CFolderDialog::DoModal() {
    QWidget* owner = parent_ ? parent_->window() : QApplication::activeWindow();
    QFileDialog dialog(owner, QString::fromStdString(title_));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (flags_ & kBrowseOnlyFileSystemFolders)
        dialog.setSupportedSchemes({QStringLiteral("file")});
    if (const std::string start = StartFolder(initialFolder_); !start.empty())
        dialog.setDirectory(QString::fromStdString(start));

    const FolderPickerDriver& driver = Driver();
    return TakeOutcome(driver ? driver(dialog) : ExecDialog(dialog));
}

int CFolderDialog::TakeOutcome(const FolderPickerOutcome& outcome) {
    if (!outcome.accepted)
        return kResultCancel;
    if (outcome.urls.isEmpty() || !outcome.urls.front().isLocalFile())
        return kResultNoPath;
    // cleanPath drops a trailing "/" but keeps the root as "/".
    std::string path = QDir::cleanPath(outcome.urls.front().toLocalFile()).toStdString();
    if (path.empty() || path.size() >= kPathField)
        return kResultNoPath;
    selectedPath_ = std::move(path);
    return kResultOk;
}

FolderPickerDriver CFolderDialog::SetDriver(FolderPickerDriver driver) {
    return std::exchange(Driver(), std::move(driver));
}

} // namespace tavora::controls
