#pragma once

#include <string>
#include <vector>

namespace tavora::tags {

// Something of the source's tags that did not reach the MP3, and why.
struct TagProblem {
    std::string subject; // "the field MOOD", "picture 2 (METADATA_BLOCK_PICTURE)", "the tags"
    std::string reason;
};

struct TagCopyReport {
    int fieldsCopied = 0; // comment entries now in the MP3, one per value
    int picturesCopied = 0;
    int emptyFieldsSkipped = 0; // entries with an empty value carry nothing and are left out
    std::vector<TagProblem> problems;

    bool Complete() const { return problems.empty(); }
};

// Carries every Vorbis comment and picture of the Ogg file at oggPath into an
// ID3v2.3 tag at the front of the finished MP3 at mp3Path. Fields go through
// TagLib's property interface to their frames (several values of one field
// all kept), fields without a frame become TXXX frames under their own names,
// METADATA_BLOCK_PICTURE and COVERART pictures become APIC frames. The MP3's
// audio is never touched: when the tag cannot be written, the file stays as it
// was and the report says so. Never throws.
TagCopyReport CopyTags(const std::string& oggPath, const std::string& mp3Path);

} // namespace tavora::tags
