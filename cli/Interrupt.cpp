#include "cli/Interrupt.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace tavora::cli {

namespace {

std::atomic<int> g_interrupts{0};
std::atomic<int> g_firstSignal{0};
std::atomic<engine::ConversionState*> g_state{nullptr};
// Only lock-free atomics may be touched from a signal handler.
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<int32_t>::is_always_lock_free);
static_assert(std::atomic<engine::ConversionState*>::is_always_lock_free);

constexpr char kForcedExit[] = "\nInterrupted again: stopping at once.\n";

// Ends the process by signal with its default action; every call is
// async-signal-safe. The signal is unblocked first, as it is inside its own
// handler.
[[noreturn]] void DieBy(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::_exit(128 + signal); // not reached
}

void OnInterrupt(int signal) {
    int none = 0;
    g_firstSignal.compare_exchange_strong(none, signal);
    if (g_interrupts.fetch_add(1) >= 1) {
        (void)!::write(STDERR_FILENO, kForcedExit, sizeof kForcedExit - 1);
        if (signal == SIGINT)
            DieBy(SIGINT);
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

void IgnoreBrokenPipes() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

void StopOnInterrupt(engine::ConversionState* state) {
    g_state.store(state);
}

int InterruptCount() {
    return g_interrupts.load();
}

void EndByInterruptSignal() {
    if (g_firstSignal.load() == SIGINT)
        DieBy(SIGINT);
}

} // namespace tavora::cli
