/*
 * Binds a pipeline context to each thread, keeps the process-wide current job, and posts engine
 * errors. ScopedPipelineBinding saves and restores a thread-local pointer, so nested bindings
 * unwind in order and ContextFor can return the bound copy. The current job sits behind a mutex
 * and is handed out as a shared owner.
 */
#include "engine/PipelineContext.h"

#include "engine/EngineGlobals.h"
#include "engine/Progress.h"

#include <exception>
#include <mutex>
#include <utility>

namespace tavora::engine {

namespace {
thread_local const PipelineContext* t_bound = nullptr;

std::mutex g_currentJobMutex;
std::shared_ptr<CConversionTask> g_currentJob;
} // namespace

ScopedPipelineBinding::ScopedPipelineBinding(const PipelineContext& context) : previous_(t_bound) {
    t_bound = &context;
}

ScopedPipelineBinding::~ScopedPipelineBinding() {
    t_bound = previous_;
}

PipelineContext ContextFor(CConversionTask& job) {
    if (t_bound && t_bound->job.get() == &job)
        return *t_bound;
    PipelineContext context;
    // The no-op deleter only borrows job: this context never frees it, so the caller must keep it
    // alive.
    context.job = std::shared_ptr<CConversionTask>(&job, [](CConversionTask*) {});
    context.state = g_convProg;
    context.decodedRing = g_decodedRing;
    context.processedRing = g_processedRing;
    return context;
}

std::shared_ptr<CConversionTask> CurrentJob() {
    std::lock_guard lock(g_currentJobMutex);
    return g_currentJob;
}

void SetCurrentJob(std::shared_ptr<CConversionTask> job) {
    std::shared_ptr<CConversionTask> previous;
    {
        std::lock_guard lock(g_currentJobMutex);
        previous = std::exchange(g_currentJob, std::move(job));
        // g_currentTask follows the new owner inside the lock, and the raw pointer stays valid
        // while g_currentJob holds the job.
        g_currentTask = g_currentJob.get();
    }
    // previous (if its workers are done) is freed here, outside the lock.
}

void StopWithError(ConversionState& state, const std::string& text) {
    state.Stop();
    PostLog(state, text, LOG_ERROR);
}

void StopWithError(ConversionState& state, const std::string& text, const std::string& path,
                   const std::string& reason) {
    StopWithError(state, text);
    PostErrorReason(state, path, reason);
}

std::string CurrentExceptionText() {
    try {
        // Rethrows the exception being handled; called outside a catch block, this calls
        // std::terminate.
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an unexpected error";
    }
}

void PostErrorReason(ConversionState& state, const std::string& path, const std::string& reason) {
    state.NoteErrorReason(reason);
    PostLog(state, path + ": " + reason, LOG_ERROR);
}

} // namespace tavora::engine
