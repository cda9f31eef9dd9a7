#pragma once

#include "controls/SortKey.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tavora::controls {
class CReportCtrl;
}

namespace tavora::filelist {

// The file list's look from one run to the next, kept in the profile section
// "FileList": "Column" holds one 8-byte record per column in column-index order
// (shown, width; 32-bit little-endian), "SortEx" one 8-byte record per sort key
// (column, ascending), primary key first. Rows, selection, display order and
// scroll position are not kept.
inline constexpr const char* kFileListSection = "FileList";
inline constexpr const char* kColumnEntry = "Column";
inline constexpr const char* kSortEntry = "SortEx";

struct ColumnRecord {
    int32_t shown = 1;
    int32_t width = 0;
    friend bool operator==(const ColumnRecord&, const ColumnRecord&) = default;
};

std::vector<uint8_t> EncodeColumnRecords(const std::vector<ColumnRecord>& records);
std::vector<uint8_t> EncodeSortKeys(const std::vector<controls::SortKey>& keys);

// The stored column records, or none when the value cannot be used: absent,
// fewer or more than columnCount whole records, or a width outside 0..32767 (a
// damaged value must not give the list a column nobody can see or reach).
std::optional<std::vector<ColumnRecord>> DecodeColumnRecords(const std::vector<uint8_t>& value,
                                                             int columnCount);
// The stored sort keys as far as they are valid: whole records whose column is
// one of the list's, each column once, at most six. A trailing part shorter
// than a record is ignored. Empty when nothing valid remains.
std::vector<controls::SortKey> DecodeSortKeys(const std::vector<uint8_t>& value, int columnCount);

// Writes "Column", then "SortEx". Failures are not reported.
void SaveListLayout(const controls::CReportCtrl& list);
// The stored column records for columnCount columns, or none (defaults apply).
std::optional<std::vector<ColumnRecord>> LoadColumnLayout(int columnCount);
// Fills the list's sort keys from "SortEx"; without usable keys, the single key
// column 0 ascending.
void LoadSortKeys(controls::CReportCtrl& list);

} // namespace tavora::filelist
