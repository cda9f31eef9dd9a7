/*
 * Open-file dialogs go through one replaceable, process-wide presenter guarded by a mutex.
 * RunOpenFilesDialog fills in a missing start folder, asks the current presenter, and remembers
 * the parent of the first chosen path. The Qt presenter shows a QFileDialog. The scripted
 * responder answers from a queue instead, and the scoped guard installs it and puts the previous
 * presenter back when destroyed.
 */
#include "filelist/gui/FileDialog.h"

#include "filelist/gui/DialogFolder.h"

#include <QFile>
#include <QFileDialog>
#include <QString>
#include <QStringList>

namespace tavora::filelist {
namespace {

std::mutex g_presenterMutex;
std::shared_ptr<FileDialogPresenter> g_presenter;

// The Qt presenter is made lazily, only when none was installed first. The shared copy returned
// keeps the presenter alive through its dialog, even if another is installed meanwhile.
std::shared_ptr<FileDialogPresenter> CurrentPresenter() {
    std::lock_guard lock(g_presenterMutex);
    if (!g_presenter)
        g_presenter = std::make_shared<QtFileDialogPresenter>();
    return g_presenter;
}

} // namespace

std::shared_ptr<FileDialogPresenter>
SetFileDialogPresenter(std::shared_ptr<FileDialogPresenter> p) {
    std::lock_guard lock(g_presenterMutex);
    // After the swap, p holds the old presenter, null if none was made yet, and it is handed back
    // so it can be restored.
    std::swap(g_presenter, p);
    return p;
}

std::optional<std::vector<std::string>> RunOpenFilesDialog(QWidget* owner,
                                                           const OpenFilesRequest& request) {
    OpenFilesRequest opened = request;
    if (opened.folder.empty())
        opened.folder = DialogStartFolder();
    auto paths = CurrentPresenter()->OpenFiles(owner, opened);
    // A cancel or an empty choice leaves the remembered folder as it was.
    if (paths && !paths->empty())
        RememberDialogFolder(ParentFolder(paths->front()));
    return paths;
}

std::optional<std::vector<std::string>>
QtFileDialogPresenter::OpenFiles(QWidget* owner, const OpenFilesRequest& request) {
    QFileDialog dialog(owner, QString::fromStdString(request.title));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(QString::fromStdString(request.filter));
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultSuffix));
    // The folder is kept as bytes, so it is decoded as a local file name rather than read as
    // UTF-8.
    if (!request.folder.empty())
        dialog.setDirectory(QFile::decodeName(QByteArray::fromStdString(request.folder)));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    std::vector<std::string> paths;
    for (const QString& file : dialog.selectedFiles())
        paths.push_back(file.toStdString());
    return paths;
}

void ScriptedFileDialogResponder::Choose(std::vector<std::string> paths) {
    std::lock_guard lock(mutex_);
    script_.emplace_back(std::move(paths));
}

void ScriptedFileDialogResponder::Cancel() {
    std::lock_guard lock(mutex_);
    script_.emplace_back(std::nullopt);
}

std::vector<OpenFilesRequest> ScriptedFileDialogResponder::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::optional<std::vector<std::string>>
ScriptedFileDialogResponder::OpenFiles(QWidget*, const OpenFilesRequest& request) {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    if (script_.empty())
        return std::nullopt;
    // A scripted cancel is popped just like a choice, so each Choose or Cancel answers exactly one
    // call, in order.
    const bool chosen = script_.front().has_value();
    std::vector<std::string> paths =
        chosen ? std::move(*script_.front()) : std::vector<std::string>{};
    script_.pop_front();
    if (!chosen)
        return std::nullopt;
    return paths;
}

ScopedFileDialogResponder::ScopedFileDialogResponder()
    : responder_(std::make_shared<ScriptedFileDialogResponder>()),
      previous_(SetFileDialogPresenter(responder_)) {}

ScopedFileDialogResponder::~ScopedFileDialogResponder() {
    SetFileDialogPresenter(previous_);
}

} // namespace tavora::filelist
