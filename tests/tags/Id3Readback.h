#pragma once

#include <string>
#include <vector>

namespace tavora::testing {

// An MP3's ID3v2 tag as libmpg123 reads it (text in UTF-8; the values of a
// multi-value frame are separated by '\0').
struct Id3Readback {
    struct Text {
        std::string id, description, text;
        std::string lang; // of a comment or lyrics frame
    };
    struct Picture {
        int type = -1;
        std::string mime, description, data;
    };

    bool ok = false;
    std::string error;
    int version = 0; // 3 or 4
    std::vector<Text> texts, extras, comments;
    std::vector<Picture> pictures;

    // The text of frame id (a TXXX or COMM by its description); "<absent>" when none.
    std::string Frame(const std::string& id) const;
    std::string Extra(const std::string& description) const;
    std::string Comment(const std::string& description = "") const;
    // The whole frame (a COMM from the comments, any other from the texts); nullptr when none.
    const Text* FrameOf(const std::string& id) const;
};

Id3Readback ReadId3v2(const std::string& path);

// The text of the first ID3v2.3 frame id in an MP3's tag, found by walking the
// frames' own headers (for frames libmpg123 does not report, such as MVIN and
// IPLS): the body after its encoding byte, which must be 0 (Latin-1), without
// closing zero bytes. "<absent>" when there is no such frame.
std::string RawLatin1Frame(const std::string& path, const std::string& id);

} // namespace tavora::testing
