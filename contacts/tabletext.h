#pragma once

// What a name or a note may hold to be kept in contacts.fdf, and the Russian words for why one
// was refused. The file keeps cells as Windows-1251 bytes separated by "|" on CR LF lines, so a
// "|", a control character or a letter the code page lacks would split a row, break the line or
// turn into "?". Such a text is refused, never stored changed. The operator table's names
// (app/operators/cellinput.h) follow the same rule, told in the same words:
//
//   CheckTableText(u"Иван Петров")   -> nothing to refuse
//   CheckTableText(u"Na|me")         -> '|' at position 3
//   CheckTableText(u"Мама 🙂")        -> U+1F642 at position 6 (a surrogate pair counts once)
//   CheckTableText(u"a\u0098")       -> U+0098 at position 2: a control character, although the
//                                       code page has a byte for it
//
//   TextRefusalMessage(u"Имя", *CheckTableText(u"Na|me"))
//     -> u"Имя содержит символ «|» в позиции 3: в файле контактов он разделяет ячейки."
//   TextRefusalMessage(u"Название кнопки", *CheckTableText(u"Na|me"), u"таблицы")
//     -> u"Название кнопки содержит символ «|» в позиции 3: в файле таблицы он разделяет ячейки."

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

// Whether the C1 controls U+0080-U+009F count as control characters. Of them only U+0098 has a
// byte in Windows-1251 (an unassigned one); the operator table has always taken it.
enum class C1Controls { kRefused, kTakenWhereHeld };

// Refuses "|" (it separates cells), the control characters U+0000-U+001F, U+007F and (unless
// told otherwise) U+0080-U+009F (they end or split a line of the file, or hide in it), and any
// character Windows-1251 lacks. An empty text is fine.
std::optional<TextRefusal> CheckTableText(std::u16string_view text,
                                          C1Controls c1 = C1Controls::kRefused);

// Whether Windows-1251 holds the character (a control character counts as held when it has a
// byte).
bool InWindows1251(char32_t c);

// "U+001A (SUB, конец файла)", "U+0009 (TAB, табуляция)", "U+0001 (SOH)", "U+1F642".
std::u16string DescribeCharacter(char32_t c);

// The sentence the user reads, with what was refused as its subject (u"Имя", u"Заметка") and
// the file it would have gone to named in the genitive (u"контактов", u"таблицы").
std::u16string TextRefusalMessage(std::u16string_view subject, const TextRefusal& refusal,
                                  std::u16string_view file = u"контактов");

}  // namespace velmora
