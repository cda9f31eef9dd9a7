/*
 * Decides whether the file at a planned MP3 name is a whole result of a job by checking these in
 * turn: a regular file, an Info tag with a frame count, the planned rate and channels, every byte
 * the tag counts, and the planned length within one frame. The first check that fails sets why and
 * ends the look.
 */
#include "task/ExistingMp3.h"

#include "engine/Progress.h"
#include "verify/InfoTag.h"

#include <sys/stat.h>

namespace tavora::task {

ExistingMp3 LookAtExistingMp3(const std::string& path, const engine::CConversionTask& job) {
    ExistingMp3 found;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return found;
    found.exists = true;
    if (!S_ISREG(st.st_mode)) {
        found.why = "is not a file";
        return found;
    }
    const auto tag = verify::ReadInfoTag(path);
    if (!tag || !tag->frames) {
        found.why = "is not an MP3 with a frame count (an Info tag)";
        return found;
    }
    if (tag->Rate() != job.targetRate ||
        static_cast<uint32_t>(tag->Channels()) != job.targetChannels) {
        found.why = engine::FormatText("is %u Hz %s, not the planned %u Hz %s", tag->Rate(),
                                       tag->Channels() == 1 ? "mono" : "stereo", job.targetRate,
                                       job.targetChannels == 1 ? "mono" : "stereo");
        return found;
    }
    // A file cut after its tag was written (a copy that broke off) is short of bytes.
    if (tag->bytes && static_cast<uint64_t>(st.st_size) < tag->offset + *tag->bytes) {
        found.why = "is shorter than its Info tag says";
        return found;
    }
    // totalSamples is divided by the channel count to give samples per channel: 882000 stereo
    // samples are 441000. With no channels, planned is 0, which fails the check below.
    const uint64_t planned = job.targetChannels ? job.totalSamples / job.targetChannels : 0;
    const uint64_t has = tag->Samples();
    const uint64_t frame = static_cast<uint64_t>(tag->SamplesPerFrame());
    // Taken in whichever order keeps the unsigned result from wrapping below zero.
    const uint64_t difference = has > planned ? has - planned : planned - has;
    // With 441000 planned, 441576 held and 1152-sample frames, the difference of 576 passes.
    if (planned == 0 || difference > frame) {
        found.why = engine::FormatText("is incomplete (%.2f of %.2f s)",
                                       static_cast<double>(has) / job.targetRate,
                                       static_cast<double>(planned) / job.targetRate);
        return found;
    }
    found.complete = true;
    return found;
}

} // namespace tavora::task
