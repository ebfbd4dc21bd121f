/*
 * Drives TStringGrid through its setters and reads the result back, covering the size, fixed and
 * cursor rules, the cell storage, and the row and column views. A recurring rule is that sizes and
 * stored cells are separate: text can be written, kept and read outside ColCount by RowCount. Each
 * view operation then differs in whether it stops at the current size. Every test builds its own
 * grid, so none depends on another's order. Two tests also look into the grid's internal store,
 * where reads alone can't show how cells are held.
 */
#include "grid/strgrid.h"

#include "grid/internal/cellstore.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora {
namespace {

// With one fixed row and column the cursor starts at (1, 1), the first free cell, and a cell never
// written reads as empty text.
TEST(StringGridConstruction, DefaultsAreFiveByFiveWithOneFixedRowAndColumn) {
    TStringGrid g;
    EXPECT_EQ(g.ColCount(), 5);
    EXPECT_EQ(g.RowCount(), 5);
    EXPECT_EQ(g.FixedCols(), 1);
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(g.Col(), 1);
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.Cells(0, 0), "");
}

// One change of RowCount, applied to a grid of 10 rows and 4 columns with the cursor in column 3.
struct SizeCase {
    const char* name;
    int32_t fixed_rows;
    int32_t start_row;  // cursor row before the change
    int32_t new_count;
    int32_t want_count;
    int32_t want_fixed;
    int32_t want_row;
    int32_t want_col;  // the cursor column goes to FixedCols when fixed rows are lowered

    // GoogleTest finds this by argument-dependent lookup and prints the case name in place of the
    // raw bytes.
    friend void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }
};

class RowCountSetter : public ::testing::TestWithParam<SizeCase> {};

// The order of setup matters: the default 5 rows would refuse start row 8, so the count is raised
// first. Column 3 differs from FixedCols (1), so want_col shows whether the cursor was sent home
// or left alone.
TEST_P(RowCountSetter, FollowsTheSizeRules) {
    const SizeCase& c = GetParam();
    TStringGrid g;
    g.SetRowCount(10);
    g.SetColCount(4);
    g.SetFixedRows(c.fixed_rows);
    g.SetRow(c.start_row);
    g.SetCol(3);
    g.SetRowCount(c.new_count);
    EXPECT_EQ(g.RowCount(), c.want_count);
    EXPECT_EQ(g.FixedRows(), c.want_fixed);
    EXPECT_EQ(g.Row(), c.want_row);
    EXPECT_EQ(g.Col(), c.want_col);
}

// Fixed rows must leave at least one free row. With 3 fixed and a new count of 2, fixed drops to 1
// and the cursor goes to (1, 1). With 2 fixed and a new count of 3 they still fit, so row 5 is
// only clamped to 2 and column 3 stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowCountSetter,
    ::testing::Values(SizeCase{"SameValueDoesNothing", 1, 4, 10, 10, 1, 4, 3},
                      SizeCase{"GrowingNeverMovesTheCursor", 1, 4, 20, 20, 1, 4, 3},
                      SizeCase{"ShrinkBelowCursorClampsIt", 1, 8, 5, 5, 1, 4, 3},
                      SizeCase{"ShrinkAboveCursorKeepsIt", 1, 2, 5, 5, 1, 2, 3},
                      SizeCase{"ZeroBecomesOneAndDropsFixed", 1, 4, 0, 1, 0, 0, 1},
                      SizeCase{"NegativeBecomesOne", 1, 4, -7, 1, 0, 0, 1},
                      SizeCase{"FixedLoweredMovesCursorHome", 3, 5, 2, 2, 1, 1, 1},
                      SizeCase{"FixedJustBelowStays", 2, 5, 3, 3, 2, 2, 3}),
    [](const auto& p) { return std::string(p.param.name); });

// One column leaves no room for a fixed one, so FixedCols drops to 0. The row moves from 4 to 1 as
// well, although RowCount didn't change.
TEST(StringGridSizes, ColCountLowersFixedColsAndSendsCursorToFirstFreeCell) {
    TStringGrid g;
    g.SetRowCount(6);
    g.SetRow(4);
    g.SetColCount(1);
    EXPECT_EQ(g.ColCount(), 1);
    EXPECT_EQ(g.FixedCols(), 0);
    EXPECT_EQ(g.Col(), 0);
    EXPECT_EQ(g.Row(), 1);  // FixedRows
}

// In the 5 by 5 default the cursor may stand on rows 1 to 4, and 5 fixed rows would leave none
// free. Row 0 becomes legal only once FixedRows is 0.
TEST(StringGridSizes, FixedAndCursorSettersRejectValuesOutsideTheGrid) {
    TStringGrid g;
    EXPECT_THROW(g.SetFixedRows(5), std::out_of_range);
    EXPECT_THROW(g.SetFixedCols(-1), std::out_of_range);
    EXPECT_THROW(g.SetRow(0), std::out_of_range);  // a fixed row
    EXPECT_THROW(g.SetRow(5), std::out_of_range);
    EXPECT_THROW(g.SetCol(5), std::out_of_range);
    g.SetFixedRows(0);
    g.SetRow(0);
    EXPECT_EQ(g.Row(), 0);
    g.SetFixedRows(3);  // the cursor leaves the rows that became fixed
    EXPECT_EQ(g.Row(), 3);
}

// Cell (9, 7) is written while the grid is 5 by 5 and survives a shrink to 2 by 2. Growing to 10
// by 8 makes it the last cell.
TEST(CellStore, CellsOutsideTheSizeStayStoredAndReappear) {
    TStringGrid g;
    g.SetCells(9, 7, "far");
    EXPECT_EQ(g.Cells(9, 7), "far");
    g.SetColCount(2);
    g.SetRowCount(2);
    EXPECT_EQ(g.Cells(9, 7), "far");
    g.SetColCount(10);
    g.SetRowCount(8);
    EXPECT_EQ(g.Rows(7).Get(9), "far");
}

TEST(CellStore, ExtremeIndexesAreStoredWithoutDenseGrowth) {
    TStringGrid g;
    const std::vector<std::pair<int32_t, int32_t>> cells = {
        {INT32_MAX, 0}, {0, INT32_MAX}, {INT32_MAX, INT32_MAX}, {INT32_MAX - 1, 3}, {2, 1 << 30}};
    for (const auto& [c, r] : cells) g.SetCells(c, r, std::to_string(c) + ":" + std::to_string(r));
    for (const auto& [c, r] : cells)
        EXPECT_EQ(g.Cells(c, r), std::to_string(c) + ":" + std::to_string(r));
    // Rows 1 << 30 and INT32_MAX were written, so a row array sized by the highest index would far
    // exceed this bound.
    EXPECT_LT(internal::GridStore::Of(g).DenseRows(), 5000);
    EXPECT_EQ(g.Cells(INT32_MAX, 1), "");
    // Blanking one far cell must leave column 0 of the same row intact.
    g.SetCells(INT32_MAX, INT32_MAX, "");
    EXPECT_EQ(g.Cells(INT32_MAX, INT32_MAX), "");
    EXPECT_EQ(g.Cells(0, INT32_MAX), "0:2147483647");
}

TEST(CellStore, NegativeIndexesReadEmptyAndIgnoreWrites) {
    TStringGrid g;
    g.SetCells(-1, 0, "x");
    g.SetCells(0, -1, "x");
    g.SetCells(INT32_MIN, INT32_MIN, "x");
    EXPECT_EQ(g.Cells(-1, 0), "");
    EXPECT_EQ(g.Cells(0, -1), "");
    // The write to (-1, 0) names a valid row, yet it must not create that row.
    EXPECT_FALSE(internal::GridStore::Of(g).HoldsRow(0));
}

// Column 100 is stored first, then columns 0 to 99 fill in up to it. Its text must survive the
// move into the dense row, and the write to 101 must not disturb it.
TEST(CellStore, FarCellsJoinTheDenseRowWhenItGrowsOverThem) {
    TStringGrid g;
    g.SetCells(100, 0, "hundred");  // beyond the dense slack of an empty row
    for (int32_t c = 0; c < 100; ++c) g.SetCells(c, 0, "c" + std::to_string(c));
    EXPECT_EQ(g.Cells(100, 0), "hundred");
    EXPECT_EQ(g.Cells(99, 0), "c99");
    g.SetCells(101, 0, "next");
    EXPECT_EQ(g.Cells(100, 0), "hundred");
    EXPECT_EQ(g.Cells(101, 0), "next");
}

// --- Row and column views ------------------------------------------------------------------

class GridViews : public ::testing::Test {
protected:
    // Text is the column letter plus the row number, so (2, 1) holds "c1". The fill is 4 by 4 in a
    // 3 by 3 grid: index 3 lies just outside and shows whether an operation stops at the current
    // size.
    void SetUp() override {
        g.SetColCount(3);
        g.SetRowCount(3);
        for (int32_t r = 0; r < 4; ++r)
            for (int32_t c = 0; c < 4; ++c)
                g.SetCells(c, r, std::string(1, char('a' + c)) + std::to_string(r));
    }
    TStringGrid g;
};

TEST_F(GridViews, CountIsTheCurrentSizeAndItemsBeyondItStillRead) {
    EXPECT_EQ(g.Rows(1).Count(), 3);
    EXPECT_EQ(g.Cols(1).Count(), 3);
    EXPECT_EQ(g.Rows(1).Get(3), "d1");
    EXPECT_EQ(g.Cols(1).Get(3), "b3");
    g.Cols(2).Put(1, "new");
    EXPECT_EQ(g.Cells(2, 1), "new");
}

TEST_F(GridViews, ClearingARowBlanksItsStoredCellsBeyondColCountToo) {
    g.Rows(1).Clear();
    for (int32_t c = 0; c < 4; ++c) EXPECT_EQ(g.Cells(c, 1), "") << c;
    EXPECT_EQ(g.Cells(0, 0), "a0");
}

// Unlike a row's Clear, this stops at RowCount, so "b3" stays.
TEST_F(GridViews, ClearingAColumnBlanksOnlyItsRowCountCells) {
    g.Cols(1).Clear();
    for (int32_t r = 0; r < 3; ++r) EXPECT_EQ(g.Cells(1, r), "") << r;
    EXPECT_EQ(g.Cells(1, 3), "b3");
}

TEST_F(GridViews, AssignCopiesTheCurrentSizeOnly) {
    g.Rows(0).Assign(g.Rows(2));
    EXPECT_EQ(g.Cells(0, 0), "a2");
    EXPECT_EQ(g.Cells(2, 0), "c2");
    EXPECT_EQ(g.Cells(3, 0), "d0");  // column ColCount is not copied
    g.Cols(0).Assign(g.Cols(1));
    EXPECT_EQ(g.Cells(0, 1), "b1");
    EXPECT_EQ(g.Cells(0, 3), "a3");
    EXPECT_EQ(g.Cells(1, 1), "b1");  // the source is left as it was
}

// Row 50 was never written and counts as empty text, yet the copy still stops at ColCount and
// keeps "d1".
TEST_F(GridViews, AssignOfAnEmptyRowBlanksTheTarget) {
    g.Rows(1).Assign(g.Rows(50));
    EXPECT_EQ(g.Cells(0, 1), "");
    EXPECT_EQ(g.Cells(2, 1), "");
    EXPECT_EQ(g.Cells(3, 1), "d1");
}

// Add returns the index it filled, or -1 when no cell is free. Empty text is stored as a space so
// that the cell counts as taken; otherwise the next Add would land on index 1 again.
TEST_F(GridViews, AddFillsTheFirstEmptyCellAndStoresABlankForEmptyText) {
    g.SetCells(1, 1, "");
    auto row = g.Rows(1);
    EXPECT_EQ(row.Add(""), 1);
    EXPECT_EQ(g.Cells(1, 1), " ");
    EXPECT_EQ(row.Add("x"), -1);  // every cell below ColCount holds text
    EXPECT_EQ(g.Cells(3, 1), "d1");
    g.Cols(2).Clear();
    EXPECT_EQ(g.Cols(2).Add("p"), 0);
    EXPECT_EQ(g.Cols(2).Add("q"), 1);
    EXPECT_EQ(g.Cells(2, 1), "q");
}

// Index 0 is in range for both views, so the exception comes from the operation itself.
TEST_F(GridViews, InsertAndDeleteAreRefused) {
    EXPECT_THROW(g.Rows(0).Insert(0, "x"), std::logic_error);
    EXPECT_THROW(g.Cols(0).Delete(0), std::logic_error);
}

}  // namespace
}  // namespace velmora
