/*
 * Runs functions on the thread of a given QObject by posting custom events to a child Receiver.
 * Post queues a function and returns at once. Call queues one, spins briefly, then sleeps until it
 * ran or its event was deleted unrun, and rethrows any exception the function threw. A shared Gate
 * guards the receiver with a mutex. Close clears it and deletes the receiver, after which Post and
 * Call return false. Events still queued are destroyed with the receiver and release their waiting
 * callers as dropped.
 */
#include "controls/ReportGuiCaller.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace tavora::controls {
namespace {

const QEvent::Type kCallEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// How long a caller spins before it sleeps.
constexpr auto kSpin = std::chrono::microseconds(100);

// A call leaves kWaiting once, either to kRan or to kDropped.
enum CallState : int { kWaiting = 0, kRan = 1, kDropped = 2 };

struct PendingCall {
    std::function<void()> fn;
    std::exception_ptr error;
    std::atomic<int> state{kWaiting};
    std::mutex mutex;
    std::condition_variable finished;

    // The state is stored under the mutex so a waiter checking its predicate cannot miss the
    // notification.
    void Finish(int result) {
        {
            std::lock_guard lock(mutex);
            state.store(result, std::memory_order_release);
        }
        finished.notify_all();
    }
};

// Dropped with the receiver when it goes before the call ran.
class CallEvent : public QEvent {
public:
    explicit CallEvent(std::shared_ptr<PendingCall> c) : QEvent(kCallEvent), call(std::move(c)) {}
    // An event deleted after running finds kRan and does nothing. One deleted unrun marks its call
    // dropped.
    ~CallEvent() override {
        if (call->state.load(std::memory_order_acquire) == kWaiting)
            call->Finish(kDropped);
    }
    std::shared_ptr<PendingCall> call;
};

} // namespace

class ReportGuiCaller::Receiver : public QObject {
public:
    using QObject::QObject;

    // An exception from the function is kept in the call, for Call to rethrow in the waiting
    // thread.
    bool event(QEvent* e) override {
        if (e->type() != kCallEvent)
            return QObject::event(e);
        PendingCall& call = *static_cast<CallEvent*>(e)->call;
        try {
            call.fn();
        } catch (...) {
            call.error = std::current_exception();
        }
        call.Finish(kRan);
        return true;
    }
};

struct ReportGuiCaller::Gate {
    std::mutex mutex;
    Receiver* receiver = nullptr; // null once closed
};

// The receiver is a child of guiObject, so Qt needs guiObject to live in the constructing thread,
// and its events run on that thread.
ReportGuiCaller::ReportGuiCaller(QObject* guiObject) : gate_(std::make_shared<Gate>()) {
    gate_->receiver = new Receiver(guiObject);
}

ReportGuiCaller::~ReportGuiCaller() {
    Close();
}

void ReportGuiCaller::Close() {
    Receiver* receiver = nullptr;
    {
        std::lock_guard lock(gate_->mutex);
        receiver = gate_->receiver;
        gate_->receiver = nullptr;
    }
    // Its queued calls are deleted with it, which releases their callers.
    delete receiver;
}

// Returns false once closed. Nobody waits, so a stored exception is never reported.
bool ReportGuiCaller::Post(std::function<void()> fn) {
    auto call = std::make_shared<PendingCall>();
    call->fn = std::move(fn);
    std::lock_guard lock(gate_->mutex);
    if (!gate_->receiver)
        return false;
    QCoreApplication::postEvent(gate_->receiver, new CallEvent(std::move(call)));
    return true;
}

// The gate is held by a local shared pointer so it outlives this object during the wait. Returns
// true if the function ran, false if closed or dropped. Calling it on the receiver's own thread
// would block the loop that must run the event.
bool ReportGuiCaller::Call(std::function<void()> fn) {
    const std::shared_ptr<Gate> gate = gate_;
    auto call = std::make_shared<PendingCall>();
    call->fn = std::move(fn);
    {
        std::lock_guard lock(gate->mutex);
        if (!gate->receiver)
            return false;
        QCoreApplication::postEvent(gate->receiver, new CallEvent(call));
    }
    // A spin of up to 100 µs with yields catches quick calls before sleeping on the condition
    // variable.
    const auto spinUntil = std::chrono::steady_clock::now() + kSpin;
    while (call->state.load(std::memory_order_acquire) == kWaiting &&
           std::chrono::steady_clock::now() < spinUntil)
        std::this_thread::yield();
    {
        std::unique_lock lock(call->mutex);
        call->finished.wait(
            lock, [&] { return call->state.load(std::memory_order_acquire) != kWaiting; });
    }
    if (call->error)
        std::rethrow_exception(call->error);
    return call->state.load(std::memory_order_acquire) == kRan;
}

} // namespace tavora::controls
