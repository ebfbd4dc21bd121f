#pragma once

// What a name or a note may hold to be kept in contacts.fdf, and the Russian words for why one
// was refused. The file keeps cells as Windows-1251 bytes separated by "|" on CR LF lines, so a
// "|", a control character or a letter the code page lacks would split a row, break the line or
// turn into "?". Such a text is refused, never stored changed (the same rule as the operator
// table's names in app/cellinput.h, without Qt):
//
//   CheckTableText(u"Иван Петров")   -> nothing to refuse
//   CheckTableText(u"Na|me")         -> '|' at position 3
//   CheckTableText(u"Мама 🙂")        -> U+1F642 at position 6 (a surrogate pair counts once)
//   CheckTableText(u"a\u0098")       -> U+0098 at position 2: a control character, although the
//                                       code page has a byte for it
//
//   TextRefusalMessage(u"Имя", *CheckTableText(u"Na|me"))
//     -> u"Имя содержит символ «|» в позиции 3: в файле контактов он разделяет ячейки."

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The first character of a text that the table file cannot carry.
struct TextRefusal {
    char32_t character = 0;  // a lone surrogate is reported as itself
    size_t position = 0;     // 1-based, in characters (a surrogate pair counts once)
    size_t index = 0;        // offset of the character in the text, in UTF-16 units
    size_t length = 0;       // its UTF-16 units: 1, or 2 for a surrogate pair

    friend bool operator==(const TextRefusal&, const TextRefusal&) = default;
};

// Refuses "|" (it separates cells), the control characters U+0000-U+001F, U+007F and
// U+0080-U+009F (they end or split a line of the file, or hide in it), and any character
// Windows-1251 lacks. An empty text is fine.
std::optional<TextRefusal> CheckTableText(std::u16string_view text);

// Whether Windows-1251 holds the character (a control character counts as held when it has a
// byte).
bool InWindows1251(char32_t c);

// "U+001A (SUB, конец файла)", "U+0009 (TAB, табуляция)", "U+0001 (SOH)", "U+1F642".
std::u16string DescribeCharacter(char32_t c);

// The sentence the user reads, with what was refused as its subject (u"Имя", u"Заметка").
std::u16string TextRefusalMessage(std::u16string_view subject, const TextRefusal& refusal);

}  // namespace velmora
