// The collating sort of a large run keys its texts from byte tables instead of ICU sort keys
// when every byte of them has one primary weight (internal::SortBytes). Whichever way a run is
// keyed, its order must be the list's quicksort compared through CompareText, entry for entry,
// in locales that reorder scripts, contract letters, weigh accents backwards or ignore
// punctuation.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "grid/internal/collation.h"
#include "grid/mstrlist.h"
#include "grid/numeric.h"
#include "grid/text.h"

namespace velmora {
namespace {

// The list's quicksort on [l, r] of order, comparing key texts through the collator (or by
// their numeric values) at every step, as TmStrList::Sort is specified.
void OracleSort(std::vector<int32_t>& order, const std::vector<std::string>& keys, int32_t l,
                int32_t r, bool numeric) {
    int32_t i;
    do {
        i = l;
        int32_t j = r;
        const std::string pivot = keys[static_cast<size_t>(order[static_cast<size_t>(l + r) / 2])];
        auto cmp = [&](int32_t at) {
            const std::string& key = keys[static_cast<size_t>(order[static_cast<size_t>(at)])];
            if (!numeric) return CompareText(key, pivot);
            const double v = NumericValue(key);
            const double p = NumericValue(pivot);
            return v < p ? -1 : (v > p ? 1 : 0);
        };
        do {
            while (cmp(i) < 0) ++i;
            while (cmp(j) > 0) --j;
            if (i <= j) {
                std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (l < j) OracleSort(order, keys, l, j, numeric);
        l = i;
    } while (i < r);
}

// soString, or soNumeric with its zero run (the non-numbers among them) in text order.
std::vector<int32_t> OracleOrder(const std::vector<std::string>& texts, int32_t from, int32_t pos,
                                 int32_t len, bool numeric) {
    std::vector<std::string> keys;
    for (const std::string& t : texts)
        keys.push_back(static_cast<size_t>(pos) > t.size()
                           ? std::string()
                           : t.substr(static_cast<size_t>(pos) - 1, static_cast<size_t>(len)));
    std::vector<int32_t> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    const auto last = static_cast<int32_t>(texts.size()) - 1;
    OracleSort(order, keys, from, last, numeric);
    if (!numeric) return order;
    auto zero = [&](int32_t k) {
        return NumericValue(keys[static_cast<size_t>(order[static_cast<size_t>(k)])]) == 0.0;
    };
    int32_t i = from;
    while (i <= last && !zero(i)) ++i;
    int32_t j = i;
    while (j + 1 <= last && zero(j + 1)) ++j;
    if (i <= last && j > i) OracleSort(order, keys, i, j, false);
    return order;
}

// Texts that tie often: a few words of the alphabet, some after a long prefix that many share,
// some long enough for any packing.
std::vector<std::string> RandomTexts(std::mt19937& rng, const std::string& alphabet, size_t n) {
    auto below = [&](size_t k) { return std::uniform_int_distribution<size_t>(0, k - 1)(rng); };
    auto word = [&](size_t letters) {
        std::string w;
        for (; letters > 0; --letters) w += alphabet[below(alphabet.size())];
        return w;
    };
    std::vector<std::string> words;
    for (int w = 0; w < 12; ++w) words.push_back(word(1 + below(6)));
    const std::string prefixes[] = {word(23), word(41)};
    std::vector<std::string> texts;
    for (size_t i = 0; i < n; ++i) {
        std::string text = below(4) == 0 ? prefixes[below(2)] : std::string();
        const size_t pieces = below(10) == 0 ? 8 + below(40) : below(5);
        for (size_t k = 0; k < pieces; ++k) text += words[below(words.size())];
        texts.push_back(text);
    }
    return texts;
}

struct Alphabet {
    const char* name;
    const std::string* bytes;
};

class SortKeysTest : public ::testing::TestWithParam<const char*> {
protected:
    void TearDown() override { SetCollationLocale(""); }
};

TEST_P(SortKeysTest, EveryRunSortsAsTheCollatorOrdersIt) {
    SetCollationLocale(GetParam());
    const internal::SortBytes& bytes = internal::CurrentSortBytes();
    // The bytes the tables take; those with one primary weight (CollationEqual's classes),
    // which may mix in a byte the tables leave; and every byte, controls and all.
    std::string taking;
    std::string one_primary;
    std::string every;
    for (int b = 1; b < 256; ++b) {
        every += static_cast<char>(b);
        if (bytes.primary[static_cast<size_t>(b)] != 0) taking += static_cast<char>(b);
        if (CollationEqual::Classes().kind[static_cast<size_t>(b)] != CollationEqual::kUnsafe)
            one_primary += static_cast<char>(b);
    }
    std::mt19937 rng(20261226);
    for (const Alphabet alphabet :
         {Alphabet{"taking", &taking}, Alphabet{"one-primary", &one_primary},
          Alphabet{"every", &every}}) {
        if (alphabet.bytes->empty()) continue;
        for (int round = 0; round < 12; ++round) {
            const auto texts = RandomTexts(rng, *alphabet.bytes, 100 + 40 * round);
            const int32_t pos = round % 3 == 2 ? 2 : 1;
            const int32_t len = round % 4 == 3 ? 5 : kMaxKeyLen;
            const int32_t from = round % 2 == 1 ? 7 : 0;
            // soNumeric sorts its zero run, here most of the texts, as soString does.
            const bool numeric = round % 5 == 4;
            KeySorter sorter(numeric ? soNumeric : soString, pos, len);
            const std::span<const int32_t> got =
                sorter.Order(std::vector<std::string_view>(texts.begin(), texts.end()), from);
            const std::vector<int32_t> want = OracleOrder(texts, from, pos, len, numeric);
            ASSERT_EQ(std::vector<int32_t>(got.begin(), got.end()), want)
                << GetParam() << ", " << alphabet.name << " bytes, round " << round;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, SortKeysTest,
                         ::testing::Values("ru_RU", "", "uk_UA", "sr", "de", "da", "cs", "fr_CA",
                                           "th", "vi", "tr", "ja"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                             return std::string(*p.param == '\0' ? "root" : p.param);
                         });

// The list's quicksort on [l, r] of order comparing key texts by cmp at every step.
template <class Cmp>
void OracleSortBy(std::vector<int32_t>& order, const std::vector<std::string>& keys, int32_t l,
                  int32_t r, const Cmp& cmp) {
    int32_t i;
    do {
        i = l;
        int32_t j = r;
        const std::string pivot = keys[static_cast<size_t>(order[static_cast<size_t>(l + r) / 2])];
        const auto at = [&](int32_t k) -> const std::string& {
            return keys[static_cast<size_t>(order[static_cast<size_t>(k)])];
        };
        do {
            while (cmp(at(i), pivot) < 0) ++i;
            while (cmp(at(j), pivot) > 0) --j;
            if (i <= j) {
                std::swap(order[static_cast<size_t>(i)], order[static_cast<size_t>(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (l < j) OracleSortBy(order, keys, l, j, cmp);
        l = i;
    } while (i < r);
}

// Cells as users' tables hold them, in Windows-1251: Russian words with and without ё in any
// case, web addresses with their ":/.?=&", numbers such as "-6E+23", Latin words, and many
// repeats, some long and sharing long beginnings.
std::vector<std::string> TableTexts(std::mt19937& rng, size_t n) {
    auto below = [&](size_t k) { return std::uniform_int_distribution<size_t>(0, k - 1)(rng); };
    const std::vector<std::string> words = {
        "\xE0\xE1\xEE\xED\xE5\xED\xF2",  // абонент
        "\xC0\xC1\xCE\xCD\xC5\xCD\xD2",  // АБОНЕНТ
        "\xB8\xEB\xEA\xE0",              // ёлка
        "\xE5\xEB\xEA\xE0",              // елка
        "\xA8\xEB\xEA\xE0",              // Ёлка
        "\xF1\xF7\xB8\xF2",              // счёт
        "\xF1\xF7\xE5\xF2",              // счет
        "\xE2\xF1\xB8",                  // всё
        "\xE2\xF1\xE5",                  // все
        "\xEF\xEB\xE0\xF2\xB8\xE6",      // платёж
        "\xFA",                          // ъ
        "SMS",
        "sms",
        "gateway",
        "Beta",
        "x",
        "-6E+23",
        "6E+23",
        "-0.5",
        "1e-7",
        "0",
        "42",
        "http://",
        "https://www.",
        "mts.ru",
        "megafon.ru",
        "/sms/send.php",
        "?lang=ru",
        "&to=",
        "=",
        ":",
        "/",
        ".",
        "?",
        "&",
        " ",
    };
    std::vector<std::string> pool;
    for (int p = 0; p < 40; ++p) {
        std::string text;
        for (size_t k = 1 + below(10); k > 0; --k) text += words[below(words.size())];
        pool.push_back(text);
    }
    std::vector<std::string> texts;
    for (size_t i = 0; i < n; ++i) {
        std::string text = below(3) == 0 ? pool[below(pool.size())] : std::string();
        for (size_t k = below(4); k > 0; --k) text += words[below(words.size())];
        if (below(8) == 0) text += std::to_string(below(1000));
        texts.push_back(text);
    }
    return texts;
}

// Every key type on such cells, in runs long enough for the keys of large sorts, ties and
// repeats among them: the order is the list's quicksort through the collator (soString, and
// soNumeric's zero run), the bytes (soStringCaseSensitive) or the values, entry for entry.
TEST(SortKeys, UsersTableTextsSortAsTheListsQuicksort) {
    SetCollationLocale("ru_RU");
    std::mt19937 rng(20270102);
    for (int round = 0; round < 12; ++round) {
        const auto texts = TableTexts(rng, 200 + 500 * static_cast<size_t>(round));
        const int32_t pos = round % 3 == 2 ? 3 : 1;
        const int32_t len = round % 4 == 3 ? 9 : kMaxKeyLen;
        const int32_t from = round % 2 == 1 ? 5 : 0;
        std::vector<std::string> keys;
        for (const std::string& t : texts)
            keys.push_back(static_cast<size_t>(pos) > t.size()
                               ? std::string()
                               : t.substr(static_cast<size_t>(pos) - 1, static_cast<size_t>(len)));
        for (const TMSortType type : {soString, soStringCaseSensitive, soNumeric}) {
            std::vector<int32_t> want;
            if (type == soStringCaseSensitive) {
                want.resize(texts.size());
                std::iota(want.begin(), want.end(), 0);
                OracleSortBy(want, keys, from, static_cast<int32_t>(texts.size()) - 1,
                             [](const std::string& a, const std::string& b) {
                                 const int c = a.compare(b);
                                 return (c > 0) - (c < 0);
                             });
            } else {
                want = OracleOrder(texts, from, pos, len, type == soNumeric);
            }
            KeySorter sorter(type, pos, len);
            const std::span<const int32_t> got =
                sorter.Order(std::vector<std::string_view>(texts.begin(), texts.end()), from);
            ASSERT_EQ(std::vector<int32_t>(got.begin(), got.end()), want)
                << "type " << type << ", round " << round;
        }
    }
    SetCollationLocale("");
}

// Numeric keys at the edges of a double: both zeros (one value, in the zero run with the texts
// that are no number), infinities, the least subnormals and numbers that round to the same
// value, in a run long enough for the large sort's keys.
TEST(SortKeys, NumericEdgesSortAsTheListsQuicksort) {
    SetCollationLocale("ru_RU");
    const std::vector<std::string> values = {"0",
                                             "-0",
                                             "0.0",
                                             "-0e5",
                                             "1e400",
                                             "-1e400",
                                             "1e-400",
                                             "-1e-400",
                                             "5e-324",
                                             "-5e-324",
                                             "1.7976931348623157e308",
                                             "-1.7976931348623157e308",
                                             "1",
                                             "1.0",
                                             "0.1e1",
                                             "-1",
                                             "x",
                                             "",
                                             "\xE0\xE1\xE2",
                                             "2e",
                                             "-6E+23",
                                             "6E+23",
                                             "0.30000000000000004",
                                             "0.3"};
    std::mt19937 rng(20270102);
    for (const size_t n : {size_t{100}, size_t{3000}}) {
        std::vector<std::string> texts;
        for (size_t i = 0; i < n; ++i)
            texts.push_back(
                values[std::uniform_int_distribution<size_t>(0, values.size() - 1)(rng)]);
        KeySorter sorter(soNumeric, 1, kMaxKeyLen);
        const std::span<const int32_t> got =
            sorter.Order(std::vector<std::string_view>(texts.begin(), texts.end()), 0);
        ASSERT_EQ(std::vector<int32_t>(got.begin(), got.end()),
                  OracleOrder(texts, 0, 1, kMaxKeyLen, true))
            << n << " texts";
    }
    SetCollationLocale("");
}

// soNumeric's zero run, when it is large and at most half the sort, reads its texts in the
// order of their indexes rather than its own: the order stays the list's quicksort's.
TEST(SortKeys, LargeZeroRunSortsAsTheListsQuicksort) {
    SetCollationLocale("ru_RU");
    std::mt19937 rng(20270103);
    auto texts = TableTexts(rng, 100000);
    for (auto& t : texts) t = t.substr(0, 12);  // short keys keep the oracle quick
    for (size_t i = 0; i < 110000; ++i)
        texts.push_back(std::to_string(std::uniform_int_distribution<int>(1, 5000)(rng)));
    std::shuffle(texts.begin(), texts.end(), rng);
    KeySorter sorter(soNumeric, 1, kMaxKeyLen);
    const std::span<const int32_t> got =
        sorter.Order(std::vector<std::string_view>(texts.begin(), texts.end()), 3);
    ASSERT_EQ(std::vector<int32_t>(got.begin(), got.end()),
              OracleOrder(texts, 3, 1, kMaxKeyLen, true));
    SetCollationLocale("");
}

// The program's tables are Russian and Latin text: under ru_RU every letter, digit, space and
// common punctuation mark of Windows-1251 takes part, ё and Ё among them (one primary weight
// with a mark), so their large sorts are keyed from the tables.
TEST(SortBytes, TakeTheProgramsTextUnderRussian) {
    SetCollationLocale("ru_RU");
    const internal::SortBytes& bytes = internal::CurrentSortBytes();
    const std::string_view text =
        "AZaz09 .,-:/?&=_()\xC0\xC1\xDF\xE0\xE1\xFF\xA8\xB8\xB2\xB3\xAA\xBA\xAF\xBF\xA1\xA2";
    for (const char ch : text)
        EXPECT_NE(bytes.primary[static_cast<uint8_t>(ch)], 0) << static_cast<int>(ch & 0xFF);
    EXPECT_EQ(bytes.primary[0xB8], bytes.primary[0xE5]) << "yo has the primary weight of ye";
    EXPECT_GT(bytes.secondary[0xB8], bytes.secondary[0xE5]);
    EXPECT_EQ(bytes.secondary[0xC0], bytes.secondary[0xE0]) << "case is no mark";
    EXPECT_EQ(bytes.primary[0], 0) << "NUL is ignorable";
    SetCollationLocale("");
}

}  // namespace
}  // namespace velmora
