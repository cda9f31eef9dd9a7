#pragma once

#include "filelist/FileTotals.h"
#include "filelist/FolderWalk.h"
#include "filelist/MemoryFileTable.h"

#include <string>
#include <vector>

namespace tavora::filelist {

class FileRowSink;

// Rows the loading worker filled and probed off the list, waiting to enter it.
struct LoadBatch {
    MemoryFileTable rows;
    std::vector<std::string> paths;  // full path of each row
    std::vector<FileTotals> amounts; // what each row adds to the totals
    std::string readingPath;         // the file the worker reads next, or empty

    int Size() const { return rows.RowCount(); }
    bool Empty() const { return rows.RowCount() == 0; }
    // Moves every row of other to the end of this batch.
    void Append(LoadBatch& other);
};

// Adds the file to the batch: its row is filled and probed as the list's own
// rows are, and remembers the file's relative folder. False when the file is
// not there (nothing is added).
bool StageFile(LoadBatch& batch, const WalkedFile& file);

// Puts row i of the batch into sink as a new row and adds its amounts to
// totals. Returns the new row, or -1 when the sink refused one.
int ReplayRow(const LoadBatch& batch, int i, FileRowSink& sink, FileTotals& totals);

} // namespace tavora::filelist
