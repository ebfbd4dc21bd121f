#pragma once

// What an import from a vCard file did, number by number (a card with three numbers is three
// rows of the book), and the text of the box that tells the user:
//
//   Добавлено: 120.
//   Объединено с уже записанными: 3.
//   Не принято: 2.
//
//   Не приняты:
//   «Ѳёдоръ» (+7 916 123-45-67): Имя содержит в позиции 1 символ «Ѳ» (U+0472), которого
//   нет в кодировке Windows-1251: в файле контактов он стал бы знаком «?».
//   «Работа» (12): Номер «12» слишком короткий для номеров с кодом +7 (Россия).
//
//   Записаны без букв, которых нет в Windows-1251:
//   «Zoë Müller» → «Zoe Muller»
//
// A merge means the number is in the book already: it is not added again; an empty name or
// note of the book's contact is filled from the card, and nothing the book has is overwritten.

#include <cstddef>
#include <string>
#include <vector>

#include "contacts/vcardreader.h"

namespace velmora {

struct ImportEntry {
    enum Outcome { kAdded, kMerged, kRefused };
    Outcome outcome = kAdded;
    std::u16string name;    // as the card has it
    std::u16string number;  // as the card has it
    std::u16string reason;  // why it was refused; for a merge, what it filled ("имя", "заметку")
    int32_t row = -1;  // the book's row it went to (added or merged), at the end of the import
};

// A name or note the code page could not hold, and the nearest form it came in by.
struct ImportRename {
    std::u16string from;
    std::u16string to;

    friend bool operator==(const ImportRename&, const ImportRename&) = default;
};

struct ImportSummary {
    size_t added = 0;
    size_t merged = 0;
    size_t refused = 0;
    // The merged and refused numbers, in the file's order (added ones are only counted).
    std::vector<ImportEntry> entries;
    // Each text that came in changed, once, in the file's order.
    std::vector<ImportRename> renamed;
    // What the reader had to say about the file (cut-off cards, unknown character sets...).
    std::vector<VCardProblem> problems;

    // The box's text: the counts, then at most max_lines refusals, renames and problems each.
    std::u16string Text(size_t max_lines = 20) const;
};

}  // namespace velmora
