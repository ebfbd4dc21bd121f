#pragma once

// PhoneNumber: a telephone number as the contact book keeps it, parsed and validated by
// libphonenumber with Russia as the region of numbers written without a country code. The book
// stores the E.164 form and shows the international one; search looks at the digits:
//
//   Parse(u"8 (916) 123-45-67")   -> E164() "+79161234567", International() "+7 916 123-45-67"
//   Parse(u"9161234567")          -> "+79161234567" (ten digits: a Russian number without 8)
//   Parse(u"tel:+7-916-123-45-67") -> "+79161234567" (a vCard 4.0 tel: address)
//   Parse(u"+44 20 7946 0958")    -> "+442079460958", International() "+44 20 7946 0958"
//   Parse(u"+7 495 123-45-67 доб. 12") -> "+74951234567": the extension is dropped (an SMS
//                                         cannot reach it)
//
// A refusal says why, in Russian (Message()):
//
//   Parse(u"")                    -> kEmpty
//   Parse(u"мама")                -> kNotANumber
//   Parse(u"+999 123 45 67")      -> kInvalidCountryCode
//   Parse(u"+7 916 123 45 6")     -> kTooShort
//   Parse(u"+7 916 123 45 67 8")  -> kTooLong
//   Parse(u"900")                 -> kTooShort: a short service number has no E.164 form
//   Parse(u"+7 123 456-78-90")    -> kNotValid: the right length, but no such numbers in +7
//
// A PhoneNumber is a small value; copying it is cheap.

#include <string>
#include <string_view>

namespace velmora {

class PhoneNumber {
public:
    enum Problem {
        kNone,
        kEmpty,               // nothing but blanks
        kNotANumber,          // too few digits, or letters where a number should be
        kInvalidCountryCode,  // "+" and a country code no country has
        kTooShort,            // fewer digits than any number of its country
        kTooLong,             // more digits than any number of its country
        kInvalidLength,       // between the lengths its country uses, but none of them
        kNotValid,            // a possible length, but no such number in its country's plan
    };

    // What a user typed or a vCard holds. Numbers without "+" are read as numbers of region
    // (an ISO 3166 code, "RU" unless told).
    static PhoneNumber Parse(std::u16string_view text, std::string_view region = "RU");

    // Whether text has the form the book stores: "+", then 2 to 15 digits, the first not 0. Only
    // the form: a number read back from the book's own file is not parsed again.
    static bool LooksLikeE164(std::string_view text);

    bool Valid() const { return problem_ == kNone; }
    Problem problem() const { return problem_; }
    // Why the number was refused ("Номер «+7 916 123 45 6» слишком короткий: ..."); empty when
    // it is valid.
    std::u16string Message() const;

    // "+79161234567"; empty when not valid.
    const std::string& E164() const { return e164_; }
    // "79161234567": E164() without "+".
    std::string Digits() const;
    // 7 for Russia (and Kazakhstan, which shares the code), 44 for the UK; 0 when not valid.
    int CountryCode() const { return country_code_; }
    // The national significant number: "9161234567" for +79161234567.
    const std::string& NationalDigits() const { return national_; }
    // "+7 916 123-45-67".
    std::string International() const;

private:
    std::u16string typed_;  // as given, for the message
    std::string e164_;
    std::string national_;
    int country_code_ = 0;
    Problem problem_ = kEmpty;
};

// The international form of a number the book stores ("+79161234567" -> "+7 916 123-45-67"),
// for showing it. A text that does not parse comes back as it is.
std::string FormatInternational(std::string_view e164);

}  // namespace velmora
