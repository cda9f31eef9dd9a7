#include "app/SingleInstance.h"
#include "tests/support/Mp3Analysis.h"
#include "tests/support/OggFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tavora::testing {
namespace {

namespace fs = std::filesystem;

int RunCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts program with the current environment; its pid.
pid_t Start(const std::string& program) {
    pid_t pid = -1;
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return -1;
    return pid;
}

TEST(InstallTest, InstalledProgramsStartAndFindTheirEncoderAdapter) {
    TempFolder root;
    const std::string prefix = root / "prefix";
    ASSERT_EQ(RunCommand(std::string("\"") + TAVORA_CMAKE + "\" --install \"" + TAVORA_BUILD_DIR +
                         "\" --prefix \"" + prefix + "\" > \"" + (root / "install.log") +
                         "\" 2>&1"),
              0)
        << ReadText(root / "install.log");
    for (const char* file :
         {"bin/tavora", "bin/tavora-convert", "lib/tavora/liblame_enc.so",
          "share/applications/tavora.desktop", "share/icons/hicolor/scalable/apps/tavora.svg",
          "share/metainfo/io.github.brenvik.Tavora.metainfo.xml"})
        EXPECT_TRUE(fs::exists(prefix + "/" + file)) << file;
    // Nothing of the build tree beside the installed programs.
    EXPECT_FALSE(fs::exists(prefix + "/bin/liblame_enc.so"));

    // Its own settings and runtime folders.
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    // The command-line converter loads the adapter from lib/tavora/.
    OggSpec spec;
    spec.seconds = 1.0;
    ASSERT_TRUE(WriteOgg(root / "tone.ogg", spec));
    fs::create_directories(root / "out");
    EXPECT_EQ(RunCommand("\"" + prefix + "/bin/tavora-convert\" --output \"" + (root / "out") +
                         "\" \"" + (root / "tone.ogg") + "\" > \"" + (root / "convert.log") +
                         "\" 2>&1"),
              0)
        << ReadText(root / "convert.log");
    const Mp3Report mp3 = InspectMp3(root / "out/tone.mp3");
    EXPECT_TRUE(mp3.ok) << mp3.error;
    EXPECT_EQ(mp3.rate, 44100);
    EXPECT_GT(mp3.frames, 40000u);

    // The desktop program starts: once it runs, a second start finds it and ends
    // with status 0 at once. One instance runs per user and program name on the
    // whole machine: the installed program runs under a name of its own.
    const std::string name = "tavora-install-" + std::to_string(getpid());
    const std::string program = prefix + "/bin/" + name;
    fs::create_symlink(prefix + "/bin/tavora", program);
    const pid_t first = Start(program);
    ASSERT_GT(first, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const std::string socket = app::SingleInstance::ServerName(name).toStdString();
    while (!fs::exists(socket) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(fs::exists(socket));
    EXPECT_EQ(RunCommand("\"" + program + "\""), 0);
    int status = 0;
    EXPECT_EQ(waitpid(first, &status, WNOHANG), 0); // the first still runs
    kill(first, SIGKILL);
    waitpid(first, &status, 0);
}

} // namespace
} // namespace tavora::testing
