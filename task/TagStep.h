#pragma once

#include "engine/ConversionState.h"
#include "engine/ConversionTask.h"
#include "tags/TagCopy.h"

#include <string>

namespace tavora::task {

// Log texts of the tag step, shared with the tests.
inline constexpr const char* kTagProblemFormat = "Could not copy %s: %s.";
// After the problems (or notes) named for one file, the count of the rest.
inline constexpr const char* kTagMoreFormat = "and %d more";
inline constexpr const char* kMp3SyncFormat = "Could not write %s to disk: %s.";
inline constexpr const char* kStatusTagsIncompleteText =
    "Converting status: OK, but not every tag was copied.";

// The one summary line of a job's tag step, e.g. "Copied 12 tag fields and 1 picture."
std::string TagSummaryText(const tags::TagCopyReport& report);

// How the channel step changed the level of the audio: a downmix to stereo
// scales every channel by one factor (the front channels keep their place at
// that level); copying a mono source to both sides keeps it. A mix down to
// mono, or past the mapped channel layouts, depends on the audio: unknown.
tags::LevelChange ChannelLevelChange(uint32_t sourceChannels, uint32_t targetChannels);

// The last step of a job whose MP3 is finished. With copyTags it carries the
// source's tags into the MP3 and logs the summary, what arrived changed (a
// date without seconds, adjusted ReplayGain), and one error line for each
// field or picture that could not be carried, ten at most and then how many
// more. The MP3's audio is kept whatever happens. Whether tagged or not, the
// MP3 and its folder are on disk when it returns, unless onDisk is false (the
// job has failed then; the caller decides what that stops).
struct FinishedFile {
    bool tagsComplete = true; // every tag was carried
    bool onDisk = true;
};
FinishedFile FinishJobFile(engine::ConversionState& state, const engine::CConversionTask& job,
                           bool copyTags);

} // namespace tavora::task
