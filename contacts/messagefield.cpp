#include "contacts/messagefield.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <array>
#include <string_view>
#include <vector>

#include "contacts/unicode.h"

namespace velmora {

namespace {

// The words of an attribute, case-folded.
std::vector<std::u16string> Words(std::u16string_view text) {
    std::vector<std::u16string> words;
    std::u16string word;
    enum Class { kNone, kLower, kUpper, kDigit };
    Class previous = kNone;
    const auto finish = [&] {
        if (!word.empty()) words.push_back(FoldCase(word));
        word.clear();
    };
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        UChar32 c = 0;
        U16_NEXT(text.data(), i, text.size(), c);
        Class cls = kNone;
        if (u_isdigit(c)) {
            cls = kDigit;
        } else if (u_isUUppercase(c)) {
            cls = kUpper;
        } else if (u_isalpha(c)) {
            cls = kLower;
        }
        if (cls == kNone) {
            finish();
        } else {
            const bool letter_digit = (cls == kDigit) != (previous == kDigit) && previous != kNone;
            const bool lower_upper = previous == kLower && cls == kUpper;
            // "SMSCode": the upper-case letter before a lower-case one begins a word.
            bool upper_run_ends = false;
            if (previous == kUpper && cls == kUpper && i < text.size()) {
                size_t j = i;
                UChar32 next = 0;
                U16_NEXT(text.data(), j, text.size(), next);
                upper_run_ends = u_isalpha(next) && !u_isUUppercase(next);
            }
            if (letter_digit || lower_upper || upper_run_ends) finish();
            word.append(text.substr(start, i - start));
        }
        previous = cls;
    }
    finish();
    return words;
}

bool Contains(std::u16string_view word, std::u16string_view part) {
    return word.find(part) != std::u16string_view::npos;
}

bool SaysSecret(std::u16string_view attribute) {
    // Words that end in "code" without saying a code.
    constexpr std::array<std::u16string_view, 4> kNotCodes = {u"unicode", u"encode", u"decode",
                                                              u"transcode"};
    for (const std::u16string& w : Words(attribute)) {
        if (w.starts_with(u"pass") || Contains(w, u"password") || w == u"pwd" || w == u"pswd" ||
            w.starts_with(u"парол") || w == u"parol")
            return true;
        if (Contains(w, u"captcha") || Contains(w, u"капч")) return true;
        // Also at the end of a compound name: "smsotp", "smspin", "cardcvv".
        if (w.ends_with(u"otp") || w.ends_with(u"pin") || w.ends_with(u"пин")) return true;
        if (Contains(w, u"cvv") || Contains(w, u"cvc") || w.starts_with(u"пинкод")) return true;
        if (w.ends_with(u"code")) {
            bool innocent = false;
            for (const std::u16string_view n : kNotCodes) innocent = innocent || w == n;
            if (!innocent) return true;
        }
        if (w.starts_with(u"код") && !w.starts_with(u"кодир")) return true;
    }
    return false;
}

bool SaysMessage(std::u16string_view attribute) {
    constexpr std::array<std::u16string_view, 3> kNotTexts = {u"context", u"contexts", u"pretext"};
    for (const std::u16string& w : Words(attribute)) {
        if (Contains(w, u"message") || Contains(w, u"msg") || Contains(w, u"sms")) return true;
        if (w.starts_with(u"сообщени") || w.starts_with(u"текст") || w.starts_with(u"смс"))
            return true;
        if (Contains(w, u"text") || Contains(w, u"txt")) {
            bool other = false;
            for (const std::u16string_view n : kNotTexts) other = other || w == n;
            if (!other) return true;
        }
    }
    return false;
}

// An autocomplete token that names a secret: "one-time-code", "cc-number", "section-a
// current-password".
bool AutocompletesSecret(std::u16string_view autocomplete) {
    const std::u16string folded = FoldCase(autocomplete);
    std::u16string_view rest = folded;
    while (!rest.empty()) {
        const size_t blank = rest.find_first_of(u" \t\n\r\f");
        const std::u16string_view token = rest.substr(0, blank);
        if (token == u"one-time-code" || token == u"current-password" || token == u"new-password" ||
            token.starts_with(u"cc-")) {
            return true;
        }
        if (blank == std::u16string_view::npos) break;
        rest.remove_prefix(blank + 1);
    }
    return false;
}

}  // namespace

bool MayKeepTextFrom(const MessageField& field) {
    if (field.masked || AutocompletesSecret(field.autocomplete)) return false;
    for (const std::u16string* attribute : {&field.name, &field.id, &field.label, &field.aria_label,
                                            &field.title, &field.placeholder, &field.context}) {
        if (SaysSecret(*attribute)) return false;
    }
    if (field.multi_line) return true;
    const std::u16string type = FoldCase(TrimBlanks(field.type));
    if (!type.empty() && type != u"text" && type != u"search") return false;
    for (const std::u16string* attribute : {&field.name, &field.id, &field.label, &field.aria_label,
                                            &field.title, &field.placeholder}) {
        if (SaysMessage(*attribute)) return true;
    }
    return false;
}

}  // namespace velmora
