/*
 * Keeps the process-wide FileShell behind a mutex and implements the desktop one. SetFileShell
 * swaps in a replacement and returns the old one, and CurrentFileShell creates a DesktopFileShell
 * on first use when none is installed. The desktop Open asks xdg-mime for a default program before
 * handing the file URL to QDesktopServices. ShowProperties asks a file manager over the session
 * D-Bus and falls back to the built-in dialog when there is no bus or the call fails.
 */
#include "filelist/gui/FileShell.h"

#include "filelist/gui/FilePropertiesDlg.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QMimeDatabase>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

#include <mutex>

namespace tavora::filelist {
namespace {

std::mutex g_shellMutex;
std::shared_ptr<FileShell> g_shell;

constexpr int kFileManagerTimeoutMs = 1000;
constexpr int kXdgMimeTimeoutMs = 3000;

} // namespace

std::shared_ptr<FileShell> SetFileShell(std::shared_ptr<FileShell> shell) {
    std::lock_guard lock(g_shellMutex);
    // After the swap, shell holds the previous one. Installing null makes the next
    // CurrentFileShell build a fresh desktop shell.
    std::swap(g_shell, shell);
    return shell;
}

FileShell& CurrentFileShell() {
    std::lock_guard lock(g_shellMutex);
    if (!g_shell)
        g_shell = std::make_shared<DesktopFileShell>();
    return *g_shell;
}

bool DesktopFileShell::HasAssociatedProgram(const std::string& path) {
    const QString xdgMime = QStandardPaths::findExecutable("xdg-mime");
    // Without xdg-mime nothing can be told, so Open goes on and tries to launch anyway.
    if (xdgMime.isEmpty())
        return true;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(path));
    QStringList types{type.name()};
    types += type.allAncestors();
    // The exact type is asked first, then each ancestor. The first type with a non-empty answer
    // gives true.
    for (const QString& name : types) {
        QProcess query;
        query.start(xdgMime, {"query", "default", name});
        // A query that times out or crashes counts as "cannot tell", which is true.
        if (!query.waitForFinished(kXdgMimeTimeoutMs) || query.exitStatus() != QProcess::NormalExit)
            return true;
        if (!query.readAllStandardOutput().trimmed().isEmpty())
            return true;
    }
    // Reached only when every query finished normally and printed nothing.
    return false;
}

FileShell::OpenResult DesktopFileShell::Open(const std::string& path) {
    if (!HasAssociatedProgram(path))
        return OpenResult::NoAssociation;
    // Without a launcher there is no program to open the file with either.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)))
               ? OpenResult::Opened
               : OpenResult::NoAssociation;
}

void DesktopFileShell::ShowProperties(QWidget* owner, const std::string& path,
                                      const FileEntry* entry) {
    // The entry is copied, and the owner guarded, because the fallback may run later from the
    // D-Bus reply. By then the caller's entry pointer may be gone, and a deleted owner turns into
    // null, leaving the dialog without an owner.
    const FileEntry known = entry ? *entry : FileEntry{};
    const bool haveEntry = entry != nullptr;
    QPointer<QWidget> guardedOwner(owner);
    const auto ownDialog = [guardedOwner, path, known, haveEntry] {
        ShowFileProperties(guardedOwner.data(), path, haveEntry ? &known : nullptr);
    };

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        ownDialog();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItemProperties");
    // ShowItemProperties takes a list of file URIs and a startup id, passed here as an empty
    // string.
    call << QStringList{QUrl::fromLocalFile(QString::fromStdString(path)).toString()} << QString();
    // Asynchronous, so a file manager that is slow to start never freezes the list.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kFileManagerTimeoutMs), owner);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [ownDialog](QDBusPendingCallWatcher* finished) {
                         // An error covers both a missing file manager service and no reply within
                         // kFileManagerTimeoutMs.
                         if (finished->isError())
                             ownDialog();
                         finished->deleteLater();
                     });
}

} // namespace tavora::filelist
