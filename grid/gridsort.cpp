// The grid's six sorts. Each orders its keys exactly as a TmStrList prepared from the grid's
// KeyType, KeyPos and KeyLen would (through KeySorter, which keys each text once), then writes
// the result back the way the list-based algorithm does: a sorted row or column is cleared and
// refilled in list order, empty texts as " "; whole rows or columns move by the permutation,
// cycle by cycle, with texts moved rather than copied.

#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "grid/internal/cellstore.h"
#include "grid/mStrGrid.h"
#include "grid/mstrlist.h"

namespace velmora {

using internal::CellStore;
using internal::GridStore;

namespace {

[[noreturn]] void ThrowIndex(const char* what, int32_t value, int32_t count) {
    throw std::out_of_range(std::string(what) + " " + std::to_string(value) + " outside 0.." +
                            std::to_string(count - 1));
}

// A refilled view stores an empty text as a single blank, so that the cell counts as used.
internal::Cell Filled(internal::Cell&& text) {
    return text.empty() ? internal::Cell(std::string_view(" ")) : std::move(text);
}

// The cycles of a permutation (src[k]: where the entry that ends at k comes from), worked out
// once to be applied to many rows. Flattened: each cycle k0, k1, ..., km-1, where position ki
// takes the old contents of ki+1 and km-1 those of k0. Fixed points are left out.
struct Cycles {
    std::vector<int32_t> positions;
    std::vector<size_t> ends;

    explicit Cycles(std::span<const int32_t> src) {
        std::vector<int32_t> next(src.begin(), src.end());  // reset to k once k is placed
        for (size_t k = 0; k < next.size(); ++k) {
            if (next[k] == static_cast<int32_t>(k)) continue;
            auto cur = static_cast<int32_t>(k);
            do {
                positions.push_back(cur);
                const int32_t from = next[static_cast<size_t>(cur)];
                next[static_cast<size_t>(cur)] = cur;
                cur = from;
            } while (cur != static_cast<int32_t>(k));
            ends.push_back(positions.size());
        }
    }

    bool Empty() const { return ends.empty(); }

    // move(dst, src) moves the contents at src to dst; save(k) and restore(k) park the contents
    // of a cycle's first position meanwhile.
    template <class Move, class Save, class Restore>
    void Apply(Move&& move, Save&& save, Restore&& restore) const {
        size_t begin = 0;
        for (const size_t end : ends) {
            save(positions[begin]);
            for (size_t i = begin; i + 1 < end; ++i) move(positions[i], positions[i + 1]);
            restore(positions[end - 1]);
            begin = end;
        }
    }
};

// Applies the permutation next (next[k]: where the entry that ends at k comes from) in place,
// cycle by cycle from the smallest unplaced position, as the list-tag algorithm does; next[k]
// becomes k as k is placed. move, save and restore as for Cycles::Apply. A runner walks each
// cycle a few steps ahead and prefetches what it meets, so that the walk does not wait on
// memory at every step.
template <class Move, class Save, class Restore, class Prefetch>
void PermuteInPlace(std::vector<int32_t>& next, size_t first, Move&& move, Save&& save,
                    Restore&& restore, Prefetch&& prefetch) {
    constexpr int kAhead = 16;
    for (size_t k0 = first; k0 < next.size(); ++k0) {
        const auto k = static_cast<int32_t>(k0);
        if (next[k0] == k) continue;
        int32_t runner = k;
        for (int d = 0; d < kAhead; ++d) {
            runner = next[static_cast<size_t>(runner)];
            if (runner == k) break;
            prefetch(runner);
        }
        save(k);
        for (int32_t cur = k;;) {
            const int32_t from = next[static_cast<size_t>(cur)];
            next[static_cast<size_t>(cur)] = cur;
            if (from == k) {
                restore(cur);
                break;
            }
            move(cur, from);
            if (runner != k) {
                runner = next[static_cast<size_t>(runner)];
                prefetch(runner);
            }
            cur = from;
        }
    }
}

// Sorts the cells (0..width-1, row) from column start, then clears the whole row (beyond width
// too, as clearing a row view does) and refills it.
void SortRowCells(CellStore& store, KeySorter& sorter, int32_t row, int32_t width, int32_t start,
                  std::vector<internal::Cell>& texts, std::vector<std::string_view>& views) {
    texts.resize(static_cast<size_t>(width));
    views.resize(static_cast<size_t>(width));
    for (int32_t c = 0; c < width; ++c) {
        texts[static_cast<size_t>(c)] = store.Take(c, row);
        views[static_cast<size_t>(c)] = texts[static_cast<size_t>(c)].view();
    }
    store.ClearRow(row);
    const std::span<const int32_t> order = sorter.Order(views, start);
    for (int32_t c = 0; c < width; ++c)
        store.Set(c, row,
                  Filled(std::move(texts[static_cast<size_t>(order[static_cast<size_t>(c)])])));
}

// Sorts the cells (col, 0..height-1) from row start; taking them clears exactly those cells,
// as clearing a column view does, and they are refilled in order.
void SortColCells(CellStore& store, KeySorter& sorter, int32_t col, int32_t height, int32_t start,
                  std::vector<internal::Cell>& texts, std::vector<std::string_view>& views) {
    // A column crosses one cell block per row: fetch the blocks a few rows ahead, or every
    // row waits on memory once the table no longer fits in the cache.
    constexpr int32_t kAhead = 16;
    const auto prefetch_row = [&](int32_t r) { store.PrefetchRow(r, true); };
    texts.resize(static_cast<size_t>(height));
    views.resize(static_cast<size_t>(height));
    for (int32_t r = 0; r < height; ++r) {
        if (r + kAhead < height) prefetch_row(r + kAhead);
        texts[static_cast<size_t>(r)] = store.Take(col, r);
        views[static_cast<size_t>(r)] = texts[static_cast<size_t>(r)].view();
    }
    const std::span<const int32_t> order = sorter.Order(views, start);
    for (int32_t r = 0; r < height; ++r) {
        if (r + kAhead < height) {
            prefetch_row(r + kAhead);
            __builtin_prefetch(&texts[static_cast<size_t>(order[static_cast<size_t>(r + kAhead)])]);
        }
        store.Set(col, r,
                  Filled(std::move(texts[static_cast<size_t>(order[static_cast<size_t>(r)])])));
    }
}

}  // namespace

void TmStrGrid::SortRow(int32_t ARow) {
    if (ARow < 0 || ARow >= RowCount()) ThrowIndex("SortRow: row", ARow, RowCount());
    const int32_t start = UseFixed() == hfYes ? 0 : FixedCols();
    KeySorter sorter(KeyType(), KeyPos(), KeyLen());
    std::vector<internal::Cell> texts;
    std::vector<std::string_view> views;
    SortRowCells(GridStore::Of(*this), sorter, ARow, ColCount(), start, texts, views);
}

void TmStrGrid::SortCol(int32_t ACol) {
    if (ACol < 0 || ACol >= ColCount()) ThrowIndex("SortCol: column", ACol, ColCount());
    const int32_t start = UseFixed() == hfYes ? 0 : FixedRows();
    KeySorter sorter(KeyType(), KeyPos(), KeyLen());
    std::vector<internal::Cell> texts;
    std::vector<std::string_view> views;
    SortColCells(GridStore::Of(*this), sorter, ACol, RowCount(), start, texts, views);
}

void TmStrGrid::SortAllRows() {
    const int32_t first = UseFixed() == hfNot ? FixedRows() : 0;
    const int32_t start = UseFixed() == hfYes ? 0 : FixedCols();
    KeySorter sorter(KeyType(), KeyPos(), KeyLen());
    std::vector<internal::Cell> texts;
    std::vector<std::string_view> views;
    for (int32_t r = first; r < RowCount(); ++r)
        SortRowCells(GridStore::Of(*this), sorter, r, ColCount(), start, texts, views);
}

void TmStrGrid::SortAllCols() {
    const int32_t first = UseFixed() == hfNot ? FixedCols() : 0;
    const int32_t start = UseFixed() == hfYes ? 0 : FixedRows();
    KeySorter sorter(KeyType(), KeyPos(), KeyLen());
    std::vector<internal::Cell> texts;
    std::vector<std::string_view> views;
    for (int32_t c = first; c < ColCount(); ++c)
        SortColCells(GridStore::Of(*this), sorter, c, RowCount(), start, texts, views);
}

void TmStrGrid::SortCompleteRows(int32_t ACol) {
    if (ACol < 0 || ACol >= ColCount()) ThrowIndex("SortCompleteRows: column", ACol, ColCount());
    const int32_t start = UseFixed() == hfYes ? 0 : FixedRows();
    const int32_t moved = UseFixed() == hfNot ? FixedCols() : 0;
    const int32_t height = RowCount();
    const int32_t width = ColCount();
    CellStore& store = GridStore::Of(*this);

    std::vector<int32_t> next;
    {
        // The sorter's keys go before the rows move.
        KeySorter sorter(KeyType(), KeyPos(), KeyLen());
        sorter.Order(
            height, start, [&store, ACol](int32_t r) { return store.Get(ACol, r); },
            [&store, ACol](int32_t r, bool text) { store.PrefetchCell(ACol, r, text); });
        next = sorter.TakeOrder();
    }
    size_t first = 0;
    while (first < next.size() && next[first] == static_cast<int32_t>(first)) ++first;
    if (first == next.size()) return;

    // Whole rows can move as they are when every cell that moves with them lies below width
    // and every row involved is a dense one (so references stay put).
    if (moved == 0 && store.WholeRowsWithin(static_cast<int32_t>(first), height, width)) {
        PermuteInPlace(
            next, first, [&](int32_t dst, int32_t src) { store.MoveWholeRow(dst, src); },
            [&](int32_t k) { store.ParkRow(k); }, [&](int32_t k) { store.UnparkRow(k); },
            [&](int32_t k) { store.PrefetchRow(k, false); });
        return;
    }
    std::vector<internal::Cell> saved(static_cast<size_t>(width - moved));
    PermuteInPlace(
        next, first,
        [&](int32_t dst, int32_t src) {
            for (int32_t c = moved; c < width; ++c) store.Set(c, dst, store.Take(c, src));
        },
        [&](int32_t k) {
            for (int32_t c = moved; c < width; ++c)
                saved[static_cast<size_t>(c - moved)] = store.Take(c, k);
        },
        [&](int32_t k) {
            for (int32_t c = moved; c < width; ++c)
                store.Set(c, k, std::move(saved[static_cast<size_t>(c - moved)]));
        },
        [&](int32_t k) { store.PrefetchRow(k, false); });
}

void TmStrGrid::SortCompleteColumns(int32_t ARow) {
    if (ARow < 0 || ARow >= RowCount()) ThrowIndex("SortCompleteColumns: row", ARow, RowCount());
    const int32_t start = UseFixed() == hfYes ? 0 : FixedCols();
    const int32_t moved = UseFixed() == hfNot ? FixedRows() : 0;
    const int32_t height = RowCount();
    const int32_t width = ColCount();
    CellStore& store = GridStore::Of(*this);

    KeySorter sorter(KeyType(), KeyPos(), KeyLen());
    const Cycles cycles(
        sorter.Order(width, start, [&store, ARow](int32_t c) { return store.Get(c, ARow); }));
    if (cycles.Empty()) return;

    // Rows without cells have nothing to move; the list is taken first because moving cells
    // may drop a row that ends up empty.
    std::vector<int32_t> rows;
    store.ForEachStoredRow(moved, height, [&](int32_t r) { rows.push_back(r); });
    for (const int32_t r : rows)
        store.PermuteRowCells(r, width, [&](auto&& move, auto&& save, auto&& restore) {
            cycles.Apply(move, save, restore);
        });
}

}  // namespace velmora
