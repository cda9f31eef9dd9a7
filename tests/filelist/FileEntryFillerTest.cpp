/*
 * Drives AddFileEntry, which fills one table row and updates FileTotals, against a
 * MemoryFileTable, so every cell, colour and FileEntry field can be read without a window. Real
 * Ogg files are generated in a scratch folder, then copied, cut, patched or replaced with other
 * bytes to reach each unusable reason. Subclasses local to a test override SetCellText,
 * FileIconIndex or InsertRow to record the order of writes, count icon lookups or refuse a row.
 * Totals are shared across cases where their sums are checked.
 */
#include "filelist/FileEntryFiller.h"
#include "filelist/AudioTypeTable.h"
#include "filelist/MemoryFileTable.h"
#include "filelist/VorbisProbe.h"
#include "settings/AudioType.h"
#include "tests/support/OggFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavora;
using namespace tavora::filelist;
namespace fx = tavora::testing;
using fx::OggSpec;
using fx::TempFolder;

namespace {

// Each call starts with an icon cache of -1, so the icon is looked up again every time. The icon
// test passes its own cache instead.
AddedRow AddPath(MemoryFileTable& table, FileTotals& totals, const std::string& path) {
    int iconCache = -1;
    return AddFileEntry(table, totals, FoundFileFromPath(path), iconCache);
}

// Expected Size cell: bytes divided by 1048576, so MiB, passed through the same formatter as the
// cell.
std::string Size2(uint64_t bytes) {
    return FormatSizeCell(static_cast<double>(bytes) / 1048576.0);
}

uint64_t FileBytes(const std::string& path) {
    return std::filesystem::file_size(path);
}

} // namespace

TEST(FileEntryFiller, FillsEveryCellOfAVorbisFile) {
    // Each OggSpec is rate, channels and seconds. short.ogg at 0.4 s shows an empty duration, and
    // the Type cell is the uppercased extension, so "Upper Case.Ogg" shows OGG.
    const struct {
        const char* name;
        OggSpec spec;
        const char* duration;
        const char* frequency;
        const char* channel;
    } cases[] = {
        {"mono.ogg", {44100, 1, 2.5}, "00:00:02", "44100 Hz", "1 (Mono)"},
        {"stereo.ogg", {44100, 2, 3.0}, "00:00:03", "44100 Hz", "2 (Stereo)"},
        {"six.ogg", {44100, 6, 1.2}, "00:00:01", "44100 Hz", "6"},
        {"high.ogg", {48000, 2, 2.0}, "00:00:02", "48000 Hz", "2 (Stereo)"},
        {"short.ogg", {22050, 2, 0.4}, "", "22050 Hz", "2 (Stereo)"}, // below a second
        {"Upper Case.Ogg", {32000, 1, 1.0}, "00:00:01", "32000 Hz", "1 (Mono)"},
        {"Ünïcødé sóng.ogg", {16000, 2, 1.5}, "00:00:01", "16000 Hz", "2 (Stereo)"},
        {"registered.oga", {44100, 2, 1.0}, "00:00:01", "44100 Hz", "2 (Stereo)"},
    };
    TempFolder dir;
    MemoryFileTable table;
    FileTotals totals;
    // One table and one totals object serve all cases, so rows build up and the final totals cover
    // all eight files.
    double expectedDuration = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        ASSERT_TRUE(fx::WriteOgg(path, c.spec));
        const AddedRow added = AddPath(table, totals, path);
        ASSERT_GE(added.row, 0);
        EXPECT_TRUE(added.outcome.Usable());

        const auto& row = table.At(added.row);
        EXPECT_EQ(row.cells[COL_NAME], c.name);
        EXPECT_EQ(row.cells[COL_PATH], dir.Path() + "/");
        EXPECT_EQ(row.cells[COL_TYPE], UpperExtension(c.name));
        // A usable file leaves the Type cell in the default colour.
        EXPECT_FALSE(row.colours[COL_TYPE].has_value());
        EXPECT_EQ(row.cells[COL_SIZE], Size2(FileBytes(path)));
        EXPECT_FALSE(row.cells[COL_MODIFIED].empty());
        EXPECT_EQ(row.cells[COL_DURATION], c.duration);
        EXPECT_EQ(row.cells[COL_FREQUENCY], c.frequency);
        EXPECT_EQ(row.cells[COL_CHANNEL], c.channel);

        const FileEntry& e = *row.entry;
        const uint64_t frames = fx::FramesOf(c.spec);
        EXPECT_EQ(e.unusable, 0);
        EXPECT_EQ(e.type, AUDIO_OGG_VORBIS);
        EXPECT_EQ(e.sampleRate, c.spec.rate);
        EXPECT_EQ(e.channels, static_cast<uint32_t>(c.spec.channels));
        // totalSamples counts the samples of every channel, so frames times channels. duration is
        // frames over rate: the exact length, not the truncated cell.
        EXPECT_EQ(e.totalSamples, frames * c.spec.channels);
        EXPECT_DOUBLE_EQ(e.duration, static_cast<double>(frames) / c.spec.rate);
        EXPECT_DOUBLE_EQ(e.size, FileBytes(path) / 1048576.0);
        expectedDuration += e.duration;
    }
    EXPECT_EQ(totals.fileCount, table.RowCount());
    EXPECT_NEAR(totals.totalDuration, expectedDuration, 1e-9);
}

TEST(FileEntryFiller, ChainedStreamCountsEveryLink) {
    TempFolder dir;
    const std::string path = dir / "chain.ogg";
    ASSERT_TRUE(fx::WriteChainedOgg(path, {{44100, 2, 1.0}, {44100, 2, 2.0}}));
    FileEntry entry;
    ASSERT_EQ(ProbeVorbis(path, entry), VorbisProbeResult::Ok);
    // The first link is 44100 frames (1 s) and the second 88200 frames (2 s), both stereo: (44100
    // + 88200) × 2 samples and 1 + 2 = 3 s.
    EXPECT_EQ(entry.totalSamples, (44100u + 88200u) * 2);
    EXPECT_DOUBLE_EQ(entry.duration, 3.0);
}

TEST(FileEntryFiller, UnusableFilesShowUnknownInRedAndNoAudioCells) {
    TempFolder dir;
    OggSpec tone{44100, 2, 2.0};
    const std::string valid = dir / "valid.ogg";
    ASSERT_TRUE(fx::WriteOgg(valid, tone));
    std::vector<uint8_t> noise(5000);
    // A fixed seed gives the same noise bytes on every run.
    std::mt19937 random(7);
    for (auto& b : noise)
        b = static_cast<uint8_t>(random());
    // A directory with an .ogg name must come out as CannotOpen, like a missing path.
    std::filesystem::create_directory(dir / "folder.ogg");

    // Header pages of a Vorbis file come first; 200 bytes end inside them.
    std::filesystem::copy_file(valid, dir / "cut.ogg");
    ASSERT_TRUE(fx::TruncateTo(dir / "cut.ogg", 200));
    // Valid Vorbis content under other names: the type comes from the extension, so valid.wav and
    // noext are refused as UnknownType.
    std::filesystem::copy_file(valid, dir / "valid.wav");
    std::filesystem::copy_file(valid, dir / "noext");
    ASSERT_TRUE(fx::WriteBytes(dir / "empty.ogg", {}));
    ASSERT_TRUE(fx::WriteText(dir / "text.ogg", "This is not audio at all.\n"));
    ASSERT_TRUE(fx::WriteBytes(dir / "noise.ogg", noise));
    // song.mp3 has a known extension that is not Ogg, so it is refused as NotOggType rather than
    // probed as noise.
    ASSERT_TRUE(fx::WriteBytes(dir / "song.mp3", noise));
    // A chained file whose second link has damaged headers fails to open
    // inside the library; that failed open must leave nothing behind.
    OggSpec link{44100, 2, 0.5};
    ASSERT_TRUE(fx::WriteChainedOgg(dir / "damaged chain.ogg", {link, link, link}));
    ASSERT_TRUE(fx::DamageLinkHeaders(dir / "damaged chain.ogg", 1));
    std::filesystem::copy_file(valid, dir / "two hz.ogg");
    // The rate field is rewritten in the header, once far below and once far above the accepted
    // range.
    ASSERT_TRUE(fx::PatchOggRate(dir / "two hz.ogg", 2));
    std::filesystem::copy_file(valid, dir / "huge rate.ogg");
    ASSERT_TRUE(fx::PatchOggRate(dir / "huge rate.ogg", 4294967295u));

    const struct {
        const char* name;
        UnusableReason reason;
        const char* typeBeforeProbe; // what the Type cell said before "Unknown"
    } cases[] = {
        {"missing.ogg", UnusableReason::CannotOpen, "OGG"},
        {"folder.ogg", UnusableReason::CannotOpen, "OGG"},
        {"empty.ogg", UnusableReason::Empty, "OGG"},
        {"text.ogg", UnusableReason::NotVorbis, "OGG"},
        {"noise.ogg", UnusableReason::NotVorbis, "OGG"},
        {"cut.ogg", UnusableReason::NotVorbis, "OGG"},
        {"valid.wav", UnusableReason::UnknownType, "WAV"},
        {"noext", UnusableReason::UnknownType, "NOEXT"},
        {"song.mp3", UnusableReason::NotOggType, "MP3"},
        {"damaged chain.ogg", UnusableReason::NotVorbis, "OGG"},
        {"two hz.ogg", UnusableReason::RateRefused, "OGG"},
        {"huge rate.ogg", UnusableReason::RateRefused, "OGG"},
    };

    // Records the Type cell's texts in order, to see the extension come first.
    struct TypeHistory : MemoryFileTable {
        std::vector<std::string> types;
        // Only writes to the Type column are recorded, and each call still reaches the base table
        // so the row is filled as usual.
        void SetCellText(int row, int column, const std::string& text) override {
            if (column == COL_TYPE)
                types.push_back(text);
            MemoryFileTable::SetCellText(row, column, text);
        }
    };
    // The totals span all cases while each case gets its own table, so every file lands in row 0.
    FileTotals totals;
    double expectedSize = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TypeHistory table;
        const std::string path = dir / c.name;
        const AddedRow added = AddPath(table, totals, path);
        ASSERT_EQ(added.row, 0);
        EXPECT_EQ(added.outcome.reason, c.reason);
        EXPECT_FALSE(UnusableReasonText(added.outcome).empty());

        const auto& row = table.At(0);
        EXPECT_EQ(row.entry->unusable, 1);
        // Every unusable file first shows its extension in the Type cell, which is then
        // overwritten with Unknown in red.
        EXPECT_EQ(table.types, (std::vector<std::string>{c.typeBeforeProbe, "Unknown"}));
        EXPECT_EQ(row.colours[COL_TYPE], (CellColour{255, 0, 0}));
        EXPECT_EQ(row.cells[COL_NAME], c.name);
        EXPECT_EQ(row.cells[COL_DURATION], "");
        EXPECT_EQ(row.cells[COL_FREQUENCY], "");
        EXPECT_EQ(row.cells[COL_CHANNEL], "");
        expectedSize += row.entry->size;
    }
    // Counted in the file count and the size, never in the duration.
    EXPECT_EQ(totals.fileCount, static_cast<int>(std::size(cases)));
    EXPECT_DOUBLE_EQ(totals.totalSize, expectedSize);
    // Several of these files have bytes, so a zero total would mean unusable files were left out
    // of the size.
    EXPECT_GT(totals.totalSize, 0.0);
    EXPECT_EQ(totals.totalDuration, 0.0);
}

TEST(FileEntryFiller, RatesOutsideTheConvertibleRangeAreRefusedWithTheirReason) {
    TempFolder dir;
    const std::string path = dir / "rate.ogg";
    // The bounds themselves are accepted and one past either side is refused, so the range
    // includes both ends.
    const struct {
        uint32_t rate;
        bool usable;
    } cases[] = {{kLowestSourceRate - 1, false},
                 {kLowestSourceRate, true},
                 {kHighestSourceRate, true},
                 {kHighestSourceRate + 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        // The file is written anew for each case because PatchOggRate edits it in place.
        ASSERT_TRUE(fx::WriteOgg(path, {44100, 2, 0.5}));
        ASSERT_TRUE(fx::PatchOggRate(path, c.rate));
        MemoryFileTable table;
        FileTotals totals;
        const AddedRow added = AddPath(table, totals, path);
        EXPECT_EQ(added.outcome.Usable(), c.usable);
        // The header's rate is stored in the entry even when it is refused.
        EXPECT_EQ(table.At(0).entry->sampleRate, c.rate);
        if (!c.usable) {
            EXPECT_EQ(UnusableReasonText(added.outcome), "its header states a sampling rate of " +
                                                             std::to_string(c.rate) +
                                                             " Hz, outside 4000 to 384000 Hz");
            EXPECT_EQ(totals.totalDuration, 0.0);
        }
    }
}

// Opening a pipe for reading waits for a writer, and a device never ends:
// only a regular file is probed, so adding one never holds up the loader.
TEST(FileEntryFiller, APipeIsUnusableAndNeverWaitedFor) {
    using namespace std::chrono_literals;
    TempFolder dir;
    const std::string path = dir / "pipe.ogg";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    MemoryFileTable table;
    FileTotals totals;
    // The add runs on another thread, so a probe that blocks in open cannot hang the test itself.
    auto added = std::async(std::launch::async, [&] { return AddPath(table, totals, path); });
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    bool waited = false;
    // Polls every 10 ms. Past the 2 s deadline, each pass opens the pipe for writing and closes it
    // to release a blocked reader, and records that the probe waited.
    while (added.wait_for(10ms) != std::future_status::ready) {
        if (std::chrono::steady_clock::now() < deadline)
            continue;
        // A writer that comes and goes lets a waiting open and read end.
        waited = true;
        if (const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0)
            ::close(fd);
    }
    EXPECT_FALSE(waited) << "the probe waited for a writer";
    const AddedRow row = added.get();
    // NotAFile, rather than CannotOpen or NotVorbis, shows the pipe was refused without being
    // read.
    EXPECT_EQ(row.outcome.reason, UnusableReason::NotAFile);
    EXPECT_EQ(UnusableReasonText(row.outcome), "not a regular file");
    EXPECT_EQ(table.At(0).entry->unusable, 1);
    EXPECT_EQ(table.Cell(0, COL_TYPE), "Unknown");
}

TEST(FileEntryFiller, EmptyFileShowsZeroSize) {
    TempFolder dir;
    ASSERT_TRUE(fx::WriteBytes(dir / "zero.ogg", {}));
    MemoryFileTable table;
    FileTotals totals;
    AddPath(table, totals, dir / "zero.ogg");
    // Zero bytes still fill the Size cell with 0.00 rather than leaving it empty.
    EXPECT_EQ(table.Cell(0, COL_SIZE), "0.00");
}

TEST(FileEntryFiller, FileCutInsideTheAudioKeepsWhatIsLeft) {
    TempFolder dir;
    const std::string path = dir / "half.ogg";
    ASSERT_TRUE(fx::WriteOgg(path, {44100, 2, 10.0}));
    // Keeps three quarters of the bytes, so the headers survive and the file stays usable with
    // part of its audio.
    ASSERT_TRUE(fx::TruncateTo(path, FileBytes(path) * 3 / 4));
    MemoryFileTable table;
    FileTotals totals;
    const AddedRow added = AddPath(table, totals, path);
    ASSERT_TRUE(added.outcome.Usable());
    const FileEntry& e = *table.At(0).entry;
    // Fewer than the full 10 × 44100 × 2 = 882000 samples, and an even count, since stereo samples
    // come two per frame.
    EXPECT_GT(e.totalSamples, 0u);
    EXPECT_LT(e.totalSamples, 10u * 44100 * 2);
    EXPECT_EQ(e.totalSamples % 2, 0u);
}

TEST(FileEntryFiller, TotalsFollowAddsAndRemovals) {
    TempFolder dir;
    ASSERT_TRUE(fx::WriteOgg(dir / "a.ogg", {44100, 2, 1.0}));
    ASSERT_TRUE(fx::WriteOgg(dir / "b.ogg", {22050, 1, 2.0}));
    ASSERT_TRUE(fx::WriteText(dir / "c.ogg", "not vorbis"));
    MemoryFileTable table;
    FileTotals totals;
    for (const char* name : {"a.ogg", "b.ogg", "c.ogg"})
        AddPath(table, totals, dir / name);
    EXPECT_EQ(totals.fileCount, 3);
    // a.ogg (1 s) plus b.ogg (2 s). c.ogg is unusable and adds nothing to the duration.
    EXPECT_DOUBLE_EQ(totals.totalDuration, 3.0);

    // Rows keep insertion order here, so row 1 is b.ogg, and removing it takes away one file and 2
    // s.
    totals.RemoveEntry(*table.At(1).entry);
    EXPECT_EQ(totals.fileCount, 2);
    EXPECT_DOUBLE_EQ(totals.totalDuration, 1.0);
    totals.RemoveEntry(*table.At(2).entry);
    totals.RemoveEntry(*table.At(0).entry);
    EXPECT_EQ(totals.fileCount, 0);
    // Removal subtracts doubles, so the sums return to zero only within a small tolerance.
    EXPECT_NEAR(totals.totalSize, 0.0, 1e-12);
    EXPECT_NEAR(totals.totalDuration, 0.0, 1e-12);
}

TEST(FileEntryFiller, IconIsLookedUpOncePerPath) {
    struct IconTable : MemoryFileTable {
        int lookups = 0;
        // Returns 40 on the first call and counts each call, so a second lookup would show as
        // image 41 and a count of 2.
        int FileIconIndex(const std::string&) override { return 40 + lookups++; }
    };
    TempFolder dir;
    ASSERT_TRUE(fx::WriteOgg(dir / "a.ogg", {44100, 1, 0.5}));
    IconTable table;
    FileTotals totals;
    int cache = -1;
    AddFileEntry(table, totals, FoundFileFromPath(dir / "a.ogg"), cache);
    EXPECT_EQ(cache, 40);
    // The cache already holds 40, so the table is not asked again.
    AddFileEntry(table, totals, FoundFileFromPath(dir / "a.ogg"), cache); // cache kept
    EXPECT_EQ(table.lookups, 1);
    EXPECT_EQ(table.At(0).image, 40);
    EXPECT_EQ(table.At(1).image, 40);
}

TEST(FileEntryFiller, RefusedRowChangesNothing) {
    struct FullTable : MemoryFileTable {
        // This table refuses every row. AddFileEntry then returns -1 and must leave the totals
        // untouched.
        int InsertRow() override { return -1; }
    };
    TempFolder dir;
    ASSERT_TRUE(fx::WriteOgg(dir / "a.ogg", {44100, 1, 0.5}));
    FullTable table;
    FileTotals totals;
    const AddedRow added = AddPath(table, totals, dir / "a.ogg");
    EXPECT_EQ(added.row, -1);
    EXPECT_EQ(totals.fileCount, 0);
    EXPECT_EQ(totals.totalSize, 0.0);
}
