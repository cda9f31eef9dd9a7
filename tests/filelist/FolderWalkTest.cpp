// The one folder walk: which files a tree gives, with what relative folder.
#include "filelist/FolderWalk.h"
#include "tests/support/OggFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace tavora::testing {
namespace {

using filelist::WalkedFile;
using filelist::WalkFolder;
using filelist::WalkSummary;

using Found = std::vector<std::pair<std::string, std::string>>; // path under root, relative folder

// What one walk gave: each file as its path with the root and its slash cut off, paired with its
// relative folder, plus the walk's own summary.
struct Walked {
    Found files;
    WalkSummary summary;
};

// Runs one walk of folder and checks that every path given starts with root plus a slash before
// cutting that prefix off; with root "/tmp/t", "/tmp/t/Music/Loose.ogg" is kept as
// "Music/Loose.ogg". The callback always returns true, so nothing here stops the walk.
Walked Walk(const std::string& folder, const std::string& root) {
    Walked walked;
    walked.summary = WalkFolder(folder, [&](const WalkedFile& file) {
        EXPECT_EQ(file.path.compare(0, root.size() + 1, root + "/"), 0) << file.path;
        walked.files.emplace_back(file.path.substr(root.size() + 1), file.relativeFolder);
        return true;
    });
    return walked;
}

// The tree of a real music folder, with what a walk must leave out.
class FolderWalkTest : public ::testing::Test {
protected:
    // Beside the audio files the tree holds what a walk must skip: files of other types, a hidden
    // folder and a hidden file, a folder that can be locked, and a name with a non-ASCII byte that
    // must come back byte for byte.
    void SetUp() override {
        ASSERT_TRUE(WriteTree(root_.Path(), {
                                                "Music/Loose.ogg",
                                                "Music/cover.jpg",
                                                "Music/notes.txt",
                                                "Music/Artist/Album One/01 Intro.ogg",
                                                "Music/Artist/Album One/02 Song.OGG",
                                                "Music/Artist/Album Two/01 Live.oga",
                                                "Music/Artist/Album Two/Disc 2/01 Encore.Oga",
                                                "Music/.hidden/secret.ogg",
                                                "Music/Artist/.skip.ogg",
                                                "Music/Locked/inside.ogg",
                                                "Music/Caf\xE9/Caf\xE9.ogg",
                                            }));
        // A link back up the tree, and a second way into one album.
        ASSERT_EQ(::symlink("..", (root_ / "Music/Artist/Up").c_str()), 0);
        ASSERT_EQ(::symlink("Artist/Album One", (root_ / "Music/Again").c_str()), 0);
        // A folder no walk can open, whoever runs the test.
        ASSERT_TRUE(MakeTooDeepFolder(root_ / "Music/Deep"));
        // A link to nowhere is no file.
        ASSERT_EQ(::symlink("missing.ogg", (root_ / "Music/Gone.ogg").c_str()), 0);
    }

    TempFolder root_;
};

TEST_F(FolderWalkTest, TreeGivesEveryOggFileOnceWithItsRelativeFolder) {
    // False when permissions do not hold the process back, as when it runs as root; then Locked
    // stays readable and its file is expected too.
    const bool locked = FolderPermissionsBind(root_.Path());
    if (locked)
        ASSERT_EQ(::chmod((root_ / "Music/Locked").c_str(), 0), 0);
    // The walk runs with Locked closed when permissions bind; its mode is put back to 0755 right
    // after, before the checks, so the tree can be removed later.
    const Walked walked = Walk(root_ / "Music", root_.Path());
    ::chmod((root_ / "Music/Locked").c_str(), 0755);

    // Sorted byte-wise in each folder, files before subfolders. "Again" is
    // the album reached twice: it is walked where the byte order meets it
    // first, and not again below "Artist".
    Found expected = {
        {"Music/Loose.ogg", "Music"},
        {"Music/Again/01 Intro.ogg", "Music/Again"},
        {"Music/Again/02 Song.OGG", "Music/Again"},
        {"Music/Artist/Album Two/01 Live.oga", "Music/Artist/Album Two"},
        {"Music/Artist/Album Two/Disc 2/01 Encore.Oga", "Music/Artist/Album Two/Disc 2"},
        {"Music/Caf\xE9/Caf\xE9.ogg", "Music/Caf\xE9"},
    };
    if (!locked)
        expected.push_back({"Music/Locked/inside.ogg", "Music/Locked"});
    // Also left out: cover.jpg and notes.txt by their type, .hidden and .skip.ogg by their leading
    // dot, Up as a way back into Music, Gone.ogg as a link to nothing, and Deep as unreadable.
    EXPECT_EQ(walked.files, expected);
    EXPECT_EQ(walked.summary.files, static_cast<int>(expected.size()));
    // Deep counts in every run; Locked adds one only when it could be closed.
    EXPECT_EQ(walked.summary.unreadableFolders, locked ? 2 : 1);
    EXPECT_FALSE(walked.summary.stopped);
    if (!locked)
        GTEST_LOG_(INFO) << "running as root: only the too deep folder is unreadable";
}

// A trailing slash does not empty the folder's own name, and a folder reached through a link is
// named as given, "Album One", with paths kept under Link rather than under the link's target.
TEST_F(FolderWalkTest, FolderGivenWithTrailingSlashOrAsALinkKeepsItsOwnName) {
    ASSERT_EQ(::symlink("Music/Artist", (root_ / "Link").c_str()), 0);
    const struct {
        std::string folder;
        Found expected;
    } cases[] = {
        {root_ / "Music/Artist/Album Two/",
         {{"Music/Artist/Album Two/01 Live.oga", "Album Two"},
          {"Music/Artist/Album Two/Disc 2/01 Encore.Oga", "Album Two/Disc 2"}}},
        {root_ / "Link/Album One",
         {{"Link/Album One/01 Intro.ogg", "Album One"},
          {"Link/Album One/02 Song.OGG", "Album One"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Walk(c.folder, root_.Path()).files, c.expected) << c.folder;
}

// A missing folder gives no files and counts as one unreadable folder instead of failing the walk.
TEST_F(FolderWalkTest, MissingFolderIsCountedAndAStopEndsTheWalk) {
    const Walked missing = Walk(root_ / "Nowhere", root_.Path());
    EXPECT_TRUE(missing.files.empty());
    EXPECT_EQ(missing.summary.unreadableFolders, 1);

    int seen = 0;
    // The callback returns true on its first call (seen 1) and false on its second (seen 2), so
    // the walk ends there, makes no third call and marks itself stopped.
    const WalkSummary stopped =
        WalkFolder(root_ / "Music", [&](const WalkedFile&) { return ++seen < 2; });
    EXPECT_EQ(seen, 2);
    EXPECT_TRUE(stopped.stopped);
}

TEST(FolderWalkNames, OggNamesAndFolderNames) {
    const struct {
        const char* name;
        bool ogg;
    } names[] = {{"a.ogg", true}, {"A.OGG", true},      {"b.Oga", true},  {".ogg", false},
                 {"ogg", false},  {"a.ogg.txt", false}, {"a.mp3", false}, {"a.og", false}};
    // Only the .ogg and .oga endings count, in any letter case; a bare ".ogg" has no name before
    // the dot, and "a.ogg.txt" ends in .txt.
    for (const auto& n : names)
        EXPECT_EQ(filelist::IsOggAudioName(n.name), n.ogg) << n.name;
    const std::pair<const char*, const char*> folders[] = {{"/music/Albums", "Albums"},
                                                           {"/music/Albums//", "Albums"},
                                                           {"/", ""},
                                                           {"Albums", "Albums"}};
    // The own name is the last part once trailing slashes are dropped; the root alone has none,
    // and a name without slashes is its own.
    for (const auto& [folder, own] : folders)
        EXPECT_EQ(filelist::FolderOwnName(folder), own) << folder;
}

} // namespace
} // namespace tavora::testing
