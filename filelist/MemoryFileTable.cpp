/*
 * Keeps each row in a vector, and each row owns its FileEntry through a unique_ptr. Entry pointers
 * therefore stay valid as the vector grows and when rows move to another table. Writes to an
 * out-of-range row or column are ignored, and Entry returns null for such a row.
 */
#include "filelist/MemoryFileTable.h"

namespace tavora::filelist {

bool MemoryFileTable::Valid(int row, int column) const {
    return row >= 0 && row < RowCount() && column >= 0 && column < kFileColumnCount;
}

// Never refuses: the new row is always the last index.
int MemoryFileTable::InsertRow() {
    rows_.emplace_back();
    return RowCount() - 1;
}

FileEntry* MemoryFileTable::Entry(int row) {
    return row >= 0 && row < RowCount() ? rows_[static_cast<size_t>(row)].entry.get() : nullptr;
}

void MemoryFileTable::SetCellText(int row, int column, const std::string& text) {
    if (Valid(row, column))
        rows_[static_cast<size_t>(row)].cells[static_cast<size_t>(column)] = text;
}

void MemoryFileTable::SetCellTextColour(int row, int column, CellColour colour) {
    if (Valid(row, column))
        rows_[static_cast<size_t>(row)].colours[static_cast<size_t>(column)] = colour;
}

void MemoryFileTable::SetRowImage(int row, int image) {
    if (row >= 0 && row < RowCount())
        rows_[static_cast<size_t>(row)].image = image;
}

// Afterwards other is empty, and entry pointers taken from it now belong to rows of this table.
void MemoryFileTable::MoveRowsFrom(MemoryFileTable& other) {
    for (Row& row : other.rows_)
        rows_.push_back(std::move(row));
    other.rows_.clear();
}

} // namespace tavora::filelist
