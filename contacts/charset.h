#pragma once

// CharsetDecoder: bytes in a named character set to UTF-16, for the CHARSET= of vCard 2.1
// (phones write UTF-8, old ones Windows-1251, KOI8-R or ISO-8859-5). ICU knows the names and
// their aliases; converters are opened once per name and kept for the decoder's life.
//
//   Decode("\xCF\xF0\xE8\xE2\xE5\xF2", "WINDOWS-1251") -> u"Привет"
//   Decode("\xF0\xD2\xC9\xD7\xC5\xD4", "KOI8-R")       -> u"Привет"
//   Decode("Привет" in UTF-8, "")                      -> u"Привет"
//   Decode("\xCF\xF0\xE8", "")                         -> u"При": not UTF-8, so Windows-1251
//   Decode("\xD0\x9C\xD0\xB0\xD1\x80\xD0\xB8\xFF", "") -> u"Мари", one byte dropped: UTF-8
//                                                        with a bad byte, not "РњР°СЂРё"
//   Decode(bytes, "NO-SUCH-SET")                       -> as for "", and known false
//
// Malformed bytes of UTF-8 are dropped (and counted); those of another named set become
// U+FFFD. Not for use by several threads at once.

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace velmora {

class CharsetDecoder {
public:
    CharsetDecoder();
    ~CharsetDecoder();
    CharsetDecoder(const CharsetDecoder&) = delete;
    CharsetDecoder& operator=(const CharsetDecoder&) = delete;

    // With no charset: UTF-8 when the bytes hold more whole UTF-8 sequences of two bytes or
    // more than malformed bytes, else Windows-1251 (what Russian phones wrote before UTF-8).
    // known, when given, says whether ICU knew the name; dropped, the malformed UTF-8 sequences
    // left out.
    std::u16string Decode(std::string_view bytes, std::string_view charset, bool* known = nullptr,
                          size_t* dropped = nullptr);

private:
    struct Converter;
    Converter* Find(std::string_view charset);

    std::map<std::string, std::unique_ptr<Converter>, std::less<>> converters_;
};

}  // namespace velmora
