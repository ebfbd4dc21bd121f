// The grid's cell search: FindFirst, FindFirstInRow, FindFirstInCol and FindNext.
//
// The walk visits the cells of the area in cursor order, but reads rows straight from the cell
// store; when an empty cell cannot match, cells the store does not hold are skipped without
// being visited one by one, so that sparse areas far beyond the data cost nothing.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "grid/internal/cellstore.h"
#include "grid/mStrGrid.h"
#include "grid/numeric.h"
#include "grid/text.h"

namespace velmora {

namespace {

using internal::CellStore;

// The key text of a cell: at most len bytes from the 1-based position pos (below 1 counts as
// 1); empty when len < 1 or pos lies beyond the text.
std::string_view KeyText(std::string_view text, int32_t pos, int32_t len) {
    if (len < 1) return {};
    const size_t start = pos < 1 ? 0 : static_cast<size_t>(pos) - 1;
    if (start >= text.size()) return {};
    return text.substr(start, static_cast<size_t>(len));
}

constexpr std::array<uint8_t, 256> MakeAsciiUpper() {
    std::array<uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = static_cast<uint8_t>(b >= 'a' && b <= 'z' ? b - 32 : b);
    return t;
}
constexpr std::array<uint8_t, 256> kAsciiUpper = MakeAsciiUpper();

// Whether needle (free of a..z, not empty) occurs in the ASCII upper-cased text, without
// making the upper-cased copy.
bool ContainsAsciiUpper(std::string_view text, std::string_view needle) {
    if (needle.size() > text.size()) return false;
    const auto* h = reinterpret_cast<const uint8_t*>(text.data());
    const auto* n = reinterpret_cast<const uint8_t*>(needle.data());
    const size_t m = needle.size();
    const size_t last = text.size() - m;
    const uint8_t first = n[0];
    for (size_t i = 0; i <= last; ++i) {
        if (kAsciiUpper[h[i]] != first) continue;
        size_t k = 1;
        while (k < m && kAsciiUpper[h[i + k]] == n[k]) ++k;
        if (k == m) return true;
    }
    return false;
}

// Whether needle (not empty) occurs in text, byte for byte. As std::string_view::find, but the
// last byte is checked before the rest, which spares most comparisons of a false start.
bool Contains(std::string_view text, std::string_view needle) {
    const size_t m = needle.size();
    if (m == 0 || m > text.size()) return false;
    const char* p = text.data();
    const char* const last = p + (text.size() - m);
    const char first = needle[0];
    const char tail = needle[m - 1];
    while (p <= last) {
        p = static_cast<const char*>(std::memchr(p, first, static_cast<size_t>(last - p) + 1));
        if (p == nullptr) return false;
        if (p[m - 1] == tail && std::memcmp(p + 1, needle.data() + 1, m - 1) == 0) return true;
        ++p;
    }
    return false;
}

#if defined(__SSE2__)
// The first one or two 16-byte windows of a text, compared with the needle's first byte: bit j
// of the result is set when byte base + j matches, for each window's base.
inline uint32_t FirstByteHits(const char* p, int64_t base, __m128i first) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + base));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, first)));
}

// The bits of the starts below limit in a 16-bit window mask.
constexpr uint32_t Below(int64_t limit) {
    const int64_t k = std::clamp<int64_t>(limit, 0, 16);
    return static_cast<uint32_t>((uint64_t{1} << k) - 1);
}

// For a needle of m bytes (m up to 33, where nothing fits any more) and a text of n bytes (n up
// to 32): which starts each of the two windows keeps, and where the second one begins. The
// second window ends with the text (for a text of up to 16 bytes it covers nothing) and keeps
// only the starts from 16 on.
struct Windows {
    uint16_t lo;
    uint16_t hi;
    uint8_t base;
};
using WindowTable = std::array<std::array<Windows, 33>, 34>;
constexpr WindowTable MakeWindowTable() {
    WindowTable t{};
    for (int64_t m = 1; m <= 33; ++m) {
        for (int64_t n = 0; n <= 32; ++n) {
            const int64_t starts = n - m + 1;
            const int64_t base = std::clamp<int64_t>(n - 16, 0, 16);
            t[static_cast<size_t>(m)][static_cast<size_t>(n)] = {
                static_cast<uint16_t>(Below(starts)),
                static_cast<uint16_t>(Below(starts - base) & ~Below(16 - base) & 0xFFFFu),
                static_cast<uint8_t>(base)};
        }
    }
    return t;
}
constexpr WindowTable kWindowTable = MakeWindowTable();
#endif

// Contains for a stored cell, with the needle's first byte broadcast once. The 16 bytes from
// the start of a stored text can always be read (Cell::view), so a text of up to 32 bytes is
// tested with two 16-byte compares and no branch on its length or on where it is kept.
class CellContains {
public:
    explicit CellContains(std::string_view needle) : needle_(needle) {
#if defined(__SSE2__)
        first_ = _mm_set1_epi8(needle[0]);
        windows_ = kWindowTable[std::min<size_t>(needle.size(), 33)].data();
#endif
    }
    bool operator()(std::string_view text) const { return Contains(text, needle_); }
    bool operator()(const internal::Cell& cell) const {
#if defined(__SSE2__)
        const std::string_view text = cell.view();
        if (text.size() > 32) [[unlikely]]
            return Contains(text, needle_);
        const char* const p = text.data();
        const Windows& w = windows_[text.size()];
        const uint32_t lo = FirstByteHits(p, 0, first_) & w.lo;
        const uint32_t hi = FirstByteHits(p, w.base, first_) & w.hi;
        if ((lo | hi) != 0) [[unlikely]] {
            if (Verify(p, 0, lo) || Verify(p, w.base, hi)) return true;
        }
        return false;
#else
        return Contains(cell.view(), needle_);
#endif
    }

private:
    bool Verify(const char* p, int64_t base, uint32_t mask) const {
        for (; mask != 0; mask &= mask - 1) {
            const int64_t at = base + __builtin_ctz(mask);
            if (std::memcmp(p + at + 1, needle_.data() + 1, needle_.size() - 1) == 0) return true;
        }
        return false;
    }

    std::string_view needle_;
#if defined(__SSE2__)
    __m128i first_;
    const Windows* windows_;  // by text length
#endif
};

// The exact case-sensitive search. With the key from the first byte and longer than any inline
// text, a short target is compared with whole cells at once (CellEquals).
template <class Run>
bool ExactCaseSensitive(const Run& run, std::string_view target, int32_t pos, int32_t len) {
    const auto plain = [&](std::string_view t) { return KeyText(t, pos, len) == target; };
    if (pos > 1 || len <= static_cast<int32_t>(internal::Cell::kInlineMax) ||
        target.size() > internal::Cell::kInlineMax)
        return run(plain);
    struct {
        decltype(plain) text;
        internal::CellEquals cell;
        bool operator()(std::string_view t) const { return text(t); }
        bool operator()(const internal::Cell& c) const { return cell(c); }
    } match{plain, internal::CellEquals(target)};
    return run(match);
}

// A test given as a function of the text, applied to a stored cell.
template <class Match>
bool Test(const Match& match, const internal::Cell& cell) {
    if constexpr (std::is_invocable_v<const Match&, const internal::Cell&>) {
        return match(cell);
    } else {
        return match(cell.view());
    }
}

// The searched area and the cursor, as the grid keeps them.
struct Walk {
    int32_t start_row;
    int32_t start_col;
    int32_t end_row;
    int32_t end_col;
    int32_t& cur_row;
    int32_t& cur_col;
    bool row_wise;

    bool Hit(int64_t col, int64_t row) const {
        cur_col = static_cast<int32_t>(col);
        cur_row = static_cast<int32_t>(row);
        return true;
    }
};

std::string_view TextAt(const CellStore::RowView& row, int64_t col) {
    const internal::Cell* cell = row.At(col);
    return cell != nullptr ? cell->view() : std::string_view();
}

// Each walk tests the cells from the cursor on in cursor order and returns true with the
// cursor on the first match, false when none is left (the cursor is then left anywhere).

// Row by row, every cell of the area: for a test that an empty cell passes.
template <class Match>
bool EveryCellByRows(const CellStore& store, const Walk& w, const Match& match) {
    for (int64_t row = w.cur_row, col = w.cur_col; row <= w.end_row; ++row, col = w.start_col) {
        const CellStore::RowView cells = store.Row(static_cast<int32_t>(row));
        for (; col <= w.end_col; ++col)
            if (match(TextAt(cells, col))) return w.Hit(col, row);
    }
    return false;
}

// Column by column, every cell of the area.
template <class Match>
bool EveryCellByCols(const CellStore& store, const Walk& w, const Match& match) {
    for (int64_t col = w.cur_col, row = w.cur_row; col <= w.end_col; ++col, row = w.start_row)
        for (; row <= w.end_row; ++row)
            if (match(TextAt(store.Row(static_cast<int32_t>(row)), col))) return w.Hit(col, row);
    return false;
}

// Row by row, only the stored cells: an empty cell cannot match, so rows and cells the store
// does not hold are never visited.
template <class Match>
bool StoredCellsByRows(const CellStore& store, const Walk& w, const Match& match) {
    int64_t found_col = -1;
    const int64_t row = store.FindRow(
        w.cur_row, int64_t{w.end_row} + 1, [&](int32_t r, const CellStore::RowView& cells) {
            const int64_t from = r == w.cur_row ? w.cur_col : w.start_col;
            found_col =
                cells.Find(from, int64_t{w.end_col} + 1,
                           [&](int64_t, const internal::Cell& cell) { return Test(match, cell); });
            return found_col >= 0;
        });
    return row >= 0 && w.Hit(found_col, row);
}

// Column by column, only the stored cells. Where the area's stored cells end is worked out
// once, when the walk first reaches a fresh column, so that a hit in the cursor's own column
// costs no look at the whole area.
template <class Match>
bool StoredCellsByCols(const CellStore& store, const Walk& w, const Match& match) {
    int64_t last_col = -1;
    bool last_col_known = false;
    for (int64_t col = w.cur_col, from_row = w.cur_row; col <= w.end_col;
         ++col, from_row = w.start_row) {
        if (col != w.cur_col && !last_col_known) {
            store.ForEachStoredRow(w.start_row, int64_t{w.end_row} + 1, [&](int32_t r) {
                last_col = std::max(last_col, store.Row(r).LastCol());
            });
            last_col_known = true;
        }
        if (last_col_known && col > last_col) return false;
        const int64_t row =
            store.FindInColumn(col, static_cast<int32_t>(from_row), int64_t{w.end_row} + 1,
                               [&](const internal::Cell& cell) { return Test(match, cell); });
        if (row >= 0) return w.Hit(col, row);
    }
    return false;
}

template <class Match>
bool Scan(const CellStore& store, const Walk& w, const Match& match) {
    if (match(std::string_view())) {
        return w.row_wise ? EveryCellByRows(store, w, match) : EveryCellByCols(store, w, match);
    }
    return w.row_wise ? StoredCellsByRows(store, w, match) : StoredCellsByCols(store, w, match);
}

}  // namespace

bool TmStrGrid::FindFirst(std::string_view Text, bool RowWise, int32_t& FoundCol,
                          int32_t& FoundRow) {
    search_text_.assign(Text);
    search_row_wise_ = RowWise;
    search_more_ = true;
    switch (use_fixed_) {
        case hfNot:
            start_row_ = FixedRows();
            start_col_ = FixedCols();
            break;
        case hfSmart:
            start_row_ = RowWise ? FixedRows() : 0;
            start_col_ = RowWise ? 0 : FixedCols();
            break;
        default:
            start_row_ = 0;
            start_col_ = 0;
            break;
    }
    cur_row_ = start_row_;
    cur_col_ = start_col_;
    end_row_ = RowCount() - 1;
    end_col_ = ColCount() - 1;
    return FindNext(FoundCol, FoundRow);
}

bool TmStrGrid::FindFirstInRow(std::string_view Text, int32_t ARow, int32_t& FoundCol,
                               int32_t& FoundRow) {
    search_text_.assign(Text);
    search_row_wise_ = true;
    search_more_ = ARow >= 0;
    start_row_ = cur_row_ = end_row_ = ARow;
    start_col_ = use_fixed_ == hfNot ? FixedCols() : 0;
    cur_col_ = start_col_;
    end_col_ = ColCount() - 1;
    return FindNext(FoundCol, FoundRow);
}

bool TmStrGrid::FindFirstInCol(std::string_view Text, int32_t ACol, int32_t& FoundCol,
                               int32_t& FoundRow) {
    search_text_.assign(Text);
    search_row_wise_ = false;
    search_more_ = ACol >= 0;
    start_col_ = cur_col_ = end_col_ = ACol;
    start_row_ = use_fixed_ == hfNot ? FixedRows() : 0;
    cur_row_ = start_row_;
    end_row_ = RowCount() - 1;
    return FindNext(FoundCol, FoundRow);
}

bool TmStrGrid::FindNext(int32_t& FoundCol, int32_t& FoundRow) {
    FoundCol = -1;
    FoundRow = -1;
    if (!search_more_) return false;
    if (key_type_ == soString && search_substring_) AsciiUpperInPlace(search_text_);

    const Walk walk{start_row_, start_col_, end_row_,        end_col_,
                    cur_row_,   cur_col_,   search_row_wise_};
    const int32_t pos = key_pos_;
    const int32_t len = key_len_;
    const std::string_view target = search_text_;
    auto run = [&](const auto& match) { return Scan(internal::GridStore::Of(*this), walk, match); };
    bool found = false;
    switch (key_type_) {
        case soString:
            if (search_substring_) {
                if (!target.empty()) {
                    found = run([&](std::string_view t) { return ContainsAsciiUpper(t, target); });
                }
            } else {
                const CollationEqual equal(target);
                found = run([&](std::string_view t) { return equal(KeyText(t, pos, len)); });
            }
            break;
        case soStringCaseSensitive:
            if (search_substring_) {
                if (!target.empty()) {
                    found = run(CellContains(target));
                }
            } else {
                found = ExactCaseSensitive(run, target, pos, len);
            }
            break;
        case soNumeric: {
            const double value = NumericValue(target);
            found = run(
                [&](std::string_view t) { return NumericValue(KeyText(t, pos, len)) == value; });
            break;
        }
        default:  // an unknown key type never matches
            break;
    }
    if (!found) {
        search_more_ = false;
        return false;
    }
    FoundCol = cur_col_;
    FoundRow = cur_row_;
    // Advance the cursor once past the hit; whether a cell is left decides SearchMore.
    if (search_row_wise_) {
        if (cur_col_ < end_col_) {
            ++cur_col_;
        } else {
            cur_col_ = start_col_;
            search_more_ = cur_row_ < end_row_;
            if (search_more_) ++cur_row_;
        }
    } else {
        if (cur_row_ < end_row_) {
            ++cur_row_;
        } else {
            cur_row_ = start_row_;
            search_more_ = cur_col_ < end_col_;
            if (search_more_) ++cur_col_;
        }
    }
    return true;
}

}  // namespace velmora
