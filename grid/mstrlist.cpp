#include "grid/mstrlist.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "grid/internal/check.h"
#include "grid/internal/collation.h"
#include "grid/text.h"

namespace velmora {

namespace {

[[noreturn]] void ThrowIndex(const char* what, int32_t index, int32_t count) {
    throw std::out_of_range(std::string("TmStrList: ") + what + " " + std::to_string(index) +
                            " out of bounds, Count " + std::to_string(count));
}

// The swaps of a partition of [i, j] by pivot, as long as its two scans lie a block apart:
// the k-th key from the left that does not compare below the pivot changes places with the
// k-th key from the right that does not compare above it, which is what the scans of
// QuickSort do while they have not met. The stops of a block of keys on either side are
// noted first, without a branch a key (as in BlockQuicksort), and then paired, so that a
// partition does not wait on a mispredicted branch at every stop. Returns the number of
// swaps, with i and j where the scans resume (one past the last pair on either side); the
// keys between the blocks and the pairs not made are as they were, so the scans go on from
// there as if they had made these swaps themselves.
constexpr int32_t kBlock = 64;

template <class T, class Cmp>
size_t SwapBlocks(T* a, int32_t& i, int32_t& j, const T& pivot, Cmp& cmp) {
    uint8_t left[kBlock];
    uint8_t right[kBlock];
    int32_t left_count = 0, left_next = 0, right_count = 0, right_next = 0;
    int32_t left_base = i, right_base = j;
    int32_t untouched_begin = i, untouched_end = j;  // [begin, end] not yet looked at
    size_t swaps = 0;
    for (;;) {
        if (left_next == left_count) {
            if (untouched_end - untouched_begin + 1 < kBlock) break;
            left_base = untouched_begin;
            left_count = left_next = 0;
            for (int32_t p = 0; p < kBlock; ++p) {
                left[left_count] = static_cast<uint8_t>(p);
                left_count += cmp(a[left_base + p], pivot) >= 0 ? 1 : 0;
            }
            untouched_begin += kBlock;
        }
        if (right_next == right_count) {
            if (untouched_end - untouched_begin + 1 < kBlock) break;
            right_base = untouched_end;
            right_count = right_next = 0;
            for (int32_t p = 0; p < kBlock; ++p) {
                right[right_count] = static_cast<uint8_t>(p);
                right_count += cmp(a[right_base - p], pivot) <= 0 ? 1 : 0;
            }
            untouched_end -= kBlock;
        }
        const int32_t pairs = std::min(left_count - left_next, right_count - right_next);
        for (int32_t k = 0; k < pairs; ++k)
            std::swap(a[left_base + left[left_next + k]], a[right_base - right[right_next + k]]);
        if (pairs > 0) {
            left_next += pairs;
            right_next += pairs;
            i = left_base + left[left_next - 1] + 1;
            j = right_base - right[right_next - 1] - 1;
            swaps += static_cast<size_t>(pairs);
        }
    }
    VELMORA_GRID_ASSERT(swaps == 0 || i <= j + 1, "the paired stops lie apart");
    return swaps;
}

// The list's quicksort on [lo, hi]: the pivot is taken once per partition, a key equal to it
// stops both scans. The two parts a partition leaves never overlap, so sorting the smaller
// one first (to bound the stack) gives the same result as the recursion on the left part.
// cmp(a, b) is negative, zero or positive; the swaps while the scans lie apart are made by
// blocks (SwapBlocks), the same swaps.
template <class T, class Cmp>
void QuickSort(T* a, int32_t lo, int32_t hi, Cmp cmp) {
    if (lo >= hi) return;
    struct Range {
        int32_t l, r;
    };
    Range stack[64];
    int depth = 0;
    int32_t l = lo;
    int32_t r = hi;
    for (;;) {
        int32_t i = l;
        int32_t j = r;
        const T pivot = a[(int64_t{l} + r) >> 1];
        // After a swap the scans go on while they have not crossed.
        const bool swapped = r - l >= 2 * kBlock && SwapBlocks(a, i, j, pivot, cmp) != 0;
        if (!swapped || i <= j) {
            do {
                while (cmp(a[i], pivot) < 0) ++i;
                while (cmp(a[j], pivot) > 0) --j;
                if (i <= j) {
                    std::swap(a[i], a[j]);
                    ++i;
                    --j;
                }
            } while (i <= j);
        }
        const bool left = l < j;
        const bool right = i < r;
        if (left && right) {
            if (j - l > r - i) {
                stack[depth++] = {l, j};
                l = i;
            } else {
                stack[depth++] = {i, r};
                r = j;
            }
        } else if (left) {
            r = j;
        } else if (right) {
            l = i;
        } else {
            if (depth == 0) return;
            --depth;
            l = stack[depth].l;
            r = stack[depth].r;
        }
    }
}

// Orders keys [0, n) as Traits::Less does (equal keys in any order) by their bytes from byte on:
// Traits::Byte(k, i) is byte i of the form in which Less compares keys, OrderBytes() of them.
// Most significant byte first, each pass moving the keys into their buckets in place
// (American flag sort): a pass reads every key once in order, where a comparison sort reads
// each about log2(n) times, and the keys need no room beside them. Short buckets go to
// std::sort.
template <class Key, class Traits>
void RadixSort(Key* keys, size_t n, size_t byte) {
    constexpr size_t kShort = 64;
    for (;;) {
        if (n < kShort || byte >= Traits::OrderBytes()) {
            std::sort(keys, keys + n,
                      [](const Key& a, const Key& b) { return Traits::Less(a, b); });
            return;
        }
        size_t count[256] = {};
        for (size_t k = 0; k < n; ++k) ++count[Traits::Byte(keys[k], byte)];
        // A byte every key shares (a common beginning) sorts nothing.
        if (count[Traits::Byte(keys[0], byte)] == n) {
            ++byte;
            continue;
        }
        size_t next[256];
        size_t end[256];
        for (size_t b = 0, at = 0; b < 256; ++b) {
            next[b] = at;
            at += count[b];
            end[b] = at;
        }
        // Each bucket's next place takes the key that belongs there, carried along the cycle
        // of keys it displaces.
        for (size_t b = 0; b < 256; ++b) {
            while (next[b] < end[b]) {
                Key carried = keys[next[b]];
                for (unsigned v = Traits::Byte(carried, byte); v != b;
                     v = Traits::Byte(carried, byte))
                    std::swap(carried, keys[next[v]++]);
                keys[next[b]++] = carried;
            }
        }
        for (size_t b = 0, at = 0; b < 256; at += count[b], ++b)
            if (count[b] > 1) RadixSort<Key, Traits>(keys + at, count[b], byte + 1);
        return;
    }
}

// Bits over the positions of n keys.
class PositionBits {
public:
    explicit PositionBits(size_t n) : words_((n + 63) / 64) {}
    bool Test(size_t p) const { return (words_[p / 64] >> (p % 64) & 1) != 0; }
    void Set(size_t p) { words_[p / 64] |= uint64_t{1} << (p % 64); }
    void Clear(size_t p) { words_[p / 64] &= ~(uint64_t{1} << (p % 64)); }
    size_t Words() const { return words_.size(); }
    uint64_t Word(size_t w) const { return words_[w]; }
    // The first position from from on (below n) whose bit is value; n when there is none.
    size_t Next(size_t from, size_t n, bool value) const {
        for (size_t w = from / 64; w < words_.size(); ++w) {
            uint64_t word = value ? words_[w] : ~words_[w];
            if (w == from / 64) word &= ~uint64_t{0} << (from % 64);
            if (word != 0) return std::min(n, w * 64 + static_cast<size_t>(std::countr_zero(word)));
        }
        return n;
    }

private:
    std::vector<uint64_t> words_;
};

// Ranking n keys for a quicksort that compares long texts: rank[k.pos] becomes the number of
// keys that compare below k in full, so that equal keys share a rank. A key holds a piece of
// its text's comparison form from some depth on (head), its run position (pos) and whether
// more follows (Tail). Keys are ordered by (head, Tail) first (any order among equal ones will
// do); a group of keys that agree there and go on is open: its keys are given their next
// pieces (Refill, which takes the new depth) and re-ordered among themselves, until every
// group is settled. So each text is read a few times in all rather than at every comparison
// of a quicksort.
//
// Why by levels: the texts of a group lie anywhere in memory, and reading them group by group
// waits on memory at every text (three lookups a text: its row, its cell, its bytes). While
// many keys are open (RankKeys), every open key takes its next piece in one pass over the
// texts in the order they lie in (run order, which is a loaded table's, or Traits::visit);
// only the few groups left open after that take their texts group by group (RankRange).

// Whether the texts of keys [g, e) are all the same as that of keys[g] (Traits::Same), read
// in batches so that their lookups overlap.
template <class Key, class Traits>
bool SameTexts(const Key* keys, size_t g, size_t e, Traits& traits) {
    constexpr size_t kBatch = 32;
    std::string_view texts[kBatch];
    const std::string_view first = traits.TextAt(Traits::Pos(keys[g]));
    for (size_t k = g + 1; k < e; k += kBatch) {
        const size_t m = std::min(kBatch, e - k);
        for (size_t b = 0; b < m; ++b) {
            texts[b] = traits.TextAt(Traits::Pos(keys[k + b]));
            __builtin_prefetch(texts[b].data());
        }
        for (size_t b = 0; b < m; ++b)
            if (!traits.Same(texts[b], first)) return false;
    }
    return true;
}

// Settles the sorted keys [begin, end) that hold their pieces from depth on, group by group,
// reading each open group's texts where they lie (see above). checked: whether the texts of
// the range were compared whole already.
template <class Key, class Traits>
void RankRange(Key* keys, size_t begin, size_t end, size_t depth, bool checked, uint32_t* rank,
               Traits& traits) {
    // The ranges being ranked, each inside the one below it; a range's groups before next are
    // done. So the stack is as deep as a text is long in pieces, not as long as the groups.
    struct Range {
        size_t begin, end, depth, next;
        bool checked;  // whether its texts were compared whole (see below)
    };
    std::vector<Range> todo{{begin, end, depth, begin, checked}};
    // A batch of texts is looked up before any is read, in steps (the source's hints, then the
    // texts), so that the lookups wait on memory together rather than one after another.
    constexpr size_t kBatch = 32;
    std::string_view texts[kBatch];
    while (!todo.empty()) {
        Range& range = todo.back();
        size_t g = range.next;
        while (g < range.end) {
            size_t e = g + 1;
            while (e < range.end && !Traits::Less(keys[g], keys[e])) ++e;
            if (e - g > 1 && Traits::Tail(keys[g])) break;
            for (size_t k = g; k < e; ++k) rank[Traits::Pos(keys[k])] = static_cast<uint32_t>(g);
            g = e;
        }
        if (g == range.end) {
            todo.pop_back();
            continue;
        }
        size_t e = g + 1;
        while (e < range.end && !Traits::Less(keys[g], keys[e])) ++e;
        const size_t next_depth = range.depth + traits.step;
        range.next = e;
        // A range that a refill left whole may be one text many times over (a long text in
        // every row), which would take a refill for each piece of it: its texts are compared
        // with the first one whole, once.
        const bool whole = range.depth > 0 && g == range.begin && e == range.end;
        if (whole && !range.checked && SameTexts(keys, g, e, traits)) {
            for (size_t k = g; k < e; ++k) rank[Traits::Pos(keys[k])] = static_cast<uint32_t>(g);
            continue;
        }
        for (size_t k = g; k < e; k += kBatch) {
            const size_t m = std::min(kBatch, e - k);
            if (traits.source.hint != nullptr) {
                for (size_t b = 0; b < m; ++b) traits.HintAt(Traits::Pos(keys[k + b]), false);
                for (size_t b = 0; b < m; ++b) traits.HintAt(Traits::Pos(keys[k + b]), true);
            }
            for (size_t b = 0; b < m; ++b) {
                texts[b] = traits.TextAt(Traits::Pos(keys[k + b]));
                __builtin_prefetch(texts[b].data());
            }
            for (size_t b = 0; b < m; ++b) traits.Refill(keys[k + b], texts[b], next_depth);
        }
        RadixSort<Key, Traits>(keys + g, e - g, 0);
        todo.push_back({g, e, next_depth, g, whole});  // range is not used after this
    }
}

// Levels run while at least one key in kLevelShare is open: below that, a pass over every
// text's place costs more than reading the open ones where they lie.
constexpr size_t kLevelShare = 64;

template <class Key, class Traits>
void RankKeys(Key* keys, size_t n, uint32_t* rank, Traits& traits) {
    // While levels run, rank[pos] of an open key is kOpen and the key's place in keys, so that
    // a pass in run order finds it (n < kOpen: a run position holds 31 bits); open marks the
    // places of open keys, first the first place of each open group, checked the groups whose
    // texts were compared whole (RankRange).
    constexpr uint32_t kOpen = uint32_t{1} << 31;
    VELMORA_GRID_ASSERT(n < kOpen, "a run's positions fit beside the open mark");
    RadixSort<Key, Traits>(keys, n, 0);
    PositionBits open(n);
    PositionBits first(n);
    PositionBits checked(n);
    size_t open_count = 0;
    // Ranks the settled groups of the sorted keys [g, e) and opens the others.
    const auto split = [&](size_t g, size_t e) {
        while (g < e) {
            size_t b = g + 1;
            while (b < e && !Traits::Less(keys[g], keys[b])) ++b;
            if (b - g > 1 && Traits::Tail(keys[g])) {
                first.Set(g);
                for (size_t k = g; k < b; ++k) {
                    open.Set(k);
                    rank[Traits::Pos(keys[k])] = kOpen | static_cast<uint32_t>(k);
                }
                open_count += b - g;
            } else {
                for (size_t k = g; k < b; ++k)
                    rank[Traits::Pos(keys[k])] = static_cast<uint32_t>(g);
            }
            g = b;
        }
    };
    split(0, n);
    size_t depth = 0;
    constexpr size_t kBatch = 32;
    uint32_t batch[kBatch];
    std::string_view texts[kBatch];
    while (open_count > 0 && open_count * kLevelShare >= n) {
        depth += traits.step;
        // Every open key takes its next piece, its text read in the order the texts lie in
        // (traits.visit: the run positions in that order, or nullptr for the run's own).
        for (size_t k = 0; k < n;) {
            size_t m = 0;
            for (; k < n && m < kBatch; ++k) {
                const uint32_t pos =
                    traits.visit != nullptr ? traits.visit[k] : static_cast<uint32_t>(k);
                if ((rank[pos] & kOpen) != 0) batch[m++] = pos;
            }
            if (traits.source.hint != nullptr) {
                for (size_t b = 0; b < m; ++b) traits.HintAt(batch[b], false);
                for (size_t b = 0; b < m; ++b) traits.HintAt(batch[b], true);
            }
            for (size_t b = 0; b < m; ++b) {
                texts[b] = traits.TextAt(batch[b]);
                __builtin_prefetch(texts[b].data());
                __builtin_prefetch(&keys[rank[batch[b]] & ~kOpen], 1);
            }
            for (size_t b = 0; b < m; ++b) {
                Key& key = keys[rank[batch[b]] & ~kOpen];
                VELMORA_GRID_ASSERT(Traits::Pos(key) == batch[b], "an open key's place is kept");
                traits.Refill(key, texts[b], depth);
            }
        }
        // Every open group re-sorted by its new pieces and split.
        for (size_t g = open.Next(0, n, true); g < n;) {
            VELMORA_GRID_ASSERT(first.Test(g), "an open group starts at a first place");
            const size_t after = g + 1;
            const size_t e = std::min(first.Next(after, n, true), open.Next(after, n, false));
            for (size_t k = g; k < e; ++k) open.Clear(k);
            first.Clear(g);
            open_count -= e - g;
            RadixSort<Key, Traits>(keys + g, e - g, 0);
            // A group that the refill left whole: see RankRange.
            const bool whole = !Traits::Less(keys[g], keys[e - 1]) && Traits::Tail(keys[g]);
            if (!whole) {
                checked.Clear(g);
            } else if (!checked.Test(g)) {
                checked.Set(g);
                if (SameTexts(keys, g, e, traits)) {
                    for (size_t k = g; k < e; ++k)
                        rank[Traits::Pos(keys[k])] = static_cast<uint32_t>(g);
                    g = open.Next(e, n, true);
                    continue;
                }
            }
            split(g, e);
            g = open.Next(e, n, true);
        }
    }
    // The few groups still open, each where its texts lie.
    for (size_t g = open_count > 0 ? open.Next(0, n, true) : n; g < n;) {
        const size_t after = g + 1;
        const size_t e = std::min(first.Next(after, n, true), open.Next(after, n, false));
        RankRange(keys, g, e, depth, checked.Test(g), rank, traits);
        g = open.Next(e, n, true);
    }
}

}  // namespace

const uint32_t* KeySorter::VisitInIndexOrder(int32_t lo, size_t n) {
    // A run position's place among the run's indexes: a bit an index of the sort, and how many
    // bits come before each word of them.
    PositionBits in_run(order_.size());
    for (size_t t = 0; t < n; ++t)
        in_run.Set(static_cast<size_t>(order_[static_cast<size_t>(lo) + t]));
    std::vector<uint32_t> before(in_run.Words());
    uint32_t count = 0;
    for (size_t w = 0; w < before.size(); ++w) {
        before[w] = count;
        count += static_cast<uint32_t>(std::popcount(in_run.Word(w)));
    }
    VELMORA_GRID_ASSERT(count == n, "a run names each index once");
    uint32_t* const visit = visit_.Get(n);
    for (size_t t = 0; t < n; ++t) {
        const auto x = static_cast<size_t>(order_[static_cast<size_t>(lo) + t]);
        const uint64_t below = in_run.Word(x / 64) & ((uint64_t{1} << (x % 64)) - 1);
        visit[before[x / 64] + static_cast<size_t>(std::popcount(below))] =
            static_cast<uint32_t>(t);
    }
    return visit;
}

namespace {

// Bytes [depth, depth + 8) of key as a big-endian word, zero-padded past its end.
uint64_t WordAt(std::string_view key, size_t depth) {
    if (depth + 8 <= key.size()) {
        uint64_t word = 0;
        std::memcpy(&word, key.data() + depth, 8);
        return std::endian::native == std::endian::little ? __builtin_bswap64(word) : word;
    }
    uint64_t word = 0;
    if (depth < key.size()) {
        const size_t n = std::min<size_t>(key.size() - depth, 8);
        for (size_t k = 0; k < n; ++k)
            word |= uint64_t{static_cast<unsigned char>(key[depth + k])} << (56 - 8 * k);
    }
    return word;
}

int32_t GrowthStep(int32_t capacity) { return capacity > 8 ? 16 : capacity > 4 ? 8 : 4; }

// Collating runs of at least this many texts are keyed from the byte tables when they can be,
// and byte-wise sorts ranked (SortByteRun): below, the setting up costs more than it saves.
constexpr int32_t kCompactRun = 64;

// A sort of at least this many keys gives their room back when it is done, so that what
// follows it (a run within it, the rows' moves) does not hold it too; the many short sorts of
// a grid's rows keep theirs.
constexpr size_t kReleaseKeys = size_t{1} << 16;

// How many base digits fit in an unsigned word of type W, and base to that power.
template <class W>
std::pair<int, W> DigitsIn(uint64_t base) {
    int digits = 0;
    W power = 1;
    while (power <= std::numeric_limits<W>::max() / base) {
        power = static_cast<W>(power * base);
        ++digits;
    }
    return {digits, power};
}

}  // namespace

// --- KeySorter --------------------------------------------------------------------------------

KeySorter::KeySorter(TMSortType type, int32_t keyPos, int32_t keyLen)
    : type_(type), key_pos_(std::max(keyPos, 1)), key_len_(std::max(keyLen, 1)) {}

std::string_view KeySorter::KeyText(std::string_view text) const {
    const auto start = static_cast<size_t>(key_pos_) - 1;
    if (start >= text.size()) return {};
    return text.substr(start, static_cast<size_t>(key_len_));
}

bool KeySorter::SortCollatedRun(const TextSource& text, int32_t lo, int32_t hi) {
    // A tail names its block in the top 12 bits and its position in the low 20. Blocks grow
    // from 4 KB to 1 MB, so that a short sort takes little; a tail longer than that gets a
    // block of its own.
    constexpr int kPosBits = 20;
    constexpr size_t kMaxBlock = size_t{1} << kPosBits;
    constexpr size_t kMaxBlocks = size_t{1} << (32 - kPosBits);
    constexpr size_t kFirstBlock = 4096;
    const auto n = static_cast<size_t>(hi - lo) + 1;
    CollKey* const keys = coll_keys_.Get(n);
    size_t block = 0;
    size_t used = 0;
    bool started = false;
    // Collate every key once, in one pass that keeps the collator's tables in cache.
    for (size_t t = 0; t < n; ++t) {
        const int32_t index = order_[static_cast<size_t>(lo) + t];
        key_.clear();
        AppendSortKey(key_, KeyText(text(index)));
        CollKey& k = keys[t];
        k.words[0] = WordAt(key_, 0);
        k.words[1] = WordAt(key_, 8);
        k.index = index;
        k.tail = 0;
        if (key_.size() < 16) continue;
        const size_t need = key_.size() - 16 + 1;
        if (!started || used + need > std::min(tails_[block].size, kMaxBlock)) {
            if (started) ++block;
            if (block >= kMaxBlocks) return false;
            const size_t grown =
                block == 0 ? kFirstBlock : std::min(tails_[block - 1].size * 2, kMaxBlock);
            const size_t size = std::max(need, grown);
            if (block >= tails_.size()) tails_.resize(block + 1);
            if (tails_[block].size < need) {
                tails_[block].data.reset();
                tails_[block].data = std::make_unique_for_overwrite<char[]>(size);
                tails_[block].size = size;
            }
            started = true;
            used = 0;
        }
        char* const out = tails_[block].data.get() + used;
        std::memcpy(out, key_.data() + 16, need - 1);
        out[need - 1] = '\0';
        k.tail = static_cast<uint32_t>(block << kPosBits | used);
        used += need;
    }
    const TailBlock* const blocks = tails_.data();
    QuickSort(keys, 0, hi - lo, [blocks](const CollKey& a, const CollKey& b) {
        if (a.words[0] != b.words[0]) return a.words[0] < b.words[0] ? -1 : 1;
        if (a.words[1] != b.words[1]) return a.words[1] < b.words[1] ? -1 : 1;
        if ((a.words[1] & 0xFF) == 0) return 0;  // both keys end within the words
        constexpr uint32_t kPos = (uint32_t{1} << kPosBits) - 1;
        return std::strcmp(blocks[a.tail >> kPosBits].data.get() + (a.tail & kPos),
                           blocks[b.tail >> kPosBits].data.get() + (b.tail & kPos));
    });
    for (size_t t = 0; t < n; ++t) order_[static_cast<size_t>(lo) + t] = keys[t].index;
    return true;
}

// A compact key is a sequence of symbols, compared as the collator compares the texts: one
// for each byte's primary weight (2.., in order), then, when a byte's secondary weight is not
// the least of its primary weight, a 1 and one symbol for each byte's secondary weight rank
// (2..) up to the last such byte. A 1 sorts below every primary symbol, so a text whose
// primary weights begin another's comes first, as it does for the collator; the secondary
// symbols are compared only between texts of the same primary weights, hence of the same length,
// where leaving out trailing least ranks keeps the order. The symbols are packed as digits of
// base B (the number of symbols the run uses, plus the 0 that pads a short key), as many to a
// word as fit: words compare as their digits do.
bool KeySorter::SortCompactRun(const TextSource& text, int32_t lo, int32_t hi, bool fresh) {
    const internal::SortBytes& bytes = internal::CurrentSortBytes();
    const auto n = static_cast<size_t>(hi - lo) + 1;
    const auto index_at = [&](size_t t) {
        return fresh ? lo + static_cast<int32_t>(t) : order_[static_cast<size_t>(lo) + t];
    };
    // Every pass reads the texts in the order of their indexes, the order a loaded table lies
    // in memory: for a fresh run that is the run's own order; a run in an order already made
    // (soNumeric's zero run) gets one, when it is large and at most half the sort, so that
    // it takes no more room than the numeric keys did.
    const uint32_t* const visit =
        !fresh && n >= kReleaseKeys && 2 * n <= order_.size() ? VisitInIndexOrder(lo, n) : nullptr;
    const auto run_at = [visit](size_t k) { return visit != nullptr ? visit[k] : k; };
    // Where the texts lie apart (a sorted table's rows), the source is asked for them ahead,
    // in two steps.
    constexpr size_t kAhead = 16;
    const auto ask_ahead = [&](size_t k) {
        if (text.hint == nullptr) return;
        if (k + 2 * kAhead < n)
            text.hint(text.hint_context, index_at(run_at(k + 2 * kAhead)), false);
        if (k + kAhead < n) text.hint(text.hint_context, index_at(run_at(k + kAhead)), true);
    };
    // Which primary weights and secondary ranks the run uses, from the bytes it holds (one
    // store a byte on the way); a byte that is not simple leaves the run to the ICU keys.
    std::array<uint8_t, 256> seen{};
    for (size_t k = 0; k < n; ++k) {
        ask_ahead(k);
        for (const char ch : KeyText(text(index_at(run_at(k))))) seen[static_cast<uint8_t>(ch)] = 1;
    }
    std::array<uint8_t, 256> used{};
    uint8_t secondaries = 0;
    for (size_t b = 0; b < seen.size(); ++b) {
        if (seen[b] == 0) continue;
        if (bytes.primary[b] == 0) {
            visit_.Release();
            return false;
        }
        used[bytes.primary[b]] = 1;
        secondaries = std::max(secondaries, bytes.secondary[b]);
    }
    std::array<uint16_t, 256> symbol{};
    uint16_t next_symbol = 2;
    for (size_t p = 1; p < used.size(); ++p)
        if (used[p] != 0) symbol[p] = next_symbol++;
    // Primary symbols run to next_symbol - 1, secondary ones to secondaries + 2.
    const uint64_t base = std::max<uint64_t>(next_symbol, uint64_t{secondaries} + 3);
    const int head_digits = DigitsIn<uint64_t>(base).first;
    const int rest_digits = DigitsIn<uint32_t>(base).first;
    CompactKey* const keys = compact_keys_.Get(n);
    const auto head_len = static_cast<size_t>(head_digits);
    const size_t key_len = head_len + static_cast<size_t>(rest_digits);
    // A key's symbols from depth on into k, worked out from its text without the others: the
    // text's primary symbols, then, when a byte has marks, a 1 and the marks up to the last
    // such byte; kTail when more follow.
    // A byte's primary symbol, looked up once a byte.
    std::array<uint16_t, 256> primary_symbol{};
    for (size_t b = 0; b < primary_symbol.size(); ++b) primary_symbol[b] = symbol[bytes.primary[b]];
    const auto set_key = [&](CompactKey& k, std::string_view key, size_t depth) {
        const auto* t = reinterpret_cast<const uint8_t*>(key.data());
        const size_t len = key.size();
        if (depth + key_len < len) {
            // The window lies inside the text's primary symbols, and more follow.
            uint64_t head = 0;
            for (size_t d = 0; d < head_len; ++d) head = head * base + primary_symbol[t[depth + d]];
            uint64_t rest = 0;
            for (size_t d = head_len; d < key_len; ++d)
                rest = rest * base + primary_symbol[t[depth + d]];
            k.head = head;
            k.rest = static_cast<uint32_t>(rest);
            k.index |= kTail;
            return;
        }
        // The window reaches past the text: where its marks end counts.
        size_t marks = 0;
        for (size_t i = len; i > 0; --i) {
            if (bytes.secondary[t[i - 1]] != 0) {
                marks = i;
                break;
            }
        }
        const size_t size = len + (marks > 0 ? marks + 1 : 0);
        const auto at = [&](size_t p) -> uint64_t {
            if (p < len) return primary_symbol[t[p]];
            if (p >= size) return 0;
            if (p == len) return 1;
            return uint64_t{bytes.secondary[t[p - len - 1]]} + 2;
        };
        uint64_t head = 0;
        for (size_t d = 0; d < head_len; ++d) head = head * base + at(depth + d);
        uint64_t rest = 0;
        for (size_t d = head_len; d < key_len; ++d) rest = rest * base + at(depth + d);
        k.head = head;
        k.rest = static_cast<uint32_t>(rest);
        k.index = (k.index & ~kTail) | (size > depth + key_len ? kTail : 0);
    };
    for (size_t k = 0; k < n; ++k) {
        ask_ahead(k);
        const size_t t = run_at(k);
        keys[t].index = static_cast<uint32_t>(t);
        set_key(keys[t], KeyText(text(index_at(t))), 0);
    }

    // Digits pack in order, so keys compare as their symbol sequences do, a sequence that
    // begins another coming first (every symbol is above the padding 0).
    struct Traits {
        size_t step;
        const uint32_t* visit;  // the order the texts lie in (see RankKeys), or nullptr
        decltype(set_key)& set;
        decltype(index_at)& at;
        const KeySorter& sorter;
        const TextSource& source;
        const internal::SortBytes& bytes;
        static bool Less(const CompactKey& a, const CompactKey& b) {
            if (a.head != b.head) return a.head < b.head;
            if (a.rest != b.rest) return a.rest < b.rest;
            return (a.index & kTail) < (b.index & kTail);
        }
        static constexpr size_t OrderBytes() { return 13; }
        static unsigned Byte(const CompactKey& k, size_t i) {
            if (i < 8) return static_cast<unsigned>(k.head >> (56 - 8 * i)) & 0xFF;
            if (i < 12) return (k.rest >> (24 - 8 * (i - 8))) & 0xFF;
            return Tail(k) ? 1 : 0;
        }
        static bool Tail(const CompactKey& k) { return (k.index & kTail) != 0; }
        static uint32_t Pos(const CompactKey& k) { return k.index & ~kTail; }
        std::string_view TextAt(uint32_t pos) const { return sorter.KeyText(source(at(pos))); }
        void Refill(CompactKey& k, std::string_view key, size_t depth) { set(k, key, depth); }
        // Whether two key texts have the same symbols.
        bool Same(std::string_view a, std::string_view b) const {
            if (a.size() != b.size()) return false;
            for (size_t i = 0; i < a.size(); ++i) {
                const auto x = static_cast<uint8_t>(a[i]);
                const auto y = static_cast<uint8_t>(b[i]);
                if (bytes.primary[x] != bytes.primary[y] ||
                    bytes.secondary[x] != bytes.secondary[y])
                    return false;
            }
            return true;
        }
        void HintAt(uint32_t pos, bool near) const {
            source.hint(source.hint_context, at(pos), near);
        }
    } traits{key_len, visit, set_key, index_at, *this, text, bytes};
    uint32_t* const ranks = ranks_.Get(n);
    RankKeys(keys, n, ranks, traits);
    visit_.Release();
    if (n >= kReleaseKeys) compact_keys_.Release();
    if (fresh) {
        order_.resize(static_cast<size_t>(hi) + 1);
        for (int32_t k = 0; k < lo; ++k) order_[static_cast<size_t>(k)] = k;
    }
    SortByRanks(lo, n, index_at);
    return true;
}

template <class IndexAt>
void KeySorter::SortByRanks(int32_t lo, size_t n, const IndexAt& index_at) {
    // The list's quicksort on the ranks compares as it would on the keys: the same order, to
    // the order of equal keys.
    RankKey* const keys = rank_keys_.Get(n);
    const uint32_t* const ranks = ranks_.data.get();
    for (size_t t = 0; t < n; ++t) keys[t] = {ranks[t], index_at(t)};
    if (n >= kReleaseKeys) ranks_.Release();
    QuickSort(keys, 0, static_cast<int32_t>(n - 1), [](const RankKey& a, const RankKey& b) {
        return a.rank == b.rank ? 0 : a.rank < b.rank ? -1 : 1;
    });
    for (size_t t = 0; t < n; ++t) order_[static_cast<size_t>(lo) + t] = keys[t].index;
    if (n >= kReleaseKeys) rank_keys_.Release();
}

bool KeySorter::SortByteRun(const TextSource& text, int32_t lo, int32_t hi) {
    const auto n = static_cast<size_t>(hi - lo) + 1;
    const auto index_at = [lo](size_t t) { return lo + static_cast<int32_t>(t); };
    // Twelve bytes a key, depth bytes on, zero-padded, and kTail when the text goes on after
    // them. Two texts that agree in their last twelve and end there are the same text unless
    // one holds a zero byte: such a run is left to the whole keys.
    ByteKey* const keys = byte_keys_.Get(n);
    const auto set_key = [](ByteKey& k, std::string_view key, size_t depth) {
        const uint64_t head = WordAt(key, depth);
        k.words[0] = static_cast<uint32_t>(head >> 32);
        k.words[1] = static_cast<uint32_t>(head);
        k.words[2] = static_cast<uint32_t>(WordAt(key, depth + 8) >> 32);
        k.index = (k.index & ~kTail) | (key.size() > depth + 12 ? kTail : 0);
    };
    for (size_t t = 0; t < n; ++t) {
        const std::string_view key = KeyText(text(index_at(t)));
        if (key.find('\0') != std::string_view::npos) return false;
        keys[t].index = static_cast<uint32_t>(t);
        set_key(keys[t], key, 0);
    }
    struct Traits {
        size_t step;
        const uint32_t* visit;  // nullptr: the run's order is its indexes'
        decltype(set_key)& set;
        decltype(index_at)& at;
        const KeySorter& sorter;
        const TextSource& source;
        static bool Less(const ByteKey& a, const ByteKey& b) {
            for (int w = 0; w < 3; ++w)
                if (a.words[w] != b.words[w]) return a.words[w] < b.words[w];
            return (a.index & kTail) < (b.index & kTail);
        }
        static constexpr size_t OrderBytes() { return 13; }
        static unsigned Byte(const ByteKey& k, size_t i) {
            if (i < 12) return (k.words[i / 4] >> (24 - 8 * (i % 4))) & 0xFF;
            return Tail(k) ? 1 : 0;
        }
        static bool Tail(const ByteKey& k) { return (k.index & kTail) != 0; }
        static uint32_t Pos(const ByteKey& k) { return k.index & ~kTail; }
        std::string_view TextAt(uint32_t pos) const { return sorter.KeyText(source(at(pos))); }
        void Refill(ByteKey& k, std::string_view key, size_t depth) { set(k, key, depth); }
        static bool Same(std::string_view a, std::string_view b) { return a == b; }
        void HintAt(uint32_t pos, bool near) const {
            source.hint(source.hint_context, at(pos), near);
        }
    } traits{12, nullptr, set_key, index_at, *this, text};
    RankKeys(keys, n, ranks_.Get(n), traits);
    if (n >= kReleaseKeys) byte_keys_.Release();
    order_.resize(static_cast<size_t>(hi) + 1);
    for (int32_t k = 0; k < lo; ++k) order_[static_cast<size_t>(k)] = k;
    SortByRanks(lo, n, index_at);
    return true;
}

void KeySorter::SortRun(const TextSource& text, int32_t lo, int32_t hi, bool collate,
                        bool try_compact) {
    if (lo >= hi) return;
    if (collate && try_compact && hi - lo + 1 >= kCompactRun && SortCompactRun(text, lo, hi, false))
        return;
    if (collate && SortCollatedRun(text, lo, hi)) return;
    const auto n = static_cast<size_t>(hi - lo) + 1;
    TextKey* const text_keys = text_keys_.Get(n);
    const auto set_key = [](TextKey& k, std::string_view bytes) {
        k.words[0] = WordAt(bytes, 0);
        k.words[1] = WordAt(bytes, 8);
        k.words[2] = WordAt(bytes, 16);
        k.bytes = bytes.data();
        k.size = static_cast<uint32_t>(bytes.size());
    };
    if (!collate) {
        for (size_t t = 0; t < n; ++t) {
            const int32_t index = order_[static_cast<size_t>(lo) + t];
            set_key(text_keys[t], KeyText(text(index)));
            text_keys[t].index = index;
        }
    } else {
        // Whole keys, for a run whose tails outgrow CollKey (about 4 GB of them): the arena
        // holds them back to back and the keys point into it once it no longer moves.
        tails_.clear();
        std::vector<size_t> offsets(n + 1);
        arena_.clear();
        for (size_t t = 0; t < n; ++t) {
            offsets[t] = arena_.size();
            AppendSortKey(arena_, KeyText(text(order_[static_cast<size_t>(lo) + t])));
        }
        offsets[n] = arena_.size();
        for (size_t t = 0; t < n; ++t) {
            set_key(text_keys[t],
                    std::string_view(arena_).substr(offsets[t], offsets[t + 1] - offsets[t]));
            text_keys[t].index = order_[static_cast<size_t>(lo) + t];
        }
    }
    QuickSort(text_keys, 0, hi - lo, [](const TextKey& a, const TextKey& b) {
        for (int w = 0; w < 3; ++w)
            if (a.words[w] != b.words[w]) return a.words[w] < b.words[w] ? -1 : 1;
        const uint32_t m = std::min(a.size, b.size);
        if (m > 24) {
            const int c = std::memcmp(a.bytes + 24, b.bytes + 24, m - 24);
            if (c != 0) return c;
        }
        return (a.size > b.size) - (a.size < b.size);
    });
    for (size_t t = 0; t < n; ++t) order_[static_cast<size_t>(lo) + t] = text_keys[t].index;
}

std::span<const int32_t> KeySorter::Order(std::span<const std::string_view> texts, int32_t from) {
    return Order(static_cast<int32_t>(texts.size()), from,
                 [texts](int32_t i) { return texts[static_cast<size_t>(i)]; });
}

std::span<const int32_t> KeySorter::OrderOf(int32_t count, int32_t from, TextSource text) {
    // A large collating sort keys its texts before it makes its order, so that it does not hold
    // the two at once.
    if (from >= 0 && from < count && count - from >= kCompactRun) {
        if (type_ == soString && SortCompactRun(text, from, count - 1, true)) return order_;
        if (type_ == soStringCaseSensitive && SortByteRun(text, from, count - 1)) return order_;
    }
    order_.resize(static_cast<size_t>(count));
    for (int32_t k = 0; k < count; ++k) order_[static_cast<size_t>(k)] = k;
    if (count < 2) return order_;
    if (from < 0 || from >= count) ThrowIndex("SortFrom", from, count);

    const int32_t last = count - 1;
    if (type_ != soNumeric) {
        SortRun(text, from, last, type_ == soString, false);  // the compact keys were tried
        return order_;
    }

    const auto n = static_cast<size_t>(count - from);
    NumKey* const num_keys = num_keys_.Get(n);
    // A value is kept as a word that compares as the value does (NumericValue gives no NaN;
    // -0 and 0 are one value): negative values with every bit flipped, the others with the
    // sign set.
    const auto word = [](const NumKey& k) { return uint64_t{k.high} << 32 | k.low; };
    constexpr uint64_t kSign = uint64_t{1} << 63;
    constexpr uint64_t kZero = kSign;  // the word of 0
    for (size_t t = 0; t < n; ++t) {
        const auto index = static_cast<int32_t>(from + static_cast<int32_t>(t));
        const double v = NumericValue(KeyText(text(index)));
        VELMORA_GRID_ASSERT(v == v, "a numeric key is no NaN");
        const uint64_t bits = std::bit_cast<uint64_t>(v == 0.0 ? 0.0 : v);
        const uint64_t w = (bits & kSign) != 0 ? ~bits : bits | kSign;
        num_keys[t] = {static_cast<uint32_t>(w), static_cast<uint32_t>(w >> 32), index};
    }
    QuickSort(num_keys, 0, last - from, [&word](const NumKey& a, const NumKey& b) {
        const uint64_t x = word(a);
        const uint64_t y = word(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    });
    for (size_t t = 0; t < n; ++t) order_[static_cast<size_t>(from) + t] = num_keys[t].index;

    // The zero run: keys whose value is 0, texts that are no number among them, in text order.
    size_t i = 0;
    while (i < n && word(num_keys[i]) != kZero) ++i;
    size_t j = i;
    while (j + 1 < n && word(num_keys[j + 1]) == kZero) ++j;
    if (n >= kReleaseKeys) num_keys_.Release();
    if (i == n) return order_;
    if (j > i)
        SortRun(text, from + static_cast<int32_t>(i), from + static_cast<int32_t>(j), true, true);
    return order_;
}

// --- TmStrList ------------------------------------------------------------------------------

TmStrList::~TmStrList() {
    on_change_ = nullptr;
    on_changing_ = nullptr;
}

void TmStrList::CheckIndex(int32_t index, int32_t limit) const {
    if (index < 0 || index > limit) ThrowIndex("index", index, count_);
}

std::string TmStrList::Get(int32_t index) const {
    CheckIndex(index, count_ - 1);
    return items_[static_cast<size_t>(index)].Text;
}

void TmStrList::Put(int32_t index, std::string_view s) {
    CheckIndex(index, count_ - 1);
    Changing();
    items_[static_cast<size_t>(index)].Text.assign(s);
    Changed();
}

TObject TmStrList::GetObject(int32_t index) const {
    CheckIndex(index, count_ - 1);
    return items_[static_cast<size_t>(index)].Tag;
}

void TmStrList::PutObject(int32_t index, TObject obj) {
    CheckIndex(index, count_ - 1);
    Changing();
    items_[static_cast<size_t>(index)].Tag = obj;
    Changed();
}

int32_t TmStrList::GetCount() const { return count_; }

void TmStrList::Grow() {
    const int32_t step = GrowthStep(capacity_);
    if (capacity_ > INT32_MAX - step) throw std::length_error("TmStrList: too many entries");
    const int32_t capacity = capacity_ + step;
    auto items = std::make_unique<Item[]>(static_cast<size_t>(capacity));
    std::move(items_.get(), items_.get() + count_, items.get());
    items_ = std::move(items);
    capacity_ = capacity;
}

void TmStrList::InsertItem(int32_t index, std::string&& s) {
    Changing();
    if (count_ == capacity_) Grow();
    Item* items = items_.get();
    std::move_backward(items + index, items + count_, items + count_ + 1);
    items[index] = Item{std::move(s), nullptr};
    ++count_;
    Changed();
}

int32_t TmStrList::Add(std::string_view s) {
    int32_t index = count_;
    if (sorted_ && Find(s, index) && duplicates_ == dupIgnore) return index;
    InsertItem(index, std::string(s));
    return index;
}

void TmStrList::Insert(int32_t index, std::string_view s) {
    CheckIndex(index, count_);
    InsertItem(index, std::string(s));
}

void TmStrList::AddMoved(std::vector<std::string>&& texts) {
    if (sorted_) {
        for (const std::string& s : texts) Add(s);
        return;
    }
    if (texts.empty()) return;
    if (texts.size() > static_cast<size_t>(INT32_MAX - count_))
        throw std::length_error("TmStrList: too many entries");
    const auto count = static_cast<int32_t>(count_ + static_cast<int32_t>(texts.size()));
    int32_t capacity = capacity_;
    while (capacity < count) {
        const int32_t step = GrowthStep(capacity);
        if (capacity > INT32_MAX - step) throw std::length_error("TmStrList: too many entries");
        capacity += step;
    }
    Changing();
    if (capacity != capacity_) {
        auto items = std::make_unique<Item[]>(static_cast<size_t>(capacity));
        std::move(items_.get(), items_.get() + count_, items.get());
        items_ = std::move(items);
        capacity_ = capacity;
    }
    for (std::string& s : texts)
        items_[static_cast<size_t>(count_++)] = Item{std::move(s), nullptr};
    Changed();
}

void TmStrList::Delete(int32_t index) {
    CheckIndex(index, count_ - 1);
    Changing();
    Item* items = items_.get();
    std::move(items + index + 1, items + count_, items + index);
    items[count_ - 1] = Item{};
    --count_;
    Changed();
}

void TmStrList::Exchange(int32_t i, int32_t j) {
    CheckIndex(i, count_ - 1);
    CheckIndex(j, count_ - 1);
    Changing();
    std::swap(items_[static_cast<size_t>(i)], items_[static_cast<size_t>(j)]);
    Changed();
}

void TmStrList::Clear() {
    if (count_ == 0) return;
    Changing();
    items_.reset();
    count_ = 0;
    capacity_ = 0;
    Changed();
}

int32_t TmStrList::IndexOf(std::string_view s) const {
    if (!sorted_) {
        for (int32_t i = 0; i < count_; ++i)
            if (CompareText(items_[static_cast<size_t>(i)].Text, s) == 0) return i;
        return -1;
    }
    int32_t index = 0;
    return Find(s, index) ? index : -1;
}

void TmStrList::AddStrings(const TStrings& source) {
    BeginUpdate();
    try {
        if (&source == this) {
            // Adding to a sorted list moves its entries: append a copy of it as it was.
            std::vector<Item> copy(items_.get(), items_.get() + count_);
            for (Item& item : copy) {
                const int32_t index = Add(item.Text);
                PutObject(index, item.Tag);
            }
        } else {
            const int32_t n = source.GetCount();
            for (int32_t i = 0; i < n; ++i) {
                const int32_t index = Add(source.Get(i));
                PutObject(index, source.GetObject(i));
            }
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TmStrList::SetUpdateState(bool updating) {
    if (updating) {
        Changing();
    } else {
        Changed();
    }
}

void TmStrList::Changed() {
    if (on_change_) on_change_(*this);
}

void TmStrList::Changing() {
    if (on_changing_) on_changing_(*this);
}

bool TmStrList::Find(std::string_view s, int32_t& index) const {
    int32_t lo = 0;
    int32_t hi = count_ - 1;
    bool found = false;
    while (lo <= hi) {
        const auto mid = static_cast<int32_t>((int64_t{lo} + hi) >> 1);
        const int c = CompareText(items_[static_cast<size_t>(mid)].Text, s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                if (duplicates_ != dupAccept) lo = mid;
            }
        }
    }
    index = lo;
    return found;
}

void TmStrList::SortEntries() {
    std::vector<std::string_view> texts(static_cast<size_t>(count_));
    for (int32_t i = 0; i < count_; ++i)
        texts[static_cast<size_t>(i)] = items_[static_cast<size_t>(i)].Text;
    KeySorter sorter(sort_type_, key_pos_, key_len_);
    const std::span<const int32_t> order = sorter.Order(texts, sort_from_);
    std::vector<int32_t> source(order.begin(), order.end());
    Item* items = items_.get();
    // Cycle by cycle; source[k] == k marks a position already holding its entry.
    for (int32_t k = 0; k < count_; ++k) {
        if (source[static_cast<size_t>(k)] == k) continue;
        Item saved = std::move(items[k]);
        int32_t cur = k;
        for (;;) {
            const int32_t src = source[static_cast<size_t>(cur)];
            source[static_cast<size_t>(cur)] = cur;
            if (src == k) {
                items[cur] = std::move(saved);
                break;
            }
            items[cur] = std::move(items[src]);
            cur = src;
        }
    }
}

void TmStrList::Resort() {
    if (sort_from_ < 0 || sort_from_ >= count_) ThrowIndex("SortFrom", sort_from_, count_);
    Changing();
    SortEntries();
    Changed();
}

void TmStrList::Sort() {
    if (!sorted_ && count_ >= 2) Resort();
}

void TmStrList::SetSorted(bool value) {
    if (value == sorted_) return;
    if (value) Sort();
    sorted_ = value;
}

void TmStrList::SetSortType(TMSortType value) {
    if (value == sort_type_) return;
    sort_type_ = value;
    if (sorted_ && count_ > 1) Resort();
}

// The old value is compared before a value below 1 is raised to 1: setting 0 over 1 re-sorts.
void TmStrList::SetKeyPos(int32_t value) {
    if (value == key_pos_) return;
    key_pos_ = std::max(value, 1);
    if (sorted_ && count_ > 1) Resort();
}

void TmStrList::SetKeyLen(int32_t value) {
    if (value == key_len_) return;
    key_len_ = std::max(value, 1);
    if (sorted_ && count_ > 1) Resort();
}

}  // namespace velmora
