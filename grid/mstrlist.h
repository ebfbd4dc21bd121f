#pragma once

// TmStrList: a list of texts, each with a tag, that sorts itself on a key: the substring of
// each text from the 1-based position KeyPos, at most KeyLen characters long (empty when KeyPos
// lies beyond the text), compared as locale text (soString), as bytes (soStringCaseSensitive)
// or as NumericValue (soNumeric).
//
// Example:
//   l.SetSorted(true); l.Add("b"); l.Add("a");  // entries "a", "b"
//   l.Add("A")          // -> 0 and nothing added: equal to "a" by CompareText (dupIgnore)
//   l.Put(0, "z")       // entries "z", "b": Put and Insert never re-sort
//   l.SetKeyLen(0)      // KeyLen() -> 1
//
// Every modification fires Changing before and Changed after it, also inside an update bracket.
// Indexes out of range, and a SortFrom outside 0..Count-1 when a sort runs, throw
// std::out_of_range naming the index and the count.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "grid/numeric.h"
#include "grid/strings.h"
#include "grid/types.h"

namespace velmora {

enum TDuplicates : uint8_t { dupIgnore, dupAccept, dupError };

class TmStrList : public TStrings {
public:
    using TNotifyEvent = std::function<void(TmStrList&)>;

    // Empty: soString, KeyPos 1, KeyLen 2147483647, SortFrom 0, not Sorted, dupIgnore.
    TmStrList() = default;
    TmStrList(const TmStrList&) = delete;
    TmStrList& operator=(const TmStrList&) = delete;
    // Drops the callbacks first, so no notification fires while the entries go.
    ~TmStrList() override;

    // Text and tag of entry i (0..Count-1). Put and PutObject do not re-sort, even when Sorted.
    std::string Get(int32_t index) const override;
    void Put(int32_t index, std::string_view s) override;
    TObject GetObject(int32_t index) const override;
    void PutObject(int32_t index, TObject obj) override;
    int32_t GetCount() const override;

    // Appends s (at Count when not Sorted, else at the index Find gives) and returns the index.
    // Sorted with dupIgnore: a text equal to an entry by CompareText is not added, and that
    // entry's index is returned. dupAccept and dupError insert it all the same.
    int32_t Add(std::string_view s) override;
    // Inserts s without a tag at index (0..Count), also when Sorted: nothing is re-sorted.
    void Insert(int32_t index, std::string_view s) override;
    // Removes entry i (0..Count-1); Capacity stays.
    void Delete(int32_t index) override;
    // Swaps text and tag of entries i and j (both 0..Count-1).
    void Exchange(int32_t i, int32_t j) override;
    // Drops every entry and releases the storage (Capacity 0). An empty list is left alone and
    // fires nothing.
    void Clear() override;
    // Not Sorted: the first index whose text equals s by CompareText. Sorted: the index Find
    // gives when it finds s. -1 otherwise.
    int32_t IndexOf(std::string_view s) const override;
    // Appends every text of source through Add, then PutObject of its tag on the index Add
    // returned, inside one update bracket. When source is this list, a copy of it as it was
    // is appended (a sorted list moves its entries while they are added).
    void AddStrings(const TStrings& source) override;

    TMSortType SortType() const { return sort_type_; }
    // The three key setters do nothing for the current value; otherwise they store it (KeyPos
    // and KeyLen below 1 as 1) and, when Sorted and Count > 1, sort the list from SortFrom.
    void SetSortType(TMSortType value);
    int32_t KeyPos() const { return key_pos_; }
    void SetKeyPos(int32_t value);
    int32_t KeyLen() const { return key_len_; }
    void SetKeyLen(int32_t value);
    // The first index that sorting touches; entries before it keep their place.
    int32_t SortFrom() const { return sort_from_; }
    void SetSortFrom(int32_t value) { sort_from_ = value; }
    bool Sorted() const { return sorted_; }
    // Turning Sorted on sorts the list first (Sort, while Sorted is still false).
    void SetSorted(bool value);
    TDuplicates Duplicates() const { return duplicates_; }
    void SetDuplicates(TDuplicates value) { duplicates_ = value; }
    // Allocated entries. An insertion into a full list grows it by 4 (Capacity <= 4), 8 (5..8)
    // or 16 (above 8) and reallocates exactly that many.
    int32_t Capacity() const { return capacity_; }

    void SetOnChange(TNotifyEvent handler) { on_change_ = std::move(handler); }
    void SetOnChanging(TNotifyEvent handler) { on_changing_ = std::move(handler); }

    // Appends the texts (without tags) in order with one Changing/Changed pair; Count and
    // Capacity end as the same Adds one by one would leave them. Not Sorted only (else it
    // falls back to Add for each text).
    void AddMoved(std::vector<std::string>&& texts);

protected:
    // Changing at the outermost BeginUpdate, Changed at the outermost EndUpdate.
    void SetUpdateState(bool updating) override;
    // Call OnChange / OnChanging with this list when set.
    virtual void Changed();
    virtual void Changing();

public:
    // Bisection over the whole list comparing whole texts with s by CompareText, whatever the
    // key settings. True when an equal entry was met; index is then that entry (the first of
    // equal ones with dupAccept), else the position where s would be inserted.
    virtual bool Find(std::string_view s, int32_t& index) const;
    // Not Sorted and Count >= 2: quicksort of SortFrom..Count-1 by key and, for soNumeric,
    // the entries whose key value is 0 re-sorted among themselves as soString. Not stable.
    virtual void Sort();

private:
    struct Item {
        std::string Text;
        TObject Tag = nullptr;
    };

    void CheckIndex(int32_t index, int32_t limit) const;
    void Grow();
    void InsertItem(int32_t index, std::string&& s);
    // Sorts SortFrom..Count-1 (and the zero run) between Changing and Changed.
    void Resort();
    void SortEntries();

    TMSortType sort_type_ = soString;
    int32_t key_len_ = kMaxKeyLen;
    int32_t key_pos_ = 1;
    int32_t sort_from_ = 0;
    std::unique_ptr<Item[]> items_;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    bool sorted_ = false;
    TDuplicates duplicates_ = dupIgnore;
    TNotifyEvent on_change_;
    TNotifyEvent on_changing_;
};

// The list's sort, on texts held elsewhere: the grid sorts its cells through it without
// copying them into a list. Each key is computed once per sort (a collation key, a byte
// substring or a NumericValue); the comparisons, and so the resulting order, are those of
// TmStrList::Sort on a list holding the same texts in the same order. A collation key is an ICU
// sort key, or, in a run of 64 texts or more whose bytes each carry one primary weight, a
// 16-byte key made from the collator's weights of single bytes (internal::SortBytes), in the
// same order and without a call into ICU a text.
//
// Why a large sort works as it does: it must stay within a quarter of the grid's own memory
// beside it, so its keys carry a text's first bytes (or symbols) only and no copy of the
// rest. It ranks the keys (equal texts, equal ranks; see RankKeys in mstrlist.cpp), then
// runs the list's quicksort on the ranks, which gives equal texts the very order it gives
// them on the texts. The ranking is where the time goes: keys are ordered by a radix sort in
// place, and the keys that tie take their texts' next pieces level by level, in one pass
// over the texts in the order they lie in memory, not group by group from anywhere.
class KeySorter {
public:
    // keyPos and keyLen below 1 count as 1, as the list's setters store them.
    KeySorter(TMSortType type, int32_t keyPos, int32_t keyLen);

    // The order TmStrList::Sort gives a list of these texts with this SortFrom: entry k of the
    // result is the index into texts of the text that ends at position k (k itself for
    // k < from). Fewer than two texts are left in place. Throws std::out_of_range when from
    // lies outside 0..size-1 and a sort runs. The span stays valid until the next call.
    std::span<const int32_t> Order(std::span<const std::string_view> texts, int32_t from);
    // The same on count texts read through text(i) (i in 0..count-1), which must give the same
    // bytes for the same i throughout the call.
    template <class Text>
    std::span<const int32_t> Order(int32_t count, int32_t from, const Text& text) {
        return OrderOf(count, from,
                       TextSource{&text,
                                  [](const void* f, int32_t i) -> std::string_view {
                                      return (*static_cast<const Text*>(f))(i);
                                  },
                                  nullptr, nullptr});
    }
    // The same, with hint(i, near) called ahead of text(i), for texts that lie far apart in
    // memory: first with near false, then, closer to the read, with near true.
    template <class Text, class Hint>
    std::span<const int32_t> Order(int32_t count, int32_t from, const Text& text,
                                   const Hint& hint) {
        return OrderOf(count, from,
                       TextSource{&text,
                                  [](const void* f, int32_t i) -> std::string_view {
                                      return (*static_cast<const Text*>(f))(i);
                                  },
                                  &hint,
                                  [](const void* h, int32_t i, bool near) {
                                      (*static_cast<const Hint*>(h))(i, near);
                                  }});
    }
    // Hands over the last order (leaving none), for callers that permute in place with it.
    std::vector<int32_t> TakeOrder() { return std::move(order_); }

    // The key text of text: at most keyLen characters from the 1-based keyPos, empty beyond.
    std::string_view KeyText(std::string_view text) const;

private:
    struct TextKey {
        uint64_t words[3];  // the first 24 key bytes, big-endian, zero-padded
        const char* bytes;
        uint32_t size;
        int32_t index;
    };
    // A collated key. ICU sort keys hold no zero byte, so the first 16 bytes sit in the words
    // (zero-padded) and the rest of a key longer than 15 bytes, with a zero after it, in a tail
    // block at tail (block << 20 | position). Ordering by the words, then by the tails as C
    // strings, is ordering the whole keys bytewise with a shorter key first.
    struct CollKey {
        uint64_t words[2];
        uint32_t tail;
        int32_t index;
    };
    // Tails are stored in blocks that never move, so that no block is ever copied into a larger
    // one (a doubling buffer holds its old and new copies at once, at the sort's peak).
    struct TailBlock {
        std::unique_ptr<char[]> data;
        size_t size = 0;
    };
    // A large sort holds its keys (12 bytes a numeric one, in 4-byte words so that no padding
    // rounds it up to 16; 16 the others) and either the order or the keys' ranks beside them,
    // never a copy of its texts' tails: 16 to 20 bytes a text, and a few bits a text for the
    // ranking's groups.
    //
    // A byte-wise key: 12 key bytes from some depth on, big-endian and zero-padded, its run
    // position and kTail in index when more bytes follow (see RankKeys).
    struct ByteKey {
        uint32_t words[3];
        uint32_t index;
    };
    // A numeric key: a word that compares as the value does, in two halves (see OrderOf).
    struct NumKey {
        uint32_t low;
        uint32_t high;
        int32_t index;
    };
    // A key of a compact run (SortCompactRun): symbols from some depth on as base-B digits,
    // the first ones in head, the next ones in rest; its run position and kTail in index when
    // more symbols follow (see RankKeys).
    struct CompactKey {
        uint64_t head;
        uint32_t rest;
        uint32_t index;
    };
    static constexpr uint32_t kTail = uint32_t{1} << 31;
    // A key's rank among the keys of its run (see RankKeys), for the list's quicksort.
    struct RankKey {
        uint32_t rank;
        int32_t index;
    };

    struct TextSource {
        const void* context;
        std::string_view (*get)(const void*, int32_t);
        const void* hint_context;
        void (*hint)(const void*, int32_t, bool);  // or nullptr
        std::string_view operator()(int32_t i) const { return get(context, i); }
    };

    std::span<const int32_t> OrderOf(int32_t count, int32_t from, TextSource text);
    // Sorts positions lo..hi of order_ by the key texts of the texts they name, as soString
    // (collate) or soStringCaseSensitive; try_compact: a large collating run may take
    // SortCompactRun.
    void SortRun(const TextSource& text, int32_t lo, int32_t hi, bool collate, bool try_compact);
    // The collating SortRun on CollKey. False (order_ untouched) when the tails need more
    // blocks than a 32-bit tail can name; SortRun then sorts on whole keys.
    bool SortCollatedRun(const TextSource& text, int32_t lo, int32_t hi);
    // The collating SortRun for texts made of simple bytes only (internal::SortBytes), on keys
    // of 16 bytes built from the byte tables instead of ICU sort keys. fresh: the run is
    // lo..count-1 of a sort that has made no order yet, which is then made once the keys are
    // ranked (so that it is not held beside them). False, with order_ untouched, when a text
    // holds another byte.
    bool SortCompactRun(const TextSource& text, int32_t lo, int32_t hi, bool fresh);
    // The byte-wise sort of texts lo..hi of a sort that has made no order yet, which is made
    // once the keys are ranked (so that it is not held beside them). False, with order_
    // untouched, when a text holds a zero byte.
    bool SortByteRun(const TextSource& text, int32_t lo, int32_t hi);
    // The run positions 0..n-1 of order_'s lo..lo+n-1, in the order of the indexes there (in
    // visit_, valid until it is released).
    const uint32_t* VisitInIndexOrder(int32_t lo, size_t n);
    // Positions lo..lo+n-1 of order_ := the texts index_at(0..n-1) in the order the list's
    // quicksort gives them by their ranks in ranks_.
    template <class IndexAt>
    void SortByRanks(int32_t lo, size_t n, const IndexAt& index_at);

    // Grows without initializing its entries: every sort writes the ones it reads.
    template <class T>
    struct Buffer {
        std::unique_ptr<T[]> data;
        size_t capacity = 0;
        T* Get(size_t n) {
            if (n > capacity) {
                data = std::make_unique_for_overwrite<T[]>(n);
                capacity = n;
            }
            return data.get();
        }
        void Release() {
            data.reset();
            capacity = 0;
        }
    };

    TMSortType type_;
    int32_t key_pos_;
    int32_t key_len_;
    std::vector<int32_t> order_;
    // Work space, kept between calls (the grid sorts many short rows with one sorter).
    Buffer<TextKey> text_keys_;
    Buffer<ByteKey> byte_keys_;
    Buffer<uint32_t> ranks_;
    Buffer<uint32_t> visit_;
    Buffer<RankKey> rank_keys_;
    Buffer<NumKey> num_keys_;
    Buffer<CollKey> coll_keys_;
    Buffer<CompactKey> compact_keys_;
    std::vector<TailBlock> tails_;
    std::string key_;    // one ICU sort key
    std::string arena_;  // the ICU sort keys of one run, back to back (on whole keys)
};

}  // namespace velmora
