#include "tests/mainwindow/MainWindowTestSupport.h"

#include "app/QUIVApp.h"
#include "app/SingleInstance.h"

#include <QApplication>
#include <QProcess>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tavora::testing {
namespace {

using app::SingleInstance;

TEST(SingleInstanceTest, OneFirstInstancePerNameAndCopiesUnderOtherNamesRunBesideIt) {
    SingleInstance first("instance-a");
    EXPECT_EQ(first.Claim(), SingleInstance::Role::First);
    SingleInstance again("instance-a");
    EXPECT_EQ(again.Claim(), SingleInstance::Role::Second);
    SingleInstance other("instance-b");
    EXPECT_EQ(other.Claim(), SingleInstance::Role::First);
}

TEST(SingleInstanceTest, ACrashedFirstInstanceNeverBlocksTheNextStart) {
    const std::string name = "instance-crashed";
    // A process that takes the lock, leaves its socket behind and dies.
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(SingleInstance::LockFilePath(name).c_str(), O_RDWR | O_CREAT, 0600);
        ::flock(fd, LOCK_EX);
        const int stale = ::open(SingleInstance::ServerName(name).toLocal8Bit().constData(),
                                 O_RDWR | O_CREAT, 0600);
        (void)stale;
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    SingleInstance next(name);
    ASSERT_EQ(next.Claim(), SingleInstance::Role::First);
    // It listens in place of the dead one: a later start is answered.
    int requests = 0;
    QObject::connect(&next, &SingleInstance::comeForwardRequested, [&] { ++requests; });
    std::atomic<int> answered{-1};
    std::thread later([&] {
        SingleInstance second(name);
        answered = second.AskToComeForward(5000) ? 1 : 0;
    });
    WaitFor([&] { return answered.load() != -1; }, 6000);
    later.join();
    EXPECT_EQ(answered.load(), 1);
    EXPECT_EQ(requests, 1);
}

// Two processes: this one runs the main window as the first instance, the
// real program started again asks it forward and ends with status 0.
TEST_F(MainWindowFixture, ASecondStartEndsWithStatusZeroAndRaisesTheFirst) {
    SingleInstance instance("tavora");
    ASSERT_EQ(instance.Claim(), SingleInstance::Role::First);
    filelist::CQUIVDlg& w = Open();
    int raised = 0;
    QObject::connect(&instance, &SingleInstance::comeForwardRequested, [&] {
        ++raised;
        app::BringForward(filelist::CQUIVDlg::InstanceWindow());
    });
    w.showMinimized();
    Settle();
    ASSERT_TRUE(w.isMinimized());

    QProcess second;
    second.setProgram(QStringLiteral(TAVORA_EXECUTABLE));
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start();
    ASSERT_TRUE(WaitFor([&] { return second.state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(raised, 1);
    EXPECT_FALSE(w.isMinimized());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(filelist::CQUIVDlg::InstanceWindow(), &w);
}

} // namespace
} // namespace tavora::testing
