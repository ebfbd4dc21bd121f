#include "contacts/tabletext.h"

#include <array>
#include <cstdio>

#include "grid/text.h"

namespace velmora {

namespace {

bool IsC0Control(char32_t c) { return c < 0x20 || c == 0x7F; }
bool IsControl(char32_t c) { return IsC0Control(c) || (c >= 0x80 && c <= 0x9F); }

struct ControlName {
    const char* abbreviation;
    const char16_t* russian;  // empty when the character has no common name
};

// C0 controls 0x00..0x1F, as the operator table's messages name them.
constexpr std::array<ControlName, 32> kControls = {{
    {"NUL", u"нулевой символ"},
    {"SOH", u""},
    {"STX", u""},
    {"ETX", u""},
    {"EOT", u""},
    {"ENQ", u""},
    {"ACK", u""},
    {"BEL", u"звонок"},
    {"BS", u"возврат на шаг"},
    {"TAB", u"табуляция"},
    {"LF", u"перевод строки"},
    {"VT", u"вертикальная табуляция"},
    {"FF", u"перевод страницы"},
    {"CR", u"возврат каретки"},
    {"SO", u""},
    {"SI", u""},
    {"DLE", u""},
    {"DC1", u""},
    {"DC2", u""},
    {"DC3", u""},
    {"DC4", u""},
    {"NAK", u""},
    {"SYN", u""},
    {"ETB", u""},
    {"CAN", u""},
    {"EM", u""},
    {"SUB", u"конец файла"},
    {"ESC", u"Escape"},
    {"FS", u""},
    {"GS", u""},
    {"RS", u""},
    {"US", u""},
}};

std::u16string Ascii(std::string_view s) { return std::u16string(s.begin(), s.end()); }

std::u16string Code(char32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
    return Ascii(buf);
}

std::u16string Number(size_t n) { return Ascii(std::to_string(n)); }

std::u16string Character(char32_t c) {
    if (c <= 0xFFFF) return std::u16string(1, static_cast<char16_t>(c));
    const char32_t v = c - 0x10000;
    return {static_cast<char16_t>(0xD800 + (v >> 10)), static_cast<char16_t>(0xDC00 + (v & 0x3FF))};
}

}  // namespace

bool InWindows1251(char32_t c) {
    if (c > 0xFFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    const char16_t unit = static_cast<char16_t>(c);
    const std::string byte = Utf16ToCp1251(std::u16string_view(&unit, 1));
    return Cp1251CharToUtf16(static_cast<unsigned char>(byte[0])) == unit;
}

std::optional<TextRefusal> CheckTableText(std::u16string_view text, C1Controls c1) {
    const auto refused_control = c1 == C1Controls::kRefused ? IsControl : IsC0Control;
    size_t position = 0;
    for (size_t i = 0; i < text.size();) {
        ++position;
        char32_t c = text[i];
        size_t length = 1;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            length = 2;
        }
        if (c == U'|' || refused_control(c) || !InWindows1251(c)) {
            return TextRefusal{c, position, i, length};
        }
        i += length;
    }
    return std::nullopt;
}

std::u16string DescribeCharacter(char32_t c) {
    if (c == 0x7F) return Code(c) + u" (DEL, удаление)";
    if (c >= kControls.size()) return Code(c);
    const ControlName& name = kControls[c];
    std::u16string russian = name.russian;
    return Code(c) + u" (" + Ascii(name.abbreviation) + (russian.empty() ? u"" : u", " + russian) +
           u")";
}

std::u16string TextRefusalMessage(std::u16string_view subject, const TextRefusal& refusal,
                                  std::u16string_view file) {
    const char32_t c = refusal.character;
    const std::u16string who(subject);
    const std::u16string in_file = u"в файле " + std::u16string(file);
    const std::u16string position = Number(refusal.position);
    if (c == U'|') {
        return who + u" содержит символ «|» в позиции " + position + u": " + in_file +
               u" он разделяет ячейки.";
    }
    if (IsControl(c)) {
        return who + u" содержит управляющий символ " + DescribeCharacter(c) + u" в позиции " +
               position + u": " + in_file + u" такие символы разрывают строки.";
    }
    if (c >= 0xD800 && c <= 0xDFFF) {
        return who + u" содержит неполный символ " + Code(c) + u" в позиции " + position +
               u": его нельзя сохранить " + in_file + u".";
    }
    return who + u" содержит в позиции " + position + u" символ «" + Character(c) + u"» (" +
           Code(c) + u"), которого нет в кодировке Windows-1251: " + in_file +
           u" он стал бы знаком «?».";
}

}  // namespace velmora
