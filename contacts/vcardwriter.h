#pragma once

// WriteVCards: contacts as a vCard 3.0 file (UTF-8, CR LF, lines folded at 75 bytes), which
// Google Contacts, iOS and Android import, and which ReadVCards reads back to the same
// contacts:
//
//   {u"Иванов Пётр", {{u"+79161234567", kCell, u""}, {u"+74951234567", 0, u"Дача"}},
//    u"Коллега"} ->
//     BEGIN:VCARD
//     VERSION:3.0
//     FN:Иванов Пётр
//     N:Иванов;Пётр;;;
//     TEL;TYPE=CELL:+79161234567
//     item1.TEL:+74951234567
//     item1.X-ABLabel:Дача
//     NOTE:Коллега
//     END:VCARD
//
// N takes the name apart by the rule the reader puts it together by (vcardname.h), so that an
// address book that shows N rather than FN shows the same name. Texts are escaped (\, \;
// \\ \n); a fold never splits a UTF-8 sequence.

#include <string>
#include <vector>

#include "contacts/vcardcontact.h"

namespace velmora {

std::string WriteVCards(const std::vector<VCardContact>& contacts);

}  // namespace velmora
