#pragma once

#include "tags/PictureBlock.h"
#include "tags/TagCopy.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavora::tags {

// The largest picture taken, and the most picture data one tag takes in all:
// a tag of hundreds of megabytes only makes players slow, and every job holds
// its pictures in memory while the tag is written.
inline constexpr size_t kMaxPictureBytes = size_t(16) << 20;
inline constexpr size_t kMaxPicturesBytes = size_t(32) << 20;

struct PictureLimits {
    size_t picture = kMaxPictureBytes; // one picture's image
    size_t total = kMaxPicturesBytes;  // all pictures kept
};

// Takes the pictures of a comment header in their order: METADATA_BLOCK_PICTURE
// blocks, and COVERART images with their companion fields, the n-th
// COVERARTMIME and COVERARTDESCRIPTION belonging to the n-th COVERART. What
// cannot be taken goes to the report by its number, "picture 3 (COVERART)".
// Work and memory grow with the header's size, never faster.
class PictureIntake {
public:
    explicit PictureIntake(TagCopyReport& report, PictureLimits limits = {})
        : report_(report), limits_(limits) {}

    void TakeBlock(std::string_view base64);
    void TakeCoverArt(std::string_view base64);
    void TakeCoverArtMime(std::string value) { coverMimes_.push_back(std::move(value)); }
    void TakeCoverArtDescription(std::string value) {
        coverDescriptions_.push_back(std::move(value));
    }

    // The pictures taken, each COVERART with its companions, every description
    // made unique within the tag (ID3v2 allows one picture per description).
    std::vector<Picture> Finish();

private:
    // The decoded bytes of a value, or false (with a problem) when the budget
    // is spent, or it is larger than limit, or is not base64 (notBase64 says so).
    bool Decode(std::string_view base64, size_t limit, const std::string& name,
                const char* notBase64, std::string& out);
    bool Keep(Picture picture, const std::string& name);

    TagCopyReport& report_;
    const PictureLimits limits_;
    std::vector<Picture> pictures_;
    // For each COVERART in order, its index in pictures_, or npos when not taken.
    std::vector<size_t> coverSlots_;
    std::vector<std::string> coverMimes_, coverDescriptions_;
    size_t keptBytes_ = 0;
    bool full_ = false; // the budget is spent: no further picture is taken
    int number_ = 0;
};

} // namespace tavora::tags
