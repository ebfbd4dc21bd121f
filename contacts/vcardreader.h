#pragma once

// ReadVCards: the contacts of a .vcf file as phones and address books export them. Our own
// reader, since none packaged for Debian reads all three versions as they are written in
// practice. It reads:
//
//   2.1 (Android, older phones): QUOTED-PRINTABLE with soft line breaks, CHARSET=UTF-8 and any
//       other set ICU knows (Windows-1251, KOI8-R...), bare types (TEL;CELL;PREF:...) and
//       comma lists of them (TEL;FAX,WORK:...), private types as labels (TEL;CELL;X-Dacha:...,
//       beside the kind)
//   3.0 (Google Contacts, iOS): escaped \, \; \n, TYPE=CELL,VOICE or type=CELL;type=pref,
//       grouped labels (item1.TEL + item1.X-ABLabel:Дача, iOS's _$!<Mobile>!$_)
//   4.0: TYPE="cell,voice", VALUE=uri with tel: numbers
//
// and what goes wrong on the way: lines folded with CR LF and a blank or a tab, files with
// bare LF, byte order marks (UTF-8 at the start and before any card; a UTF-16 file is read as
// such), anything between cards (ignored), and a last card the file cuts off:
//
//   "BEGIN:VCARD\r\nFN:A\r\nTEL:1\r\nBEGIN:VCARD\r\nFN:B\r\nTEL:2"
//     -> {A, 1}, then {B} without its cut-off last line "TEL:2", and a problem each:
//        a card without END is taken as far as its lines are whole.
//
// A card's lines unfold by the VERSION it declares, wherever in the card that stands; a
// quoted-printable soft break ("=" at a line's end) joins the next line before any fold does,
// whatever that line begins with, but never a BEGIN:VCARD or END:VCARD:
//
//   "FN;ENCODING=QUOTED-PRINTABLE:=D0=9D=D0=BE=D0=B2=D0=B0=D1=8F="
//   " =D0=AD=D1=80=D0=B0"                            -> "Новая Эра"
//   "FN;ENCODING=QUOTED-PRINTABLE:Ab=" CR LF "END:VCARD" -> "Ab", and the card ends
//
// What is left out is named in the problems with its line: a nested 2.1 card (AGENT:, then
// BEGIN:VCARD), a property outside any card, an END:VCARD without a card or too many inside
// one (another END:VCARD follows before a BEGIN:VCARD: the card reads on), malformed UTF-8
// bytes (left out of the value, which is never read as Windows-1251 for them); and a file with
// no card at all says so.
//
// The name is FN, else N (family name first, vcardname.h: N:Петров;Иван -> "Петров Иван"),
// else ORG; the note is the first NOTE. Line breaks and tabs in names, notes, labels and
// numbers become blanks, and blanks around them go.
//
// Bounded on hostile input: the work is linear in the bytes, no more than one (capped) line is
// held besides the result, and the result stops at limits the problems then name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "contacts/vcardcontact.h"

namespace velmora {

struct VCardProblem {
    int64_t line = 0;     // 1-based line of the file where it was seen; 0 for the whole file
    std::u16string text;  // in Russian
};

struct VCardLimits {
    size_t max_contacts = 100000;
    size_t max_phones = 200000;  // in all cards together
    // A longer name, label or number is not taken (the card says why in the problems).
    size_t max_text = 4096;  // UTF-16 units
    // A longer unfolded line is not read at all (photos, long notes).
    size_t max_line = size_t{1} << 20;  // bytes
    size_t max_problems = 100;
};

struct VCardFile {
    std::vector<VCardContact> contacts;
    std::vector<VCardProblem> problems;
};

VCardFile ReadVCards(std::string_view bytes, const VCardLimits& limits = {});

}  // namespace velmora
