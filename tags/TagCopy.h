#pragma once

#include <cmath>
#include <string>
#include <vector>

namespace tavora::tags {

// Something of the source's tags that did not reach the MP3, and why.
struct TagProblem {
    std::string subject; // "the field MOOD", "picture 2 (METADATA_BLOCK_PICTURE)", "the tags"
    std::string reason;
};

// What the tag step did for one file. A hostile source can hold problems by
// the ten thousand; the report keeps the first few of each kind by name and
// counts the rest, so neither the log nor the memory grows with them.
struct TagCopyReport {
    static constexpr size_t kNamedPerFile = 10;

    int fieldsCopied = 0; // comment entries now in the MP3, one per value, read back
    int picturesCopied = 0;
    int emptyFieldsSkipped = 0;       // entries with an empty value carry nothing and are left out
    std::vector<TagProblem> problems; // the first kNamedPerFile
    int moreProblems = 0;             // problems beyond those named
    std::vector<std::string> notes;   // what arrived changed, the first kNamedPerFile
    int moreNotes = 0;
    // Whether a tagged copy replaced the MP3; it and its folder are then on disk.
    bool mp3Replaced = false;
    std::string syncError; // set when the folder of the replaced MP3 could not be synced

    void AddProblem(std::string subject, std::string reason);
    void AddNote(std::string text);
    bool Complete() const { return problems.empty(); }
};

// How the audio's level changed between the source and the MP3: the factor
// every sample was scaled by, 1 when unchanged. NaN when the change depends on
// the audio itself (a mix of channels), so no single factor describes it.
struct LevelChange {
    double factor = 1.0;
    bool Known() const { return !std::isnan(factor); }
};

// Carries every Vorbis comment and picture of the Ogg file at oggPath into an
// ID3v2.3 tag at the front of the finished MP3 at mp3Path. Several values of
// one field share one frame, joined by "; " (a comment's or lyrics' by a line
// break); fields without a frame become TXXX frames under their own names;
// METADATA_BLOCK_PICTURE and COVERART pictures become APIC frames. ReplayGain
// values follow the level change, or are left out when it is not known. The
// source is only read. The MP3's audio is never touched: when the tag cannot
// be written, the file stays as it was and the report says so. Never throws.
TagCopyReport CopyTags(const std::string& oggPath, const std::string& mp3Path,
                       LevelChange level = {});

} // namespace tavora::tags
