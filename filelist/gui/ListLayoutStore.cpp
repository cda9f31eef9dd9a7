/*
 * Stores the file list's column layout and sort keys in the profile as runs of 8-byte records,
 * each holding two little-endian 32-bit integers. Columns are saved in order as (shown, width) and
 * sort keys as (column, ascending). Column decoding is all-or-nothing, so a bad value leaves the
 * caller with no layout. Sort key decoding drops bad records one by one and falls back to column 0
 * ascending.
 */
#include "filelist/gui/ListLayoutStore.h"

#include "controls/ReportCtrl.h"
#include "platform/Profile.h"

#include <algorithm>

namespace tavora::filelist {
namespace {

constexpr size_t kRecordBytes = 8;
constexpr int32_t kMaxColumnWidth = 32767;
constexpr size_t kAlwaysShownColumns = 2;

// Lowest byte first, so 300 (0x12C) is written as 2C 01 00 00. Negative values keep their
// two's-complement bits through the unsigned cast.
void PutInt(std::vector<uint8_t>& out, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

int32_t GetInt(const std::vector<uint8_t>& in, size_t at) {
    uint32_t v = 0;
    // Reads bytes at+3 down to at. The caller must ensure at+4 does not exceed the size.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | in[at + static_cast<size_t>(i)];
    return static_cast<int32_t>(v);
}

} // namespace

std::vector<uint8_t> EncodeColumnRecords(const std::vector<ColumnRecord>& records) {
    std::vector<uint8_t> out;
    out.reserve(records.size() * kRecordBytes);
    for (const ColumnRecord& r : records) {
        PutInt(out, r.shown);
        PutInt(out, r.width);
    }
    return out;
}

std::vector<uint8_t> EncodeSortKeys(const std::vector<controls::SortKey>& keys) {
    std::vector<uint8_t> out;
    out.reserve(keys.size() * kRecordBytes);
    for (const controls::SortKey& k : keys) {
        PutInt(out, k.column);
        PutInt(out, k.ascending);
    }
    return out;
}

std::optional<std::vector<ColumnRecord>> DecodeColumnRecords(const std::vector<uint8_t>& value,
                                                             int columnCount) {
    // There must be exactly one record per column: 5 columns need 40 bytes. Any other length, such
    // as a layout saved with a different column count, rejects the whole value.
    if (columnCount <= 0 || value.size() != static_cast<size_t>(columnCount) * kRecordBytes)
        return std::nullopt;
    std::vector<ColumnRecord> records;
    for (size_t at = 0; at < value.size(); at += kRecordBytes) {
        ColumnRecord r{GetInt(value, at), GetInt(value, at + 4)};
        // One negative or over-32767 width rejects every record, not just that column.
        if (r.width < 0 || r.width > kMaxColumnWidth)
            return std::nullopt;
        // Name and Path cannot be hidden from the header menu, so a stored hidden
        // one is damage: they stay shown.
        r.shown = r.shown != 0 || records.size() < kAlwaysShownColumns ? 1 : 0;
        records.push_back(r);
    }
    return records;
}

std::vector<controls::SortKey> DecodeSortKeys(const std::vector<uint8_t>& value, int columnCount) {
    std::vector<controls::SortKey> keys;
    // A trailing partial record shorter than 8 bytes is ignored.
    for (size_t at = 0; at + kRecordBytes <= value.size(); at += kRecordBytes) {
        // Any nonzero stored direction becomes 1, meaning ascending.
        const controls::SortKey key{GetInt(value, at), GetInt(value, at + 4) != 0 ? 1 : 0};
        if (key.column < 0 || key.column >= columnCount)
            continue;
        const bool seen = std::any_of(keys.begin(), keys.end(), [&](const controls::SortKey& k) {
            return k.column == key.column;
        });
        // A repeated column keeps its first key, and keys beyond kMaxSortKeys are dropped.
        if (!seen && keys.size() < controls::kMaxSortKeys)
            keys.push_back(key);
    }
    return keys;
}

void SaveListLayout(const controls::CReportCtrl& list) {
    std::vector<ColumnRecord> columns;
    for (int c = 0; c < list.GetColumnCount(); ++c) {
        const bool shown = list.IsColumnShown(c);
        columns.push_back(
            {shown ? 1 : 0, shown ? list.GetColumnWidth(c) : list.GetColumnState(c).savedWidth});
    }
    platform::ProfileWriteBinary(kFileListSection, kColumnEntry, EncodeColumnRecords(columns));
    platform::ProfileWriteBinary(kFileListSection, kSortEntry, EncodeSortKeys(list.SortKeys()));
}

std::optional<std::vector<ColumnRecord>> LoadColumnLayout(int columnCount) {
    std::vector<uint8_t> value;
    if (!platform::ProfileGetBinary(kFileListSection, kColumnEntry, value))
        return std::nullopt;
    // nullopt both when the entry is missing and when its contents fail to decode.
    return DecodeColumnRecords(value, columnCount);
}

void LoadSortKeys(controls::CReportCtrl& list) {
    std::vector<uint8_t> value;
    std::vector<controls::SortKey> keys;
    if (platform::ProfileGetBinary(kFileListSection, kSortEntry, value))
        keys = DecodeSortKeys(value, list.GetColumnCount());
    // No stored entry, or no valid key in it, sorts by column 0 ascending.
    if (keys.empty())
        keys.push_back({0, 1});
    list.SetSortKeys(std::move(keys));
}

} // namespace tavora::filelist
