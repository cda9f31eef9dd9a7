// The end-to-end session's helper: makes its Ogg Vorbis fixtures and checks
// the MP3s by decoding them.
//   e2e_tool make <folder>                                  writes a.ogg and b.ogg
//   e2e_tool check <mp3> <rate> <channels> <seconds> <kbps> exits 0 when it decodes so
//   e2e_tool album <folder>                                 a dozen tracks for screenshots
//   e2e_tool damaged <ogg>                                  an Ogg Vorbis file broken mid-stream
#include "tests/support/Mp3Analysis.h"
#include "tests/support/OggFixture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace tavora::testing;

namespace {

int Make(const std::string& folder) {
    const bool ok = WriteOgg(folder + "/a.ogg", {.rate = 44100, .channels = 2, .seconds = 1.5}) &&
                    WriteOgg(folder + "/b.ogg", {.rate = 22050, .channels = 1, .seconds = 0.8});
    return ok ? 0 : 1;
}

// Long enough, at low quality, for the damage to sit among audio pages: the
// file probes well and fails while it converts.
int Damaged(const std::string& path) {
    OggSpec spec{.rate = 44100, .channels = 2, .seconds = 20.0};
    spec.quality = 0.5f;
    return WriteOgg(path, spec) && DamageMiddle(path) ? 0 : 1;
}

// Tracks of several rates, channel counts and lengths, and one broken file.
int Album(const std::string& folder) {
    struct Track {
        const char* name;
        OggSpec spec;
    };
    const Track tracks[] = {
        {"01 Morning Raga.ogg", {.rate = 44100, .channels = 2, .seconds = 14.2}},
        {"02 Harbour Lights.ogg", {.rate = 48000, .channels = 2, .seconds = 9.7}},
        {"03 Field Recording (mono).ogg", {.rate = 22050, .channels = 1, .seconds = 21.0}},
        {"04 Interlude.ogg", {.rate = 44100, .channels = 2, .seconds = 0.6}},
        {"05 Night Train.oga", {.rate = 32000, .channels = 2, .seconds = 12.4}},
        {"06 Lullaby.ogg", {.rate = 16000, .channels = 1, .seconds = 7.5}},
        {"07 Surround Test.ogg", {.rate = 48000, .channels = 6, .seconds = 5.0}},
        {"08 Coda.ogg", {.rate = 44100, .channels = 2, .seconds = 18.9}},
    };
    for (const Track& track : tracks)
        if (!WriteOgg(folder + "/" + track.name, track.spec))
            return 1;
    return WriteText(folder + "/09 Damaged Download.ogg", "OggS but not really") ? 0 : 1;
}

int Check(const std::string& path, long rate, int channels, double seconds, int kbps) {
    const Mp3Report mp3 = InspectMp3(path);
    if (!mp3.ok) {
        std::fprintf(stderr, "%s: does not decode: %s\n", path.c_str(), mp3.error.c_str());
        return 1;
    }
    const double decoded = static_cast<double>(mp3.frames) / static_cast<double>(mp3.rate);
    bool ok = mp3.rate == rate && mp3.channels == channels && std::fabs(decoded - seconds) < 0.05;
    for (int b : mp3.bitratesKbps)
        ok = ok && b == kbps;
    std::fprintf(ok ? stdout : stderr, "%s: %ld Hz, %d channel(s), %.3f s, %zu frames at %d kbps\n",
                 path.c_str(), mp3.rate, mp3.channels, decoded, mp3.bitratesKbps.size(),
                 mp3.bitratesKbps.empty() ? 0 : mp3.bitratesKbps.front());
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "make" && argc == 3)
        return Make(argv[2]);
    if (mode == "damaged" && argc == 3)
        return Damaged(argv[2]);
    if (mode == "album" && argc == 3)
        return Album(argv[2]);
    if (mode == "check" && argc == 7)
        return Check(argv[2], std::atol(argv[3]), std::atoi(argv[4]), std::atof(argv[5]),
                     std::atoi(argv[6]));
    std::fprintf(stderr, "usage: e2e_tool make <folder> | damaged <ogg> | album <folder> | "
                         "check <mp3> <rate> <channels> <seconds> <kbps>\n");
    return 2;
}
