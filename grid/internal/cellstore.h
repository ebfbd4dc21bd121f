#pragma once

// CellStore: the grid's sparse cell store, private to the grid library. The grid's own files
// reach the store of a grid through GridStore::Of and use only the operations below; the
// store's own tests include this header too, to look at its layout. How one cell is laid out is
// cell.h's, and the grid's search relies on it (the 16 readable bytes of Cell::view,
// CellEquals).
//
// Any cell with a non-negative int32_t column and row can be written and read, without memory
// proportional to the index; a cell never written reads as empty. Reading a negative column or
// row gives an empty text; writing one is ignored. Empty texts are not stored: writing ""
// erases the cell.
//
// Layout: dense tables (rows 0..n, columns 0..m) are kept as one array of 16-byte cells a row
// in one vector of 16-byte rows, so that row moves are pointer moves and lookups are two index
// steps; rows and columns far beyond the dense part live in ordered maps (a row with far cells
// keeps its array and its map in a box of its own: RowCells). Rows filled in bulk take
// their cell slots and their texts of 16 to 4096 bytes from shared 2 MB blocks, so that a
// loaded table costs a few allocations, not one a row and one a text.
//
// Design note.
// - A text is kept in one of three ways (cell.h): inline, up to 15 bytes in the cell; shared,
//   16 to 4096 bytes written by the bulk fill of a row that held nothing, in a block of the
//   store's arena; own, a std::string of the cell's: a text over 4096 bytes, one over 15 bytes
//   written any other way, and any text once GetString has handed out a reference to it.
// - Who owns what: the store owns its arena and its rows; a row owns its cell array and its
//   far map (and the box they share, when it has far cells); a cell owns its own string. A shared text and a borrowed cell array are counted in
//   their block, which the arena owns: it frees a block when the count falls to zero, and every
//   block it still has when it goes.
// - What may outlive what: nothing taken from the store outlives it, and nothing counted in a
//   block outlives the arena. The store's destructor lets its plain rows go without releasing
//   their cells and destroys every other row before the arena (its first member) goes;
//   ~CellArena checks that only those abandoned rows still count in a block. A cell taken out
//   (Take) is put back or destroyed before the store goes.
// - Two marks share the word of a cell array's capacity: borrowed (the slots lie in a block and
//   are given back to it, not freed) and plain (no cell of the row, dense or far, owns a
//   string; see RowCells, which owns it). A third, boxed, is a length no array has in a row's
//   own 16 bytes (RowCells, which owns it too).
//
// Lifetime: a text, RowView or cell taken from the store stays valid until the next write, and
// a text of one cell until GetString of that cell too; a string from GetString until its own
// cell is written or erased.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "grid/internal/cell.h"
#include "grid/internal/check.h"

namespace velmora {

class TStringGrid;

namespace internal {

// A row's vector of cells: the operations of std::vector the store uses, on 16 bytes, with
// slots either of its own (heap) or borrowed from a CellArena. Growing always moves the cells
// to slots of their own.
//
// The array keeps two marks in the word of its capacity: whether its slots are borrowed, and
// RowCells' plain mark, which only RowCells reads and writes. Moves and swaps carry both with
// the cells; a copy is never plain.
class CellArray {
public:
    // The most slots an array can have.
    static constexpr size_t kMaxCapacity = (size_t{1} << 30) - 1;

    CellArray() = default;
    CellArray(const CellArray& other) { *this = other; }
    CellArray(CellArray&& other) noexcept
        : data_(other.data_), size_(other.size_), bits_(other.bits_) {
        other.Forget();
    }
    CellArray& operator=(const CellArray& other);
    CellArray& operator=(CellArray&& other) noexcept {
        if (this != &other) {
            Reset();
            data_ = other.data_;
            size_ = other.size_;
            bits_ = other.bits_;
            other.Forget();
        }
        return *this;
    }
    // Most rows of a freed table have been let go of already: nothing to call for them.
    ~CellArray() {
        if (data_ != nullptr) Reset();
    }

    // Starts an empty array on n borrowed slots (from CellArena::TakeSlots); an array uses at
    // most kMaxCapacity of them.
    void Borrow(Cell* slots, size_t n) {
        VELMORA_GRID_ASSERT(n <= kMaxCapacity, "more slots borrowed than an array can use");
        if (data_ != nullptr) Reset();
        data_ = slots;
        bits_ = kBorrowedBit | static_cast<uint32_t>(std::min(n, kMaxCapacity));
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    size_t capacity() const { return bits_ & kMaxCapacity; }
    Cell* data() { return data_; }
    const Cell* data() const { return data_; }
    Cell& operator[](size_t i) { return data_[i]; }
    const Cell& operator[](size_t i) const { return data_[i]; }
    Cell& back() { return data_[size_ - 1]; }

    void reserve(size_t n) {
        if (n > capacity()) Grow(n);
    }
    void resize(size_t n);
    template <class... Args>
    void emplace_back(Args&&... args) {
        if (size_ == capacity()) Grow(std::max<size_t>(4, capacity() * 2));
        new (data_ + size_) Cell(std::forward<Args>(args)...);
        ++size_;
    }
    void pop_back() {
        --size_;
        data_[size_].~Cell();
    }
    void clear() {
        while (size_ > 0) pop_back();
    }
    void shrink_to_fit() {
        if (size_ == 0) Reset();
    }
    // Exchanges the fields as they are: row moves swap arrays by the million.
    void swap(CellArray& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(bits_, other.bits_);
    }

private:
    friend class RowCells;
    static constexpr uint32_t kBorrowedBit = uint32_t{1} << 30;
    static constexpr uint32_t kPlainBit = uint32_t{1} << 31;

    bool Plain() const { return (bits_ & kPlainBit) != 0; }
    // Writes only a change, and whole words only (a narrower write just before the word is
    // read would stall the read).
    void SetPlain(bool plain) {
        if (Plain() != plain) bits_ ^= kPlainBit;
    }
    // Lets go of the cells without destroying them and of borrowed slots without giving them
    // back: only for an array none of whose cells owns a string, whose arena is about to free
    // every block it has.
    void Abandon();
    bool Borrowed() const { return (bits_ & kBorrowedBit) != 0; }
    void Grow(size_t n);
    void Reset();
    void Forget() {
        data_ = nullptr;
        size_ = 0;
        bits_ = 0;
    }
    // Takes other's fields as they are (this holds nothing to free), leaving other empty.
    void TakeFields(CellArray& other) {
        data_ = other.data_;
        size_ = other.size_;
        bits_ = other.bits_;
        other.Forget();
    }

    Cell* data_ = nullptr;
    uint32_t size_ = 0;  // never above the capacity
    uint32_t bits_ = 0;  // the capacity, kBorrowedBit, kPlainBit
};

// One row's cells: columns 0..dense().size()-1 in an array, farther ones in a map whose keys
// are all >= dense().size(). Trailing empty texts are trimmed from the array.
//
// A row is 16 bytes, its array's: a table's rows hold no far cells, and a loaded one has as many
// rows as lines. A row that has far cells keeps its array and its map in a box on the heap, and
// its 16 bytes point to the box instead; an array never has UINT32_MAX cells, which marks it
// boxed. The row boxes itself when it is given its first far cell (MakeFar) and unboxes when
// its map is left empty (DropEmptyFar, which TrimTail and Normalize call): so far() is null
// exactly when the row is unboxed. Boxing or unboxing moves the array's fields, not its cells:
// a cell found before stays where it is, but a reference to the array (dense()) does not
// outlive MakeFar or DropEmptyFar.
//
// A row is plain when none of its cells, dense or far, owns a string, so that the store may let
// it go without destroying its cells once their arena goes too. Only FillFresh, which writes
// every cell of a row that held none, sets the mark, from the cells it wrote; every non-const
// way into a row (dense(), far(), MakeFar(), Writable() on a mutable row) clears it before
// handing anything out, so that no write path can leave it stale: moving a whole row carries
// it, nothing else.
class RowCells {
public:
    using FarCells = std::map<int32_t, Cell>;

    RowCells() = default;
    RowCells(RowCells&& other) noexcept : dense_(std::move(other.dense_)) {}
    RowCells& operator=(RowCells&& other) noexcept {
        if (this != &other) {
            Release();
            dense_.TakeFields(other.dense_);
        }
        return *this;
    }
    ~RowCells() {
        if (Boxed()) {
            delete Unboxed();
            dense_.Forget();
        }
    }

    const CellArray& dense() const { return Array(); }
    const FarCells* far() const { return Boxed() ? &Unboxed()->far : nullptr; }
    CellArray& dense() {
        Unmark();
        return Array();
    }
    // The row's map, or nullptr when it has no far cells.
    FarCells* far() {
        Unmark();
        return Boxed() ? &Unboxed()->far : nullptr;
    }
    // The row's map, made (the row boxed) when it has none.
    FarCells& MakeFar();
    // Unboxes the row when its map is empty.
    void DropEmptyFar() {
        if (Boxed() && Unboxed()->far.empty()) Unbox();
    }
    // A cell of this row found through a read, for writing.
    Cell& Writable(const Cell& cell) {
        Unmark();
        return const_cast<Cell&>(cell);
    }

    bool Empty() const {
        const FarCells* cells = far();
        return Array().empty() && (cells == nullptr || cells->empty());
    }
    // True when no stored cell lies at column n or beyond.
    bool WithinPrefix(int32_t n) const {
        const FarCells* cells = far();
        return static_cast<int64_t>(Array().size()) <= n && (cells == nullptr || cells->empty());
    }
    bool Plain() const { return Array().Plain(); }
    // Whether no cell of the row, dense or far, owns a string: what Plain() claims.
    bool OwnsNone() const;

    // Fills a row that holds nothing: pieces [0, dense_len) into the array (on slots from the
    // arena when it has room), the non-empty ones of [dense_len, end) into the map, their texts
    // kept as Cell(text, arena) keeps them. Then marks the row plain when it is.
    // padded: the 16 bytes from every piece's data() can be read (FillRow's).
    void FillFresh(std::span<const std::string_view> pieces, size_t dense_len, size_t end,
                   CellArena& arena, bool padded);
    // Takes n cells that CellStore::FillFreshRow made on borrowed slots as the whole of a row
    // that holds nothing: none owns a string, so the row is plain.
    void AdoptFresh(Cell* slots, size_t n) {
        VELMORA_GRID_ASSERT(Empty(), "a fresh fill starts from a row that holds nothing");
        DropEmptyFar();
        dense_.Borrow(slots, n);
        dense_.size_ = static_cast<uint32_t>(n);
        dense_.SetPlain(true);
        VELMORA_GRID_ASSERT(!dense_.empty() && !dense_.back().empty(), "a fill ends on a text");
        VELMORA_GRID_ASSERT(OwnsNone(), "a fresh row's mark is what its cells say");
    }
    // Drops empty cells at the end of the array, and the map when it is empty.
    void TrimTail();
    // Restores the invariants after bulk writes to the array: far cells it has grown over and
    // empty far cells go, then TrimTail.
    void Normalize();
    // For the store's destructor, just before its arena goes: a plain row lets go of its array
    // without destroying the cells (the far map is destroyed as usual).
    void LetGo() {
        if (!Plain()) return;
        VELMORA_GRID_ASSERT(OwnsNone(), "a plain row owns a string");
        Array().Abandon();
    }

private:
    // What a boxed row's 16 bytes point to.
    struct Box {
        CellArray dense;
        FarCells far;
    };
    static constexpr uint32_t kBoxedSize = ~uint32_t{0};
    static_assert(kBoxedSize > CellArray::kMaxCapacity, "no array is as long as the mark");

    bool Boxed() const { return dense_.size_ == kBoxedSize; }
    Box* Unboxed() const { return reinterpret_cast<Box*>(dense_.data_); }
    const CellArray& Array() const { return Boxed() ? Unboxed()->dense : dense_; }
    CellArray& Array() { return Boxed() ? Unboxed()->dense : dense_; }
    void Unmark() { Array().SetPlain(false); }
    // Moves the box's array back into the row's 16 bytes and frees the box.
    void Unbox();
    // Frees what the row holds: its box, or its array.
    void Release() {
        if (Boxed()) {
            delete Unboxed();
            dense_.Forget();
        } else {
            dense_.Reset();
        }
    }

    // The array itself, or (boxed) the box's address and kBoxedSize.
    CellArray dense_;
};

static_assert(sizeof(RowCells) == 16, "a row is its array's 16 bytes");

class CellStore {
public:
    CellStore() = default;
    CellStore(const CellStore&) = delete;
    CellStore& operator=(const CellStore&) = delete;
    ~CellStore();

    // A read-only look at one row's stored cells. Cheap to make and to copy.
    class RowView {
    public:
        RowView() = default;
        bool Empty() const { return cells_ == nullptr || cells_->Empty(); }
        // The cells of columns 0..n-1 when the row stores no cell past them (n being the
        // dense part's size): then they are the whole row. Otherwise nullptr.
        const internal::Cell* OnlyDense(size_t& n) const {
            n = 0;
            if (cells_ == nullptr) return nullptr;
            const RowCells::FarCells* far = cells_->far();
            if (far != nullptr && !far->empty()) return nullptr;
            n = cells_->dense().size();
            return cells_->dense().data();
        }
        // The cell, or nullptr when the row stores nothing there (an empty cell may still
        // come back for a column inside the dense part).
        const internal::Cell* At(int64_t col) const;
        // The first column in [c0, c1) whose stored non-empty cell satisfies pred(col, cell),
        // in ascending order; -1 when none does.
        template <class Pred>
        int64_t Find(int64_t c0, int64_t c1, Pred&& pred) const;
        // Calls f(col, text) for every stored non-empty cell in [c0, c1), ascending.
        template <class F>
        void ForEach(int64_t c0, int64_t c1, F&& f) const {
            Find(c0, c1, [&](int64_t c, const Cell& cell) {
                f(c, cell.view());
                return false;
            });
        }
        // The last column holding a stored cell; -1 for an empty row.
        int64_t LastCol() const;

    private:
        friend class CellStore;
        explicit RowView(const RowCells* cells) : cells_(cells) {}
        const RowCells* cells_ = nullptr;
    };

    // The cell's text; valid until the next write to the store or GetString of this cell.
    std::string_view Get(int32_t col, int32_t row) const;
    // The cell's text as a string of the cell's own (see Cell::Promote), which stays where it
    // is until that cell is written or erased; a shared empty string for an empty cell.
    const std::string& GetString(int32_t col, int32_t row) const;
    void Set(int32_t col, int32_t row, std::string_view text);
    void Set(int32_t col, int32_t row, std::string&& text);
    void Set(int32_t col, int32_t row, Cell&& cell);
    // Moves the text out of the cell, leaving it empty. A shared text still counts in its block:
    // the cell goes back into the store or is destroyed before the store goes.
    Cell Take(int32_t col, int32_t row);

    RowView Row(int32_t row) const { return RowView(FindRow(row)); }
    // Whether the row stores at least one cell.
    bool HoldsRow(int32_t row) const { return !Row(row).Empty(); }
    // The first column c in [0, n) whose cell is empty; n when there is none.
    int32_t FirstEmptyInRow(int32_t row, int32_t n) const;

    // The one walk over stored rows: calls f(row, view) for every row in [r0, r1) that holds
    // at least one cell, in ascending order, until f returns true; returns that row, or -1.
    // r1 may be 2^31, so that the range can end with row 2147483647.
    template <class F>
    int64_t FindRow(int32_t r0, int64_t r1, F&& f) const;
    // The first row in [r0, r1) whose stored non-empty cell in column col satisfies pred(cell),
    // -1 when none does: FindRow over At(col). A column's cells lie one in each row's own
    // block, and a longer text in a block of its own, anywhere in memory, so the walk asks the
    // cache for the rows ahead in stages (the cell, then its text) while it tests this one.
    template <class Pred>
    int64_t FindInColumn(int64_t col, int32_t r0, int64_t r1, Pred&& pred) const;
    // The same walk without stopping: f(row) for every row that holds a cell.
    template <class F>
    void ForEachStoredRow(int32_t r0, int64_t r1, F&& f) const {
        FindRow(r0, r1, [&](int32_t r, RowView) {
            f(r);
            return false;
        });
    }
    // Rows [0, DenseRows()) cost nothing to step through one by one; beyond, only stored rows
    // should be visited.
    int32_t DenseRows() const { return static_cast<int32_t>(rows_.size()); }

    // Writes pieces[i] into cell (i, row) for every i, as that many Sets would (empty pieces
    // erase their cells); cells from pieces.size() on keep their text. The pieces must not lie
    // in this store. padded: the 16 bytes from every piece's data() can be read (a file's
    // reader has them), which lets a row that held nothing take its short texts in one load.
    void FillRow(int32_t row, std::span<const std::string_view> pieces, bool padded = false);

    // What FillFreshRow may read past the end of every piece, and the most pieces it takes.
    static constexpr size_t kFreshPadding = 64;
    static constexpr size_t kFreshMaxPieces = 64;
    // FillRow(row, pieces) for a row that a load in order appends or that is dense and holds
    // nothing, in one block run and without a branch a cell: for the rows of a table, which keep
    // their texts in the array and none over kMaxSharedText bytes, up to kFreshMaxPieces
    // pieces. False, with nothing stored, for any other row (or no block to be had): FillRow
    // then takes it. The kFreshPadding bytes from every piece's data() can be read.
    // text_bound: at least the pieces' bytes together (their line's length is).
    bool FillFreshRow(int32_t row, const std::string_view* pieces, size_t n, size_t text_bound);

    // Room for n dense rows ahead of a fill in order (a hint: nothing is stored, and rows past n
    // still grow the vector), so that a large table does not grow it by doubling. The pages of
    // the first likely of them are made at once, as are those of every cell block from here on.
    void ExpectRows(int64_t n, int64_t likely);

    // Erases every stored cell of the row.
    void ClearRow(int32_t row);
    // Erases the cells of the row in columns [c0, c1).
    void ClearRowRange(int32_t row, int32_t c0, int32_t c1);
    // Erases the cells of the column in rows [r0, r1).
    void ClearColRange(int32_t col, int32_t r0, int32_t r1);

    // Row dst's cells in columns [0, n) := those of row src. Move leaves src's empty there.
    void CopyRowPrefix(int32_t dst, int32_t src, int32_t n);
    void MoveRowPrefix(int32_t dst, int32_t src, int32_t n);
    // Column dst's cells in rows [0, n) := those of column src.
    void CopyColPrefix(int32_t dst, int32_t src, int32_t n);

    // Inside columns [0, width) of every row in [0, rows): shifts the cells of columns
    // [index, width-count) right by count and blanks [index, index+count). Cells at column
    // width or beyond are not moved.
    void InsertColsInRows(int32_t index, int32_t count, int32_t width, int32_t rows);
    // Inside rows [0, rows): column c := column c+count for c in [index, width); sources at
    // width or beyond are copied (they stay), the others moved.
    void DeleteColsInRows(int32_t index, int32_t count, int32_t width, int32_t rows);

    // Whole-row moves for a row permutation. Allowed only when WholeRowsWithin(first, end,
    // width): then every row of [first, end) moves with all its cells, no text is copied.
    // ParkRow(k) takes row k aside (one slot), UnparkRow(k) puts it back at k.
    bool WholeRowsWithin(int32_t first, int32_t end, int32_t width) const;
    void MoveWholeRow(int32_t dst, int32_t src) { rows_[Idx(dst)] = std::move(rows_[Idx(src)]); }
    void ParkRow(int32_t k) { parked_ = std::move(rows_[Idx(k)]); }
    void UnparkRow(int32_t k) { rows_[Idx(k)] = std::move(parked_); }

    // Reorders the cells of columns [0, width) of the row. permute(move, save, restore) is
    // called once with three callables on column indexes: move(dst, src) moves the text at src
    // to dst, save(k) parks the text of k, restore(k) puts the parked text at k.
    template <class Permute>
    void PermuteRowCells(int32_t row, int32_t width, Permute&& permute);

    // Hints that the cell is about to be read: its row's array (not text), or, once that is
    // at hand, the text's bytes (text).
    void PrefetchCell(int32_t col, int32_t row, bool text) const {
        if (row < 0 || row >= DenseRows() || col < 0) return;
        const CellArray& dense = rows_[Idx(row)].dense();
        if (Idx(col) >= dense.size()) return;
        if (!text) {
            __builtin_prefetch(dense.data() + col);
        } else {
            __builtin_prefetch(dense[Idx(col)].view().data());
        }
    }
    // Hints that the row (cells too, when cells) is about to be used.
    void PrefetchRow(int32_t row, bool cells) const {
        if (row < 0 || row >= DenseRows()) return;
        const RowCells& r = rows_[Idx(row)];
        if (cells) {
            __builtin_prefetch(r.dense().data());
        } else {
            __builtin_prefetch(&r);
        }
    }

private:
    static size_t Idx(int32_t i) { return static_cast<size_t>(i); }
    const RowCells* FindRow(int32_t row) const {
        if (row < 0) return nullptr;
        if (Idx(row) < rows_.size()) return &rows_[Idx(row)];
        const auto it = far_rows_.find(row);
        return it == far_rows_.end() ? nullptr : &it->second;
    }
    RowCells* FindRowMut(int32_t row);
    // Makes rows [0, n) dense ahead of a bulk fill.
    void ReserveRows(int32_t n);
    // The row, created if needed.
    RowCells& RowRef(int32_t row);
    static Cell* CellPtr(RowCells& cells, int32_t col, bool create);
    // Erases the row's cell at col (col >= 0), if it stores one.
    static void EraseCell(RowCells& cells, int32_t col);
    // FillFreshRow for a row whose line is longer than a block's text may be, which only a look
    // at every piece can tell about.
    bool FillFreshRowMeasured(RowCells& target, const std::string_view* pieces, size_t n);
    // FillRow for a row that holds nothing yet; end: one past the last non-empty piece.
    void FillSparseRow(int32_t row, std::span<const std::string_view> pieces, size_t end,
                       bool padded);
    // Calls edit(cells) for every stored row in [r0, r1), then drops far rows left empty.
    template <class Edit>
    void EditRows(int32_t r0, int32_t r1, Edit&& edit);
    // Moves out every stored cell of a row whose column lies in [c0, c1), in column order.
    static std::vector<std::pair<int32_t, Cell>> TakeRange(RowCells& cells, int64_t c0, int64_t c1);
    // Whether a far cell of the row lies in [c0, c1).
    static bool FarWithin(const RowCells& cells, int64_t c0, int64_t c1);

    // What a cell in a row's map costs beside its string: the tree node and its allocation.
    static constexpr size_t kFarCellCost = sizeof(Cell) + 48;

    CellArena arena_;  // first: every row below may borrow from it
    std::vector<RowCells> rows_;
    std::map<int32_t, RowCells> far_rows_;  // keys >= rows_.size()
    RowCells parked_;
};

// The grid's own files reach a grid's store through here; TStringGrid befriends it.
struct GridStore {
    static CellStore& Of(TStringGrid& grid);
    static const CellStore& Of(const TStringGrid& grid);
};

inline const Cell* CellStore::RowView::At(int64_t col) const {
    if (cells_ == nullptr || col < 0) return nullptr;
    if (static_cast<uint64_t>(col) < cells_->dense().size())
        return &cells_->dense()[static_cast<size_t>(col)];
    const RowCells::FarCells* far = cells_->far();
    if (far != nullptr && !far->empty() && col <= INT32_MAX) {
        const auto it = far->find(static_cast<int32_t>(col));
        if (it != far->end()) return &it->second;
    }
    return nullptr;
}

inline bool CellStore::FillFreshRow(int32_t row, const std::string_view* pieces, size_t n,
                                    size_t text_bound) {
    RowCells* target = nullptr;
    // A wider row may well be sparse, which only a look at every piece would tell: FillRow's
    // own look is then the only one.
    if (row < 0 || n > kFreshMaxPieces) return false;
    if (Idx(row) < rows_.size()) {
        target = &rows_[Idx(row)];
        if (!target->Empty()) return false;
    } else if (Idx(row) != rows_.size() || !far_rows_.empty()) {
        return false;
    }
    if (target == nullptr) target = &rows_.emplace_back();  // before anything is counted
    if (text_bound > CellArena::kMaxSharedText) [[unlikely]]
        return FillFreshRowMeasured(*target, pieces, n);
    // Empty pieces at the end store nothing.
    while (n > 0 && pieces[n - 1].empty()) --n;
    if (n == 0) return true;
    // FillSparseRow keeps every text in the array when the last one is dense enough there,
    // which up to kFarCellCost / sizeof(Cell) pieces ending on a text always is.
    const size_t slot_bytes = n * sizeof(Cell);
    if (n > kFarCellCost / sizeof(Cell)) {
        size_t texts = 0;
        for (size_t i = 0; i < n; ++i) texts += size_t{!pieces[i].empty()};
        if (texts * kFarCellCost < slot_bytes) return false;
    }
    // Every piece fits a block and the last one is a text: the run is written in one pass, in
    // room for the most its texts can take, and ends where they do.
    char* const run = arena_.OpenRun(slot_bytes + text_bound, kFreshPadding);
    if (run == nullptr) return false;
    char* text = run + slot_bytes;
    size_t longs = 0;
    for (size_t i = 0; i < n; ++i) {
        longs += size_t{pieces[i].size() > Cell::kInlineMax};
        Cell::PutBulk(run + i * sizeof(Cell), pieces[i], text);
    }
    arena_.EndRun(text, 1 + longs);
    target->AdoptFresh(reinterpret_cast<Cell*>(run), n);
    return true;
}

template <class Pred>
int64_t CellStore::RowView::Find(int64_t c0, int64_t c1, Pred&& pred) const {
    if (cells_ == nullptr) return -1;
    c0 = std::max<int64_t>(c0, 0);
    const CellArray& dense = cells_->dense();
    const int64_t dense_end = std::min<int64_t>(static_cast<int64_t>(dense.size()), c1);
    for (int64_t c = c0; c < dense_end; ++c) {
        const Cell& cell = dense[static_cast<size_t>(c)];
        if (!cell.empty() && pred(c, cell)) return c;
    }
    const int64_t from = std::max(c0, static_cast<int64_t>(dense.size()));
    const RowCells::FarCells* far = cells_->far();
    if (far != nullptr && !far->empty() && from < c1 && from <= INT32_MAX) {
        for (auto it = far->lower_bound(static_cast<int32_t>(from));
             it != far->end() && it->first < c1; ++it)
            if (pred(int64_t{it->first}, it->second)) return it->first;
    }
    return -1;
}

inline int64_t CellStore::RowView::LastCol() const {
    if (cells_ == nullptr) return -1;
    int64_t last = static_cast<int64_t>(cells_->dense().size()) - 1;
    const RowCells::FarCells* far = cells_->far();
    if (far != nullptr && !far->empty()) last = std::max<int64_t>(last, far->rbegin()->first);
    return last;
}

template <class F>
int64_t CellStore::FindRow(int32_t r0, int64_t r1, F&& f) const {
    if (r0 < 0) r0 = 0;
    const auto dense_end = static_cast<int32_t>(std::min<int64_t>(r1, DenseRows()));
    for (int32_t r = r0; r < dense_end; ++r) {
        const RowCells& cells = rows_[Idx(r)];
        if (!cells.Empty() && f(r, RowView(&cells))) return r;
    }
    for (auto it = far_rows_.lower_bound(std::max(r0, dense_end));
         it != far_rows_.end() && it->first < r1; ++it)
        if (!it->second.Empty() && f(it->first, RowView(&it->second))) return it->first;
    return -1;
}

template <class Pred>
int64_t CellStore::FindInColumn(int64_t col, int32_t r0, int64_t r1, Pred&& pred) const {
    if (col < 0) return -1;
    if (r0 < 0) r0 = 0;
    const auto dense_end = static_cast<int32_t>(std::min<int64_t>(r1, DenseRows()));
    const auto dense_cell = [&](int32_t r) -> const Cell* {
        const CellArray& dense = rows_[Idx(r)].dense();
        return static_cast<uint64_t>(col) < dense.size() ? &dense[static_cast<size_t>(col)]
                                                         : nullptr;
    };
    // Rows apart between the stages: about a memory latency's worth of testing.
    constexpr int32_t kStage = 12;
    for (int32_t r = r0; r < dense_end; ++r) {
        if (dense_end - r > 3 * kStage) {
            if (const Cell* ahead = dense_cell(r + 3 * kStage)) __builtin_prefetch(ahead);
        }
        if (dense_end - r > 2 * kStage) {
            if (const Cell* ahead = dense_cell(r + 2 * kStage)) ahead->PrefetchText();
        }
        if (dense_end - r > kStage) {
            if (const Cell* ahead = dense_cell(r + kStage)) ahead->PrefetchOwnBytes();
        }
        const RowCells& cells = rows_[Idx(r)];
        if (cells.Empty()) continue;
        const Cell* cell = RowView(&cells).At(col);
        if (cell != nullptr && !cell->empty() && pred(*cell)) return r;
    }
    for (auto it = far_rows_.lower_bound(std::max(r0, dense_end));
         it != far_rows_.end() && it->first < r1; ++it) {
        const Cell* cell = RowView(&it->second).At(col);
        if (cell != nullptr && !cell->empty() && pred(*cell)) return it->first;
    }
    return -1;
}

template <class Edit>
void CellStore::EditRows(int32_t r0, int32_t r1, Edit&& edit) {
    r0 = std::max(r0, 0);
    const int32_t dense_end = std::min(r1, DenseRows());
    for (int32_t r = r0; r < dense_end; ++r) edit(rows_[Idx(r)]);
    for (auto it = far_rows_.lower_bound(std::max(r0, dense_end));
         it != far_rows_.end() && it->first < r1;) {
        edit(it->second);
        it = it->second.Empty() ? far_rows_.erase(it) : std::next(it);
    }
}

template <class Permute>
void CellStore::PermuteRowCells(int32_t row, int32_t width, Permute&& permute) {
    RowCells* cells = FindRowMut(row);
    if (cells == nullptr || cells->Empty()) return;
    Cell saved;
    const RowCells::FarCells* far = std::as_const(*cells).far();
    if (far == nullptr || far->empty() || far->begin()->first >= width) {
        // Every moving cell is in the dense part once it spans the width.
        CellArray& dense = cells->dense();
        if (dense.size() < Idx(width)) dense.resize(Idx(width));
        permute([&](int32_t dst, int32_t src) { dense[Idx(dst)] = std::move(dense[Idx(src)]); },
                [&](int32_t k) { saved = std::move(dense[Idx(k)]); },
                [&](int32_t k) { dense[Idx(k)] = std::move(saved); });
        cells->Normalize();
        return;
    }
    permute([&](int32_t dst, int32_t src) { Set(dst, row, Take(src, row)); },
            [&](int32_t k) { saved = Take(k, row); },
            [&](int32_t k) { Set(k, row, std::move(saved)); });
}

}  // namespace internal
}  // namespace velmora
