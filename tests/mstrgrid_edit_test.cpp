/*
 * Checks how TmStrGrid splits text into a row or column and how it inserts and deletes rows and
 * columns. Literal cases come first and pin the results at the edges: empty separators, counts
 * that run past the end, cells stored outside the grid's size, rejected arguments. A seeded random
 * run then sends the same edits to a TmStrGrid and to a plain map model, and compares sizes, fixed
 * counts, cursor and cells after every step. The last tests use row counts near INT32_MAX, where
 * walking row by row would take too long and index sums come close to overflowing.
 */
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "grid/mStrGrid.h"

namespace velmora {
namespace {

// --- ModifyRow / ModifyCol -----------------------------------------------------------------

struct SplitCase {
    const char* name;
    const char* text;
    const char* sep;
    // The value ModifyRow must return: the number of pieces, which may be larger than ColCount.
    int32_t want_count;
    std::vector<std::string> want_cells;  // cells 0.. of the row after the call

    // gtest finds PrintTo by argument lookup, so a failing case is reported by its name and not as
    // a dump of the struct's bytes.
    friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }
};

class ModifyRowSplits : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ModifyRowSplits, WritesPiecesLeftToRight) {
    const SplitCase& c = GetParam();
    TmStrGrid g;
    // Eight cells are filled although a fresh grid shows five columns, so an "old" after the last
    // piece proves that the call wrote no further, even past the visible width.
    for (int32_t col = 0; col < 8; ++col) g.SetCells(col, 1, "old");
    EXPECT_EQ(g.ModifyRow(1, c.text, c.sep), c.want_count);
    for (size_t i = 0; i < c.want_cells.size(); ++i)
        EXPECT_EQ(g.Cells(int32_t(i), 1), c.want_cells[i]) << i;
    EXPECT_EQ(g.ColCount(), 5);  // never changed by ModifyRow
}

// The separator is matched as a whole from left to right, and n matches give n + 1 pieces. So
// "a|b|" has three pieces, the last one empty: it blanks column 2, while column 3 keeps "old".
// With "<>>" as separator, the "<>" at the end of "x<>" is an incomplete match and stays part of
// the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModifyRowSplits,
    ::testing::Values(
        SplitCase{"TrailingSeparatorCounts", "a|b|", "|", 3, {"a", "b", "", "old"}},
        SplitCase{"EmptySeparatorNeverMatches", "a|b", "", 1, {"a|b", "old"}},
        SplitCase{"EmptyTextIsOnePiece", "", "|", 1, {"", "old"}},
        SplitCase{"OnlySeparators", "||", "|", 3, {"", "", "", "old"}},
        SplitCase{
            "LongSeparator", "one<>two<><>three", "<>", 4, {"one", "two", "", "three", "old"}},
        SplitCase{"SeparatorCutOffAtTheEnd", "x<>", "<>>", 1, {"x<>", "old"}},
        SplitCase{"MorePiecesThanColumns",
                  "a|b|c|d|e|f|g",
                  "|",
                  7,
                  {"a", "b", "c", "d", "e", "f", "g", "old"}}),
    [](const auto& p) { return std::string(p.param.name); });

// The width limits what is shown, not what is stored: with ColCount 2 the pieces "c" and "d" land
// in columns 2 and 3 and come into view once the width is 4.
TEST(ModifyRow, PiecesBeyondColCountAppearWhenTheGridWidens) {
    TmStrGrid g;
    g.SetColCount(2);
    EXPECT_EQ(g.ModifyRow(0, "a;b;c;d", ";"), 4);
    EXPECT_EQ(g.ColCount(), 2);
    g.SetColCount(4);
    EXPECT_EQ(g.Rows(0).Get(3), "d");
}

// The empty piece between the two commas takes a row of its own, so "z" lands in row 3. AddCol
// then puts its pieces in column 5, the first one past the fresh grid's five, and leaves RowCount
// alone.
TEST(ModifyCol, WritesTopToBottomAndAddColAppendsAColumn) {
    TmStrGrid g;
    EXPECT_EQ(g.ModifyCol(2, "x,y,,z", ","), 4);
    EXPECT_EQ(g.Cells(2, 0), "x");
    EXPECT_EQ(g.Cells(2, 3), "z");
    g.AddCol("h,1", ',');
    EXPECT_EQ(g.ColCount(), 6);
    EXPECT_EQ(g.RowCount(), 5);
    EXPECT_EQ(g.Cells(5, 0), "h");
    EXPECT_EQ(g.Cells(5, 1), "1");
}

// The new row is row 5, right after the fresh grid's five. The separator must not occur in the
// address, since no quoting protects it.
TEST(AddRow, AppendsARowWithoutWideningTheGrid) {
    TmStrGrid g;
    g.SetColCount(1);
    g.AddRow("name|http://x/", '|');
    EXPECT_EQ(g.RowCount(), 6);
    EXPECT_EQ(g.ColCount(), 1);
    EXPECT_EQ(g.Cells(0, 5), "name");
    EXPECT_EQ(g.Cells(1, 5), "http://x/");  // stored beyond the last column
}

// --- Insert and delete: literal edge cases ---------------------------------------------------

TEST(DeleteRows, DownToOneRowDropsTheFixedRowAndHomesTheCursor) {
    TmStrGrid g;
    g.SetRowCount(2);
    g.SetCells(0, 0, "head");
    g.SetCells(0, 1, "op");
    // Row 1 takes the texts of row 2, which is empty, before the count drops to 1. One row leaves
    // no room for a fixed row beside a normal one, so FixedRows falls to 0 and the cursor goes to
    // row 0.
    g.DeleteRows(1, 1);
    EXPECT_EQ(g.RowCount(), 1);
    EXPECT_EQ(g.FixedRows(), 0);
    EXPECT_EQ(g.Row(), 0);
    EXPECT_EQ(g.Cells(0, 0), "head");
    EXPECT_EQ(g.Cells(0, 1), "");  // filled from the empty row below the end
}

// A grid keeps at least one row, so the count stays 1 while row 0 still takes over row 1. The copy
// spans ColCount columns, here 0 and 1.
TEST(DeleteRows, TheOnlyRowIsRefilledFromTheRowBelow) {
    TmStrGrid g;
    g.SetRowCount(1);
    g.SetColCount(2);
    g.SetCells(0, 0, "a");
    g.SetCells(1, 1, "below");
    g.SetCells(2, 1, "beyond");
    g.DeleteRows(0, 1);
    EXPECT_EQ(g.RowCount(), 1);
    EXPECT_EQ(g.Cells(0, 0), "");
    EXPECT_EQ(g.Cells(1, 0), "below");
    EXPECT_EQ(g.Cells(2, 0), "");       // column ColCount is not copied
    EXPECT_EQ(g.Cells(1, 1), "below");  // rows beyond the end are only read
}

// From row 3 of 6 at most three rows can go, so a count of 100 acts as 3.
TEST(DeleteRows, CountIsCappedAndZeroChangesNothing) {
    TmStrGrid g;
    g.SetRowCount(6);
    g.SetCells(1, 2, "x");
    g.DeleteRows(2, 0);
    EXPECT_EQ(g.RowCount(), 6);
    EXPECT_EQ(g.Cells(1, 2), "x");
    g.SetRow(5);
    g.DeleteRows(3, 100);
    EXPECT_EQ(g.RowCount(), 3);
    EXPECT_EQ(g.Row(), 2);  // the cursor moves to the new last row
}

// Inserting 2 at row 2 moves old row 2 to row 4. Row 2 is then cleared at every column, while row
// 3 becomes a copy of it over the five visible columns. That is why the far text in row 2
// disappears and the one in row 3 survives.
TEST(InsertRows, BlanksEveryCellOfTheInsertedRow) {
    TmStrGrid g;
    g.SetCells(0, 2, "a");
    g.SetCells(7, 2, "beyond");
    g.SetCells(7, 3, "beyond3");
    g.InsertRows(2, 2);
    EXPECT_EQ(g.RowCount(), 7);
    EXPECT_EQ(g.Cells(0, 4), "a");
    EXPECT_EQ(g.Cells(7, 2), "");         // row Index is cleared all through
    EXPECT_EQ(g.Cells(7, 3), "beyond3");  // other cells beyond ColCount stay at their row
    EXPECT_EQ(g.Cells(7, 4), "");
}

// Columns behave differently from rows here: clearing the inserted column stops at RowCount, so
// the text in row 9 stays, whereas an inserted row is cleared past ColCount too.
TEST(InsertCols, BlanksOnlyTheCurrentRowsOfTheInsertedColumn) {
    TmStrGrid g;
    g.SetCells(1, 0, "a");
    g.SetCells(1, 9, "below");
    g.InsertCols(1, 0);  // Count 0 blanks the column and keeps the size
    EXPECT_EQ(g.ColCount(), 5);
    EXPECT_EQ(g.Cells(1, 0), "");
    EXPECT_EQ(g.Cells(1, 9), "below");
}

struct BadIndexCase {
    const char* name;
    // A pointer to member lets one test body run the insert and delete calls for rows and columns,
    // which share this signature.
    void (TmStrGrid::*op)(int32_t, int32_t);
    int32_t index;
    int32_t count;

    friend void PrintTo(const BadIndexCase& c, std::ostream* os) { *os << c.name; }
};

class EditRejects : public ::testing::TestWithParam<BadIndexCase> {};

TEST_P(EditRejects, OutOfRangeArgumentsThrowAndChangeNothing) {
    const BadIndexCase& c = GetParam();
    TmStrGrid g;
    // The kept cell, together with the sizes, shows that the arguments are checked before the
    // first cell moves.
    g.SetCells(1, 1, "keep");
    EXPECT_THROW((g.*c.op)(c.index, c.count), std::out_of_range);
    EXPECT_EQ(g.RowCount(), 5);
    EXPECT_EQ(g.ColCount(), 5);
    EXPECT_EQ(g.Cells(1, 1), "keep");
}

// Inserting accepts an index equal to the count, which appends, so the first index it rejects is 6
// on a five-row grid. Deleting needs an existing row or column and already rejects 5. In the
// overflow case 5 + INT32_MAX does not fit in int32_t.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditRejects,
    ::testing::Values(BadIndexCase{"DeleteRowsNegative", &TmStrGrid::DeleteRows, -1, 1},
                      BadIndexCase{"DeleteRowsAtEnd", &TmStrGrid::DeleteRows, 5, 1},
                      BadIndexCase{"DeleteRowsNegativeCount", &TmStrGrid::DeleteRows, 1, -1},
                      BadIndexCase{"DeleteColsAtEnd", &TmStrGrid::DeleteCols, 5, 1},
                      BadIndexCase{"InsertRowsPastEnd", &TmStrGrid::InsertRows, 6, 1},
                      BadIndexCase{"InsertRowsOverflow", &TmStrGrid::InsertRows, 1, INT32_MAX},
                      BadIndexCase{"InsertColsNegativeCount", &TmStrGrid::InsertCols, 0, -2}),
    [](const auto& p) { return std::string(p.param.name); });

// --- Cross-check against a literal model -----------------------------------------------------

// The editing rules written out step by step over a plain map, row and column views and all:
// slow, obviously right, and independent of the store's dense and sparse representations.
class ModelGrid {
public:
    std::string Get(int32_t c, int32_t r) const {
        auto it = cells_.find({c, r});
        return it == cells_.end() ? std::string() : it->second;
    }
    // Empty texts are erased and not stored, so a blanked cell and one that was never written are
    // the same thing to the model.
    void Set(int32_t c, int32_t r, const std::string& s) {
        if (s.empty())
            cells_.erase({c, r});
        else
            cells_[{c, r}] = s;
    }
    // Both setters share SetCount; the last two arguments are the cursor and fixed count of the
    // other axis, which a shrinking grid may have to reset as well.
    void SetRowCount(int32_t v) { SetCount(v, rows, fixed_rows, row, col, fixed_cols); }
    void SetColCount(int32_t v) { SetCount(v, cols, fixed_cols, col, row, fixed_rows); }

    // Copies the visible width and no more. Cells at or past column cols keep their row when rows
    // shift, which is the rule the grid has to reproduce.
    void RowAssign(int32_t r, int32_t s) {
        std::vector<std::string> src;
        for (int32_t c = 0; c < cols; ++c) src.push_back(Get(c, s));
        for (int32_t c = 0; c < cols; ++c) Set(c, r, src[size_t(c)]);
    }
    void ColAssign(int32_t c, int32_t s) {
        std::vector<std::string> src;
        for (int32_t r = 0; r < rows; ++r) src.push_back(Get(s, r));
        for (int32_t r = 0; r < rows; ++r) Set(c, r, src[size_t(r)]);
    }
    // Walks the whole map and so also clears cells far to the right of cols; ColClear stops at the
    // last row. This difference is intended and tested above.
    void RowClear(int32_t r) {
        for (auto it = cells_.begin(); it != cells_.end();)
            it = it->first.second == r ? cells_.erase(it) : std::next(it);
    }
    void ColClear(int32_t c) {
        for (int32_t r = 0; r < rows; ++r) Set(c, r, "");
    }

    // Grows first, then moves rows from the bottom up so that a source row is read before it is
    // overwritten. With 5 rows and an insert of 2 at 2, rows 6, 5 and 4 take rows 4, 3 and 2, row
    // 2 is cleared and row 3 copies it. A count of 0 copies rows onto themselves but still clears
    // row index.
    void InsertRows(int32_t index, int32_t count) {
        SetRowCount(rows + count);
        for (int32_t r = rows - 1; r >= index + count; --r) RowAssign(r, r - count);
        RowClear(index);
        for (int32_t r = index + 1; r <= index + count - 1; ++r) RowAssign(r, index);
    }
    void InsertCols(int32_t index, int32_t count) {
        SetColCount(cols + count);
        for (int32_t c = cols - 1; c >= index + count; --c) ColAssign(c, c - count);
        ColClear(index);
        for (int32_t c = index + 1; c <= index + count - 1; ++c) ColAssign(c, index);
    }
    // Moves rows from the top down, for the same reason that InsertRows goes up. The last sources
    // lie past the end: with 5 rows, deleting 2 at 1 lets row 4 read row 6. The size shrinks last,
    // because the loop needs the old count.
    void DeleteRows(int32_t index, int32_t count) {
        count = std::min(count, rows - index);
        if (count == 0) return;
        for (int32_t r = index; r <= rows - 1; ++r) RowAssign(r, r + count);
        SetRowCount(rows - count);
    }
    void DeleteCols(int32_t index, int32_t count) {
        count = std::min(count, cols - index);
        if (count == 0) return;
        for (int32_t c = index; c <= cols - 1; ++c) ColAssign(c, c + count);
        SetColCount(cols - count);
    }

    // The state of a fresh TmStrGrid: 5 x 5, one fixed row and column, and the cursor on the first
    // cell that is not fixed.
    int32_t cols = 5, rows = 5, fixed_cols = 1, fixed_rows = 1, col = 1, row = 1;

private:
    // Keeps fixed < count. When the new size leaves no room beyond the fixed part, fixed becomes v
    // - 1 and both cursors go to their first free position, the other axis included. Otherwise a
    // cursor past the end moves to the last index. Growing never brings back a lowered fixed
    // count.
    static void SetCount(int32_t v, int32_t& count, int32_t& fixed, int32_t& cursor,
                         int32_t& other_cursor, int32_t& other_fixed) {
        if (v == count) return;
        if (v <= 0) v = 1;
        if (fixed >= v) {
            fixed = v - 1;
            cursor = fixed;
            other_cursor = other_fixed;
        } else if (cursor >= v) {
            cursor = v - 1;
        }
        count = v;
    }
    std::map<std::pair<int32_t, int32_t>, std::string> cells_;
};

void ExpectSame(const TmStrGrid& g, const ModelGrid& m, int step,
                const std::vector<std::pair<int32_t, int32_t>>& far_cells) {
    // These cells lie outside the 24 x 24 window below and would otherwise go unchecked.
    for (const auto& [c, r] : far_cells)
        ASSERT_EQ(g.Cells(c, r), m.Get(c, r)) << "far cell " << c << "," << r;
    ASSERT_EQ(g.ColCount(), m.cols) << "step " << step;
    ASSERT_EQ(g.RowCount(), m.rows) << "step " << step;
    ASSERT_EQ(g.FixedCols(), m.fixed_cols) << "step " << step;
    ASSERT_EQ(g.FixedRows(), m.fixed_rows) << "step " << step;
    ASSERT_EQ(g.Col(), m.col) << "step " << step;
    ASSERT_EQ(g.Row(), m.row) << "step " << step;
    // The window may reach past the current size, so texts hidden beyond the last row or column
    // are compared as well.
    for (int32_t r = 0; r < 24; ++r)
        for (int32_t c = 0; c < 24; ++c)
            ASSERT_EQ(g.Cells(c, r), m.Get(c, r)) << "cell " << c << "," << r << " step " << step;
}

TEST(EditCrossCheck, RandomEditsMatchTheLiteralRules) {
    // A fixed seed repeats the same edits on each run, so the step number in a failure message is
    // enough to find the edit again.
    std::mt19937 rng(20261222);
    for (int round = 0; round < 60; ++round) {
        TmStrGrid g;
        ModelGrid m;
        std::vector<std::pair<int32_t, int32_t>> far_cells;
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        for (int step = 0; step < 120; ++step) {
            switch (pick(0, 9)) {
                case 0:
                case 1: {  // cells anywhere, inside and beyond the size, sometimes far away
                    // Indexes up to 14 often fall outside the grid, whose counts are set to 12 at
                    // most by cases 2 and 3, so hidden cells take part in later shifts.
                    int32_t c = pick(0, 14), r = pick(0, 14);
                    if (pick(0, 20) == 0) c += 5000;
                    if (pick(0, 20) == 0) r += 100000;
                    if (c > 23 || r > 23) far_cells.emplace_back(c, r);
                    std::string s = pick(0, 4) == 0 ? "" : std::to_string(pick(0, 99));
                    g.SetCells(c, r, s);
                    m.Set(c, r, s);
                    break;
                }
                case 2: {
                    // Values of 0 and below are included on purpose: both sides must treat them as
                    // 1.
                    int32_t v = pick(-1, 12);
                    g.SetRowCount(v);
                    m.SetRowCount(v);
                    break;
                }
                case 3: {
                    int32_t v = pick(-1, 12);
                    g.SetColCount(v);
                    m.SetColCount(v);
                    break;
                }
                case 4: {
                    // The upper bound m.rows is itself valid and appends. The index is drawn from
                    // the model, which the previous step proved equal to the grid.
                    int32_t i = pick(0, m.rows), n = pick(0, 3);
                    g.InsertRows(i, n);
                    m.InsertRows(i, n);
                    break;
                }
                case 5: {
                    int32_t i = pick(0, m.cols), n = pick(0, 3);
                    g.InsertCols(i, n);
                    m.InsertCols(i, n);
                    break;
                }
                case 6: {
                    // The count may run past the last row, which exercises the cap.
                    int32_t i = pick(0, m.rows - 1), n = pick(0, 4);
                    g.DeleteRows(i, n);
                    m.DeleteRows(i, n);
                    break;
                }
                case 7: {
                    int32_t i = pick(0, m.cols - 1), n = pick(0, 4);
                    g.DeleteCols(i, n);
                    m.DeleteCols(i, n);
                    break;
                }
                case 8: {
                    int32_t r = pick(0, 14);
                    std::string text =
                        std::to_string(pick(0, 9)) + "|" + (pick(0, 1) ? "" : "q") + "|z";
                    EXPECT_EQ(g.ModifyRow(r, text, "|"), 3);
                    // The model splits by itself, without the grid's code: a is the start of piece
                    // c and b the separator after it. In "7||z" piece 1 has a = b = 2 and is
                    // empty, and piece 2 starts at 3 and runs to the end.
                    for (int32_t c = 0; c < 3; ++c) {
                        size_t a = 0;
                        for (int k = 0; k < c; ++k) a = text.find('|', a) + 1;
                        size_t b = text.find('|', a);
                        m.Set(c, r,
                              text.substr(a, b == std::string::npos ? std::string::npos : b - a));
                    }
                    break;
                }
                default: {
                    // Source and target may be the same, and either may lie outside the size.
                    int32_t r = pick(0, 14), s = pick(0, 14);
                    if (pick(0, 1)) {
                        g.Rows(r).Assign(g.Rows(s));
                        m.RowAssign(r, s);
                    } else {
                        g.Cols(r).Assign(g.Cols(s));
                        m.ColAssign(r, s);
                    }
                    break;
                }
            }
            ExpectSame(g, m, step, far_cells);
            // An ASSERT inside ExpectSame returns from that function alone, so the loop has to
            // stop itself here.
            if (HasFatalFailure()) return;
        }
    }
}

// Inserting 2 at row 1 moves row 3 to 5, and deleting 3 at row 0 brings it to 2. The deep text
// makes the same trip, up by 2 and down by 3.
TEST(EditCrossCheck, SparseGridShiftsTouchOnlyStoredRows) {
    TmStrGrid g;
    g.SetRowCount(INT32_MAX - 10);
    g.SetCells(0, 3, "three");
    g.SetCells(1, INT32_MAX - 20, "deep");
    g.InsertRows(1, 2);
    EXPECT_EQ(g.Cells(0, 5), "three");
    EXPECT_EQ(g.Cells(1, INT32_MAX - 18), "deep");
    g.DeleteRows(0, 3);
    EXPECT_EQ(g.Cells(0, 2), "three");
    EXPECT_EQ(g.Cells(1, INT32_MAX - 21), "deep");
    EXPECT_EQ(g.RowCount(), INT32_MAX - 11);
}

TEST(EditCrossCheck, SparseDeleteReadsTheLastPossibleRow) {
    TmStrGrid g;
    g.SetRowCount(INT32_MAX - 5);
    g.SetCells(1, INT32_MAX, "edge");  // beyond the end: a source that is only read
    // The last row is INT32_MAX - 6, so its source is exactly INT32_MAX, the highest index there
    // is; a sum one larger would overflow.
    g.DeleteRows(0, 6);
    EXPECT_EQ(g.Cells(1, INT32_MAX - 6), "edge");
    EXPECT_EQ(g.Cells(1, INT32_MAX), "edge");
    EXPECT_EQ(g.RowCount(), INT32_MAX - 11);
}

TEST(EditCrossCheck, InsertingNoRowsAtTheLastPossibleRowBlanksOnlyIt) {
    TmStrGrid g;
    g.SetRowCount(INT32_MAX);
    g.SetCells(0, INT32_MAX, "last");
    g.SetCells(0, INT32_MAX - 1, "kept");
    // The index equals RowCount, which an insert allows, and index + 1 would no longer fit in
    // int32_t.
    g.InsertRows(INT32_MAX, 0);
    EXPECT_EQ(g.Cells(0, INT32_MAX), "");
    EXPECT_EQ(g.Cells(0, INT32_MAX - 1), "kept");
    EXPECT_EQ(g.RowCount(), INT32_MAX);
}

}  // namespace
}  // namespace velmora
