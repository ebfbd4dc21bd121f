/*
 * Builds the table anew on each call, mostly from one letter repeated up to a limit or just past
 * it, so the expected numbers can be checked by hand. The functions are inline, so several sources
 * can include the header.
 */
#pragma once

// The one table of SMS counts that both the program's rule (contacts/smscount.h) and the
// page script's (smscounter.js, count()) are checked against: the text as it goes out, and how
// many units, what capacity and how many parts it makes.

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

struct SmsCase {
    const char* name;
    std::u16string text;
    int32_t units;
    // The room in all parts together, not in the last one: three 7-bit parts give 3 x 153 = 459.
    int32_t capacity;
    int32_t parts;
    bool sevenBit;
};

// A count of zero or less gives an empty text.
inline std::u16string Times(const std::u16string& s, int n) {
    std::u16string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// One SMS holds 160 septets or 70 UTF-16 units; in a longer text each part holds 153 or 67. A
// character of two units is not split: 152 letters, a euro and 152 letters make 306 units, but the
// euro moves to the second part, which then needs 154, so a third part opens.
inline std::vector<SmsCase> SmsCases() {
    const std::u16string a = u"a";
    const std::u16string d = u"д";
    const std::u16string euro = u"€";
    const std::u16string emoji = u"😀";
    return {
        {"empty", u"", 0, 160, 1, true},
        {"latin", u"Hello world!", 12, 160, 1, true},
        {"160 GSM", Times(a, 160), 160, 160, 1, true},
        {"161 GSM", Times(a, 161), 161, 306, 2, true},
        {"153 x 2", Times(a, 306), 306, 306, 2, true},
        {"153 x 2 + 1", Times(a, 307), 307, 459, 3, true},
        {"GSM letters beyond ASCII", u"ΔΩ£¥èÉß¿§Ñü@$_", 14, 160, 1, true},
        {"extension takes two", u"{}[]~|^\\€", 18, 160, 1, true},
        {"euro filling one SMS", Times(a, 158) + euro, 160, 160, 1, true},
        {"euro one past one SMS", Times(a, 159) + euro, 161, 306, 2, true},
        {"euro ending a part", Times(a, 151) + euro + Times(a, 153), 306, 306, 2, true},
        {"euro across a part boundary", Times(a, 152) + euro + Times(a, 152), 306, 459, 3, true},
        {"70 Cyrillic", Times(d, 70), 70, 70, 1, false},
        {"71 Cyrillic", Times(d, 71), 71, 134, 2, false},
        {"67 x 3", Times(d, 201), 201, 201, 3, false},
        {"67 x 3 + 1", Times(d, 202), 202, 268, 4, false},
        {"emoji filling one SMS", Times(d, 68) + emoji, 70, 70, 1, false},
        {"emoji across a part boundary", Times(d, 66) + emoji + Times(d, 66), 134, 201, 3, false},
        {"emoji alone is UCS-2", emoji, 2, 70, 1, false},
        {"lone high surrogate", std::u16string(1, char16_t(0xD83D)), 1, 70, 1, false},
        {"CR LF is two", u"ab\r\ncd", 6, 160, 1, true},
        {"one Cyrillic letter in 100 Latin", Times(a, 100) + d, 101, 134, 2, false},
        {"backtick is UCS-2", u"a`b", 3, 70, 1, false},
        {"tab is UCS-2", u"a\tb", 3, 70, 1, false},
    };
}

}  // namespace velmora
