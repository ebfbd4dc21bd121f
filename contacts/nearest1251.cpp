#include "contacts/nearest1251.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include "grid/text.h"

namespace velmora {

namespace {

// Every character Windows-1251 lacks: the transliterators touch nothing else.
icu::UnicodeSet* NotInWindows1251() {
    auto* held = new icu::UnicodeSet();
    for (int b = 0; b < 256; ++b) held->add(Cp1251CharToUtf16(static_cast<unsigned char>(b)));
    held->complement();
    held->freeze();
    return held;
}

}  // namespace

struct Nearest1251::Transliterator {
    std::unique_ptr<icu::Transliterator> icu;  // null when ICU has no such transliterator
};

Nearest1251::Nearest1251() = default;
Nearest1251::~Nearest1251() = default;

std::u16string Nearest1251::Of(std::u16string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    // Composed first: "и" and a combining breve are "й", which the code page holds.
    icu::UnicodeString s(false, text.data(), static_cast<int32_t>(text.size()));
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_SUCCESS(status)) {
        icu::UnicodeString composed = nfc->normalize(s, status);
        if (U_SUCCESS(status)) s = composed;
    }
    if (!transliterator_) {
        transliterator_ = std::make_unique<Transliterator>();
        status = U_ZERO_ERROR;
        transliterator_->icu.reset(icu::Transliterator::createInstance(
            "Any-Latin; Latin-ASCII; [:Nonspacing Mark:] Remove; NFC", UTRANS_FORWARD, status));
        if (U_FAILURE(status)) {
            transliterator_->icu.reset();
        } else {
            transliterator_->icu->adoptFilter(NotInWindows1251());
        }
    }
    if (transliterator_->icu) transliterator_->icu->transliterate(s);
    return std::u16string(s.getBuffer(), static_cast<size_t>(s.length()));
}

}  // namespace velmora
