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
#include <vector>

#include "grid/cellstore.h"
#include "grid/mStrGrid.h"
#include "grid/numeric.h"
#include "grid/text.h"

namespace velmora {

namespace {

using RowCells = CellStore::RowCells;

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
    if (m > text.size()) return false;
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

const std::string* CellIn(const RowCells* cells, int64_t col) {
    if (cells == nullptr) return nullptr;
    if (static_cast<uint64_t>(col) < cells->dense.size())
        return &cells->dense[static_cast<size_t>(col)];
    if (cells->far && !cells->far->empty()) {
        const auto it = cells->far->find(static_cast<int32_t>(col));
        if (it != cells->far->end()) return &it->second;
    }
    return nullptr;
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
};

// Rows held by the store beyond its dense part, within [from, to], ascending.
std::vector<int32_t> FarRows(const CellStore& store, int64_t from, int32_t to) {
    std::vector<int32_t> rows;
    from = std::max<int64_t>(from, store.DenseRows());
    if (from > to) return rows;
    store.ForEachStoredRow(static_cast<int32_t>(from), int64_t{to} + 1,
                           [&](int32_t r) { rows.push_back(r); });
    return rows;
}

// Tests the cells from the cursor on in cursor order; true with the cursor on the first
// match, false when none is left (the cursor is then left anywhere).
template <class Match>
bool Scan(const CellStore& store, const Walk& w, const Match& match, bool empty_matches) {
    int64_t row = w.cur_row;
    int64_t col = w.cur_col;
    auto hit = [&](int64_t c, int64_t r) {
        w.cur_col = static_cast<int32_t>(c);
        w.cur_row = static_cast<int32_t>(r);
        return true;
    };
    const int64_t dense_rows = store.DenseRows();
    // Rows [0, DenseRows()) are one vector of rows: stepping through it spares a call a row.
    const RowCells* const dense_base = dense_rows > 0 ? store.FindRow(0) : nullptr;

    if (w.row_wise) {
        if (empty_matches) {  // every cell counts: visit them all
            for (; row <= w.end_row; ++row, col = w.start_col) {
                const RowCells* cells = store.FindRow(static_cast<int32_t>(row));
                for (; col <= w.end_col; ++col) {
                    const std::string* text = CellIn(cells, col);
                    if (match(text != nullptr ? std::string_view(*text) : std::string_view()))
                        return hit(col, row);
                }
            }
            return false;
        }
        auto scan_row = [&](const RowCells* cells, int64_t from_col) {
            if (cells == nullptr || cells->Empty()) return int64_t{-1};
            const int64_t dense = static_cast<int64_t>(cells->dense.size());
            const int64_t dense_end = std::min<int64_t>(dense - 1, w.end_col);
            for (int64_t c = from_col; c <= dense_end; ++c) {
                const std::string& text = cells->dense[static_cast<size_t>(c)];
                if (!text.empty() && match(text)) return c;
            }
            if (cells->far && !cells->far->empty() && std::max(from_col, dense) <= w.end_col) {
                for (auto it =
                         cells->far->lower_bound(static_cast<int32_t>(std::max(from_col, dense)));
                     it != cells->far->end() && it->first <= w.end_col; ++it) {
                    if (match(it->second)) return int64_t{it->first};
                }
            }
            return int64_t{-1};
        };
        for (; row <= w.end_row && row < dense_rows; ++row, col = w.start_col) {
            const int64_t c = scan_row(dense_base + row, col);
            if (c >= 0) return hit(c, row);
        }
        if (row > w.end_row) return false;
        for (int32_t r : FarRows(store, row, w.end_row)) {
            const int64_t c = scan_row(store.FindRow(r), r == row ? col : w.start_col);
            if (c >= 0) return hit(c, r);
        }
        return false;
    }

    if (empty_matches) {
        for (; col <= w.end_col; ++col, row = w.start_row) {
            for (; row <= w.end_row; ++row) {
                const std::string* text = CellIn(store.FindRow(static_cast<int32_t>(row)), col);
                if (match(text != nullptr ? std::string_view(*text) : std::string_view()))
                    return hit(col, row);
            }
        }
        return false;
    }
    // Column-wise over stored cells only. The far rows and the last column that holds any cell
    // in the area are looked up once, when first needed.
    bool far_known = false;
    std::vector<int32_t> far_rows;
    int64_t last_col = -1;
    bool last_col_known = false;
    for (; col <= w.end_col; ++col, row = w.start_row) {
        if (row != w.cur_row || col != w.cur_col) {  // a fresh column
            if (!last_col_known) {
                last_col_known = true;
                auto widen = [&](const RowCells* cells) {
                    if (cells == nullptr) return;
                    int64_t last = static_cast<int64_t>(cells->dense.size()) - 1;
                    if (cells->far && !cells->far->empty())
                        last = std::max<int64_t>(last, cells->far->rbegin()->first);
                    last_col = std::max(last_col, last);
                };
                for (int64_t r = w.start_row; r <= w.end_row && r < dense_rows; ++r)
                    widen(dense_base + r);
                if (!far_known) {
                    far_rows = FarRows(store, w.start_row, w.end_row);
                    far_known = true;
                }
                for (int32_t r : far_rows) widen(store.FindRow(r));
            }
            if (col > last_col) return false;
        }
        for (; row <= w.end_row && row < dense_rows; ++row) {
            const std::string* text = CellIn(dense_base + row, col);
            if (text != nullptr && !text->empty() && match(*text)) return hit(col, row);
        }
        if (row > w.end_row) continue;
        if (!far_known) {
            far_rows = FarRows(store, w.start_row, w.end_row);
            far_known = true;
        }
        for (auto it = std::lower_bound(far_rows.begin(), far_rows.end(), row);
             it != far_rows.end(); ++it) {
            const std::string* text = CellIn(store.FindRow(*it), col);
            if (text != nullptr && !text->empty() && match(*text)) return hit(col, *it);
        }
    }
    return false;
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
    auto run = [&](const auto& match) {
        const bool empty_matches = match(std::string_view());
        return Scan(Store(), walk, match, empty_matches);
    };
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
                    found = run([&](std::string_view t) { return Contains(t, target); });
                }
            } else {
                found = run([&](std::string_view t) { return KeyText(t, pos, len) == target; });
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
