/*
 * Turns the Cyrillic parts of a text into Latin letters with ICU, then folds the result to ASCII.
 * The transliterators and the Cyrillic set are made on first use and shared by later calls.
 * ToLatin works in place on one ICU string, run by run, and returns the text as it came when they
 * could not be made.
 */
#include "platform/web/translit.h"

#include <memory>

#include <unicode/translit.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

namespace velmora {

namespace {

struct Transliterators {
    std::unique_ptr<icu::Transliterator> russian;
    std::unique_ptr<icu::Transliterator> ascii;
    std::unique_ptr<icu::UnicodeSet> cyrillic;
};

std::unique_ptr<icu::Transliterator> Create(const char* id) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parse_error;
    std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createInstance(
        icu::UnicodeString(id, -1, US_INV), UTRANS_FORWARD, parse_error, status));
    if (U_FAILURE(status)) return nullptr;
    return t;
}

// Built once: creating a transliterator parses its rules, which takes milliseconds.
const Transliterators& Get() {
    static const Transliterators t = [] {
        Transliterators made;
        made.russian = Create("Russian-Latin/BGN");
        made.ascii = Create("Latin-ASCII");
        UErrorCode status = U_ZERO_ERROR;
        made.cyrillic = std::make_unique<icu::UnicodeSet>(
            icu::UnicodeString("[:Cyrillic:]", -1, US_INV), status);
        // All or nothing: one failure empties the whole struct, so testing russian alone tells
        // whether all its members can be used.
        if (U_FAILURE(status) || !made.russian || !made.ascii) made = Transliterators{};
        return made;
    }();
    return t;
}

constexpr char16_t kMiddleDot = u'\u00B7';

}  // namespace

bool LatinTransliterationAvailable() { return Get().russian != nullptr; }

QString ToLatin(const QString& text) {
    const Transliterators& t = Get();
    if (!t.russian) return text;
    icu::UnicodeString s(reinterpret_cast<const UChar*>(text.utf16()),
                         static_cast<int32_t>(text.size()));
    // Run by run of Cyrillic, with the whole text as context (word starts and capitals depend
    // on the neighbours), so that only dots the transliteration itself wrote are dropped.
    int32_t i = 0;
    while (i < s.length()) {
        if (!t.cyrillic->contains(s.char32At(i))) {
            // Moves by code point, so a surrogate pair is not split.
            i = s.moveIndex32(i, 1);
            continue;
        }
        int32_t end = i;
        while (end < s.length() && t.cyrillic->contains(s.char32At(end))) {
            end = s.moveIndex32(end, 1);
        }
        // The context is the whole string, but only the part from i to end is rewritten. ICU moves
        // run.limit to the end of the new text: "отсюда" at 0 to 6 becomes "ot·syuda" with limit
        // 8, and dropping the dot leaves 7, where the scan goes on.
        UTransPosition run{0, s.length(), i, end};
        t.russian->finishTransliteration(s, run);
        int32_t limit = run.limit;
        for (int32_t k = i; k < limit;) {
            if (s.charAt(k) == kMiddleDot) {
                s.remove(k, 1);
                --limit;
            } else {
                ++k;
            }
        }
        i = limit;
    }
    t.ascii->transliterate(s);
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

}  // namespace velmora
