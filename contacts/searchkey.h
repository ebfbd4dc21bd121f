#pragma once

// The text the contact book searches, one per contact, in a column of the grid nobody sees.
// The grid's substring search folds only the ASCII letters a-z (soString), so Cyrillic case
// needs a text folded beforehand and searched byte for byte (soStringCaseSensitive): the
// name, the note and the number's digits, lower-cased in Windows-1251 with ё read as е (people
// type Семен for Семён), separated by a byte no typed text holds, so that no match spans two of
// them:
//
//   ContactSearchKey("Семён Петров", "+79161234567", "Дача")
//     -> "семен петров\x01дача\x0179161234567\x0189161234567"
//        (a +7 number also as 8 and its ten digits, as Russians write it)
//
// What the user types is looked for as text and, when it is written like a number (digits and
// + - ( ) . blanks only), also as its digits:
//
//   SearchNeedles(u"ПЕТ")            -> {"пет"}
//   SearchNeedles(u"+7 (916) 12")    -> {"+7 (916) 12", "791612"}
//   SearchNeedles(u"916")            -> {"916"}
//   SearchNeedles(u"🙂"), (u"a|b")    -> {}: no contact can hold it, nothing is found
//   SearchNeedles(u"   ")            -> {""}: an empty needle; the book shows every contact

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Windows-1251 lower case, ё as е (Ё too); other bytes as they are.
std::string FoldCp1251(std::string_view text);

// name and note are Windows-1251 cells; e164 as the book keeps it.
std::string ContactSearchKey(std::string_view name, std::string_view e164, std::string_view note);

std::vector<std::string> SearchNeedles(std::u16string_view typed);

class TmStrGrid;

// The rows 1..count of grid whose folded key in column holds any needle of typed, ascending;
// every row for an empty needle. The book and the journal search alike through this.
std::vector<int32_t> FindTyped(TmStrGrid& grid, int32_t column, int32_t count,
                               std::u16string_view typed);

}  // namespace velmora
