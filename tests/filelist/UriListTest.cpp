// Reading a text/uri-list from a drop: local paths as bytes, the rest remote.
#include "filelist/UriList.h"

#include <gtest/gtest.h>

namespace tavora::filelist {
namespace {

TEST(UriList, LocalAddressesBecomeBytePathsAndTheRestCountsAsRemote) {
    const struct {
        std::string text;
        std::vector<std::string> local;
        int remote;
    } cases[] = {
        {"file:///music/a.ogg\r\nfile:///music/Album%20One\r\n",
         {"/music/a.ogg", "/music/Album One"},
         0},
        {"# comment\nfile:///m/Caf%E9.ogg\n\n", {"/m/Caf\xE9.ogg"}, 0},
        {"file://localhost/m/x.ogg\nFILE://LOCALHOST/m/y.ogg", {"/m/x.ogg", "/m/y.ogg"}, 0},
        {"file://thisbox/m/x.ogg\nfile://otherbox/m/y.ogg", {"/m/x.ogg"}, 1},
        {"https://example.org/a.ogg\nsftp://host/b.ogg\nfile:///ok.ogg", {"/ok.ogg"}, 2},
        // Broken escapes, a NUL, a relative path, a query: none names a file.
        {"file:///bad%G1\nfile:///cut%E\nfile:///nul%00x\nfile:relative.ogg\nfile:///a?b", {}, 5},
        {"", {}, 0},
    };
    for (const auto& c : cases) {
        const DroppedPaths dropped = ParseUriList(c.text, "thisbox");
        EXPECT_EQ(dropped.local, c.local) << c.text;
        EXPECT_EQ(dropped.remote, c.remote) << c.text;
    }
}

} // namespace
} // namespace tavora::filelist
