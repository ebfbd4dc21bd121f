// Every way a caller can hand the grid (or a list) its own text back. Each row starts from the
// same small grid, runs one idiom and compares the whole stored table with what a copy of the
// argument would have given. Under ASan a reference that dangles while the grid writes shows up
// as a heap-use-after-free.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "grid/mStrGrid.h"
#include "grid/mstrlist.h"

namespace velmora {
namespace {

using Cell = std::pair<int32_t, int32_t>;  // column, row
using Table = std::map<Cell, std::string>;

// Short texts (kept inside the string object) move with the vector that holds them, which is
// what makes the plain idioms dangerous; one long text covers the other case.
const std::string kLong(40, 'L');

void Fill(TmStrGrid& g) {
    g.SetCells(0, 0, "a|b|c");
    g.SetCells(1, 0, "x");
    g.SetCells(0, 1, "p|q");
    g.SetCells(1, 1, kLong);
    g.SetCells(30, 2, "far");  // beyond the dense part of an empty row
}

Table Stored(TmStrGrid& g, const std::vector<Cell>& probes) {
    Table t;
    for (const Cell& c : probes)
        if (!g.Cells(c.first, c.second).empty()) t[c] = g.Cells(c.first, c.second);
    return t;
}

struct AliasCase {
    const char* name;
    std::function<void(TmStrGrid&)> act;
    Table changes;                     // cells that differ from Fill afterwards ("" = emptied)
    std::vector<Cell> extra_probes{};  // cells outside the usual probe set

    friend void PrintTo(const AliasCase& c, std::ostream* os) { *os << c.name; }
};

class GridAlias : public ::testing::TestWithParam<AliasCase> {};

TEST_P(GridAlias, ActsAsIfTheTextWereCopiedFirst) {
    const AliasCase& c = GetParam();
    TmStrGrid g;
    Fill(g);
    std::vector<Cell> probes;
    for (int32_t r = 0; r < 12; ++r)
        for (int32_t col = 0; col < 12; ++col) probes.emplace_back(col, r);
    probes.emplace_back(30, 2);
    for (const Cell& e : c.extra_probes) probes.push_back(e);
    Table want = Stored(g, probes);
    for (const auto& [cell, text] : c.changes) {
        if (text.empty()) {
            want.erase(cell);
        } else {
            want[cell] = text;
        }
    }
    c.act(g);
    EXPECT_EQ(Stored(g, probes), want);
}

const AliasCase kGridCases[] = {
    {"SetCellsSameRow",
     [](TmStrGrid& g) { g.SetCells(10, 0, g.Cells(0, 0)); },
     {{{10, 0}, "a|b|c"}}},
    {"SetCellsOtherRow", [](TmStrGrid& g) { g.SetCells(3, 9, g.Cells(1, 0)); }, {{{3, 9}, "x"}}},
    {"SetCellsLongTextIntoAGrowingRow",
     [](TmStrGrid& g) { g.SetCells(11, 1, g.Cells(1, 1)); },
     {{{11, 1}, kLong}}},
    {"SetCellsFarBeyondTheSize",
     [](TmStrGrid& g) { g.SetCells(INT32_MAX, INT32_MAX, g.Cells(0, 0)); },
     {{{INT32_MAX, INT32_MAX}, "a|b|c"}},
     {{INT32_MAX, INT32_MAX}}},
    {"SetCellsOntoItself", [](TmStrGrid& g) { g.SetCells(0, 0, g.Cells(0, 0)); }, {}},
    {"SetCellsFromAFarCellTheRowGrowsOver",
     [](TmStrGrid& g) {
         for (int32_t c = 0; c < 20; ++c) g.SetCells(c, 2, "f");
         g.SetCells(35, 2, g.Cells(30, 2));  // the row's dense part now swallows column 30
     },
     {{{0, 2}, "f"},
      {{1, 2}, "f"},
      {{2, 2}, "f"},
      {{3, 2}, "f"},
      {{4, 2}, "f"},
      {{5, 2}, "f"},
      {{6, 2}, "f"},
      {{7, 2}, "f"},
      {{8, 2}, "f"},
      {{9, 2}, "f"},
      {{10, 2}, "f"},
      {{11, 2}, "f"},
      {{35, 2}, "far"}},
     {{35, 2}}},
    {"SetCellsSubstringOfItself",
     [](TmStrGrid& g) { g.SetCells(0, 0, std::string_view(g.Cells(0, 0)).substr(2)); },
     {{{0, 0}, "b|c"}}},
    {"RowViewPutGet",
     [](TmStrGrid& g) { g.Rows(0).Put(7, g.Rows(0).Get(0)); },
     {{{7, 0}, "a|b|c"}}},
    {"RowViewAddGet", [](TmStrGrid& g) { g.Rows(2).Add(g.Rows(1).Get(1)); }, {{{0, 2}, kLong}}},
    {"ColViewPutGet", [](TmStrGrid& g) { g.Cols(1).Put(8, g.Cols(1).Get(1)); }, {{{1, 8}, kLong}}},
    {"ModifyRowWithItsOwnFirstCell",
     [](TmStrGrid& g) { EXPECT_EQ(g.ModifyRow(0, g.Cells(0, 0), "|"), 3); },
     {{{0, 0}, "a"}, {{1, 0}, "b"}, {{2, 0}, "c"}}},
    {"ModifyRowWithACellAsSeparator",
     [](TmStrGrid& g) {
         g.SetCells(5, 5, "|");
         g.ModifyRow(5, g.Cells(0, 0), g.Cells(5, 5));
     },
     {{{0, 5}, "a"}, {{1, 5}, "b"}, {{2, 5}, "c"}, {{5, 5}, "|"}}},
    {"ModifyColWithItsOwnFirstCell",
     [](TmStrGrid& g) { EXPECT_EQ(g.ModifyCol(0, g.Cells(0, 0), "|"), 3); },
     {{{0, 0}, "a"}, {{0, 1}, "b"}, {{0, 2}, "c"}}},
    {"AddRowFromACell",
     [](TmStrGrid& g) { g.AddRow(g.Cells(0, 1), '|'); },
     {{{0, 5}, "p"}, {{1, 5}, "q"}}},
    {"AddColFromACell",
     [](TmStrGrid& g) { g.AddCol(g.Cells(0, 0), '|'); },
     {{{5, 0}, "a"}, {{5, 1}, "b"}, {{5, 2}, "c"}}},
    {"AssignRowFromTheSameRow", [](TmStrGrid& g) { g.Rows(0).Assign(g.Rows(0)); }, {}},
    {"AssignRowFromAnotherRow",
     [](TmStrGrid& g) {
         auto target = g.Rows(3);
         target.Assign(g.Rows(1));
     },
     {{{0, 3}, "p|q"}, {{1, 3}, kLong}}},
    {"AssignRowFromACrossingColumn",
     [](TmStrGrid& g) {
         // Row 1 takes column 0 item by item; the crossing cell (0, 1) is read before written.
         auto target = g.Rows(1);
         target.Assign(g.Cols(0));
     },
     {{{0, 1}, "a|b|c"}, {{1, 1}, "p|q"}}},
    {"AddStringsRowFromItself",
     [](TmStrGrid& g) {
         auto row = g.Rows(0);
         row.AddStrings(g.Rows(0));  // a|b|c, x, "", "", "": the first three fit
     },
     {{{2, 0}, "a|b|c"}, {{3, 0}, "x"}, {{4, 0}, " "}}},
    {"AddStringsColFromACrossingRow",
     [](TmStrGrid& g) {
         auto col = g.Cols(1);
         col.AddStrings(g.Rows(1));  // p|q, L..., "", "", ""
     },
     {{{1, 2}, "p|q"}, {{1, 3}, kLong}, {{1, 4}, " "}}},
};

INSTANTIATE_TEST_SUITE_P(Idioms, GridAlias, ::testing::ValuesIn(kGridCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(GridAliasSearch, FindFirstWithACellsOwnText) {
    TmStrGrid g;
    Fill(g);
    g.SetCells(3, 3, "x");
    g.SetSearchSubstring(true);
    g.SetKeyType(soStringCaseSensitive);
    int32_t col = 0;
    int32_t row = 0;
    ASSERT_TRUE(g.FindFirst(g.Cells(3, 3), true, col, row));
    EXPECT_EQ(std::make_pair(col, row), std::make_pair(3, 3));
    // The target was copied: changing the cell does not change the search.
    g.SetCells(3, 3, "");
    g.SetCells(4, 4, "x");
    ASSERT_TRUE(g.FindNext(col, row));
    EXPECT_EQ(std::make_pair(col, row), std::make_pair(4, 4));
}

// CellView hands out the text where the grid keeps it: inside the cell for a short text, in a
// shared block for a longer one filled in bulk. Row 0 is filled in bulk ("ab", kLong, "c") and
// read only through CellView, so that no cell is given a string of its own first.
struct ViewCase {
    const char* name;
    std::function<void(TmStrGrid&)> act;
    std::vector<std::pair<Cell, std::string>> want;

    friend void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }
};

class GridAliasView : public ::testing::TestWithParam<ViewCase> {};

TEST_P(GridAliasView, ActsAsIfTheTextWereCopiedFirst) {
    const ViewCase& c = GetParam();
    TmStrGrid g;
    g.ModifyRow(0, "ab|" + kLong + "|c", "|");
    c.act(g);
    for (const auto& [cell, text] : c.want)
        EXPECT_EQ(g.CellView(cell.first, cell.second), text) << cell.first << ", " << cell.second;
}

const ViewCase kViewCases[] = {
    {"SetCellsShortIntoTheGrowingRow",
     [](TmStrGrid& g) { g.SetCells(10, 0, g.CellView(0, 0)); },
     {{{10, 0}, "ab"}, {{0, 0}, "ab"}, {{1, 0}, kLong}}},
    {"SetCellsSharedIntoTheGrowingRow",
     [](TmStrGrid& g) { g.SetCells(11, 0, g.CellView(1, 0)); },
     {{{11, 0}, kLong}, {{1, 0}, kLong}}},
    {"SetCellsShortSubstringOfItself",
     [](TmStrGrid& g) { g.SetCells(0, 0, g.CellView(0, 0).substr(1)); },
     {{{0, 0}, "b"}}},
    {"SetCellsSharedSubstringOfItself",
     [](TmStrGrid& g) { g.SetCells(1, 0, g.CellView(1, 0).substr(30)); },
     {{{1, 0}, std::string(10, 'L')}}},
    {"SetCellsSharedOntoItself",
     [](TmStrGrid& g) { g.SetCells(1, 0, g.CellView(1, 0)); },
     {{{1, 0}, kLong}}},
    {"ModifyRowWithItsOwnFirstCell",
     [](TmStrGrid& g) { EXPECT_EQ(g.ModifyRow(0, g.CellView(0, 0), "b"), 2); },
     {{{0, 0}, "a"}, {{1, 0}, ""}, {{2, 0}, "c"}}},
    {"AddRowFromACell",
     [](TmStrGrid& g) { g.AddRow(g.CellView(0, 0), 'b'); },
     {{{0, 5}, "a"}, {{1, 5}, ""}, {{0, 0}, "ab"}}},
    {"FindFirstWithACell",
     [](TmStrGrid& g) {
         g.SetKeyType(soStringCaseSensitive);
         g.SetUseFixed(hfYes);
         int32_t col = -1;
         int32_t row = -1;
         ASSERT_TRUE(g.FindFirst(g.CellView(1, 0), true, col, row));
         EXPECT_EQ(std::make_pair(col, row), std::make_pair(1, 0));
     },
     {{{1, 0}, kLong}}},
};

INSTANTIATE_TEST_SUITE_P(Idioms, GridAliasView, ::testing::ValuesIn(kViewCases),
                         [](const auto& p) { return std::string(p.param.name); });

std::vector<std::string> Texts(const TmStrList& l) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < l.Count(); ++i) out.push_back(l.Get(i));
    return out;
}

struct ListCase {
    const char* name;
    bool sorted;
    std::function<void(TmStrList&)> act;
    std::vector<std::string> want;

    friend void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }
};

class ListAlias : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListAlias, ActsAsIfTheTextWereCopiedFirst) {
    const ListCase& c = GetParam();
    TmStrList l;
    l.SetDuplicates(dupAccept);
    for (const char* t : {"b", "d", "f"}) l.Add(t);
    l.Add(kLong);
    l.SetSorted(c.sorted);
    c.act(l);
    EXPECT_EQ(Texts(l), c.want);
}

const ListCase kListCases[] = {
    {"PutGet", false, [](TmStrList& l) { l.Put(0, l.Get(3)); }, {kLong, "d", "f", kLong}},
    {"AddGet", false, [](TmStrList& l) { l.Add(l.Get(0)); }, {"b", "d", "f", kLong, "b"}},
    {"InsertGet",
     false,
     [](TmStrList& l) { l.Insert(0, l.Get(3)); },
     {kLong, "b", "d", "f", kLong}},
    {"AddStringsItself",
     false,
     [](TmStrList& l) { l.AddStrings(l); },
     {"b", "d", "f", kLong, "b", "d", "f", kLong}},
    {"SortedAddStringsItself",
     true,
     [](TmStrList& l) { l.AddStrings(l); },
     {"b", "b", "d", "d", "f", "f", kLong, kLong}},
    {"SortedAddGet", true, [](TmStrList& l) { l.Add(l.Get(1)); }, {"b", "d", "d", "f", kLong}},
};

INSTANTIATE_TEST_SUITE_P(Idioms, ListAlias, ::testing::ValuesIn(kListCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace velmora
