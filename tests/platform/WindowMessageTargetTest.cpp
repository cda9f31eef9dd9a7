/*
 * Tests WindowMessageTarget, which is created for a widget with a handler and reached through a
 * TargetRef by PostMessageTo and SendMessageTo from any thread. The checks are that handlers run
 * on the GUI thread in order, and that payloads counted by Counted are freed whether they are
 * handled or dropped because the window went. Senders are released when the window goes, and later
 * posts and sends fail. Other tests have QtMessagePresenter show a box for a worker thread, and
 * use HangWatchdog to end the process if a send made on the GUI thread from inside a handler never
 * returns.
 */
#include "platform/gui/WindowMessageTarget.h"
#include "platform/MessageBox.h"
#include "platform/Ticks.h"
#include "platform/gui/QtMessagePresenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

using namespace tavora::platform;

namespace {

struct Counted : MessagePayload {
    // The count is shared by every test in the process, and each test expects it back at zero.
    static inline std::atomic<int> alive{0};
    Counted() { ++alive; }
    ~Counted() override { --alive; }
};

// Kept at namespace scope because QApplication requires argc and argv to stay valid for its whole
// life.
int argc = 1;
char arg0[] = "platform_gui_tests";
char* argv[] = {arg0, nullptr};

struct GuiFixture : ::testing::Test {
    // One QApplication is created for the process and never deleted.
    static void SetUpTestSuite() {
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }
};

} // namespace

TEST_F(GuiFixture, PostedAndSentMessagesAreHandledOnTheGuiThread) {
    auto window = std::make_unique<QWidget>();
    std::vector<uint32_t> handled;
    bool onGuiThread = true;
    auto target = WindowMessageTarget::Create(window.get(), [&](Message& m) {
        handled.push_back(m.id);
        // Once one call runs off the GUI thread, the flag stays false.
        onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
    });
    TargetRef ref = target;
    std::atomic<bool> sent{false};
    // The post returns at once, while the send blocks the worker until the handler has run.
    std::thread worker([&] {
        PostMessageTo(ref, Message(1, 0, 0, std::make_unique<Counted>()));
        sent = SendMessageTo(ref, Message(2, 0, 0, std::make_unique<Counted>()));
    });
    // Without this pumping, the worker's send would never be delivered and join would wait
    // forever.
    while (!sent) // the GUI thread keeps pumping while the worker waits
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    // The post is handled before the send that followed it.
    EXPECT_EQ(handled, (std::vector<uint32_t>{1, 2}));
    EXPECT_TRUE(onGuiThread);
    EXPECT_EQ(Counted::alive, 0);
    // A send from the GUI thread itself is handled at once.
    EXPECT_TRUE(SendMessageTo(ref, Message(3)));
    EXPECT_EQ(handled.back(), 3u);
}

TEST_F(GuiFixture, AWindowThatGoesFreesQueuedPayloadsAndReleasesSenders) {
    auto window = std::make_unique<QWidget>();
    int handled = 0;
    auto target = WindowMessageTarget::Create(window.get(), [&](Message&) { ++handled; });
    TargetRef ref = target;
    // Nothing is pumped here, so both posts stay queued.
    PostMessageTo(ref, Message(1, 0, 0, std::make_unique<Counted>()));
    PostMessageTo(ref, Message(2, 0, 0, std::make_unique<Counted>()));
    std::atomic<int> sendResult{-1};
    std::thread worker([&] {
        sendResult = SendMessageTo(ref, Message(3, 0, 0, std::make_unique<Counted>())) ? 1 : 0;
    });
    // Busy-wait without processing events until the worker has built its message, so nothing gets
    // delivered before the window goes.
    while (Counted::alive < 3)
        std::this_thread::yield();
    window.reset(); // destroyed before the events were delivered
    worker.join();
    // The blocked send returns false once the window is destroyed.
    EXPECT_EQ(sendResult, 0);
    // The queued events no longer reach the handler, and their payloads were freed.
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(Counted::alive, 0);
    // A post after closing fails, and its payload is freed right away.
    EXPECT_FALSE(PostMessageTo(ref, Message(4, 0, 0, std::make_unique<Counted>())));
    EXPECT_EQ(Counted::alive, 0);
}

TEST_F(GuiFixture, QtPresenterShowsABoxFromAWorkerAndReturnsTheButton) {
    // The previous presenter is restored at the end so other tests keep theirs.
    auto previous = SetMessageBoxPresenter(std::make_shared<QtMessagePresenter>());
    // Answer the box as a user would once it is up.
    QTimer closer;
    QString seenText;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                seenText = box->text();
                box->button(QMessageBox::No)->click();
            }
    });
    closer.start(20);
    std::atomic<int> result{0};
    std::thread worker(
        [&] { result = static_cast<int>(ShowMessage(nullptr, "Overwrite?", MsgButtons::YesNo)); });
    // The GUI thread pumps so the presenter can show the box and the timer can fire.
    while (result == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    SetMessageBoxPresenter(previous);
    EXPECT_EQ(result, static_cast<int>(MsgResult::No));
    EXPECT_EQ(seenText, "Overwrite?");
}

namespace {
// Ends the process when a test hangs instead of letting it block the run.
class HangWatchdog {
public:
    // If done_ is not set within the limit, the process is ended with _Exit, which skips
    // destructors, because a hung thread cannot be unwound.
    explicit HangWatchdog(int seconds) {
        thread_ = std::thread([this, seconds] {
            std::unique_lock lock(mutex_);
            if (!cv_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) {
                std::fprintf(stderr, "hung: a send on the window's own thread never returned\n");
                std::_Exit(1);
            }
        });
    }
    // done_ is set under the lock before notifying, so the wait's predicate cannot miss it; then
    // the thread is joined.
    ~HangWatchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};
} // namespace

TEST_F(GuiFixture, AHandlerOfASendOnTheGuiThreadMayPostFromAnyThreadAndCloseItsWindow) {
    HangWatchdog watchdog(10);
    auto window = std::make_unique<QWidget>();
    // Declared before Create so the handler can capture it by reference and post through it.
    std::shared_ptr<WindowMessageTarget> target;
    std::vector<uint32_t> handled;
    bool postedOwn = false;
    bool postedFromWorker = false;
    target = WindowMessageTarget::Create(window.get(), [&](Message& m) {
        handled.push_back(m.id);
        if (m.id != 1)
            return;
        postedOwn = target->Post(Message(2, 0, 0, std::make_unique<Counted>()));
        // A post from another thread while the GUI thread sits inside the handler; join only
        // returns if that post does not wait on the GUI thread.
        std::thread worker([&] {
            postedFromWorker = target->Post(Message(3, 0, 0, std::make_unique<Counted>()));
        });
        worker.join();
        // The window goes inside its own handler, while the send that called the handler is still
        // running.
        window.reset(); // the window closes inside its own handler
    });
    TargetRef ref = target;
    EXPECT_TRUE(SendMessageTo(ref, Message(1)));
    EXPECT_TRUE(postedOwn);
    EXPECT_TRUE(postedFromWorker);
    EXPECT_TRUE(target->Closed());
    QCoreApplication::processEvents();
    // Messages 2 and 3 were queued and were dropped with the window, their payloads freed.
    EXPECT_EQ(handled, (std::vector<uint32_t>{1})); // the queued posts went with the window
    EXPECT_EQ(Counted::alive, 0);
    // After closing, a send fails at once.
    EXPECT_FALSE(SendMessageTo(ref, Message(4)));
}
