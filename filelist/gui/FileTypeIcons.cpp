/*
 * Maps file paths to indexes in a shared ReportImageList by the icon name of their MIME type. Each
 * theme icon is loaded once and its index cached. IndexFor first makes sure the generic audio
 * image exists, then looks the type up from the file name's extension only. ChooseFallbackTheme
 * sets the first installed theme from a fixed list when the current theme is empty or hicolor.
 */
#include "filelist/gui/FileTypeIcons.h"

#include "controls/ReportImageList.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QStyle>

namespace tavora::filelist {

FileTypeIcons::FileTypeIcons() : images_(std::make_shared<controls::ReportImageList>()) {}

int FileTypeIcons::GenericIndex() {
    // Looked up with the first row, not at start-up: reading the icon theme
    // would delay the first window for an image nobody sees yet.
    return IndexForIconNames(QStringLiteral("audio-x-generic"), QStringLiteral("audio-x-generic"));
}

int FileTypeIcons::IndexFor(const std::string& path) {
    // Called first so the generic image is added before any type-specific one.
    GenericIndex();
    // Built once and shared by every call and instance.
    static const QMimeDatabase mimes;
    const QMimeType type =
        mimes.mimeTypeForFile(QString::fromStdString(path), QMimeDatabase::MatchExtension);
    return IndexForIconNames(type.iconName(), type.genericIconName());
}

int FileTypeIcons::IndexForIconNames(const QString& name, const QString& generic) {
    // The cache is keyed by the primary icon name only, even when the image came from the generic
    // name or the style.
    if (auto it = byIconName_.find(name); it != byIconName_.end())
        return it->second;
    QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull())
        icon = QIcon::fromTheme(generic);
    // The style's plain file icon is the last resort, so every name gets some image.
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    const int index = images_->Add(icon);
    byIconName_.emplace(name, index);
    return index;
}

void FileTypeIcons::ChooseFallbackTheme() {
    const QString current = QIcon::themeName();
    // A named theme other than hicolor is kept as it is.
    if (!current.isEmpty() && current != QLatin1String("hicolor"))
        return;
    const QStringList folders =
        QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                  QStandardPaths::LocateDirectory);
    // Themes are tried in this order, and each is checked in every icons folder before the next
    // theme. Theme preference therefore outranks folder order.
    for (const char* theme : {"breeze", "Adwaita", "Papirus", "elementary", "Tango"}) {
        for (const QString& folder : folders) {
            if (QDir(folder + "/" + theme).exists(QStringLiteral("index.theme"))) {
                QIcon::setFallbackThemeName(QString::fromLatin1(theme));
                return;
            }
        }
    }
}

} // namespace tavora::filelist
