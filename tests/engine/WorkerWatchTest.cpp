// How long the task waits for a job's workers: while they are paused or move
// samples or bytes, and never longer than the stall limit without either.
#include "tests/engine/EngineHarness.h"
#include "tests/support/OggFixture.h"

#include "engine/WorkerWatch.h"

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

using namespace tavora;
using namespace tavora::testing;
using namespace tavora::engine;

namespace {

// Feeds looks of lookMs until the watch gives up or ms have passed; returns
// the ms at which it gave up, or -1.
template <typename Look>
long GivesUpAfter(WorkerStallWatch& watch, long ms, uint32_t lookMs, Look look) {
    for (long t = lookMs; t <= ms; t += lookMs) {
        const auto [progress, paused] = look(t);
        if (watch.Stalled(progress, paused, lookMs))
            return t;
    }
    return -1;
}

} // namespace

TEST(WorkerStallWatch, WaitsWhileWorkersMoveOrArePausedAndGivesUpAfterTheLimit) {
    const long hour = 3600L * 1000;
    {
        WorkerStallWatch watch(10000);
        EXPECT_EQ(GivesUpAfter(watch, hour, 50,
                               [](long t) { return std::pair<uint64_t, bool>(t / 9000, false); }),
                  -1)
            << "a slow worker that moves every 9 s is waited for";
    }
    {
        WorkerStallWatch watch(10000);
        EXPECT_EQ(
            GivesUpAfter(watch, hour, 50, [](long) { return std::pair<uint64_t, bool>(0, true); }),
            -1)
            << "a paused worker is waited for";
    }
    {
        WorkerStallWatch watch(10000);
        EXPECT_EQ(
            GivesUpAfter(watch, hour, 50, [](long) { return std::pair<uint64_t, bool>(0, false); }),
            10000)
            << "a worker that moves nothing is given up after the limit";
    }
    {
        // Paused for a minute, then resumed and hung: the limit counts from the resume.
        WorkerStallWatch watch(10000);
        EXPECT_EQ(GivesUpAfter(watch, hour, 50,
                               [](long t) { return std::pair<uint64_t, bool>(0, t <= 60000); }),
                  70000);
    }
}

TEST(WorkerStallWatch, ALateLookIsNotTheWorkersDelay) {
    // The process was stopped (Ctrl+Z) for a minute between two looks.
    WorkerStallWatch watch(10000);
    EXPECT_FALSE(watch.Stalled(0, false, 60000));
    EXPECT_LT(watch.StalledMs(), 1000u);
    EXPECT_FALSE(watch.Stalled(1, false, 50)) << "it moved again";
    EXPECT_EQ(watch.StalledMs(), 0u);
}

// The destination is a pipe whose reader stops three times for 4 s: each
// stall is shorter than the limit, together they are longer.
TEST(WorkerStallWatch, AWriteThatStallsAndResumesIsWaitedFor) {
    TempFolder dir;
    OggSpec spec;
    spec.seconds = 8.0; // fits the rings: decoding ends at once, the encoder is left writing
    ASSERT_TRUE(WriteOgg(dir / "in.ogg", spec));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    CConversionTask job = MakeJob(dir / "in.ogg", dir / "pipe.mp3");
    job.destFile = std::make_shared<platform::FileHandle>(fds[1]);
    platform::FileHandle reader(fds[0]);
    size_t received = 0;
    std::thread drain([&] {
        char buffer[65536];
        for (int stall = 0; stall < 3; ++stall) {
            usleep(4000 * 1000);
            // Take a little, so the writer moves and then blocks again.
            const ssize_t n = ::read(reader.Get(), buffer, 16384);
            if (n > 0)
                received += static_cast<size_t>(n);
        }
        for (ssize_t n; (n = ::read(reader.Get(), buffer, sizeof buffer)) > 0;)
            received += static_cast<size_t>(n);
    });
    EngineHarness h;
    const auto outcome = h.Convert(job);
    drain.join();
    EXPECT_TRUE(outcome.workersEnded);
    EXPECT_TRUE(outcome.running) << ::testing::PrintToString(h.Errors());
    EXPECT_EQ(outcome.result, 1);
    EXPECT_GT(received, 8u * 16000) << "about 16 kB a second at 128 kbit/s";
}
