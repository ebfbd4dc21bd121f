#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "grid/mStrGrid.h"
#include "grid/text.h"

namespace velmora {
namespace {

using Cell = std::pair<int32_t, int32_t>;  // (col, row)

// Cyrillic text is written as UTF-16 and stored as CP1251, where each letter is one byte, so key
// positions and lengths count letters in these tests.
std::string W(std::u16string_view text) { return Utf16ToCp1251(text); }

// Collects the hits of a started search and every FindNext after it, then checks that the
// search stays ended.
template <class First>
std::vector<Cell> AllHits(TmStrGrid& g, First first) {
    // `first` is one of the three start calls. They share FindNext, so the same loop can drain a
    // search of the whole area, of one row or of one column.
    std::vector<Cell> hits;
    int32_t c = 0;
    int32_t r = 0;
    bool found = first(c, r);
    while (found) {
        hits.emplace_back(c, r);
        // Stops a search that never ends. c and r then still hold a hit, so the -1 check after the
        // loop fails the test instead of letting it hang.
        if (hits.size() > 10000) break;
        found = g.FindNext(c, r);
    }
    EXPECT_EQ(Cell(c, r), Cell(-1, -1));
    for (int i = 0; i < 2; ++i) {
        // Reset before each call, so that the -1 values must be written by this FindNext and are
        // not left over from the previous one.
        c = r = 0;
        EXPECT_FALSE(g.FindNext(c, r));
        EXPECT_EQ(Cell(c, r), Cell(-1, -1));
    }
    return hits;
}

std::vector<Cell> FindAll(TmStrGrid& g, std::string_view text, bool row_wise) {
    return AllHits(g, [&](int32_t& c, int32_t& r) { return g.FindFirst(text, row_wise, c, r); });
}

std::vector<Cell> RowHits(TmStrGrid& g, std::string_view text, int32_t row) {
    return AllHits(g, [&](int32_t& c, int32_t& r) { return g.FindFirstInRow(text, row, c, r); });
}

std::vector<Cell> ColHits(TmStrGrid& g, std::string_view text, int32_t col) {
    return AllHits(g, [&](int32_t& c, int32_t& r) { return g.FindFirstInCol(text, col, c, r); });
}

// The collation locale is set through a free function, not on a grid, so it is put in place before
// each test body runs. The exact soString cases, such as the Cyrillic ones that ignore case, are
// expected under ru_RU.
class SearchTest : public ::testing::Test {
protected:
    void SetUp() override { SetCollationLocale("ru_RU"); }
    void TearDown() override { SetCollationLocale(""); }
};

// --- The area and the walk ---------------------------------------------------------------

struct StartCase {
    HandleFixed use_fixed;
    bool row_wise;
    // The expected first cell of the walk. It is never passed to the grid and serves only to build
    // the list of wanted hits.
    int32_t first_col;
    int32_t first_row;

    // "SmartRowWise", "YesColumnWise", ...
    std::string Name() const {
        // The name becomes the suffix of the test name, so it must be unique within the suite and
        // hold only letters, digits or underscores.
        const char* fixed = use_fixed == hfNot ? "Not" : use_fixed == hfSmart ? "Smart" : "Yes";
        return std::string(fixed) + (row_wise ? "RowWise" : "ColumnWise");
    }
    // GoogleTest finds this by argument-dependent lookup and prints the case by name instead of
    // dumping its bytes.
    friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.Name(); }
};

class SearchStartCell : public SearchTest, public ::testing::WithParamInterface<StartCase> {};

// Every cell of a 4 x 3 grid (one fixed row and column) matches, so the hits are the area in
// walk order.
TEST_P(SearchStartCell, WalksTheAreaFromTheStartCell) {
    const StartCase& p = GetParam();
    TmStrGrid g;
    g.SetColCount(4);
    g.SetRowCount(3);
    // Fills 6 x 5 cells although the grid is 4 x 3. A walk that ran past column 3 or row 2 would
    // return extra hits and fail the comparison.
    for (int32_t r = 0; r < 5; ++r)
        for (int32_t c = 0; c < 6; ++c) g.SetCells(c, r, "x");  // also beyond the size
    g.SetUseFixed(p.use_fixed);
    // With hfSmart a row-wise walk starts at (0, 1) and gives 8 cells: (0, 1) to (3, 1), then (0,
    // 2) to (3, 2). Column-wise it starts at (1, 0) and gives 9: (1, 0), (1, 1), (1, 2), then
    // columns 2 and 3. hfNot leaves 6 cells and hfYes all 12.
    std::vector<Cell> want;
    if (p.row_wise) {
        for (int32_t r = p.first_row; r < 3; ++r)
            for (int32_t c = p.first_col; c < 4; ++c) want.emplace_back(c, r);
    } else {
        for (int32_t c = p.first_col; c < 4; ++c)
            for (int32_t r = p.first_row; r < 3; ++r) want.emplace_back(c, r);
    }
    EXPECT_EQ(FindAll(g, "x", p.row_wise), want);
}

INSTANTIATE_TEST_SUITE_P(
    ByUseFixed, SearchStartCell,
    ::testing::Values(StartCase{hfNot, true, 1, 1}, StartCase{hfNot, false, 1, 1},
                      StartCase{hfSmart, true, 0, 1}, StartCase{hfSmart, false, 1, 0},
                      StartCase{hfYes, true, 0, 0}, StartCase{hfYes, false, 0, 0}),
    [](const auto& p) { return p.param.Name(); });

// In a search of one row only the start column depends on the setting, and in a search of one
// column only the start row. hfSmart therefore gives the same hits as hfYes here: it takes in the
// fixed column for a row search and the fixed row for a column search.
TEST_F(SearchTest, RowAndColumnSearchesStartByUseFixed) {
    struct Case {
        HandleFixed use_fixed;
        std::vector<Cell> row_hits;  // FindFirstInRow(x, 1)
        std::vector<Cell> col_hits;  // FindFirstInCol(x, 1)
    };
    const std::vector<Case> cases = {
        {hfNot, {{1, 1}, {2, 1}}, {{1, 1}, {1, 2}}},
        {hfSmart, {{0, 1}, {1, 1}, {2, 1}}, {{1, 0}, {1, 1}, {1, 2}}},
        {hfYes, {{0, 1}, {1, 1}, {2, 1}}, {{1, 0}, {1, 1}, {1, 2}}},
    };
    for (const auto& k : cases) {
        TmStrGrid g;
        g.SetColCount(3);
        g.SetRowCount(3);
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t c = 0; c < 3; ++c) g.SetCells(c, r, "x");
        g.SetUseFixed(k.use_fixed);
        // The number of the setting is printed on failure, because all cases run in one test and
        // would otherwise look alike.
        EXPECT_EQ(RowHits(g, "x", 1), k.row_hits) << int{k.use_fixed};
        EXPECT_EQ(ColHits(g, "x", 1), k.col_hits) << int{k.use_fixed};
    }
}

// The same five cells are expected in two orders: by row and then column, and by column and then
// row. (3, 0) comes first row-wise, but only after (2, 1) column-wise. The cell holding other text
// lies between hits and must be skipped without ending the search.
TEST_F(SearchTest, ReturnsEveryMatchOnceInWalkOrder) {
    TmStrGrid g;
    g.SetColCount(4);
    g.SetRowCount(4);
    g.SetUseFixed(hfYes);
    for (const Cell& c : std::vector<Cell>{{3, 0}, {0, 1}, {2, 1}, {1, 3}, {3, 3}})
        g.SetCells(c.first, c.second, "Key");
    g.SetCells(1, 1, "other");
    EXPECT_EQ(FindAll(g, "KEY", true), (std::vector<Cell>{{3, 0}, {0, 1}, {2, 1}, {1, 3}, {3, 3}}));
    EXPECT_EQ(FindAll(g, "key", false),
              (std::vector<Cell>{{0, 1}, {1, 3}, {2, 1}, {3, 0}, {3, 3}}));
}

TEST_F(SearchTest, AHitInTheLastCellEndsTheSearch) {
    TmStrGrid g;  // 5 x 5, area 1..4 x 1..4
    g.SetCells(4, 4, "end");
    g.SetCells(4, 5, "end");  // beyond the area
    int32_t c = 0;
    int32_t r = 0;
    ASSERT_TRUE(g.FindFirst("end", true, c, r));
    EXPECT_EQ(Cell(c, r), Cell(4, 4));
    // Row 5 is now inside RowCount, so a FindNext that read the size anew would return (4, 5).
    g.SetRowCount(10);  // the area stays as it was when the search started
    EXPECT_FALSE(g.FindNext(c, r));
    EXPECT_EQ(Cell(c, r), Cell(-1, -1));
}

TEST_F(SearchTest, FindNextWithoutFindFirstFindsNothing) {
    TmStrGrid g;
    g.SetUseFixed(hfYes);
    g.SetKeyLen(0);  // every key is empty, so an empty search text would match every cell
    // Starts at 7 so that the check below shows FindNext wrote -1 itself.
    int32_t c = 7;
    int32_t r = 7;
    EXPECT_FALSE(g.FindNext(c, r));
    EXPECT_EQ(Cell(c, r), Cell(-1, -1));
}

TEST_F(SearchTest, TheAreaIsFixedWhenTheSearchStarts) {
    TmStrGrid g;
    g.SetColCount(3);
    g.SetRowCount(3);
    g.SetUseFixed(hfYes);
    // Column 1 holds a match in rows 0 to 5, while the area taken at the start covers rows 0 to 2.
    // The expected hits are therefore (1, 0), (1, 1) and (1, 2), whatever the size is changed to
    // in between.
    for (int32_t r = 0; r < 6; ++r) g.SetCells(1, r, "m");
    int32_t c = 0;
    int32_t r = 0;
    ASSERT_TRUE(g.FindFirst("m", true, c, r));
    EXPECT_EQ(Cell(c, r), Cell(1, 0));
    g.SetRowCount(6);  // growing adds no cells to the search
    ASSERT_TRUE(g.FindNext(c, r));
    EXPECT_EQ(Cell(c, r), Cell(1, 1));
    g.SetRowCount(1);  // nor does shrinking take any away: the store still holds them
    g.SetColCount(1);
    ASSERT_TRUE(g.FindNext(c, r));
    EXPECT_EQ(Cell(c, r), Cell(1, 2));
    // Rows 3 to 5 also hold matches and were within RowCount for a while, yet they never joined
    // this search.
    EXPECT_FALSE(g.FindNext(c, r));
}

// Each FindNext keeps the stored text and position but reads key type, mode and key length again.
// The text is folded to ABC at the start, which finds xabc in row 0 while cells are folded too. In
// the last step the three-character keys of rows 2 to 4 are xab, abc and ABC, so only row 4 equals
// the stored text.
TEST_F(SearchTest, SettingsApplyAsTheyStandAtEachFindNext) {
    TmStrGrid g;
    g.SetColCount(1);
    g.SetRowCount(5);
    g.SetUseFixed(hfYes);
    g.SetCells(0, 0, "xabc");
    g.SetCells(0, 1, "XABC");
    g.SetCells(0, 2, "xabc");
    g.SetCells(0, 3, "abcd");
    g.SetCells(0, 4, "ABCD");
    g.SetSearchSubstring(true);
    int32_t c = 0;
    int32_t r = 0;
    ASSERT_TRUE(g.FindFirst("abc", true, c, r));
    EXPECT_EQ(Cell(c, r), Cell(0, 0));
    // The upper-cased search text stays stored: case-sensitive now, it finds only ABC.
    g.SetKeyType(soStringCaseSensitive);
    ASSERT_TRUE(g.FindNext(c, r));
    EXPECT_EQ(Cell(c, r), Cell(0, 1));
    // An exact search of key texts of three characters from position 1 finds ABC of ABCD.
    g.SetSearchSubstring(false);
    g.SetKeyLen(3);
    ASSERT_TRUE(g.FindNext(c, r));
    EXPECT_EQ(Cell(c, r), Cell(0, 4));
    EXPECT_FALSE(g.FindNext(c, r));
}

// A row search takes the row as given and limits only the columns by the size; a column search
// does the reverse. INT32_MAX is the highest possible index, so a walk that stepped past it would
// overflow.
TEST_F(SearchTest, RowAndColumnSearchesReachBeyondTheSize) {
    TmStrGrid g;  // 5 x 5
    g.SetCells(3, INT32_MAX, "far");
    g.SetCells(INT32_MAX, 2, "far");
    g.SetCells(1, 9, "far");
    EXPECT_EQ(RowHits(g, "far", INT32_MAX), (std::vector<Cell>{{3, INT32_MAX}}));
    EXPECT_EQ(ColHits(g, "far", INT32_MAX), (std::vector<Cell>{{INT32_MAX, 2}}));
    // Row 9 lies beyond RowCount: only the row search sees it.
    EXPECT_EQ(RowHits(g, "far", 9), (std::vector<Cell>{{1, 9}}));
    EXPECT_EQ(ColHits(g, "far", 1), std::vector<Cell>{});
}

// A long column walk asks for the rows ahead of the one it tests; what it finds must be the
// same whatever way each cell keeps its text and wherever the walk is resumed.
TEST_F(SearchTest, ALongColumnSearchFindsEveryHitWhateverKeepsTheText) {
    constexpr int32_t kRows = 400;
    constexpr int32_t kFarCol = 5000;
    TmStrGrid g;
    g.SetColCount(3);
    g.SetRowCount(kRows);
    g.SetKeyType(soStringCaseSensitive);
    g.SetSearchSubstring(true);
    g.SetUseFixed(hfYes);
    std::vector<Cell> want;
    std::vector<Cell> want_far;
    for (int32_t r = 0; r < kRows; ++r) {
        const std::string n = std::to_string(r);
        switch (r % 6) {
            case 0:  // a row with no cell in the column
                g.SetCells(0, r, "key");
                break;
            case 1:  // a short text kept in the cell
                g.SetCells(2, r, "k" + n);
                if (n.find('7') != std::string::npos) want.emplace_back(2, r);
                break;
            case 2:  // a longer text a row fill keeps beside its cells
                g.ModifyRow(r, "a|b|a text longer than any cell's own " + n, "|");
                if (n.find('7') != std::string::npos) want.emplace_back(2, r);
                break;
            case 3:  // a longer text in a string of its own
                g.SetCells(2, r, "a string of the cell's own, row " + n);
                g.SetCells(kFarCol, r, "far " + n);
                if (n.find('7') != std::string::npos) want.emplace_back(2, r);
                if (n.find('7') != std::string::npos) want_far.emplace_back(kFarCol, r);
                break;
            case 4:  // an empty text
                g.SetCells(2, r, "");
                break;
            default:  // the column past the row's last cell
                g.SetCells(1, r, "7");
                break;
        }
    }
    EXPECT_EQ(ColHits(g, "7", 2), want);
    EXPECT_EQ(ColHits(g, "7", kFarCol), want_far);
}

TEST_F(SearchTest, NegativeRowOrColumnEndsTheSearch) {
    TmStrGrid g;
    g.SetUseFixed(hfYes);
    g.SetKeyLen(0);  // an empty search text would match every cell
    for (bool by_row : {true, false}) {
        int32_t c = 0;
        int32_t r = 0;
        // The running search would have more hits, as every cell matches. The FindNext below can
        // thus fail only because the rejected start ended that search, not because nothing was
        // left to find.
        ASSERT_TRUE(g.FindFirst("", true, c, r));  // a search is running
        EXPECT_FALSE(by_row ? g.FindFirstInRow("", -1, c, r) : g.FindFirstInCol("", -1, c, r));
        EXPECT_EQ(Cell(c, r), Cell(-1, -1));
        EXPECT_FALSE(g.FindNext(c, r));
        EXPECT_EQ(Cell(c, r), Cell(-1, -1));
    }
}

// The area has over 4 * 10^18 cells, so testing them one by one would never finish. The cells are
// stored in neither walk order, so both lists also check that the hits come out sorted by row and
// by column.
TEST_F(SearchTest, HugeSparseAreasAreWalkedByTheirStoredCells) {
    TmStrGrid g;
    g.SetRowCount(INT32_MAX);
    g.SetColCount(INT32_MAX);
    g.SetCells(2, 5, "v");
    g.SetCells(7, 2000000000, "v");
    g.SetCells(1000000, 3, "v");
    g.SetCells(2, 2100000000, "v");
    EXPECT_EQ(FindAll(g, "v", true),
              (std::vector<Cell>{{1000000, 3}, {2, 5}, {7, 2000000000}, {2, 2100000000}}));
    EXPECT_EQ(FindAll(g, "V", false),
              (std::vector<Cell>{{2, 5}, {2, 2100000000}, {7, 2000000000}, {1000000, 3}}));
    // A search whose empty key matches stops at the first empty cell.
    int32_t c = 0;
    int32_t r = 0;
    // Cells that were never stored count as empty and match here. The hits are therefore
    // neighbours in column order, (1, 1) and (1, 2), although the first stored cell of the area is
    // (2, 5).
    ASSERT_TRUE(g.FindFirst("", false, c, r));
    EXPECT_EQ(Cell(c, r), Cell(1, 1));
    ASSERT_TRUE(g.FindNext(c, r));
    EXPECT_EQ(Cell(c, r), Cell(1, 2));
}

// --- What matches ---------------------------------------------------------------------------

struct MatchCase {
    // Serves both as the printed value and as the test name suffix, so it must be unique in the
    // table and free of spaces and punctuation.
    const char* what;
    TMSortType key_type;
    bool substring;
    // Counted from 1: position 2 and length 3 take "bcd" from "abcde".
    int32_t key_pos;
    int32_t key_len;
    std::string search;
    std::string cell;
    bool match;

    friend void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.what; }
};

class SearchMatch : public SearchTest, public ::testing::WithParamInterface<MatchCase> {};

// A 1 x 1 grid without fixed cells: the search finds (0, 0) or nothing.
TEST_P(SearchMatch, TestsTheCellByKeyTypeAndMode) {
    const MatchCase& p = GetParam();
    TmStrGrid g;
    g.SetColCount(1);
    g.SetRowCount(1);
    g.SetCells(0, 0, p.cell);
    g.SetKeyType(p.key_type);
    g.SetSearchSubstring(p.substring);
    g.SetKeyPos(p.key_pos);
    g.SetKeyLen(p.key_len);
    int32_t c = 0;
    int32_t r = 0;
    EXPECT_EQ(g.FindFirst(p.search, true, c, r), p.match);
    // A miss must overwrite both outputs, which start at 0, with -1.
    EXPECT_EQ(Cell(c, r), p.match ? Cell(0, 0) : Cell(-1, -1));
}

// The case-sensitive substring test reads texts 16 bytes at a time: every length around the
// block edges, needles at every start (and all but found), from a small alphabet that makes
// many false starts, against std::string::find. A long text shortened in place keeps its
// larger buffer, and a cell holding bytes above 0x7F compares them as they are.
TEST_F(SearchTest, CaseSensitiveSubstringAgreesWithFind) {
    TmStrGrid g;
    g.SetColCount(1);
    g.SetRowCount(1);
    g.SetKeyType(soStringCaseSensitive);
    g.SetSearchSubstring(true);
    // A fixed seed makes each run test the same texts, so a failing round can be repeated. The
    // multiplication wraps, which is well defined for unsigned values, and the upper 16 bits are
    // used because the low bits of such a generator repeat after short cycles.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    const char alphabet[] = {'a', 'b', '\xFF'};
    int found_count = 0;
    for (int round = 0; round < 12000; ++round) {
        // Lengths run from 0 to 48, which is up to three full blocks of 16.
        std::string text(next() % 49, 'a');
        for (char& ch : text) ch = alphabet[next() % 3];
        // Needles are 1 to 20 bytes long, so some are longer than a block. They are never empty:
        // std::string::find finds an empty needle at position 0, while the grid never finds one in
        // this mode, so the two would disagree.
        std::string needle(1 + next() % 20, 'a');
        for (char& ch : needle) ch = alphabet[next() % 3];
        // Plants the needle in about half of the rounds, if it fits. The + 1 lets it end exactly
        // at the end of the text: a needle of 20 in a text of 48 can start at 0 to 28.
        if (next() % 2 == 0 && needle.size() <= text.size())
            text.replace(next() % (text.size() - needle.size() + 1), needle.size(), needle);
        // Every third round first stores 64 times 'b', a letter of the alphabet. If the buffer is
        // kept, old bytes remain behind the shorter text, and a search reading past its end could
        // report a needle that is not there.
        if (round % 3 == 0) g.SetCells(0, 0, std::string(64, 'b'));
        g.SetCells(0, 0, text);
        const bool expected = text.find(needle) != std::string::npos;
        found_count += expected ? 1 : 0;
        int32_t c = 0;
        int32_t r = 0;
        ASSERT_EQ(g.FindFirst(needle, true, c, r), expected)
            << "text " << testing::PrintToString(text) << " needle "
            << testing::PrintToString(needle);
    }
    // Checks the test data itself: of 12000 rounds, between a quarter and three quarters must be
    // hits, so that neither outcome goes nearly untested.
    EXPECT_GT(found_count, 3000);
    EXPECT_LT(found_count, 9000);
}

// A key position below 1 counts as 1 without shortening the key: -5 with length 2 still takes "ab"
// from "abc". A position past the end or a length of zero or less gives an empty key. In numeric
// cases text that starts with no number reads as 0, so "abc" equals both "xyz" and the empty cell.
// The literal with \x01 is split because a following b would be read as another hex digit of the
// escape.
const MatchCase kMatchCases[] = {
    // soString, substring: only a..z are folded, in the cell and in the search text.
    {"FoldsLatin", soString, true, 1, kMaxKeyLen, "abc", "XABCX", true},
    {"FoldsLatinInCell", soString, true, 1, kMaxKeyLen, "ABC", "xabcx", true},
    {"CyrillicKeepsCase", soString, true, 1, kMaxKeyLen, W(u"абв"), W(u"XАБВX"), false},
    {"CyrillicSameCase", soString, true, 1, kMaxKeyLen, W(u"АБВ"), W(u"xАБВx"), true},
    {"IgnoresKeyPosAndLen", soString, true, 3, 1, "abc", "abcde", true},
    {"EmptyNeverFound", soString, true, 1, kMaxKeyLen, "", "abc", false},
    {"EmptyNotInEmpty", soString, true, 1, kMaxKeyLen, "", "", false},
    {"Absent", soString, true, 1, kMaxKeyLen, "abd", "abcabc", false},
    // soString, exact: the locale comparison ignores case for every letter.
    {"ExactLatin", soString, false, 1, kMaxKeyLen, "Gateway", "GATEWAY", true},
    {"ExactCyrillic", soString, false, 1, kMaxKeyLen, W(u"москва"), W(u"МОСКВА"), true},
    {"ExactYo", soString, false, 1, kMaxKeyLen, W(u"ёлка"), W(u"ЁЛКА"), true},
    {"YoIsNotYe", soString, false, 1, kMaxKeyLen, W(u"елка"), W(u"ёлка"), false},
    {"ExactIsWhole", soString, false, 1, kMaxKeyLen, "abc", "abcd", false},
    {"KeyPart", soString, false, 2, 3, "BCD", "abcde", true},
    {"KeyPosBelowOne", soString, false, -5, 2, "AB", "abc", true},
    {"IgnorableControl", soString, false, 1, kMaxKeyLen, "ab",
     "a\x01"
     "b",
     true},
    {"EmptyMatchesEmptyCell", soString, false, 1, kMaxKeyLen, "", "", true},
    {"EmptyMatchesShortCell", soString, false, 4, kMaxKeyLen, "", "abc", true},
    {"KeyLenZero", soString, false, 1, 0, "", "abc", true},
    {"KeyLenNegative", soString, false, 1, -3, "a", "abc", false},
    // soStringCaseSensitive.
    {"CsSubstring", soStringCaseSensitive, true, 1, kMaxKeyLen, "bc", "abcd", true},
    {"CsSubstringCase", soStringCaseSensitive, true, 1, kMaxKeyLen, "BC", "abcd", false},
    {"CsSubstringEmpty", soStringCaseSensitive, true, 1, kMaxKeyLen, "", "", false},
    {"CsSubstringIgnoresKey", soStringCaseSensitive, true, 1, 0, "c", "abc", true},
    {"CsExact", soStringCaseSensitive, false, 1, kMaxKeyLen, "abc", "abc", true},
    {"CsExactCase", soStringCaseSensitive, false, 1, kMaxKeyLen, "abc", "ABC", false},
    {"CsKeyPart", soStringCaseSensitive, false, 2, 3, "bcd", "abcde", true},
    {"CsKeyPastEnd", soStringCaseSensitive, false, 9, 3, "", "abcde", true},
    {"CsControlCounts", soStringCaseSensitive, false, 1, kMaxKeyLen, "ab",
     "a\x01"
     "b",
     false},
    // soNumeric reads the key text in both modes.
    {"Num5", soNumeric, false, 1, kMaxKeyLen, "5", "5", true},
    {"Num5Point0", soNumeric, false, 1, kMaxKeyLen, "5", "5.0", true},
    {"NumLeadingZero", soNumeric, true, 1, kMaxKeyLen, "5", "05", true},
    {"NumTrailingText", soNumeric, false, 1, kMaxKeyLen, "5", "5abc", true},
    {"NumOther", soNumeric, true, 1, kMaxKeyLen, "5", "15", false},
    {"NumKeyPart", soNumeric, true, 2, kMaxKeyLen, "5", "15", true},
    {"NumZeroEmpty", soNumeric, false, 1, kMaxKeyLen, "abc", "", true},
    {"NumZeroText", soNumeric, true, 1, kMaxKeyLen, "abc", "xyz", true},
    {"NumZero", soNumeric, false, 1, kMaxKeyLen, "", "0", true},
    {"NumZeroNot5", soNumeric, false, 1, kMaxKeyLen, "x", "5", false},
    // A key type outside the three values never matches.
    {"UnknownKeyType", static_cast<TMSortType>(7), false, 1, kMaxKeyLen, "", "", false},
    {"UnknownKeyTypeSub", static_cast<TMSortType>(3), true, 1, kMaxKeyLen, "a", "a", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, SearchMatch, ::testing::ValuesIn(kMatchCases),
                         [](const auto& param_info) { return std::string(param_info.param.what); });

TEST_F(SearchTest, NumericSearchFindsEveryCellOfTheValue) {
    TmStrGrid g;
    g.SetColCount(1);
    g.SetRowCount(7);
    g.SetUseFixed(hfYes);
    g.SetKeyType(soNumeric);
    // The index is the row. "5", "5.0", "05" and "5abc" read as 5, while "x", the empty text and
    // "0" read as 0. A search for "none" also reads as 0 and finds those three.
    const char* cells[] = {"5", "5.0", "x", "05", "", "5abc", "0"};
    for (int32_t r = 0; r < 7; ++r) g.SetCells(0, r, cells[r]);
    EXPECT_EQ(FindAll(g, "5", true), (std::vector<Cell>{{0, 0}, {0, 1}, {0, 3}, {0, 5}}));
    EXPECT_EQ(FindAll(g, "none", true), (std::vector<Cell>{{0, 2}, {0, 4}, {0, 6}}));
}

TEST_F(SearchTest, EmptyExactSearchFindsCellsWithEmptyKeys) {
    TmStrGrid g;
    g.SetColCount(2);
    g.SetRowCount(3);
    g.SetUseFixed(hfYes);
    // Keys start at the third character: "ab" has an empty key, "abc" gives "c" and "abcd" gives
    // "cd". The other three cells were never set and have empty keys too, which makes four hits in
    // exact mode. Substring mode never finds an empty text.
    g.SetKeyPos(3);
    g.SetCells(0, 0, "ab");
    g.SetCells(1, 0, "abc");
    g.SetCells(0, 1, "abcd");
    for (TMSortType type : {soString, soStringCaseSensitive}) {
        g.SetKeyType(type);
        g.SetSearchSubstring(false);
        EXPECT_EQ(FindAll(g, "", true), (std::vector<Cell>{{0, 0}, {1, 1}, {0, 2}, {1, 2}}));
        g.SetSearchSubstring(true);
        EXPECT_EQ(FindAll(g, "", true), std::vector<Cell>{});
    }
    // With length 0 all six keys are empty whatever the cells hold, so the empty text matches each
    // of them and "a" matches none. The key type is still the case-sensitive one from the last
    // pass of the loop.
    g.SetKeyLen(0);
    g.SetSearchSubstring(false);
    EXPECT_EQ(FindAll(g, "", false).size(), 6u);
    EXPECT_EQ(FindAll(g, "a", false).size(), 0u);
}

}  // namespace
}  // namespace velmora
