#pragma once

#include "settings/EncoderSettings.h"
#include "tests/support/OggFixture.h"
#include "verify/Mp3Check.h"

#include <functional>
#include <string>

namespace tavora::testing {

// One source converted by the real task with the check off: its MP3, and
// what that MP3 must hold, worked out from the source's own figures.
struct ConvertedMp3 {
    std::string path;
    verify::Mp3Plan plan;
};

ConvertedMp3 ConvertWithoutCheck(const TempFolder& dir, const std::string& name,
                                 const OggSpec& spec,
                                 const std::function<void(EncoderSettings&)>& settings = {});

// The bitrate index of kbps in the settings' table.
int16_t BitrateIndexOf(int kbps);
// The frequency index of rate in the settings' table.
int16_t FrequencyIndexOf(uint32_t rate);

} // namespace tavora::testing
