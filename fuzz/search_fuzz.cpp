// A random grid and random search settings; every FindNext must give what a plain cell-by-cell
// walk gives, written here straight from the search rules: the same search state, each cell
// read through Cells(), exact text by the collator itself, with the settings, the grid's size
// and its cells changing between the calls.

#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "grid/mStrGrid.h"
#include "grid/numeric.h"
#include "grid/text.h"

namespace velmora {
namespace {

// The search rules, one cell at a time.
class ReferenceSearch {
public:
    // Keeps a reference, so the grid must outlive this object, and each search reads the grid's
    // settings and cells as they are at that moment.
    explicit ReferenceSearch(const TmStrGrid& g) : g_(g) {}

    // Fixes the search area, then hands over to FindNext. With 2 fixed columns and 1 fixed row,
    // hfNot starts at column 2, row 1; hfSmart starts at column 0, row 1 row-wise, but at column
    // 2, row 0 column-wise; otherwise the walk starts at 0, 0.
    bool FindFirst(std::string_view text, bool row_wise, int32_t& fc, int32_t& fr) {
        text_ = text;
        row_wise_ = row_wise;
        more_ = true;
        switch (g_.UseFixed()) {
            case hfNot:
                start_row_ = g_.FixedRows();
                start_col_ = g_.FixedCols();
                break;
            case hfSmart:
                start_row_ = row_wise ? g_.FixedRows() : 0;
                start_col_ = row_wise ? 0 : g_.FixedCols();
                break;
            default:
                start_row_ = 0;
                start_col_ = 0;
        }
        cur_row_ = start_row_;
        cur_col_ = start_col_;
        // The last row and column are taken once, here. A later change of the grid's size does not
        // move them, so FindNext goes on through the area the search began with.
        end_row_ = g_.RowCount() - 1;
        end_col_ = g_.ColCount() - 1;
        return FindNext(fc, fr);
    }

    // A one-row area: start, current and end row are equal, so Advance runs out after the last
    // column. A negative row leaves more_ false and FindNext reports a miss without reading a
    // cell. The row is not compared with RowCount, so far rows are searched too.
    bool FindFirstInRow(std::string_view text, int32_t row, int32_t& fc, int32_t& fr) {
        text_ = text;
        row_wise_ = true;
        more_ = row >= 0;
        start_row_ = cur_row_ = end_row_ = row;
        start_col_ = cur_col_ = g_.UseFixed() == hfNot ? g_.FixedCols() : 0;
        end_col_ = g_.ColCount() - 1;
        return FindNext(fc, fr);
    }

    // The mirror of FindFirstInRow: one column walked downwards, skipping the fixed rows only
    // under hfNot.
    bool FindFirstInCol(std::string_view text, int32_t col, int32_t& fc, int32_t& fr) {
        text_ = text;
        row_wise_ = false;
        more_ = col >= 0;
        start_col_ = cur_col_ = end_col_ = col;
        start_row_ = cur_row_ = g_.UseFixed() == hfNot ? g_.FixedRows() : 0;
        end_row_ = g_.RowCount() - 1;
        return FindNext(fc, fr);
    }

    // Tests the current cell first and moves afterwards, so the start cell is included. A miss
    // leaves both outputs at -1. Key type and substring mode are read anew on every call, because
    // they may change in the middle of a search.
    bool FindNext(int32_t& fc, int32_t& fr) {
        fc = fr = -1;
        if (!more_) return false;
        const TMSortType type = g_.KeyType();
        const bool substring = g_.SearchSubstring();
        // The upper-cased text replaces the stored one for the rest of the search: after "ab" has
        // become "AB" here, a later case-sensitive FindNext looks for "AB".
        if (type == soString && substring) AsciiUpperInPlace(text_);
        const double target = NumericValue(text_);
        for (;;) {
            if (Matches(g_.Cells(cur_col_, cur_row_), type, substring, target)) {
                fc = cur_col_;
                fr = cur_row_;
                // Steps past the hit so that the next call does not find it again. A hit in the
                // last cell is still returned, but clears more_ for the next call.
                more_ = Advance();
                return true;
            }
            if (!Advance()) {
                more_ = false;
                return false;
            }
        }
    }

private:
    bool Matches(const std::string& cell, TMSortType type, bool substring, double target) const {
        std::string key;
        // KeyPos counts from 1 and anything lower means 1. For "abcd", position 2 and length 2
        // give "bc"; position 5 or a length below 1 gives an empty key.
        const int32_t pos = g_.KeyPos() < 1 ? 1 : g_.KeyPos();
        if (g_.KeyLen() >= 1 && static_cast<size_t>(pos) <= cell.size())
            key = cell.substr(static_cast<size_t>(pos) - 1, static_cast<size_t>(g_.KeyLen()));
        switch (type) {
            case soString:
                if (substring) {
                    std::string upper = cell;
                    AsciiUpperInPlace(upper);
                    // std::string::find reports an empty text at position 0 of any string, so
                    // without the first test an empty substring would match everywhere. The whole
                    // cell is searched here, not the key.
                    return !text_.empty() && upper.find(text_) != std::string::npos;
                }
                return CompareText(key, text_) == 0;
            case soStringCaseSensitive:
                if (substring) return !text_.empty() && cell.find(text_) != std::string::npos;
                return key == text_;
            case soNumeric:
                // Compares values, not spelling, so "5" and "5.0" match. The substring setting has
                // no effect on this type.
                return NumericValue(key) == target;
            default:
                return false;
        }
    }

    // Moves to the next cell of the area, or returns false at its end. Row-wise with columns 1 to
    // 3, column 3 of row 0 is followed by column 1 of row 1.
    bool Advance() {
        // In 64 bits: the end of an area at column or row 2147483647 must not wrap.
        if (row_wise_) {
            int64_t col = int64_t{cur_col_} + 1;
            if (col <= end_col_) {
                cur_col_ = static_cast<int32_t>(col);
                return true;
            }
            cur_col_ = start_col_;
            const int64_t row = int64_t{cur_row_} + 1;
            if (row > end_row_) return false;
            cur_row_ = static_cast<int32_t>(row);
            return true;
        }
        const int64_t row = int64_t{cur_row_} + 1;
        if (row <= end_row_) {
            cur_row_ = static_cast<int32_t>(row);
            return true;
        }
        cur_row_ = start_row_;
        const int64_t col = int64_t{cur_col_} + 1;
        if (col > end_col_) return false;
        cur_col_ = static_cast<int32_t>(col);
        return true;
    }

    const TmStrGrid& g_;
    std::string text_;
    // The cursor is the next cell to test; the start values are where it returns on each new row
    // or column, and the end values are inclusive.
    int32_t start_row_ = 0;
    int32_t start_col_ = 0;
    int32_t cur_row_ = 0;
    int32_t cur_col_ = 0;
    int32_t end_row_ = 0;
    int32_t end_col_ = 0;
    bool row_wise_ = false;
    // False until a search has begun and again once it is used up; from then on FindNext fails
    // until a new search starts.
    bool more_ = false;
};

// Texts from a small alphabet so that searches hit: Latin in both cases, Cyrillic with ё,
// digits and number punctuation, a space, and bytes the collator ignores or contracts.
std::string Text(FuzzedDataProvider& in) {
    static const char kAlphabet[] =
        "aAbBlLxX5 0.-e+\x01\xB7\xB9\xA8\xB8\xC5\xE5\xC0\xE0\xFF\xA0\x98";
    const size_t n = in.ConsumeIntegralInRange<size_t>(0, 6);
    std::string s;
    // The array's size counts the terminating zero, so the last real character is at sizeof - 2.
    for (size_t i = 0; i < n; ++i)
        s += kAlphabet[in.ConsumeIntegralInRange<size_t>(0, sizeof(kAlphabet) - 2)];
    return s;
}

// Mostly small indexes, sometimes far ones (the store keeps those apart), rarely negative.
int32_t Index(FuzzedDataProvider& in, int32_t small) {
    // Three of the sixteen draws give special indexes; the other thirteen stay within 0 to small,
    // both ends included.
    switch (in.ConsumeIntegralInRange<int>(0, 15)) {
        case 0:
            return INT32_MAX - in.ConsumeIntegralInRange<int32_t>(0, 2);
        case 1:
            return 1000 + in.ConsumeIntegralInRange<int32_t>(0, 3);
        case 2:
            return -1;
        default:
            return in.ConsumeIntegralInRange<int32_t>(0, small);
    }
}

void SetKeys(FuzzedDataProvider& in, TmStrGrid& g) {
    g.SetKeyType(static_cast<TMSortType>(in.ConsumeIntegralInRange<int>(0, 3)));
    g.SetSearchSubstring(in.ConsumeBool());
    // The ranges go below 1 on purpose to reach the clamped position and the empty key.
    g.SetKeyPos(in.ConsumeIntegralInRange<int32_t>(-1, 5));
    g.SetKeyLen(in.ConsumeBool() ? kMaxKeyLen : in.ConsumeIntegralInRange<int32_t>(-1, 5));
}

// Step 0 is the opening search, and higher numbers are the FindNext calls after it. Positions are
// printed as column, row. The abort makes libFuzzer report the input.
[[noreturn]] void Mismatch(int step, bool want, int32_t wc, int32_t wr, bool got, int32_t gc,
                           int32_t gr) {
    std::fprintf(stderr, "step %d: reference %d (%d, %d), grid %d (%d, %d)\n", step, want, wc, wr,
                 got, gc, gr);
    std::abort();
}

}  // namespace
}  // namespace velmora

// libFuzzer calls this once before the first input, so every run compares under the same
// collation.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::SetCollationLocale("ru_RU");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora;
    FuzzedDataProvider in(data, size);
    TmStrGrid g;
    g.SetColCount(in.ConsumeIntegralInRange<int32_t>(1, 7));
    g.SetRowCount(in.ConsumeIntegralInRange<int32_t>(1, 7));
    // Drawn after the size is set, because the bound depends on it: at least one column and one
    // row stay outside the fixed part.
    g.SetFixedCols(in.ConsumeIntegralInRange<int32_t>(0, g.ColCount() - 1));
    g.SetFixedRows(in.ConsumeIntegralInRange<int32_t>(0, g.RowCount() - 1));
    g.SetUseFixed(static_cast<HandleFixed>(in.ConsumeIntegralInRange<int>(0, 2)));
    for (int n = in.ConsumeIntegralInRange<int>(0, 40); n > 0; --n) {
        // Separate statements fix the order of the draws; C++ leaves the order of evaluating
        // arguments open, and an input must replay the same way.
        const int32_t col = Index(in, 8);
        const int32_t row = Index(in, 8);
        g.SetCells(col, row, Text(in));
    }
    SetKeys(in, g);

    // Both searches work on the same grid, so each change made below reaches both before their
    // next call.
    ReferenceSearch ref(g);
    const std::string text = Text(in);
    int32_t wc = 0;
    int32_t wr = 0;
    int32_t gc = 0;
    int32_t gr = 0;
    bool want = false;
    bool got = false;
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: {
            const int32_t row = Index(in, 8);
            want = ref.FindFirstInRow(text, row, wc, wr);
            got = g.FindFirstInRow(text, row, gc, gr);
            break;
        }
        case 1: {
            const int32_t col = Index(in, 8);
            want = ref.FindFirstInCol(text, col, wc, wr);
            got = g.FindFirstInCol(text, col, gc, gr);
            break;
        }
        case 2:  // FindNext without a search started
            want = ref.FindNext(wc, wr);
            got = g.FindNext(gc, gr);
            break;
        default: {
            const bool row_wise = in.ConsumeBool();
            want = ref.FindFirst(text, row_wise, wc, wr);
            got = g.FindFirst(text, row_wise, gc, gr);
        }
    }
    for (int step = 0;; ++step) {
        if (want != got || wc != gc || wr != gr) Mismatch(step, want, wc, wr, got, gc, gr);
        // A miss does not end the run while input remains: a finished search must stay finished
        // even after the grid changes. At most 80 further calls follow the first.
        if (step >= 80 || (!want && in.remaining_bytes() == 0)) break;
        // Between the calls: settings, size and cells may change.
        switch (in.ConsumeIntegralInRange<int>(0, 7)) {
            case 0:
                SetKeys(in, g);
                break;
            case 1:
                g.SetRowCount(in.ConsumeIntegralInRange<int32_t>(1, 9));
                break;
            case 2:
                g.SetColCount(in.ConsumeIntegralInRange<int32_t>(1, 9));
                break;
            case 3: {
                const int32_t col = Index(in, 8);
                const int32_t row = Index(in, 8);
                g.SetCells(col, row, Text(in));
                break;
            }
            default:
                break;
        }
        want = ref.FindNext(wc, wr);
        got = g.FindNext(gc, gr);
    }
    return 0;
}
