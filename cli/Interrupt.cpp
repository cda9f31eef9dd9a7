#include "cli/Interrupt.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace tavora::cli {

namespace {

std::atomic<int> g_interrupts{0};
std::atomic<engine::ConversionState*> g_state{nullptr};
// Only lock-free atomics may be touched from a signal handler.
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<int32_t>::is_always_lock_free);
static_assert(std::atomic<engine::ConversionState*>::is_always_lock_free);

constexpr char kForcedExit[] = "\nInterrupted again: stopping at once.\n";

void OnInterrupt(int signal) {
    if (g_interrupts.fetch_add(1) >= 1) {
        (void)!::write(STDERR_FILENO, kForcedExit, sizeof kForcedExit - 1);
        ::_exit(128 + signal);
    }
    if (engine::ConversionState* state = g_state.load())
        state->Cancel(); // two stores to lock-free atomics
}

} // namespace

void InstallInterruptHandler() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

void StopOnInterrupt(engine::ConversionState* state) {
    g_state.store(state);
}

int InterruptCount() {
    return g_interrupts.load();
}

} // namespace tavora::cli
