/*
 * Checks that an MP3 holds what a plan expects by reading it frame by frame and decoding every
 * audio frame with libmpg123. CheckMp3 skips any ID3v2 tag and requires the first frame to carry
 * an Info tag when it is large enough for one. It then walks the frames through ByteReader,
 * compares each header with the plan's rate, mode and constant bit rate, and feeds each frame to
 * FrameDecoder. At the end it compares the frame and sample counts with the tag and the plan, and
 * rejects silence where the source was audible; each failure returns the partly filled CheckResult
 * with its reason.
 */
#include "verify/Mp3Check.h"

#include "verify/FrameHeader.h"
#include "verify/InfoTag.h"

#include <mpg123.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tavora::verify {

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // vsnprintf cuts a message longer than 511 characters.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Matches %llu however uint64_t is defined.
unsigned long long U(uint64_t n) {
    return static_cast<unsigned long long>(n);
}

// A plan has only a channel count, so one channel names mono and any other count names stereo.
const char* PlannedModeName(int channels) {
    return ModeName(channels == 1 ? ChannelMode::Mono : ChannelMode::Stereo);
}

// The file, read forwards through one buffer; a frame is always whole in it.
class ByteReader {
public:
    // A failed open or fstat stores errno and leaves the size at 0, so IsOpen is false and Left is
    // 0; the sequential hint suits the single forward pass.
    explicit ByteReader(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)), buffer_(kBufferBytes) {
        struct stat info {};
        if (fd_ >= 0 && ::fstat(fd_, &info) == 0) {
            size_ = static_cast<uint64_t>(info.st_size);
            ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
        } else {
            error_ = errno;
        }
    }
    ~ByteReader() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ByteReader(const ByteReader&) = delete;
    ByteReader& operator=(const ByteReader&) = delete;

    bool IsOpen() const { return fd_ >= 0 && error_ == 0; }
    int Error() const { return error_; }
    uint64_t Size() const { return size_; }
    uint64_t Position() const { return position_; }
    uint64_t Left() const { return size_ - position_; }
    const uint8_t* Data() const { return buffer_.data() + begin_; }

    // At least n bytes from the position on are in the buffer, unless the file
    // ends first (or cannot be read); returns how many there are.
    size_t Fill(size_t n) {
        // Enough is already buffered, so nothing is read.
        if (end_ - begin_ >= n)
            return end_ - begin_;
        // Moves the unread bytes to the front so the rest of the buffer can be filled; a request
        // larger than the 256 KiB buffer returns fewer bytes.
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
        // Reads as much as fits, not just n, so later frames come from memory; end of file stops
        // the loop and an interrupted read is retried.
        while (end_ < n && error_ == 0) {
            const ssize_t got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
            if (got > 0)
                end_ += static_cast<size_t>(got);
            else if (got == 0)
                break;
            else if (errno != EINTR)
                error_ = errno;
        }
        return end_ - begin_;
    }
    void Skip(uint64_t n) {
        // A skip that stays within the buffered bytes only moves begin_.
        const uint64_t inBuffer = std::min<uint64_t>(n, end_ - begin_);
        begin_ += static_cast<size_t>(inBuffer);
        if (n > inBuffer) { // beyond the buffer: start afresh there
            begin_ = end_ = 0;
            // The seek is absolute from the logical position, which is why position_ is kept apart
            // from the buffer.
            if (::lseek(fd_, static_cast<off_t>(position_ + n), SEEK_SET) < 0)
                error_ = errno;
        }
        position_ += n;
    }

private:
    static constexpr size_t kBufferBytes = 256 * 1024;
    int fd_ = -1;
    int error_ = 0;
    uint64_t size_ = 0;
    uint64_t position_ = 0;
    std::vector<uint8_t> buffer_;
    size_t begin_ = 0, end_ = 0;
};

// Closes the feed, then frees the handle.
struct HandleDeleter {
    void operator()(mpg123_handle* handle) const {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};

// libmpg123 fed one whole frame at a time; counts the samples and finds the peak.
class FrameDecoder {
public:
    // Any failure below leaves handle_ empty, which Ready reports.
    FrameDecoder() {
        static std::once_flag once;
        std::call_once(once, [] { mpg123_init(); }); // needed by libraries before 1.27
        int error = MPG123_OK;
        handle_.reset(mpg123_new(nullptr, &error));
        if (!handle_)
            return;
        mpg123_handle* h = handle_.get();
        // Every sample decoded is counted here: delay and padding are taken off by the caller.
        mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
        mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        // Clears every output format, then allows each supported rate in mono or stereo as signed
        // 16-bit, so decoded audio reaches the peak loop as int16 samples.
        mpg123_format_none(h);
        const long* rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; ++i)
            mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        // Feed mode: bytes arrive through mpg123_feed rather than from a file.
        if (mpg123_open_feed(h) != MPG123_OK)
            handle_.reset();
    }

    bool Ready() const { return handle_ != nullptr; }

    // Decodes one frame; false with the decoder's reason when it cannot.
    bool Decode(const uint8_t* frame, size_t length, std::string& reason) {
        mpg123_handle* h = handle_.get();
        // The whole frame is fed at once, then decoded until the library needs more input.
        if (mpg123_feed(h, frame, length) != MPG123_OK) {
            reason = mpg123_strerror(h);
            return false;
        }
        for (;;) {
            off_t number = 0;
            unsigned char* audio = nullptr;
            size_t bytes = 0;
            const int rc = mpg123_decode_frame(h, &number, &audio, &bytes);
            if (rc == MPG123_NEED_MORE)
                return true;
            if (rc == MPG123_NEW_FORMAT) {
                long rate = 0;
                int encoding = 0;
                // Only the channel count is kept; it divides the interleaved sample count.
                mpg123_getformat(h, &rate, &channels_, &encoding);
                continue;
            }
            if (rc != MPG123_OK) {
                reason = mpg123_strerror(h);
                return false;
            }
            const auto* samples = reinterpret_cast<const int16_t*>(audio);
            const size_t n = bytes / sizeof(int16_t);
            int peak = peak_;
            // abs(-32768) is 32768, so Peak ranges from 0 to 1: a loudest sample of -16384 gives
            // 0.5.
            for (size_t i = 0; i < n; ++i)
                peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
            peak_ = peak;
            // Samples per channel: 2304 interleaved stereo values make 1152; output before a
            // format is known is not counted.
            if (channels_ > 0)
                samples_ += n / static_cast<size_t>(channels_);
        }
    }

    uint64_t Samples() const { return samples_; }
    float Peak() const { return static_cast<float>(peak_) / 32768.0f; }

private:
    std::unique_ptr<mpg123_handle, HandleDeleter> handle_;
    int channels_ = 0;
    uint64_t samples_ = 0;
    int peak_ = 0;
};

constexpr size_t kId3v1Bytes = 128;

// How often a check looks whether it is to stop: a second of audio or so.
constexpr uint64_t kFramesBetweenLooks = 64;

// Only a 128-byte block beginning with TAG counts.
bool IsId3v1(const uint8_t* bytes, size_t size) {
    return size >= kId3v1Bytes && std::memcmp(bytes, "TAG", 3) == 0;
}

// The first difference between a frame's header and the plan; empty when none.
std::string HeaderDifference(const FrameHeader& header, const Mp3Plan& plan, const char* which) {
    // Rate is compared before mode, and only the first difference is reported.
    if (header.rate != plan.rate)
        return Format("%s is at %u Hz, expected %u Hz", which, header.rate, plan.rate);
    const ChannelMode planned = plan.channels == 1 ? ChannelMode::Mono : ChannelMode::Stereo;
    // A plan for two or more channels expects plain stereo, so joint stereo or dual channel fails.
    if (header.mode != planned)
        return Format("%s is %s, expected %s", which, ModeName(header.mode),
                      PlannedModeName(plan.channels));
    return {};
}

// Keeps every field already set in result, so a failure still reports what was learned.
CheckResult Fail(CheckResult result, std::string reason) {
    result.passed = false;
    result.reason = std::move(reason);
    return result;
}

} // namespace

CheckResult CheckMp3(const std::string& path, const Mp3Plan& plan,
                     const std::function<bool()>& stopped) {
    CheckResult result;
    // The planned values are reported even when the check fails before reading a frame.
    result.rate = plan.rate;
    result.channels = plan.channels;
    result.bitrateKbps = plan.bitrateKbps;

    ByteReader file(path);
    if (!file.IsOpen())
        return Fail(result, "cannot read it: " + std::string(std::strerror(file.Error())));

    // The ID3v2 tag, then the first frame right after it.
    const size_t head = file.Fill(10);
    const AudioStart start = FindAudioStart(file.Data(), head, file.Size());
    if (!start.problem.empty())
        return Fail(result, start.problem);
    // FindAudioStart has already rejected an offset past the end, so Left cannot wrap below 0
    // here.
    file.Skip(start.offset);
    if (file.Left() == 0)
        return Fail(result, "it holds no MPEG audio frame");
    const size_t firstBytes = file.Fill(4);
    const auto first = ParseFrameHeader(file.Data(), firstBytes);
    if (!first)
        return Fail(result,
                    start.hasId3v2
                        ? Format("no MPEG frame starts right after the ID3v2 tag, at byte %llu",
                                 U(start.offset))
                        : std::string("it does not start with an MPEG frame"));
    // The whole first frame must be buffered before its Info tag is parsed in place.
    if (file.Fill(first->length) < first->length)
        return Fail(result, Format("the file ends inside its first frame: %llu of its %zu bytes "
                                   "are there",
                                   U(file.Left()), first->length));
    if (std::string difference = HeaderDifference(*first, plan, "the MP3"); !difference.empty())
        return Fail(result, difference);
    const auto info = ParseInfoFrame(file.Data(), first->length);
    // A frame too small for a LAME tag may lack one: at 8000 Hz, mono and 16 kbit/s the frame has
    // 144 bytes, below 13 + 156.
    if (!info && CanHoldInfoTag(*first))
        return Fail(result, Format("the Info tag is missing: the first frame, at byte %llu, is an "
                                   "audio frame",
                                   U(start.offset)));
    // A tag must carry the frame count and the delay and padding that the sample check subtracts;
    // its frame is skipped, while an untagged first frame is audio and stays for the loop.
    if (info) {
        if (!info->frames)
            return Fail(result, "the Info tag records no frame count");
        if (!info->HasDelayAndPadding())
            return Fail(result,
                        "the Info tag has no LAME extension with the encoder delay and padding");
        file.Skip(first->length);
    }
    result.infoTag = info.has_value();

    FrameDecoder decoder;
    if (!decoder.Ready())
        return Fail(result, "the MP3 decoder cannot start");
    uint64_t frames = 0;
    std::string reason;
    while (file.Left() > 0) {
        // stopped is polled on frame 0 and on every 64th frame after it, not on each frame.
        if (stopped && frames % kFramesBetweenLooks == 0 && stopped())
            return Fail(result, kCheckStoppedReason);
        const uint64_t at = file.Position();
        // 128 bytes both hold a frame header and let the file's last 128 bytes be tested for an
        // ID3v1 tag.
        const size_t got = file.Fill(kId3v1Bytes);
        // Only a TAG block that is exactly the file's last 128 bytes ends the loop; anywhere else
        // those bytes must be frames.
        if (file.Left() == kId3v1Bytes && IsId3v1(file.Data(), got))
            break; // an ID3v1 tag closes the file
        const auto header = ParseFrameHeader(file.Data(), got);
        if (!header)
            return Fail(result,
                        Format("lost sync after frame %llu: no MPEG frame header at byte %llu",
                               U(frames), U(at)));
        if (header->length > file.Left())
            return Fail(result, Format("the file is cut short inside frame %llu: %llu of its "
                                       "%zu bytes are there",
                                       U(frames + 1), U(file.Left()), header->length));
        // frames counts from 1, matching the numbers in messages.
        ++frames;
        const std::string which = Format("frame %llu", U(frames));
        if (std::string difference = HeaderDifference(*header, plan, which.c_str());
            !difference.empty())
            return Fail(result, difference);
        // Every frame must match the plan's bit rate, since the plan is constant bit rate.
        if (header->bitrateKbps != plan.bitrateKbps)
            return Fail(result, Format("frame %llu has %d kbit/s, expected %d kbit/s CBR",
                                       U(frames), header->bitrateKbps, plan.bitrateKbps));
        // Fill may stop short on a read error; EIO is reported when no errno was kept.
        if (file.Fill(header->length) < header->length)
            return Fail(result, Format("cannot read frame %llu: %s", U(frames),
                                       std::strerror(file.Error() ? file.Error() : EIO)));
        if (!decoder.Decode(file.Data(), header->length, reason))
            return Fail(result,
                        Format("frame %llu does not decode: %s", U(frames), reason.c_str()));
        file.Skip(header->length);
    }
    // A read or seek error that ended the loop is reported here.
    if (file.Error() != 0)
        return Fail(result, "cannot read it: " + std::string(std::strerror(file.Error())));

    result.frames = frames;
    // The tag's count leaves out its own frame, and so does frames here, because the tag frame was
    // skipped.
    if (info && *info->frames != frames)
        return Fail(result, Format("the Info tag records %u frames, but the file holds %llu",
                                   *info->frames, U(frames)));
    // Delay and padding are taken off only with a tag; untagged, they stay in the length.
    const uint64_t trimmed =
        info ? static_cast<uint64_t>(info->delay) + static_cast<uint64_t>(info->padding) : 0;
    const uint64_t decoded = decoder.Samples();
    result.samples = decoded > trimmed ? decoded - trimmed : 0;
    result.seconds = plan.rate ? static_cast<double>(result.samples) / plan.rate : 0.0;
    result.peak = decoder.Peak();
    // Each frame must decode to exactly its samples per channel: 10 MPEG-1 frames must give 11520
    // samples, and any other count fails.
    const uint64_t framesSamples = frames * static_cast<uint64_t>(first->samples);
    if (decoded != framesSamples)
        return Fail(result, Format("%llu frames decode to %llu samples, expected %llu", U(frames),
                                   U(decoded), U(framesSamples)));
    if (plan.samples > 0) {
        // Untagged, the decoded length holds delay and padding of unknown size.
        const bool tooShort = result.samples + (info ? kLengthTolerance : 0) < plan.samples;
        const bool tooLong =
            result.samples > plan.samples + (info ? kLengthTolerance : kUntaggedSlack);
        if (tooShort || tooLong)
            return Fail(result,
                        Format("it holds %.2f s of audio (%llu samples), expected %.2f s "
                               "(%llu samples)",
                               result.seconds, U(result.samples),
                               static_cast<double>(plan.samples) / plan.rate, U(plan.samples)));
    }
    // Silence fails only when the source's peak reached kAudiblePeak; the message gives that peak
    // in dBFS, so 0.5 prints as -6.0.
    if (result.peak == 0.0f && plan.sourcePeak >= kAudiblePeak)
        return Fail(result, Format("it is silent, but what was encoded is not (peak %.1f dBFS)",
                                   20.0 * std::log10(static_cast<double>(plan.sourcePeak))));
    result.passed = true;
    return result;
}

} // namespace tavora::verify
