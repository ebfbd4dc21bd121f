#include "contacts/textescape.h"

#include <cstdio>

#include "contacts/tabletext.h"
#include "grid/text.h"

namespace velmora {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

void AppendCodePoint(std::u16string& out, char32_t c) {
    if (c <= 0xFFFF) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        const char32_t v = c - 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    }
}

}  // namespace

std::string EscapeCellText(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    char buf[16];
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        switch (c) {
            case U'\\':
                out += "\\\\";
                continue;
            case U'|':
                out += "\\p";
                continue;
            case U'\n':
                out += "\\n";
                continue;
            case U'\r':
                out += "\\r";
                continue;
            case U'\t':
                out += "\\t";
                continue;
            default:
                break;
        }
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(c));
            out += buf;
        } else if (!InWindows1251(c)) {
            std::snprintf(buf, sizeof buf, "\\u{%X}", static_cast<unsigned>(c));
            out += buf;
        } else {
            const char16_t unit = static_cast<char16_t>(c);
            out += Utf16ToCp1251(std::u16string_view(&unit, 1));
        }
    }
    return out;
}

std::u16string UnescapeCellText(std::string_view cell) {
    std::u16string out;
    out.reserve(cell.size());
    size_t plain = 0;  // start of the bytes not yet converted
    const auto flush = [&](size_t end) {
        if (end > plain) out += Cp1251ToUtf16(cell.substr(plain, end - plain));
    };
    for (size_t i = 0; i < cell.size(); ++i) {
        if (cell[i] != '\\' || i + 1 >= cell.size()) continue;
        const char next = cell[i + 1];
        char16_t simple = 0;
        switch (next) {
            case '\\':
                simple = u'\\';
                break;
            case 'p':
                simple = u'|';
                break;
            case 'n':
                simple = u'\n';
                break;
            case 'r':
                simple = u'\r';
                break;
            case 't':
                simple = u'\t';
                break;
            default:
                break;
        }
        if (simple != 0) {
            flush(i);
            out.push_back(simple);
            ++i;
            plain = i + 1;
            continue;
        }
        if (next == 'x' && i + 3 < cell.size() && HexValue(cell[i + 2]) >= 0 &&
            HexValue(cell[i + 3]) >= 0) {
            flush(i);
            out.push_back(
                static_cast<char16_t>(HexValue(cell[i + 2]) * 16 + HexValue(cell[i + 3])));
            i += 3;
            plain = i + 1;
            continue;
        }
        if (next == 'u' && i + 2 < cell.size() && cell[i + 2] == '{') {
            size_t j = i + 3;
            char32_t value = 0;
            size_t digits = 0;
            while (j < cell.size() && digits < 6 && HexValue(cell[j]) >= 0) {
                value = value * 16 + static_cast<char32_t>(HexValue(cell[j]));
                ++j;
                ++digits;
            }
            if (digits > 0 && j < cell.size() && cell[j] == '}' && value <= 0x10FFFF) {
                flush(i);
                AppendCodePoint(out, value);
                i = j;
                plain = i + 1;
                continue;
            }
        }
    }
    flush(cell.size());
    return out;
}

}  // namespace velmora
