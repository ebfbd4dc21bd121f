#pragma once

// The text that goes into a page's phone field for a contact's number. Operator pages want the
// number in their own shape, which their field shows by its maxlength, by a mask already in
// its value, or by its placeholder. The rules, first match wins (a "+7 number" is any number
// with the country code 7, Russia's and Kazakhstan's, which has ten national digits):
//
//   the value is an input mask, empty or holding a number: it begins with "+7" or "8", and
//   then holds no further digit or the mask's marks ("(", ")", "-", "_") among its digits
//     value "+7 (___) ___-__-__", +79161234567   -> "9161234567" (the mask keeps its +7)
//     value "8", +79161234567                     -> "9161234567"
//     value "+7 (903) 111-22-33", +79161234567   -> "9161234567", in place of the number
//     value "+7 (903) 111-22-33", +380441234567  -> refused: the mask takes +7 numbers only
//   maxlength 10
//     +79161234567                                -> "9161234567"
//   maxlength 11
//     +79161234567                                -> "89161234567"
//     +12125550100                                -> "12125550100" (digits without "+")
//   the placeholder begins with "+7" or "8"
//     placeholder "+7 (999) 123-45-67", +79161234567 -> "9161234567"
//   anything else
//     +79161234567                                -> "+79161234567"
//
// Where the field would make another number of it, nothing is inserted and the refusal says
// why: a number without +7 in a field that takes only the ten digits of one (a +7 mask or
// placeholder, maxlength 10), since its digits would read as a Russian number:
//     maxlength 10, +442079460958  -> refused ("2079460958" would be +7 207 946-09-58)
// and any text longer than the field's maxlength, which the page would cut:
//     maxlength 11, +380501234567  -> refused ("380501234567" is 12 characters)
//     maxlength 8, +79161234567    -> refused
// Leading blanks of the value and the placeholder do not count. A maxlength below 0 (the DOM's
// -1) means none.

#include <string>
#include <string_view>

namespace velmora {

// What the page says about the field the number goes into.
struct PhoneField {
    int max_length = -1;
    std::u16string value;
    std::u16string placeholder;
};

struct FieldNumber {
    std::string text;        // what to type into the field; empty when refused
    std::u16string refusal;  // why not, in Russian; empty when text is set
    // Where text goes: after this prefix of the value when the value is a mask ("+7" or "8",
    // which the mask keeps: "+7 (___) ___-__-__" becomes "+7" + text); else, when empty, in
    // place of the field's whole value.
    std::u16string after_prefix;

    bool Ok() const { return refusal.empty(); }
};

// e164 is a number as the book keeps it ("+79161234567").
FieldNumber NumberForField(const PhoneField& field, std::string_view e164);

// Whether value, what the field holds once the number went in (and the page's handlers had
// their turn), is e164: its digits are the number's (without "+"), or for a +7 number its ten
// national digits, alone or after "7" or "8". Empty when it is; else why not, in Russian.
//   CheckFieldNumber(u"+7 (916) 123-45-67", "+79161234567") -> ""
//   CheckFieldNumber(u"89161234567", "+79161234567")        -> ""
//   CheckFieldNumber(u"+7 (442) 079-46-09", "+442079460958") -> "Страница изменила номер: …"
std::u16string CheckFieldNumber(std::u16string_view value, std::string_view e164);

}  // namespace velmora
