#pragma once

// A person's name as one text and as vCard's N (family; given; additional; prefix; suffix), by
// one rule both ways, family name first as Russian address books write it:
//
//   NameOfParts({u"Иванов", u"Пётр", u"", u"", u""})       -> u"Иванов Пётр"
//   NameOfParts({u"Петров", u"Иван", u"", u"Др.", u"мл."}) -> u"Др. Петров Иван мл."
//   NameOfParts({u"", u"Мама"})                          -> u"Мама"
//   PartsOfName(u"Иванов Пётр")                          -> {u"Иванов", u"Пётр", u"", u"", u""}
//   PartsOfName(u"Иванов Пётр Сергеевич")                -> {.., u"Пётр", u"Сергеевич", ..}
//   PartsOfName(u"Мама")                                 -> {u"", u"Мама", u"", u"", u""}
//
// so that NameOfParts(PartsOfName(n)) is n for a name with single blanks between its words.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// parts as N gives them (missing ones empty, more than five ignored), each already tidy.
std::u16string NameOfParts(const std::vector<std::u16string>& parts);

// The words of name at its blanks: one word is the given name; of more, the first is the
// family name, the second the given name and the rest the additional names.
std::array<std::u16string, 5> PartsOfName(std::u16string_view name);

}  // namespace velmora
