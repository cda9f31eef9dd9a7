#include "tests/mainwindow/MainWindowTestSupport.h"

#include "app/HandoverMessage.h"
#include "app/QUIVApp.h"
#include "app/SingleInstance.h"
#include "controls/ReportCtrl.h"
#include "tests/support/OggFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLocalSocket>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tavora::testing {
namespace {

namespace fs = std::filesystem;
using app::HandoverAnswer;
using app::SingleInstance;

// The instance folder is the user's, shared by every test run on the machine:
// each test claims names of its own.
std::string Unique(const std::string& stem) {
    return stem + "-" + std::to_string(::getpid());
}

// The real program under another file name, which is another instance name.
std::string ProgramNamed(const std::string& name) {
    const fs::path bin = fs::path(TestHome()) / "bin";
    fs::create_directories(bin);
    fs::remove(bin / name);
    fs::create_symlink(TAVORA_EXECUTABLE, bin / name);
    return (bin / name).string();
}

struct Finished {
    int code = -1;
    std::string err;
    qint64 ms = 0;
};

// Runs the program with argv as bytes (QProcess would re-encode them) to its
// end, while this thread keeps handling events so that an instance listening
// here can answer it. With a runtime folder other than this process's unless
// sameRuntime: the instance must not depend on it.
Finished RunProgram(const std::string& program, const std::vector<std::string>& args,
                    const std::string& workingFolder, bool sameRuntime) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (sameRuntime || std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0)
            env.emplace_back(*e);
    if (!sameRuntime) {
        const std::string other = TestHome() + "/other-run";
        fs::create_directories(other);
        fs::permissions(other, fs::perms::owner_all, fs::perm_options::replace);
        env.push_back("XDG_RUNTIME_DIR=" + other);
    }
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    int err[2];
    EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
    QElapsedTimer timer;
    timer.start();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(workingFolder.c_str()) == 0 && ::dup2(err[1], 2) == 2)
            ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(err[1]);
    Finished result;
    int status = 0;
    const bool ended = WaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 30000);
    result.ms = timer.elapsed();
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    } else if (WIFEXITED(status)) {
        result.code = WEXITSTATUS(status);
    }
    char buffer[4096];
    for (ssize_t got; (got = ::read(err[0], buffer, sizeof buffer)) > 0;)
        result.err.append(buffer, static_cast<size_t>(got));
    ::close(err[0]);
    return result;
}

// Sets or removes XDG_RUNTIME_DIR for the scope.
class RuntimeVariable {
public:
    explicit RuntimeVariable(const char* value) : saved_(qgetenv("XDG_RUNTIME_DIR")) {
        if (value)
            qputenv("XDG_RUNTIME_DIR", value);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    ~RuntimeVariable() { qputenv("XDG_RUNTIME_DIR", saved_); }

private:
    QByteArray saved_;
};

TEST(SingleInstanceTest, OneFirstInstancePerNameAndCopiesUnderOtherNamesRunBesideIt) {
    SingleInstance first(Unique("instance-a"));
    EXPECT_EQ(first.Claim(), SingleInstance::Role::First);
    EXPECT_TRUE(first.Listening());
    SingleInstance again(Unique("instance-a"));
    EXPECT_EQ(again.Claim(), SingleInstance::Role::Second);
    SingleInstance other(Unique("instance-b"));
    EXPECT_EQ(other.Claim(), SingleInstance::Role::First);
}

// cron, su and ssh start without the desktop's XDG_RUNTIME_DIR, or with
// another: every one of them must meet the same first instance. A value the
// file system cannot even look up (too long a name) must not stop the start.
TEST(SingleInstanceTest, TheInstanceIsKeyedOnTheUserAloneNotOnTheEnvironment) {
    const std::string name = Unique("instance-env");
    const std::string other = TestHome() + "/other-run";
    const std::string tooLong = "/" + std::string(5000, 'x');
    fs::create_directories(other);
    const QByteArray desktop = qgetenv("XDG_RUNTIME_DIR");
    std::vector<std::string> folders, locks;
    std::vector<QString> sockets;
    for (const char* value : {desktop.constData(), other.c_str(), "", tooLong.c_str(),
                              static_cast<const char*>(nullptr)}) {
        RuntimeVariable variable(value);
        folders.push_back(SingleInstance::InstanceFolder());
        locks.push_back(SingleInstance::LockFilePath(name));
        sockets.push_back(SingleInstance::ServerName(name));
    }
    for (size_t i = 1; i < folders.size(); ++i) {
        EXPECT_EQ(folders[i], folders[0]);
        EXPECT_EQ(locks[i], locks[0]);
        EXPECT_EQ(sockets[i], sockets[0]);
    }
    const std::string uid = std::to_string(::getuid());
    EXPECT_TRUE(folders[0] == "/run/user/" + uid || folders[0] == "/tmp/tavora-" + uid)
        << folders[0];
    struct stat st {};
    ASSERT_EQ(::lstat(folders[0].c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_EQ(st.st_mode & 077, 0u);

    std::unique_ptr<SingleInstance> first;
    {
        RuntimeVariable login(other.c_str());
        first = std::make_unique<SingleInstance>(name);
        ASSERT_EQ(first->Claim(), SingleInstance::Role::First);
    }
    RuntimeVariable cron(nullptr);
    SingleInstance later(name);
    EXPECT_EQ(later.Claim(), SingleInstance::Role::Second);
}

TEST(SingleInstanceTest, ACrashedFirstInstanceNeverBlocksTheNextStart) {
    const std::string name = Unique("instance-crashed");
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

// A socket name longer than the system allows makes listen() fail.
TEST(SingleInstanceTest, AFailedListenIsSaidAndLaterStartsKnowAtOnce) {
    const std::string name = Unique(std::string(100, 'n'));
    SingleInstance first(name);
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(first.Claim(), SingleInstance::Role::First);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(first.Listening());
    EXPECT_NE(said.find(name + ": cannot listen on "), std::string::npos) << said;
    EXPECT_NE(said.find("a later start will not reach this one"), std::string::npos) << said;

    // Told by the lock file, a later start gives up long before its deadline.
    SingleInstance second(name);
    ASSERT_EQ(second.Claim(), SingleInstance::Role::Second);
    EXPECT_EQ(second.HandOver({"/a.ogg"}, 60000), SingleInstance::Outcome::Unreachable);
    EXPECT_FALSE(second.AskToComeForward(60000));
}

// Sends raw bytes as a later start would and returns the answer's bytes once
// the first instance has closed the connection.
std::vector<uint8_t> SendRaw(const std::string& name, const std::vector<uint8_t>& bytes) {
    QLocalSocket socket;
    socket.connectToServer(SingleInstance::ServerName(name));
    EXPECT_TRUE(socket.waitForConnected(2000));
    socket.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    socket.flush();
    QByteArray reply;
    WaitFor(
        [&] {
            reply += socket.readAll();
            return socket.state() == QLocalSocket::UnconnectedState;
        },
        5000);
    reply += socket.readAll();
    return {reply.begin(), reply.end()};
}

TEST(SingleInstanceTest, MalformedRequestsAreRefusedAndTheNextStartIsServed) {
    const std::string name = Unique("instance-malformed");
    SingleInstance first(name);
    ASSERT_EQ(first.Claim(), SingleInstance::Role::First);
    std::vector<std::vector<std::string>> handed;
    first.SetPathsHandler([&](std::vector<std::string> paths) {
        handed.push_back(std::move(paths));
        return HandoverAnswer::Accepted;
    });
    int forward = 0;
    QObject::connect(&first, &SingleInstance::comeForwardRequested, [&] { ++forward; });

    const std::vector<uint8_t> refused = app::EncodeHandoverAnswer(HandoverAnswer::Malformed);
    const std::vector<std::vector<uint8_t>> bad = {
        {'f', 'o', 'r', 'w', 'a', 'r', 'd', '\n'},
        {'T', 'A', 'V', 'R', 1, 1, 0xFF, 0xFF, 0xFF, 0xFF},
        {'T', 'A', 'V', 'R', 1, 1, 0, 0, 0, 4, 0x7F, 0xFF, 0xFF, 0xFF},
        {'T', 'A', 'V', 'R', 9, 1, 0, 0, 0, 4, 0, 0, 0, 0},
    };
    for (const auto& bytes : bad)
        EXPECT_EQ(SendRaw(name, bytes), refused);
    // A start that dies halfway through its message is simply forgotten.
    {
        QLocalSocket socket;
        socket.connectToServer(SingleInstance::ServerName(name));
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write("TAVR\x01\x01\x00\x00\x01\x00", 10);
        socket.flush();
        Settle();
    }
    Settle();
    EXPECT_TRUE(handed.empty());
    EXPECT_EQ(forward, 0);

    std::atomic<int> outcome{-1};
    std::thread later([&] {
        SingleInstance second(name);
        outcome = static_cast<int>(second.HandOver({"/music/Caf\xE9.ogg", "/music/Album"}, 5000));
    });
    WaitFor([&] { return outcome.load() != -1; }, 6000);
    later.join();
    EXPECT_EQ(outcome.load(), static_cast<int>(SingleInstance::Outcome::Confirmed));
    EXPECT_EQ(handed,
              (std::vector<std::vector<std::string>>{{"/music/Caf\xE9.ogg", "/music/Album"}}));
    EXPECT_EQ(forward, 1);
}

// A first instance that takes the lock and listens, but never answers.
TEST(SingleInstanceTest, ASecondStartWhoseFilesAreNeverConfirmedSaysSoAndEndsWithOne) {
    const std::string name = Unique("tavora-mute");
    const std::string lock = SingleInstance::LockFilePath(name);
    const std::string socketPath = SingleInstance::ServerName(name).toStdString();
    ::unlink(socketPath.c_str());
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
        ::flock(fd, LOCK_EX);
        (void)!::ftruncate(fd, 0);
        (void)!::pwrite(fd, "listening\n", 10, 0);
        const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
        ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(server, 8);
        (void)!::write(ready[1], "r", 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);

    const std::string folder = TestHome() + "/mute";
    fs::create_directories(folder + "/Album");
    ASSERT_TRUE(WriteOgg(folder + "/Album/c.ogg", {}));
    const Finished second = RunProgram(ProgramNamed(name), {"Album/c.ogg"}, folder, false);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::unlink(socketPath.c_str());

    EXPECT_EQ(second.code, 1);
    EXPECT_EQ(second.err, name + ": 1 file(s) or folder(s) not added: the running instance did "
                                 "not confirm within 5 seconds\n");
    EXPECT_GE(second.ms, 5000 - 100); // it waited the time it promises
}

// Two processes: this one runs the main window as the first instance, the
// real program started again asks it forward and ends with status 0.
TEST_F(MainWindowFixture, ASecondStartEndsWithStatusZeroAndRaisesTheFirst) {
    const std::string name = Unique("tavora-raise");
    SingleInstance instance(name);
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

    const Finished second = RunProgram(ProgramNamed(name), {}, folder_, true);
    EXPECT_EQ(second.code, 0) << second.err;
    EXPECT_EQ(raised, 1);
    EXPECT_FALSE(w.isMinimized());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(filelist::CQUIVDlg::InstanceWindow(), &w);
}

// The real program started again, in another working folder and without
// XDG_RUNTIME_DIR, hands over a relative file and a folder; the running window
// adds them and comes forward. Paths of its own command line wait until its
// window runs.
TEST_F(MainWindowFixture, ASecondStartHandsItsFilesToTheRunningWindow) {
    const std::string name = Unique("tavora-handover");
    SingleInstance instance(name);
    ASSERT_EQ(instance.Claim(), SingleInstance::Role::First);
    app::CQUIVApp theApp;
    instance.SetPathsHandler(
        [&](std::vector<std::string> paths) { return theApp.TakePaths(std::move(paths)); });
    int raised = 0;
    QObject::connect(&instance, &SingleInstance::comeForwardRequested, [&] {
        ++raised;
        app::BringForward(filelist::CQUIVDlg::InstanceWindow());
    });
    const std::string first = folder_ + "/first.ogg";
    ASSERT_TRUE(WriteOgg(first, {}));
    const std::string album = folder_ + "/Caf\xE9";
    fs::create_directories(album + "/Disc 2");
    ASSERT_TRUE(WriteOgg(album + "/Disc 2/d.ogg", {}));
    ASSERT_TRUE(WriteOgg(album + "/e.ogg", {}));
    ASSERT_TRUE(WriteOgg(folder_ + "/Caf\xE9 single.ogg", {}));

    filelist::CQUIVDlg& w = Open();
    controls::CReportCtrl& list = *w.List();
    EXPECT_EQ(theApp.TakePaths({first}), HandoverAnswer::Accepted);
    Settle();
    EXPECT_EQ(list.CountItems(controls::ITEM_ANY), 0); // the window does not run yet
    theApp.MainWindowUp();
    ASSERT_TRUE(
        WaitFor([&] { return list.CountItems(controls::ITEM_ANY) == 1 && !w.Loading(); }, 10000));

    w.showMinimized();
    Settle();
    const std::string sub = folder_ + "/sub";
    fs::create_directories(sub);
    const Finished second =
        RunProgram(ProgramNamed(name), {"../Caf\xE9 single.ogg", "../Caf\xE9"}, sub, false);
    EXPECT_EQ(second.code, 0) << second.err;
    EXPECT_EQ(second.err, "");
    ASSERT_TRUE(
        WaitFor([&] { return list.CountItems(controls::ITEM_ANY) == 4 && !w.Loading(); }, 10000))
        << list.CountItems(controls::ITEM_ANY) << " rows; " << w.PaneText(0) << "; "
        << w.PaneText(1);
    EXPECT_EQ(raised, 1);
    EXPECT_FALSE(w.isMinimized());
}

} // namespace
} // namespace tavora::testing
