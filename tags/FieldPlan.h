#pragma once

#include "tags/SourceFields.h"
#include "tags/TagCopy.h"

#include <taglib/tpropertymap.h>

#include <map>
#include <string>

namespace tavora::tags {

// Frames the writer makes itself, by these keys, as players read them: a
// comment (COMM) and lyrics (USLT) in English without a description, the
// label (TPUB), and the grouping in TIT1 as MusicBrainz Picard writes it
// (TagLib would put the grouping in iTunes's GRP1 and the work in TIT1).
inline constexpr const char* kCommentFrame = "#COMM";
inline constexpr const char* kLyricsFrame = "#USLT";
inline constexpr const char* kLabelFrame = "#TPUB";
inline constexpr const char* kGroupingFrame = "#TIT1";

// How the source's fields become ID3v2.3 frames. Every planned field holds one
// value: ID3v2.3 has no separator of its own, and its readers show the first
// of several values only.
struct FieldPlan {
    // Handed to ID3v2::Tag::setProperties, which picks each one's frame.
    TagLib::PropertyMap standard;
    // Fields whose ID3v2.4 frame has no ID3v2.3 counterpart (TagLib would drop
    // them when writing version 3), and the work: TXXX frames under their own names.
    TagLib::PropertyMap ownNames;
    // The frames the writer makes itself, by the keys above.
    TagLib::PropertyMap ownFrames;
    // Which planned field carries each source field, and how many of its
    // values it carries.
    std::map<std::string, std::string> targetOf;
    std::map<std::string, int> valuesCarried;
};

// Plans the source's fields. Several values of a field are joined by "; "
// (a comment's and lyrics' by a line break). What Vorbis keeps apart and
// ID3v2 together is joined: the track and disc totals go into "n/total";
// DESCRIPTION joins the comment, UNSYNCEDLYRICS the lyrics, ORGANIZATION the
// label and "ALBUM ARTIST" the album artist; KEY, WEBSITE, ENCODERSETTINGS
// and MOVEMENT (with MOVEMENTTOTAL) take the names of their frames. YEAR becomes the date when
// there is none. A date keeps its first value (ID3v2.3 holds one) in ISO 8601 form without seconds
// (it holds hours and minutes); what it cannot hold goes to the report.
FieldPlan MakeFieldPlan(const SourceFields& fields, TagCopyReport& report);

// Whether key is a date whose precision ID3v2.3 may cut (to a year, or a
// time without seconds): then a read-back value that begins the planned one
// arrived, shortened.
bool IsDateField(const std::string& key);

} // namespace tavora::tags
