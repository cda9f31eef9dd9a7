/*
 * Reads the FileEntry behind a list row for the report control: the unusable flag, and numeric
 * sort keys for size, sample rate and channel count. Any other column gives 0.0.
 */
#include "filelist/gui/FileEntryRowReader.h"

#include "filelist/FileColumns.h"
#include "filelist/FileEntry.h"

namespace tavora::filelist {

bool FileEntryRowReader::IsUnusable(const void* data) const {
    return static_cast<const FileEntry*>(data)->unusable != 0;
}

bool FileEntryRowReader::IsNumericColumn(int column) const {
    return column == COL_SIZE || column == COL_FREQUENCY || column == COL_CHANNEL;
}

double FileEntryRowReader::SortNumber(const void* data, int column) const {
    const auto* entry = static_cast<const FileEntry*>(data);
    switch (column) {
    case COL_SIZE:
        return entry->size;
    case COL_FREQUENCY:
        return entry->sampleRate;
    case COL_CHANNEL:
        return entry->channels;
    default:
        return 0.0;
    }
}

} // namespace tavora::filelist
