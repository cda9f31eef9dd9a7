#include "filelist/UnusableReason.h"

#include "filelist/VorbisProbe.h"
#include "platform/Files.h"

namespace tavora::filelist {

// Maps each outcome to its phrase. CannotOpen adds the errno text from platform::ErrorText, and
// RateRefused names the stated rate and the bounds. Example: a rate of 2 gives "its header states
// a sampling rate of 2 Hz, outside 4000 to 384000 Hz".
std::string UnusableReasonText(const ProbeOutcome& outcome) {
    switch (outcome.reason) {
    case UnusableReason::None:
        return "";
    case UnusableReason::CannotOpen:
        return "cannot be opened (" + platform::ErrorText(outcome.error) + ")";
    case UnusableReason::NotAFile:
        return "not a regular file";
    case UnusableReason::Empty:
        return "the file is empty";
    case UnusableReason::UnknownType:
        return "unknown file type";
    case UnusableReason::NotOggType:
        return "not an Ogg Vorbis file";
    case UnusableReason::NotVorbis:
        return "not an Ogg Vorbis stream";
    case UnusableReason::NoAudio:
        return "the stream holds no audio";
    case UnusableReason::RateRefused:
        return "its header states a sampling rate of " + std::to_string(outcome.rate) +
               " Hz, outside " + std::to_string(kLowestSourceRate) + " to " +
               std::to_string(kHighestSourceRate) + " Hz";
    }
    // Only a value outside the named reasons reaches here, and it gives an empty text.
    return "";
}

} // namespace tavora::filelist
