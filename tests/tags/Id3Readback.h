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

} // namespace tavora::testing
