// The locale text comparison: the collator, CompareText and sort keys.

#include <unicode/ucol.h>
#include <unicode/utypes.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "grid/internal/codepage.h"
#include "grid/internal/collation.h"
#include "grid/text.h"

namespace velmora {

namespace internal {

// Compares texts and makes sort keys with one collator shared by the whole process, which
// CurrentCollation opens on first use. Texts are widened to UTF-16 in a Utf16Buffer and handed to
// ICU at secondary strength, so accents count and case does not. SetCollationLocale and
// SetCollationRules replace the whole Collation, and with it the byte tables cached for the old
// collator. Sort keys made before such a change do not compare with later ones, and a
// CollationEqual has to be built anew, as it points into those tables.
Collation OpenCollation(const std::string& icuLocale) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU reads "" as its default locale, not root; "root" names the root collation.
    Collation c{std::unique_ptr<UCollator, CollatorCloser>(
                    ucol_open(icuLocale.empty() ? "root" : icuLocale.c_str(), &status)),
                icuLocale, nullptr, nullptr};
    if (U_FAILURE(status) || c.collator == nullptr) {
        // ICU calls return at once when status already holds a failure, so it is cleared before
        // the second try. The emptied locale makes CollationLocale report the fallback to root.
        status = U_ZERO_ERROR;
        c.collator.reset(ucol_open("root", &status));
        c.locale.clear();
    }
    if (c.collator != nullptr) {
        status = U_ZERO_ERROR;
        ucol_setStrength(c.collator.get(), UCOL_SECONDARY);
    }
    return c;
}

Collation& CurrentCollation() {
    // The environment is read once, on the first call; later changes to these variables have no
    // effect.
    static Collation current = OpenCollation(CollationLocaleFromEnvironment(
        std::getenv("LC_ALL"), std::getenv("LC_COLLATE"), std::getenv("LANG")));
    return current;
}

// Appends the sort key of text to out, without its final NUL: that byte equals no other key
// byte, so dropping it keeps the order.
void AppendRawSortKey(std::string& out, const UCollator* coll, const UChar* text, int32_t length) {
    const size_t at = out.size();
    // A first guess at the room needed: 3 characters get 28 bytes after what out already holds.
    out.resize(at + static_cast<size_t>(length) * 4 + 16);
    auto get = [&] {
        return ucol_getSortKey(coll, text, length, reinterpret_cast<uint8_t*>(out.data() + at),
                               static_cast<int32_t>(out.size() - at));
    };
    int32_t n = get();
    // ucol_getSortKey returns the full length needed even when the key did not fit, so a second
    // call with exactly that room succeeds.
    if (n > static_cast<int32_t>(out.size() - at)) {
        out.resize(at + static_cast<size_t>(n));
        n = get();
    }
    // A result of 0 means ICU failed; out then gets back its old length.
    out.resize(at + (n > 0 ? static_cast<size_t>(n) - 1 : 0));
}

std::string RawSortKey(const UCollator* coll, const UChar* text, int32_t length) {
    std::string key;
    AppendRawSortKey(key, coll, text, length);
    return key;
}

}  // namespace internal

namespace {

// Converts into a stack buffer for the usual short cell texts, a heap one beyond it.
class Utf16Buffer {
public:
    // Each byte of the code page becomes exactly one code unit, so the byte count is the final
    // length and up to 256 bytes need no heap.
    explicit Utf16Buffer(std::string_view bytes) : size_(static_cast<int32_t>(bytes.size())) {
        char16_t* out = local_.data();
        if (bytes.size() > local_.size()) {
            heap_.resize(bytes.size());
            out = heap_.data();
        }
        for (size_t i = 0; i < bytes.size(); ++i)
            out[i] = internal::kToUtf16[static_cast<uint8_t>(bytes[i])];
        data_ = out;
    }
    // A copy's data_ would still point into the source's local_ or heap_.
    Utf16Buffer(const Utf16Buffer&) = delete;
    Utf16Buffer& operator=(const Utf16Buffer&) = delete;

    const UChar* data() const { return data_; }
    int32_t size() const { return size_; }

private:
    std::array<char16_t, 256> local_;
    std::u16string heap_;
    const char16_t* data_ = nullptr;
    int32_t size_;
};

}  // namespace

using internal::AppendRawSortKey;
using internal::Collation;
using internal::CollatorCloser;
using internal::CurrentCollation;
using internal::OpenCollation;

int CompareText(std::string_view a, std::string_view b) {
    // Identical bytes are equal under any collator, which saves both conversions and the ICU call.
    if (a == b) return 0;
    const Utf16Buffer ua(a);
    const Utf16Buffer ub(b);
    switch (ucol_strcoll(CurrentCollation().collator.get(), ua.data(), ua.size(), ub.data(),
                         ub.size())) {
        case UCOL_LESS:
            return -1;
        case UCOL_GREATER:
            return 1;
        default:
            return 0;
    }
}

std::string SortKey(std::string_view text) {
    std::string key;
    AppendSortKey(key, text);
    return key;
}

void AppendSortKey(std::string& out, std::string_view text) {
    const Utf16Buffer u(text);
    AppendRawSortKey(out, CurrentCollation().collator.get(), u.data(), u.size());
}

void SetCollationLocale(const std::string& icuLocale) {
    CurrentCollation() = OpenCollation(icuLocale);
}

void SetCollationRules(std::u16string_view rules) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCollator, CollatorCloser> coll(
        ucol_openRules(rules.data(), static_cast<int32_t>(rules.size()), UCOL_DEFAULT,
                       UCOL_SECONDARY, nullptr, &status));
    if (U_FAILURE(status) || coll == nullptr) {
        // Rules that ICU rejects leave the root collation in force, not the previous one.
        CurrentCollation() = OpenCollation("");
        return;
    }
    // Tailored rules have no locale name, so CollationLocale returns "" for them as it does for
    // root.
    CurrentCollation() = Collation{std::move(coll), "", nullptr, nullptr};
}

std::string CollationLocale() { return CurrentCollation().locale; }

}  // namespace velmora
