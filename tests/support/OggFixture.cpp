/*
 * Test fixtures built on libvorbis and POSIX calls. The write functions encode Vorbis files from
 * sine specs or from a sample callback. WriteOgg goes through WriteChainedOgg, which calls
 * WriteLink once per link, each link with its own serial. DecodeOgg reads a file back into
 * interleaved 16-bit PCM. Other functions damage files in set ways, such as a forged rate, garbled
 * headers or middle, or a cut end, and recompute page checksums where the damage must stay hidden.
 * Others build file trees and folders that cannot be listed or are too deep to name. TempFolder
 * owns a scratch folder and removes it with all of this inside.
 */
#include "tests/support/OggFixture.h"

#include <cctype>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

namespace tavora::testing {
namespace {

// Writes one page as header then body; true only when every byte of both was written.
bool WritePage(std::FILE* out, const ogg_page& page) {
    return std::fwrite(page.header, 1, page.header_len, out) == size_t(page.header_len) &&
           std::fwrite(page.body, 1, page.body_len, out) == size_t(page.body_len);
}

// Appends the low four bytes of v, least significant first, as Vorbis length fields are stored.
void PutLe32(std::string& out, size_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The comment header of libvorbis's packet with more entries after its own.
std::string CommentHeader(const ogg_packet& made, const std::vector<std::string>& extra) {
    // Comment packet layout: type byte and "vorbis" (7 bytes), vendor length at offset 7, vendor
    // string from 11, entry count, then length-prefixed entries.
    const std::string bytes(reinterpret_cast<const char*>(made.packet),
                            static_cast<size_t>(made.bytes));
    auto le32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
        return size_t(v);
    };
    const size_t vendorEnd = 11 + le32(7);
    // pos is moved past each existing entry so they can be copied over unchanged.
    size_t pos = vendorEnd + 4, count = le32(vendorEnd);
    for (size_t i = 0; i < count; ++i)
        pos += 4 + le32(pos);
    std::string packet = bytes.substr(0, vendorEnd);
    // The new count covers the kept entries plus the extra ones; the old count field is the only
    // part not copied.
    PutLe32(packet, count + extra.size());
    packet += bytes.substr(vendorEnd + 4, pos - vendorEnd - 4);
    for (const std::string& entry : extra) {
        PutLe32(packet, entry.size());
        packet += entry;
    }
    return packet + '\x01'; // the framing bit
}

// Encodes one complete logical stream onto out: the three header packets, then frames of audio
// taken from fill, up to and including the end-of-stream page.
bool WriteLink(std::FILE* out, uint32_t rate, int channels, uint64_t frames, float quality,
               int serial, const SampleSource& fill,
               const std::vector<std::string>& extraComments) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, static_cast<long>(rate), quality) != 0) {
        vorbis_info_clear(&vi);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "tavora-tests");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);

    // The three Vorbis header packets must go into the stream in this order: identification,
    // comments, codebooks.
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    // libvorbis packs comments a few bytes at a time, which takes minutes for
    // megabytes under the sanitizers; the header is simple enough to build here.
    std::string commentPacket;
    // commentPacket stays in scope to the end of the function, past the packetin below that reads
    // it in place of libvorbis's own comment packet.
    if (!extraComments.empty()) {
        commentPacket = CommentHeader(comments, extraComments);
        comments.packet = reinterpret_cast<unsigned char*>(commentPacket.data());
        comments.bytes = static_cast<long>(commentPacket.size());
    }
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    bool ok = true;
    // Flushing here ends the header pages before any audio packet goes into the stream.
    while (ogg_stream_flush(&os, &page))
        ok = ok && WritePage(out, page);

    uint64_t written = 0;
    bool eos = false;
    while (!eos) {
        // Up to 1024 frames per pass; once all frames are written, chunk is 0.
        const int chunk = static_cast<int>(std::min<uint64_t>(1024, frames - written));
        if (chunk > 0) {
            fill(written, chunk, vorbis_analysis_buffer(&vd, chunk));
            written += chunk;
        }
        // Passing 0 tells the encoder that input has ended, so the packets it then gives out
        // finish with the end-of-stream one.
        vorbis_analysis_wrote(&vd, chunk);
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page)) {
                    ok = ok && WritePage(out, page);
                    if (ogg_page_eos(&page))
                        eos = true;
                }
            }
        }
        // The pass after input ended must have drained all packets; any pages still buffered are
        // flushed, and the loop ends even if no page was marked end-of-stream.
        if (chunk == 0 && !eos) {
            // Drain whatever the stream still holds.
            while (ogg_stream_flush(&os, &page)) {
                ok = ok && WritePage(out, page);
                if (ogg_page_eos(&page))
                    eos = true;
            }
            eos = true;
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return ok;
}

// Writes the same sample to every channel; the absolute frame index keeps the phase continuous
// across chunks, and frequency 0 makes step 0, which gives silence.
SampleSource ToneOf(const OggSpec& spec) {
    const double step = 2.0 * M_PI * spec.frequency / spec.rate;
    // spec is captured by value, so the source stays usable after the caller's spec is gone.
    return [step, spec](uint64_t first, int count, float** planes) {
        for (int i = 0; i < count; ++i) {
            const double v = spec.amplitude * std::sin(step * double(first + uint64_t(i)));
            for (int c = 0; c < spec.channels; ++c)
                planes[c][i] = static_cast<float>(v);
        }
    };
}

} // namespace

bool WriteOggFrom(const std::string& path, uint32_t rate, int channels, uint64_t frames,
                  float quality, const SampleSource& fill,
                  const std::vector<std::string>& comments) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    // A one-link file always gets serial 1000, the same first serial as WriteChainedOgg.
    const bool ok = WriteLink(out, rate, channels, frames, quality, 1000, fill, comments);
    // The file is closed even when encoding failed; a failing close also counts as failure.
    return (std::fclose(out) == 0) && ok;
}

uint64_t FramesOf(const OggSpec& spec) {
    // Rounded to the nearest frame, e.g. 0.2 s at 44100 Hz gives 8820 frames.
    return static_cast<uint64_t>(std::llround(spec.seconds * spec.rate));
}

OggPcm DecodeOgg(const std::string& path) {
    OggPcm out;
    OggVorbis_File vf;
    // A file that cannot be opened gives an OggPcm with rate and channels 0 and no samples.
    if (ov_fopen(path.c_str(), &vf) != 0)
        return out;
    // Link -1 means the current link, which right after opening is the first, so a chained file
    // reports its first link's format.
    if (const vorbis_info* info = ov_info(&vf, -1)) {
        out.rate = info->rate;
        out.channels = info->channels;
    }
    std::vector<char> buffer(16384);
    int link = 0;
    for (;;) {
        // Arguments ask for little-endian (0), 16-bit (2) signed (1) samples; link gets the index
        // of the link being read.
        const long n = ov_read(&vf, buffer.data(), int(buffer.size()), 0, 2, 1, &link);
        if (n <= 0) {
            // A read error anywhere throws away all samples read so far, so a damaged file decodes
            // to empty PCM rather than a partial one.
            if (n < 0)
                out.pcm.clear();
            break;
        }
        const auto* samples = reinterpret_cast<const int16_t*>(buffer.data());
        out.pcm.insert(out.pcm.end(), samples, samples + n / 2);
    }
    ov_clear(&vf);
    return out;
}

bool WriteChainedOgg(const std::string& path, const std::vector<OggSpec>& links) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    bool ok = true;
    // Each link gets the next serial up from 1000, so the links of a chained file are distinct
    // streams.
    int serial = 1000;
    // The first failing link stops the rest from being written, through the short-circuit of ok.
    for (const auto& link : links)
        ok = ok && WriteLink(out, link.rate, link.channels, FramesOf(link), link.quality, serial++,
                             ToneOf(link), link.comments);
    ok = (std::fclose(out) == 0) && ok;
    return ok;
}

bool WriteOgg(const std::string& path, const OggSpec& spec) {
    return WriteChainedOgg(path, {spec});
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Truncates any existing file; the result is false if opening or writing failed.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool WriteText(const std::string& path, const std::string& text) {
    return WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

bool WriteTree(const std::string& root, const std::vector<std::string>& files,
               const OggSpec& spec) {
    // Holds the first Vorbis file written, so each later audio name gets a byte-for-byte copy
    // instead of a new encode.
    std::vector<uint8_t> ogg;
    for (const std::string& file : files) {
        const std::filesystem::path path = std::filesystem::path(root) / file;
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        if (ec)
            return false;
        std::string ext = path.extension().string();
        // Lower-cased so ".OGG" and ".Oga" count as audio too.
        for (char& c : ext)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".ogg" || ext == ".oga") {
            // Only the first audio file goes through the encoder and is then read back; an empty
            // read would make the next audio file encode again.
            if (ogg.empty()) {
                if (!WriteOgg(path.string(), spec))
                    return false;
                ogg = ReadBytes(path.string());
                continue;
            }
            if (!WriteBytes(path.string(), ogg))
                return false;
        } else if (!WriteText(path.string(), "not audio\n")) {
            return false;
        }
    }
    return true;
}

bool FolderPermissionsBind(const std::string& scratch) {
    const std::string probe = scratch + "/.permission-probe";
    // Made with mode 0, so no one is granted any access; if the probe cannot be made, the answer
    // is false.
    if (::mkdir(probe.c_str(), 0) != 0)
        return false;
    DIR* dir = ::opendir(probe.c_str());
    // Failing to open the folder for listing means permissions are enforced for this process.
    const bool binds = dir == nullptr;
    if (dir)
        ::closedir(dir);
    ::rmdir(probe.c_str());
    return binds;
}

// Fails if folder already exists or cannot be made; partly built chains are left behind for
// TempFolder to remove.
bool MakeTooDeepFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0755) != 0)
        return false;
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::string name(200, 'd');
    size_t length = folder.size();
    // Made relative to the folder above, as no full path could name them.
    while (fd >= 0 && length <= PATH_MAX + name.size()) {
        if (::mkdirat(fd, name.c_str(), 0755) != 0) {
            ::close(fd);
            return false;
        }
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        // Each level is opened through the one above before that handle is closed, so no full path
        // is ever used.
        fd = next;
        length += name.size() + 1;
    }
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

namespace {

// Removes everything below the open folder fd, relative to it, so no path
// length limits it.
void RemoveBelow(int fd) {
    // fdopendir takes over fd, so closedir at the end closes it; on failure it is closed here.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    // All names are collected before anything is removed, so the listing is not read while it
    // changes.
    std::vector<std::pair<std::string, bool>> items;
    while (const dirent* item = ::readdir(dir)) {
        const std::string name = item->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        // Symbolic links are not followed, so a link to a folder is unlinked as a file, and
        // nothing outside the tree is touched.
        const bool folder = ::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                            S_ISDIR(st.st_mode);
        items.emplace_back(name, folder);
    }
    for (const auto& [name, folder] : items) {
        if (folder) {
            ::fchmodat(::dirfd(dir), name.c_str(), 0755, 0);
            const int child =
                ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (child >= 0)
                RemoveBelow(child);
            ::unlinkat(::dirfd(dir), name.c_str(), AT_REMOVEDIR);
        } else {
            ::unlinkat(::dirfd(dir), name.c_str(), 0);
        }
    }
    ::closedir(dir);
}

} // namespace

// Shrinks or extends the file; false on any filesystem error instead of throwing.
bool TruncateTo(const std::string& path, uint64_t size) {
    std::error_code ec;
    std::filesystem::resize_file(path, size, ec);
    return !ec;
}

bool DamageMiddle(const std::string& path) {
    auto bytes = ReadBytes(path);
    // Files under 8192 bytes are left alone, so the damage stays clear of the header pages.
    if (bytes.size() < 8192)
        return false;
    // XOR with 0x5A changes every one of the 400 bytes, e.g. in a 100000-byte file bytes 50000 to
    // 50399; page checksums are not fixed, so the decoder sees those pages as corrupt.
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 400; ++i)
        bytes[i] ^= 0x5A;
    return WriteBytes(path, bytes);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string ReadText(const std::string& path) {
    const auto bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

TempFolder::TempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tavora-test-XXXXXX").string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    // mkdtemp replaces the XXXXXX in place and creates the folder; without a folder the fixture
    // cannot work, so the process aborts.
    if (!mkdtemp(name.data()))
        std::abort();
    path_ = name.data();
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // Owner access to the top folder is restored first, in case a test locked it.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    // Folder by folder from the top, so a locked folder or one too deep for a
    // full path goes too.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
        RemoveBelow(fd);
    // RemoveBelow only empties the folder; this removes the folder itself and anything left, with
    // errors ignored.
    std::filesystem::remove_all(path_, ec);
}

bool PatchOggRate(const std::string& path, uint32_t rate) {
    std::vector<uint8_t> bytes = ReadBytes(path);
    // The first page: 27 header bytes, the segment table, then the
    // identification packet: 0x01 "vorbis", version (4), channels (1), rate (4).
    if (bytes.size() < 28 || std::memcmp(bytes.data(), "OggS", 4) != 0)
        return false;
    const size_t segments = bytes[26];
    const size_t headerLength = 27 + segments;
    size_t bodyLength = 0;
    for (size_t i = 0; i < segments && 27 + i < bytes.size(); ++i)
        bodyLength += bytes[27 + i];
    // The first page must hold at least the 16 bytes up to the end of the rate field, and its
    // packet must be an identification header.
    if (bytes.size() < headerLength + bodyLength || bodyLength < 16 ||
        std::memcmp(bytes.data() + headerLength, "\x01vorbis", 7) != 0)
        return false;
    // The rate is at packet offset 12 (type byte 1, "vorbis" 6, version 4, channels 1) and is
    // written little-endian.
    uint8_t* rateField = bytes.data() + headerLength + 12;
    for (int i = 0; i < 4; ++i)
        rateField[i] = static_cast<uint8_t>(rate >> (8 * i));
    ogg_page page;
    page.header = bytes.data();
    page.header_len = static_cast<long>(headerLength);
    page.body = bytes.data() + headerLength;
    page.body_len = static_cast<long>(bodyLength);
    // The page CRC is computed again so the file still passes page checks and only the header's
    // contents are wrong.
    ogg_page_checksum_set(&page);
    return WriteBytes(path, bytes);
}

bool DamageLinkHeaders(const std::string& path, int link) {
    std::vector<uint8_t> bytes = ReadBytes(path);
    // Walk the pages; a link begins with a page whose "beginning of stream" flag is set.
    int seen = -1;
    // Stops at the end or at the first bytes that are not a page, which then counts as no such
    // link.
    for (size_t at = 0; at + 27 <= bytes.size() && std::memcmp(&bytes[at], "OggS", 4) == 0;) {
        const size_t segments = bytes[at + 26];
        size_t body = 0;
        for (size_t i = 0; i < segments && at + 27 + i < bytes.size(); ++i)
            body += bytes[at + 27 + i];
        const size_t header = 27 + segments;
        if (at + header + body > bytes.size())
            return false;
        // Header byte 5 bit 2 is the beginning-of-stream flag, so seen becomes the index of the
        // link whose pages are being read.
        if (bytes[at + 5] & 2)
            ++seen;
        // The page after the first of the link holds its comment and setup headers.
        if (seen == link && !(bytes[at + 5] & 2)) {
            // The second page of the link must be long enough to hold the whole range garbled
            // below.
            if (body < 60)
                return false;
            // Body bytes 10 to 49 are XORed with 0x55, past the packet's type byte and "vorbis"
            // signature.
            for (size_t i = 10; i < 50; ++i)
                bytes[at + header + i] ^= 0x55;
            ogg_page page;
            page.header = &bytes[at];
            page.header_len = static_cast<long>(header);
            page.body = &bytes[at + header];
            page.body_len = static_cast<long>(body);
            ogg_page_checksum_set(&page);
            return WriteBytes(path, bytes);
        }
        at += header + body;
    }
    return false;
}

} // namespace tavora::testing
