#pragma once

// A message text as one cell of texts.fdf. The file keeps Windows-1251 bytes in "|"-separated
// cells on CR LF lines, and a message may hold line breaks, "|", tabs and characters the code
// page lacks (an emoji in an SMS is fine). Each of these is written as a backslash escape, so
// that every text reads back exactly as it was:
//
//   EscapeCellText(u"Буду в 7\nКупи хлеба")  -> "Буду в 7\\nКупи хлеба" (in Windows-1251)
//   EscapeCellText(u"a|b\\c")                 -> "a\\pb\\\\c"
//   EscapeCellText(u"\r\t\x1A")               -> "\\r\\t\\x1A"
//   EscapeCellText(u"Ура 🙂")                 -> "Ура \\u{1F642}"
//   UnescapeCellText(EscapeCellText(t))       -> t, for every UTF-16 text t (lone surrogates too)
//
// Reading is lenient with what it did not write: an unknown escape or a lone backslash at the
// end stays as it is ("\\q" -> u"\\q").

#include <string>
#include <string_view>

namespace velmora {

std::string EscapeCellText(std::u16string_view text);
std::u16string UnescapeCellText(std::string_view cell);

}  // namespace velmora
