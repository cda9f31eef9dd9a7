// Start-up without a window: the command line's paths and the message a
// second start sends the running instance.
#include "app/HandoverMessage.h"
#include "app/StartPaths.h"
#include "tests/support/OggFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace tavora::testing {
namespace {

using app::DecodeHandoverAnswer;
using app::DecodeHandoverRequest;
using app::DecodeStatus;
using app::EncodeHandoverAnswer;
using app::EncodeHandoverRequest;
using app::HandoverAnswer;

// From /home/u/Music, "." components and doubled slashes go, as does a trailing slash. Leading
// ".." components remove working-folder components and stop at the root: four of them against
// three components give /e.ogg. Non-UTF-8 bytes such as 0xE9 pass through unchanged.
TEST(StartPathsTest, ArgumentsBecomeAbsoluteAgainstTheWorkingFolderByteForByte) {
    struct Case {
        const char* arg;
        const char* expected;
    };
    const Case cases[] = {
        {"a.ogg", "/home/u/Music/a.ogg"},
        {"./Album/./b.ogg", "/home/u/Music/Album/b.ogg"},
        {"Album//c.ogg", "/home/u/Music/Album/c.ogg"},
        {"Album/", "/home/u/Music/Album"},
        {".", "/home/u/Music"},
        {"../Other/d.ogg", "/home/u/Other/d.ogg"},
        {"../../../../e.ogg", "/e.ogg"},
        // After a component of the argument, ".." stays: that component may be a link.
        {"Link/../f.ogg", "/home/u/Music/Link/../f.ogg"},
        {"/abs//./g.ogg", "/abs/g.ogg"},
        {"Caf\xE9.ogg", "/home/u/Music/Caf\xE9.ogg"},
        {"-dash.ogg", "/home/u/Music/-dash.ogg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::AbsolutePath(c.arg, "/home/u/Music"), c.expected) << c.arg;
}

TEST(StartPathsTest, MissingArgumentsAreSaidAndLeftOutTheRestKept) {
    TempFolder folder;
    ASSERT_TRUE(WriteOgg(folder / "Caf\xE9.ogg", {}));
    ASSERT_TRUE(std::filesystem::create_directory(folder / "Album"));
    // The working folder is saved so it can be restored before any ASSERT could return early.
    const std::string before = app::WorkingFolder().value();
    ASSERT_EQ(::chdir(folder.Path().c_str()), 0);
    // Read back through WorkingFolder rather than taken from folder.Path(), so the expected paths
    // use the same form CollectStartPaths builds on.
    const std::string here = app::WorkingFolder().value();
    char prog[] = "tavora", a[] = "Caf\xE9.ogg", b[] = "missing.ogg", c[] = "Album", d[] = "";
    char* argv[] = {prog, a, b, c, d, nullptr};
    // argc is 5 because it counts the program name. The empty string d is a real argument.
    const app::StartPaths start = app::CollectStartPaths(5, argv);
    ASSERT_EQ(::chdir(before.c_str()), 0);

    // The missing file and the empty argument are left out, and the two good paths keep their
    // order.
    EXPECT_EQ(start.paths, (std::vector<std::string>{here + "/Caf\xE9.ogg", here + "/Album"}));
    ASSERT_EQ(start.errors.size(), 2u);
    // One error for each rejected argument, in argument order.
    EXPECT_EQ(start.errors[0], "\"missing.ogg\": No such file or directory");
    EXPECT_EQ(start.errors[1], "an empty argument names no file or folder");
}

std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

TEST(HandoverMessageTest, RequestsAndAnswersRoundTripAlsoWhenTheyArriveInPieces) {
    // The empty list, one path, and a path of 4095 bytes (a slash plus 4094 'x'), all of which
    // must encode.
    const std::vector<std::vector<std::string>> lists = {
        {},
        {"/a.ogg"},
        {"/home/u/Caf\xE9.ogg", "/home/u/Album", std::string("/") + std::string(4094, 'x')},
    };
    for (const auto& paths : lists) {
        std::vector<uint8_t> message;
        ASSERT_TRUE(EncodeHandoverRequest(paths, message));
        // Pre-filled, so the final comparison shows that a complete decode replaces the vector's
        // contents.
        std::vector<std::string> decoded = {"left over"};
        // Every prefix is incomplete, never malformed.
        for (size_t n = 0; n < message.size(); ++n)
            ASSERT_EQ(DecodeHandoverRequest({message.begin(), message.begin() + n}, decoded),
                      DecodeStatus::NeedMore)
                << n;
        ASSERT_EQ(DecodeHandoverRequest(message, decoded), DecodeStatus::Complete);
        EXPECT_EQ(decoded, paths);
    }
    for (HandoverAnswer answer :
         {HandoverAnswer::Accepted, HandoverAnswer::Malformed, HandoverAnswer::Closing}) {
        HandoverAnswer decoded{};
        ASSERT_EQ(DecodeHandoverAnswer(EncodeHandoverAnswer(answer), decoded),
                  DecodeStatus::Complete);
        EXPECT_EQ(decoded, answer);
    }
}

TEST(HandoverMessageTest, PathsOutsideTheLimitsAreNotSent) {
    // A path of 4096 bytes is refused, while the 4095-byte one above is sent. 2100 paths of 4001
    // bytes come to 8,402,100 bytes, past 8 MiB.
    const std::vector<std::vector<std::string>> refused = {
        {"relative.ogg"},
        {""},
        {std::string("/a\0b.ogg", 8)},
        {std::string("/") + std::string(4095, 'x')},
        // 8 MiB in all: beyond any command line.
        std::vector<std::string>(2100, std::string("/") + std::string(4000, 'y')),
    };
    for (const auto& paths : refused) {
        // Pre-filled with one byte, so the check below shows that a refusal leaves the output
        // empty.
        std::vector<uint8_t> message = {1};
        EXPECT_FALSE(EncodeHandoverRequest(paths, message)) << paths.front().substr(0, 20);
        EXPECT_TRUE(message.empty());
    }
}

// Hand-made messages that are not ours or lie about their sizes: each is
// refused, none is read past its end or makes room for what it claims.
TEST(HandoverMessageTest, MalformedRequestsAreRefused) {
    // Header: the four magic bytes, a version byte, a kind byte (1 for a request and 2 for an
    // answer, going by the cases), then the body length as 32 bits, most significant byte first.
    const auto header = [](uint8_t version, uint8_t kind, uint32_t body) {
        std::vector<uint8_t> h = {'T', 'A', 'V', 'R', version, kind};
        for (int shift = 24; shift >= 0; shift -= 8)
            h.push_back(static_cast<uint8_t>(body >> shift));
        return h;
    };
    const auto join = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Request body: a 4-byte path count, then for each path a 4-byte length and its bytes. For
    // example, count 1, length 1, then '/' takes 9 bytes, so a declared body of 10 leaves one
    // stray byte.
    const Case cases[] = {
        {"the old text request", Bytes("forward\n")},
        {"another magic", Bytes("TAVX")},
        {"a later version", header(2, 1, 4)},
        {"an answer sent as a request", header(1, 2, 1)},
        {"a body too short for its count", header(1, 1, 3)},
        {"a body beyond the bound", header(1, 1, (8u << 20) + 1)},
        {"a count larger than the body allows", join(header(1, 1, 4), {0xFF, 0xFF, 0xFF, 0xFF})},
        {"a length past the body's end",
         join(header(1, 1, 12), {0, 0, 0, 1, 0, 0, 0, 9, '/', 'a', 'b', 'c'})},
        {"a relative path",
         join(header(1, 1, 13), {0, 0, 0, 1, 0, 0, 0, 5, 'a', '.', 'o', 'g', 'g'})},
        {"an empty path", join(header(1, 1, 13), {0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, '/'})},
        {"a zero byte in a path", join(header(1, 1, 11), {0, 0, 0, 1, 0, 0, 0, 3, '/', 0, 'a'})},
        {"bytes after the paths", join(header(1, 1, 10), {0, 0, 0, 1, 0, 0, 0, 1, '/', '/'})},
        {"bytes after the message", join(header(1, 1, 4), {0, 0, 0, 0, 'x'})},
    };
    for (const Case& c : cases) {
        // Pre-filled, so each case also shows that a refused message leaves the output empty.
        std::vector<std::string> paths = {"left over"};
        EXPECT_EQ(DecodeHandoverRequest(c.bytes, paths), DecodeStatus::Malformed) << c.what;
        EXPECT_TRUE(paths.empty()) << c.what;
    }
    HandoverAnswer answer{};
    // An answer body holds one byte. 7 is not an answer value, and a header declaring two bytes is
    // refused at once rather than waiting for more.
    EXPECT_EQ(DecodeHandoverAnswer(join(header(1, 2, 1), {7}), answer), DecodeStatus::Malformed);
    EXPECT_EQ(DecodeHandoverAnswer(header(1, 2, 2), answer), DecodeStatus::Malformed);
}

} // namespace
} // namespace tavora::testing
