#pragma once

// CellStore: the grid's sparse cell store. Any cell with a non-negative int32_t column and row
// can be written and read, without memory proportional to the index; a cell never written
// reads as empty. Dense tables (rows 0..n, columns 0..m) are kept as one vector of texts a row
// in one vector of rows, so that row moves are pointer moves and lookups are two index steps.
// Reading a negative column or row gives an empty text; writing one is ignored.
//
// Empty texts are not stored: writing "" erases the cell.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

class CellStore {
public:
    // One row's cells: columns 0..dense.size()-1 in a vector, farther ones in a map whose keys
    // are all >= dense.size(). Trailing empty texts are trimmed from dense.
    struct RowCells {
        std::vector<std::string> dense;
        std::unique_ptr<std::map<int32_t, std::string>> far;

        bool Empty() const { return dense.empty() && (!far || far->empty()); }
        // True when no stored cell lies at column n or beyond.
        bool WithinPrefix(int32_t n) const {
            return static_cast<int64_t>(dense.size()) <= n && (!far || far->empty());
        }
    };

    const std::string& Get(int32_t col, int32_t row) const;
    void Set(int32_t col, int32_t row, std::string_view text);
    void Set(int32_t col, int32_t row, std::string&& text);
    // Moves the text out of the cell, leaving it empty.
    std::string Take(int32_t col, int32_t row);

    // The row's cells, or nullptr when the row holds none.
    const RowCells* FindRow(int32_t row) const;

    // Erases every stored cell of the row.
    void ClearRow(int32_t row);
    // Erases the cells of the row in columns [c0, c1).
    void ClearRowRange(int32_t row, int32_t c0, int32_t c1);
    // Erases the cells of the column in rows [r0, r1).
    void ClearColRange(int32_t col, int32_t r0, int32_t r1);

    // Row dst's cells in columns [0, n) := those of row src. Move leaves src's empty there.
    void CopyRowPrefix(int32_t dst, int32_t src, int32_t n);
    void MoveRowPrefix(int32_t dst, int32_t src, int32_t n);
    // Column dst's cells in rows [0, n) := those of column src.
    void CopyColPrefix(int32_t dst, int32_t src, int32_t n);

    // Inside columns [0, width) of every row in [0, rows): shifts the cells of columns
    // [index, width-count) right by count and blanks [index, index+count). Cells at column
    // width or beyond are not moved.
    void InsertColsInRows(int32_t index, int32_t count, int32_t width, int32_t rows);
    // Inside rows [0, rows): column c := column c+count for c in [index, width); sources at
    // width or beyond are copied (they stay), the others moved.
    void DeleteColsInRows(int32_t index, int32_t count, int32_t width, int32_t rows);

    // Calls f(row) for every row in [r0, r1) that holds at least one cell, in ascending order;
    // r1 may be 2^31, so that the range can end with row 2147483647.
    template <class F>
    void ForEachStoredRow(int32_t r0, int64_t r1, F&& f) const;

    // Number of rows backed by the dense row vector (rows beyond it live in a map).
    int32_t DenseRows() const { return static_cast<int32_t>(rows_.size()); }
    // Makes rows [0, n) dense ahead of a bulk fill.
    void ReserveRows(int32_t n);
    // Mutable row access for bulk work (file loading, sorting); creates the row if needed.
    // Callers keep the RowCells invariants (far keys >= dense.size(), no trailing empties).
    RowCells& RowRef(int32_t row);
    // Restores the invariants of a row after bulk writes through RowRef.
    static void Normalize(RowCells& cells);

private:
    RowCells* FindRowMut(int32_t row);
    static std::string* CellPtr(RowCells& cells, int32_t col, bool create);
    static void TrimTail(RowCells& cells);

    std::vector<RowCells> rows_;
    std::map<int32_t, RowCells> far_rows_;  // keys >= rows_.size()
};

template <class F>
void CellStore::ForEachStoredRow(int32_t r0, int64_t r1, F&& f) const {
    if (r0 < 0) r0 = 0;
    const auto dense_end = static_cast<int32_t>(std::min<int64_t>(r1, DenseRows()));
    for (int32_t r = r0; r < dense_end; ++r)
        if (!rows_[static_cast<size_t>(r)].Empty()) f(r);
    for (auto it = far_rows_.lower_bound(std::max(r0, dense_end));
         it != far_rows_.end() && it->first < r1; ++it)
        if (!it->second.Empty()) f(it->first);
}

}  // namespace velmora
