#pragma once

#include "filelist/FileEntry.h"

#include <memory>
#include <string>

class QWidget;

namespace tavora::filelist {

// How a file is opened with its program and how its properties are shown: the
// desktop in the program, a recorder in tests. GUI thread only.
class FileShell {
public:
    enum class OpenResult { Opened, NoAssociation, Failed };

    virtual ~FileShell() = default;
    virtual OpenResult Open(const std::string& path) = 0;
    // entry: what the list knows about the file (copied; may be null).
    virtual void ShowProperties(QWidget* owner, const std::string& path,
                                const FileEntry* entry) = 0;
};

// Installs the shell the file commands use; returns the previous one.
std::shared_ptr<FileShell> SetFileShell(std::shared_ptr<FileShell> shell);
FileShell& CurrentFileShell();

// The desktop's own: files open through QDesktopServices (xdg-open) after
// xdg-mime says some program takes their type; properties come from the file
// manager over D-Bus (org.freedesktop.FileManager1.ShowItemProperties) when
// one answers within a second, otherwise from our own properties dialog.
class DesktopFileShell : public FileShell {
public:
    OpenResult Open(const std::string& path) override;
    void ShowProperties(QWidget* owner, const std::string& path, const FileEntry* entry) override;

    // Whether xdg-mime names a default program for the file's type or one of
    // its parent types; true when that cannot be told.
    static bool HasAssociatedProgram(const std::string& path);
};

} // namespace tavora::filelist
