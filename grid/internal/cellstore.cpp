#include "grid/internal/cellstore.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace velmora::internal {

namespace {

const std::string kEmptyText;

// An index joins the dense vector when that at most doubles it (plus some slack), so a store
// written far away stays small while one filled in order stays dense.
constexpr int64_t kRowSlack = 4096;
constexpr int64_t kColSlack = 16;

bool WithinGrowth(int64_t index, int64_t size, int64_t slack) {
    return index < size + std::max(size, slack);
}

}  // namespace

// --- CellArray ------------------------------------------------------------------------------

CellArray& CellArray::operator=(const CellArray& other) {
    if (this == &other) return *this;
    clear();
    reserve(other.size_);
    SetPlain(false);
    for (uint32_t i = 0; i < other.size_; ++i) {
        new (data_ + i) Cell(other.data_[i]);
        size_ = i + 1;
    }
    return *this;
}

void CellArray::resize(size_t n) {
    if (n > kMaxCapacity) throw std::length_error("a row holds at most 1073741823 dense cells");
    if (n > capacity()) Grow(std::max<size_t>(n, capacity() * 2));
    while (size_ > n) pop_back();
    for (; size_ < n; ++size_) new (data_ + size_) Cell();
}

void CellArray::Grow(size_t n) {
    if (n > kMaxCapacity) {
        if (size_ >= kMaxCapacity)
            throw std::length_error("a row holds at most 1073741823 dense cells");
        n = kMaxCapacity;  // doubling past the limit: as much as there is
    }
    auto* fresh = static_cast<Cell*>(::operator new(n * sizeof(Cell)));
    // A cell moves as its 16 bytes; the old slots are then freed without destroying them.
    if (size_ > 0)
        std::memcpy(static_cast<void*>(fresh), static_cast<const void*>(data_),
                    size_t{size_} * sizeof(Cell));
    const uint32_t size = size_;
    size_ = 0;  // the cells now live in fresh: Reset must not destroy them
    Reset();
    data_ = fresh;
    size_ = size;
    bits_ = static_cast<uint32_t>(n);
}

void CellArray::Reset() {
    clear();
    if (data_ != nullptr) {
        if (Borrowed()) {
            CellArena::Release(data_);
        } else {
            ::operator delete(data_);
        }
    }
    Forget();
}

void CellArray::Abandon() {
    if constexpr (kGridChecks) {
        for (uint32_t i = 0; i < size_; ++i) {
            VELMORA_GRID_ASSERT(!data_[i].Owns(), "a row let go of whole owns a string");
            if (const void* bytes = data_[i].Shared()) CellArena::NoteAbandoned(bytes);
        }
        if (data_ != nullptr && Borrowed()) CellArena::NoteAbandoned(data_);
    }
    if (data_ != nullptr && !Borrowed()) ::operator delete(data_);
    Forget();
}

// --- RowCells ----------------------------------------------------------------------------------

void RowCells::FillFresh(std::span<const std::string_view> pieces, size_t dense_len, size_t end,
                         CellArena& arena, bool padded) {
    VELMORA_GRID_ASSERT(Empty(), "a fresh fill starts from a row that holds nothing");
    DropEmptyFar();
    // The row held nothing before: what is written here is the whole of it. The array is
    // filled before the map, which boxes the row (moving the array).
    bool plain = true;
    try {
        if (dense_len > 0) {
            if (void* slots = arena.TakeSlots(dense_len * sizeof(Cell)))
                dense_.Borrow(static_cast<Cell*>(slots), dense_len);
            dense_.reserve(dense_len);
            for (size_t i = 0; i < dense_len; ++i) {
                // An inline cell owns nothing: only a longer text is looked at again.
                if (padded && pieces[i].size() <= Cell::kInlineMax) {
                    dense_.emplace_back(Cell::Padded{}, pieces[i]);
                    continue;
                }
                dense_.emplace_back(pieces[i], arena);
                plain = plain && !dense_.back().Owns();
            }
        }
        for (size_t i = dense_len; i < end; ++i) {
            if (pieces[i].empty()) continue;
            FarCells& cells = MakeFar();
            const auto at =
                cells.emplace_hint(cells.end(), static_cast<int32_t>(i), Cell(pieces[i], arena));
            plain = plain && !at->second.Owns();
        }
    } catch (...) {
        Normalize();
        throw;
    }
    // Already in order: the array ends with a text and the map holds texts past it only.
    CellArray& dense = Array();
    VELMORA_GRID_ASSERT(dense.empty() || !dense.back().empty(), "a fill ends on a text");
    VELMORA_GRID_ASSERT(plain == OwnsNone(), "a fresh row's mark is what its cells say");
    dense.SetPlain(plain);
}

RowCells::FarCells& RowCells::MakeFar() {
    Unmark();
    if (!Boxed()) {
        auto* box = new Box();
        box->dense.TakeFields(dense_);
        dense_.data_ = reinterpret_cast<Cell*>(box);
        dense_.size_ = kBoxedSize;
    }
    return Unboxed()->far;
}

void RowCells::Unbox() {
    Box* box = Unboxed();
    dense_.Forget();
    dense_.TakeFields(box->dense);
    delete box;
}

bool RowCells::OwnsNone() const {
    const CellArray& dense = Array();
    for (size_t i = 0; i < dense.size(); ++i)
        if (dense[i].Owns()) return false;
    if (const FarCells* cells = far())
        for (const auto& [col, cell] : *cells)
            if (cell.Owns()) return false;
    return true;
}

void RowCells::TrimTail() {
    CellArray& dense = this->dense();
    while (!dense.empty() && dense.back().empty()) dense.pop_back();
    if (dense.empty()) dense.shrink_to_fit();
    DropEmptyFar();
}

void RowCells::Normalize() {
    if (FarCells* cells = this->far()) {
        FarCells& far = *cells;
        // The array's texts win over far entries it has grown over.
        far.erase(
            far.begin(),
            far.lower_bound(static_cast<int32_t>(std::min<size_t>(Array().size(), INT32_MAX))));
        for (auto it = far.begin(); it != far.end();)
            it = it->second.empty() ? far.erase(it) : ++it;
    }
    TrimTail();
}

// --- CellStore ---------------------------------------------------------------------------------

std::string_view CellStore::Get(int32_t col, int32_t row) const {
    const Cell* cell = RowView(FindRow(row)).At(col);
    return cell == nullptr ? std::string_view() : cell->view();
}

const std::string& CellStore::GetString(int32_t col, int32_t row) const {
    const RowCells* cells = FindRow(row);
    const Cell* cell = RowView(cells).At(col);
    if (cell == nullptr || cell->empty()) return kEmptyText;
    // Giving the cell a string of its own changes how its text is kept, not what it holds; the
    // store itself is never a const object (the grid owns it on the heap).
    return const_cast<RowCells*>(cells)->Writable(*cell).Promote();
}

CellStore::~CellStore() {
    // Plain rows hold only inline texts and texts in the arena's blocks, which the arena frees
    // with itself: letting such rows go without destroying them cell by cell makes freeing a
    // loaded table a matter of its blocks.
    for (RowCells& cells : rows_) cells.LetGo();
    for (auto& [row, cells] : far_rows_) cells.LetGo();
}

// Finding a row changes nothing; what the caller then takes of it for writing unmarks it
// (RowCells).
RowCells* CellStore::FindRowMut(int32_t row) {
    return const_cast<RowCells*>(std::as_const(*this).FindRow(row));
}

void CellStore::ExpectRows(int64_t n, int64_t likely) {
    if (n <= 0 || static_cast<size_t>(n) <= rows_.capacity()) return;
    rows_.reserve(static_cast<size_t>(std::min<int64_t>(n, INT32_MAX)));
    arena_.ExpectLarge();
    // The rows are about to be filled in order: their pages are made in one call rather than
    // one fault a page (best effort; a kernel without it faults them in as before). The room
    // kept past the likely rows makes its pages only if rows come to need them.
    constexpr uintptr_t kPage = 4096;
    const size_t made = static_cast<size_t>(std::clamp<int64_t>(likely, 0, n));
    const auto begin =
        (reinterpret_cast<uintptr_t>(rows_.data() + rows_.size()) + kPage - 1) & ~(kPage - 1);
    const auto end = reinterpret_cast<uintptr_t>(rows_.data() + made) & ~(kPage - 1);
    if (end > begin)
        (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

void CellStore::ReserveRows(int32_t n) {
    if (n <= DenseRows()) return;
    const size_t want = static_cast<size_t>(n);
    if (want > rows_.capacity()) rows_.reserve(std::max(want, rows_.capacity() * 2));
    rows_.resize(want);
    auto it = far_rows_.begin();
    while (it != far_rows_.end() && it->first < n) {
        rows_[static_cast<size_t>(it->first)] = std::move(it->second);
        it = far_rows_.erase(it);
    }
}

RowCells& CellStore::RowRef(int32_t row) {
    RowCells* cells = nullptr;
    if (static_cast<size_t>(row) < rows_.size()) {
        cells = &rows_[static_cast<size_t>(row)];
    } else if (static_cast<size_t>(row) == rows_.size() && rows_.size() < rows_.capacity() &&
               far_rows_.empty()) {
        cells = &rows_.emplace_back();  // a table read in order: the next row
    } else if (WithinGrowth(row, DenseRows(), kRowSlack)) {
        ReserveRows(row + 1);
        cells = &rows_[static_cast<size_t>(row)];
    } else {
        cells = &far_rows_[row];
    }
    return *cells;
}

Cell* CellStore::CellPtr(RowCells& cells, int32_t col, bool create) {
    CellArray& dense = cells.dense();
    if (static_cast<size_t>(col) < dense.size()) return &dense[static_cast<size_t>(col)];
    RowCells::FarCells* far_cells = cells.far();
    if (far_cells != nullptr) {
        const auto it = far_cells->find(col);
        if (it != far_cells->end()) return &it->second;
    }
    if (!create) return nullptr;
    if (WithinGrowth(col, static_cast<int64_t>(dense.size()), kColSlack)) {
        dense.resize(static_cast<size_t>(col) + 1);
        if (far_cells != nullptr) {
            auto& far = *far_cells;
            auto it = far.begin();
            while (it != far.end() && it->first <= col) {
                dense[static_cast<size_t>(it->first)] = std::move(it->second);
                it = far.erase(it);
            }
        }
        Cell* const cell = &dense[static_cast<size_t>(col)];
        cells.DropEmptyFar();  // moves the array's fields, not its cells
        return cell;
    }
    return &cells.MakeFar()[col];
}

void CellStore::Set(int32_t col, int32_t row, std::string&& text) {
    Set(col, row, Cell(std::move(text)));
}

void CellStore::Set(int32_t col, int32_t row, Cell&& text) {
    if (col < 0 || row < 0) return;
    if (text.empty()) {
        RowCells* cells = FindRowMut(row);
        if (cells == nullptr) return;
        EraseCell(*cells, col);
        if (static_cast<size_t>(row) >= rows_.size() && cells->Empty()) far_rows_.erase(row);
        return;
    }
    *CellPtr(RowRef(row), col, true) = std::move(text);
}

void CellStore::Set(int32_t col, int32_t row, std::string_view text) {
    if (col < 0 || row < 0) return;
    if (text.empty()) {
        Set(col, row, Cell());
        return;
    }
    // The text may be another cell of this store: assigning to a cell that exists moves nothing,
    // but creating one can grow a row or the row vector and move the text away, so it is copied
    // out first.
    if (RowCells* cells = FindRowMut(row); cells != nullptr) {
        if (Cell* cell = CellPtr(*cells, col, false); cell != nullptr) {
            cell->assign(text);
            return;
        }
    }
    Set(col, row, Cell(text));
}

Cell CellStore::Take(int32_t col, int32_t row) {
    if (col < 0) return {};
    RowCells* cells = FindRowMut(row);
    if (cells == nullptr) return {};
    Cell* cell = CellPtr(*cells, col, false);
    if (cell == nullptr) return {};
    Cell text = std::move(*cell);
    Set(col, row, Cell());
    return text;
}

void CellStore::ClearRow(int32_t row) {
    if (row < 0) return;
    if (static_cast<size_t>(row) < rows_.size()) {
        rows_[static_cast<size_t>(row)] = RowCells();
    } else {
        far_rows_.erase(row);
    }
}

void CellStore::ClearRowRange(int32_t row, int32_t c0, int32_t c1) {
    RowCells* cells = FindRowMut(row);
    if (cells == nullptr) return;
    c0 = std::max(c0, 0);
    if (c0 >= c1) return;
    CellArray& dense = cells->dense();
    const size_t end = std::min(dense.size(), static_cast<size_t>(c1));
    for (size_t c = static_cast<size_t>(c0); c < end; ++c) dense[c].clear();
    if (RowCells::FarCells* far = cells->far())
        far->erase(far->lower_bound(c0), far->lower_bound(c1));
    cells->TrimTail();
    if (static_cast<size_t>(row) >= rows_.size() && cells->Empty()) far_rows_.erase(row);
}

void CellStore::EraseCell(RowCells& cells, int32_t col) {
    const RowCells& seen = cells;
    if (static_cast<size_t>(col) < seen.dense().size()) {
        cells.dense()[static_cast<size_t>(col)].clear();
        if (static_cast<size_t>(col) + 1 == seen.dense().size()) cells.TrimTail();
    } else if (seen.far() != nullptr && seen.far()->count(col) != 0) {
        cells.far()->erase(col);
        cells.DropEmptyFar();
    }
}

void CellStore::ClearColRange(int32_t col, int32_t r0, int32_t r1) {
    if (col < 0) return;
    EditRows(r0, r1, [col](RowCells& cells) { EraseCell(cells, col); });
}

// Moves out every stored cell of a row whose column lies in [c0, c1), in column order.
std::vector<std::pair<int32_t, Cell>> CellStore::TakeRange(RowCells& cells, int64_t c0,
                                                           int64_t c1) {
    std::vector<std::pair<int32_t, Cell>> out;
    CellArray& dense = cells.dense();
    const size_t end =
        static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(dense.size()), c1));
    for (size_t c = static_cast<size_t>(std::max<int64_t>(c0, 0)); c < end; ++c)
        if (!dense[c].empty()) out.emplace_back(static_cast<int32_t>(c), std::move(dense[c]));
    if (RowCells::FarCells* far_cells = cells.far()) {
        auto& far = *far_cells;
        auto lo = far.lower_bound(static_cast<int32_t>(std::clamp<int64_t>(c0, 0, INT32_MAX)));
        auto hi = c1 > INT32_MAX ? far.end() : far.lower_bound(static_cast<int32_t>(c1));
        for (auto it = lo; it != hi; ++it) out.emplace_back(it->first, std::move(it->second));
        far.erase(lo, hi);
    }
    return out;
}

bool CellStore::FarWithin(const RowCells& cells, int64_t c0, int64_t c1) {
    const RowCells::FarCells* far = cells.far();
    if (far == nullptr) return false;
    const auto it = far->lower_bound(static_cast<int32_t>(std::clamp<int64_t>(c0, 0, INT32_MAX)));
    return it != far->end() && it->first < c1;
}

void CellStore::CopyRowPrefix(int32_t dst, int32_t src, int32_t n) {
    if (dst < 0 || dst == src || n <= 0) return;
    const RowCells* from = FindRow(src);
    if (from == nullptr || from->Empty()) {
        ClearRowRange(dst, 0, n);
        return;
    }
    RowCells& to = RowRef(dst);
    from = FindRow(src);  // RowRef may have moved the dense rows
    if (to.WithinPrefix(n) && from->WithinPrefix(n)) {
        to.dense() = from->dense();
        return;
    }
    // Copy first: writing into `to` may not disturb `from`, but a copy keeps this simple.
    std::vector<std::pair<int32_t, Cell>> pieces;
    const CellArray& from_dense = from->dense();
    const size_t dense_end = std::min(from_dense.size(), static_cast<size_t>(n));
    for (size_t c = 0; c < dense_end; ++c)
        if (!from_dense[c].empty()) pieces.emplace_back(static_cast<int32_t>(c), from_dense[c]);
    if (const RowCells::FarCells* far = from->far())
        for (auto it = far->begin(); it != far->end() && it->first < n; ++it)
            pieces.emplace_back(it->first, it->second);
    ClearRowRange(dst, 0, n);
    for (auto& [c, text] : pieces) Set(c, dst, std::move(text));
}

void CellStore::MoveRowPrefix(int32_t dst, int32_t src, int32_t n) {
    if (dst < 0 || dst == src || n <= 0) return;
    RowCells* from = FindRowMut(src);
    if (from == nullptr || from->Empty()) {
        ClearRowRange(dst, 0, n);
        return;
    }
    RowCells& to = RowRef(dst);
    from = FindRowMut(src);
    if (to.WithinPrefix(n) && from->WithinPrefix(n)) {
        to.dense().swap(from->dense());
        from->dense().clear();
        if (static_cast<size_t>(src) >= rows_.size()) far_rows_.erase(src);
        return;
    }
    auto pieces = TakeRange(*from, 0, n);
    from->Normalize();
    if (static_cast<size_t>(src) >= rows_.size() && from->Empty()) far_rows_.erase(src);
    ClearRowRange(dst, 0, n);
    for (auto& [c, text] : pieces) Set(c, dst, std::move(text));
}

void CellStore::CopyColPrefix(int32_t dst, int32_t src, int32_t n) {
    if (dst < 0 || dst == src || n <= 0) return;
    auto copy_in_row = [&](RowCells& cells) {
        const RowView row(&cells);
        const Cell* from = src < 0 ? nullptr : row.At(src);
        if (from != nullptr && !from->empty()) {
            Cell text = *from;
            *CellPtr(cells, dst, true) = std::move(text);
        } else if (const Cell* to = row.At(dst); to != nullptr) {
            cells.Writable(*to).clear();
            cells.Normalize();
        }
    };
    EditRows(0, n, copy_in_row);
}

void CellStore::InsertColsInRows(int32_t index, int32_t count, int32_t width, int32_t rows) {
    if (index < 0 || count < 0 || index >= width) return;
    auto shift = [&](RowCells& cells) {
        const auto n = static_cast<int64_t>(std::as_const(cells).dense().size());
        const int64_t new_end = std::min<int64_t>(std::min<int64_t>(n, width) + count, width);
        // In place when every cell that moves is in the array and the array grows no more than
        // writing its new last cell would grow it; a long shift puts the cells in the map.
        if (!FarWithin(cells, index, width) &&
            (index >= n || WithinGrowth(new_end - 1, n, kColSlack))) {
            if (index >= n) return;
            CellArray& dense = cells.dense();
            if (new_end > n) dense.resize(static_cast<size_t>(new_end));
            for (int64_t c = new_end - 1; c >= int64_t{index} + count; --c)
                dense[static_cast<size_t>(c)] = std::move(dense[static_cast<size_t>(c - count)]);
            const int64_t blank_end = std::min<int64_t>(int64_t{index} + count, new_end);
            for (int64_t c = index; c < blank_end; ++c) dense[static_cast<size_t>(c)].clear();
            cells.TrimTail();
            return;
        }
        auto pieces = TakeRange(cells, index, width);
        cells.Normalize();
        for (auto& [c, text] : pieces) {
            const int64_t to = int64_t{c} + count;
            if (to < width) *CellPtr(cells, static_cast<int32_t>(to), true) = std::move(text);
        }
    };
    EditRows(0, rows, shift);
}

void CellStore::DeleteColsInRows(int32_t index, int32_t count, int32_t width, int32_t rows) {
    if (index < 0 || count <= 0 || index >= width) return;
    auto shift = [&](RowCells& cells) {
        if (!FarWithin(cells, index, int64_t{width} + count)) {
            const auto n = static_cast<int64_t>(std::as_const(cells).dense().size());
            const int64_t end = std::min<int64_t>(width, n);
            if (index >= end) return;
            CellArray& dense = cells.dense();
            for (int64_t c = index; c < end; ++c) {
                const int64_t from = c + count;
                auto& to = dense[static_cast<size_t>(c)];
                if (from >= n) {
                    to.clear();
                } else if (from < width) {
                    to = std::move(dense[static_cast<size_t>(from)]);
                } else {
                    to = dense[static_cast<size_t>(from)];
                }
            }
            cells.TrimTail();
            return;
        }
        // Sources at width or beyond stay where they are, so they are copied back.
        auto pieces = TakeRange(cells, index, int64_t{width} + count);
        std::vector<std::pair<int32_t, Cell>> keep;
        for (auto& piece : pieces)
            if (piece.first >= width) keep.push_back(piece);
        cells.Normalize();
        for (auto& [c, text] : keep) *CellPtr(cells, c, true) = std::move(text);
        for (auto& [c, text] : pieces) {
            const int64_t to = int64_t{c} - count;
            if (to >= index && to < width && !text.empty())
                *CellPtr(cells, static_cast<int32_t>(to), true) = std::move(text);
        }
    };
    EditRows(0, rows, shift);
}

int32_t CellStore::FirstEmptyInRow(int32_t row, int32_t n) const {
    const RowCells* cells = FindRow(row);
    if (cells == nullptr) return n <= 0 ? n : 0;
    int32_t i = 0;
    // Only stored cells can be non-empty: skip over the dense run first.
    const CellArray& dense = cells->dense();
    while (Idx(i) < dense.size() && i < n && !dense[Idx(i)].empty()) ++i;
    if (cells->far() != nullptr)
        while (i < n && !Get(i, row).empty()) ++i;
    return i;
}

bool CellStore::WholeRowsWithin(int32_t first, int32_t end, int32_t width) const {
    if (end > DenseRows()) return false;
    for (int32_t r = std::max(first, 0); r < end; ++r)
        if (!rows_[Idx(r)].WithinPrefix(width)) return false;
    return true;
}

bool CellStore::FillFreshRowMeasured(RowCells& target, const std::string_view* pieces, size_t n) {
    // Written as masks: a branch on each piece's length would miss on every other cell.
    constexpr int kTopBit = std::numeric_limits<size_t>::digits - 1;
    size_t end = 0;
    size_t texts = 0;
    size_t long_bytes = 0;
    size_t longs = 0;
    size_t over = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t len = pieces[i].size();
        const size_t text = size_t{len != 0};
        const size_t shared = (Cell::kInlineMax - len) >> kTopBit;  // len > kInlineMax
        end ^= (end ^ (i + 1)) & (size_t{0} - text);
        texts += text;
        longs += shared;
        long_bytes += len & (size_t{0} - shared);
        over |= (CellArena::kMaxSharedText - len) >> kTopBit;
    }
    if (over != 0 || texts * kFarCellCost < end * sizeof(Cell)) return false;
    if (end == 0) return true;
    const size_t slot_bytes = end * sizeof(Cell);
    char* const run = arena_.TakeRun(slot_bytes + long_bytes, kFreshPadding, 1 + longs);
    if (run == nullptr) return false;
    char* text = run + slot_bytes;
    for (size_t i = 0; i < end; ++i) Cell::PutBulk(run + i * sizeof(Cell), pieces[i], text);
    target.AdoptFresh(reinterpret_cast<Cell*>(run), end);
    return true;
}

void CellStore::FillSparseRow(int32_t row, std::span<const std::string_view> pieces, size_t end,
                              bool padded) {
    // The vector takes the longest prefix in which texts are dense enough to be cheaper there
    // than in the map (an empty text costs a cell, a mapped one a cell and a tree node).
    size_t dense_len = 0;
    size_t texts = 0;
    for (size_t i = 0; i < end; ++i) {
        if (pieces[i].empty()) continue;
        ++texts;
        if (texts * kFarCellCost >= (i + 1) * sizeof(Cell)) dense_len = i + 1;
    }
    RowRef(row).FillFresh(pieces, dense_len, end, arena_, padded);
}

void CellStore::FillRow(int32_t row, std::span<const std::string_view> pieces, bool padded) {
    if (row < 0) return;
    const auto count = static_cast<int64_t>(pieces.size());
    int64_t last_text = count - 1;
    while (last_text >= 0 && pieces[static_cast<size_t>(last_text)].empty()) --last_text;
    if (last_text < 0) {  // only empty pieces: they blank cells 0..count-1
        if (HoldsRow(row))
            ClearRowRange(row, 0, static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX)));
        return;
    }
    if (!HoldsRow(row)) {
        FillSparseRow(row, pieces, static_cast<size_t>(last_text) + 1, padded);
        return;
    }
    // Straight to the row's vector: sized once, and only up to the last non-empty piece.
    RowCells& cells = RowRef(row);
    CellArray& dense = cells.dense();
    try {
        const size_t old = dense.size();
        const size_t need = std::max(old, static_cast<size_t>(last_text) + 1);
        if (need > dense.capacity()) dense.reserve(need);
        for (size_t i = 0; i < need && i < pieces.size(); ++i) {
            if (i < old) {
                dense[i].assign(pieces[i]);
            } else {
                dense.emplace_back(pieces[i]);
            }
        }
        if (cells.far() && pieces.size() > dense.size()) {
            // Far cells under the empty pieces after the last text are blanked too.
            auto& far = *cells.far();
            far.erase(far.lower_bound(static_cast<int32_t>(dense.size())),
                      far.lower_bound(static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX))));
        }
    } catch (...) {
        cells.Normalize();
        throw;
    }
    cells.Normalize();
}

}  // namespace velmora::internal
