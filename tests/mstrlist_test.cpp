/*
 * Tests TmStrList: sorting by a key cut from each text, adding and searching in sorted mode,
 * capacity, notifications and errors. RefList is a plain quicksort used as the oracle; random
 * lists are sorted by both and compared entry by entry, tags included, so entries with equal keys
 * must land in the same order too. The named sort cases pin the key settings with small inputs.
 * Recorder turns the changing and change events into a string, which lets a test check how many
 * notifications a call sent and how they nest.
 */
#include "grid/mstrlist.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "grid/text.h"

namespace velmora {
namespace {

// Windows-1251 bytes of a UTF-16 literal.
std::string W(std::u16string_view text) { return Utf16ToCp1251(text); }

// Packs a number into the pointer value. The tests number their entries from 1, so a tag they set
// differs from null, and entries with the same text can still be told apart.
TObject Tag(intptr_t n) { return reinterpret_cast<TObject>(n); }

// Every soString expectation below is stated for the Russian collation.
class ListTest : public ::testing::Test {
protected:
    void SetUp() override { SetCollationLocale("ru_RU"); }
};

std::vector<std::string> Texts(const TmStrList& list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.Count(); ++i) out.push_back(list.Get(i));
    return out;
}

// Goes through Add, so the outcome depends on the list's mode: texts are appended in the given
// order normally and placed by search when sorted mode is on.
void Fill(TmStrList& list, const std::vector<std::string>& texts) {
    for (const std::string& s : texts) list.Add(s);
}

// --- The direct rendering of the sort, kept here as the oracle -------------------------------

struct RefEntry {
    std::string text;
    TObject tag;
};

struct RefList {
    std::vector<RefEntry> e;
    TMSortType type;
    // Counted in bytes from 1. Both pos and len must be at least 1 here: the list raises lower
    // values itself, but this struct uses them as given.
    int32_t pos;
    int32_t len;

    // With pos 3 and len 2, "xx20yy" gives "20", while "ab" has no third byte and gives an empty
    // key. A key that runs past the end of the text is cut there by substr.
    std::string Key(const std::string& text) const {
        if (static_cast<size_t>(pos) > text.size()) return {};
        return text.substr(static_cast<size_t>(pos) - 1, static_cast<size_t>(len));
    }
    // The bytes are compared as unsigned, so \xE0 comes after a; as a signed char it would be
    // negative and come first. When one text is the beginning of the other, the shorter one is
    // smaller.
    static int Bytes(const std::string& a, const std::string& b) {
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
            const auto x = static_cast<unsigned char>(a[i]);
            const auto y = static_cast<unsigned char>(b[i]);
            if (x != y) return x < y ? -1 : 1;
        }
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    }
    // Key of entry i against the pivot, taken afresh from the entry at each call.
    int Compare(int32_t i, const std::string& pivot_key, double pivot_value) const {
        const std::string k = Key(e[static_cast<size_t>(i)].text);
        switch (type) {
            case soString:
                return CompareText(k, pivot_key);
            case soStringCaseSensitive:
                return Bytes(k, pivot_key);
            case soNumeric: {
                const double v = NumericValue(k);
                return v < pivot_value ? -1 : (v > pivot_value ? 1 : 0);
            }
        }
        return 0;
    }
    // Sorts entries L to R, both included, with L not above R. The order it gives to equal keys
    // depends on the middle pivot, on scans that stop at equal keys and on swapping equal entries.
    // Changing one of these can keep the keys in order and still make the result differ from the
    // list's.
    void QuickSort(int32_t L, int32_t R) {
        int32_t I;
        do {
            I = L;
            int32_t J = R;
            // The pivot key is a copy because the swaps below may move the pivot entry to another
            // index. Reading the key again from the old index could then give a different one.
            const std::string p = Key(e[static_cast<size_t>((L + R) / 2)].text);
            const double pv = NumericValue(p);
            do {
                while (Compare(I, p, pv) < 0) ++I;
                while (Compare(J, p, pv) > 0) --J;
                if (I <= J) {
                    std::swap(e[static_cast<size_t>(I)], e[static_cast<size_t>(J)]);
                    ++I;
                    --J;
                }
            } while (I <= J);
            // Only the left part goes to a recursive call. The outer loop then takes the right
            // part by moving L up to I.
            if (L < J) QuickSort(L, J);
            L = I;
        } while (I < R);
    }
    // from must be the index of an existing entry, since QuickSort reads a pivot at once. Entries
    // before it are neither compared nor moved.
    void Sort(int32_t from) {
        const auto count = static_cast<int32_t>(e.size());
        QuickSort(from, count - 1);
        if (type != soNumeric) return;
        // The numeric sort has brought all keys of value 0 together, among them texts that are no
        // numbers. That run is sorted again as text: for -1, x, 0, abc, 9 it spans i = 1 to j = 3,
        // and the list ends as -1, 0, abc, x, 9.
        int32_t i = from;
        while (i < count && NumericValue(Key(e[static_cast<size_t>(i)].text)) != 0) ++i;
        if (i == count) return;
        int32_t j = i;
        while (j + 1 < count && NumericValue(Key(e[static_cast<size_t>(j) + 1].text)) == 0) ++j;
        if (j > i) {
            // Compare looks at type on each call, so switching it is enough to make the same
            // quicksort order the run by text. It has to be put back, because type is also the
            // setting of the whole list.
            type = soString;
            QuickSort(i, j);
            type = soNumeric;
        }
    }
};

// Texts built from pieces that tie under case folding, read as zero, as numbers or as nothing.
std::string RandomText(std::mt19937& rng) {
    static const std::vector<std::string> pieces = {
        "abc",
        "ABC",
        "Abc",
        "a",
        "Z",
        "z",
        "x",
        "10",
        "9",
        "2.5",
        "-1",
        "0",
        "-0",
        ".5",
        "1e3",
        " 5",
        "",
        "e",
        "-",
        W(u"абв"),
        W(u"АБВ"),
        W(u"ё"),
        W(u"Ё"),
        W(u"е"),
        W(u"я"),
        "\xff",
        "\x01",
        "_",
        " ",
        // Eight-byte boundaries and embedded NULs, for the byte-wise ranking.
        "abcdefgh",
        "abcdefghi",
        "ABCDEFGH",
        std::string(1, '\0'),
        std::string("a\0", 2),
    };
    std::string s;
    // Up to three pieces are joined, and none at all gives the empty text. Joining creates further
    // cases: "-" before "10" spells a negative number, and "10" before "abc" is a number with
    // letters behind it.
    for (int n = std::uniform_int_distribution<int>(0, 3)(rng); n > 0; --n)
        s += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(rng)];
    return s;
}

TEST_F(ListTest, SortAgreesEntryForEntryWithTheDirectAlgorithm) {
    std::mt19937 rng(20240601);
    for (const TMSortType type : {soString, soStringCaseSensitive, soNumeric}) {
        for (int round = 0; round < 300; ++round) {
            const int32_t count = std::uniform_int_distribution<int32_t>(2, 60)(rng);
            // Braced values are evaluated from left to right, so the position is drawn before the
            // length. Every third round uses kMaxKeyLen; the short lengths of the other rounds
            // produce many equal keys, where the order of ties matters.
            RefList ref{
                {},
                type,
                std::uniform_int_distribution<int32_t>(1, 4)(rng),
                round % 3 == 0 ? kMaxKeyLen : std::uniform_int_distribution<int32_t>(1, 5)(rng)};
            TmStrList list;
            list.SetKeyPos(ref.pos);
            list.SetKeyLen(ref.len);
            list.SetSortType(type);
            for (int32_t i = 0; i < count; ++i) {
                const std::string text = RandomText(rng);
                ref.e.push_back({text, Tag(i + 1)});
                list.PutObject(list.Add(text), Tag(i + 1));
            }
            // Every fourth round starts at a random index, possibly the last one, which leaves
            // nothing to sort. The other rounds sort the whole list.
            const int32_t from =
                round % 4 == 0 ? std::uniform_int_distribution<int32_t>(0, count - 1)(rng) : 0;
            list.SetSortFrom(from);
            ref.Sort(from);
            list.Sort();
            for (int32_t i = 0; i < count; ++i) {
                ASSERT_EQ(list.Get(i), ref.e[static_cast<size_t>(i)].text)
                    << "type " << int(type) << " round " << round << " entry " << i;
                // Equal texts can change places without a difference in the texts, so the tags are
                // what pins the order of ties.
                ASSERT_EQ(list.GetObject(i), ref.e[static_cast<size_t>(i)].tag)
                    << "type " << int(type) << " round " << round << " entry " << i;
            }
        }
    }
}

// Thousands of collated keys: sort keys around 16 bytes long, long shared prefixes whose texts
// differ only late or only in case, and texts whose sort keys run to hundreds of kilobytes.
TEST_F(ListTest, ManyAndLongCollatedKeysSortAsTheDirectAlgorithm) {
    std::mt19937 rng(20261224);
    const std::vector<std::string> letters = {W(u"а"), W(u"А"), W(u"б"), W(u"Б"), W(u"ё"),
                                              "a",     "B",     "-",     " ",     "1"};
    // The empty prefix lets keys differ early. The other two give many keys the same beginning, so
    // the difference lies behind it.
    const std::vector<std::string> prefixes = {"", W(u"Абонент "), "http://www.example.com/"};
    // Position 1 and length kMaxKeyLen are also the list's defaults, so only the sort type is set
    // on the list.
    RefList ref{{}, soString, 1, kMaxKeyLen};
    TmStrList list;
    list.SetSortType(soString);
    for (int32_t i = 0; i < 6000; ++i) {
        std::string text;
        // These two texts are 150001 bytes long and already differ in their first byte, x against
        // y. The other texts add at most 30 letters to a prefix.
        if (i == 0 || i == 3000) {
            text = std::string(150000, i == 0 ? 'x' : 'y') + W(u"Я");
        } else {
            text = prefixes[std::uniform_int_distribution<size_t>(0, prefixes.size() - 1)(rng)];
            for (int n = std::uniform_int_distribution<int>(0, 30)(rng); n > 0; --n)
                text += letters[std::uniform_int_distribution<size_t>(0, letters.size() - 1)(rng)];
        }
        ref.e.push_back({text, Tag(i + 1)});
        list.PutObject(list.Add(text), Tag(i + 1));
    }
    ref.Sort(0);
    list.Sort();
    for (int32_t i = 0; i < list.Count(); ++i) {
        ASSERT_EQ(list.Get(i), ref.e[static_cast<size_t>(i)].text) << "entry " << i;
        ASSERT_EQ(list.GetObject(i), ref.e[static_cast<size_t>(i)].tag) << "entry " << i;
    }
}

// --- Key orders -------------------------------------------------------------------------------

struct SortCase {
    // One sort with its settings. key_pos counts bytes from 1 and sort_from counts entries from 0;
    // want is the whole list, with the entries before sort_from included.
    const char* name;
    TMSortType type;
    int32_t key_pos;
    int32_t key_len;
    int32_t sort_from;
    std::vector<std::string> input;
    std::vector<std::string> want;

    friend void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }
};

class ListSortCases : public ListTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(ListSortCases, SortsByKey) {
    const SortCase& c = GetParam();
    TmStrList list;
    list.SetKeyPos(c.key_pos);
    list.SetKeyLen(c.key_len);
    list.SetSortType(c.type);
    list.SetSortFrom(c.sort_from);
    // The list is not in sorted mode, so the input order is kept and nothing is sorted before the
    // call to Sort.
    Fill(list, c.input);
    list.Sort();
    EXPECT_EQ(Texts(list), c.want);
}

// In ZeroRunInTextOrder 0, abc and x all count as 0, so they stand between -1 and 9 in text order.
// In ShortTextHasEmptyKeyOfValueZero the text ab ends before byte 3, so its empty key counts as 0
// and falls between -5 and 20. SortFromKeepsTheHead sorts entries 1 to 3 only, which leaves z in
// front. In InfinitiesAtTheEnds 1e400 is beyond the range of a double.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListSortCases,
    ::testing::Values(
        SortCase{"ZeroRunInTextOrder",
                 soNumeric,
                 1,
                 kMaxKeyLen,
                 0,
                 {"10", "9", "abc", "0", "x", "-1"},
                 {"-1", "0", "abc", "x", "9", "10"}},
        SortCase{"NumbersByValue", soNumeric, 1, kMaxKeyLen, 0, {"10", "2.5"}, {"2.5", "10"}},
        SortCase{"NumbersAsText", soString, 1, kMaxKeyLen, 0, {"2.5", "10"}, {"10", "2.5"}},
        SortCase{"CaseSensitiveIsByteOrder",
                 soStringCaseSensitive,
                 1,
                 kMaxKeyLen,
                 0,
                 {"a", "Z", "\xE0", "B"},
                 {"B", "Z", "a", "\xE0"}},
        SortCase{"StringIgnoresCase", soString, 1, kMaxKeyLen, 0, {"Z", "a", "B"}, {"a", "B", "Z"}},
        SortCase{"CyrillicByLocale",
                 soString,
                 1,
                 kMaxKeyLen,
                 0,
                 {W(u"Яма"), W(u"ёж"), W(u"Жук"), W(u"еда"), "zed"},
                 {W(u"еда"), W(u"ёж"), W(u"Жук"), W(u"Яма"), "zed"}},  // Cyrillic first
        SortCase{"CaseSensitivePrefixFirst",
                 soStringCaseSensitive,
                 1,
                 kMaxKeyLen,
                 0,
                 {"ab", "a", "", "abc"},
                 {"", "a", "ab", "abc"}},
        SortCase{"SubstringKey", soNumeric, 3, 2, 0, {"xx20yy", "aa10zz"}, {"aa10zz", "xx20yy"}},
        SortCase{"ShortTextHasEmptyKeyOfValueZero",
                 soNumeric,
                 3,
                 2,
                 0,
                 {"xx20yy", "ab", "aa-5zz"},
                 {"aa-5zz", "ab", "xx20yy"}},
        SortCase{"KeyLenCutsTheKey", soStringCaseSensitive, 1, 1, 0, {"bz", "ay"}, {"ay", "bz"}},
        SortCase{"SortFromKeepsTheHead",
                 soString,
                 1,
                 kMaxKeyLen,
                 1,
                 {"z", "c", "a", "b"},
                 {"z", "a", "b", "c"}},
        SortCase{
            "SortFromLastIsNoOp", soString, 1, kMaxKeyLen, 2, {"c", "b", "a"}, {"c", "b", "a"}},
        SortCase{"InfinitiesAtTheEnds",
                 soNumeric,
                 1,
                 kMaxKeyLen,
                 0,
                 {"1e400", "-1e400", "3"},
                 {"-1e400", "3", "1e400"}}),
    [](const ::testing::TestParamInfo<SortCase>& p) { return std::string(p.param.name); });

TEST_F(ListTest, EqualKeysFollowTheQuicksortNotInsertionOrder) {
    // Equal keys stop both scans: the second partition swaps b1 with b3.
    TmStrList list;
    // The keys are b, a, b, b. The first pass has a as pivot and swaps entries 0 and 1, giving a,
    // b1, b2, b3. The second covers entries 1 to 3 with b2 as pivot; both scans stop at once, b1
    // and b3 change places, and b2 is swapped with itself.
    Fill(list, {"b1", "a", "b2", "b3"});
    list.SetKeyLen(1);
    list.Sort();
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "b3", "b2", "b1"}));
    // Strictly ascending input is left exactly as it is.
    TmStrList asc;
    Fill(asc, {"a", "b", "c", "d", "e"});
    asc.Sort();
    EXPECT_EQ(Texts(asc), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

// --- Properties -------------------------------------------------------------------------------

TEST_F(ListTest, KeyPosAndKeyLenNeverGoBelowOne) {
    TmStrList list;
    EXPECT_EQ(list.KeyPos(), 1);
    EXPECT_EQ(list.KeyLen(), kMaxKeyLen);
    // Values that are too low are raised and not rejected, down to INT32_MIN.
    for (const int32_t v : {0, -1, INT32_MIN}) {
        list.SetKeyLen(v);
        list.SetKeyPos(v);
        EXPECT_EQ(list.KeyLen(), 1) << v;
        EXPECT_EQ(list.KeyPos(), 1) << v;
    }
}

// Adds one character before and one after each change, so nesting shows in the string. The
// handlers hold the recorder's address. In these tests the recorder is destroyed before its list,
// which works because destroying a list fires no handler.
struct Recorder {
    std::string events;
    void Attach(TmStrList& list) {
        list.SetOnChanging([this](TmStrList&) { events += '<'; });
        list.SetOnChange([this](TmStrList&) { events += '>'; });
    }
};

TEST_F(ListTest, KeySettersResortOnlyInSortedMode) {
    TmStrList list;
    Fill(list, {"10", "9", "2.5"});
    Recorder rec;
    rec.Attach(list);
    // Outside sorted mode a key setter only stores its value: no entry moves and nothing is
    // notified.
    list.SetSortType(soNumeric);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"10", "9", "2.5"}));
    EXPECT_EQ(rec.events, "");

    list.SetSorted(true);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"2.5", "9", "10"}));
    EXPECT_EQ(rec.events, "<>");
    // In sorted mode a changed setting sorts at once. By value 10 came last; as text it starts
    // with 1 and comes first.
    list.SetSortType(soString);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"10", "2.5", "9"}));
    list.SetSortType(soString);  // same value: nothing
    EXPECT_EQ(rec.events, "<><>");
    // 9 comes first because its key is now empty, then 2.5 with the key .5 and 10 with the key 0.
    list.SetKeyPos(2);  // keys "0", "", ".5"
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"9", "2.5", "10"}));
    EXPECT_EQ(rec.events, "<><><>");
    // 0 differs from the stored 1 before it is raised to 1, so it re-sorts once more.
    list.SetKeyPos(1);
    list.SetKeyPos(0);
    EXPECT_EQ(rec.events, "<><><><><>");
    EXPECT_EQ(list.KeyPos(), 1);
}

TEST_F(ListTest, SortedSetterSortsBeforeStoringAndSortSkipsSortedLists) {
    TmStrList list;
    Fill(list, {"b", "a"});
    // Starts as true, so the false checked below proves that the handler ran, and that it ran
    // before the Sorted flag was stored.
    bool sorted_seen = true;
    list.SetOnChanging([&](TmStrList& l) { sorted_seen = l.Sorted(); });
    list.SetSorted(true);
    EXPECT_FALSE(sorted_seen);
    EXPECT_TRUE(list.Sorted());
    // Insert uses the position it is given, even in sorted mode, so the list is out of order from
    // here on.
    list.Insert(0, "z");
    list.Sort();  // keep-sorted mode: not sorted again
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"z", "a", "b"}));
    // With sorted mode off, Sort works again and brings z to the end.
    list.SetSorted(false);
    list.Sort();
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "b", "z"}));
}

// --- Adding, finding, keep-sorted mode ---------------------------------------------------------

TEST_F(ListTest, SortedAddPlacesByFindAndHonoursDuplicates) {
    struct Case {
        TDuplicates dup;
        int32_t want_index;
        int32_t want_count;
    };
    // "B" equals the stored "b" at index 1 because case is ignored. dupIgnore returns that index
    // and adds nothing. dupAccept inserts at 1, and dupError is expected to do the same without
    // throwing.
    for (const Case c : {Case{dupIgnore, 1, 3}, Case{dupAccept, 1, 4}, Case{dupError, 1, 4}}) {
        TmStrList list;
        list.SetDuplicates(c.dup);
        list.SetSorted(true);
        Fill(list, {"c", "b", "a"});
        EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_EQ(list.Add("B"), c.want_index) << int(c.dup);
        EXPECT_EQ(list.Count(), c.want_count) << int(c.dup);
    }
}

TEST_F(ListTest, FindBisectsWholeTextsIgnoringTheKey) {
    struct Case {
        TDuplicates dup;
        const char* s;
        bool want_found;
        int32_t want_index;
    };
    // For six entries the first middle index is 2, which already holds a b. Only dupAccept goes on
    // from there to the first b at index 1. When nothing matches, the index is where the text
    // would have to go: 5 for bb, just before c, and 6 for d, which equals the count.
    const std::vector<std::string> texts = {"a", "b", "b", "b", "b", "c"};
    for (const Case c : {
             Case{dupIgnore, "B", true, 2},  // mid 2 is met first and ends the search
             Case{dupError, "b", true, 2},
             Case{dupAccept, "b", true, 1},  // the first of the equal ones
             Case{dupIgnore, "bb", false, 5},
             Case{dupIgnore, "0", false, 0},
             Case{dupAccept, "d", false, 6},
         }) {
        TmStrList list;
        Fill(list, texts);
        // Position 5 lies past the end of these one-letter texts. If Find used keys, they would
        // all be empty and each search would match.
        list.SetKeyPos(5);  // not used by Find
        list.SetSortType(soNumeric);
        list.SetDuplicates(c.dup);
        // No search can give -7, so the checks show that Find sets the index even when it finds
        // nothing.
        int32_t index = -7;
        EXPECT_EQ(list.Find(c.s, index), c.want_found) << c.s << " " << int(c.dup);
        EXPECT_EQ(index, c.want_index) << c.s << " " << int(c.dup);
    }
    TmStrList empty;
    int32_t index = -7;
    EXPECT_FALSE(empty.Find("x", index));
    EXPECT_EQ(index, 0);
}

TEST_F(ListTest, IndexOfScansOrBisects) {
    TmStrList list;
    // The scan ignores case and stops at the first match, so "b" finds "B" at 1 and not the exact
    // text at 2.
    Fill(list, {"x", "B", "b"});
    EXPECT_EQ(list.IndexOf("b"), 1);
    EXPECT_EQ(list.IndexOf("q"), -1);
    TmStrList sorted;
    sorted.SetSorted(true);
    // dupAccept keeps both b and B. They stand at 1 and 2 after a, and the search must give the
    // first of them.
    sorted.SetDuplicates(dupAccept);
    Fill(sorted, {"x", "b", "B", "a"});
    EXPECT_EQ(sorted.IndexOf("B"), 1);
    EXPECT_EQ(sorted.IndexOf("q"), -1);
}

TEST_F(ListTest, InsertInSortedModeDoesNotResort) {
    TmStrList list;
    list.SetSorted(true);
    Fill(list, {"a", "b"});
    list.Insert(0, "z");
    // Index 3 equals the count here, which Insert accepts as the place after the last entry. In
    // text order "0" would come first, but it stays at the end.
    list.Insert(3, "0");
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"z", "a", "b", "0"}));
    // Put replaces the text where it stands and does not move the entry to its sorted place.
    list.Put(1, "zz");
    EXPECT_EQ(list.Get(1), "zz");
}

// --- Storage --------------------------------------------------------------------------------

TEST_F(ListTest, CapacityGrowsByFourEightSixteen) {
    TmStrList list;
    std::vector<std::pair<int32_t, int32_t>> seen;
    for (int32_t n = 1; n <= 33; ++n) {
        list.Add(std::to_string(n));
        seen.emplace_back(n, list.Capacity());
    }
    // The pairs lie on both sides of each growth step. The capacity grows by 4 from 0 and from 4,
    // by 8 from 8, and by 16 from 16 and from 32, so the fifth entry leads to 8 and the
    // thirty-third to 48.
    for (const auto& [n, want] : std::vector<std::pair<int32_t, int32_t>>{
             {1, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 32}, {32, 32}, {33, 48}})
        EXPECT_EQ(seen[static_cast<size_t>(n) - 1].second, want) << n;

    // The 32 entries left would fit into 32 places, yet the capacity stays at 48. Only Clear
    // brings it back to 0.
    list.Delete(0);
    EXPECT_EQ(list.Capacity(), 48);  // never shrinks on Delete
    list.Clear();
    EXPECT_EQ(list.Capacity(), 0);
}

TEST_F(ListTest, AddMovedEndsLikeSingleAdds) {
    for (const int32_t n : {1, 4, 5, 9, 33, 1000}) {
        TmStrList one_by_one;
        TmStrList bulk;
        // Both lists start with one entry, so the bulk call meets a capacity of 4 that is partly
        // used. With n = 4 the count becomes 5 and both must reach 8; with n = 1000 the many small
        // steps of the single adds must end at the same capacity.
        bulk.Add("first");
        one_by_one.Add("first");
        std::vector<std::string> texts;
        for (int32_t i = 0; i < n; ++i) texts.push_back("t" + std::to_string(i));
        for (const std::string& s : texts) one_by_one.Add(s);
        Recorder rec;
        rec.Attach(bulk);
        // The texts are given away here, so one_by_one has to be filled before. One pair of events
        // is sent for the whole call, whatever n is.
        bulk.AddMoved(std::move(texts));
        EXPECT_EQ(rec.events, "<>");
        EXPECT_EQ(bulk.Capacity(), one_by_one.Capacity()) << n;
        EXPECT_EQ(Texts(bulk), Texts(one_by_one)) << n;
    }
}

// --- Notifications --------------------------------------------------------------------------

TEST_F(ListTest, EveryModificationIsBracketedByChangingAndChanged) {
    TmStrList list;
    Recorder rec;
    rec.Attach(list);
    struct Step {
        const char* name;
        std::function<void(TmStrList&)> run;
        const char* want;
    };
    // The steps share one list and must run in this order. Sort needs the two entries left by Add
    // and Insert, Delete brings them down to one, and UpdateBracket adds x. SortOfOneEntry sends
    // two pairs, for clearing a filled list and for Add, and none for the sort. Clear then has
    // that one entry to remove, while the last two steps find the list empty.
    const std::vector<Step> steps = {
        {"Add", [](TmStrList& l) { l.Add("b"); }, "<>"},
        {"Insert", [](TmStrList& l) { l.Insert(0, "a"); }, "<>"},
        {"Put", [](TmStrList& l) { l.Put(0, "c"); }, "<>"},
        {"PutObject", [](TmStrList& l) { l.PutObject(0, Tag(1)); }, "<>"},
        {"Exchange", [](TmStrList& l) { l.Exchange(0, 1); }, "<>"},
        {"Sort", [](TmStrList& l) { l.Sort(); }, "<>"},
        {"Delete", [](TmStrList& l) { l.Delete(0); }, "<>"},
        {"UpdateBracket",
         [](TmStrList& l) {
             // Only the outermost BeginUpdate and EndUpdate fire. The Add between them still sends
             // its own pair, so one pair ends up inside the other.
             l.BeginUpdate();
             l.BeginUpdate();
             l.Add("x");
             l.EndUpdate();
             l.EndUpdate();
         },
         "<<>>"},
        {"SortOfOneEntry", [](TmStrList& l) { l.Clear(), l.Add("a"), l.Sort(); }, "<><>"},
        {"Clear", [](TmStrList& l) { l.Clear(); }, "<>"},
        {"ClearEmpty", [](TmStrList& l) { l.Clear(); }, ""},
        {"SortEmpty", [](TmStrList& l) { l.Sort(); }, ""},
    };
    for (const Step& step : steps) {
        rec.events.clear();
        step.run(list);
        EXPECT_EQ(rec.events, step.want) << step.name;
    }
}

TEST_F(ListTest, AddStringsAddsThenTagsInOneBracket) {
    TmStrList source;
    // The source is left unsorted with b before a, and PutObject tags the entry at the index that
    // Add returns.
    source.PutObject(source.Add("b"), Tag(2));
    source.PutObject(source.Add("a"), Tag(1));
    TmStrList list;
    list.SetSorted(true);
    list.Add("A");
    Recorder rec;
    rec.Attach(list);
    list.AddStrings(source);
    // Bracket, then Add and PutObject for each; "a" meets "A" (dupIgnore): no insertion, but
    // its tag goes to "A".
    EXPECT_EQ(rec.events, "<<><><>>");
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"A", "b"}));
    EXPECT_EQ(list.GetObject(0), Tag(1));
    EXPECT_EQ(list.GetObject(1), Tag(2));

    // In sorted mode the list would drop its own texts as duplicates. With the mode off they are
    // appended behind the existing ones.
    list.SetSorted(false);
    list.AddStrings(list);  // its own entries, counted once
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"A", "b", "A", "b"}));
}

TEST_F(ListTest, DestructionFiresNothing) {
    int fired = 0;
    {
        TmStrList list;
        list.Add("a");
        // The handlers are attached after Add, so a count other than 0 could only come from the
        // list going out of scope.
        list.SetOnChange([&](TmStrList&) { ++fired; });
        list.SetOnChanging([&](TmStrList&) { ++fired; });
    }
    EXPECT_EQ(fired, 0);
}

// --- Errors ----------------------------------------------------------------------------------

TEST_F(ListTest, OutOfRangeIndexesThrowNamingIndexAndCount) {
    TmStrList list;
    Fill(list, {"a", "b", "c"});
    // Apart from the negative one these are the first bad indexes: 3 equals the count, and Insert
    // still accepts 3, so it is tried with 4.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"Get", [&] { list.Get(3); }},
        {"GetNegative", [&] { list.Get(-1); }},
        {"Put", [&] { list.Put(3, "x"); }},
        {"GetObject", [&] { list.GetObject(3); }},
        {"PutObject", [&] { list.PutObject(3, nullptr); }},
        {"Insert", [&] { list.Insert(4, "x"); }},
        {"Delete", [&] { list.Delete(3); }},
        {"Exchange", [&] { list.Exchange(0, 3); }},
    };
    for (const auto& [name, call] : calls) {
        try {
            call();
            // Records the failure without leaving the loop, so the remaining calls are still
            // tried.
            ADD_FAILURE() << name << " did not throw";
        } catch (const std::out_of_range& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("Count 3"), std::string::npos) << name << ": " << what;
            // Accepts the index of any of the calls, not just the current one. The number must
            // have a space on both sides, so one at the very end of the message does not count.
            EXPECT_TRUE(what.find(" 3 ") != std::string::npos ||
                        what.find(" 4 ") != std::string::npos ||
                        what.find(" -1 ") != std::string::npos)
                << name << ": " << what;
        }
    }
    // A failed call must change nothing. Exchange(0, 3), for example, has to reject its second
    // index before entry 0 is touched.
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ListTest, SortWithSortFromOutsideTheListThrowsBeforeNotifying) {
    // 3 equals the count and is already outside, because a sort has to start at an existing entry.
    for (const int32_t from : {-1, 3, 100}) {
        TmStrList list;
        Fill(list, {"c", "b", "a"});
        Recorder rec;
        rec.Attach(list);
        list.SetSortFrom(from);
        EXPECT_THROW(list.Sort(), std::out_of_range) << from;
        EXPECT_THROW(list.SetSorted(true), std::out_of_range) << from;
        // The empty string shows that the index is checked before the changing event, so no
        // handler hears of a sort that does not take place.
        EXPECT_EQ(rec.events, "") << from;
        EXPECT_EQ(Texts(list), (std::vector<std::string>{"c", "b", "a"}));
    }
    TmStrList one;  // no sort runs on fewer than two entries, so SortFrom is not looked at
    one.Add("a");
    one.SetSortFrom(5);
    EXPECT_NO_THROW(one.Sort());
}

}  // namespace
}  // namespace velmora
