/*
 * Turns command-line arguments into absolute paths that exist. Each argument is made absolute
 * against the working folder, which is read once and only if some relative argument needs it. Its
 * components are normalised purely as text, and the result is kept only when stat finds it. Each
 * failure is collected as a message, and the scan goes on with the next argument.
 */
#include "app/StartPaths.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tavora::app {
namespace {

std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> parts;
    size_t at = 0;
    // The <= takes the last component too, whether it follows a final slash or there is no slash
    // at all. "a//./b/" gives a and b, with the empty parts and "." dropped.
    while (at <= path.size()) {
        const size_t slash = std::min(path.find('/', at), path.size());
        std::string part = path.substr(at, slash - at);
        if (!part.empty() && part != ".")
            parts.push_back(std::move(part));
        at = slash + 1;
    }
    return parts;
}

} // namespace

std::optional<std::string> WorkingFolder() {
    std::string buffer(256, '\0');
    for (;;) {
        // getcwd fails with ERANGE while the buffer is too small, so the loop doubles the size
        // (256, 512, …) until the path fits. Any other error gives nullopt.
        if (::getcwd(buffer.data(), buffer.size())) {
            // Trims the unused zero bytes after the path.
            buffer.resize(std::strlen(buffer.c_str()));
            return buffer;
        }
        if (errno != ERANGE)
            return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
}

std::string AbsolutePath(const std::string& arg, const std::string& folder) {
    std::vector<std::string> parts;
    std::vector<std::string> argParts = Components(arg);
    size_t next = 0;
    if (arg.empty() || arg.front() != '/') {
        parts = Components(folder);
        // Only leading ".." components climb the folder, and never above the root: folder
        // "/home/u" with "../../../x" gives "/x".
        for (; next < argParts.size() && argParts[next] == ".."; ++next)
            if (!parts.empty())
                parts.pop_back();
    }
    std::string out;
    for (const std::string& part : parts)
        out += "/" + part;
    for (; next < argParts.size(); ++next)
        out += "/" + argParts[next];
    // Empty when every component was dropped, for example "." against the folder "/", so the root
    // is returned.
    return out.empty() ? "/" : out;
}

StartPaths CollectStartPaths(int argc, char** argv) {
    StartPaths result;
    std::optional<std::string> folder;
    bool folderRead = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.empty()) {
            result.errors.push_back("an empty argument names no file or folder");
            continue;
        }
        std::string path = arg;
        if (arg.front() != '/') {
            if (!folderRead) {
                folder = WorkingFolder();
                folderRead = true;
            }
            if (!folder) {
                result.errors.push_back("the working folder cannot be read, so \"" + arg +
                                        "\" cannot be found");
                continue;
            }
            path = AbsolutePath(arg, *folder);
        } else {
            // Absolute arguments also pass through AbsolutePath, which drops repeated slashes and
            // "." components: "//a/./b" becomes "/a/b".
            path = AbsolutePath(arg, "/");
        }
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            result.errors.push_back("\"" + arg + "\": " + std::strerror(errno));
            continue;
        }
        result.paths.push_back(std::move(path));
    }
    return result;
}

} // namespace tavora::app
