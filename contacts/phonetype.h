#pragma once

// The kinds of a phone number in vCard's words and in the Russian ones the contact's note
// shows, so that a person with several numbers reads as several rows that say which is which:
//
//   PhoneKindOfType("CELL")                 -> kCell ("MOBILE" too; case is ignored)
//   PhoneKindOfType("VOICE")                -> 0 (says nothing the book keeps)
//   IosLabelKinds(u"_$!<WorkFAX>!$_")       -> kWork | kFax
//   IosLabelName(u"_$!<Custom>!$_")         -> u"Custom"; IosLabelName(u"Дача") -> u"Дача"
//   PhoneNote({.., kCell, u""})             -> u"мобильный"
//   PhoneNote({.., kWork | kFax, u""})      -> u"рабочий факс"
//   PhoneNote({.., kCell, u"Дача"})         -> u"мобильный, Дача": the user's own label beside
//                                              the kind, not instead of it
//   TypeParameterValue(kCell | kWork)       -> "CELL,WORK"

#include <cstdint>
#include <string>
#include <string_view>

#include "contacts/vcardcontact.h"

namespace velmora {

uint16_t PhoneKindOfType(std::string_view type);
std::string TypeParameterValue(uint16_t kinds);

// iOS writes its standard labels as "_$!<Mobile>!$_"; the kinds of one, 0 for any other text.
uint16_t IosLabelKinds(std::u16string_view label);
// The label without iOS's wrapping (for a wrapped label whose kinds are unknown).
std::u16string IosLabelName(std::u16string_view label);

// The Russian words of kinds ("рабочий факс"), empty for none.
std::u16string KindWords(uint16_t kinds);

// What the contact's note column says of a number: its kinds' words, then its label.
std::u16string PhoneNote(const VCardPhone& phone);

}  // namespace velmora
