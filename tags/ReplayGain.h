#pragma once

#include "tags/SourceFields.h"
#include "tags/TagCopy.h"

#include <optional>
#include <string>
#include <string_view>

namespace tavora::tags {

// A ReplayGain gain ("-6.50 dB", "+1.2", "3 db") in dB; nothing when the text
// is no such value.
std::optional<double> ParseGainDb(std::string_view text);
// A ReplayGain peak ("0.988") as a linear sample value.
std::optional<double> ParsePeak(std::string_view text);

// Makes the source's ReplayGain gains and peaks true for audio whose level was
// scaled by level.factor: the gains rise by what the level fell, the peaks
// scale with it. When the factor is not known, or a value cannot be read, the
// value is left out, since a wrong gain plays the file too loud or too quiet.
// Each value left out goes to the report; an adjustment gives one note.
void AdjustReplayGain(SourceFields& fields, LevelChange level, TagCopyReport& report);

} // namespace tavora::tags
