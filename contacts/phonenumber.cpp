/*
 * Turns typed text into an E.164 number or into a reason for refusing it. Parse puts the text
 * through three gates in turn, libphonenumber's parse, its length check and its numbering plan
 * check, and the first to fail sets problem_ and returns. The E.164 and national strings are
 * filled only after the last gate, so a refused number holds neither, while the typed text is kept
 * from the start for Message() to quote. Digits() and International() are worked out from the
 * E.164 string at each call.
 */
#include "contacts/phonenumber.h"

#include <phonenumbers/phonenumberutil.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "contacts/unicode.h"

namespace velmora {

namespace {

namespace pn = i18n::phonenumbers;

const pn::PhoneNumberUtil& Util() { return *pn::PhoneNumberUtil::GetInstance(); }

// The typed text as a message quotes it: without the blanks around it, and cut after 40
// characters so that a pasted paragraph does not fill the box.
std::u16string Quoted(std::u16string_view typed) {
    constexpr size_t kMax = 40;
    std::u16string text(TrimBlanks(typed));
    if (text.size() > kMax) {
        size_t cut = kMax;
        // text is longer than kMax here, so text[40] exists. When it is a low surrogate, its other
        // half is at 39: the cut moves to 39 and the whole character goes.
        if (text[cut] >= 0xDC00 && text[cut] <= 0xDFFF) --cut;  // keep a surrogate pair whole
        text.resize(cut);
        // Trimmed again because the cut can fall just after a blank, which would then stand before
        // the ellipsis.
        text = std::u16string(TrimBlanks(text)) + u"…";
    }
    return u"«" + text + u"»";
}

// "+7 (Россия)", "+44 (Великобритания)", "+800 (весь мир)".
std::u16string CodeAndCountry(int code) {
    std::string region;
    // A code that several countries share gives its main region: 7 gives RU, so a number from
    // Kazakhstan is described as Russia's too.
    Util().GetRegionCodeForCountryCode(code, &region);
    icu::UnicodeString name;
    icu::Locale("", region.c_str()).getDisplayCountry(icu::Locale("ru"), name);
    const std::string digits = std::to_string(code);
    return u"+" + std::u16string(digits.begin(), digits.end()) + u" (" +
           std::u16string(name.getBuffer(), static_cast<size_t>(name.length())) + u")";
}

}  // namespace

PhoneNumber PhoneNumber::Parse(std::u16string_view text, std::string_view region) {
    PhoneNumber number;
    number.typed_ = std::u16string(text);
    const std::u16string_view trimmed = TrimBlanks(text);
    // problem_ starts as kEmpty, so blank text needs no assignment before this return.
    if (trimmed.empty()) return number;  // kEmpty

    const pn::PhoneNumberUtil& util = Util();
    pn::PhoneNumber parsed;
    // region counts only for text without a leading "+": "+44 20 7946 0958" reads the same
    // whatever region is passed.
    switch (util.Parse(Utf16ToUtf8(trimmed), std::string(region), &parsed)) {
        case pn::PhoneNumberUtil::NO_PARSING_ERROR:
            break;
        case pn::PhoneNumberUtil::INVALID_COUNTRY_CODE_ERROR:
            number.problem_ = kInvalidCountryCode;
            return number;
        case pn::PhoneNumberUtil::TOO_SHORT_AFTER_IDD:
        case pn::PhoneNumberUtil::TOO_SHORT_NSN:
            number.problem_ = kTooShort;
            number.country_code_ = parsed.country_code();
            return number;
        case pn::PhoneNumberUtil::TOO_LONG_NSN:
            number.problem_ = kTooLong;
            number.country_code_ = parsed.country_code();
            return number;
        case pn::PhoneNumberUtil::NOT_A_NUMBER:
        default:
            number.problem_ = kNotANumber;
            return number;
    }
    // Stored before the length and plan checks because Message() names the country code when one
    // of them refuses the number for its length or its plan.
    number.country_code_ = parsed.country_code();
    switch (util.IsPossibleNumberWithReason(parsed)) {
        case pn::PhoneNumberUtil::IS_POSSIBLE:
            break;
        case pn::PhoneNumberUtil::IS_POSSIBLE_LOCAL_ONLY:  // a local number without its area
        case pn::PhoneNumberUtil::TOO_SHORT:
            number.problem_ = kTooShort;
            return number;
        case pn::PhoneNumberUtil::INVALID_COUNTRY_CODE:
            number.problem_ = kInvalidCountryCode;
            return number;
        case pn::PhoneNumberUtil::INVALID_LENGTH:
            number.problem_ = kInvalidLength;
            return number;
        case pn::PhoneNumberUtil::TOO_LONG:
        default:
            number.problem_ = kTooLong;
            return number;
    }
    // A possible length is not enough: ten digits after +7 pass the length check whatever they
    // begin with, and only this test compares them with the ranges in use.
    if (!util.IsValidNumber(parsed)) {
        number.problem_ = kNotValid;
        return number;
    }
    parsed.clear_extension();
    util.Format(parsed, pn::PhoneNumberUtil::E164, &number.e164_);
    util.GetNationalSignificantNumber(parsed, &number.national_);
    number.problem_ = kNone;
    return number;
}

bool PhoneNumber::LooksLikeE164(std::string_view text) {
    // The size test comes first, so text[0] and text[1] exist. "+7" is too short and "+0123"
    // starts with 0; "+712" passes.
    if (text.size() < 3 || text.size() > 16 || text[0] != '+' || text[1] == '0') return false;
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

std::u16string PhoneNumber::Message() const {
    const std::u16string quoted = Quoted(typed_);
    switch (problem_) {
        case kNone:
            return {};
        case kEmpty:
            return u"Номер не указан.";
        case kNotANumber:
            return quoted + u" — не номер телефона.";
        case kInvalidCountryCode:
            return u"У номера " + quoted + u" неизвестный код страны.";
        case kTooShort:
            return u"Номер " + quoted + u" слишком короткий для номеров с кодом " +
                   CodeAndCountry(country_code_) + u".";
        case kTooLong:
            return u"Номер " + quoted + u" слишком длинный для номеров с кодом " +
                   CodeAndCountry(country_code_) + u".";
        case kInvalidLength:
            return u"В номере " + quoted + u" неверное число цифр для номеров с кодом " +
                   CodeAndCountry(country_code_) + u".";
        case kNotValid:
            return u"Номер " + quoted + u" не существует: номера с кодом " +
                   CodeAndCountry(country_code_) + u" так не начинаются.";
    }
    return {};
}

// substr(1) would throw on an empty string, which is what a refused number has in e164_.
std::string PhoneNumber::Digits() const { return e164_.empty() ? std::string() : e164_.substr(1); }

// For a refused number the empty e164_ does not parse and comes back empty.
std::string PhoneNumber::International() const { return FormatInternational(e164_); }

std::string FormatInternational(std::string_view e164) {
    const pn::PhoneNumberUtil& util = Util();
    pn::PhoneNumber parsed;
    // "ZZ" is libphonenumber's unknown region, so the text must carry its own "+" and country
    // code: "89161234567" fails here and is returned unchanged.
    if (util.Parse(std::string(e164), "ZZ", &parsed) != pn::PhoneNumberUtil::NO_PARSING_ERROR)
        return std::string(e164);
    std::string out;
    util.Format(parsed, pn::PhoneNumberUtil::INTERNATIONAL, &out);
    return out;
}

}  // namespace velmora
