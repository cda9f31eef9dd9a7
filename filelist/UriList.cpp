/*
 * Splits a drop's text into lines, skips blank and "#" lines, and sorts each address into local
 * paths or the remote count. An address is local only with a "file:" scheme in any case, a host
 * that is empty, "localhost" or localHost compared without case, and an absolute path with no "?"
 * or "#". Its escapes must also decode.
 */
#include "filelist/UriList.h"

#include <cctype>

namespace tavora::filelist {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes %XX escapes; false for a broken escape or an escaped NUL, which no
// path can hold.
bool PercentDecode(const std::string& in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        // Two characters must follow the '%': a trailing "%4" fails.
        if (i + 2 >= in.size())
            return false;
        const int high = HexValue(in[i + 1]);
        const int low = HexValue(in[i + 2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return false;
        // Example: "%2F" decodes to '/', and decoded bytes are not checked further.
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

DroppedPaths ParseUriList(const std::string& text, const std::string& localHost) {
    DroppedPaths dropped;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // A last line with no newline ends at the text's end, and start then leaves the loop.
        start = end + 1;
        // Trailing CR and spaces are stripped, so CRLF lines parse like LF ones.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::string scheme = "file:";
        if (Lower(line.substr(0, scheme.size())) != scheme) {
            ++dropped.remote;
            continue;
        }
        std::string rest = line.substr(scheme.size());
        std::string host;
        if (rest.compare(0, 2, "//") == 0) {
            const size_t slash = rest.find('/', 2);
            host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
            // A host with no slash after it leaves an empty path, which is counted as remote
            // below.
            rest = slash == std::string::npos ? std::string() : rest.substr(slash);
        }
        const std::string lowerHost = Lower(host);
        const bool local = host.empty() || lowerHost == "localhost" ||
                           (!localHost.empty() && lowerHost == Lower(localHost));
        // A query or fragment has no place in a file address.
        std::string path;
        if (!local || rest.empty() || rest[0] != '/' ||
            rest.find_first_of("?#") != std::string::npos || !PercentDecode(rest, path)) {
            ++dropped.remote;
            continue;
        }
        dropped.local.push_back(path);
    }
    return dropped;
}

} // namespace tavora::filelist
