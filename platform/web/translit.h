#pragma once

// Russian text in Latin letters, so that a message fits the GSM 7-bit alphabet (160
// characters in one SMS instead of 70).
//
// Russian letters go through ICU's "Russian-Latin/BGN" and then "Latin-ASCII". ICU's generic
// "Any-Latin" is not used: it turns «щука» into a rude word. Latin letters, digits and
// punctuation stay; Latin-ASCII also folds typographic signs to ASCII, which keeps the text
// 7-bit:
//
//   ToLatin("Щука и ёжик")     -> "Shchuka i yezhik"
//   ToLatin("Подъезд")         -> "Pod\"yezd"
//   ToLatin("«Привет» — №5")   -> "<<Privet>> - No5"
//
// BGN separates letters that would otherwise read as one sound with a middle dot
// ("отсюда" -> "ot·syuda"); the dot is not in the GSM alphabet and would put the whole text
// back into UCS-2, so the dots the transliteration makes are dropped. A middle dot the text
// already had stays:
//
//   ToLatin("отсюда")  -> "otsyuda"
//   ToLatin("a·b")     -> "a·b"

#include <QString>

namespace velmora {

// False when this system's ICU lacks the transliterators; ToLatin then changes nothing.
bool LatinTransliterationAvailable();

// text with its Russian letters in Latin (see above). Text without Cyrillic letters comes back
// unchanged but for Latin-ASCII's folding. Unpaired surrogates are kept.
QString ToLatin(const QString& text);

}  // namespace velmora
