#pragma once

// The few Unicode conversions the contact library needs, over ICU: UTF-8 and UTF-16 both ways,
// and the lower-case form of a text for comparisons that ignore case.
//
//   Utf8ToUtf16("Ёж \xF0\x9F\x99\x82")  -> u"Ёж 🙂"
//   Utf8ToUtf16("a\xFF" "b")            -> u"a\uFFFDb": each malformed sequence becomes U+FFFD
//   IsValidUtf8("a\xFF")                -> false
//   Utf16ToUtf8(u"\xD800")              -> "\xEF\xBF\xBD": a lone surrogate becomes U+FFFD
//   FoldCase(u"СМС-Текст")              -> u"смс-текст" (full Unicode case folding)

#include <string>
#include <string_view>

namespace velmora {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
bool IsValidUtf8(std::string_view bytes);

// Unicode default case folding (ß becomes ss, Σ and ς both become σ).
std::u16string FoldCase(std::u16string_view text);

// Whether c is a blank of any kind: space, tab, the line breaks, NBSP and the other Unicode
// separators (ICU's u_isUWhiteSpace).
bool IsBlank(char32_t c);

// text without the blanks at either end.
std::u16string_view TrimBlanks(std::u16string_view text);

}  // namespace velmora
