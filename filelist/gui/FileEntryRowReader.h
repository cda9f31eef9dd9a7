#pragma once

#include "controls/ReportRowReader.h"

namespace tavora::filelist {

// How the file list reads the FileEntry behind each row: the unusable flag for
// the row bands, and Size(MB), Frequency and Channel sorted as numbers (size,
// sample rate, channel count) rather than by their texts.
class FileEntryRowReader final : public controls::ReportRowReader {
public:
    bool IsUnusable(const void* data) const override;
    bool IsNumericColumn(int column) const override;
    double SortNumber(const void* data, int column) const override;
};

} // namespace tavora::filelist
