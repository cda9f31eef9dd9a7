#include "controls/FolderDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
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
    if (flags_ & kBrowseMultipleFolders) {
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        for (auto* view : dialog.findChildren<QAbstractItemView*>())
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    if (const std::string start = StartFolder(initialFolder_); !start.empty())
        dialog.setDirectory(QString::fromStdString(start));

    const FolderPickerDriver& driver = Driver();
    return TakeOutcome(driver ? driver(dialog) : ExecDialog(dialog));
}

int CFolderDialog::TakeOutcome(const FolderPickerOutcome& outcome) {
    if (!outcome.accepted)
        return kResultCancel;
    // cleanPath drops a trailing "/" but keeps the root as "/"; the name is
    // encoded back as the file system spells it.
    const auto localPath = [](const QUrl& url) {
        if (!url.isLocalFile())
            return std::string();
        std::string path = QFile::encodeName(QDir::cleanPath(url.toLocalFile())).toStdString();
        return path.size() < kPathField ? path : std::string();
    };
    // The first location decides, as with a single choice; a further one
    // without a local path is left out.
    std::vector<std::string> paths;
    for (const QUrl& url : outcome.urls) {
        std::string path = localPath(url);
        if (path.empty() && paths.empty())
            return kResultNoPath;
        if (!path.empty())
            paths.push_back(std::move(path));
    }
    if (paths.empty())
        return kResultNoPath;
    selectedPath_ = paths.front();
    selectedPaths_ = std::move(paths);
    return kResultOk;
}

FolderPickerDriver CFolderDialog::SetDriver(FolderPickerDriver driver) {
    return std::exchange(Driver(), std::move(driver));
}

} // namespace tavora::controls
