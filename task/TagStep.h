#pragma once

#include "engine/ConversionState.h"
#include "engine/ConversionTask.h"
#include "tags/TagCopy.h"

#include <string>

namespace tavora::task {

// Log texts of the tag step, shared with the tests.
inline constexpr const char* kTagProblemFormat = "Could not copy %s: %s.";
inline constexpr const char* kStatusTagsIncompleteText =
    "Converting status: OK, but not every tag was copied.";

// The one summary line of a job's tag step, e.g. "Copied 12 tag fields and 1 picture."
std::string TagSummaryText(const tags::TagCopyReport& report);

// The tag step of a job whose MP3 is finished: carries the source's tags into
// it and logs the summary, and one error line for each field or picture that
// could not be carried. The MP3's audio is kept whatever happens. True when
// everything was carried.
bool CopyJobTags(engine::ConversionState& state, const engine::CConversionTask& job);

} // namespace tavora::task
