/*
 * Reads and writes single keys of a line-based INI file, with no parsed state kept between calls:
 * every call rereads the whole file into lines through ReadLines. Reads go through FindValue,
 * which tracks whether the current line lies under a header matching the section (ASCII case
 * ignored) and returns the first matching key's trimmed, unquoted value; ReadIniInt and
 * ReadIniString then convert or cut it. WriteIniString edits the line vector in place, either
 * replacing the key, inserting it after the section's last non-blank line, or appending a new
 * section. It hands the joined text to WriteAtomically, which writes a temporary sibling file and
 * renames it over the path.
 */
#include "platform/IniFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tavora::platform {
namespace {

// Only ASCII A to Z fold (adding 32 gives the lower-case letter); bytes of UTF-8 sequences compare
// exactly, so "É" and "é" stay different.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}

// Strips blanks and tabs from both ends and also a trailing carriage return, so a CRLF line trims
// the same as an LF one.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The section name when line is a "[name]" header.
std::optional<std::string_view> SectionOf(std::string_view line) {
    line = Trim(line);
    if (line.size() < 2 || line.front() != '[')
        return std::nullopt;
    // Text after the first "]" is ignored, so "[a] ; note" names section "a"; a lone "[" was
    // already rejected by the size check.
    size_t close = line.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    // For "[]" close is 1 and the name is empty, which matches only an empty section argument.
    return Trim(line.substr(1, close - 1));
}

// The key of a "key=value" line (comments have none).
std::optional<std::string_view> KeyOf(std::string_view line) {
    std::string_view t = Trim(line);
    // Lines starting with ';', '#' or '[' never carry a key even when they contain '='; a header
    // SectionOf rejected, such as "[abc" without ']', is skipped here too.
    if (t.empty() || t.front() == ';' || t.front() == '#' || t.front() == '[')
        return std::nullopt;
    size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return Trim(t.substr(0, eq));
}

std::vector<std::string> ReadLines(const std::string& path, bool& exists) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    // exists only records that the stream opened: a missing and an unreadable file both give false
    // and an empty vector, which WriteIniString tells apart with access().
    exists = static_cast<bool>(in);
    std::string line;
    while (std::getline(in, line)) {
        // getline already drops the '\n'; this removes the '\r' of a CRLF file, so a rewritten
        // file comes out with LF endings only.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::optional<std::string> FindValue(const std::string& path, const std::string& section,
                                     const std::string& key) {
    bool exists = false;
    auto lines = ReadLines(path, exists);
    bool inSection = false;
    for (const auto& line : lines) {
        // Every header resets inSection, so keys under a later, different section are not found,
        // while a repeated matching section is searched again.
        if (auto s = SectionOf(line)) {
            inSection = EqualsNoCase(*s, section);
            continue;
        }
        if (!inSection)
            continue;
        auto k = KeyOf(line);
        // The first match wins; later duplicates of the key are never seen.
        if (k && EqualsNoCase(*k, key)) {
            std::string_view t = Trim(line);
            // The value starts after the first '=', so "a=b=c" reads as "b=c".
            std::string_view v = Trim(t.substr(t.find('=') + 1));
            // Exactly one pair of identical quotes is removed: "\"x\"" gives x, but "\"x'" is kept
            // as it is; the size check leaves a lone quote character intact.
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            return std::string(v);
        }
    }
    return std::nullopt;
}

bool WriteAtomically(const std::string& path, const std::string& content) {
    // mkstemp needs a writable buffer ending in six X characters; keeping the temporary file in
    // the target's folder lets rename replace the target in one step.
    std::string tmpl = path + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0)
        return false;
    // The new file takes the old file's permission bits, so replacing it does not change who may
    // read it; a file that did not exist gets 0644 instead of mkstemp's 0600.
    struct stat st {};
    if (stat(path.c_str(), &st) == 0)
        fchmod(fd, st.st_mode & 07777);
    else
        fchmod(fd, 0644);
    const char* p = content.data();
    size_t left = content.size();
    // write may store fewer bytes than asked, so the loop advances by n until all content is out;
    // EINTR retries without moving.
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // errno is saved across close and unlink so the caller sees the write's own error.
            int err = errno;
            close(fd);
            unlink(name.data());
            errno = err;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // fsync before rename makes the data durable before the name points at it; close is checked
    // too because it can report a deferred write error.
    if (fsync(fd) != 0 || close(fd) != 0) {
        int err = errno;
        unlink(name.data());
        errno = err;
        return false;
    }
    // On failure the temporary file is removed so no stray ".XXXXXX" sibling is left behind.
    if (rename(name.data(), path.c_str()) != 0) {
        int err = errno;
        unlink(name.data());
        errno = err;
        return false;
    }
    return true;
}

} // namespace

int ReadIniInt(const std::string& path, const std::string& section, const std::string& key,
               int defaultValue) {
    auto value = FindValue(path, section, key);
    // An empty value such as "Key=" or Key="" counts as missing and gives the default rather than
    // 0.
    if (!value || value->empty())
        return defaultValue;
    const char* s = value->c_str();
    bool negative = false;
    // One sign is consumed; a second sign or any non-digit ends the scan, so "+-5" and "abc" read
    // as 0 and "12ab" as 12.
    if (*s == '-' || *s == '+')
        negative = (*s++ == '-');
    long long n = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        n = n * 10 + (*s - '0');
        // n is held at 2^31 once it passes it, so n*10+9 never overflows a long long. That value
        // survives negation as the int minimum, e.g. "-99999999999" gives -2147483648, while a
        // positive overflow is clamped below to 2147483647.
        if (n > 0x7fffffffLL + 1)
            n = 0x7fffffffLL + 1; // saturate rather than overflow
    }
    if (negative)
        n = -n;
    if (n > 0x7fffffffLL)
        n = 0x7fffffffLL;
    return static_cast<int>(n);
}

std::string ReadIniString(const std::string& path, const std::string& section,
                          const std::string& key, const std::string& defaultValue,
                          size_t maxChars) {
    std::string value = FindValue(path, section, key).value_or(defaultValue);
    // Byte length bounds the character count from above, so a value within maxChars bytes is also
    // within maxChars characters and is returned uncut.
    if (value.size() <= maxChars)
        return value;
    // Cut at a character boundary, counting UTF-8 characters.
    size_t chars = 0, i = 0;
    for (; i < value.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a UTF-8 sequence and every other byte starts a
        // character; stopping at the lead byte of character maxChars+1 keeps whole sequences. With
        // maxChars 2, "aéb" (bytes 61 C3 A9 62) stops at i=3 and returns "aé".
        if ((static_cast<unsigned char>(value[i]) & 0xC0) != 0x80) {
            if (chars == maxChars)
                break;
            ++chars;
        }
    }
    return value.substr(0, i);
}

bool WriteIniString(const std::string& path, const std::string& section, const std::string& key,
                    const std::string& value) {
    for (const std::string* text : {&section, &key, &value})
        if (text->find_first_of("\r\n") != std::string::npos) {
            errno = EINVAL;
            return false;
        }
    bool exists = false;
    auto lines = ReadLines(path, exists);
    if (!exists && access(path.c_str(), F_OK) == 0) {
        errno = EACCES; // there but unreadable: never replace what we could not read
        return false;
    }
    std::string entry = key + "=" + value;
    bool inSection = false, done = false;
    std::optional<size_t> lastInSection; // last non-blank line of the matching section
    // Scanning stops at the first header after the matching section, so only the first matching
    // section is edited and a later repeat of it is left alone.
    for (size_t i = 0; i < lines.size() && !done; ++i) {
        if (auto s = SectionOf(lines[i])) {
            if (inSection)
                break;
            inSection = EqualsNoCase(*s, section);
            // The header's own index seeds lastInSection, so an empty section gets the key
            // directly below its header.
            if (inSection)
                lastInSection = i;
            continue;
        }
        if (!inSection)
            continue;
        // Blank lines do not move the insertion point, so a new key goes before the blank lines
        // that separate this section from the next.
        if (!Trim(lines[i]).empty())
            lastInSection = i;
        auto k = KeyOf(lines[i]);
        if (k && EqualsNoCase(*k, key)) {
            // The whole line is replaced, so any quotes or trailing text on it are dropped and the
            // key takes the caller's spelling.
            lines[i] = entry;
            done = true;
        }
    }
    if (!done) {
        if (lastInSection) {
            lines.insert(lines.begin() + static_cast<long>(*lastInSection) + 1, entry);
        } else {
            // No header matched, or the file was missing or empty: the section is appended at the
            // end, which also builds a new file from nothing.
            lines.push_back("[" + section + "]");
            lines.push_back(entry);
        }
    }
    std::ostringstream out;
    // Every line, the last included, ends in '\n', so a file that lacked a final newline gains
    // one.
    for (const auto& line : lines)
        out << line << '\n';
    return WriteAtomically(path, out.str());
}

} // namespace tavora::platform
