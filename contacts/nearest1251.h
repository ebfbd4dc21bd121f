#pragma once

// Nearest1251: a text brought to the nearest form Windows-1251 can hold, for names and notes
// that come from other programs (a vCard's "Zoë Müller"). Only the characters the code page
// lacks change, through ICU's transliterators (to Latin, then to ASCII, accents dropped);
// Cyrillic, Latin ASCII and everything else the code page holds stay as they are:
//
//   Of(u"Zoë Müller")      -> u"Zoe Muller"
//   Of(u"José Ørsted")     -> u"Jose Orsted"
//   Of(u"Мари́я")           -> u"Мария" (a stress mark on a Cyrillic vowel goes)
//   Of(u"Ёжик")            -> u"Ёжик"
//   Of(u"Мама 🙂")          -> u"Мама 🙂": nothing near it; the caller still refuses it
//
// The transliterator is made at the first use and kept for the object's life. Not for use by
// several threads at once.

#include <memory>
#include <string>
#include <string_view>

namespace velmora {

class Nearest1251 {
public:
    Nearest1251();
    ~Nearest1251();
    Nearest1251(const Nearest1251&) = delete;
    Nearest1251& operator=(const Nearest1251&) = delete;

    std::u16string Of(std::u16string_view text);

private:
    struct Transliterator;  // ICU's, made at the first use
    std::unique_ptr<Transliterator> transliterator_;
};

}  // namespace velmora
