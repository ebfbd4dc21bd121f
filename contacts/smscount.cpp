#include "contacts/smscount.h"

#include <array>

namespace velmora {

namespace {

constexpr int32_t kSingle7 = 160;
constexpr int32_t kPart7 = 153;
constexpr int32_t kSingleUcs2 = 70;
constexpr int32_t kPartUcs2 = 67;
constexpr char16_t kTableEnd = 0x20AD;  // past the euro sign, the highest code in the alphabet

// Septets a UTF-16 code unit takes in the GSM 7-bit default alphabet, 0 where it has none.
const std::array<uint8_t, kTableEnd>& Septets() {
    static const std::array<uint8_t, kTableEnd> table = [] {
        std::array<uint8_t, kTableEnd> t{};
        constexpr std::u16string_view kBasic =
            u"@£$¥èéùìòÇ\nØø\rÅåΔ_ΦΓΛΩΠΨΣΘΞÆæßÉ !\"#¤%&'()*+,-./0123456789:;<=>?"
            u"¡ABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÑÜ§¿abcdefghijklmnopqrstuvwxyzäöñüà";
        constexpr std::u16string_view kExtension = u"\f^{}\\[~]|€";
        for (const char16_t c : kBasic) t[c] = 1;
        for (const char16_t c : kExtension) t[c] = 2;
        return t;
    }();
    return table;
}

int32_t SeptetsOf(char16_t c) { return c < kTableEnd ? Septets()[c] : 0; }

}  // namespace

std::u16string OutgoingSmsText(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            out += u"\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

SmsCount CountSms(std::u16string_view text) {
    SmsCount count;
    int32_t units = 0;
    for (const char16_t c : text) {
        const int32_t s = SeptetsOf(c);
        if (s == 0) {
            count.sevenBit = false;
            break;
        }
        units += s;
    }
    if (count.sevenBit) {
        count.units = units;
        if (units <= kSingle7) {
            count.capacity = kSingle7;
            return count;
        }
        int32_t used = 0;
        for (const char16_t c : text) {
            const int32_t s = SeptetsOf(c);
            if (used + s > kPart7) {
                ++count.parts;
                used = 0;
            }
            used += s;
        }
        count.capacity = count.parts * kPart7;
        return count;
    }
    const auto n = static_cast<int32_t>(text.size());
    count.units = n;
    if (n <= kSingleUcs2) {
        count.capacity = kSingleUcs2;
        return count;
    }
    int32_t used = 0;
    for (int32_t i = 0; i < n; ++i) {
        int32_t u = 1;
        const char16_t c = text[static_cast<size_t>(i)];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n) {
            const char16_t d = text[static_cast<size_t>(i + 1)];
            if (d >= 0xDC00 && d <= 0xDFFF) {
                u = 2;
                ++i;
            }
        }
        if (used + u > kPartUcs2) {
            ++count.parts;
            used = 0;
        }
        used += u;
    }
    count.capacity = count.parts * kPartUcs2;
    return count;
}

std::u16string SmsBadgeText(const SmsCount& count) {
    const auto number = [](int32_t v) {
        const std::string s = std::to_string(v);
        return std::u16string(s.begin(), s.end());
    };
    std::u16string text = number(count.units) + u" / " + number(count.capacity) + u" · " +
                          number(count.parts) + u" SMS";
    if (count.sevenBit) text += u" (латиница)";
    return text;
}

}  // namespace velmora
