/*
 * Holds files that are read and filled off the list, then moves them into it. StageFile fills a
 * row in the batch's own table and records the file's path and totals at the same index. Append
 * joins batches while keeping that index match. ReplayRow later copies row i into a new row of a
 * sink and adds its totals.
 */
#include "filelist/gui/LoadBatch.h"

#include "filelist/FileEntryFiller.h"

#include <sys/stat.h>

namespace tavora::filelist {

void LoadBatch::Append(LoadBatch& other) {
    rows.MoveRowsFrom(other.rows);
    // paths and amounts match rows index by index, so both are taken in the same order as the
    // rows, then cleared in other so it stays consistent too.
    paths.insert(paths.end(), other.paths.begin(), other.paths.end());
    amounts.insert(amounts.end(), other.amounts.begin(), other.amounts.end());
    other.paths.clear();
    other.amounts.clear();
}

bool StageFile(LoadBatch& batch, const WalkedFile& file) {
    // A file deleted between the dialog and the loop adds nothing.
    struct stat st {};
    if (::stat(file.path.c_str(), &st) != 0)
        return false;
    FileTotals amount;
    int iconCache = -1; // the icon is looked up when the row enters the list
    FoundFile found = FoundFileFromPath(file.path);
    found.relativeFolder = file.relativeFolder;
    if (AddFileEntry(batch.rows, amount, found, iconCache).row < 0)
        return false;
    // Path and amount are pushed only after the row exists, so index i in paths and amounts keeps
    // matching row i.
    batch.paths.push_back(file.path);
    batch.amounts.push_back(amount);
    return true;
}

int ReplayRow(const LoadBatch& batch, int i, FileRowSink& sink, FileTotals& totals) {
    const MemoryFileTable::Row& staged = batch.rows.At(i);
    const int row = sink.InsertRow();
    // On either -1 return the totals are left untouched, because amounts are added only once the
    // entry is in place.
    if (row < 0)
        return -1;
    FileEntry* entry = sink.Entry(row);
    if (!entry)
        return -1;
    *entry = *staged.entry;
    const FileTotals& amount = batch.amounts.at(static_cast<size_t>(i));
    totals.fileCount += amount.fileCount;
    totals.totalSize += amount.totalSize;
    totals.totalDuration += amount.totalDuration;

    for (int column = 0; column < kFileColumnCount; ++column) {
        const std::string& text = staged.cells[static_cast<size_t>(column)];
        // Empty cells are skipped, and colours below are set only for columns that have one, after
        // the image.
        if (!text.empty())
            sink.SetCellText(row, column, text);
    }
    sink.SetRowImage(row, sink.FileIconIndex(batch.paths.at(static_cast<size_t>(i))));
    for (int column = 0; column < kFileColumnCount; ++column) {
        if (const auto& colour = staged.colours[static_cast<size_t>(column)])
            sink.SetCellTextColour(row, column, *colour);
    }
    // Reported last, after the text, image and colours of the row are set.
    sink.EntryUpdated(row);
    return row;
}

} // namespace tavora::filelist
