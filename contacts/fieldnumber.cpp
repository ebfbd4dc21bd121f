#include "contacts/fieldnumber.h"

#include "contacts/phonenumber.h"
#include "contacts/unicode.h"

namespace velmora {

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The length of the "+7" or "8" that begins text, or 0.
size_t RussianPrefix(std::u16string_view text) {
    if (text.starts_with(u"+7")) return 2;
    if (text.starts_with(u"8")) return 1;
    return 0;
}

bool IsMaskMark(char16_t c) { return c == u'(' || c == u')' || c == u'-' || c == u'_'; }

// A value in a +7 mask's shape: "+7" or "8", then only digits, blanks, brackets, "-" and "_",
// and either no digit (the mask alone) or the mask's marks among the digits (a number the
// mask holds): "+7 (___) ___-__-__", "8", "+7 (916) 123-45-67". Not "+79161234567", which a
// plain field may hold.
bool IsMask(std::u16string_view value) {
    const size_t prefix = RussianPrefix(value);
    if (prefix == 0) return false;
    bool digit = false;
    bool mark = false;
    for (const char16_t c : value.substr(prefix)) {
        if (IsDigit(c)) {
            digit = true;
        } else if (IsMaskMark(c)) {
            mark = true;
        } else if (c != u' ' && c != u'\u00A0') {
            return false;
        }
    }
    return !digit || mark;
}

std::string DigitsOf(std::u16string_view text) {
    std::string digits;
    for (const char16_t c : text) {
        if (IsDigit(c)) digits.push_back(static_cast<char>(c));
    }
    return digits;
}

bool IsPlusSeven(std::string_view e164) { return e164.size() == 12 && e164.starts_with("+7"); }

std::u16string Shown(std::string_view e164) { return Utf8ToUtf16(FormatInternational(e164)); }

FieldNumber Refused(std::u16string why) { return FieldNumber{{}, std::move(why), {}}; }

FieldNumber TenDigits(std::string_view e164) {
    if (!IsPlusSeven(e164)) {
        return Refused(
            u"Поле ждёт номер с кодом +7 (десять цифр после него), а у контакта "
            u"номер " +
            Shown(e164) + u": в этом поле он стал бы другим номером.");
    }
    return FieldNumber{std::string(e164.substr(2)), {}, {}};
}

FieldNumber Fitting(std::string text, int max_length, std::string_view e164) {
    if (max_length >= 0 && text.size() > static_cast<size_t>(max_length)) {
        const std::string n = std::to_string(max_length);
        return Refused(u"Номер " + Shown(e164) + u" не помещается в поле: в нём не больше " +
                       std::u16string(n.begin(), n.end()) + u" знаков.");
    }
    return FieldNumber{std::move(text), {}, {}};
}

}  // namespace

std::u16string CheckFieldNumber(std::u16string_view value, std::string_view e164) {
    const std::string digits = DigitsOf(value);
    const std::string_view number = e164.starts_with("+") ? e164.substr(1) : e164;
    if (digits == number) return {};
    if (IsPlusSeven(e164)) {
        const std::string_view national = e164.substr(2);
        if (digits == national || digits == "8" + std::string(national)) return {};
    }
    return u"Страница изменила номер: в поле стало «" + std::u16string(TrimBlanks(value)) +
           u"», а у контакта номер " + Shown(e164) + u". Вставка отменена.";
}

FieldNumber NumberForField(const PhoneField& field, std::string_view e164) {
    const std::u16string_view value = TrimBlanks(field.value);
    if (IsMask(value)) {
        FieldNumber number = TenDigits(e164);
        if (number.Ok()) number.after_prefix = value.substr(0, RussianPrefix(value));
        return number;
    }
    if (field.max_length == 10) return TenDigits(e164);
    if (field.max_length == 11) {
        if (IsPlusSeven(e164)) return FieldNumber{"8" + std::string(e164.substr(2)), {}, {}};
        return Fitting(std::string(e164.substr(1)), field.max_length, e164);
    }
    if (RussianPrefix(TrimBlanks(field.placeholder)) != 0) return TenDigits(e164);
    return Fitting(std::string(e164), field.max_length, e164);
}

}  // namespace velmora
