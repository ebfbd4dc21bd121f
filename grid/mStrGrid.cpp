#include "grid/mStrGrid.h"

#include "grid/internal/cellstore.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora {

using internal::GridStore;

namespace {

[[noreturn]] void ThrowRange(const char* op, const char* what, int64_t value, int64_t lo,
                             int64_t hi) {
    throw std::out_of_range(std::string(op) + ": " + what + " " + std::to_string(value) +
                            " outside " + std::to_string(lo) + ".." + std::to_string(hi));
}

// Calls write(index, piece) for every piece of text split at sep, left to right, and returns
// the number of pieces (capped at INT32_MAX; pieces past that index are dropped).
template <class Write>
int32_t SplitInto(std::string_view text, std::string_view sep, Write&& write) {
    int64_t index = 0;
    if (!sep.empty()) {
        for (size_t p; (p = text.find(sep)) != std::string_view::npos;) {
            if (index < INT32_MAX) write(static_cast<int32_t>(index), text.substr(0, p));
            ++index;
            text.remove_prefix(p + sep.size());
        }
    }
    if (index < INT32_MAX) write(static_cast<int32_t>(index), text);
    return static_cast<int32_t>(std::min<int64_t>(index + 1, INT32_MAX));
}

// Calls visit(r) for every row in [lo, hi) that a shift of rows by `by` can change, in
// ascending or descending order. A dense range is walked as it is; in a sparse one only the
// rows where a stored row sits at either end of a move, since moving an empty row onto an
// empty row does nothing.
template <class StoredIn, class Visit>
void ForEachShiftTarget(int32_t lo, int32_t hi, int64_t by, bool descending, int64_t dense_rows,
                        StoredIn&& stored_in, Visit&& visit) {
    if (hi - int64_t{lo} <= 4 * std::max<int64_t>(dense_rows, 1024)) {
        if (descending) {
            for (int32_t r = hi - 1; r >= lo; --r) visit(r);
        } else {
            for (int32_t r = lo; r < hi; ++r) visit(r);
        }
        return;
    }
    std::vector<int32_t> targets;
    stored_in([&](int32_t r) {
        if (r >= lo && r < hi) targets.push_back(r);
        const int64_t t = int64_t{r} - by;
        if (t >= lo && t < hi) targets.push_back(static_cast<int32_t>(t));
    });
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    if (descending) std::reverse(targets.begin(), targets.end());
    for (const int32_t r : targets) visit(r);
}

}  // namespace

TmStrGrid::TmStrGrid() = default;

// Text and Separator may be cells of this grid, which the first piece written can change or
// move: both are split from copies.
int32_t TmStrGrid::ModifyRow(int32_t ARow, std::string_view Text, std::string_view Separator) {
    const std::string text(Text);
    const std::string sep(Separator);
    std::vector<std::string_view> pieces;
    const int32_t count =
        SplitInto(text, sep, [&](int32_t, std::string_view piece) { pieces.push_back(piece); });
    GridStore::Of(*this).FillRow(ARow, pieces);
    return count;
}

int32_t TmStrGrid::ModifyCol(int32_t ACol, std::string_view Text, std::string_view Separator) {
    const std::string text(Text);
    const std::string sep(Separator);
    return SplitInto(text, sep,
                     [&](int32_t row, std::string_view piece) { SetCells(ACol, row, piece); });
}

void TmStrGrid::AddRow(std::string_view Text, char Separator) {
    if (RowCount() == INT32_MAX)
        ThrowRange("AddRow", "RowCount", int64_t{INT32_MAX} + 1, 1, INT32_MAX);
    SetRowCount(RowCount() + 1);
    ModifyRow(RowCount() - 1, Text, std::string_view(&Separator, 1));
}

void TmStrGrid::AddCol(std::string_view Text, char Separator) {
    if (ColCount() == INT32_MAX)
        ThrowRange("AddCol", "ColCount", int64_t{INT32_MAX} + 1, 1, INT32_MAX);
    SetColCount(ColCount() + 1);
    ModifyCol(ColCount() - 1, Text, std::string_view(&Separator, 1));
}

void TmStrGrid::InsertRows(int32_t Index, int32_t Count) {
    if (Index < 0 || Index > RowCount()) ThrowRange("InsertRows", "Index", Index, 0, RowCount());
    if (Count < 0 || int64_t{RowCount()} + Count > INT32_MAX)
        ThrowRange("InsertRows", "Count", Count, 0, INT32_MAX - int64_t{RowCount()});
    internal::CellStore& store = GridStore::Of(*this);
    SetRowCount(RowCount() + Count);
    const int32_t n = RowCount();
    const int32_t width = ColCount();
    if (Count > 0) {
        ForEachShiftTarget(
            Index + Count, n, -int64_t{Count}, true, store.DenseRows(),
            [&](auto&& f) { store.ForEachStoredRow(Index, n, f); },
            [&](int32_t r) { store.MoveRowPrefix(r, r - Count, width); });
    }
    store.ClearRow(Index);
    // 64-bit: with RowCount at 2147483647, Index + 1 lies past the last row.
    for (int64_t r = int64_t{Index} + 1; r < int64_t{Index} + Count; ++r)
        store.ClearRowRange(static_cast<int32_t>(r), 0, width);
}

void TmStrGrid::DeleteRows(int32_t Index, int32_t Count) {
    if (Index < 0 || Index >= RowCount())
        ThrowRange("DeleteRows", "Index", Index, 0, RowCount() - 1);
    if (Count < 0) ThrowRange("DeleteRows", "Count", Count, 0, INT32_MAX);
    const int32_t rows = RowCount();
    Count = std::min(Count, rows - Index);
    if (Count == 0) return;
    internal::CellStore& store = GridStore::Of(*this);
    const int32_t width = ColCount();
    const int64_t src_end = int64_t{rows} + Count;
    auto move_into = [&](int32_t r) {
        const int64_t src = int64_t{r} + Count;
        if (src > INT32_MAX) {
            store.ClearRowRange(r, 0, width);
        } else if (src < rows) {
            store.MoveRowPrefix(r, static_cast<int32_t>(src), width);
        } else {
            // Rows beyond the end are only read: they keep their cells.
            store.CopyRowPrefix(r, static_cast<int32_t>(src), width);
        }
    };
    ForEachShiftTarget(
        Index, rows, Count, false, store.DenseRows(),
        [&](auto&& f) { store.ForEachStoredRow(Index, src_end, f); }, move_into);
    SetRowCount(rows - Count);
}

void TmStrGrid::InsertCols(int32_t Index, int32_t Count) {
    if (Index < 0 || Index > ColCount()) ThrowRange("InsertCols", "Index", Index, 0, ColCount());
    if (Count < 0 || int64_t{ColCount()} + Count > INT32_MAX)
        ThrowRange("InsertCols", "Count", Count, 0, INT32_MAX - int64_t{ColCount()});
    internal::CellStore& store = GridStore::Of(*this);
    SetColCount(ColCount() + Count);
    if (Count == 0) {
        store.ClearColRange(Index, 0, RowCount());
    } else {
        store.InsertColsInRows(Index, Count, ColCount(), RowCount());
    }
}

void TmStrGrid::DeleteCols(int32_t Index, int32_t Count) {
    if (Index < 0 || Index >= ColCount())
        ThrowRange("DeleteCols", "Index", Index, 0, ColCount() - 1);
    if (Count < 0) ThrowRange("DeleteCols", "Count", Count, 0, INT32_MAX);
    const int32_t cols = ColCount();
    Count = std::min(Count, cols - Index);
    if (Count == 0) return;
    GridStore::Of(*this).DeleteColsInRows(Index, Count, cols, RowCount());
    SetColCount(cols - Count);
}

}  // namespace velmora
