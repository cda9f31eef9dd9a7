/*
 * Test support that runs conversion jobs the way the task does. ProbeOgg reads a source's rate,
 * channels and length, and MakeJob turns those, with the given settings, into a job. EngineHarness
 * installs its ConversionState as g_convProg, creates the engine rings and snapshots g_settings on
 * construction, then reverses all three on destruction once the last job's stages have ended.
 * Convert runs a copy of the job on its own thread while the calling thread handles the window's
 * messages, which the handler records into progress and log.
 */
#include "tests/engine/EngineHarness.h"

#include "engine/EffectsStage.h"
#include "engine/EngineGlobals.h"
#include "engine/JobRunner.h"
#include "engine/PipelineContext.h"
#include "engine/Progress.h"
#include "engine/WorkerWatch.h"
#include "platform/Ticks.h"

#include <vorbis/vorbisfile.h>

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace tavora::testing {

using namespace tavora::engine;

// Rate and channels come from link 0 and the length from all links together; a failed open or a
// negative total leaves zeros.
OggProbe ProbeOgg(const std::string& path) {
    OggProbe probe;
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0)
        return probe;
    if (const vorbis_info* info = ov_info(&vf, 0)) {
        probe.rate = static_cast<uint32_t>(info->rate);
        probe.channels = static_cast<uint32_t>(info->channels);
        const ogg_int64_t total = ov_pcm_total(&vf, -1);
        probe.frames = total > 0 ? static_cast<uint64_t>(total) : 0;
    }
    ov_clear(&vf);
    return probe;
}

CConversionTask MakeJob(const std::string& source, const std::string& dest,
                        const EncoderSettings& settings) {
    OggProbe probe = ProbeOgg(source);
    if (probe.rate == 0)
        probe = {44100, 2, 44100};
    CConversionTask job;
    job.sourcePath = source;
    job.sourceType = AUDIO_OGG_VORBIS;
    job.sourceRate = probe.rate;
    job.sourceChannels = probe.channels;
    job.sourceSamples = probe.frames * probe.channels;
    job.destPath = dest;
    job.targetType = AUDIO_MP3;
    job.targetChannels = settings.ResolveOutputChannels(probe.channels);
    job.targetRate = settings.ResolveOutputRate(probe.rate);
    // The ratio of output to input samples per second: 48000 Hz six-channel to 44100 Hz stereo
    // gives 88200 / 288000 = 0.30625.
    job.sampleRatio = static_cast<double>(job.targetRate * job.targetChannels) /
                      (static_cast<double>(job.sourceRate) * job.sourceChannels);
    job.sound = settings.sound;
    job.needsEffects = NeedsEffectsChain(job) ? 1 : 0;
    job.totalSamples =
        static_cast<uint64_t>(job.sampleRatio * static_cast<double>(probe.frames * probe.channels));
    // Trims down to whole frames: for stereo, 132301 samples become 132300.
    while (job.totalSamples % job.targetChannels)
        --job.totalSamples;
    return job;
}

// savedSettings is copied before any test changes g_settings. The handler runs on whichever thread
// processes the window's messages, which in Convert and Pump is the calling thread.
EngineHarness::EngineHarness()
    : state(std::make_shared<ConversionState>()),
      window(std::make_shared<platform::QueueMessageTarget>()), savedSettings(g_settings()) {
    state->window = window;
    window->SetHandler([this](platform::Message& m) {
        if (m.id == WM_CONV_PROGRESS) {
            auto p = m.TakePayload<ProgressPayload>();
            progress.emplace_back(p->current, p->overall);
        } else if (m.id == WM_CONV_LOG) {
            auto p = m.TakePayload<LogPayload>();
            log.push_back({p->text, static_cast<int>(m.lParam)});
        }
    });
    g_convProg = state;
    CreateEngineRings();
}

// Stops the job and waits for its stages first, so the rings are deleted and g_convProg is cleared
// only once no stage is active, or after the 20 s default wait.
EngineHarness::~EngineHarness() {
    state->Stop();
    EXPECT_TRUE(WaitForIdleEngine()) << "a stage of the last job never ended";
    window->Close();
    g_convProg.reset();
    DeleteEngineRings();
    g_settings() = savedSettings;
}

// No current job counts as idle. Unsigned tick subtraction keeps the timeout right across a
// counter wrap.
bool WaitForIdleEngine(uint32_t ms) {
    const uint32_t start = platform::TickCount();
    for (;;) {
        const auto job = CurrentJob();
        if (!job || !WorkersActive(*job))
            return true;
        if (platform::TickCount() - start > ms)
            return false;
        platform::SleepMs(1);
    }
}

// The do-while makes at least one 5 ms pass, even for ms 0.
void EngineHarness::Pump(uint32_t ms) {
    const uint32_t start = platform::TickCount();
    do
        window->WaitAndProcess(5);
    while (platform::TickCount() - start < ms);
}

// The thread holds its own shared_ptr copies of the state and both rings. It writes outcome and
// done by reference, and both live until the join below.
EngineHarness::Outcome EngineHarness::Convert(const CConversionTask& job,
                                              const std::function<void()>& onPump, bool resetRings,
                                              uint32_t stallMs) {
    Outcome outcome;
    std::atomic<bool> done{false};
    state->running.store(1);
    state->overallTotal.store(job.totalSamples);
    auto ctx = state;
    auto decoded = g_decodedRing;
    auto processed = g_processedRing;
    std::thread task([&, ctx, decoded, processed] {
        ctx->ResetFileCounters();
        if (resetRings) {
            decoded->Reset();
            processed->Reset();
        }
        CConversionTask copy = job; // the task runs each job from a copy
        outcome.result = copy.Run();
        // A failed Run stops the state, so any started worker ends before the wait.
        if (!outcome.result)
            ctx->Stop();
        outcome.workersEnded = WaitForJobWorkers(*ctx, copy, stallMs);
        outcome.effectsStarted = copy.needsEffects && ctx->effectsThread.load();
        outcome.encoderStarted = ctx->encoderThread.load() != nullptr;
        outcome.running = ctx->Running();
        done.store(true);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!done.load()) {
        window->WaitAndProcess(2);
        if (onPump)
            onPump();
        // After 120 s the job is stopped once, and the loop keeps pumping until the thread
        // finishes.
        if (std::chrono::steady_clock::now() > deadline && !outcome.timedOut) {
            outcome.timedOut = true;
            state->Stop(); // let it end so the test can report instead of hanging
        }
    }
    task.join();
    // Delivers messages posted after the last pass, such as the final progress report.
    window->ProcessPending();
    return outcome;
}

std::vector<std::string> EngineHarness::Errors() const {
    std::vector<std::string> errors;
    for (const auto& line : log)
        if (line.level == LOG_ERROR)
            errors.push_back(line.text);
    return errors;
}

} // namespace tavora::testing
