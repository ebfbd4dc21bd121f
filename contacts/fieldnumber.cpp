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

// A value that is only a mask: "+7" or "8", then no digit (blanks, brackets, "_", "-").
bool IsMask(std::u16string_view value) {
    const size_t prefix = RussianPrefix(value);
    if (prefix == 0) return false;
    for (const char16_t c : value.substr(prefix)) {
        if (IsDigit(c)) return false;
    }
    return true;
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
