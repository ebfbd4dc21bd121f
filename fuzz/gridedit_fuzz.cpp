// Random edits through the grid's public API beside a plain map of the cells, written here
// straight from the editing rules: SetCells (also with a cell's own text), ModifyRow/ModifyCol,
// AddRow/AddCol, inserting and deleting rows and columns, view Clear and Assign, size changes.
// After every edit each cell the model holds, and each coordinate the run has touched, must read
// the same from the grid. Coordinates come from a small set that mixes the dense part, the
// edges of its growth and the far end (2147483647), so that texts keep crossing between the
// store's row vectors and its maps.
//
// The texts are of every class the store keeps apart: up to 15 bytes (inline), 16 to 4096 (in
// a shared block when a fresh row is filled in bulk), over 4096 (always a string of the cell's
// own), and any text that SetCells or Cells gives a string of its own; a line for ModifyRow or
// AddRow may put one after a run of empty pieces, far out in the row, where the fill keeps it in
// the row's map. Column edits then move them around. The fuzz build runs under ASan with
// LeakSanitizer, so a text the grid forgets to free when it goes is a finding too.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "grid/mStrGrid.h"

namespace velmora {
namespace {

constexpr int32_t kCoords[] = {0,
                               1,
                               2,
                               3,
                               4,
                               5,
                               6,
                               7,
                               15,
                               16,
                               17,
                               31,
                               33,
                               100,
                               4095,
                               4096,
                               4097,
                               8192,
                               1 << 20,
                               1 << 30,
                               INT32_MAX - 2,
                               INT32_MAX - 1,
                               INT32_MAX};

// The coordinates up to here can be the column of a piece in a line.
constexpr size_t kFarPieces = 17;
static_assert(kCoords[kFarPieces - 1] == 4097);

const char* const kTexts[] = {"",  "a",    "b|c",
                              "|", "x||y", "0123456789abcdef-long-text",
                              " ", "||",   "q|w|e|r|t|y|u|i|o|p|a|s|d|f|g|h|j|k"};

using Key = std::pair<int32_t, int32_t>;  // column, row
using Cells = std::map<Key, std::string>;

struct Model {
    Cells cells;
    int32_t cols = 5;
    int32_t rows = 5;

    void Set(int32_t c, int32_t r, std::string_view t) {
        if (c < 0 || r < 0) return;
        if (t.empty()) {
            cells.erase({c, r});
        } else {
            cells[{c, r}] = std::string(t);
        }
    }
    std::string Get(int32_t c, int32_t r) const {
        const auto it = cells.find({c, r});
        return it == cells.end() ? std::string() : it->second;
    }
};

std::vector<std::string_view> Split(std::string_view text, std::string_view sep) {
    std::vector<std::string_view> pieces;
    if (!sep.empty())
        for (size_t p; (p = text.find(sep)) != std::string_view::npos;) {
            pieces.push_back(text.substr(0, p));
            text.remove_prefix(p + sep.size());
        }
    pieces.push_back(text);
    return pieces;
}

int32_t NewCount(int32_t value) { return value <= 0 ? 1 : value; }

[[noreturn]] void Die(const char* what) {
    std::fprintf(stderr, "%s differs from the model\n", what);
    std::abort();
}

void Fail(const char* what, int32_t c, int32_t r, const std::string& got, const std::string& want) {
    std::fprintf(stderr, "%s: cell (%d, %d) reads \"%s\", the model has \"%s\"\n", what, c, r,
                 got.c_str(), want.c_str());
    std::abort();
}

class Run {
public:
    explicit Run(FuzzedDataProvider& in) : in_(in) {}

    void Step() {
        const int op = in_.ConsumeIntegralInRange(0, 13);
        trace_.clear();
        switch (op) {
            case 0: {  // SetCells with a literal text
                const int32_t c = Coord(), r = Coord();
                const std::string t = Text();
                g_.SetCells(c, r, t);
                m_.Set(c, r, t);
                break;
            }
            case 1: {  // SetCells with a cell's own text
                const int32_t c = Coord(), r = Coord(), c2 = Coord(), r2 = Coord();
                const std::string want = m_.Get(c2, r2);
                g_.SetCells(c, r, g_.Cells(c2, r2));
                m_.Set(c, r, want);
                break;
            }
            case 2:
            case 3: {  // ModifyRow / ModifyCol, the text maybe a cell's own
                const int32_t at = Coord();
                std::string text = Text();
                const bool own = in_.ConsumeBool();
                const int32_t c2 = Coord(), r2 = Coord();
                if (own) text = m_.Get(c2, r2);
                const auto pieces = Split(text, "|");
                const int32_t n = op == 2 ? g_.ModifyRow(at, own ? g_.Cells(c2, r2) : text, "|")
                                          : g_.ModifyCol(at, own ? g_.Cells(c2, r2) : text, "|");
                if (n != static_cast<int32_t>(pieces.size())) Die("ModifyRow/ModifyCol count");
                for (size_t i = 0; i < pieces.size(); ++i) {
                    if (op == 2) {
                        m_.Set(static_cast<int32_t>(i), at, pieces[i]);
                    } else {
                        m_.Set(at, static_cast<int32_t>(i), pieces[i]);
                    }
                }
                break;
            }
            case 4:
            case 5: {  // AddRow / AddCol
                const std::string text = Text();
                const auto pieces = Split(text, "|");
                if (op == 4) {
                    if (m_.rows == INT32_MAX) break;
                    g_.AddRow(text, '|');
                    ++m_.rows;
                    for (size_t i = 0; i < pieces.size(); ++i)
                        m_.Set(static_cast<int32_t>(i), m_.rows - 1, pieces[i]);
                } else {
                    if (m_.cols == INT32_MAX) break;
                    g_.AddCol(text, '|');
                    ++m_.cols;
                    for (size_t i = 0; i < pieces.size(); ++i)
                        m_.Set(m_.cols - 1, static_cast<int32_t>(i), pieces[i]);
                }
                break;
            }
            case 6: {  // sizes
                const int32_t v = Coord();
                if (in_.ConsumeBool()) {
                    g_.SetRowCount(v);
                    m_.rows = NewCount(v);
                } else {
                    g_.SetColCount(v);
                    m_.cols = NewCount(v);
                }
                break;
            }
            case 7:
                InsertRows(Coord(), Small());
                break;
            case 8:
                DeleteRows(Coord(), Small());
                break;
            case 9:
                InsertCols(Coord(), ColEditCount());
                break;
            case 10:
                DeleteCols(Coord(), ColEditCount());
                break;
            case 11: {  // view Clear
                const int32_t at = Coord();
                if (in_.ConsumeBool()) {
                    g_.Rows(at).Clear();
                    std::erase_if(m_.cells, [&](const auto& e) { return e.first.second == at; });
                } else {
                    g_.Cols(at).Clear();
                    std::erase_if(m_.cells, [&](const auto& e) {
                        return e.first.first == at && e.first.second < m_.rows;
                    });
                }
                break;
            }
            case 12: {  // Assign a row (column) from another of the same grid
                const int32_t dst = Coord(), src = Coord();
                const bool row = in_.ConsumeBool();
                const int32_t n = row ? m_.cols : m_.rows;
                auto target = row ? g_.Rows(dst) : g_.Cols(dst);
                target.Assign(row ? g_.Rows(src) : g_.Cols(src));
                if (dst == src) break;
                Cells next = m_.cells;
                for (const auto& [k, t] : m_.cells) {
                    const int32_t line = row ? k.second : k.first;
                    const int32_t i = row ? k.first : k.second;
                    if (line == dst && i < n) next.erase(k);
                }
                for (const auto& [k, t] : m_.cells) {
                    const int32_t line = row ? k.second : k.first;
                    const int32_t i = row ? k.first : k.second;
                    if (line == src && i < n) next[row ? Key{i, dst} : Key{dst, i}] = t;
                }
                m_.cells = std::move(next);
                break;
            }
            default: {  // a view's Put of another item's Get
                const int32_t at = Coord(), i = Coord(), j = Coord();
                if (in_.ConsumeBool()) {
                    auto v = g_.Rows(at);
                    v.Put(i, v.Get(j));
                    m_.Set(i, at, m_.Get(j, at));
                } else {
                    auto v = g_.Cols(at);
                    v.Put(i, v.Get(j));
                    m_.Set(at, i, m_.Get(at, j));
                }
                break;
            }
        }
        if (std::getenv("GRIDEDIT_TRACE") != nullptr)
            std::fprintf(stderr, "op %d:%s\n", op, trace_.c_str());
        Check();
    }

private:
    int32_t Coord() {
        const int32_t c = kCoords[in_.ConsumeIntegralInRange<size_t>(0, std::size(kCoords) - 1)];
        trace_ += " " + std::to_string(c);
        touched_.insert(c);
        return c;
    }
    int32_t Small() {
        const int32_t n = in_.ConsumeIntegralInRange(-1, 6);
        trace_ += " n" + std::to_string(n);
        return n;
    }
    std::string Text() {
        std::string t;
        switch (in_.ConsumeIntegralInRange(0, 2)) {
            case 0:
                t = kTexts[in_.ConsumeIntegralInRange<size_t>(0, std::size(kTexts) - 1)];
                break;
            case 1:
                t = in_.ConsumeRandomLengthString(40);
                break;
            default:
                t = Line();
                break;
        }
        trace_ += t.size() <= 64 ? " \"" + t + "\"" : " <" + std::to_string(t.size()) + " bytes>";
        return t;
    }
    // One text of a class the store keeps apart, without a separator in it.
    std::string Piece() {
        const char fill = static_cast<char>('a' + in_.ConsumeIntegralInRange(0, 25));
        switch (in_.ConsumeIntegralInRange(0, 3)) {
            case 0:
                return std::string(in_.ConsumeIntegralInRange<size_t>(1, 15), fill);
            case 1:
                return std::string(in_.ConsumeIntegralInRange<size_t>(16, 4096), fill);
            case 2:
                return std::string(in_.ConsumeIntegralInRange<size_t>(4097, 6000), fill);
            default:
                return std::string(1, static_cast<char>(fill - 32));
        }
    }
    // A few pieces joined by "|", some of them after a run of empty pieces that puts them at a
    // column of the coordinate set (up to 4097), which the probes then read.
    std::string Line() {
        std::string line = Piece();
        int32_t col = 0;
        for (int n = in_.ConsumeIntegralInRange(0, 3); n > 0; --n) {
            int32_t to = col + 1;
            if (in_.ConsumeBool()) {
                const int32_t c = kCoords[in_.ConsumeIntegralInRange<size_t>(0, kFarPieces - 1)];
                touched_.insert(c);
                to = std::max(to, c);
            }
            line.append(static_cast<size_t>(to - col), '|');
            line += Piece();
            col = to;
        }
        return line;
    }
    // A count for column insertions and deletions: small, or one of the coordinates (so that
    // texts move across the row's growth limits, or the count is refused as too large).
    int32_t ColEditCount() { return in_.ConsumeBool() ? Small() : Coord(); }

    template <class F>
    bool Throws(F&& f) {
        try {
            f();
        } catch (const std::out_of_range&) {
            return true;
        }
        return false;
    }

    void InsertRows(int32_t index, int32_t count) {
        const bool bad = index > m_.rows || count < 0 || int64_t{m_.rows} + count > INT32_MAX;
        if (Throws([&] { g_.InsertRows(index, count); }) != bad) Die("InsertRows: out_of_range");
        if (bad) return;
        const int32_t n = m_.rows + count;
        const int32_t width = m_.cols;
        Cells next;
        for (const auto& [k, t] : m_.cells) {
            const auto [c, r] = k;
            Key to = k;
            if (c < width && r >= index && r < n && count > 0) {
                if (int64_t{r} + count >= n) continue;  // moved past the end
                to.second = r + count;
            }
            if (to.second != index) next[to] = t;  // the whole new row index is blanked
        }
        m_.cells = std::move(next);
        m_.rows = n;
    }

    void DeleteRows(int32_t index, int32_t count) {
        const bool bad = index >= m_.rows || count < 0;
        if (Throws([&] { g_.DeleteRows(index, count); }) != bad) Die("DeleteRows: out_of_range");
        if (bad) return;
        const int32_t rows = m_.rows;
        count = std::min(count, rows - index);
        if (count == 0) return;
        const int32_t width = m_.cols;
        Cells next;
        for (const auto& [k, t] : m_.cells) {
            const auto [c, r] = k;
            if (c >= width || r < index) {
                next[k] = t;
                continue;
            }
            if (r >= rows) next[k] = t;  // rows beyond the end are only read
            const int64_t to = int64_t{r} - count;
            if (to >= index && to < rows) next[{c, static_cast<int32_t>(to)}] = t;
        }
        m_.cells = std::move(next);
        m_.rows = NewCount(rows - count);
    }

    void InsertCols(int32_t index, int32_t count) {
        const bool bad = index > m_.cols || count < 0 || int64_t{m_.cols} + count > INT32_MAX;
        if (Throws([&] { g_.InsertCols(index, count); }) != bad) Die("InsertCols: out_of_range");
        if (bad) return;
        const int32_t width = m_.cols + count;
        Cells next;
        for (const auto& [k, t] : m_.cells) {
            const auto [c, r] = k;
            if (count == 0) {  // blanks column index in the rows of the grid
                if (c != index || r >= m_.rows) next[k] = t;
            } else if (r >= m_.rows || c < index || c >= width) {
                next[k] = t;
            } else if (int64_t{c} + count < width) {
                next[{c + count, r}] = t;
            }
        }
        m_.cells = std::move(next);
        m_.cols = width;
    }

    void DeleteCols(int32_t index, int32_t count) {
        const bool bad = index >= m_.cols || count < 0;
        if (Throws([&] { g_.DeleteCols(index, count); }) != bad) Die("DeleteCols: out_of_range");
        if (bad) return;
        const int32_t cols = m_.cols;
        count = std::min(count, cols - index);
        if (count == 0) return;
        Cells next;
        for (const auto& [k, t] : m_.cells) {
            const auto [c, r] = k;
            if (r >= m_.rows || c < index) {
                next[k] = t;
                continue;
            }
            if (c >= cols) next[k] = t;  // columns beyond the end are only read
            const int64_t to = int64_t{c} - count;
            if (to >= index && to < cols) next[{static_cast<int32_t>(to), r}] = t;
        }
        m_.cells = std::move(next);
        m_.cols = NewCount(cols - count);
    }

    void Check() {
        if (g_.ColCount() != m_.cols || g_.RowCount() != m_.rows) {
            std::fprintf(stderr, "size %d x %d, the model has %d x %d\n", g_.ColCount(),
                         g_.RowCount(), m_.cols, m_.rows);
            std::abort();
        }
        // Stored cells through CellView, which leaves them as they are kept; the probes through
        // Cells, which gives the cells it reads strings of their own, or through CellView too,
        // so that rows filled in bulk also reach the next edit as they were filled.
        for (const auto& [k, t] : m_.cells)
            if (g_.CellView(k.first, k.second) != t)
                Fail("stored", k.first, k.second, std::string(g_.CellView(k.first, k.second)), t);
        const bool promote = !in_.ConsumeBool();
        for (const int32_t c : touched_)
            for (const int32_t r : touched_) {
                const std::string got = promote ? g_.Cells(c, r) : std::string(g_.CellView(c, r));
                if (got != m_.Get(c, r)) Fail("probe", c, r, got, m_.Get(c, r));
            }
    }

    FuzzedDataProvider& in_;
    TmStrGrid g_;
    Model m_;
    std::set<int32_t> touched_{0, 1, 2, 3, 4};
    std::string trace_;  // the step's coordinates, for GRIDEDIT_TRACE
};

}  // namespace
}  // namespace velmora

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    velmora::Run run(in);
    for (int steps = 0; steps < 64 && in.remaining_bytes() > 0; ++steps) run.Step();
    return 0;
}
