#pragma once

// Text helpers shared by the list, the grid and the window. Cell texts are bytes in
// Windows-1251; the controls and the web view speak UTF-16.
//
// Example:
//   CompareText("Abc", "aBC")                               // -> 0: case is ignored
//   Cp1251ToUtf16("\xC0\x98")                               // -> u"\u0410\u0098": every byte maps
//   Utf16ToCp1251(u"\u20AC\u2713")                          // -> "\x88?": what the page lacks is
//   '?' CollationLocaleFromEnvironment("C", "ru_RU", nullptr)   // -> "": LC_ALL=C means root
//   CollationLocaleFromEnvironment(nullptr, "", "ru_RU.UTF-8")  // -> "ru_RU"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// The locale text comparison: negative, zero or positive as a orders before, equal to or
// after b under the user's collation locale with case ignored (ICU, secondary strength).
// The locale is read once, on first use, from LC_ALL, then LC_COLLATE, then LANG; C, POSIX
// and unset use the root collation so that case is ignored in every locale.
int CompareText(std::string_view a, std::string_view b);

// A byte string whose plain byte order (memcmp, shorter prefix first) is the order of
// CompareText: CompareText(a, b) and SortKey(a) <=> SortKey(b) always agree in sign.
std::string SortKey(std::string_view text);
// Appends SortKey(text) to out, sparing a string of its own when many keys go back to back.
void AppendSortKey(std::string& out, std::string_view text);

// Tests many texts for CompareText(text, target) == 0 with one target, deciding most of them
// from their bytes. Per byte, the collator's own weights (probed once per collator) say whether
// the character stands for exactly one primary weight; as long as a text is made of such
// characters (and no contraction can form), its primary weights are those of its characters
// position by position, so the first position whose primary class differs from the target's
// decides "unequal" without reading further. Characters that are ignorable, end a contraction,
// expand to several primaries, or sort numerically leave the verdict to the collator.
// Valid until the next SetCollationLocale.
class CollationEqual {
public:
    explicit CollationEqual(std::string_view target);

    // CompareText(text, target) == 0.
    bool operator()(std::string_view text) const;
    // 1 (equal) or 0 (unequal) when the bytes decide, -1 when only the collator can.
    int Verdict(std::string_view text) const;

    // How the current collator's classes see one byte (for tests).
    enum ByteKind : uint8_t {
        kUnsafe,      // only the collator can tell what the character does
        kOnePrimary,  // exactly one primary weight, but more than one collation element
        kSimple,      // exactly one collation element with a primary weight
    };
    struct ByteClasses {
        std::array<uint8_t, 256> kind;        // ByteKind
        std::array<uint8_t, 256> primary;     // least byte of the same primary weight
        std::array<uint8_t, 256> full;        // least kSimple byte of the same weights
        std::array<uint8_t, 256> unsafe;      // 1 where kind is kUnsafe, else 0
        std::array<uint8_t, 256> not_simple;  // 1 where kind is not kSimple, else 0
        // The longest contraction that can form in the code page (1 when none can): a position
        // keeps its own weights when no kUnsafe byte lies within window - 1 bytes after it, nor
        // anywhere before it (every such contraction ends in a kUnsafe byte).
        size_t window;
    };
    static const ByteClasses& Classes();

private:
    std::string target_;
    std::string target_primary_;  // valid when target_one_primary_
    std::string target_full_;     // valid when target_simple_
    bool target_one_primary_ = true;
    bool target_simple_ = true;
    const ByteClasses* classes_;
};

// Replaces the collator by one of the given ICU locale ("ru_RU", "en_US", "" for root) for
// every later comparison. Tests call it so that they pass on any machine.
void SetCollationLocale(const std::string& icuLocale);

// Replaces the collator by root with the given ICU tailoring rules on top (at the same
// secondary strength). Tests use it to build contractions and expansions that no shipped
// locale has; CollationLocale() then reports "". Invalid rules leave root in place.
void SetCollationRules(std::u16string_view rules);

// The ICU locale name the collator was opened with ("" when root).
std::string CollationLocale();

// The ICU collation locale that POSIX precedence gives for these environment values (each may
// be null): the first non-empty of lc_all, lc_collate, lang, without its codeset and modifier
// ("ru_RU.UTF-8" gives "ru_RU"); "" (root) for C, POSIX, their codeset forms, or none set.
std::string CollationLocaleFromEnvironment(const char* lc_all, const char* lc_collate,
                                           const char* lang);

// Windows-1251 to UTF-16: total, every byte maps to one UTF-16 unit (0x98, unassigned in the
// code page, maps to U+0098 so that no byte is lost).
std::u16string Cp1251ToUtf16(std::string_view bytes);

// The UTF-16 unit of one Windows-1251 byte, as Cp1251ToUtf16 maps it.
char16_t Cp1251CharToUtf16(unsigned char byte);

// UTF-16 to Windows-1251: a character the code page lacks, or a lone surrogate, becomes '?'
// (never the substitute byte 0x1A, which ends the file for the reader when it begins a line;
// elsewhere in a line it is an ordinary byte).
std::string Utf16ToCp1251(std::u16string_view text);

// Upper-cases the ASCII letters a..z in place; every other byte is left as it is.
void AsciiUpperInPlace(std::string& text);

}  // namespace velmora
