#include "grid/internal/cell.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace velmora::internal {

// --- CellArena ---------------------------------------------------------------------------------

CellArena::~CellArena() {
    Retire();
    while (ring_.next != &ring_) {
        // Only the rows the store let go of whole may still count in a block: any other user
        // would read freed memory from here on.
        VELMORA_GRID_ASSERT(ring_.next->live == ring_.next->abandoned,
                            "a shared cell or borrowed row outlives its arena");
        Free(ring_.next);
    }
}

void CellArena::Free(Chunk* chunk) {
    chunk->prev->next = chunk->next;
    chunk->next->prev = chunk->prev;
    std::free(chunk);
}

void CellArena::Retire() {
    if (current_ == nullptr) return;
    auto* chunk = reinterpret_cast<Chunk*>(current_);
    current_ = next_ = end_ = nullptr;
    if (--chunk->live == 0) Free(chunk);
}

void CellArena::Release(const void* p) {
    Chunk* chunk = ChunkOf(p);
    VELMORA_GRID_ASSERT(chunk->live > chunk->abandoned, "a block is released once too often");
    if (--chunk->live == 0) Free(chunk);
}

bool CellArena::Room(size_t bytes, size_t align) {
    if (bytes == 0 || bytes > kChunkBytes - kHeaderBytes) return false;
    if (current_ != nullptr) {
        const auto at = (reinterpret_cast<uintptr_t>(next_) + align - 1) & ~(align - 1);
        if (bytes <= reinterpret_cast<uintptr_t>(end_) - at) {
            next_ = reinterpret_cast<char*>(at);
            return true;
        }
    }
    // No huge pages are asked for: on a machine whose memory has been in use, the kernel
    // compacts memory to find each one, which made a 10^7-row load 2.3 times as slow (and a
    // 10^6-row one 13 %) as with small pages, for a gain of 9 % at 10^6 rows on a fresh one.
    void* fresh = std::aligned_alloc(kChunkBytes, kChunkBytes);
    if (fresh == nullptr) return false;  // the caller takes a heap block of its own
    // A large table fills block after block: its pages are made in one call a block rather
    // than one fault a page.
    if (++chunks_made_ > kSmallTableChunks)
        (void)::madvise(fresh, kChunkBytes, MADV_POPULATE_WRITE);
    Retire();
    current_ = static_cast<char*>(fresh);
    auto* chunk = new (current_) Chunk{1, 0, ring_.prev, &ring_};
    ring_.prev->next = chunk;
    ring_.prev = chunk;
    next_ = current_ + kHeaderBytes;
    end_ = current_ + kChunkBytes;
    return true;
}

void* CellArena::TakeSlots(size_t bytes) {
    if (!Room(bytes, alignof(Cell))) return nullptr;
    void* slots = next_;
    next_ += bytes;
    ++reinterpret_cast<Chunk*>(current_)->live;
    return slots;
}

char* CellArena::TakeText(size_t n) {
    VELMORA_GRID_ASSERT(n > 0, "an empty text takes no bytes");
    if (n > kMaxSharedText || !Room(n, 1)) return nullptr;
    char* text = next_;
    next_ += n;
    ++reinterpret_cast<Chunk*>(current_)->live;
    return text;
}

// --- Cell --------------------------------------------------------------------------------------

void Cell::InitShared(std::string_view text, CellArena& arena) {
    if (char* bytes = arena.TakeText(text.size())) {
        std::memcpy(bytes, text.data(), text.size());
        SetWords(reinterpret_cast<uint64_t>(bytes), text.size() | uint64_t{kShared} << 56);
        return;
    }
    SetOwn(new std::string(text));
}

Cell::Cell(std::string&& text) {
    if (text.size() <= kInlineMax) {
        SetInline(text);
    } else {
        SetOwn(new std::string(std::move(text)));
    }
}

void Cell::CopyFrom(const Cell& other) {
    const uint8_t tag = other.b_[15];
    if (tag == kOwn) {
        Init(*other.Own());
        return;
    }
    std::memcpy(b_, other.b_, sizeof b_);
    if (tag == kShared) CellArena::Retain(reinterpret_cast<const void*>(Word0()));
}

void Cell::assign(std::string_view text) {
    if (b_[15] == kOwn && text.size() > kInlineMax) {
        Own()->assign(text.data(), text.size());  // safe when text is this very string
        return;
    }
    Cell fresh(text);  // built before the old text goes, which text may be
    *this = std::move(fresh);
}

const std::string& Cell::Promote() {
    VELMORA_GRID_ASSERT(!empty(), "an empty cell has no text to promote");
    if (b_[15] != kOwn) {
        auto* own = new std::string(view());
        // view() reads 16 bytes from the start of a short text: they must lie in the string.
        VELMORA_GRID_ASSERT(own->size() > kInlineMax ||
                                (reinterpret_cast<const char*>(own) <= own->data() &&
                                 own->data() + 16 <= reinterpret_cast<const char*>(own + 1)),
                            "a short own text lies outside its string's 16-byte buffer");
        Drop();
        SetOwn(own);
    }
    return *Own();
}

}  // namespace velmora::internal
