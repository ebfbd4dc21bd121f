/*
 * Compares, keys and converts Windows-1251 texts, using one process-wide ICU collation. Bytes are
 * widened to UTF-16 through a table and handed to the current collator, which starts from the
 * environment and can be replaced by locale or by rules. For repeated equality tests against one
 * target, CollationEqual first tries to decide from per-byte class tables derived from that
 * collator, and asks CompareText only when they can't settle it. Those tables are built on first
 * use and belong to the collation they came from, so replacing the collation discards them.
 */
#include "grid/text.h"

#include <unicode/ucol.h>
#include <unicode/uset.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace velmora {

namespace {

// Upper half of Windows-1251; 0x98 is unassigned there and keeps its own value.
constexpr std::array<char16_t, 128> kCp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// ASCII bytes map to themselves and the rest through the upper-half table: byte 0xC0 is entry 64
// there, U+0410.
constexpr std::array<char16_t, 256> MakeToUtf16() {
    std::array<char16_t, 256> table{};
    for (int b = 0; b < 128; ++b) table[b] = static_cast<char16_t>(b);
    for (int b = 128; b < 256; ++b) table[b] = kCp1251High[b - 128];
    return table;
}

constexpr std::array<char16_t, 256> kToUtf16 = MakeToUtf16();

// Reverse of kToUtf16 for the BMP; kUnmapped marks characters the code page lacks.
constexpr uint16_t kUnmapped = 0x100;

// Built once, on the first call, and kept on the heap because it takes 128 KB. Entries are 16 bits
// wide so that kUnmapped (0x100) can't be confused with a real byte.
const std::array<uint16_t, 65536>& FromUtf16Table() {
    static const auto table = [] {
        auto t = std::make_unique<std::array<uint16_t, 65536>>();
        t->fill(kUnmapped);
        for (int b = 0; b < 256; ++b) (*t)[kToUtf16[b]] = static_cast<uint16_t>(b);
        return t;
    }();
    return *table;
}

struct CollatorCloser {
    void operator()(UCollator* c) const { ucol_close(c); }
};

// The collator and everything derived from it are replaced together, so the classes never describe
// another collator. An empty locale stands for root or for custom rules.
struct Collation {
    std::unique_ptr<UCollator, CollatorCloser> collator;
    std::string locale;
    std::unique_ptr<CollationEqual::ByteClasses> classes;  // built on first use
};

Collation OpenCollation(const std::string& icuLocale) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU reads "" as its default locale, not root; "root" names the root collation.
    Collation c{std::unique_ptr<UCollator, CollatorCloser>(
                    ucol_open(icuLocale.empty() ? "root" : icuLocale.c_str(), &status)),
                icuLocale, nullptr};
    // An ICU fallback warning isn't a failure, so a locale ICU has no data for may still keep its
    // requested name in c.locale. Only a real failure reopens root and clears the name.
    if (U_FAILURE(status) || c.collator == nullptr) {
        status = U_ZERO_ERROR;
        c.collator.reset(ucol_open("root", &status));
        c.locale.clear();
    }
    if (c.collator != nullptr) {
        status = U_ZERO_ERROR;
        // At secondary strength accents count but letter case doesn't, so "abc" and "ABC" compare
        // equal. The class tables and sort keys depend on this same strength.
        ucol_setStrength(c.collator.get(), UCOL_SECONDARY);
    }
    return c;
}

Collation& CurrentCollation() {
    // The environment is read only on the first call. The setters assign through the returned
    // reference, so later calls see the new collation.
    static Collation current = OpenCollation(CollationLocaleFromEnvironment(
        std::getenv("LC_ALL"), std::getenv("LC_COLLATE"), std::getenv("LANG")));
    return current;
}

// Converts into a stack buffer for the usual short cell texts, a heap one beyond it.
class Utf16Buffer {
public:
    // Each byte becomes exactly one UTF-16 unit, so the length carries over unchanged. Up to 256
    // bytes fit the local array.
    explicit Utf16Buffer(std::string_view bytes) : size_(static_cast<int32_t>(bytes.size())) {
        char16_t* out = local_.data();
        if (bytes.size() > local_.size()) {
            heap_.resize(bytes.size());
            out = heap_.data();
        }
        for (size_t i = 0; i < bytes.size(); ++i) out[i] = kToUtf16[static_cast<uint8_t>(bytes[i])];
        data_ = out;
    }
    // data_ points into the object's own storage, so a copy would point at the original's buffer.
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

// Appends the sort key of text to out, without its final NUL: that byte equals no other key
// byte, so dropping it keeps the order.
void AppendRawSortKey(std::string& out, const UCollator* coll, const UChar* text, int32_t length) {
    const size_t at = out.size();
    // A first guess that usually avoids a second pass: 3 characters reserve 28 bytes. When ICU
    // reports that it needs more, the buffer grows to exactly that size and the key is produced
    // again.
    out.resize(at + static_cast<size_t>(length) * 4 + 16);
    // Address and capacity are worked out on each call because the resize in between may move the
    // string's buffer.
    auto get = [&] {
        return ucol_getSortKey(coll, text, length, reinterpret_cast<uint8_t*>(out.data() + at),
                               static_cast<int32_t>(out.size() - at));
    };
    int32_t n = get();
    if (n > static_cast<int32_t>(out.size() - at)) {
        out.resize(at + static_cast<size_t>(n));
        n = get();
    }
    // n counts the final NUL, hence the minus one; a result of 0 appends nothing and leaves out as
    // it was.
    out.resize(at + (n > 0 ? static_cast<size_t>(n) - 1 : 0));
}

std::string RawSortKey(const UCollator* coll, const UChar* text, int32_t length) {
    std::string key;
    AppendRawSortKey(key, coll, text, length);
    return key;
}

struct SetCloser {
    void operator()(USet* s) const { uset_close(s); }
};

// Repeats kind as 0/1 bytes that Verdict can OR together without branching. It has to run after
// the last change to kind.
void FillFlags(CollationEqual::ByteClasses& c) {
    for (int b = 0; b < 256; ++b) {
        c.unsafe[b] = c.kind[b] == CollationEqual::kUnsafe ? 1 : 0;
        c.not_simple[b] = c.kind[b] == CollationEqual::kSimple ? 0 : 1;
    }
}

// Sorts the 256 bytes by how far they can be compared one at a time. kSimple bytes can be compared
// fully through their class, kOnePrimary bytes only at the primary level, and kUnsafe bytes not at
// all without ICU.
CollationEqual::ByteClasses BuildByteClasses(const UCollator* coll) {
    CollationEqual::ByteClasses c{};
    // Bytes start as unsafe and are promoted only once the collator's data shows that they stand
    // on their own.
    c.kind.fill(CollationEqual::kUnsafe);
    c.window = 1;
    for (int b = 0; b < 256; ++b) {
        c.primary[b] = static_cast<uint8_t>(b);
        c.full[b] = static_cast<uint8_t>(b);
    }
    UErrorCode status = U_ZERO_ERROR;
    // Numeric ordering weighs digit runs as numbers ("01" equals "1"): nothing is positional.
    if (ucol_getAttribute(coll, UCOL_NUMERIC_COLLATION, &status) == UCOL_ON || U_FAILURE(status)) {
        // With every byte unsafe, Verdict settles only byte-identical texts or two empty ones, and
        // leaves the rest to CompareText.
        FillFlags(c);
        return c;
    }
    // A clone, because lowering the strength on coll itself would change every later comparison.
    std::unique_ptr<UCollator, CollatorCloser> primary(ucol_clone(coll, &status));
    std::unique_ptr<USet, SetCloser> contractions(uset_openEmpty());
    std::unique_ptr<USet, SetCloser> expansions(uset_openEmpty());
    if (U_FAILURE(status) || !primary || !contractions || !expansions) {
        FillFlags(c);
        return c;
    }
    ucol_setStrength(primary.get(), UCOL_PRIMARY);
    ucol_getContractionsAndExpansions(coll, contractions.get(), expansions.get(), true, &status);
    if (U_FAILURE(status)) {
        FillFlags(c);
        return c;
    }

    const auto& from = FromUtf16Table();
    std::array<bool, 256> in_contraction{};
    // A contraction (or prefix context) matters only when all its characters can occur.
    const int32_t items = uset_getItemCount(contractions.get());
    std::u16string str(64, u'\0');
    for (int32_t i = 0; i < items; ++i) {
        UChar32 start = 0;
        UChar32 end = 0;
        status = U_ZERO_ERROR;
        int32_t len = uset_getItem(contractions.get(), i, &start, &end, str.data(),
                                   static_cast<int32_t>(str.size()), &status);
        // ICU returns the length it needs, so the item is read again into a buffer of that size.
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            str.resize(static_cast<size_t>(len));
            status = U_ZERO_ERROR;
            len = uset_getItem(contractions.get(), i, &start, &end, str.data(),
                               static_cast<int32_t>(str.size()), &status);
        }
        if (U_FAILURE(status)) return c;
        if (len == 0) {  // a range of single code points: mark those in the code page
            // The table covers only the BMP, so the bound keeps cp a valid index.
            for (UChar32 cp = start; cp <= end && cp < 0x10000; ++cp)
                if (from[static_cast<size_t>(cp)] != kUnmapped) in_contraction[from[cp]] = true;
            continue;
        }
        bool all_in_page = true;
        for (int32_t k = 0; k < len; ++k) all_in_page &= from[str[k]] != kUnmapped;
        // A text without its last character cannot contain it, so marking that one is enough
        // (it keeps l out of the way of root's "l·").
        if (all_in_page) {
            in_contraction[from[str[len - 1]]] = true;
            // The longest contraction sets how far Verdict must look ahead: with a length of 3,
            // the weight at position i can depend on bytes i to i+2.
            c.window = std::max(c.window, static_cast<size_t>(len));
        }
    }

    std::array<std::string, 256> pkey;
    std::array<std::string, 256> fkey;
    for (int b = 0; b < 256; ++b) {
        const UChar u = kToUtf16[b];
        // Two keys for each byte on its own: pkey shows only the base letter, fkey also the
        // accent. An empty pkey means the character has no primary weight, so it would break the
        // match between positions and weights.
        pkey[b] = RawSortKey(primary.get(), &u, 1);
        fkey[b] = RawSortKey(coll, &u, 1);
        if (in_contraction[b] || pkey[b].empty()) continue;  // ignorable or contracting
        if (!uset_contains(expansions.get(), u)) c.kind[b] = CollationEqual::kSimple;
    }
    for (int b = 0; b < 256; ++b) {
        if (in_contraction[b] || pkey[b].empty()) continue;
        // An expanding character has one primary weight exactly when its primary key is
        // that of a single-element character (sort keys encode weight sequences one to one).
        for (int d = 0; d < 256; ++d) {
            // The lowest simple byte with the same key stands for the whole class: where 'A' (65)
            // and 'a' (97) share a primary key and no lower byte does, both get 65. A character
            // that expands to several primary weights finds no match and stays unsafe.
            if (c.kind[d] == CollationEqual::kSimple && pkey[d] == pkey[b]) {
                // Only unsafe bytes change kind here, so the simple bytes being searched stay the
                // same throughout the loop.
                if (c.kind[b] == CollationEqual::kUnsafe) c.kind[b] = CollationEqual::kOnePrimary;
                c.primary[b] = static_cast<uint8_t>(d);
                break;
            }
        }
        // Full classes are needed for simple bytes only, since Verdict never relies on them for
        // the others.
        if (c.kind[b] != CollationEqual::kSimple) continue;
        for (int d = 0; d < 256; ++d) {
            if (c.kind[d] == CollationEqual::kSimple && fkey[d] == fkey[b]) {
                c.full[b] = static_cast<uint8_t>(d);
                break;
            }
        }
    }
    FillFlags(c);
    return c;
}

}  // namespace

// Takes the first non-empty setting and cuts off the encoding and modifier: "ru_RU.CP1251" gives
// "ru_RU", "de_DE@euro" gives "de_DE".
std::string CollationLocaleFromEnvironment(const char* lc_all, const char* lc_collate,
                                           const char* lang) {
    const char* chosen = nullptr;
    for (const char* v : {lc_all, lc_collate, lang}) {
        if (v != nullptr && *v != '\0') {
            chosen = v;
            break;
        }
    }
    // An empty result selects root. The choice is already made at this point, so LC_ALL=C gives
    // root even when LANG names a language.
    if (chosen == nullptr) return {};
    std::string name(chosen);
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return {};
    return name;
}

int CompareText(std::string_view a, std::string_view b) {
    // Identical bytes are equal under any collation, so conversion and ICU are skipped.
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

// Keys compared byte by byte order texts as CompareText does, provided both were made under the
// same collation.
std::string SortKey(std::string_view text) {
    std::string key;
    AppendSortKey(key, text);
    return key;
}

void AppendSortKey(std::string& out, std::string_view text) {
    const Utf16Buffer u(text);
    AppendRawSortKey(out, CurrentCollation().collator.get(), u.data(), u.size());
}

// Built when the first CollationEqual needs it; a newly set collation starts without classes and
// so builds its own.
const CollationEqual::ByteClasses& CollationEqual::Classes() {
    Collation& c = CurrentCollation();
    if (!c.classes) c.classes = std::make_unique<ByteClasses>(BuildByteClasses(c.collator.get()));
    return *c.classes;
}

// Folds the target once, so each later test only has to look up the bytes of the text. The object
// keeps a pointer to the current collation's classes and mustn't be used after the collation is
// replaced.
CollationEqual::CollationEqual(std::string_view target) : target_(target), classes_(&Classes()) {
    target_primary_.resize(target.size());
    target_full_.resize(target.size());
    for (size_t i = 0; i < target.size(); ++i) {
        const auto b = static_cast<uint8_t>(target[i]);
        target_one_primary_ &= classes_->kind[b] != kUnsafe;
        target_simple_ &= classes_->kind[b] == kSimple;
        target_primary_[i] = static_cast<char>(classes_->primary[b]);
        target_full_[i] = static_cast<char>(classes_->full[b]);
    }
    target_simple_ &= target_one_primary_;
}

// Returns 1 for equal, 0 for different and -1 when only ICU can tell. With target "abc" and no
// unsafe bytes, "abd" gives 0 at the third byte, "ab" gives 0 by length, and "ABC" passes the
// primary loop and gives 1 through its full classes.
int CollationEqual::Verdict(std::string_view text) const {
    const size_t n = text.size();
    const size_t m = target_.size();
    if (n == m && text == target_) return 1;
    if (!target_one_primary_) return -1;
    const ByteClasses& c = *classes_;
    const auto* t = reinterpret_cast<const uint8_t*>(text.data());
    const auto* tp = reinterpret_cast<const uint8_t*>(target_primary_.data());
    // t[0, checked) holds no kUnsafe byte.
    size_t checked = 0;
    // checked only moves forward, so no byte is scanned twice: with a window of 3, i = 0 scans
    // bytes 0 to 2 and i = 1 only byte 3.
    auto check_to = [&](size_t end) {
        end = std::min(end, n);
        uint8_t unsafe = 0;
        for (; checked < end; ++checked) unsafe |= c.unsafe[t[checked]];
        return unsafe == 0;
    };
    // Each position up to i stands for its own single primary weight, as in the target.
    const size_t common = std::min(n, m);
    for (size_t i = 0; i < common; ++i) {
        // This has to come before the comparison: an unsafe byte within the window could combine
        // with this one and change its weight. Once the window is clear, a primary difference is
        // final whatever follows.
        if (!check_to(i + c.window)) return -1;
        if (c.primary[t[i]] != tp[i]) return 0;
    }
    // If the text is longer, its next byte must be checked too. An ignorable character there, such
    // as a control character, adds no primary weight, so the texts could still be equal.
    if (n != m) {
        // The shorter has run out of primary weights where the longer still has one.
        return check_to(common + c.window) ? 0 : -1;
    }
    // The primary weights all match, so only accents can differ. A kOnePrimary byte in the target
    // has accent weights that its class doesn't describe.
    if (!target_simple_) return -1;
    const auto* tf = reinterpret_cast<const uint8_t*>(target_full_.data());
    uint8_t not_simple = 0;
    uint8_t full_diff = 0;
    for (size_t i = 0; i < n; ++i) {
        not_simple |= c.not_simple[t[i]];
        full_diff |= static_cast<uint8_t>(c.full[t[i]] ^ tf[i]);
    }
    // Tested before full_diff, because the full class of a byte that isn't simple says nothing
    // about equality.
    if (not_simple != 0) return -1;
    return full_diff == 0 ? 1 : 0;
}

bool CollationEqual::operator()(std::string_view text) const {
    const int v = Verdict(text);
    return v >= 0 ? v == 1 : CompareText(text, target_) == 0;
}

// The old collation is destroyed together with its class table, which existing CollationEqual
// objects still point to; create them anew after this call. Sort keys made earlier can't be
// compared with new ones either.
void SetCollationLocale(const std::string& icuLocale) {
    CurrentCollation() = OpenCollation(icuLocale);
}

// Installs a collator built from tailoring rules, at the same secondary strength as the locale
// ones. Rules that ICU rejects select root instead, and CollationLocale returns an empty name in
// both cases.
void SetCollationRules(std::u16string_view rules) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCollator, CollatorCloser> coll(
        ucol_openRules(rules.data(), static_cast<int32_t>(rules.size()), UCOL_DEFAULT,
                       UCOL_SECONDARY, nullptr, &status));
    if (U_FAILURE(status) || coll == nullptr) {
        CurrentCollation() = OpenCollation("");
        return;
    }
    CurrentCollation() = Collation{std::move(coll), "", nullptr};
}

std::string CollationLocale() { return CurrentCollation().locale; }

std::u16string Cp1251ToUtf16(std::string_view bytes) {
    std::u16string out(bytes.size(), u'\0');
    for (size_t i = 0; i < bytes.size(); ++i) out[i] = kToUtf16[static_cast<uint8_t>(bytes[i])];
    return out;
}

char16_t Cp1251CharToUtf16(unsigned char byte) { return kToUtf16[byte]; }

// Characters without a byte become '?'. A surrogate pair gives a single '?', so the result can be
// shorter than the input.
std::string Utf16ToCp1251(std::u16string_view text) {
    const auto& table = FromUtf16Table();
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // Only a complete pair is taken as one character; a lone surrogate falls through to the
        // table, where it is unmapped and gives its own '?'.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            ++i;  // a supplementary character: never in the code page
            out.push_back('?');
            continue;
        }
        const uint16_t b = table[c];
        out.push_back(b == kUnmapped ? '?' : static_cast<char>(b));
    }
    return out;
}

// Changes only a to z, independent of locale; Cyrillic letters and other bytes from 0x80 up stay
// as they are.
void AsciiUpperInPlace(std::string& text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
    }
}

}  // namespace velmora
