#pragma once

// What the vCard reader gives and the writer takes: a person's name, the card's note and their
// phone numbers, each with the kinds vCard's TYPE gives it and the user's own label. Nothing
// else of a card (e-mail, address, photo) is kept: the book holds names, numbers and notes.
//
//   FN:Анна Сидорова
//   NOTE:Коллега
//   TEL;TYPE=CELL,VOICE:+7 916 765-43-21    -> {u"+7 916 765-43-21", kCell, u""}
//   item1.TEL:+7 999 111-22-33
//   item1.X-ABLabel:Дача                     -> {u"+7 999 111-22-33", 0, u"Дача"}
//   TEL;CELL;X-Dacha:+7 916 000-00-01        -> {u"+7 916 000-00-01", kCell, u"Dacha"}

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

// The kinds a number can have (several at once: TYPE=WORK,FAX).
enum PhoneKind : uint16_t {
    kCell = 1 << 0,
    kWork = 1 << 1,
    kHome = 1 << 2,
    kFax = 1 << 3,
    kPager = 1 << 4,
    kMain = 1 << 5,
    kOther = 1 << 6,
};
inline constexpr uint16_t kAllPhoneKinds = (1 << 7) - 1;

struct VCardPhone {
    std::u16string number;  // as the card writes it ("+7 916 765-43-21", "tel:+7-916-...")
    uint16_t kinds = 0;     // PhoneKind bits
    std::u16string label;   // the user's own word for it ("Дача"), or empty

    friend bool operator==(const VCardPhone&, const VCardPhone&) = default;
};

struct VCardContact {
    std::u16string name;  // FN, else built from N, else ORG; may be empty
    std::vector<VCardPhone> phones;
    std::u16string note;  // the card's first NOTE, on one line; may be empty

    friend bool operator==(const VCardContact&, const VCardContact&) = default;
};

}  // namespace velmora
