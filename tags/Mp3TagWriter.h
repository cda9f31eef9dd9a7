#pragma once

#include "tags/PictureBlock.h"

#include <taglib/tpropertymap.h>

#include <string>
#include <vector>

namespace tavora::tags {

struct TagContent {
    TagLib::PropertyMap standard;  // frames chosen by TagLib
    TagLib::PropertyMap ownNames;  // TXXX frames under these names
    TagLib::PropertyMap ownFrames; // COMM, USLT and TPUB by the keys of FieldPlan.h
    std::vector<Picture> pictures;
};

// The key under which WriteOutcome::readBack holds a TXXX frame's values:
// this prefix and the frame's description.
inline constexpr const char* kOwnNamePrefix = "TXXX:";

struct WriteOutcome {
    std::string error;            // why no tag was written; the MP3 is then untouched
    TagLib::PropertyMap readBack; // the fields the written tag holds, as TagLib reads them
    size_t picturesWritten = 0;
    // Why the tagged MP3 may not be on disk after all: its folder could not be synced.
    std::string syncError;
};

// Puts an ID3v2.3 tag with content at the front of a finished MP3. The tag
// goes into a copy beside it (TagLib's MPEG::File::save, ID3v2 only, every
// other tag kept), which is read back, checked to hold the original bytes
// unchanged after the tag, synced, and then renamed over the MP3, whose folder
// is synced last. So a failure at any point (a full disk, say) leaves the MP3
// as the encoder made it. Stale copies that a killed process left in the
// folder are removed first.
// The content is taken: each picture's bytes are let go once in the tag.
WriteOutcome WriteId3v2(const std::string& mp3Path, TagContent content);

} // namespace tavora::tags
