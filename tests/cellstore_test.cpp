// The cell store's own edge cases, seen through the grid: rows filled sparsely (texts far apart
// go to the row's map, not into a vector of empty texts), far rows beside dense ones, and the
// last row and column an int32_t can name.

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "grid/internal/cellstore.h"
#include "grid/mStrGrid.h"

namespace velmora {
namespace {

// "a", then 199 empty cells, then "b" at column 200 and "c" at 400.
std::string SparseLine() { return "a" + std::string(200, '|') + "b" + std::string(200, '|') + "c"; }

TEST(CellStoreSparseRow, ReadsAndEditsLikeADenseOne) {
    TmStrGrid g;
    EXPECT_EQ(g.ModifyRow(1, SparseLine(), "|"), 401);
    EXPECT_EQ(g.Cells(0, 1), "a");
    EXPECT_EQ(g.Cells(199, 1), "");
    EXPECT_EQ(g.Cells(200, 1), "b");
    EXPECT_EQ(g.Cells(400, 1), "c");
    // Writing next to the vector grows it over nothing; writing over a mapped cell replaces it.
    g.SetCells(3, 1, "d");
    g.SetCells(200, 1, "B");
    EXPECT_EQ(g.Cells(3, 1), "d");
    EXPECT_EQ(g.Cells(200, 1), "B");
    // Filling the gap makes the row dense again; every text keeps its column.
    for (int32_t c = 4; c < 200; ++c) g.SetCells(c, 1, "f");
    g.SetCells(201, 1, "g");
    EXPECT_EQ(g.Cells(0, 1), "a");
    EXPECT_EQ(g.Cells(199, 1), "f");
    EXPECT_EQ(g.Cells(200, 1), "B");
    EXPECT_EQ(g.Cells(201, 1), "g");
    EXPECT_EQ(g.Cells(400, 1), "c");
    // A second fill of the row rewrites exactly the pieces it has.
    EXPECT_EQ(g.ModifyRow(1, "x||", "|"), 3);
    EXPECT_EQ(g.Cells(0, 1), "x");
    EXPECT_EQ(g.Cells(1, 1), "");
    EXPECT_EQ(g.Cells(3, 1), "d");
    EXPECT_EQ(g.Cells(400, 1), "c");
}

TEST(CellStoreSparseRow, ColumnEditsMoveMappedCells) {
    TmStrGrid g;
    g.SetColCount(401);
    g.ModifyRow(0, SparseLine(), "|");
    g.DeleteCols(100, 100);  // column 200 moves to 100, 400 to 300
    EXPECT_EQ(g.Cells(100, 0), "b");
    EXPECT_EQ(g.Cells(300, 0), "c");
    EXPECT_EQ(g.Cells(200, 0), "");
    g.InsertCols(1, 50);
    EXPECT_EQ(g.Cells(0, 0), "a");
    EXPECT_EQ(g.Cells(150, 0), "b");
    EXPECT_EQ(g.Cells(350, 0), "c");
}

// Inserting columns far beyond a short row's end moves its cells into the row's map: the row
// never holds a vector as long as the shift.
TEST(CellStoreSparseRow, ALongColumnInsertMovesCellsToTheMap) {
    TmStrGrid g;
    g.ModifyRow(0, "a|b|c", "|");
    g.InsertCols(1, 1 << 30);
    EXPECT_EQ(g.ColCount(), 5 + (1 << 30));
    EXPECT_EQ(g.CellView(0, 0), "a");
    EXPECT_EQ(g.CellView(1, 0), "");
    EXPECT_EQ(g.CellView((1 << 30) + 1, 0), "b");
    EXPECT_EQ(g.CellView((1 << 30) + 2, 0), "c");
    g.DeleteCols(1, 1 << 30);
    EXPECT_EQ(g.CellView(1, 0), "b");
    EXPECT_EQ(g.CellView(2, 0), "c");
}

TEST(CellStoreSparseRow, SavesAndSearchesItsMappedCells) {
    TmStrGrid g;
    g.SetColCount(401);
    g.SetRowCount(1);
    g.SetFixedCols(0);
    g.SetFixedRows(0);
    g.ModifyRow(0, SparseLine(), "|");
    int32_t col = 0;
    int32_t row = 0;
    ASSERT_TRUE(g.FindFirst("c", true, col, row));
    EXPECT_EQ(col, 400);
    const auto file = std::filesystem::temp_directory_path() /
                      ("velmora_cellstore_" + std::to_string(::getpid()) + ".txt");
    ASSERT_TRUE(g.SaveToFile(file, "|"));
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(file);
    EXPECT_EQ(bytes, SparseLine() + "\r\n");
}

// Rows filled in bulk borrow their cells from shared blocks; a row that grows moves its cells
// to a block of its own, and a block goes when its last row lets go of it. ASan watches every
// step for a cell read after its block went.
TEST(CellStoreBlocks, RowsMoveOutWhenTheyGrowAndBlocksGoWithTheirLastRow) {
    TmStrGrid g;
    g.SetColCount(3);
    g.SetRowCount(2000);
    const std::string long_text(40, 'L');
    for (int32_t r = 0; r < 2000; ++r)
        g.ModifyRow(r, std::to_string(1999 - r) + "|" + long_text + "|c", "|");
    g.SetCells(10, 5, "grown");  // row 5 leaves its block
    EXPECT_EQ(g.Cells(0, 5), "1994");
    EXPECT_EQ(g.Cells(1, 5), long_text);
    EXPECT_EQ(g.Cells(10, 5), "grown");
    EXPECT_EQ(g.Cells(0, 6), "1993");
    g.Rows(7).Assign(g.Rows(8));  // a copy of a borrowing row
    EXPECT_EQ(g.Cells(0, 7), "1991");

    g.SetKeyType(soNumeric);
    g.SetUseFixed(hfYes);
    g.SortCompleteRows(0);  // whole rows move, blocks and all
    EXPECT_EQ(g.Cells(0, 0), "0");
    EXPECT_EQ(g.Cells(0, 1999), "1999");
    EXPECT_EQ(g.Cells(1, 1999), long_text);

    for (int32_t r = 0; r < 2000; ++r) g.Rows(r).Clear();  // every block is let go
    for (int32_t r = 0; r < 2000; ++r) EXPECT_EQ(g.Cells(0, r), "") << r;
    for (int32_t r = 0; r < 2000; ++r) g.ModifyRow(r, "x|" + long_text, "|");
    EXPECT_EQ(g.Cells(0, 1999), "x");
    EXPECT_EQ(g.Cells(1, 0), long_text);
    g.DeleteRows(0, 1000);
    EXPECT_EQ(g.Cells(1, 999), long_text);
}

TEST(CellStoreFarRows, MoveBesideDenseOnesUpToTheLastRow) {
    TmStrGrid g;
    for (int32_t r = 0; r < 3; ++r) g.SetCells(0, r, "d" + std::to_string(r));
    g.SetCells(0, 1 << 30, "mid");
    g.SetCells(0, INT32_MAX, "last");
    g.SetCells(INT32_MAX, INT32_MAX, "corner");
    g.SetRowCount(INT32_MAX);  // rows 0..2147483646; row 2147483647 lies beyond the end
    g.DeleteRows(1, 1);
    EXPECT_EQ(g.Cells(0, 0), "d0");
    EXPECT_EQ(g.Cells(0, 1), "d2");
    EXPECT_EQ(g.Cells(0, 2), "");
    EXPECT_EQ(g.Cells(0, (1 << 30) - 1), "mid");
    EXPECT_EQ(g.Cells(0, 1 << 30), "");
    // The last row is filled from the row beyond the end, which keeps its cells.
    EXPECT_EQ(g.Cells(0, INT32_MAX - 1), "last");
    EXPECT_EQ(g.Cells(0, INT32_MAX), "last");
    EXPECT_EQ(g.Cells(INT32_MAX, INT32_MAX), "corner");
    EXPECT_LT(internal::GridStore::Of(g).DenseRows(), 1 << 20) << "memory follows the cells";

    int32_t col = 0;
    int32_t row = 0;
    g.SetKeyType(soStringCaseSensitive);
    g.SetRowCount(INT32_MAX);
    ASSERT_TRUE(g.FindFirstInCol("last", 0, col, row));
    EXPECT_EQ(row, INT32_MAX - 1);
    EXPECT_FALSE(g.FindNext(col, row)) << "row 2147483647 lies beyond the searched area";
    g.SetUseFixed(hfYes);
    ASSERT_TRUE(g.FindFirstInRow("last", INT32_MAX, col, row));
    EXPECT_EQ(std::make_pair(col, row), std::make_pair(0, INT32_MAX));
}

// How a grid keeps a text depends on how it came in: a fresh row filled in bulk keeps texts over
// 15 bytes in shared blocks, SetCells keeps them in a string of the cell's own, and Cells gives
// any cell it reads such a string. Every reader must see the same text whichever way it is kept.
enum class Kept { kFilled, kSet, kRead };

void Put(TmStrGrid& g, int32_t row, const std::string& text, Kept kept) {
    g.Rows(row).Clear();
    if (kept == Kept::kFilled) {
        g.ModifyRow(row, text, "|");
    } else {
        g.SetCells(0, row, text);
    }
    if (kept == Kept::kRead) (void)g.Cells(0, row);
}

// Lengths around 15/16 and 32/33, where the searches change how they read a text.
TEST(CellKinds, SearchAndReadAgreeWithTheTextHoweverItIsKept) {
    for (const Kept kept : {Kept::kFilled, Kept::kSet, Kept::kRead}) {
        for (size_t n = 1; n <= 40; ++n) {
            std::string text(n, 'a');
            for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>('A' + i);  // no repeats
            TmStrGrid g;
            g.SetColCount(1);
            g.SetRowCount(3);
            g.SetFixedCols(0);
            g.SetFixedRows(0);
            Put(g, 1, text, kept);
            const std::string what =
                "length " + std::to_string(n) + ", kept " + std::to_string(static_cast<int>(kept));
            ASSERT_EQ(g.CellView(0, 1), text) << what;
            ASSERT_EQ(g.Rows(1).Get(0), text) << what;
            g.SetKeyType(soStringCaseSensitive);
            int32_t col = -1;
            int32_t row = -1;
            g.SetSearchSubstring(false);
            EXPECT_TRUE(g.FindFirst(text, true, col, row)) << what;
            if (n > 1) {
                EXPECT_FALSE(g.FindFirst(text.substr(1), true, col, row)) << what;
            }
            EXPECT_FALSE(g.FindFirst(text + "a", true, col, row)) << what;
            g.SetSearchSubstring(true);
            for (size_t at = 0; at < n; ++at) {
                const std::string needle = text.substr(at, std::min<size_t>(3, n - at));
                EXPECT_TRUE(g.FindFirst(needle, true, col, row)) << what << ", at " << at;
                EXPECT_EQ(row, 1);
                EXPECT_TRUE(g.FindFirst(text.substr(at), true, col, row)) << what << ", at " << at;
            }
            EXPECT_FALSE(g.FindFirst("zz", true, col, row)) << what;
            EXPECT_FALSE(g.FindFirst(text + "a", true, col, row)) << what;
            ASSERT_EQ(g.Cells(0, 1), text) << what;
        }
    }
}

// Cells gives only the cell it reads a string: a view of a neighbour, kept inside that cell,
// reads the same afterwards.
TEST(CellKinds, CellsLeavesTheViewsOfOtherCellsAlone) {
    TmStrGrid g;
    g.ModifyRow(0, "ab|cd|" + std::string(20, 'e'), "|");
    const std::string_view left = g.CellView(0, 0);
    const std::string_view right = g.CellView(2, 0);
    (void)g.Cells(1, 0);
    EXPECT_EQ(left, "ab");
    EXPECT_EQ(right, std::string(20, 'e'));
    EXPECT_EQ(g.Cells(1, 0), "cd");
}

// Cell::view promises 16 readable bytes from the start of any stored text, which the substring
// search reads: a short text given a string of its own must keep it in the string's own buffer,
// inside the string object.
TEST(CellKinds, AShortStringKeepsItsSixteenBytesInsideItself) {
    for (size_t n = 0; n <= internal::Cell::kInlineMax; ++n) {
        const auto s = std::make_unique<std::string>(n, 'x');
        const auto* object = reinterpret_cast<const char*>(s.get());
        EXPECT_GE(s->data(), object) << n;
        EXPECT_LE(s->data() + 16, object + sizeof(std::string)) << n;
    }
}

#if defined(VELMORA_GRID_CHECKS)
// The library's own checks, on in the debug and sanitizer builds, stop a cell operation given
// what it does not expect and a shared text that outlives the blocks it lies in.
TEST(GridChecksDeathTest, StopWhatTheCellsDoNotExpect) {
    const std::string sixteen(16, 'x');
    EXPECT_DEATH(internal::CellEquals{sixteen}, "CellEquals takes a text of <= 15 bytes");
    EXPECT_DEATH(internal::Cell().Promote(), "an empty cell has no text to promote");
    EXPECT_DEATH(
        {
            auto arena = std::make_unique<internal::CellArena>();
            const auto* cell = new internal::Cell(std::string(40, 's'), *arena);
            arena.reset();
            EXPECT_FALSE(cell->empty());
        },
        "a shared cell or borrowed row outlives its arena");
}
#endif

// A loaded table whose rows are then read, edited, grown, moved and sorted is freed without a
// leak or a double free (the sanitizer build checks both): rows that were never written let go
// of their cells with their blocks, the others cell by cell.
TEST(CellKinds, ATableEditedEveryWayIsFreedWhole) {
    const std::string long_text(40, 'L');
    auto g = std::make_unique<TmStrGrid>();
    g->SetColCount(3);
    g->SetRowCount(3000);
    for (int32_t r = 0; r < 3000; ++r)
        g->ModifyRow(r, std::to_string(r % 97) + "|" + long_text + std::to_string(r) + "|x", "|");
    for (int32_t r = 0; r < 3000; r += 7) (void)g->Cells(1, r);           // promoted
    for (int32_t r = 3; r < 3000; r += 11) g->SetCells(1, r, long_text);  // own strings
    for (int32_t r = 5; r < 3000; r += 13) g->SetCells(5, r, "grown");    // leaves its block
    g->Rows(8).Assign(g->Rows(9));
    g->DeleteCols(0, 1);
    g->SetKeyType(soNumeric);
    g->SortCompleteRows(0);
    g->DeleteRows(10, 100);
    g->InsertRows(20, 5);
    EXPECT_EQ(g->CellView(0, 0).substr(0, 40), long_text);
    g.reset();

    // A far cell makes a column edit take every cell out of a row and put them back, the row's
    // own string among them.
    TmStrGrid h;
    h.ModifyRow(0, "a|b", "|");
    h.SetCells(1, 0, long_text);
    h.SetCells(2000, 0, "far");
    h.SetColCount(3000);
    h.DeleteCols(0, 1);
    EXPECT_EQ(h.CellView(0, 0), long_text);
    EXPECT_EQ(h.CellView(1999, 0), "far");
}

// A loaded table large enough for the bulk load's every step (its rows announced, their pages
// made at once, their cells borrowed from shared blocks), whose rows then take far cells and give
// them back: such a row keeps its cells and its map apart from the table's rows and returns, and
// every other row stays as it was loaded, through a sort, row moves, a search and a save.
TEST(CellStoreBoxedRows, LoadedRowsTakeFarCellsAndGiveThemBack) {
    constexpr int32_t kRows = 120000;  // over 4 MB of file
    // Descending keys, so that the sort moves every row; every third row ends on an empty
    // piece, which stores nothing.
    const auto key = [](int32_t r) { return std::to_string(1000000 + kRows - 1 - r); };
    const auto line = [&](int32_t r) {
        return "k" + key(r) + "|" + std::string(20, 'L') + key(r) + "|" + (r % 3 == 0 ? "" : "x");
    };
    std::string bytes;
    for (int32_t r = 0; r < kRows; ++r) bytes += line(r) + "\r\n";
    bytes += "a" + std::string(200, '|') + "b\r\n";  // sparse: its "b" is a far cell
    const auto file = std::filesystem::temp_directory_path() /
                      ("velmora_boxed_" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream out(file, std::ios::binary);
        out << bytes;
    }
    TmStrGrid g;
    g.LoadFromFile(file, "|");
    ASSERT_EQ(g.RowCount(), kRows + 1);
    ASSERT_EQ(g.ColCount(), 201);
    EXPECT_EQ(g.CellView(200, kRows), "b");
    EXPECT_EQ(g.CellView(2, 3), "");
    EXPECT_EQ(g.CellView(2, 4), "x");

    // Column 150 lies far past any loaded row's cells.
    g.SetColCount(300);
    const int32_t far_rows[] = {1, 2, 500, kRows - 1};
    for (const int32_t r : far_rows) g.SetCells(150, r, "far" + std::to_string(r));
    g.SetCells(200, kRows, "");  // the sparse row gives its far cell back
    g.SetCells(150, 2, "");      // and so does a loaded one, then takes another
    g.SetCells(150, 2, "far2");
    for (const int32_t r : far_rows) {
        EXPECT_EQ(g.CellView(0, r), "k" + key(r)) << r;
        EXPECT_EQ(g.CellView(1, r), std::string(20, 'L') + key(r)) << r;
        EXPECT_EQ(g.CellView(150, r), "far" + std::to_string(r)) << r;
    }
    EXPECT_EQ(g.CellView(150, 3), "");
    EXPECT_EQ(g.CellView(200, kRows), "");

    // The sparse row ("a") sorts first and goes; two empty rows then move the rest down.
    g.SetKeyType(soString);
    g.SetUseFixed(hfYes);
    g.SetFixedRows(0);
    g.SortCompleteRows(0);
    g.DeleteRows(0, 1);
    g.InsertRows(100, 2);
    int32_t col = 0;
    int32_t row = 0;
    for (const int32_t r : far_rows) {
        ASSERT_TRUE(g.FindFirstInCol("far" + std::to_string(r), 150, col, row)) << r;
        EXPECT_EQ(g.CellView(0, row), "k" + key(r)) << r;
        EXPECT_EQ(g.CellView(2, row), r % 3 == 0 ? "" : "x") << r;
    }

    // Saved again, the table holds each loaded line once, in the new order, far cells and all.
    ASSERT_TRUE(g.SaveToFile(file, "|"));
    std::ifstream in(file, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(file);
    std::string want;
    for (int32_t at = 0; at < g.RowCount(); ++at) {
        if (at == 100 || at == 101) {
            want += std::string(299, '|') + "\r\n";
            continue;
        }
        const int32_t r = kRows - 1 - (at < 100 ? at : at - 2);
        const bool far =
            std::find(std::begin(far_rows), std::end(far_rows), r) != std::end(far_rows);
        want += line(r) + std::string(148, '|') + (far ? "far" + std::to_string(r) : "") +
                std::string(149, '|') + "\r\n";
    }
    EXPECT_EQ(g.RowCount(), kRows + 2);
    EXPECT_TRUE(saved == want);
}

// A row filled in bulk whose far part holds a text, then a column edit that moves or copies that
// text: over 4096 bytes the text is a string of the cell's own, which the grid must free when it
// goes, wherever the edit put it (LeakSanitizer checks in the sanitizer build); up to 4096 it
// lies in a shared block. The row is a dense one or a far one.
struct ColumnEdit {
    const char* name;
    void (*edit)(TmStrGrid&, int32_t row, const std::string& far_text);
    int32_t width;   // ColCount after the edit
    int32_t at;      // where the far text is then
    int32_t copied;  // where a copy of it is too, or -1
};

const ColumnEdit kColumnEdits[] = {
    {"Cols(0).Assign(Cols(100))",
     [](TmStrGrid& g, int32_t, const std::string&) { g.Cols(0).Assign(g.Cols(100)); }, 101, 100, 0},
    {"Cols(2).Assign(Cols(100))",
     [](TmStrGrid& g, int32_t, const std::string&) { g.Cols(2).Assign(g.Cols(100)); }, 101, 100, 2},
    {"DeleteCols(1, 99)", [](TmStrGrid& g, int32_t, const std::string&) { g.DeleteCols(1, 99); }, 2,
     1, -1},
    {"DeleteCols(0, 100)", [](TmStrGrid& g, int32_t, const std::string&) { g.DeleteCols(0, 100); },
     1, 0, -1},
    {"InsertCols(1, 5)", [](TmStrGrid& g, int32_t, const std::string&) { g.InsertCols(1, 5); }, 106,
     105, -1},
    {"ModifyCol(0, rows above, the text)",
     [](TmStrGrid& g, int32_t row, const std::string& text) {
         g.ModifyCol(0, std::string(static_cast<size_t>(row), '|') + text, "|");
     },
     101, 100, 0},
    {"InsertCols(100, 0)", [](TmStrGrid& g, int32_t, const std::string&) { g.InsertCols(100, 0); },
     101, -1, -1},
    {"SetColCount(50), DeleteCols(0, 1)",
     [](TmStrGrid& g, int32_t, const std::string&) {
         g.SetColCount(50);
         g.DeleteCols(0, 1);
     },
     49, 100, -1},
    {"SetColCount(50), Cols(1).Assign(Cols(100))",
     [](TmStrGrid& g, int32_t, const std::string&) {
         g.SetColCount(50);
         g.Cols(1).Assign(g.Cols(100));
     },
     50, 100, 1},
};

TEST(CellStoreColumnEdits, MoveAFarTextOfAFilledRowAndFreeIt) {
    for (const size_t length : {size_t{40}, size_t{5000}}) {
        for (const int32_t row : {0, 1 << 20}) {
            for (const ColumnEdit& c : kColumnEdits) {
                const std::string what = std::string(c.name) + ", length " +
                                         std::to_string(length) + ", row " + std::to_string(row);
                const std::string far_text(length, 'x');
                TmStrGrid g;
                g.SetColCount(101);
                g.SetRowCount(row + 1);
                g.ModifyRow(row, "a" + std::string(100, '|') + far_text, "|");
                c.edit(g, row, far_text);
                EXPECT_EQ(g.ColCount(), c.width) << what;
                for (const int32_t col : {0, 1, 2, 100, 105}) {
                    const bool far = col == c.at || col == c.copied;
                    if (far) {
                        EXPECT_EQ(g.CellView(col, row), far_text) << what << ", column " << col;
                    } else {
                        EXPECT_NE(g.CellView(col, row), far_text) << what << ", column " << col;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace velmora
