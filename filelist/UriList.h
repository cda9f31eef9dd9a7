#pragma once

#include <string>
#include <vector>

namespace tavora::filelist {

// What a text/uri-list (a drop from a file manager) names.
struct DroppedPaths {
    std::vector<std::string> local; // absolute paths, percent-decoded to their bytes
    int remote = 0;                 // addresses not on this computer (or not understood)
};

// Parses a text/uri-list: one address per line, "#" lines are comments. A
// "file:" address with no host, "localhost" or localHost is a local path; its
// percent escapes are decoded as bytes, so a name that is not UTF-8 keeps its
// bytes. Anything else counts as remote.
DroppedPaths ParseUriList(const std::string& text, const std::string& localHost = std::string());

} // namespace tavora::filelist
