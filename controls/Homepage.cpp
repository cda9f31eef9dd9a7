#include "controls/Homepage.h"

#include "platform/Files.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

// The build defines these for this file alone (see doc/guide/CMakeLists.txt):
// the configured homepage, and where the guide lies installed and in the sources.
#ifndef TAVORA_HOMEPAGE
#define TAVORA_HOMEPAGE ""
#endif
#ifndef TAVORA_GUIDE_FROM_BIN
#define TAVORA_GUIDE_FROM_BIN ""
#endif
#ifndef TAVORA_GUIDE_SOURCE
#define TAVORA_GUIDE_SOURCE ""
#endif
#ifndef TAVORA_GUIDE_INSTALLED
#define TAVORA_GUIDE_INSTALLED ""
#endif

namespace tavora::controls {

std::string HomepageAddress() {
    std::vector<std::string> candidates;
    // Relative to the executable first, so a moved or staged installation finds its
    // own copy; then the source tree, for runs from the build tree.
    if (const std::string fromBin = TAVORA_GUIDE_FROM_BIN; !fromBin.empty())
        candidates.push_back(platform::ExecutableFolder() + "/" + fromBin);
    for (const std::string path : {TAVORA_GUIDE_SOURCE, TAVORA_GUIDE_INSTALLED})
        if (!path.empty())
            candidates.push_back(path);
    return ResolveHomepage(TAVORA_HOMEPAGE, candidates);
}

std::string ResolveHomepage(const std::string& configured,
                            const std::vector<std::string>& guideCandidates) {
    if (!configured.empty() || guideCandidates.empty())
        return configured;
    std::string page = guideCandidates.back();
    for (const auto& candidate : guideCandidates) {
        if (QFileInfo(QString::fromStdString(candidate)).isFile()) {
            page = candidate;
            break;
        }
    }
    const QString absolute =
        QDir::cleanPath(QFileInfo(QString::fromStdString(page)).absoluteFilePath());
    return QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded).toStdString();
}

std::string HomepageLinkText(const std::string& address) {
    const QUrl url = QUrl::fromUserInput(QString::fromStdString(address));
    if (url.isLocalFile() || url.host().isEmpty())
        return "User Guide";
    return url.host().toStdString();
}

} // namespace tavora::controls
