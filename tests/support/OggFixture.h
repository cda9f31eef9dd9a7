#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tavora::testing {

// One Ogg Vorbis stream (or link of a chained file) made of sine tones.
struct OggSpec {
    uint32_t rate = 44100;
    int channels = 2;
    double seconds = 1.0;
    double frequency = 1000.0; // Hz; 0 writes silence
    double amplitude = 0.5;    // of full scale
    float quality = 0.1f;      // libvorbisenc VBR quality
    // Comment entries after the ENCODER one, each written as given ("KEY=value").
    std::vector<std::string> comments = {};
};

// Writes a Vorbis file; a chained file when given several links. False on failure.
bool WriteOgg(const std::string& path, const OggSpec& spec);
bool WriteChainedOgg(const std::string& path, const std::vector<OggSpec>& links);

// Fills count frames from frame `first` on into one float plane per channel.
using SampleSource = std::function<void(uint64_t first, int count, float** planes)>;
// Writes a one-link Vorbis file of any content, with comment entries as in OggSpec.
bool WriteOggFrom(const std::string& path, uint32_t rate, int channels, uint64_t frames,
                  float quality, const SampleSource& fill,
                  const std::vector<std::string>& comments = {});

// Frames (samples per channel) that a spec produces.
uint64_t FramesOf(const OggSpec& spec);

// A written file decoded back with libvorbisfile, interleaved 16-bit, to set
// a conversion's output against what its source really holds. Empty when the
// file cannot be decoded.
struct OggPcm {
    long rate = 0;
    int channels = 0;
    std::vector<int16_t> pcm;
};
OggPcm DecodeOgg(const std::string& path);

// Broken inputs.
// Rewrites the sampling rate that the identification header of a one-link
// file states (the page checksum is made to match), as a damaged or forged
// header would. False when the file has no such header.
bool PatchOggRate(const std::string& path, uint32_t rate);
// Garbles the setup headers of one link of a chained file (0 is the first),
// with page checksums that match, so the damage is found only when the
// headers are read. False when the file has no such link.
bool DamageLinkHeaders(const std::string& path, int link);
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool WriteText(const std::string& path, const std::string& text);
bool TruncateTo(const std::string& path, uint64_t size);
// Garbles 400 bytes in the middle of the file's audio pages, so that decoding
// fails about half-way (a long file at low quality: the headers stay whole).
bool DamageMiddle(const std::string& path);
std::vector<uint8_t> ReadBytes(const std::string& path);

// A tree of files below root, each given by its path under root ("Artist/Album/
// 01.ogg"), folders made as needed. A name ending in ".ogg" or ".oga" (any
// case) gets a copy of one Vorbis stream of spec, any other a line of text.
bool WriteTree(const std::string& root, const std::vector<std::string>& files,
               const OggSpec& spec = {44100, 2, 0.2});
// Whether a folder without permissions stops this process from listing it;
// not so for root, which reads any folder. Tries it once in scratch.
bool FolderPermissionsBind(const std::string& scratch);
// Makes folder with a chain of subfolders below it whose full path is longer
// than the system takes: the deepest ones cannot be opened by their path, not
// even by root. A folder no walk can read, on any account. TempFolder removes it.
bool MakeTooDeepFolder(const std::string& folder);
std::string ReadText(const std::string& path);

// A fresh empty folder under the system's temp folder, removed by the destructor.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

} // namespace tavora::testing
