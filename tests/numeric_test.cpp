/*
 * Checks NumericValue, which reads a double from the start of a text. One parameterised test is
 * fed by several tables of text and expected value, each a separate instantiation with its own
 * prefix, and CaseName turns a case's text into its test name, so a text must not repeat within a
 * table. The plain tests after the tables cover what a table cannot show: the sign of a zero, very
 * long inputs, agreement with strtod on generated texts, and independence from the process locale.
 */
#include "grid/numeric.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace velmora {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct ValueCase {
    std::string text;
    double want;

    // gtest finds this by argument-dependent lookup. Without it a failing case would be printed as
    // the raw bytes of the struct, which hold pointers and differ from run to run.
    friend void PrintTo(const ValueCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};

// A case's name is its text, with each character a name may not hold spelled out:
//   "-1.5E+3" -> "Minus1Point5EPlus3", "\xA05" -> "XA05", "" -> "Empty"
std::string CaseName(const ::testing::TestParamInfo<ValueCase>& info) {
    static const std::map<char, std::string> kWords = {
        {'-', "Minus"}, {'+', "Plus"}, {'.', "Point"}, {',', "Comma"},
        {' ', "Space"}, {'\t', "Tab"}, {'\n', "Lf"},   {'%', "Percent"}};
    const std::string& text = info.param.text;
    if (text.empty()) return "Empty";
    std::string name;
    for (const char ch : text) {
        // Plain ASCII ranges, since std::isalnum follows the locale and is undefined for a
        // negative char.
        const bool alnum =
            (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
        if (alnum) {
            name += ch;
        } else if (const auto word = kWords.find(ch); word != kWords.end()) {
            name += word->second;
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            // Where char is signed, '\xA0' is -96 and shifting it would give a negative index. As
            // an unsigned byte it gives 10 and 0, so the name gets "XA0".
            const auto byte = static_cast<unsigned char>(ch);
            name += {'X', kHex[byte >> 4], kHex[byte & 15]};
        }
    }
    return name;
}

class NumericValueCases : public ::testing::TestWithParam<ValueCase> {};

TEST_P(NumericValueCases, ReadsTheLeadingNumber) {
    const ValueCase& c = GetParam();
    // The comparison is exact, so a result one unit off in the last place fails. It also takes
    // -0.0 as equal to 0.0, so the tables say nothing about the sign of a zero.
    EXPECT_EQ(NumericValue(c.text), c.want) << '"' << c.text << '"';
}

// Leading spaces are skipped, and a point needs a digit on at least one side: "5." and ".5" are
// numbers, "." and "-." give 0.
INSTANTIATE_TEST_SUITE_P(WholeText, NumericValueCases,
                         ::testing::Values(ValueCase{"-7", -7}, ValueCase{"+7", 7},
                                           ValueCase{"   42", 42}, ValueCase{"3.25", 3.25},
                                           ValueCase{".5", 0.5}, ValueCase{"5.", 5},
                                           ValueCase{".", 0}, ValueCase{"-.", 0},
                                           ValueCase{"007", 7}, ValueCase{"1e3", 1000},
                                           ValueCase{"1E+3", 1000}, ValueCase{"25e-1", 2.5},
                                           ValueCase{".5e1", 5}, ValueCase{"5.e1", 50},
                                           ValueCase{"-0", 0}, ValueCase{"  -1.5E-2", -0.015}),
                         CaseName);

// Reading stops at the first character that cannot continue the number: "1e5e3" is 1e5 and "0x1F"
// is 0, where strtod would read hexadecimal 31.
INSTANTIATE_TEST_SUITE_P(LeadingPart, NumericValueCases,
                         ::testing::Values(ValueCase{"12abc", 12}, ValueCase{"1,5", 1},
                                           ValueCase{"1e3x", 1000}, ValueCase{"5 ", 5},
                                           ValueCase{"1 000", 1}, ValueCase{"1.5.3", 1.5},
                                           ValueCase{"1e5e3", 100000}, ValueCase{"0x1F", 0},
                                           ValueCase{"-3-", -3}, ValueCase{"2.5%", 2.5}),
                         CaseName);

// Tab, line feed and the byte A0 are not skipped as a space is. That byte is a literal of its own
// because a hex escape takes every hex digit after it, so "\xA05" would be one oversized escape.
INSTANTIATE_TEST_SUITE_P(NoNumber, NumericValueCases,
                         ::testing::Values(ValueCase{"", 0}, ValueCase{"abc", 0}, ValueCase{"-", 0},
                                           ValueCase{"+", 0}, ValueCase{"   ", 0},
                                           ValueCase{"\t5", 0}, ValueCase{"\n5", 0},
                                           ValueCase{" - 5", 0}, ValueCase{"--5", 0},
                                           ValueCase{"+-5", 0}, ValueCase{"inf", 0},
                                           ValueCase{"nan", 0}, ValueCase{"e5", 0},
                                           ValueCase{"E", 0},
                                           ValueCase{"\xA0"
                                                     "5",
                                                     0}),
                         CaseName);

// The number before a dangling exponent letter, with its point and sign.
INSTANTIATE_TEST_SUITE_P(DanglingExponent, NumericValueCases,
                         ::testing::Values(ValueCase{"2e", 2}, ValueCase{"1.5e", 1.5},
                                           ValueCase{"-3E+x", -3}, ValueCase{"1e+", 1},
                                           ValueCase{"1e-", 1}, ValueCase{"7ex", 7},
                                           ValueCase{"-.5E-", -0.5}, ValueCase{"4e 1", 4}),
                         CaseName);

// The smallest double is about 4.94e-324 and half of it about 2.47e-324, so 2e-324 rounds to 0 and
// 3e-324 rounds up. Exponents too long for a 64-bit integer must not wrap, and zero digits stay
// zero under any exponent.
INSTANTIATE_TEST_SUITE_P(
    Range, NumericValueCases,
    ::testing::Values(ValueCase{"1e400", kInf}, ValueCase{"-1e400", -kInf}, ValueCase{"1e-400", 0},
                      ValueCase{"1.8e308", kInf},
                      ValueCase{"1.7976931348623157e308", 1.7976931348623157e308},
                      ValueCase{"4.9406564584124654e-324", 4.9406564584124654e-324},
                      ValueCase{"2e-324", 0}, ValueCase{"3e-324", 4.9406564584124654e-324},
                      ValueCase{"1e99999999999999999999999999", kInf},
                      ValueCase{"-1e-99999999999999999999999999", 0},
                      ValueCase{"0e99999999999999999999999999", 0},
                      ValueCase{"0.0000000000000000000000000000001e99999", kInf},
                      ValueCase{"100000000000000000000000000000e-99999", 0}),
    CaseName);

// Halfway and near-halfway inputs that a digit-by-digit reader gets wrong.
INSTANTIATE_TEST_SUITE_P(
    CorrectRounding, NumericValueCases,
    ::testing::Values(ValueCase{"0.1", 0.1}, ValueCase{"1e23", 1e23},
                      ValueCase{"9007199254740993", 9007199254740992.0},
                      ValueCase{"9007199254740995", 9007199254740996.0},
                      ValueCase{"2.2250738585072011e-308", 2.2250738585072011e-308},
                      ValueCase{"0.1000000000000000055511151231257827021181583404541015625", 0.1},
                      ValueCase{"7.038531e-26", 7.038531e-26},
                      // 1 + 2^-53 is halfway between two doubles: ties go to the even one, 1.
                      ValueCase{"1.00000000000000011102230246251565404236316680908203125", 1.0},
                      ValueCase{"1.000000000000000111022302462515654042363166809082031251",
                                1.0000000000000002},
                      ValueCase{"1.00000000000000011102230246251565404236316680908203124", 1.0}),
    CaseName);

TEST(NumericValue, SignOfZeroFollowsTheSign) {
    EXPECT_TRUE(std::signbit(NumericValue("-0")));
    EXPECT_FALSE(std::signbit(NumericValue("0")));
    EXPECT_FALSE(std::signbit(NumericValue("abc")));
}

TEST(NumericValue, HugeDigitCountsStayExact) {
    // A million digits of 1 after "0." times 10^-999990 is 1.11...e-999991: zero. With the
    // exponent moved up it is 0.111... exactly.
    const std::string ones(1000000, '1');
    // The 17 ones of the literal already pick the double nearest to the million ones.
    EXPECT_EQ(NumericValue("0." + ones), 0.11111111111111111);
    EXPECT_EQ(NumericValue("0." + ones + "e-999990"), 0);
    EXPECT_EQ(NumericValue(ones), kInf);
    // The million ones alone are about 1.11e999999, which is infinity; the exponent brings them
    // back to 1.11e9. Overflow can therefore be judged only after digits and exponent are
    // combined.
    EXPECT_EQ(NumericValue(ones + "e-999990"), 1.1111111111111111e9);
    EXPECT_EQ(NumericValue("1" + std::string(400, '0') + "e-400"), 1);
    EXPECT_EQ(NumericValue("0." + std::string(400, '0') + "1e401"), 1);
    EXPECT_EQ(NumericValue(std::string(100000, ' ') + "-2"), -2);
    // No digit follows the first 'e', so the whole run is a dangling exponent and the value is 5.
    EXPECT_EQ(NumericValue("5" + std::string(100000, 'e')), 5);
}

// The C library's reader rounds correctly too; under the C locale it takes the same texts.
TEST(NumericValue, AgreesWithTheCLibraryOnRandomNumbers) {
    // The fixed seed repeats the same texts on every run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 rng(7);
    auto digits = [&](int max) {
        std::string s;
        for (int n = std::uniform_int_distribution<int>(0, max)(rng); n > 0; --n)
            s += static_cast<char>('0' + std::uniform_int_distribution<int>(0, 9)(rng));
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        std::string text = digits(25);
        if (i % 2 == 0) text += "." + digits(25);
        // Both digit runs may be empty, leaving "" or "."; these become "1" and ".1", so every
        // text holds a number.
        if (text.find_first_of("0123456789") == std::string::npos) text += "1";
        // With up to 25 digits on either side, exponents up to 340 reach past both ends of the
        // double range.
        if (i % 3 != 0) {
            text += (i % 5 == 0 ? "e-" : "e");
            text += std::to_string(std::uniform_int_distribution<int>(0, 340)(rng));
        }
        const double want = std::strtod(text.c_str(), nullptr);
        // ASSERT stops at the first mismatch instead of printing up to 20000 of them.
        ASSERT_EQ(NumericValue(text), want) << text;
        ASSERT_EQ(NumericValue("-" + text), -want) << text;
    }
}

// The point is the separator whatever the process locale says.
TEST(NumericValue, IgnoresTheProcessLocale) {
    const char* chosen = nullptr;
    for (const char* name : {"ru_RU.UTF-8", "ru_RU.utf8", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            chosen = name;
            break;
        }
    }
    if (chosen == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed";
    EXPECT_EQ(NumericValue("1.5"), 1.5);
    EXPECT_EQ(NumericValue("1,5"), 1);
    // The locale belongs to the whole process and strtod follows it, so it is put back for tests
    // that run later. The checks above are EXPECT, not ASSERT, so this line is reached even when
    // they fail.
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace
}  // namespace velmora
