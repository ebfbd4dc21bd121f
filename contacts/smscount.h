#pragma once

// How a text goes out as SMS: the one rule of the program, the same as the page script's badge
// (smscounter.js), which the tests check against one table of cases. 3GPP TS 23.038 with
// concatenated messages (a user data header takes 7 septets or 3 UCS-2 characters of a part):
//
//   SmsCountOf(u"Hello")          -> {5, 160, 1, true}     one part of 160 septets
//   SmsCountOf(161 x u"a")        -> {161, 306, 2, true}   parts of 153
//   SmsCountOf(u"{}")             -> {4, 160, 1, true}     the extension table takes two
//   SmsCountOf(u"Привет")         -> {6, 70, 1, false}     anything else: UCS-2, 70 / 67
//   SmsCountOf(u"a\nb")           -> {4, 160, 1, true}     a line break goes out as CR LF
//
// A part never ends inside an escape pair or a surrogate pair: the pair moves to the next part.
// The badge's text, "37 / 70 · 1 SMS" or "12 / 160 · 1 SMS (латиница)", is SmsBadgeText.

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

struct SmsCount {
    int32_t units = 0;     // septets (7-bit) or UTF-16 code units (UCS-2)
    int32_t capacity = 0;  // what the parts hold
    int32_t parts = 1;
    bool sevenBit = true;

    friend bool operator==(const SmsCount&, const SmsCount&) = default;
};

// The text as a form sends a textarea's value: every line break as CR LF.
std::u16string OutgoingSmsText(std::u16string_view text);

// Counts text as it stands (no line break conversion): what the page script's count() does.
SmsCount CountSms(std::u16string_view text);

// Counts the text a message field would send (OutgoingSmsText first).
inline SmsCount SmsCountOf(std::u16string_view text) { return CountSms(OutgoingSmsText(text)); }

// "37 / 70 · 1 SMS", with " (латиница)" for a 7-bit text.
std::u16string SmsBadgeText(const SmsCount& count);

}  // namespace velmora
