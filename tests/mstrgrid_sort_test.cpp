/*
 * Tests the grid's row, column and whole-line sorts in two ways: against results written out by
 * hand, and against a second implementation run on a twin grid. Load fills a grid from texts split
 * at bars, a sort changes it in place, and Dump turns the cells back into texts for comparison.
 * Reference repeats each sort through the grid's row and column views and a TmStrList, so in the
 * random test ties must fall exactly as the list orders them. The fixture sets the collation
 * locale before each test, because the order of text keys depends on it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "grid/mStrGrid.h"
#include "grid/mstrlist.h"
#include "grid/text.h"

namespace velmora {
namespace {

std::string W(std::u16string_view text) { return Utf16ToCp1251(text); }

// The number is stored in the pointer value itself and read back by TagOf. These tags are not
// dereferenced here, so no object has to exist behind them.
TObject Tag(intptr_t n) { return reinterpret_cast<TObject>(n); }
intptr_t TagOf(const TmStrList& list, int32_t i) {
    return reinterpret_cast<intptr_t>(list.GetObject(i));
}

// Rows given as "a|b|c", written from column 0; the grid gets the given size and fixed counts.
void Load(TmStrGrid& g, int32_t cols, int32_t fixed_cols, int32_t fixed_rows,
          const std::vector<std::string>& rows) {
    g.SetColCount(cols);
    g.SetRowCount(static_cast<int32_t>(rows.size()));
    g.SetFixedCols(fixed_cols);
    g.SetFixedRows(fixed_rows);
    // Row r of the vector becomes grid row r. Empty parts count as cells: "|b||a" leaves columns 0
    // and 2 empty and puts b and a in columns 1 and 3.
    for (size_t r = 0; r < rows.size(); ++r) g.ModifyRow(static_cast<int32_t>(r), rows[r], "|");
}

// Rows of the cells in columns 0..cols-1, joined by "|" (cols defaults to ColCount).
std::vector<std::string> Dump(const TmStrGrid& g, int32_t cols = -1, int32_t rows = -1) {
    // A negative count stands for the grid's own size. Larger counts read cells past it, which is
    // how the tests see what a sort did outside the grid.
    if (cols < 0) cols = g.ColCount();
    if (rows < 0) rows = g.RowCount();
    std::vector<std::string> out;
    for (int32_t r = 0; r < rows; ++r) {
        std::string line;
        for (int32_t c = 0; c < cols; ++c) line += (c > 0 ? "|" : "") + g.Cells(c, r);
        out.push_back(line);
    }
    return out;
}

using Rows = std::vector<std::string>;

class GridSortTest : public ::testing::Test {
protected:
    void SetUp() override { SetCollationLocale("ru_RU"); }
};

// --- UseFixed, row by row of the table, for each sort -----------------------------------------

enum class Op { kRow, kCol, kAllRows, kAllCols, kCompleteRows, kCompleteCols };

// One sort with its handling of fixed cells and the whole grid afterwards. PrintTo makes
// GoogleTest show the name instead of the raw bytes.
struct FixedCase {
    const char* name;
    Op op;
    HandleFixed hf;
    Rows want;

    friend void PrintTo(const FixedCase& c, std::ostream* os) { *os << c.name; }
};

class UseFixedTable : public GridSortTest, public ::testing::WithParamInterface<FixedCase> {};

// 3 x 3, one fixed row and one fixed column, every row and column descending.
TEST_P(UseFixedTable, StartAndMovedCellsFollowTheTable) {
    const FixedCase& c = GetParam();
    TmStrGrid g;
    // Example for SortCompleteRows(1) under hfNot: the keys in column 1 are 8, 5, 2 and sorting
    // starts at row 1, so 5 and 2 change places. Only columns 1 and 2 travel, which gives 6|2|1
    // and 3|5|4 with the fixed 6 and 3 still in place.
    Load(g, 3, 1, 1, {"9|8|7", "6|5|4", "3|2|1"});
    g.SetUseFixed(c.hf);
    switch (c.op) {
        case Op::kRow:
            g.SortRow(0);
            break;
        case Op::kCol:
            g.SortCol(0);
            break;
        case Op::kAllRows:
            g.SortAllRows();
            break;
        case Op::kAllCols:
            g.SortAllCols();
            break;
        case Op::kCompleteRows:
            g.SortCompleteRows(1);
            break;
        case Op::kCompleteCols:
            g.SortCompleteColumns(1);
            break;
    }
    EXPECT_EQ(Dump(g), c.want);
}

// Each sort appears under all three HandleFixed values. In the notes between the cases G is the
// number of fixed columns and F that of fixed rows, both 1 here, and three values in a row belong
// to hfNot, hfSmart and hfYes in that order. The lambda at the end names each test after its case,
// so the names must be unique.
INSTANTIATE_TEST_SUITE_P(
    Table, UseFixedTable,
    ::testing::Values(
        // SortRow(r): start column G, G, 0.
        FixedCase{"RowNot", Op::kRow, hfNot, {"9|7|8", "6|5|4", "3|2|1"}},
        FixedCase{"RowSmart", Op::kRow, hfSmart, {"9|7|8", "6|5|4", "3|2|1"}},
        FixedCase{"RowYes", Op::kRow, hfYes, {"7|8|9", "6|5|4", "3|2|1"}},
        // SortCol(c): start row F, F, 0.
        FixedCase{"ColNot", Op::kCol, hfNot, {"9|8|7", "3|5|4", "6|2|1"}},
        FixedCase{"ColSmart", Op::kCol, hfSmart, {"9|8|7", "3|5|4", "6|2|1"}},
        FixedCase{"ColYes", Op::kCol, hfYes, {"3|8|7", "6|5|4", "9|2|1"}},
        // SortAllRows: rows F.., 0.., 0..; start column G, G, 0.
        FixedCase{"AllRowsNot", Op::kAllRows, hfNot, {"9|8|7", "6|4|5", "3|1|2"}},
        FixedCase{"AllRowsSmart", Op::kAllRows, hfSmart, {"9|7|8", "6|4|5", "3|1|2"}},
        FixedCase{"AllRowsYes", Op::kAllRows, hfYes, {"7|8|9", "4|5|6", "1|2|3"}},
        // SortAllCols: columns G.., 0.., 0..; start row F, F, 0.
        FixedCase{"AllColsNot", Op::kAllCols, hfNot, {"9|8|7", "6|2|1", "3|5|4"}},
        FixedCase{"AllColsSmart", Op::kAllCols, hfSmart, {"9|8|7", "3|2|1", "6|5|4"}},
        FixedCase{"AllColsYes", Op::kAllCols, hfYes, {"3|2|1", "6|5|4", "9|8|7"}},
        // SortCompleteRows(c): start row F, F, 0; first moved column G, 0, 0.
        FixedCase{"CompleteRowsNot", Op::kCompleteRows, hfNot, {"9|8|7", "6|2|1", "3|5|4"}},
        FixedCase{"CompleteRowsSmart", Op::kCompleteRows, hfSmart, {"9|8|7", "3|2|1", "6|5|4"}},
        FixedCase{"CompleteRowsYes", Op::kCompleteRows, hfYes, {"3|2|1", "6|5|4", "9|8|7"}},
        // SortCompleteColumns(r): start column G, G, 0; first moved row F, 0, 0.
        FixedCase{"CompleteColsNot", Op::kCompleteCols, hfNot, {"9|8|7", "6|4|5", "3|1|2"}},
        FixedCase{"CompleteColsSmart", Op::kCompleteCols, hfSmart, {"9|7|8", "6|4|5", "3|1|2"}},
        FixedCase{"CompleteColsYes", Op::kCompleteCols, hfYes, {"7|8|9", "4|5|6", "1|2|3"}}),
    [](const ::testing::TestParamInfo<FixedCase>& p) { return std::string(p.param.name); });

// --- The algorithm as written, through the grid's views and a TmStrList ------------------------

struct Reference {
    // The sorts are const but still write to this grid, since constness does not reach through a
    // reference. The grid must outlive the Reference.
    TmStrGrid& g;

    // start becomes SortFrom, so entries before it keep their places. The key settings go to the
    // list as the grid reports them.
    void Prepare(TmStrList& l, int32_t start) const {
        l.SetKeyPos(g.KeyPos());
        l.SetKeyLen(g.KeyLen());
        l.SetSortType(g.KeyType());
        l.SetSortFrom(start);
    }
    // Switching sorted mode on runs one sort. It has to go off again at once: in sorted mode the
    // next Add would place its text by search instead of appending it, and item i would no longer
    // be at index i.
    static void SortOnce(TmStrList& l) {
        l.SetSorted(true);
        l.SetSorted(false);
    }
    // The line is read out completely before the view is cleared, then written back entry by
    // entry. What the view's Clear and Add do with empty texts and with cells past the end is
    // therefore part of the expected result.
    void SortView(TStringGridStrings view, TmStrList& l) const {
        l.Clear();
        for (int32_t i = 0; i < view.Count(); ++i) l.Add(view.Get(i));
        SortOnce(l);
        view.Clear();
        for (int32_t i = 0; i < l.Count(); ++i) view.Add(l.Get(i));
    }
    HandleFixed Hf() const { return g.UseFixed(); }
    // First column to take part when a row is sorted. hfNot and hfSmart agree here; they differ in
    // which lines are sorted and in how much of a line travels.
    int32_t RowStart() const { return Hf() == hfYes ? 0 : g.FixedCols(); }
    int32_t ColStart() const { return Hf() == hfYes ? 0 : g.FixedRows(); }

    void SortRow(int32_t r) const {
        TmStrList l;
        Prepare(l, RowStart());
        SortView(g.Rows(r), l);
    }
    void SortCol(int32_t c) const {
        TmStrList l;
        Prepare(l, ColStart());
        SortView(g.Cols(c), l);
    }
    void SortAllRows() const {
        TmStrList l;
        Prepare(l, RowStart());
        // Only hfNot leaves out the fixed rows. Under hfSmart they are sorted too, but from
        // RowStart on, so 9|8|7 with one fixed column becomes 9|7|8. One list serves all rows
        // because SortView clears it first.
        for (int32_t r = Hf() == hfNot ? g.FixedRows() : 0; r < g.RowCount(); ++r)
            SortView(g.Rows(r), l);
    }
    void SortAllCols() const {
        TmStrList l;
        Prepare(l, ColStart());
        for (int32_t c = Hf() == hfNot ? g.FixedCols() : 0; c < g.ColCount(); ++c)
            SortView(g.Cols(c), l);
    }
    // rows: true for SortCompleteRows (lines are rows, items columns), false for columns.
    void SortComplete(int32_t key, bool rows) const {
        // start is the first line that may change place, moved the first cell that travels with
        // its line. Under hfSmart the fixed lines stay but whole lines travel, under hfNot the
        // fixed cells of a line stay behind as well.
        const int32_t start = rows ? ColStart() : RowStart();
        const int32_t moved = Hf() != hfNot ? 0 : (rows ? g.FixedCols() : g.FixedRows());
        const int32_t items = rows ? g.ColCount() : g.RowCount();
        // item is the position within a line. The two lambdas turn item and line into column and
        // row, so the loops below serve both directions.
        auto cell = [&](int32_t item, int32_t line) -> std::string {
            return rows ? g.Cells(item, line) : g.Cells(line, item);
        };
        auto set = [&](int32_t item, int32_t line, const std::string& s) {
            if (rows) {
                g.SetCells(item, line, s);
            } else {
                g.SetCells(line, item, s);
            }
        };
        TmStrList l;
        Prepare(l, start);
        TStringGridStrings keys = rows ? g.Cols(key) : g.Rows(key);
        for (int32_t i = 0; i < keys.Count(); ++i) l.Add(keys.Get(i));
        // Each key remembers the line it came from. After the sort the tag at k names the line
        // that belongs at k, so the tags form a permutation to apply to the grid.
        for (int32_t i = 0; i < l.Count(); ++i) l.PutObject(i, Tag(i));
        SortOnce(l);
        for (;;) {
            int32_t k = 0;
            while (k < l.Count() && TagOf(l, k) == k) ++k;
            if (k == l.Count()) break;
            TmStrList saved;
            saved.AddStrings(rows ? g.Rows(k) : g.Cols(k));
            for (;;) {
                const auto src = static_cast<int32_t>(TagOf(l, k));
                // The tag is settled before the test below. A source that already carries its own
                // number is then the first line of the cycle; its old text is overwritten and has
                // to come from saved.
                l.PutObject(k, Tag(k));
                if (TagOf(l, src) == src) break;
                for (int32_t i = moved; i < items; ++i) set(i, k, cell(i, src));
                k = src;
            }
            for (int32_t i = moved; i < items; ++i) set(i, k, saved.Get(i));
        }
    }
};

std::string RandomCell(std::mt19937& rng) {
    // The empty text stands twice to be drawn twice as often. The others include texts that tie
    // when case is ignored, numbers, and texts that are no numbers.
    static const std::vector<std::string> cells = {
        "",
        "",
        " ",
        "a",
        "A",
        "b",
        "Z",
        "10",
        "9",
        "-1",
        "0",
        "2.5",
        "x1",
        "ab",
        "abc",
        W(u"ёж"),
        W(u"Еда"),
        W(u"я"),
        "a long text that lives on the heap",
    };
    return cells[std::uniform_int_distribution<size_t>(0, cells.size() - 1)(rng)];
}

// The rounds cycle through the six sorts, 500 each. The seed is fixed so that a failing round
// comes back on the next run.
TEST_F(GridSortTest, EverySortMatchesTheViewBasedAlgorithmOnRandomGrids) {
    std::mt19937 rng(424242);
    auto below = [&](int32_t n) { return std::uniform_int_distribution<int32_t>(0, n - 1)(rng); };
    const char* const names[] = {"SortRow",     "SortCol",          "SortAllRows",
                                 "SortAllCols", "SortCompleteRows", "SortCompleteColumns"};
    for (int round = 0; round < 3000; ++round) {
        const int32_t cols = 1 + below(6);
        const int32_t rows = 1 + below(7);
        TmStrGrid got;
        TmStrGrid want;
        for (TmStrGrid* g : {&got, &want}) {
            g->SetColCount(cols);
            g->SetRowCount(rows);
        }
        // Drawn below the size, so at least one column and one row are not fixed.
        const int32_t fixed_cols = below(cols);
        const int32_t fixed_rows = below(rows);
        const auto hf = static_cast<HandleFixed>(below(3));
        const auto type = static_cast<TMSortType>(below(3));
        const int32_t key_pos = below(4) - 1;  // 0 and -1 count as 1
        const int32_t key_len = below(3) == 0 ? kMaxKeyLen : below(4);
        std::vector<std::string> cells;
        // Cells beyond ColCount and RowCount too: some sorts must leave them, some clear them.
        for (int32_t r = 0; r < rows + 2; ++r)
            for (int32_t c = 0; c < cols + 2; ++c) cells.push_back(RandomCell(rng));
        for (TmStrGrid* g : {&got, &want}) {
            g->SetFixedCols(fixed_cols);
            g->SetFixedRows(fixed_rows);
            g->SetUseFixed(hf);
            g->SetKeyType(type);
            g->SetKeyPos(key_pos);
            g->SetKeyLen(key_len);
            // Both grids receive the same cells, found at r * (cols + 2) + c. With 3 columns, row
            // 1 starts at index 5.
            for (int32_t r = 0; r < rows + 2; ++r)
                for (int32_t c = 0; c < cols + 2; ++c)
                    g->SetCells(c, r, cells[static_cast<size_t>(r * (cols + 2) + c)]);
        }
        const int op = round % 6;
        const int32_t row = below(rows);
        const int32_t col = below(cols);
        Reference ref{want};
        switch (op) {
            case 0:
                got.SortRow(row), ref.SortRow(row);
                break;
            case 1:
                got.SortCol(col), ref.SortCol(col);
                break;
            case 2:
                got.SortAllRows(), ref.SortAllRows();
                break;
            case 3:
                got.SortAllCols(), ref.SortAllCols();
                break;
            case 4:
                got.SortCompleteRows(col), ref.SortComplete(col, true);
                break;
            default:
                got.SortCompleteColumns(row), ref.SortComplete(row, false);
                break;
        }
        // Reading one column and one row more than was filled also shows a write that lands beyond
        // the stored cells.
        ASSERT_EQ(Dump(got, cols + 3, rows + 3), Dump(want, cols + 3, rows + 3))
            << names[op] << " round " << round << " hf " << int(hf) << " type " << int(type)
            << " key " << key_pos << "," << key_len << " row " << row << " col " << col;
    }
}

// --- Edge cases --------------------------------------------------------------------------------

TEST_F(GridSortTest, CompleteRowsUnderAHeaderRowMovesWholeRows) {
    TmStrGrid g;
    Load(g, 3, 0, 1, {"Name|Link|", "b|2|x", "C|3|y", "a|1|z"});
    // C ends up after b because case is ignored; in byte order it would come first. Name would
    // sort last if the header took part.
    g.SortCompleteRows(0);
    EXPECT_EQ(Dump(g), (Rows{"Name|Link|", "a|1|z", "b|2|x", "C|3|y"}));
}

TEST_F(GridSortTest, FixedColumnStaysUnderHfNotAndTravelsUnderHfSmart) {
    // The keys b and a swap rows 1 and 2. The numbers in the fixed column tell whether it was
    // carried along.
    for (const HandleFixed hf : {hfNot, hfSmart}) {
        TmStrGrid g;
        Load(g, 3, 1, 1, {"#|key|v", "1|b|x", "2|a|y"});
        g.SetUseFixed(hf);
        g.SortCompleteRows(1);
        EXPECT_EQ(Dump(g), hf == hfNot ? (Rows{"#|key|v", "1|a|y", "2|b|x"})
                                       : (Rows{"#|key|v", "2|a|y", "1|b|x"}));
    }
}

TEST_F(GridSortTest, SortRowStoresEmptyCellsAsBlanksFixedOnesToo) {
    TmStrGrid g;
    Load(g, 4, 1, 1, {"|b||a", "x|y|z|w"});
    // Columns 1 to 3 go from b, empty, a to empty, a, b. The fixed cell in column 0 keeps its
    // place but still turns into a blank.
    g.SortRow(0);
    EXPECT_EQ(Dump(g), (Rows{" | |a|b", "x|y|z|w"}));
}

TEST_F(GridSortTest, NumericColumnPutsNonNumbersWithTheZerosInTextOrder) {
    TmStrGrid g;
    Load(g, 1, 0, 0, {"10", "9", "x", "0", "-1", "abc", ""});
    // The texts x and abc read as 0 like the real 0, so they form one run between -1 and 9.
    g.SetKeyType(soNumeric);
    g.SortCol(0);
    // The empty cell reads 0 and sorts first among the zeros; it comes back as " ".
    EXPECT_EQ(Dump(g), (Rows{"-1", " ", "0", "abc", "x", "9", "10"}));
}

// The row sort compares c and d in column 1, the column sort a and b in row 0. Nothing has to
// move, so the empty cell at column 2, row 1 must stay empty and not become a blank.
TEST_F(GridSortTest, StrictlyAscendingKeysLeaveTheGridAsItIs) {
    for (const bool rows : {true, false}) {
        TmStrGrid g;
        Load(g, 3, 1, 1, {"h|a|b", "x|c|", "y|d|e"});
        g.SetCells(7, 1, "far right");
        g.SetCells(1, 9, "far down");
        const Rows before = Dump(g, 9, 10);
        if (rows) {
            g.SortCompleteRows(1);
        } else {
            g.SortCompleteColumns(0);
        }
        EXPECT_EQ(Dump(g, 9, 10), before) << rows;
    }
}

TEST_F(GridSortTest, CellsOutsideTheGridFollowEachSortsRule) {
    struct Case {
        const char* name;
        std::function<void(TmStrGrid&)> sort;
        Rows want;  // 4 x 4: the grid and one column and row beyond it
    };
    const std::vector<Case> cases = {
        {"SortRow clears its row beyond ColCount",
         [](TmStrGrid& g) { g.SortRow(0); },
         {"g|h|i|", "f|e|d|", "c|b|a|", "below|below1||"}},
        {"SortCol keeps its column beyond RowCount",
         [](TmStrGrid& g) { g.SortCol(1); },
         {"i|b|g|right", "f|e|d|", "c|h|a|", "below|below1||"}},
        {"SortCompleteRows keeps both",
         [](TmStrGrid& g) { g.SortCompleteRows(1); },
         {"c|b|a|right", "f|e|d|", "i|h|g|", "below|below1||"}},
        {"SortCompleteColumns keeps both",
         [](TmStrGrid& g) { g.SortCompleteColumns(1); },
         {"g|h|i|right", "d|e|f|", "a|b|c|", "below|below1||"}},
    };
    for (const Case& c : cases) {
        TmStrGrid g;
        Load(g, 3, 0, 0, {"i|h|g", "f|e|d", "c|b|a"});
        // These cells lie just past the 3 x 3 grid, one to the right and two below. Only
        // SortRow(0) drops one of them, the one in its own row.
        g.SetCells(3, 0, "right");
        g.SetCells(0, 3, "below");
        g.SetCells(1, 3, "below1");
        c.sort(g);
        EXPECT_EQ(Dump(g, 4, 4), c.want) << c.name;
    }
}

TEST_F(GridSortTest, WholeRowAndColumnSortsMoveTextsInsteadOfCopying) {
    // 64 characters exceed the inline storage of common std::string implementations, so the text
    // sits in a heap block. A move hands that block on and data() keeps its address; a copy would
    // need another block.
    const std::string long_text(64, 'q');
    struct Case {
        const char* name;
        HandleFixed hf;
        bool rows;
        Rows grid;
    };
    for (const Case& c : {Case{"rows, whole", hfSmart, true, {"h|h|h", "x|z|b", "y|a|a"}},
                          Case{"rows, by cell", hfNot, true, {"h|h|h", "x|z|b", "y|a|a"}},
                          Case{"columns", hfSmart, false, {"h|h|h", "x|b|b", "y|z|a"}}}) {
        TmStrGrid g;
        Load(g, 3, 1, 1, c.grid);
        g.SetUseFixed(c.hf);
        g.SetCells(2, 1, long_text);
        const char* const data = g.Cells(2, 1).data();
        // In both row cases the keys z and a swap rows 1 and 2, so the long text goes down one
        // row. In the column case row 2 holds z and a, so columns 1 and 2 swap and the text goes
        // to column 1.
        if (c.rows) {
            g.SortCompleteRows(1);
            EXPECT_EQ(g.Cells(2, 2), long_text) << c.name;
            EXPECT_EQ(g.Cells(2, 2).data(), data) << c.name;
        } else {
            g.SortCompleteColumns(2);
            EXPECT_EQ(g.Cells(1, 1), long_text) << c.name;
            EXPECT_EQ(g.Cells(1, 1).data(), data) << c.name;
        }
    }
}

TEST_F(GridSortTest, SparseRowsFarBelowTheDenseOnesMoveToo) {
    TmStrGrid g;
    g.SetColCount(2);
    // The unfilled rows count as keys too: 1999998 empty ones take the first places and leave rows
    // 1999998 and 1999999 to a and b.
    g.SetRowCount(2000000);
    g.SetFixedRows(0);
    g.SetFixedCols(0);
    g.SetCells(0, 1999999, "a");
    g.SetCells(1, 1999999, "last");
    g.SetCells(0, 3, "b");
    g.SetCells(1, 3, "third");
    // Empty keys come first, so both stored rows go to the very end, in key order.
    g.SortCompleteRows(0);
    EXPECT_EQ(g.Cells(1, 1999998), "last");
    EXPECT_EQ(g.Cells(1, 1999999), "third");
    EXPECT_EQ(g.Cells(1, 3), "");
    // Row 0 now holds z and y, so the two columns swap. The rows at the far end must follow: last
    // goes from column 1 to 0 and a from 0 to 1.
    g.SetCells(0, 0, "z");
    g.SetCells(1, 0, "y");
    g.SortCompleteColumns(0);
    EXPECT_EQ(g.Cells(0, 1999998), "last");
    EXPECT_EQ(g.Cells(1, 1999998), "a");
}

TEST_F(GridSortTest, IndexesOutsideTheGridThrow) {
    TmStrGrid g;  // 5 x 5
    // Valid indexes run from 0 to 4, so these are the nearest bad ones on either side.
    for (const int32_t bad : {-1, 5}) {
        EXPECT_THROW(g.SortRow(bad), std::out_of_range) << bad;
        EXPECT_THROW(g.SortCol(bad), std::out_of_range) << bad;
        EXPECT_THROW(g.SortCompleteRows(bad), std::out_of_range) << bad;
        EXPECT_THROW(g.SortCompleteColumns(bad), std::out_of_range) << bad;
    }
}

}  // namespace
}  // namespace velmora
