/*
 * Tests the stored list layout: column records and sort keys are encoded as little-endian 32-bit
 * pairs, decoded with checks that reject or trim damaged values, and written to the profile when
 * the window closes. The record tests call the encode and decode functions directly. The two
 * window tests use the fixture either to close and reopen the window or to plant damaged values in
 * the profile before opening it, and then read the layout back from the list control.
 */
#include "tests/mainwindow/MainWindowTestSupport.h"

#include "controls/ReportCtrl.h"
#include "filelist/FileColumns.h"
#include "filelist/gui/ListLayoutStore.h"
#include "platform/Profile.h"

namespace tavora::testing {
namespace {

using controls::SortKey;
using filelist::ColumnRecord;

// Lays out each int as four bytes, lowest first: 300 gives 44, 1, 0, 0 and -5 gives 251, 255, 255,
// 255, the form the encoders are expected to write.
std::vector<uint8_t> Bytes(std::initializer_list<int32_t> ints) {
    std::vector<uint8_t> out;
    for (int32_t v : ints)
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> shift));
    return out;
}

TEST(ListLayoutRecords, ColumnRecordsAreLittleEndianPairsInColumnOrder) {
    const std::vector<ColumnRecord> records = {{1, 150}, {1, 300}, {0, 65}};
    const auto bytes = filelist::EncodeColumnRecords(records);
    EXPECT_EQ(bytes, Bytes({1, 150, 1, 300, 0, 65}));
    // Decoding with a column count of 3 gives the same three records back.
    EXPECT_EQ(filelist::DecodeColumnRecords(bytes, 3), records);
    EXPECT_EQ(filelist::EncodeSortKeys({{3, 0}, {0, 1}}), Bytes({3, 0, 0, 1}));
}

TEST(ListLayoutRecords, DamagedColumnValuesAreIgnoredWhole) {
    const struct {
        const char* what;
        std::vector<uint8_t> value;
    } cases[] = {
        {"empty", {}},
        {"seven records", Bytes({1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10})},
        {"a partial record",
         [] {
             auto v = Bytes({1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10});
             v.push_back(0);
             return v;
         }()},
        {"negative width", Bytes({1, 10, 1, -5, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10})},
        {"huge width", Bytes({1, 10, 1, 10, 1, 10, 1, 1 << 20, 1, 10, 1, 10, 1, 10, 1, 10})},
    };
    // Each value is rejected as a whole for eight columns: no bytes, seven records instead of
    // eight, eight records plus a stray byte, a width below zero, or a width of 1 << 20.
    for (const auto& c : cases)
        EXPECT_FALSE(filelist::DecodeColumnRecords(c.value, 8)) << c.what;
    // Name and Path cannot be hidden by the user: stored as hidden, they stay shown.
    const auto hiddenName = filelist::DecodeColumnRecords(
        Bytes({0, 10, 0, 20, 0, 30, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}), 8);
    ASSERT_TRUE(hiddenName);
    // Records 0 and 1 are forced shown with their stored widths kept, while record 2 stays hidden
    // as stored.
    EXPECT_EQ((*hiddenName)[0], (ColumnRecord{1, 10}));
    EXPECT_EQ((*hiddenName)[1], (ColumnRecord{1, 20}));
    EXPECT_EQ((*hiddenName)[2], (ColumnRecord{0, 30}));
}

TEST(ListLayoutRecords, SortKeysAreUsedAsFarAsTheyAreValid) {
    const struct {
        const char* what;
        std::vector<uint8_t> value;
        std::vector<SortKey> keys;
    } cases[] = {
        {"two keys", Bytes({3, 0, 0, 1}), {{3, 0}, {0, 1}}},
        {"ascending is any non-zero", Bytes({5, 7}), {{5, 1}}},
        {"trailing part ignored",
         [] {
             auto v = Bytes({6, 1});
             v.insert(v.end(), {1, 0, 0});
             return v;
         }(),
         {{6, 1}}},
        {"no complete record", {1, 2, 3}, {}},
        {"columns outside the list dropped", Bytes({8, 1, -1, 0, 2, 1}), {{2, 1}}},
        {"a column only once", Bytes({4, 1, 4, 0, 1, 0}), {{4, 1}, {1, 0}}},
        {"at most six",
         Bytes({0, 1, 1, 1, 2, 1, 3, 1, 4, 1, 5, 1, 6, 1}),
         {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}},
    };
    // Keys are read up to the last whole 8-byte pair, a non-zero direction becomes 1, columns
    // outside 0 to 7 and repeats of a column are dropped, and at most six keys are kept.
    for (const auto& c : cases)
        EXPECT_EQ(filelist::DecodeSortKeys(c.value, 8), c.keys) << c.what;
}

TEST_F(MainWindowFixture, RestartRestoresHiddenColumnsWidthsAndSortKeys) {
    {
        filelist::CQUIVDlg& w = Open();
        controls::CReportCtrl& list = *w.List();
        list.SetColumnWidth(filelist::COL_FREQUENCY, 111);
        list.SetColumnVisible(filelist::COL_FREQUENCY, false);
        list.SetColumnWidth(filelist::COL_PATH, 300);
        list.SetColumnOrder({2, 0, 1, 3, 4, 5, 6, 7}); // not kept
        list.SetSortKeys({{filelist::COL_SIZE, 0}});
        w.close();
        // Closing calls the exit hook with 1 instead of ending the process, and by then the layout
        // has been written.
        ASSERT_EQ(exitCodes_, std::vector<int>{1});
    }
    // The first window is destroyed before the second opens, so the second reads only what the
    // first stored.
    window_.reset();
    filelist::CQUIVDlg& w = Open();
    controls::CReportCtrl& list = *w.List();
    EXPECT_FALSE(list.IsColumnShown(filelist::COL_FREQUENCY));
    EXPECT_EQ(list.GetColumnWidth(filelist::COL_PATH), 300);
    EXPECT_EQ(list.SortKeys(), (std::vector<SortKey>{{filelist::COL_SIZE, 0}}));
    const std::vector<int> order = list.GetColumnOrder();
    std::vector<int> shownOrder;
    for (int c : order)
        if (list.IsColumnShown(c))
            shownOrder.push_back(c);
    // The order is back to 0 to 7 with column 6 hidden, since the reordering above is not stored.
    EXPECT_EQ(shownOrder, (std::vector<int>{0, 1, 2, 3, 4, 5, 7}));
    list.SetColumnVisible(filelist::COL_FREQUENCY, true);
    // A hidden column keeps its last width, so showing it again gives 111.
    EXPECT_EQ(list.GetColumnWidth(filelist::COL_FREQUENCY), 111);
    // The first sort after a load applies the restored keys, with the down arrow.
    AddFiles(MakeOggCopies(2));
    list.SortRows(0, list.CountItems(controls::ITEM_ANY) - 1, true);
    Settle();
    EXPECT_EQ(list.GetHeaderItemImage(filelist::COL_SIZE), 2);
    EXPECT_EQ(list.GetHeaderItemImage(filelist::COL_NAME), 0);
}

TEST_F(MainWindowFixture, DamagedStoredLayoutGivesTheDefaults) {
    // Five bytes cannot hold eight whole records, and column 42 lies outside the eight columns, so
    // no sort key is valid.
    platform::ProfileWriteBinary("FileList", "Column", {1, 2, 3, 4, 5});
    platform::ProfileWriteBinary("FileList", "SortEx", Bytes({42, 1}));
    filelist::CQUIVDlg& w = Open(false);
    controls::CReportCtrl& list = *w.List();
    ASSERT_EQ(list.GetColumnCount(), 8);
    for (int c = 0; c < 8; ++c) {
        EXPECT_TRUE(list.IsColumnShown(c));
        EXPECT_GE(list.GetColumnWidth(c), filelist::kFileColumns[c].defaultWidth);
    }
    // With no valid key the list falls back to column 0 with direction 1.
    EXPECT_EQ(list.SortKeys(), (std::vector<SortKey>{{0, 1}}));
}

} // namespace
} // namespace tavora::testing
