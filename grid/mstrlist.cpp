#include "grid/mstrlist.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "grid/internal/collation.h"
#include "grid/text.h"

namespace velmora {

namespace {

[[noreturn]] void ThrowIndex(const char* what, int32_t index, int32_t count) {
    throw std::out_of_range(std::string("TmStrList: ") + what + " " + std::to_string(index) +
                            " out of bounds, Count " + std::to_string(count));
}

// The list's quicksort on [lo, hi]: the pivot is taken once per partition, a key equal to it
// stops both scans. The two parts a partition leaves never overlap, so sorting the smaller
// one first (to bound the stack) gives the same result as the recursion on the left part.
// cmp(a, b) is negative, zero or positive.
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
        do {
            while (cmp(a[i], pivot) < 0) ++i;
            while (cmp(a[j], pivot) > 0) --j;
            if (i <= j) {
                std::swap(a[i], a[j]);
                ++i;
                --j;
            }
        } while (i <= j);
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

// Bytes [depth, depth + 8) of key as a big-endian word, zero-padded past its end.
uint64_t WordAt(std::string_view key, size_t depth) {
    uint64_t word = 0;
    if (depth < key.size()) {
        const size_t n = std::min<size_t>(key.size() - depth, 8);
        for (size_t k = 0; k < n; ++k)
            word |= uint64_t{static_cast<unsigned char>(key[depth + k])} << (56 - 8 * k);
    }
    return word;
}

int32_t GrowthStep(int32_t capacity) { return capacity > 8 ? 16 : capacity > 4 ? 8 : 4; }

// Collating runs of at least this many texts are keyed from the byte tables when they can be:
// below, the setting up costs more than it saves.
constexpr int32_t kCompactRun = 64;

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
    // Both passes read the texts in order; where they lie apart (a sorted table's rows), the
    // source is asked for them ahead, in two steps.
    constexpr size_t kAhead = 16;
    const auto ask_ahead = [&](size_t t) {
        if (text.hint == nullptr) return;
        if (t + 2 * kAhead < n) text.hint(text.hint_context, index_at(t + 2 * kAhead), false);
        if (t + kAhead < n) text.hint(text.hint_context, index_at(t + kAhead), true);
    };
    // Which primary weights and secondary ranks the run uses; a byte that is not simple leaves
    // the run to the ICU keys.
    std::array<uint8_t, 256> used{};
    uint8_t secondaries = 0;
    for (size_t t = 0; t < n; ++t) {
        ask_ahead(t);
        uint8_t simple = 1;
        for (const char ch : KeyText(text(index_at(t)))) {
            const auto b = static_cast<uint8_t>(ch);
            used[bytes.primary[b]] = 1;
            secondaries = std::max(secondaries, bytes.secondary[b]);
            simple &= static_cast<uint8_t>(bytes.primary[b] != 0);
        }
        if (simple == 0) return false;
    }
    std::array<uint16_t, 256> symbol{};
    uint16_t next_symbol = 2;
    for (size_t p = 1; p < used.size(); ++p)
        if (used[p] != 0) symbol[p] = next_symbol++;
    // Primary symbols run to next_symbol - 1, secondary ones to secondaries + 2.
    const uint64_t base = std::max<uint64_t>(next_symbol, uint64_t{secondaries} + 3);
    const auto [head_digits, head_power] = DigitsIn<uint64_t>(base);
    const auto [rest_digits, rest_power] = DigitsIn<uint32_t>(base);
    const uint64_t rest_scale = head_power / rest_power;  // base^(head_digits - rest_digits)
    const auto pack = [&](size_t from, int digits) {
        uint64_t word = 0;
        for (int d = 0; d < digits; ++d) {
            const size_t at = from + static_cast<size_t>(d);
            word = word * base + (at < symbols_.size() ? symbols_[at] : 0);
        }
        return word;
    };

    // A tail names its block in the top 15 bits and its first word in the low 17; blocks grow
    // from 4 KB to 1 MB, a tail longer than that taking a block of its own.
    constexpr int kPosBits = 17;
    constexpr size_t kMaxBlock = size_t{1} << kPosBits;
    constexpr size_t kMaxBlocks = size_t{1} << (31 - kPosBits);
    constexpr size_t kFirstBlock = 512;
    CompactKey* const keys = compact_keys_.Get(n);
    size_t block = 0;
    size_t used_words = 0;
    bool started = false;
    const auto head_len = static_cast<size_t>(head_digits);
    for (size_t t = 0; t < n; ++t) {
        ask_ahead(t);
        const int32_t index = index_at(t);
        const std::string_view key = KeyText(text(index));
        symbols_.clear();
        size_t last_secondary = 0;
        for (size_t i = 0; i < key.size(); ++i) {
            const auto b = static_cast<uint8_t>(key[i]);
            symbols_.push_back(symbol[bytes.primary[b]]);
            if (bytes.secondary[b] != 0) last_secondary = i + 1;
        }
        if (last_secondary > 0) {
            symbols_.push_back(1);
            for (size_t i = 0; i < last_secondary; ++i)
                symbols_.push_back(
                    static_cast<uint16_t>(bytes.secondary[static_cast<uint8_t>(key[i])] + 2));
        }
        CompactKey& k = keys[t];
        k.head = pack(0, head_digits);
        if (symbols_.size() <= head_len + static_cast<size_t>(rest_digits)) {
            k.rest = static_cast<uint32_t>(pack(head_len, rest_digits));
            k.index = static_cast<uint32_t>(index);
            continue;
        }
        // The words after head; one more, of padding only, when the last one is full.
        const size_t need = (symbols_.size() - head_len) / head_len + 1;
        if (!started || used_words + need > std::min(words_[block].size, kMaxBlock)) {
            if (started) ++block;
            if (block >= kMaxBlocks) return false;
            const size_t grown =
                block == 0 ? kFirstBlock : std::min(words_[block - 1].size * 2, kMaxBlock);
            if (block >= words_.size()) words_.resize(block + 1);
            if (words_[block].size < need) {
                words_[block].data.reset();
                words_[block].size = std::max(need, grown);
                words_[block].data = std::make_unique_for_overwrite<uint64_t[]>(words_[block].size);
            }
            started = true;
            used_words = 0;
        }
        uint64_t* const out = words_[block].data.get() + used_words;
        for (size_t w = 0; w < need; ++w) out[w] = pack(head_len * (w + 1), head_digits);
        k.rest = static_cast<uint32_t>(block << kPosBits | used_words);
        k.index = static_cast<uint32_t>(index) | kTail;
        used_words += need;
    }

    const WordBlock* const blocks = words_.data();
    const auto words_of = [blocks](const CompactKey& k) {
        constexpr uint32_t kPos = (uint32_t{1} << kPosBits) - 1;
        return blocks[k.rest >> kPosBits].data.get() + (k.rest & kPos);
    };
    QuickSort(keys, 0, hi - lo, [&](const CompactKey& a, const CompactKey& b) {
        if (a.head != b.head) return a.head < b.head ? -1 : 1;
        if (((a.index | b.index) & kTail) == 0)
            return a.rest == b.rest ? 0 : a.rest < b.rest ? -1 : 1;
        // A key that fits ends where its rest, scaled to a word, ends in padding.
        uint64_t a_rest = uint64_t{a.rest} * rest_scale;
        uint64_t b_rest = uint64_t{b.rest} * rest_scale;
        const uint64_t* x = (a.index & kTail) != 0 ? words_of(a) : &a_rest;
        const uint64_t* y = (b.index & kTail) != 0 ? words_of(b) : &b_rest;
        for (;; ++x, ++y) {
            if (*x != *y) return *x < *y ? -1 : 1;
            if (*x % base == 0) return 0;  // both end in this word
        }
    });

    // The tails of a large run go before the order is made.
    if (words_.size() > 1) words_.resize(1);
    if (fresh) {
        order_.resize(static_cast<size_t>(hi) + 1);
        for (int32_t k = 0; k < lo; ++k) order_[static_cast<size_t>(k)] = k;
    }
    for (size_t t = 0; t < n; ++t)
        order_[static_cast<size_t>(lo) + t] = static_cast<int32_t>(keys[t].index & ~kTail);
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
    if (type_ == soString && from >= 0 && from < count && count - from >= kCompactRun &&
        SortCompactRun(text, from, count - 1, true))
        return order_;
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
    for (size_t t = 0; t < n; ++t) {
        const auto index = static_cast<int32_t>(from + static_cast<int32_t>(t));
        num_keys[t] = {NumericValue(KeyText(text(index))), index};
    }
    QuickSort(num_keys, 0, last - from, [](const NumKey& a, const NumKey& b) {
        return a.value < b.value ? -1 : (a.value > b.value ? 1 : 0);
    });
    for (size_t t = 0; t < n; ++t) order_[static_cast<size_t>(from) + t] = num_keys[t].index;

    // The zero run: keys whose value is 0, texts that are no number among them, in text order.
    size_t i = 0;
    while (i < n && num_keys[i].value != 0.0) ++i;
    if (i == n) return order_;
    size_t j = i;
    while (j + 1 < n && num_keys[j + 1].value == 0.0) ++j;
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
