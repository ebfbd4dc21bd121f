/*
 * Keeps a grid's size, fixed area and cursor consistent, and lets one row or column be used as a
 * string list. Cell texts go straight to the CellStore with no check against the size, while the
 * size, fixed-area and cursor setters adjust or reject values so that the cursor stays inside the
 * non-fixed area. Row and column views hold only a grid pointer, a kind and an index, so what they
 * write shows in the grid at once. Copying between views of one grid takes special paths, because
 * source and target may share cells.
 */
#include "grid/strgrid.h"

#include "grid/internal/cellstore.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora {

namespace {

// Reports a rejected value with its inclusive bounds: SetCol(7) on a new grid throws with the text
// "Col 7 outside 1..4".
[[noreturn]] void ThrowRange(const char* what, int32_t value, int32_t lo, int32_t hi) {
    throw std::out_of_range(std::string(what) + " " + std::to_string(value) + " outside " +
                            std::to_string(lo) + ".." + std::to_string(hi));
}

}  // namespace

namespace internal {

// GridStore is a friend of TStringGrid, so the views reach the store through it without the grid
// exposing store_ publicly.
CellStore& GridStore::Of(TStringGrid& grid) { return *grid.store_; }
const CellStore& GridStore::Of(const TStringGrid& grid) { return *grid.store_; }

}  // namespace internal

using internal::GridStore;

TStringGrid::TStringGrid() : store_(std::make_unique<internal::CellStore>()) {}
// Defined here, where CellStore is a complete type, because the unique_ptr needs that to destroy
// it.
TStringGrid::~TStringGrid() = default;

const std::string& TStringGrid::Cells(int32_t col, int32_t row) const {
    return store_->GetString(col, row);
}

std::string_view TStringGrid::CellView(int32_t col, int32_t row) const {
    return store_->Get(col, row);
}

void TStringGrid::SetCells(int32_t col, int32_t row, std::string_view text) {
    store_->Set(col, row, text);
}

void TStringGrid::SetCells(int32_t col, int32_t row, std::string&& text) {
    store_->Set(col, row, std::move(text));
}

void TStringGrid::SetColCount(int32_t value) {
    if (value == col_count_) return;
    if (value <= 0) value = 1;
    // The fixed columns must leave at least one free column. With 5 columns, 3 of them fixed,
    // SetColCount(2) gives 1 fixed column and puts the cursor on column 1 and the first non-fixed
    // row; the row moves too, even though only the width changed.
    if (fixed_cols_ >= value) {
        fixed_cols_ = value - 1;
        col_ = fixed_cols_;
        row_ = fixed_rows_;
    } else if (col_ >= value) {
        col_ = value - 1;
    }
    // Stored last, once the fixed columns and the cursor fit the new width. No cell is touched, so
    // texts beyond it come back when the grid grows again.
    col_count_ = value;
}

void TStringGrid::SetRowCount(int32_t value) {
    if (value == row_count_) return;
    if (value <= 0) value = 1;
    // Same rule as for columns, and here too both cursor coordinates are reset when the fixed rows
    // have to shrink.
    if (fixed_rows_ >= value) {
        fixed_rows_ = value - 1;
        col_ = fixed_cols_;
        row_ = fixed_rows_;
    } else if (row_ >= value) {
        row_ = value - 1;
    }
    row_count_ = value;
}

void TStringGrid::SetFixedCols(int32_t value) {
    if (value < 0 || value >= col_count_) ThrowRange("FixedCols", value, 0, col_count_ - 1);
    fixed_cols_ = value;
    // The cursor is only ever pushed forward, and value < col_count_ was checked above, so it
    // stays inside the grid.
    if (col_ < fixed_cols_) col_ = fixed_cols_;
}

void TStringGrid::SetFixedRows(int32_t value) {
    if (value < 0 || value >= row_count_) ThrowRange("FixedRows", value, 0, row_count_ - 1);
    fixed_rows_ = value;
    if (row_ < fixed_rows_) row_ = fixed_rows_;
}

void TStringGrid::SetCol(int32_t value) {
    if (value < fixed_cols_ || value >= col_count_)
        ThrowRange("Col", value, fixed_cols_, col_count_ - 1);
    col_ = value;
}

void TStringGrid::SetRow(int32_t value) {
    if (value < fixed_rows_ || value >= row_count_)
        ThrowRange("Row", value, fixed_rows_, row_count_ - 1);
    row_ = value;
}

// --- TStringGridStrings ----------------------------------------------------------------------

std::string TStringGridStrings::Get(int32_t i) const {
    const internal::CellStore& store = GridStore::Of(*grid_);
    // In a row view i is the column, in a column view it is the row. The text is copied so that
    // the result outlives later writes to the store.
    return std::string(kind_ == Kind::kRow ? store.Get(i, index_) : store.Get(index_, i));
}

void TStringGridStrings::Put(int32_t i, std::string_view s) {
    if (kind_ == Kind::kRow) {
        grid_->SetCells(i, index_, s);
    } else {
        grid_->SetCells(index_, i, s);
    }
}

int32_t TStringGridStrings::GetCount() const {
    return kind_ == Kind::kRow ? grid_->ColCount() : grid_->RowCount();
}

int32_t TStringGridStrings::Add(std::string_view s) {
    // Storing "" would erase the cell, leaving it empty and due to be chosen again by the next
    // Add. A blank makes it count as filled.
    const std::string_view text = s.empty() ? std::string_view(" ") : s;
    const int32_t n = GetCount();
    const internal::CellStore& store = GridStore::Of(*grid_);
    int32_t i = 0;
    if (kind_ == Kind::kRow) {
        i = store.FirstEmptyInRow(index_, n);
    } else {
        while (i < n && !store.Get(index_, i).empty()) ++i;
    }
    // A full row or column is reported as -1, which AddObject in the base class takes as a sign to
    // set no tag.
    if (i >= n) return -1;
    Put(i, text);
    return i;
}

void TStringGridStrings::Insert(int32_t, std::string_view) {
    throw std::logic_error("a grid row or column has a fixed length: Insert is not supported");
}

void TStringGridStrings::Delete(int32_t) {
    throw std::logic_error("a grid row or column has a fixed length: Delete is not supported");
}

void TStringGridStrings::Clear() {
    if (kind_ == Kind::kRow) {
        GridStore::Of(*grid_).ClearRow(index_);
    } else {
        GridStore::Of(*grid_).ClearColRange(index_, 0, grid_->RowCount());
    }
}

void TStringGridStrings::Assign(const TStrings& source) {
    if (&source == this) return;
    // Two parallel rows, or two parallel columns, of one grid share no cell, so the store can copy
    // directly without a snapshot.
    if (const auto* view = dynamic_cast<const TStringGridStrings*>(&source);
        view != nullptr && view->grid_ == grid_ && view->kind_ == kind_) {
        if (view->index_ == index_) return;
        internal::CellStore& store = GridStore::Of(*grid_);
        const int32_t n = std::min(GetCount(), view->GetCount());
        if (kind_ == Kind::kRow) {
            store.CopyRowPrefix(index_, view->index_, n);
        } else {
            store.CopyColPrefix(index_, view->index_, n);
        }
        return;
    }
    // Reached for another grid, another kind of list, or a row and a column of the same grid.
    // Unlike the base version nothing is cleared first: empty source items blank their cells, and
    // cells past the shorter length keep their text.
    BeginUpdate();
    const int32_t n = std::min(GetCount(), source.GetCount());
    if (SameGrid(source)) {
        // A row and a column of one grid cross: read every item before writing any.
        const std::vector<std::string> texts = Snapshot(source, n);
        for (int32_t i = 0; i < n; ++i) Put(i, texts[static_cast<size_t>(i)]);
    } else {
        for (int32_t i = 0; i < n; ++i) Put(i, source.Get(i));
    }
    EndUpdate();
}

void TStringGridStrings::AddStrings(const TStrings& source) {
    // The base version calls the virtual Add for each item, so it fills empty cells here as well.
    if (!SameGrid(source)) {
        TStrings::AddStrings(source);
        return;
    }
    // Adding to this view can change the source's items: take them all first.
    const std::vector<std::string> texts = Snapshot(source, source.GetCount());
    BeginUpdate();
    // The result of Add is ignored: once the view is full, the remaining texts are dropped without
    // an error.
    for (const std::string& text : texts) Add(text);
    EndUpdate();
}

// True for a view of the same grid whatever its kind or index, including this view itself.
bool TStringGridStrings::SameGrid(const TStrings& source) const {
    const auto* view = dynamic_cast<const TStringGridStrings*>(&source);
    return view != nullptr && view->grid_ == grid_;
}

std::vector<std::string> TStringGridStrings::Snapshot(const TStrings& source, int32_t n) {
    std::vector<std::string> texts;
    // A negative n would turn into a huge size_t, so it is raised to 0 before reserving.
    texts.reserve(static_cast<size_t>(std::max(n, 0)));
    for (int32_t i = 0; i < n; ++i) texts.push_back(source.Get(i));
    return texts;
}

}  // namespace velmora
