/*
 * Keeps the progress counters and the first error of a conversion task, shared between the worker
 * threads and the window. Counters are atomics written with release order, while the error text
 * and its reason sit under one mutex and are cleared when taken.
 */
#include "engine/ConversionState.h"

#include <utility>

namespace tavora::engine {

namespace {
void AddFloat(std::atomic<float>& target, float delta) {
    // Only the encoder thread adds; a plain load-store keeps readers tear-free.
    target.store(target.load(std::memory_order_relaxed) + delta, std::memory_order_release);
}
} // namespace

// Overall figures are cleared here and the per-job figures through ResetFileCounters, so one call
// zeroes all four.
void ConversionState::ResetCounters() {
    overallDone.store(0, std::memory_order_release);
    overallSeconds.store(0.0f, std::memory_order_release);
    ResetFileCounters();
}

void ConversionState::ResetFileCounters() {
    fileDone.store(0, std::memory_order_release);
    fileSeconds.store(0.0f, std::memory_order_release);
}

// Sample counts are added atomically; seconds are derived from the job's output rate and added
// through the single-writer helper.
void ConversionState::AddEncoded(const CConversionTask& job, uint64_t n) {
    fileDone.fetch_add(n, std::memory_order_acq_rel);
    overallDone.fetch_add(n, std::memory_order_acq_rel);
    const float seconds = job.SamplesToSeconds(n);
    AddFloat(overallSeconds, seconds);
    AddFloat(fileSeconds, seconds);
}

void ConversionState::NoteError(const std::string& text) {
    std::lock_guard lock(errorMutex_);
    if (firstError_.empty())
        firstError_ = text;
    ++errorsNoted_;
}

void ConversionState::NoteErrorReason(const std::string& reason) {
    std::lock_guard lock(errorMutex_);
    // A reason is kept only while exactly one error has been noted, so it belongs to the first
    // error and never to a later one.
    if (errorsNoted_ == 1 && firstReason_.empty())
        firstReason_ = reason;
}

std::string ConversionState::TakeFirstError() {
    std::lock_guard lock(errorMutex_);
    // Taking clears the error, the reason and the count, so the next job starts its own record.
    // For example, an error "cannot open" followed by the reason "not found" is returned as
    // "cannot open (not found)".
    std::string error = std::exchange(firstError_, {});
    if (!firstReason_.empty())
        error += " (" + firstReason_ + ")";
    firstReason_.clear();
    errorsNoted_ = 0;
    return error;
}

} // namespace tavora::engine
