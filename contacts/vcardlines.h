#pragma once

// The two lowest layers of the vCard reader: a file's physical lines, and one (unfolded) line
// taken apart into group, name, parameters and value.
//
// Lines end at CR LF, at a bare LF (files that went through a Unix tool) or at a bare CR (old
// Macs); the line break is not part of the line:
//   "A\r\nB\nC\rD"        -> "A", "B", "C", "D" (the last one not terminated)
//
// A property line, in any of the three versions:
//   "item1.TEL;TYPE=CELL,VOICE:+7 916"  -> group "ITEM1", name "TEL",
//                                          {TYPE: CELL}, {TYPE: VOICE}, value "+7 916"
//   "TEL;CELL;PREF:8 916"               -> {TYPE: CELL}, {TYPE: PREF} (2.1 bare types)
//   "TEL;TYPE=VOICE;MSG,WORK:8 916"     -> {TYPE: VOICE}, {TYPE: MSG}, {TYPE: WORK}
//   "FN;QUOTED-PRINTABLE:=D0=98"        -> {ENCODING: QUOTED-PRINTABLE}
//   "TEL;TYPE=\"cell,voice\";VALUE=uri:tel:+7"
//                                       -> {TYPE: cell}, {TYPE: voice}, {VALUE: uri},
//                                          value "tel:+7" (a quoted value may hold , ; :)
//   "TEL;TYPE=\"cell:+7"                 -> {TYPE: "cell}, value "+7" (a stray quote)
//   "NOTE"                              -> not a property: no ":"
// Names and parameter names are upper-cased; parameter values and the value stay as written.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

class VCardLines {
public:
    explicit VCardLines(std::string_view bytes) : rest_(bytes) {}

    // The next physical line, without its line break. terminated says whether a line break
    // ended it (only the file's last line can lack one). False at the end of the bytes.
    bool Next(std::string_view& line, bool& terminated);
    // Whether a next line exists and begins with a blank or a tab (it continues this one).
    bool NextIsContinuation() const {
        return !rest_.empty() && (rest_[0] == ' ' || rest_[0] == '\t');
    }
    bool AtEnd() const { return rest_.empty(); }
    // The next physical line without taking it (empty at the end).
    std::string_view Peek() const { return rest_.substr(0, rest_.find_first_of("\r\n")); }
    // The 1-based number of the line Next returned last.
    int64_t LineNumber() const { return line_number_; }

private:
    std::string_view rest_;
    int64_t line_number_ = 0;
};

struct VCardProperty {
    std::string group;  // upper-cased, empty when none
    std::string name;   // upper-cased
    // One entry per value: TYPE=CELL,VOICE gives two. A 2.1 bare parameter is named TYPE, or
    // ENCODING for 7BIT, 8BIT, QUOTED-PRINTABLE, BASE64 and B.
    std::vector<std::pair<std::string, std::string>> parameters;
    std::string_view value;  // points into the line given to Parse

    // The first value of the parameter (upper-case name), or empty.
    std::string_view Parameter(std::string_view name) const;
    bool HasParameter(std::string_view name, std::string_view value) const;  // value: any case
};

// Takes one unfolded line apart; false when it holds no ":" outside quotes or no name.
bool ParseVCardProperty(std::string_view line, VCardProperty& property);

// ASCII letters compared without case: EqualsIgnoringCase("vCard", "VCARD") is true.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace velmora
