#include "contacts/unicode.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace velmora {

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto n = static_cast<int64_t>(utf8.size());
    for (int64_t i = 0; i < n;) {
        UChar32 c = 0;
        U8_NEXT_OR_FFFD(s, i, n, c);
        if (c <= 0xFFFF) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            out.push_back(static_cast<char16_t>(U16_LEAD(c)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    const char16_t* s = utf16.data();
    const auto n = static_cast<int64_t>(utf16.size());
    for (int64_t i = 0; i < n;) {
        UChar32 c = 0;
        U16_NEXT_OR_FFFD(s, i, n, c);
        uint8_t buf[U8_MAX_LENGTH];
        int32_t len = 0;
        U8_APPEND_UNSAFE(buf, len, c);  // c is a scalar value: U16_NEXT_OR_FFFD gave it
        out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(len));
    }
    return out;
}

bool IsValidUtf8(std::string_view bytes) {
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto n = static_cast<int64_t>(bytes.size());
    for (int64_t i = 0; i < n;) {
        UChar32 c = 0;
        U8_NEXT(s, i, n, c);
        if (c < 0) return false;
    }
    return true;
}

std::u16string FoldCase(std::u16string_view text) {
    icu::UnicodeString s(false, text.data(), static_cast<int32_t>(text.size()));
    s.foldCase();
    return std::u16string(s.getBuffer(), static_cast<size_t>(s.length()));
}

bool IsBlank(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }

std::u16string_view TrimBlanks(std::u16string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end) {
        size_t i = begin;
        UChar32 c = 0;
        U16_NEXT(text.data(), i, end, c);
        if (!IsBlank(static_cast<char32_t>(c))) break;
        begin = i;
    }
    while (end > begin) {
        size_t i = end;
        UChar32 c = 0;
        U16_PREV(text.data(), begin, i, c);
        if (!IsBlank(static_cast<char32_t>(c))) break;
        end = i;
    }
    return text.substr(begin, end - begin);
}

}  // namespace velmora
