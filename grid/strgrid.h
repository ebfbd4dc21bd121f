#pragma once

// TStringGrid: the base string grid under TmStrGrid: a sparse cell store seen through a
// current size (ColCount x RowCount) with leading fixed (header) rows and columns and a
// selection cursor (Col, Row). No drawing: views of it live in the platform layer.
//
// Invariants: 1 <= ColCount, 1 <= RowCount, 0 <= FixedCols < ColCount,
// 0 <= FixedRows < RowCount, FixedCols <= Col < ColCount, FixedRows <= Row < RowCount.
//
// Cells outside the current size stay stored; negative coordinates read as empty and
// writes to them are ignored. An empty text is never stored: writing "" erases the cell.
//
// Example:
//   TStringGrid g;                  // 5 x 5, one fixed row and column, cursor on (1, 1)
//   g.SetCells(9, 7, "far");        // beyond the size: stored all the same
//   g.SetColCount(2);
//   g.Cells(9, 7)                   // -> "far": shrinking the grid drops no cell
//   g.SetCells(-1, 0, "x");
//   g.Cells(-1, 0)                  // -> "": the write was ignored
//
// Lifetime: Cells returns a reference into the grid that stays valid until the next write to
// the grid (SetCells, a view's Put, any edit, sort or load). Copy it before writing:
//   const std::string& t = g.Cells(0, 0);
//   g.SetCells(1, 0, "y");          // t may dangle from here on
//   g.SetCells(2, 0, g.Cells(0, 0));  // fine: a text of the grid itself is copied first
// CellView returns the same text as a std::string_view with the same lifetime, except that
// Cells on that very cell ends it too (a short text moves out of the cell into a string):
//   std::string_view v = g.CellView(0, 0);
//   g.Cells(0, 1);                  // v stays valid: another cell
//   g.Cells(0, 0);                  // v may dangle from here on
//
// Cost: the grid keeps most texts packed, not as std::string objects. Cells gives the cell it
// reads a std::string of its own (an allocation, about 32 bytes and more for the text, kept
// until the cell is written); CellView costs nothing. Read whole tables through CellView. As
// Cells changes how a cell is kept, calls on one grid from several threads at once need a
// lock even when they only read.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "grid/strings.h"

namespace velmora {

namespace internal {
class CellStore;
struct GridStore;
}  // namespace internal

class TStringGrid;

// A row view (the ColCount cells of one row) or column view (the RowCount cells of one
// column) of a grid. A view is a small handle: it does not own cells and stays valid as long as
// its grid lives. Reading or writing item i beyond Count() reaches the cell all the same.
//
// Example (ColCount 3, row 0 holding "a", "", "c"):
//   g.Rows(0).Add("")     // -> 1: the first empty cell, which now holds " "
//   g.Rows(0).Add("d")    // -> -1: no empty cell left below Count(), nothing stored
//   g.Rows(0).Get(7)      // -> "": item 7 lies beyond Count() but is read all the same
class TStringGridStrings : public TStrings {
public:
    enum class Kind : uint8_t { kRow, kCol };
    TStringGridStrings(TStringGrid& grid, Kind kind, int32_t index)
        : grid_(&grid), kind_(kind), index_(index) {}
    TStringGridStrings(const TStringGridStrings&) = default;

    std::string Get(int32_t i) const override;
    void Put(int32_t i, std::string_view s) override;
    int32_t GetCount() const override;

    // Stores s in the first empty cell below Count() (an empty s as a single blank " ") and
    // returns its index; -1 and nothing stored when every such cell holds text.
    int32_t Add(std::string_view s) override;
    // A grid's views have a fixed length: Insert and Delete throw std::logic_error.
    void Insert(int32_t index, std::string_view s) override;
    void Delete(int32_t index) override;
    // Row view: blanks every stored cell of the row, beyond ColCount too.
    // Column view: blanks the RowCount cells of the column.
    void Clear() override;
    // Copies items 0..min(Count(), source.Count())-1 of source into the cells; cells from
    // Count() on are left as they are.
    void Assign(const TStrings& source) override;
    // Adds every item of source through Add, in order. A source that is a view of the same grid
    // is read whole before the first Add.
    void AddStrings(const TStrings& source) override;

    Kind ViewKind() const { return kind_; }
    int32_t Index() const { return index_; }

private:
    bool SameGrid(const TStrings& source) const;
    static std::vector<std::string> Snapshot(const TStrings& source, int32_t n);

    TStringGrid* grid_;
    Kind kind_;
    int32_t index_;
};

class TStringGrid {
public:
    // 5 x 5 cells, one fixed row and one fixed column, cursor on (1, 1), all cells empty.
    TStringGrid();
    TStringGrid(const TStringGrid&) = delete;
    TStringGrid& operator=(const TStringGrid&) = delete;
    virtual ~TStringGrid();

    int32_t ColCount() const { return col_count_; }
    int32_t RowCount() const { return row_count_; }
    // Setting the current value does nothing. Otherwise a value <= 0 becomes 1; FixedCols
    // (FixedRows) >= the new value is lowered to the new value - 1, and then the cursor goes to
    // (FixedCols, FixedRows); else a cursor column (row) >= the new value becomes value - 1.
    void SetColCount(int32_t value);
    void SetRowCount(int32_t value);

    int32_t FixedCols() const { return fixed_cols_; }
    int32_t FixedRows() const { return fixed_rows_; }
    // value must lie in 0..ColCount-1 (0..RowCount-1), else std::out_of_range. The cursor moves
    // to the first non-fixed column (row) when it would lie on a fixed one.
    void SetFixedCols(int32_t value);
    void SetFixedRows(int32_t value);

    int32_t Col() const { return col_; }
    int32_t Row() const { return row_; }
    // value must lie in FixedCols..ColCount-1 (FixedRows..RowCount-1), else std::out_of_range.
    void SetCol(int32_t value);
    void SetRow(int32_t value);

    // The text of a cell anywhere in the store; empty when never written. The reference stays
    // valid until the next write to the grid. The cell keeps a std::string from then on.
    const std::string& Cells(int32_t col, int32_t row) const;
    // The same text without that string; valid until the next write to the grid or the next
    // Cells of this cell.
    std::string_view CellView(int32_t col, int32_t row) const;
    void SetCells(int32_t col, int32_t row, std::string_view text);
    void SetCells(int32_t col, int32_t row, const char* text) {
        SetCells(col, row, std::string_view(text));
    }
    void SetCells(int32_t col, int32_t row, std::string&& text);

    TStringGridStrings Rows(int32_t row) {
        return TStringGridStrings(*this, TStringGridStrings::Kind::kRow, row);
    }
    TStringGridStrings Cols(int32_t col) {
        return TStringGridStrings(*this, TStringGridStrings::Kind::kCol, col);
    }

private:
    friend struct internal::GridStore;

    std::unique_ptr<internal::CellStore> store_;
    int32_t col_count_ = 5;
    int32_t row_count_ = 5;
    int32_t fixed_cols_ = 1;
    int32_t fixed_rows_ = 1;
    int32_t col_ = 1;
    int32_t row_ = 1;
};

}  // namespace velmora
