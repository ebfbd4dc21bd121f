/*
 * Follows a phone number from typed text into a web page's field and back: parsing yields one
 * E.164 string, the field formatter turns that string into text the field can hold, and the
 * read-back compares what the field ended up with against the same string. E.164 is the link
 * between these stages, so the field tests start from fixed E.164 constants and do not depend on
 * the parser. The behaviour is mainly held in tables run by parameterized tests, so a new rule
 * usually means a new row. Table text is UTF-8 and is converted to UTF-16 at the call.
 */
#include "contacts/phonenumber.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "contacts/fieldnumber.h"
#include "contacts/unicode.h"

namespace velmora {
namespace {

// gtest puts the returned text at the end of the test's name, as in
// Taken/PhoneParse.GivesTheForms/EightAndTen. Row names must therefore be unique within a table
// and hold just letters, digits and underscores. Works for a row type that has a name member.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& i) {
    return i.param.name;
}

// --- Parsing: what is taken, and in which form ----------------------------------------------

struct ParseCase {
    const char* name;
    const char* typed;  // UTF-8
    // Plus sign, country code and national digits with nothing between them; the other expected
    // forms belong to this same number.
    const char* e164;
    // Grouping depends on the country, not just on the code: a Russian +7 number is written 916
    // 123-45-67, a Kazakh one 701 123 4567.
    const char* international;
    // What is left after the country code: +380501234567 gives 501234567, nine digits, so the
    // length is not fixed at ten.
    const char* national;

    // gtest finds this friend by argument-dependent lookup. Without it a failing row would be
    // printed as the raw bytes of the struct, which are mere pointers.
    friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }
};

class PhoneParse : public ::testing::TestWithParam<ParseCase> {};

// Each row is checked through the parsed object and then through the functions that take a bare
// E.164 string, so the two ways to a form cannot drift apart.
TEST_P(PhoneParse, GivesTheForms) {
    const ParseCase& c = GetParam();
    const PhoneNumber n = PhoneNumber::Parse(Utf8ToUtf16(c.typed));
    // ASSERT and not EXPECT: a refused number has no forms, so the checks below would add noise to
    // the message printed here.
    ASSERT_TRUE(n.Valid()) << Utf16ToUtf8(n.Message());
    EXPECT_EQ(n.E164(), c.e164);
    EXPECT_EQ(n.International(), c.international);
    EXPECT_EQ(n.NationalDigits(), c.national);
    // Digits() is E.164 without its plus: +79161234567 gives 79161234567, country code included,
    // unlike NationalDigits().
    EXPECT_EQ(n.Digits(), std::string(c.e164).substr(1));
    EXPECT_TRUE(Utf16ToUtf8(n.Message()).empty());
    EXPECT_TRUE(PhoneNumber::LooksLikeE164(n.E164()));
    // The free function sees the E.164 text alone, so it has to find the country code again and
    // still reach the same grouping.
    EXPECT_EQ(FormatInternational(n.E164()), c.international);
}

// Without a plus the number is taken as Russian: 8 (916) 123-45-67 has eleven digits, the leading
// 8 gives way to +7 and ten remain, while ten bare digits get +7 in front. Blanks around the
// number, a tel: scheme, an extension and full-width digits leave no trace in any form.
INSTANTIATE_TEST_SUITE_P(
    Taken, PhoneParse,
    ::testing::Values(
        ParseCase{"EightAndTen", "8 (916) 123-45-67", "+79161234567", "+7 916 123-45-67",
                  "9161234567"},
        ParseCase{"PlusSeven", "+7 916 123-45-67", "+79161234567", "+7 916 123-45-67",
                  "9161234567"},
        ParseCase{"TenDigitsAlone", "9161234567", "+79161234567", "+7 916 123-45-67", "9161234567"},
        ParseCase{"BlanksAround", "  +79161234567\t", "+79161234567", "+7 916 123-45-67",
                  "9161234567"},
        ParseCase{"TelUri", "tel:+7-916-123-45-67", "+79161234567", "+7 916 123-45-67",
                  "9161234567"},
        ParseCase{"MoscowLandline", "8 495 123-45-67", "+74951234567", "+7 495 123-45-67",
                  "4951234567"},
        ParseCase{"TollFree", "8-800-555-35-35", "+78005553535", "+7 800 555-35-35", "8005553535"},
        ParseCase{"Kazakhstan", "+7 701 123 4567", "+77011234567", "+7 701 123 4567", "7011234567"},
        ParseCase{"UnitedKingdom", "+44 20 7946 0958", "+442079460958", "+44 20 7946 0958",
                  "2079460958"},
        ParseCase{"Ukraine", "+380 50 123 4567", "+380501234567", "+380 50 123 4567", "501234567"},
        ParseCase{"ExtensionDropped", "+7 495 123-45-67 доб. 12", "+74951234567",
                  "+7 495 123-45-67", "4951234567"},
        ParseCase{"FullWidthDigits", "+７ ９１６ １２３ ４５ ６７", "+79161234567",
                  "+7 916 123-45-67", "9161234567"}),
    CaseName<ParseCase>);

// --- Refusals: each says why, in Russian ----------------------------------------------------

struct RefusalCase {
    const char* name;
    // Quoted back inside most of the messages, so a change here needs the same change in message.
    const char* typed;
    // Checked apart from the message, since code that branches on the reason uses this value and
    // not the Russian text.
    PhoneNumber::Problem problem;
    const char* message;

    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class PhoneRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(PhoneRefusal, SaysWhy) {
    const RefusalCase& c = GetParam();
    const PhoneNumber n = PhoneNumber::Parse(Utf8ToUtf16(c.typed));
    EXPECT_FALSE(n.Valid());
    EXPECT_EQ(n.problem(), c.problem);
    EXPECT_EQ(Utf16ToUtf8(n.Message()), c.message);
    // A refusal leaves E.164 empty even where a country code was recognised, as with +7 916 123 45
    // 6.
    EXPECT_EQ(n.E164(), "");
}

// Blanks alone count as empty, not as a bad number. A bare 900 is judged as a +7 number, as the
// parse table does with other input without a plus. One digit too many has two outcomes: eleven
// digits after +7 give kInvalidLength, eleven after +44 give kTooLong. The 45-character paste is
// quoted as its first 39 characters and an ellipsis.
INSTANTIATE_TEST_SUITE_P(
    Refused, PhoneRefusal,
    ::testing::Values(
        RefusalCase{"Empty", "   ", PhoneNumber::kEmpty, "Номер не указан."},
        RefusalCase{"Word", "мама", PhoneNumber::kNotANumber, "«мама» — не номер телефона."},
        RefusalCase{"UnknownCountry", "+999 123 45 67", PhoneNumber::kInvalidCountryCode,
                    "У номера «+999 123 45 67» неизвестный код страны."},
        RefusalCase{"OneDigitShort", "+7 916 123 45 6", PhoneNumber::kTooShort,
                    "Номер «+7 916 123 45 6» слишком короткий для номеров с кодом +7 (Россия)."},
        RefusalCase{"ShortServiceNumber", "900", PhoneNumber::kTooShort,
                    "Номер «900» слишком короткий для номеров с кодом +7 (Россия)."},
        RefusalCase{"OneDigitLong", "+7 916 123 45 67 8", PhoneNumber::kInvalidLength,
                    "В номере «+7 916 123 45 67 8» неверное число цифр для номеров с кодом +7 "
                    "(Россия)."},
        RefusalCase{"LongerThanAny", "+44 20 7946 09581", PhoneNumber::kTooLong,
                    "Номер «+44 20 7946 09581» слишком длинный для номеров с кодом +44 "
                    "(Великобритания)."},
        RefusalCase{"NoSuchPrefix", "+7 123 456-78-90", PhoneNumber::kNotValid,
                    "Номер «+7 123 456-78-90» не существует: номера с кодом +7 (Россия) так не "
                    "начинаются."},
        RefusalCase{"LongPasteIsCut", "позвоните мне завтра утром после десяти часов",
                    PhoneNumber::kNotANumber,
                    "«позвоните мне завтра утром после десяти…» — не номер телефона."}),
    CaseName<RefusalCase>);

// A check of shape, not of existence: a plus, then up to 15 digits, the first not zero, and no
// blanks. +123456789012345 passes although no parser has confirmed it as a number.
TEST(PhoneNumber, LooksLikeE164IsOnlyTheForm) {
    EXPECT_TRUE(PhoneNumber::LooksLikeE164("+79161234567"));
    EXPECT_TRUE(PhoneNumber::LooksLikeE164("+123456789012345"));    // 15 digits
    EXPECT_FALSE(PhoneNumber::LooksLikeE164("+1234567890123456"));  // 16
    EXPECT_FALSE(PhoneNumber::LooksLikeE164("79161234567"));
    EXPECT_FALSE(PhoneNumber::LooksLikeE164("+0916"));
    EXPECT_FALSE(PhoneNumber::LooksLikeE164("+7 916"));
    EXPECT_FALSE(PhoneNumber::LooksLikeE164("+"));
}

// --- The text a page's phone field gets ----------------------------------------------------

struct FieldCase {
    const char* name;
    // The field's length limit in characters; the rows with -1 set no limit.
    int max_length;
    const char* value;
    const char* placeholder;
    const char* e164;
    const char* text;     // nullptr: refused
    // Left nullptr in rows that expect text; the test reads it just in the branch for refusals, so
    // the null pointer is never compared.
    const char* refusal;  // when refused

    friend void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }
};

class FieldFormat : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldFormat, GivesTheTextForTheField) {
    const FieldCase& c = GetParam();
    // The braces fill the field's description in the order limit, current value, placeholder; the
    // contact's E.164 number is a separate argument.
    const FieldNumber got =
        NumberForField({c.max_length, Utf8ToUtf16(c.value), Utf8ToUtf16(c.placeholder)}, c.e164);
    if (c.text != nullptr) {
        EXPECT_TRUE(got.Ok()) << Utf16ToUtf8(got.refusal);
        EXPECT_EQ(got.text, c.text);
    } else {
        EXPECT_FALSE(got.Ok());
        // A refusal must carry no text, so a caller that overlooks Ok() has nothing wrong to
        // insert.
        EXPECT_EQ(got.text, "");
        EXPECT_EQ(Utf16ToUtf8(got.refusal), c.refusal);
    }
}

// The lengths matter to the limits below. With the plus, kRu and kUs take 12 characters, kUk and
// kUa 13; without it, 11 and 12. So in a field of 11 kUs still fits as bare digits, and kUa does
// not.
constexpr const char* kRu = "+79161234567";
constexpr const char* kUk = "+442079460958";
constexpr const char* kUs = "+12125550100";
constexpr const char* kUa = "+380501234567";

// The value is weighed first, then the limit, then the placeholder. A value of 8 with limit 11
// gets ten digits, since 1 + 10 fills the field; an empty value with limit 11 gets 89161234567,
// whatever the placeholder shows. A +7 or 8 counts as a mask when blanks, brackets or dashes shape
// what follows, or when it stands alone; an unbroken number or letters after it do not make one.
INSTANTIATE_TEST_SUITE_P(
    Table, FieldFormat,
    ::testing::Values(
        FieldCase{"PlainField", -1, "", "", kRu, "+79161234567", nullptr},
        FieldCase{"PlainFieldForeign", -1, "", "", kUk, "+442079460958", nullptr},
        FieldCase{"MaxLength10", 10, "", "", kRu, "9161234567", nullptr},
        FieldCase{"MaxLength11", 11, "", "", kRu, "89161234567", nullptr},
        FieldCase{"MaxLength11Foreign", 11, "", "", kUs, "12125550100", nullptr},
        FieldCase{"MaxLength12", 12, "", "", kRu, "+79161234567", nullptr},
        FieldCase{"MaskInValue", 18, "+7 (___) ___-__-__", "", kRu, "9161234567", nullptr},
        FieldCase{"MaskOfEight", -1, "8 (___) ___-__-__", "", kRu, "9161234567", nullptr},
        FieldCase{"PrefixOnly", 12, "+7", "", kRu, "9161234567", nullptr},
        FieldCase{"EightInValueWinsOverMaxLength", 11, "8", "", kRu, "9161234567", nullptr},
        FieldCase{"MaskWithBlanksBefore", -1, "  +7 (", "", kRu, "9161234567", nullptr},
        FieldCase{"TypedNumberIsNoMask", -1, "89031112233", "", kRu, "+79161234567", nullptr},
        FieldCase{"PlaceholderPlusSeven", -1, "", "+7 (999) 123-45-67", kRu, "9161234567", nullptr},
        FieldCase{"PlaceholderEight", -1, "", "8 900 000-00-00", kRu, "9161234567", nullptr},
        FieldCase{"MaxLength11BeforePlaceholder", 11, "", "8XXXXXXXXXX", kRu, "89161234567",
                  nullptr},
        FieldCase{"PlaceholderSaysNothing", -1, "", "Номер получателя", kRu, "+79161234567",
                  nullptr},
        FieldCase{"ForeignInPlusSevenMask", 18, "+7 (___) ___-__-__", "", kUk, nullptr,
                  "Поле ждёт номер с кодом +7 (десять цифр после него), а у контакта номер "
                  "+44 20 7946 0958: в этом поле он стал бы другим номером."},
        FieldCase{"ForeignInMaxLength10", 10, "", "", kUk, nullptr,
                  "Поле ждёт номер с кодом +7 (десять цифр после него), а у контакта номер "
                  "+44 20 7946 0958: в этом поле он стал бы другим номером."},
        FieldCase{"ForeignUnderPlaceholder", -1, "", "+7 ___", kUs, nullptr,
                  "Поле ждёт номер с кодом +7 (десять цифр после него), а у контакта номер "
                  "+1 212-555-0100: в этом поле он стал бы другим номером."},
        FieldCase{"ForeignTooLongFor11", 11, "", "", kUa, nullptr,
                  "Номер +380 50 123 4567 не помещается в поле: в нём не больше 11 знаков."},
        FieldCase{"TooShortField", 8, "", "", kRu, nullptr,
                  "Номер +7 916 123-45-67 не помещается в поле: в нём не больше 8 знаков."},
        // A mask that holds a number already is the mask all the same: a foreign number over
        // it would read as another +7 number.
        FieldCase{"NumberInMask", -1, "+7 (903) 111-22-33", "", kRu, "9161234567", nullptr},
        FieldCase{"HalfFilledMask", 18, "8 (903) 1__-__-__", "", kRu, "9161234567", nullptr},
        FieldCase{"ForeignOverNumberInMask", -1, "+7 (916) 123-45-67", "", kUa, nullptr,
                  "Поле ждёт номер с кодом +7 (десять цифр после него), а у контакта номер "
                  "+380 50 123 4567: в этом поле он стал бы другим номером."},
        FieldCase{"ForeignOverDashedNumber", 16, "+7 916 123-45-67", "", kUk, nullptr,
                  "Поле ждёт номер с кодом +7 (десять цифр после него), а у контакта номер "
                  "+44 20 7946 0958: в этом поле он стал бы другим номером."},
        FieldCase{"ForeignOverPlainNumber", -1, "+79161234567", "", kUk, "+442079460958", nullptr},
        FieldCase{"LettersAreNoMask", -1, "+7 позвонить", "", kUk, "+442079460958", nullptr}),
    CaseName<FieldCase>);

// The text goes after the mask's own prefix, which stays in the field; anything else replaces
// the field's whole value.
TEST(FieldFormat, SaysWhereTheTextGoes) {
    // Fixes the contact's number to kRu, so each line below varies the field alone.
    const auto prefix = [](int max_length, const char* value, const char* placeholder) {
        return Utf16ToUtf8(
            NumberForField({max_length, Utf8ToUtf16(value), Utf8ToUtf16(placeholder)}, kRu)
                .after_prefix);
    };
    EXPECT_EQ(prefix(18, "+7 (___) ___-__-__", ""), "+7");
    EXPECT_EQ(prefix(-1, "8 (___) ___-__-__", ""), "8");
    EXPECT_EQ(prefix(-1, "  +7 (", ""), "+7");
    // A limit of ten also yields ten digits, but no prefix stands in the field, so they replace
    // the whole value. The same holds for the placeholder below, which is not part of the value.
    EXPECT_EQ(prefix(10, "", ""), "");
    EXPECT_EQ(prefix(-1, "", "+7 (999) 123-45-67"), "");
    EXPECT_EQ(prefix(-1, "89031112233", ""), "");
    // Called directly because the lambda is tied to kRu. A foreign number is refused in this mask,
    // and a refusal names no prefix.
    EXPECT_EQ(Utf16ToUtf8(NumberForField({18, u"+7 (___)", u""}, kUk).after_prefix), "");
    EXPECT_EQ(prefix(-1, "+7 (903) 111-22-33", ""), "+7");
}

// What the field holds once the number is in: another spelling of the number passes, any
// other number is refused.
TEST(FieldFormat, ReadsTheNumberBack) {
    // An empty result means the field holds the contact's number; otherwise the result is the
    // message for the user.
    const auto check = [](const char* value, const char* e164) {
        return Utf16ToUtf8(CheckFieldNumber(Utf8ToUtf16(value), e164));
    };
    for (const char* same : {"+7 (916) 123-45-67", "+79161234567", "89161234567", "9161234567",
                             "8 916 123 45 67", " +7-916-123-45-67 "}) {
        EXPECT_EQ(check(same, kRu), "") << same;
    }
    EXPECT_EQ(check("+442079460958", kUk), "");
    // The bare digits the formatter gives a field of 11 must pass here too, or a good insertion
    // would be undone.
    EXPECT_EQ(check("12125550100", kUs), "");
    // What a +7 mask makes of the British number: of the digits 442079460958 it keeps the first
    // ten, 4420794609, and drops 58. The result looks like a whole number, so the comparison has
    // to be with the contact's number and not with a valid form.
    EXPECT_EQ(check("+7 (442) 079-46-09", kUk),
              "Страница изменила номер: в поле стало «+7 (442) 079-46-09», а у контакта номер "
              "+44 20 7946 0958. Вставка отменена.");
    // Nine digits after +7, one lost at the end.
    EXPECT_NE(check("+7 (916) 123-45-6", kRu), "");
    EXPECT_NE(check("916123456", kRu), "");
    // Ten bare digits pass for kRu above but not for kUs, since without a country code they read
    // as a +7 number.
    EXPECT_NE(check("2125550100", kUs), "");
    EXPECT_NE(check("", kRu), "");
    // The first number is the right one, yet a second one behind it makes the field's content
    // wrong.
    EXPECT_NE(check("+7 (916) 123-45-67 +7 (903) 111-22-33", kRu), "");
}

}  // namespace
}  // namespace velmora
