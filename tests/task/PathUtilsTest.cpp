/*
 * Checks the path helpers a conversion task uses to pick and claim its output files.
 * MakeUniqueName finds a free "name (n)" variant, CreateUniqueDestination opens such a file in
 * place, CreateDirectoryTree builds missing folders, and FolderOfPath splits a folder from a file.
 * Every test works inside its own TempFolder. Calls that could block are run in a forked child
 * that is killed after a timeout. One test races two threads on the same name to show they never
 * get the same file.
 */
#include "platform/Files.h"
#include "task/DirectoryTree.h"
#include "task/UniqueName.h"
#include "tests/support/OggFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tavora::task;
using tavora::platform::FileExists;
using tavora::platform::FolderExists;
using tavora::testing::TempFolder;
using tavora::testing::WriteText;

// In the gap case (2) and (3) are taken, so (4) is returned even though (5) exists: numbering
// counts up from 2 to the first free slot.
TEST(MakeUniqueName, CountsFromTwoPastEveryTakenName) {
    const struct {
        const char* name;
        std::vector<const char*> taken; // besides name itself
        const char* unique;
    } cases[] = {
        {"song.mp3", {}, "song (2).mp3"},
        {"song.mp3", {"song (2).mp3"}, "song (3).mp3"},
        {"song.mp3", {"song (2).mp3", "song (3).mp3", "song (5).mp3"}, "song (4).mp3"},
        {"two words.mp3", {}, "two words (2).mp3"},
        {"Ünïcødé.mp3", {}, "Ünïcødé (2).mp3"},
        {"a.b.mp3", {}, "a.b (2).mp3"},
        {"noext", {}, "noext (2)"},
        {"my.dir/name", {}, "my.dir/name (2)"}, // a dot in a folder is no extension
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        // Made for every case so the "my.dir/name" case has a folder to write into; the other
        // cases ignore it.
        std::filesystem::create_directory(dir / "my.dir");
        // The requested name itself always exists, so a suffix is always expected.
        ASSERT_TRUE(WriteText(dir / c.name, "x"));
        for (const char* t : c.taken)
            ASSERT_TRUE(WriteText(dir / t, "x"));
        EXPECT_EQ(MakeUniqueName(dir / c.name), dir / c.unique);
    }
}

TEST(MakeUniqueName, FoldersAndDanglingLinksCountAsTaken) {
    TempFolder dir;
    std::filesystem::create_directory(dir / "song (2).mp3");
    // The link's target is never created, so only the link itself occupies "song (3).mp3".
    std::filesystem::create_symlink(dir / "nowhere", dir / "song (3).mp3");
    EXPECT_EQ(MakeUniqueName(dir / "song.mp3"), dir / "song (4).mp3");
}

TEST(CreateDirectoryTree, CreatesEveryMissingParent) {
    for (const char* tail : {"/a/b/c", "/a/b/c/", "/ä ö/ü ß/ç"}) {
        SCOPED_TRACE(tail);
        TempFolder dir;
        const std::string path = dir.Path() + tail;
        EXPECT_TRUE(CreateDirectoryTree(path));
        EXPECT_TRUE(FolderExists(path));
        // A second call on a tree that already exists must still report success.
        EXPECT_TRUE(CreateDirectoryTree(path)) << "an existing tree is fine";
    }
}

TEST(CreateDirectoryTree, OnlyMissingPartsAreCreated) {
    TempFolder dir;
    std::filesystem::create_directories(dir / "a/b");
    ASSERT_TRUE(WriteText(dir / "a/b/keep.txt", "kept"));
    EXPECT_TRUE(CreateDirectoryTree(dir / "a/b/c/d"));
    EXPECT_TRUE(FolderExists(dir / "a/b/c/d"));
    // Building below "a/b" must leave the file already inside it in place.
    EXPECT_TRUE(FileExists(dir / "a/b/keep.txt"));
}

TEST(CreateDirectoryTree, FailsWhenAFileIsInTheWay) {
    TempFolder dir;
    ASSERT_TRUE(WriteText(dir / "file", "in the way"));
    EXPECT_FALSE(CreateDirectoryTree(dir / "file")) << "the leaf is a file";
    EXPECT_FALSE(CreateDirectoryTree(dir / "file/sub/deeper")) << "a parent is a file";
    EXPECT_FALSE(FolderExists(dir / "file"));
    // "in the way" is 10 bytes, so the size shows that neither failing call replaced or truncated
    // the file.
    EXPECT_EQ(tavora::testing::ReadBytes(dir / "file").size(), 10u);
}

TEST(CreateDirectoryTree, RejectsEmptyAndOverlongPaths) {
    TempFolder dir;
    EXPECT_FALSE(CreateDirectoryTree(""));
    // The name alone is kMaxTreePath characters, so together with the temp folder the path is over
    // the limit.
    const std::string deep = dir.Path() + "/" + std::string(kMaxTreePath, 'x');
    EXPECT_FALSE(CreateDirectoryTree(deep));
    // Up to the limit a tree of ordinary names is fine.
    std::string longest = dir.Path();
    // Each pass adds 101 characters (a slash and 100 'd's) only while the result stays at or under
    // kMaxTreePath, so the final path is as long as the loop allows without passing the limit.
    while (longest.size() + 101 <= kMaxTreePath)
        longest += "/" + std::string(100, 'd');
    EXPECT_TRUE(CreateDirectoryTree(longest));
    EXPECT_TRUE(FolderExists(longest));
}

namespace {

// Runs body in a child process and reports whether it returned true within
// ms; a body that never ends is killed rather than left to hang the suite.
::testing::AssertionResult ReturnsWithin(uint32_t ms, const std::function<bool()>& body,
                                         bool expected) {
    // The child only runs body and reports through its exit code; _exit skips the child's copy of
    // the test framework's exit handlers.
    const pid_t child = fork();
    if (child == 0)
        _exit(body() ? 0 : 1);
    // Polls about every 10 ms without blocking; the counter counts sleep time only, so the real
    // wait can run slightly longer than ms.
    for (uint32_t waited = 0; waited < ms; waited += 10) {
        int status = 0;
        // Passes only on a normal exit whose result matches expected: exit 0 means body returned
        // true.
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) && (WEXITSTATUS(status) == 0) == expected
                       ? ::testing::AssertionSuccess()
                       : ::testing::AssertionFailure() << "returned the wrong answer";
        usleep(10000);
    }
    // Reaping after the kill keeps a zombie process from being left behind.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return ::testing::AssertionFailure() << "still running after " << ms << " ms";
}

} // namespace

// /proc answers ENOENT for a new folder although its parent exists.
TEST(CreateDirectoryTree, FailsWhereTheSystemCannotCreateAFolder) {
    for (const char* path : {"/proc/tavora-test", "/proc/tavora-test/sub/deeper"}) {
        SCOPED_TRACE(path);
        // Both a direct child of /proc and a deeper path must return false within 5 seconds.
        EXPECT_TRUE(ReturnsWithin(
            5000, [path] { return CreateDirectoryTree(path); }, false));
    }
}

TEST(CreateDirectoryTree, TheRootFolderIsAFolder) {
    EXPECT_EQ(FolderOfPath("/song.mp3"), "/");
    EXPECT_EQ(FolderOfPath("/out/song.mp3"), "/out");
    // A bare name has no folder part, so the result is empty.
    EXPECT_EQ(FolderOfPath("song.mp3"), "");
    // The folder of a top-level file is "/", which already exists, so building it succeeds.
    EXPECT_TRUE(CreateDirectoryTree(FolderOfPath("/song.mp3")));
}

TEST(CreateUniqueDestination, TakesTheNameOrTheNextFreeOneExclusively) {
    TempFolder dir;
    // The name is still free, so the first call takes it unchanged.
    auto first = CreateUniqueDestination(dir / "song.mp3");
    EXPECT_EQ(first.path, dir / "song.mp3");
    EXPECT_TRUE(first.file.IsOpen());
    ASSERT_TRUE(WriteText(dir / "song (2).mp3", "taken"));
    // "song.mp3" is held by the first call and "song (2).mp3" by a file, so the next free name is
    // "song (3).mp3".
    auto next = CreateUniqueDestination(dir / "song.mp3");
    EXPECT_EQ(next.path, dir / "song (3).mp3");
    EXPECT_TRUE(next.file.IsOpen());
    // Skipping an existing name must not open it for writing or truncate it.
    EXPECT_EQ(tavora::testing::ReadText(dir / "song (2).mp3"), "taken");

    // The folder does not exist: the file stays closed, the error is ENOENT, and the requested
    // path is reported unchanged.
    auto refused = CreateUniqueDestination(dir / "missing/song.mp3");
    EXPECT_FALSE(refused.file.IsOpen());
    EXPECT_EQ(refused.error, ENOENT);
    EXPECT_EQ(refused.path, dir / "missing/song.mp3");
}

// Two tasks settle the same name at the same moment, again and again: each
// always ends up with a file of its own.
TEST(CreateUniqueDestination, TwoRacingTasksNeverShareAFile) {
    TempFolder dir;
    constexpr int kRounds = 50;
    std::vector<std::string> names[2];
    std::atomic<int> ready{0};
    auto racer = [&](int side) {
        for (int round = 0; round < kRounds; ++round) {
            const std::string name = dir / ("race " + std::to_string(round) + ".mp3");
            // A barrier per round: each side adds one and waits until the count reaches
            // 2*(round+1), so both threads ask for the same name almost at once.
            ready.fetch_add(1);
            while (ready.load() < 2 * (round + 1))
                std::this_thread::yield();
            auto created = CreateUniqueDestination(name);
            ASSERT_TRUE(created.file.IsOpen());
            const std::string mark = side ? "B" : "A";
            // Each side writes its own single mark; if both had opened the same file, one mark
            // would replace the other.
            ASSERT_EQ(::write(created.file.Get(), mark.data(), 1), 1);
            names[side].push_back(created.path);
        }
    };
    std::thread a(racer, 0), b(racer, 1);
    a.join();
    b.join();
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        // Both names must differ and each file must hold only its own writer's mark.
        ASSERT_NE(names[0][round], names[1][round]);
        EXPECT_EQ(tavora::testing::ReadText(names[0][round]), "A");
        EXPECT_EQ(tavora::testing::ReadText(names[1][round]), "B");
    }
}
