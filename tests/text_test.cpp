#include "grid/text.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace velmora {
namespace {

// Windows-1251 bytes of a UTF-16 literal, so that the cases below stay readable.
std::string W(std::u16string_view text) { return Utf16ToCp1251(text); }

int Sign(int v) { return (v > 0) - (v < 0); }

std::string AllBytes() {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    return all;
}

// --- Code page conversion -----------------------------------------------------------------

TEST(Cp1251Conversion, EveryByteRoundTripsThroughDistinctUnits) {
    const std::string all = AllBytes();
    const std::u16string wide = Cp1251ToUtf16(all);
    ASSERT_EQ(wide.size(), 256u);
    EXPECT_EQ(Utf16ToCp1251(wide), all);
    EXPECT_EQ(std::u16string(1, Cp1251CharToUtf16(0x98)), u"\u0098");
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(Cp1251CharToUtf16(static_cast<unsigned char>(b)), wide[b]) << b;
    }
}

TEST(Cp1251Conversion, AgreesWithIcuConverterOnEveryAssignedByte) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* conv = ucnv_open("windows-1251", &status);
    ASSERT_TRUE(U_SUCCESS(status));
    for (int b = 0; b < 256; ++b) {
        if (b == 0x98) continue;  // unassigned in the code page
        const char byte = static_cast<char>(b);
        UChar out[4];
        status = U_ZERO_ERROR;
        const int32_t n = ucnv_toUChars(conv, out, 4, &byte, 1, &status);
        ASSERT_TRUE(U_SUCCESS(status)) << b;
        ASSERT_EQ(n, 1) << b;
        EXPECT_EQ(static_cast<int>(Cp1251CharToUtf16(static_cast<unsigned char>(b))),
                  static_cast<int>(out[0]))
            << "byte " << b;
    }
    ucnv_close(conv);
}

TEST(Cp1251Conversion, UnmappableCharactersBecomeOneQuestionMark) {
    struct Case {
        std::u16string in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {u"\u4E2D", "?"},                        // CJK
        {u"\u00E9", "?"},                        // Latin-1 letter missing from the code page
        {u"a\U0001F600b", "a?b"},                // surrogate pair: one character
        {u"\U0001F600\U0001F600", "??"},         // two pairs
        {std::u16string(1, 0xD800), "?"},        // lone high surrogate
        {std::u16string(1, 0xDC00), "?"},        // lone low surrogate
        {std::u16string{0xD800, u'x'}, "?x"},    // high surrogate not followed by a low one
        {std::u16string{0xDC00, 0xD800}, "??"},  // reversed pair
        {u"\u0401\u0451\u2116", "\xA8\xB8\xB9"},
        {u"\u001A", "\x1A"},  // the control character itself is in the code page
    };
    for (const auto& c : cases) {
        const std::string got = Utf16ToCp1251(c.in);
        EXPECT_EQ(got, c.out);
        if (c.in != u"\u001A") {
            EXPECT_EQ(got.find('\x1A'), std::string::npos);
        }
    }
}

TEST(AsciiUpper, FoldsOnlyLatinLetters) {
    std::string text = "abzAZ09@[`{" + W(u"абвЁё");
    AsciiUpperInPlace(text);
    EXPECT_EQ(text, "ABZAZ09@[`{" + W(u"абвЁё"));
}

// --- Collation locale ---------------------------------------------------------------------

TEST(CollationLocaleFromEnvironment, FollowsPosixPrecedence) {
    struct Case {
        const char* lc_all;
        const char* lc_collate;
        const char* lang;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {nullptr, nullptr, nullptr, ""},
        {"", "", "", ""},
        {"ru_RU.UTF-8", "de_DE.UTF-8", "en_US.UTF-8", "ru_RU"},
        {"", "de_DE.UTF-8", "en_US.UTF-8", "de_DE"},
        {nullptr, nullptr, "en_US.UTF-8", "en_US"},
        {nullptr, "", "uk_UA", "uk_UA"},
        {"C", "ru_RU.UTF-8", nullptr, ""},  // LC_ALL wins even when it is C
        {"C.UTF-8", nullptr, nullptr, ""},
        {"C.utf8", nullptr, nullptr, ""},
        {"POSIX", nullptr, nullptr, ""},
        {nullptr, "POSIX", "ru_RU.UTF-8", ""},
        {"sr_RS.UTF-8@latin", nullptr, nullptr, "sr_RS"},
        {"de_DE@euro", nullptr, nullptr, "de_DE"},
        {"ru_RU.CP1251", nullptr, nullptr, "ru_RU"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CollationLocaleFromEnvironment(c.lc_all, c.lc_collate, c.lang), c.expected)
            << (c.lc_all ? c.lc_all : "null") << " / " << (c.lc_collate ? c.lc_collate : "null")
            << " / " << (c.lang ? c.lang : "null");
    }
}

TEST(SetCollationLocale, ReportsTheLocaleInUse) {
    SetCollationLocale("ru_RU");
    EXPECT_EQ(CollationLocale(), "ru_RU");
    SetCollationLocale("");
    EXPECT_EQ(CollationLocale(), "");
}

// --- Comparison -----------------------------------------------------------------------------

struct CompareCase {
    const char* locale;
    std::u16string a;
    std::u16string b;
    int sign;
};

TEST(CompareText, IgnoresCaseAndOrdersByLocale) {
    const std::vector<CompareCase> cases = {
        // Case is ignored for Latin and Cyrillic in every locale.
        {"", u"abc", u"ABC", 0},
        {"en_US", u"abc", u"ABC", 0},
        {"ru_RU", u"abc", u"AbC", 0},
        {"", u"яблоко", u"ЯБЛОКО", 0},
        {"en_US", u"Яблоко", u"яблоКО", 0},
        {"ru_RU", u"яблоко", u"ЯБЛОКО", 0},
        {"ru_RU", u"ёлка", u"ЁЛКА", 0},
        // Case is no primary difference: a before B although 'B' < 'a' in bytes.
        {"", u"a", u"B", -1},
        {"en_US", u"b", u"A", 1},
        // Russian alphabet order, which the code page's byte order breaks at Ё/ё.
        {"ru_RU", u"а", u"б", -1},
        {"ru_RU", u"я", u"Ю", 1},
        {"ru_RU", u"ёж", u"жук", -1},
        {"ru_RU", u"Ёж", u"ель", -1},  // ё sorts with е at the primary level
        // ё differs from е only at the secondary level, which the strength keeps.
        {"ru_RU", u"ёлка", u"елка", 1},
        {"ru_RU", u"Ёлка", u"елка", 1},
        {"", u"ёлка", u"елка", 1},
        // Russian puts Cyrillic before Latin; root puts Latin first.
        {"ru_RU", u"z", u"а", 1},
        {"", u"z", u"а", -1},
        // Accents are a secondary difference and count (й is и with a breve in root).
        {"", u"и", u"й", -1},
        {"", u"", u"a", -1},
        // ICU treats control characters as ignorable.
        {"", u"a\u0001b", u"ab", 0},
        {"ru_RU", u"\u0098", u"", 0},
    };
    for (const auto& c : cases) {
        SetCollationLocale(c.locale);
        const std::string a = Utf16ToCp1251(c.a);
        const std::string b = Utf16ToCp1251(c.b);
        EXPECT_EQ(Sign(CompareText(a, b)), c.sign)
            << "locale '" << c.locale << "' case " << (&c - cases.data());
        EXPECT_EQ(Sign(CompareText(b, a)), -c.sign) << "locale '" << c.locale << "'";
    }
    SetCollationLocale("");
}

TEST(CompareText, IdenticalBytesAreEqual) {
    SetCollationLocale("ru_RU");
    const std::string all = AllBytes();
    EXPECT_EQ(CompareText(all, all), 0);
    EXPECT_EQ(CompareText(std::string(1000, 'x'), std::string(1000, 'X')), 0);  // heap buffer
    EXPECT_LT(CompareText(std::string(1000, 'x'), std::string(1001, 'X')), 0);
    SetCollationLocale("");
}

// --- Sort keys -------------------------------------------------------------------------------

TEST(SortKey, ByteOrderAgreesWithCompareText) {
    std::mt19937 rng(20240611);
    // Bytes drawn mostly from letters so that equal and near-equal texts occur often.
    const std::string alphabet = "aAbBeE \x01" + W(u"аАеЕёЁжЖяЯ") + "\x98\xA0\xFF";
    auto random_text = [&] {
        std::string s(rng() % 6, '\0');
        for (char& c : s) {
            c = (rng() % 4 == 0) ? static_cast<char>(rng() % 256)
                                 : alphabet[rng() % alphabet.size()];
        }
        return s;
    };
    for (const char* locale : {"", "ru_RU", "en_US"}) {
        SetCollationLocale(locale);
        int equal = 0;
        for (int i = 0; i < 20000; ++i) {
            const std::string a = random_text();
            const std::string b = random_text();
            const std::string ka = SortKey(a);
            const std::string kb = SortKey(b);
            const int by_key = Sign(ka.compare(kb));
            ASSERT_EQ(by_key, Sign(CompareText(a, b)))
                << "locale '" << locale << "' texts of " << a.size() << " and " << b.size();
            ASSERT_EQ(ka.find('\0'), std::string::npos);
            equal += by_key == 0;
        }
        EXPECT_GT(equal, 100) << "the draw should produce collator-equal pairs";
    }
    SetCollationLocale("");
}

// --- Equality fast path ----------------------------------------------------------------------

// The byte classes are probed from the collator; these checks compare every verdict the bytes
// give with the collator itself, over all single characters and all pairs.
struct Collation {
    const char* name;
    const char* locale;    // used when rules is empty
    std::u16string rules;  // tailoring on top of root
};

void PrintTo(const Collation& c, std::ostream* os) { *os << c.name; }

class CollationEqualExhaustive : public ::testing::TestWithParam<Collation> {
protected:
    void SetUp() override {
        if (GetParam().rules.empty()) {
            SetCollationLocale(GetParam().locale);
        } else {
            SetCollationRules(GetParam().rules);
        }
    }
    void TearDown() override { SetCollationLocale(""); }

    // Checks the verdict for text against target; counts the decided ones.
    void Check(const CollationEqual& eq, const std::string& target, const std::string& text) {
        const int verdict = eq.Verdict(text);
        if (verdict < 0) return;
        ++decided_;
        const bool equal = CompareText(text, target) == 0;
        if (verdict != (equal ? 1 : 0)) {
            ADD_FAILURE() << GetParam().name << ": target " << Hex(target) << " text " << Hex(text)
                          << ": verdict " << verdict << ", collator "
                          << (equal ? "equal" : "unequal");
            ++failures_;
        }
    }
    static std::string Hex(const std::string& s) {
        std::string out;
        for (unsigned char c : s) {
            static const char* digits = "0123456789ABCDEF";
            out += digits[c >> 4];
            out += digits[c & 15];
            out += ' ';
        }
        return "[" + out + "]";
    }

    int64_t decided_ = 0;
    int failures_ = 0;
};

TEST_P(CollationEqualExhaustive, SingleCharactersAgainstSinglesAndPairs) {
    for (int a = 0; a < 256 && failures_ < 20; ++a) {
        const std::string target(1, static_cast<char>(a));
        const CollationEqual eq(target);
        std::string text(1, '\0');
        for (int b = 0; b < 256; ++b) {
            text[0] = static_cast<char>(b);
            Check(eq, target, text);
        }
        text.resize(2);
        for (int b = 0; b < 65536; ++b) {
            text[0] = static_cast<char>(b >> 8);
            text[1] = static_cast<char>(b & 255);
            Check(eq, target, text);
        }
    }
    if (GetParam().rules.empty()) {
        EXPECT_GT(decided_, 256 * 65536 / 2) << "most verdicts should not need the collator";
    }
}

TEST_P(CollationEqualExhaustive, PairsAgainstTheirClassVariants) {
    const auto& classes = CollationEqual::Classes();
    // Bytes grouped by primary class: the texts that could be equal to a pair are made of them.
    std::vector<std::vector<char>> same_primary(256);
    for (int b = 0; b < 256; ++b) same_primary[classes.primary[b]].push_back(static_cast<char>(b));
    std::mt19937 rng(7);
    std::string target(2, '\0');
    std::string text(2, '\0');
    for (int t = 0; t < 65536 && failures_ < 20; ++t) {
        target[0] = static_cast<char>(t >> 8);
        target[1] = static_cast<char>(t & 255);
        const CollationEqual eq(target);
        for (char x : same_primary[classes.primary[static_cast<uint8_t>(target[0])]]) {
            for (char y : same_primary[classes.primary[static_cast<uint8_t>(target[1])]]) {
                text[0] = x;
                text[1] = y;
                Check(eq, target, text);
            }
        }
        for (int i = 0; i < 4; ++i) {
            text[0] = static_cast<char>(rng());
            text[1] = static_cast<char>(rng());
            Check(eq, target, text);
        }
    }
}

// Longer texts over an alphabet that holds what the tailorings below act on.
TEST_P(CollationEqualExhaustive, TriplesOverAnAlphabet) {
    const std::string alphabet = "abchlxzAH .\x01\xB7\xB9No" + W(u"еЕёж");
    std::vector<std::string> texts = {""};
    for (size_t from = 0; texts.size() < 1 + alphabet.size() * (1 + alphabet.size()) * 2;) {
        const size_t to = texts.size();
        for (size_t i = from; i < to; ++i)
            for (char ch : alphabet) texts.push_back(texts[i] + ch);
        from = to;
        if (texts.back().size() == 3) break;
    }
    const size_t short_ones = 1 + alphabet.size() + alphabet.size() * alphabet.size();
    for (size_t t = 0; t < short_ones && failures_ < 20; ++t) {
        const CollationEqual eq(texts[t]);
        for (const std::string& text : texts) Check(eq, texts[t], text);
    }
}

const Collation kCollations[] = {
    {"root", "", u""},
    {"ru_RU", "ru_RU", u""},
    {"cs", "cs", u""},  // the contraction ch
    {"da", "da", u""},  // the contraction aa
    {"contraction_equal_to_a_letter", "", u"&z = ab"},
    {"long_contraction", "", u"&z = abc &x = hl."},
    {"letter_expanding_to_two", "", u"&ab = x"},
    {"prefix_context", "", u"&z = a|b"},
    {"shifted_punctuation", "", u"[alternate shifted]"},
    {"numeric", "", u"[numericOrdering on]"},
};

INSTANTIATE_TEST_SUITE_P(Collations, CollationEqualExhaustive, ::testing::ValuesIn(kCollations),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(CollationEqual, ClassesFollowTheLocale) {
    struct Case {
        const char* locale;
        std::u16string chars;
        CollationEqual::ByteKind kind;
    };
    const std::vector<Case> cases = {
        {"",
         u"aZ09 .,/:-"
         u"жЖяЯ",
         CollationEqual::kSimple},
        {"ru_RU",
         u"aZlL"
         u"жЖяЯйЙ",
         CollationEqual::kSimple},
        {"ru_RU", u"ёЁїЇ", CollationEqual::kOnePrimary},            // a letter and a diacritic
        {"ru_RU", u"\u0001\u00AD\u0098", CollationEqual::kUnsafe},  // ignorable
        {"ru_RU", u"\u2116\u2122\u2026", CollationEqual::kUnsafe},  // No, TM, ... expand
        {"", u"\u00B7", CollationEqual::kUnsafe},                   // ends the contraction l·
        {"cs", u"hH", CollationEqual::kUnsafe},                     // ends the contraction ch
        {"cs", u"cC", CollationEqual::kSimple},
    };
    for (const auto& c : cases) {
        SetCollationLocale(c.locale);
        const auto& classes = CollationEqual::Classes();
        for (char16_t ch : c.chars) {
            const auto b = static_cast<uint8_t>(Utf16ToCp1251(std::u16string(1, ch))[0]);
            EXPECT_EQ(static_cast<int>(classes.kind[b]), static_cast<int>(c.kind))
                << "locale '" << c.locale << "' char U+" << std::hex << static_cast<int>(ch);
        }
    }
    SetCollationLocale("");
}

TEST(CollationEqual, DecidesTypicalTextsAndDefersTheRest) {
    SetCollationLocale("ru_RU");
    struct Case {
        std::u16string target;
        std::u16string text;
        int verdict;
    };
    const std::vector<Case> cases = {
        {u"Москва", u"МОСКВА", 1},
        {u"Москва", u"Москвы", 0},
        {u"Москва", u"Моск", 0},
        {u"ёлка", u"ЁЛКА", -1},  // ё expands: the collator decides
        {u"ёлка", u"палка", 0},  // but a primary difference is plain
        {u"ab", u"a\u0001b", -1},
        {u"No", u"\u2116", -1},
        {u"a b", u"a\u00A0b", 1},  // no-break space weighs as a space
        {u"", u"", 1},
        {u"", u"x", 0},
    };
    for (const auto& c : cases) {
        const CollationEqual eq(W(c.target));
        EXPECT_EQ(eq.Verdict(W(c.text)), c.verdict) << "case " << (&c - cases.data());
        EXPECT_EQ(eq(W(c.text)), CompareText(W(c.text), W(c.target)) == 0);
    }
    SetCollationLocale("");
}

}  // namespace
}  // namespace velmora
