#pragma once

// What the settings page's edit boxes may put into the operator table. The table file keeps
// cells as Windows-1251 bytes separated by "|" on CR LF lines, so a typed "|", a control
// character or a letter the code page lacks would split a row, end the file early or turn
// into "?". A name holding one is refused; an address is encoded so that it opens the same
// page:
//
//   CheckName("Билайн")          -> nothing to refuse
//   CheckName("Na|me")           -> '|' at position 3
//   CheckName("\x1A" "Top")      -> U+001A at position 1
//   AddressToCell("http://h/p|q r")  -> "http://h/p%7Cq%20r"
//   AddressToCell(" http://h/ ")     -> "http://h/" (the web view ignores the blanks)

#include <QString>

#include <optional>
#include <string>

#include "contacts/tabletext.h"
#include "platform/boxes/messagebox.h"

namespace velmora {

// Refuses "|" (it separates cells), the control characters U+0000-U+001F and U+007F (they end
// or split a line of the file) and any character Windows-1251 lacks. An empty name is fine.
// The refusal's index and length count the QString's UTF-16 units.
std::optional<TextRefusal> CheckName(const QString& name);

// "U+001A (SUB, конец файла)", "U+0009 (TAB, табуляция)", "U+0001 (SOH)": the code and, for
// a control character, its abbreviation and a Russian name where it has a common one.
QString DescribeControlCharacter(char32_t character);

// The message the user gets for a refused name, the hint beneath it, and the box (a warning
// with one OK button) that shows both.
QString NameRefusalText(const TextRefusal& refusal);
QString NameRefusalHint();
MessageBoxSpec NameRefusalBox(const TextRefusal& refusal);

// The cell text stored for an address typed into LinkEd. Blanks around it are dropped, as
// the web view drops them when it opens the address; inside it, "|", spaces and control
// characters are percent-encoded. The result is the Windows-1251 bytes of that text when the
// code page holds every character, otherwise its percent-encoded ASCII form (IDNA host). An
// empty address stays empty.
std::string AddressToCell(const QString& address);

}  // namespace velmora
