#pragma once

#include <QString>

#include <map>
#include <memory>
#include <string>

namespace tavora::controls {
class ReportImageList;
}

namespace tavora::filelist {

// The small per-type images of the file list's Name column, taken from the
// desktop's icon theme by the file's MIME type (from its name, so nothing is
// read). Image 0 is the generic audio file, which new rows show until their
// type is known. GUI thread only.
class FileTypeIcons {
public:
    FileTypeIcons();

    const std::shared_ptr<controls::ReportImageList>& Images() const { return images_; }
    // The image index for path's type; one image per icon name.
    int IndexFor(const std::string& path);
    // Image 0, the generic audio file, added on first use.
    int GenericIndex();

    // When the running desktop names no icon theme (a bare X session), the
    // freedesktop theme that is installed, so per-type icons still show.
    static void ChooseFallbackTheme();

private:
    int IndexForIconNames(const QString& name, const QString& generic);

    std::shared_ptr<controls::ReportImageList> images_;
    std::map<QString, int> byIconName_;
};

} // namespace tavora::filelist
