// The Windows-1251 code page: conversions to and from UTF-16 and ASCII upper-casing.

#include <memory>
#include <string>
#include <string_view>

#include "grid/internal/codepage.h"
#include "grid/text.h"

namespace velmora {

namespace internal {

// Converts in both directions by table lookup: kToUtf16 gives a byte's code unit, and the table
// built here on the first call, then kept, is its inverse. Code units that no byte maps to hold
// kUnmapped, which Utf16ToCp1251 turns into '?'.
const std::array<uint16_t, 65536>& FromUtf16Table() {
    static const auto table = [] {
        auto t = std::make_unique<std::array<uint16_t, 65536>>();
        t->fill(kUnmapped);
        for (int b = 0; b < 256; ++b) (*t)[kToUtf16[b]] = static_cast<uint16_t>(b);
        return t;
    }();
    return *table;
}

}  // namespace internal

using internal::FromUtf16Table;
using internal::kToUtf16;
using internal::kUnmapped;

std::u16string Cp1251ToUtf16(std::string_view bytes) {
    std::u16string out(bytes.size(), u'\0');
    // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
    for (size_t i = 0; i < bytes.size(); ++i) out[i] = kToUtf16[static_cast<uint8_t>(bytes[i])];
    return out;
}

char16_t Cp1251CharToUtf16(unsigned char byte) { return kToUtf16[byte]; }

std::string Utf16ToCp1251(std::u16string_view text) {
    const auto& table = FromUtf16Table();
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A surrogate pair becomes one '?', so "A", a pair and "B" (4 units) give the 3 bytes
        // "A?B"; a lone surrogate goes through the table.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            ++i;  // a supplementary character: never in the code page
            out.push_back('?');
            continue;
        }
        const uint16_t b = table[c];
        out.push_back(b == kUnmapped ? '?' : static_cast<char>(b));
    }
    return out;
}

// Bytes from 0x80 up fail the range test whether char is signed or not, so Cyrillic letters keep
// their case.
void AsciiUpperInPlace(std::string& text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
    }
}

}  // namespace velmora
