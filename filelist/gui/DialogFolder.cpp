/*
 * Chooses and remembers where open dialogs start. The last folder is kept as raw bytes under the
 * profile's Folders/LastFolder entry, and a stored or looked-up folder is used only when it is an
 * existing directory.
 */
#include "filelist/gui/DialogFolder.h"

#include "platform/Folders.h"
#include "platform/Profile.h"

#include <sys/stat.h>
#include <vector>

namespace tavora::filelist {
namespace {

constexpr const char* kSection = "Folders";
constexpr const char* kEntry = "LastFolder";

bool IsFolder(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::string DialogStartFolder() {
    std::vector<uint8_t> stored;
    if (platform::ProfileGetBinary(kSection, kEntry, stored)) {
        std::string last(stored.begin(), stored.end());
        if (IsFolder(last))
            return last;
    }
    if (std::string music = platform::MusicFolder(); IsFolder(music))
        return music;
    return platform::HomeFolder();
}

std::string ParentFolder(const std::string& path) {
    // Trailing slashes are skipped first, then the slashes before the last name: "/music//a.ogg"
    // gives "/music", while "/music/" and "/a" give "/". A bare "a.ogg" with no slash gives an
    // empty string.
    const size_t end = path.find_last_not_of('/');
    if (end == std::string::npos)
        return "/";
    const size_t slash = path.find_last_of('/', end);
    if (slash == std::string::npos)
        return {};
    const size_t keep = path.find_last_not_of('/', slash);
    return keep == std::string::npos ? "/" : path.substr(0, keep + 1);
}

void RememberDialogFolder(const std::string& folder) {
    // An empty folder is ignored, so the stored one stays.
    if (folder.empty())
        return;
    platform::ProfileWriteBinary(kSection, kEntry,
                                 std::vector<uint8_t>(folder.begin(), folder.end()));
}

} // namespace tavora::filelist
