#pragma once

#include <taglib/tpropertymap.h>

#include <map>
#include <string>

namespace tavora::tags {

// How the source's fields (TagLib property names and values) become ID3v2.3
// frames.
struct FieldPlan {
    // Handed to ID3v2::Tag::setProperties, which picks each one's frame.
    TagLib::PropertyMap standard;
    // Fields whose ID3v2.4 frame has no ID3v2.3 counterpart (TagLib would drop
    // them when writing version 3): TXXX frames under their own names.
    TagLib::PropertyMap ownNames;
    // Which planned field carries each source field.
    std::map<std::string, std::string> targetOf;
};

// Plans the source's properties, joining what Vorbis keeps apart and ID3v2
// keeps together: the track and disc totals go into "n/total", DESCRIPTION
// becomes the comment and "ALBUM ARTIST" the album artist when those are
// absent, and several genres become one "A / B" text.
FieldPlan MakeFieldPlan(const TagLib::PropertyMap& source);

} // namespace tavora::tags
