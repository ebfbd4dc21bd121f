#pragma once

// Cell: one stored text of the cell store in 16 bytes, and CellArena, the shared 2 MB blocks
// that rows filled in bulk take their cell slots and their texts of 16 to 4096 bytes from.
// Private to the grid library, like the store (whose header has the design note).
//
// A cell keeps its text in one of three ways:
//   inline  up to 15 bytes inside the cell itself (most cells of a table);
//   shared  16 to 4096 bytes in a CellArena block: each such cell counts in its block, which
//           goes with the last cell or row slot that uses it, or with the arena, which frees
//           every block it has when it goes: a shared cell must not outlive its arena;
//   own     a std::string on the heap, owned by the cell: any text over 4096 bytes, a text over
//           15 bytes made without an arena, and any text once Promote has turned it into one
//           (Cells() hands out a std::string&, which needs a string).
// Moving a cell moves its 16 bytes; an own string itself never moves, so a reference to it
// stays valid until that cell is written or erased.
//
// Example:
//   Cell a("short");            // inline
//   Cell b(long_text, arena);   // shared when it fits the arena's current block
//   Cell c = b;                 // shares the same bytes: one more count in the block
//   a.Promote();                // now an own std::string holding "short"
//
// Counts are plain integers: a cell and its copies belong to one store, used by one thread.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "grid/internal/check.h"

namespace velmora::internal {

// Blocks of memory for cell slots and texts. Blocks are aligned to their size, which lets a
// pointer into one find the block's header from its own address; every taker counts in the
// header, and the block is freed when the count falls to zero. Blocks still counted when the
// arena goes are freed with it, which is how the store lets go of whole rows at once: only
// users noted as abandoned may still count in them then (checked).
class CellArena {
public:
    // Few enough blocks for a large table (about 500 for 10^7 rows), little left over for a
    // small one: a block costs what its cells and texts touch.
    static constexpr size_t kChunkBytes = size_t{2} << 20;
    // Longer texts take a string of their own, so that one text never pins a block for long.
    static constexpr size_t kMaxSharedText = 4096;

    CellArena() = default;
    CellArena(const CellArena&) = delete;
    CellArena& operator=(const CellArena&) = delete;
    ~CellArena();

    // Room for bytes of cell slots (16-byte aligned), or nullptr when it does not fit a block
    // or no block can be had. Counts once in the block.
    void* TakeSlots(size_t bytes);
    // Room for n text bytes (0 < n <= kMaxSharedText), or nullptr. Counts once in the block.
    char* TakeText(size_t n);

    // Room for a row filled in bulk: bytes from a cell's alignment (8), then spare bytes that may
    // be written over but stay free; counted users times in the block. nullptr when that does not
    // fit a block or no block can be had. Inline, as a load takes one a row.
    char* TakeRun(size_t bytes, size_t spare, size_t users) {
        char* run = OpenRun(bytes, spare);
        if (run != nullptr) reinterpret_cast<Chunk*>(current_)->live += users;
        return run;
    }

    // A run whose end is known only once it is written: room as TakeRun gives it, counted
    // nowhere yet, until EndRun(end, users) ends it at end (inside it) and counts users in its
    // block. Nothing is taken in between.
    char* OpenRun(size_t bytes, size_t spare) {
        const auto at = (reinterpret_cast<uintptr_t>(next_) + kRunAlign - 1) & ~(kRunAlign - 1);
        if (current_ != nullptr && bytes + spare <= reinterpret_cast<uintptr_t>(end_) - at)
            [[likely]] {
            next_ = reinterpret_cast<char*>(at);
        } else if (!Room(bytes + spare, kRunAlign)) {
            return nullptr;
        }
        char* run = next_;
        next_ += bytes;
        return run;
    }
    void EndRun(char* end, size_t users) {
        VELMORA_GRID_ASSERT(current_ != nullptr && end >= current_ && end <= next_,
                            "a run ends inside itself");
        next_ = end;
        reinterpret_cast<Chunk*>(current_)->live += users;
    }

    // A large table is coming: every block from here on makes its pages at once.
    void ExpectLarge() { chunks_made_ = std::max(chunks_made_, kSmallTableChunks); }

    // One more (one fewer) user of the block holding p. Release frees the block at zero.
    static void Retain(const void* p) {
        Chunk* chunk = ChunkOf(p);
        VELMORA_GRID_ASSERT(chunk->live > 0, "a block is retained after it went");
        ++chunk->live;
    }
    static void Release(const void* p);
    // For the checks: one user of the block holding p is let go of without releasing it, as
    // the arena is about to free every block it has.
    static void NoteAbandoned(const void* p) { ++ChunkOf(p)->abandoned; }

private:
    // A block's header; the arena's blocks form a ring through it, closed by ring_.
    struct Chunk {
        size_t live;       // users, plus one while the chunk is the arena's current one
        size_t abandoned;  // users let go of without a Release (counted for the checks only)
        Chunk* prev;
        Chunk* next;
    };
    static void Free(Chunk* chunk);
    // Blocks whose pages are left to come one fault at a time: a small table keeps its
    // untouched pages unmade.
    static constexpr size_t kSmallTableChunks = 4;
    static constexpr size_t kHeaderBytes = 32;
    static constexpr uintptr_t kRunAlign = 8;  // a Cell's
    static_assert(sizeof(Chunk) <= kHeaderBytes);
    static Chunk* ChunkOf(const void* p) {
        return reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(p) & ~(kChunkBytes - 1));
    }
    // The current chunk with at least bytes free after aligning next_ to align, or false.
    bool Room(size_t bytes, size_t align);
    void Retire();

    Chunk ring_{0, 0, &ring_, &ring_};
    size_t chunks_made_ = 0;
    char* current_ = nullptr;  // chunk start
    char* next_ = nullptr;
    char* end_ = nullptr;
};

// The bytes of an inline text of n bytes (n < 16) within a cell's two words.
struct InlineMask {
    uint64_t lo;
    uint64_t hi;
};
constexpr uint64_t LowBytes(size_t n) {
    return n >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * n)) - 1;
}
// Internal linkage: each unit's own copy is reached without a lookup.
static constexpr InlineMask kInlineMasks[16] = {
    {LowBytes(0), 0},           {LowBytes(1), 0},           {LowBytes(2), 0},
    {LowBytes(3), 0},           {LowBytes(4), 0},           {LowBytes(5), 0},
    {LowBytes(6), 0},           {LowBytes(7), 0},           {LowBytes(8), 0},
    {LowBytes(8), LowBytes(1)}, {LowBytes(8), LowBytes(2)}, {LowBytes(8), LowBytes(3)},
    {LowBytes(8), LowBytes(4)}, {LowBytes(8), LowBytes(5)}, {LowBytes(8), LowBytes(6)},
    {LowBytes(8), LowBytes(7)}};

class Cell {
public:
    Cell() noexcept = default;
    // Inline when it fits, else an own string.
    explicit Cell(std::string_view text) { Init(text); }
    // Inline when it fits, else shared from the arena when it has room, else an own string.
    Cell(std::string_view text, CellArena& arena) {
        if (text.size() <= kInlineMax) {
            SetInline(text);
        } else {
            InitShared(text, arena);
        }
    }
    // Inline when it fits (the string is dropped), else the string becomes the cell's own.
    explicit Cell(std::string&& text);
    // An inline text (at most 15 bytes) whose 16 bytes from text.data() can all be read: made
    // in registers with one load, as SetInline's copy through memory stalls a bulk fill.
    struct Padded {};
    Cell(Padded, std::string_view text) noexcept {
        VELMORA_GRID_ASSERT(text.size() <= kInlineMax, "a padded text is an inline one");
#if defined(__SSE2__)
        const __m128i at = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        const __m128i len = _mm_set1_epi8(static_cast<char>(text.size()));
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data()));
        v = _mm_and_si128(v, _mm_cmpgt_epi8(len, at));
        v = _mm_or_si128(v, _mm_slli_si128(_mm_cvtsi32_si128(static_cast<int>(text.size())), 15));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(b_), v);
#else
        SetInline(text);
#endif
    }

    // Makes the cell of a piece at slot as Cell(piece, arena) would, without a branch on its
    // length (short and long texts mix in any order in a table): up to 15 bytes inline, a longer
    // text shared, its bytes copied to text, which then moves past them. The 64 bytes from
    // piece.data() are read and the 64 from text written, whatever the length; the piece is at
    // most kMaxSharedText bytes, and text lies in a block in which the cell is counted.
    static void PutBulk(void* slot, std::string_view piece, char*& text) noexcept {
        VELMORA_GRID_ASSERT(piece.size() <= CellArena::kMaxSharedText,
                            "a bulk cell's text fits a block");
        const size_t len = piece.size();
        const bool shared = len > kInlineMax;
#if defined(__SSE2__)
        const auto* src = reinterpret_cast<const __m128i*>(piece.data());
        auto* dst = reinterpret_cast<__m128i*>(text);
        _mm_storeu_si128(dst, _mm_loadu_si128(src));
        _mm_storeu_si128(dst + 1, _mm_loadu_si128(src + 1));
        _mm_storeu_si128(dst + 2, _mm_loadu_si128(src + 2));
        _mm_storeu_si128(dst + 3, _mm_loadu_si128(src + 3));
        if (len > 64) [[unlikely]]
            std::memcpy(text + 64, piece.data() + 64, len - 64);
#else
        std::memcpy(text, piece.data(), std::min<size_t>(len, 64));
        if (len > 64) std::memcpy(text + 64, piece.data() + 64, len - 64);
#endif
        // Both forms in two words each, the inline one masked from a table (no vector
        // broadcast of the length), then picked without a branch.
        uint64_t lo;
        uint64_t hi;
        std::memcpy(&lo, piece.data(), 8);
        std::memcpy(&hi, piece.data() + 8, 8);
        const InlineMask& mask = kInlineMasks[len & kInlineMax];
        const uint64_t pick = uint64_t{0} - uint64_t{shared};
        const uint64_t w0 = (reinterpret_cast<uintptr_t>(text) & pick) | (lo & mask.lo & ~pick);
        const uint64_t w1 = ((len | uint64_t{kShared} << 56) & pick) |
                            (((hi & mask.hi) | uint64_t{len} << 56) & ~pick);
        std::memcpy(slot, &w0, 8);
        std::memcpy(static_cast<char*>(slot) + 8, &w1, 8);
        text += len & pick;
    }

    Cell(const Cell& other) { CopyFrom(other); }
    Cell(Cell&& other) noexcept {
        std::memcpy(b_, other.b_, sizeof b_);
        other.Forget();
    }
    Cell& operator=(const Cell& other) {
        if (this != &other) {
            Cell copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    Cell& operator=(Cell&& other) noexcept {
        if (this != &other) {
            Drop();
            std::memcpy(b_, other.b_, sizeof b_);
            other.Forget();
        }
        return *this;
    }
    ~Cell() { Drop(); }

    bool empty() const { return b_[15] == 0; }
    // Whether the text is a string of the cell's own (which destroying the cell frees).
    bool Owns() const { return b_[15] == kOwn; }
    // The text's bytes in a CellArena block, or nullptr when the text is not shared.
    const void* Shared() const {
        return b_[15] == kShared ? reinterpret_cast<const void*>(Word0()) : nullptr;
    }
    // The text. The 16 bytes from view().data() can always be read, the text's own and then
    // bytes that are no part of it: an inline text (an empty one too) lies in the 16-byte cell,
    // a shared or own text is longer than 15 bytes or (own, promoted from inline or shortened
    // through Cells()) kept in a string, whose buffer holds at least 16 bytes.
    std::string_view view() const {
        const uint8_t tag = b_[15];
        if (tag == kOwn) [[unlikely]]
            return *Own();
        // Inline and shared texts mix in any order in a table, which would keep a branch
        // mispredicted: the two are told apart by a mask instead.
        const uint64_t shared = uint64_t{0} - static_cast<uint64_t>(tag > kInlineMax);
        const uint64_t at = (reinterpret_cast<uintptr_t>(b_) & ~shared) | (Word0() & shared);
        const uint64_t len = (uint64_t{tag} & ~shared) | (Word1() & kLenMask & shared);
        return {reinterpret_cast<const char*>(at), static_cast<size_t>(len)};
    }
    void clear() {
        Drop();
        Forget();
    }
    // Ask the cache for the text ahead of a walk that reaches it later: a shared text's bytes or
    // an own string's object, and then (PrefetchOwnBytes, once that object has come) its bytes.
    void PrefetchText() const {
        if (b_[15] > kInlineMax) __builtin_prefetch(reinterpret_cast<const void*>(Word0()));
    }
    void PrefetchOwnBytes() const {
        if (b_[15] == kOwn) __builtin_prefetch(Own()->data());
    }
    // Keeps an own string when the text needs one (its buffer is reused); text may be this
    // cell's own text.
    void assign(std::string_view text);
    // The text as a std::string that stays where it is until the cell is written: turns an
    // inline or shared text into an own string first. Not for an empty cell.
    const std::string& Promote();

    static constexpr size_t kInlineMax = 15;

private:
    friend class CellEquals;
    static constexpr uint8_t kShared = 0x40;
    static constexpr uint8_t kOwn = 0x80;
    static constexpr uint64_t kLenMask = (uint64_t{1} << 56) - 1;
    static_assert(std::endian::native == std::endian::little,
                  "the tag is the top byte of the second word");

    uint64_t Word0() const {
        uint64_t v;
        std::memcpy(&v, b_, 8);
        return v;
    }
    uint64_t Word1() const {
        uint64_t v;
        std::memcpy(&v, b_ + 8, 8);
        return v;
    }
    void SetWords(uint64_t w0, uint64_t w1) {
        std::memcpy(b_, &w0, 8);
        std::memcpy(b_ + 8, &w1, 8);
    }
    std::string* Own() const { return reinterpret_cast<std::string*>(Word0()); }
    void SetInline(std::string_view text) {
        unsigned char bytes[16] = {};
        std::memcpy(bytes, text.data(), text.size());  // text may lie in b_ itself
        bytes[15] = static_cast<unsigned char>(text.size());
        std::memcpy(b_, bytes, sizeof b_);
    }
    void SetOwn(std::string* own) {
        SetWords(reinterpret_cast<uint64_t>(own), uint64_t{kOwn} << 56);
    }
    void Init(std::string_view text) {
        if (text.size() <= kInlineMax) {
            SetInline(text);
        } else {
            SetOwn(new std::string(text));
        }
    }
    void InitShared(std::string_view text, CellArena& arena);
    void CopyFrom(const Cell& other);
    void Drop() {
        const uint8_t tag = b_[15];
        if (tag <= kInlineMax) return;
        if (tag == kShared) {
            CellArena::Release(reinterpret_cast<const void*>(Word0()));
        } else {
            delete Own();
        }
    }
    void Forget() { std::memset(b_, 0, sizeof b_); }

    alignas(8) unsigned char b_[16] = {};
};

static_assert(sizeof(Cell) == 16);
static_assert(alignof(Cell) == 8, "CellArena::TakeRun aligns a run as a cell");

// Whether a cell's text equals a text of up to 15 bytes, prepared once: a cell keeps such a
// text inline with its bytes after the text zeroed, so equal cells are found with one 16-byte
// compare (or, for a cell given a string by Cells, by comparing the string). A shared text is
// longer than 15 bytes and never equal.
class CellEquals {
public:
    // text.size() <= 15.
    explicit CellEquals(std::string_view text) : text_(text) {
        VELMORA_GRID_ASSERT(text.size() <= Cell::kInlineMax,
                            "CellEquals takes a text of <= 15 bytes");
        const Cell inline_form(text);
        std::memcpy(pattern_, inline_form.b_, sizeof pattern_);
    }
    bool operator()(const Cell& cell) const {
        if (std::memcmp(cell.b_, pattern_, sizeof pattern_) == 0) return true;
        if (cell.Owns()) [[unlikely]]
            return cell.view() == text_;
        return false;
    }

private:
    std::string_view text_;
    alignas(16) unsigned char pattern_[16];
};

}  // namespace velmora::internal
