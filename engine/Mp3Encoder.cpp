// The encoding stage: CConversionTask::Encode.
#include "engine/Mp3Encoder.h"

#include "engine/ConversionTask.h"
#include "engine/EncoderLibrary.h"
#include "engine/Mp3Header.h"
#include "engine/PipelineContext.h"
#include "engine/Progress.h"
#include "platform/DynamicLibrary.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Ticks.h"
#include "settings/EncoderSettings.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace tavora::engine {

using namespace lame_enc;

BeConfig MakeEncoderConfig(const CConversionTask& job, int bitrateKbps, int quality) {
    BeConfig config;
    std::memset(&config, 0, sizeof config);
    config.configKind = kConfigLame;
    config.structVersion = kConfigVersion;
    config.structSize = sizeof(BeConfig);
    config.sampleRate = job.targetRate;
    config.reSampleRate = 0;
    config.mode = job.targetChannels == 1 ? kModeMono : kModeStereo;
    config.bitrate = static_cast<uint32_t>(bitrateKbps);
    config.maxBitrate = 0;
    config.preset = kPresetNone;
    config.mpegVersion = kMpeg1;
    config.writeVbrHeader = 1;
    config.enableVbr = 0;
    config.noBitReservoir = 1;
    config.strictIso = 0;
    config.quality = QualityWord(static_cast<unsigned>(quality));
    return config;
}

std::unique_ptr<char[]> WideToAnsiAlloc(const char* text) {
    const size_t length = text ? std::strlen(text) : 0;
    auto bytes = std::make_unique<char[]>(2 * length + 1); // zero-filled
    if (length)
        std::memcpy(bytes.get(), text, length);
    return bytes;
}

namespace {

// The destination file; closing reports whether everything reached the disk.
class OutputFile {
public:
    // Takes the descriptor over; it is written through a buffered stream.
    explicit OutputFile(platform::FileHandle handle) {
        if (!handle.IsOpen())
            return;
        file_ = ::fdopen(handle.Get(), "wb");
        if (file_)
            handle.Release();
    }
    ~OutputFile() { Close(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool IsOpen() const { return file_ != nullptr; }
    bool Write(const uint8_t* bytes, size_t count) {
        if (count == 0 || std::fwrite(bytes, 1, count, file_) == count)
            return true;
        error_ = errno;
        return false;
    }
    bool Close() {
        if (!file_)
            return true;
        const bool ok = std::fclose(file_) == 0;
        if (!ok)
            error_ = errno;
        file_ = nullptr;
        return ok;
    }
    // The system's reason for the last failed write or close.
    std::string ErrorText() const {
        return error_ ? platform::ErrorText(error_) : std::string("the data did not fit");
    }

private:
    std::FILE* file_ = nullptr;
    int error_ = 0;
};

// The destination's handle: the one created for the job when there is one,
// otherwise destPath created here, never over an existing file. 0 or an errno value.
int TakeDestination(CConversionTask& job, platform::FileHandle& handle) {
    if (job.destFile && job.destFile->IsOpen()) {
        handle = std::move(*job.destFile);
        return 0;
    }
    return platform::CreateFileExclusive(job.destPath, handle);
}

// One line when the encoder could not use the chosen bit rate at this rate.
void ReportBitrateChange(ConversionState& state, int chosenKbps, int usedKbps, uint32_t rate) {
    if (usedKbps == 0 || usedKbps == chosenKbps)
        return;
    PostLog(state,
            FormatText("The encoder used %d kbit/s instead of %d kbit/s: MP3 files at %u Hz "
                       "cannot carry %s than %d kbit/s.",
                       usedKbps, chosenKbps, rate, usedKbps < chosenKbps ? "more" : "less",
                       usedKbps),
            LOG_INFO);
}

void ReportProgress(ConversionState& state, const CConversionTask& job, bool synchronous) {
    PostProgress(state, CurrentPercent(state, job.totalSamples), OverallPercent(state),
                 synchronous);
}

} // namespace

int CConversionTask::Encode() {
    const PipelineContext context = ContextFor(*this);
    if (!context.state)
        return 0;
    ConversionState& state = *context.state;
    if (!encoderInput)
        throw std::logic_error("the encoder has no input ring");
    SampleRing& input = *encoderInput; // one of the context's rings, kept alive by it

    const LameInterface lame = LoadEncoderLibrary();
    const std::string libraryName = platform::DynamicLibrary::MapLibraryName(EncoderLibraryName());
    if (!lame.library) {
        // The loader's own text names the file it tried and says why.
        StopWithError(state, "Error loading lame_enc.dll");
        PostLog(state, lame.loadError.empty() ? libraryName + ": cannot be loaded" : lame.loadError,
                LOG_ERROR);
        platform::ShowMessage(nullptr, "Error Loading Lame_enc.dll", platform::MsgButtons::Ok,
                              platform::MsgIcon::Error);
        return 0;
    }
    if (!lame.Complete()) {
        StopWithError(state, "Unable to get LAME interfaces", libraryName,
                      "missing " + lame.MissingEntryPoints());
        platform::ShowMessage(nullptr, "Unable to Get LAME Interfaces", platform::MsgButtons::Ok,
                              platform::MsgIcon::Error);
        return 0;
    }

    const EncoderSettings& settings = g_settings();
    const BeConfig config =
        MakeEncoderConfig(*this, settings.BitrateKbps(), settings.encoderQuality);

    platform::FileHandle handle;
    const int createError = TakeDestination(*this, handle);
    OutputFile file(std::move(handle));
    if (createError != 0 || !file.IsOpen()) {
        StopWithError(state, FormatText("Error creating file %s", destPath.c_str()), destPath,
                      platform::ErrorText(createError ? createError : errno));
        return 0;
    }

    // A job that fails or is cancelled keeps what was written so far; the log
    // says so, and how much it holds.
    uint64_t encodedSamples = 0;
    auto reportLeftBehind = [&] {
        if (!state.Running())
            PostLog(state,
                    FormatText("The file %s is incomplete: it holds %.2f seconds of audio.",
                               destPath.c_str(),
                               static_cast<double>(SamplesToSeconds(encodedSamples))),
                    LOG_INFO);
    };

    uint32_t chunk = 0, outputSize = 0;
    BeStream stream = 0;
    static const wchar_t kEmpty[] = L"";
    const BeErr initError =
        lame.initStream(&config, &chunk, &outputSize, &stream, 0, 0, kEmpty, kEmpty, kEmpty, kEmpty,
                        kEmpty, kEmpty, kEmpty, 0, 0, 30, 5, 16000, 2400);
    if (initError != kBeErrSuccessful || chunk == 0 || outputSize == 0) {
        StopWithError(state,
                      FormatText("Error opening encoding stream (%lu)",
                                 static_cast<unsigned long>(initError)),
                      destPath,
                      FormatText("the encoder refused %u Hz, %u channels at %d kbit/s", targetRate,
                                 targetChannels, settings.BitrateKbps()));
        lame.closeStream(stream);
        reportLeftBehind();
        return 0;
    }

    const bool mono = targetChannels == 1;
    std::vector<uint8_t> output(outputSize);
    std::vector<int32_t> samples(chunk);
    std::vector<float> left(mono ? chunk : chunk / 2);
    std::vector<float> right(mono ? 0 : chunk / 2);

    // The stream's first bytes, to see which bit rate the encoder really used.
    std::array<uint8_t, 8192> head{};
    size_t headBytes = 0;

    // Writes what the library produced. A short write stops the task, is
    // reported once, and the file is then finalised as far as it goes.
    bool writeFailed = false;
    auto writeOutput = [&](uint32_t produced) {
        if (headBytes < head.size() && produced <= output.size()) {
            const size_t taken = std::min<size_t>(head.size() - headBytes, produced);
            std::memcpy(head.data() + headBytes, output.data(), taken);
            headBytes += taken;
        }
        if (writeFailed)
            return;
        if (produced > output.size() || !file.Write(output.data(), produced)) {
            writeFailed = true;
            StopWithError(state, "Output file write error", destPath, file.ErrorText());
        }
    };

    // The loudest sample encoded, so that a silent MP3 can be told from a silent source.
    int64_t inputPeak = 0;
    bool last = false;
    uint32_t lastReport = platform::TickCount();
    while (state.Running()) {
        if (state.Paused()) {
            platform::SleepMs(kPauseSleepMs);
            continue;
        }
        const uint32_t now = platform::TickCount();
        if (now - lastReport > kProgressIntervalMs) {
            lastReport = now;
            ReportProgress(state, *this, false);
        }

        uint32_t n = chunk;
        if (input.Available(0) < chunk) {
            if (Decoding() || Processing()) {
                platform::SleepMs(1);
                continue;
            }
            // Samples written just before the producers cleared their flags count too.
            const uint32_t remaining = input.Available(0);
            if (remaining < chunk) {
                n = remaining;
                last = true;
            }
        }
        input.Read(samples.data(), n, 0);

        for (uint32_t i = 0; i < n; ++i)
            inputPeak = std::max(inputPeak, samples[i] < 0 ? -int64_t{samples[i]} : samples[i]);

        uint32_t produced = 0;
        BeErr error;
        if (mono) {
            for (uint32_t i = 0; i < n; ++i)
                left[i] = static_cast<float>(samples[i]) * kEncoderScale;
            error = lame.encodeChunk(stream, n, left.data(), nullptr, output.data(), &produced);
        } else {
            const uint32_t h = n / 2;
            for (uint32_t i = 0; i < h; ++i) {
                left[i] = static_cast<float>(samples[2 * i]) * kEncoderScale;
                right[i] = static_cast<float>(samples[2 * i + 1]) * kEncoderScale;
            }
            error =
                lame.encodeChunk(stream, h, left.data(), right.data(), output.data(), &produced);
        }
        if (error != kBeErrSuccessful) {
            lame.closeStream(stream);
            StopWithError(
                state,
                FormatText("beEncodeChunk() failed (%lu)", static_cast<unsigned long>(error)),
                destPath,
                FormatText("the encoder failed after %.2f seconds of audio",
                           static_cast<double>(SamplesToSeconds(encodedSamples))));
            reportLeftBehind();
            return 0;
        }
        writeOutput(produced);
        state.NoteWorkerProgress(uint64_t{n} + produced);
        state.AddEncoded(*this, n);
        encodedSamples += n;
        if (last)
            break;
    }
    // Frames of silence from the flush would make a file that looks whole.
    if (state.Running() && encodedSamples == 0)
        StopWithError(state, FormatText("The MP3 file %s holds no audio", destPath.c_str()));

    // Also after a stop: the file written so far is flushed, closed and tagged.
    uint32_t produced = 0;
    const BeErr flushError = lame.deinitStream(stream, output.data(), &produced);
    if (flushError != kBeErrSuccessful) {
        lame.closeStream(stream);
        StopWithError(
            state, FormatText("beExitStream failed (%lu)", static_cast<unsigned long>(flushError)),
            destPath, "the encoder could not finish its last frames");
        reportLeftBehind();
        return 0;
    }
    writeOutput(produced);
    lame.closeStream(stream);
    const int usedKbps = FirstAudioFrameKbps(head.data(), headBytes);
    ReportBitrateChange(state, settings.BitrateKbps(), usedKbps, targetRate);
    if (encoded) {
        encoded->bitrateKbps.store(usedKbps ? usedKbps : settings.BitrateKbps(),
                                   std::memory_order_release);
        encoded->peak.store(
            static_cast<float>(static_cast<double>(inputPeak) * kEncoderScale / kFullScale16),
            std::memory_order_release);
    }
    // Buffered bytes that never reached the disk are a short write too.
    if (!file.Close() && !writeFailed)
        StopWithError(state, "Output file write error", destPath, file.ErrorText());

    const auto path = WideToAnsiAlloc(destPath.c_str());
    if (lame.writeInfoTag)
        lame.writeInfoTag(stream, path.get());
    else
        lame.writeVbrHeader(path.get());

    // The window shows this file's final state before the stage ends; the send
    // gives up when the task is stopped, so it never holds up a stopping task.
    reportLeftBehind();
    ReportProgress(state, *this, true);
    return 1;
}

} // namespace tavora::engine
