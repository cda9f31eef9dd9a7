#pragma once

#include "filelist/FileEntry.h"

#include <QDialog>

#include <string>

namespace tavora::filelist {

// Our own properties window, for desktops whose file manager does not show
// one: name, folder, type, size, dates and what the probe found. Modeless,
// like a file manager's, and freed when closed.
class CFilePropertiesDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kObjectName = "FilePropertiesDialog";

    CFilePropertiesDlg(QWidget* owner, const std::string& path, const FileEntry* entry);

    // The value shown for a label ("Name", "Size", ...), empty when absent.
    QString Value(const QString& label) const;
};

// Opens the window for path and returns it.
CFilePropertiesDlg* ShowFileProperties(QWidget* owner, const std::string& path,
                                       const FileEntry* entry);

} // namespace tavora::filelist
