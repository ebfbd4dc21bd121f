// CollationEqual: deciding most equality tests under the collator from the bytes alone.

#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "grid/internal/codepage.h"
#include "grid/internal/collation.h"
#include "grid/text.h"

namespace velmora {

namespace {

using internal::CollatorCloser;
using internal::FromUtf16Table;
using internal::kToUtf16;
using internal::kUnmapped;
using internal::RawSortKey;

struct SetCloser {
    void operator()(USet* s) const { uset_close(s); }
};

void FillFlags(CollationEqual::ByteClasses& c) {
    for (int b = 0; b < 256; ++b) {
        c.unsafe[b] = c.kind[b] == CollationEqual::kUnsafe ? 1 : 0;
        c.not_simple[b] = c.kind[b] == CollationEqual::kSimple ? 0 : 1;
    }
}

CollationEqual::ByteClasses BuildByteClasses(const UCollator* coll) {
    CollationEqual::ByteClasses c{};
    c.kind.fill(CollationEqual::kUnsafe);
    c.window = 1;
    for (int b = 0; b < 256; ++b) {
        c.primary[b] = static_cast<uint8_t>(b);
        c.full[b] = static_cast<uint8_t>(b);
    }
    UErrorCode status = U_ZERO_ERROR;
    // Numeric ordering weighs digit runs as numbers ("01" equals "1"): nothing is positional.
    if (ucol_getAttribute(coll, UCOL_NUMERIC_COLLATION, &status) == UCOL_ON || U_FAILURE(status)) {
        FillFlags(c);
        return c;
    }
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
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            str.resize(static_cast<size_t>(len));
            status = U_ZERO_ERROR;
            len = uset_getItem(contractions.get(), i, &start, &end, str.data(),
                               static_cast<int32_t>(str.size()), &status);
        }
        if (U_FAILURE(status)) return c;
        if (len == 0) {  // a range of single code points: mark those in the code page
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
            c.window = std::max(c.window, static_cast<size_t>(len));
        }
    }

    std::array<std::string, 256> pkey;
    std::array<std::string, 256> fkey;
    for (int b = 0; b < 256; ++b) {
        const UChar u = kToUtf16[b];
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
            if (c.kind[d] == CollationEqual::kSimple && pkey[d] == pkey[b]) {
                if (c.kind[b] == CollationEqual::kUnsafe) c.kind[b] = CollationEqual::kOnePrimary;
                c.primary[b] = static_cast<uint8_t>(d);
                break;
            }
        }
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

struct ElementsCloser {
    void operator()(UCollationElements* e) const { ucol_closeElements(e); }
};

// One collation element: its primary weight (32 bits) and secondary weight (16 bits).
struct Element {
    uint32_t primary;
    uint32_t secondary;
};

// The collation elements of one character, or false when the iterator fails. The iterator hands
// out each element in 32-bit halves: the first with the top 16 bits of the primary weight and the
// top byte of the secondary, a continuation (low byte 0xC0) with the rest.
bool ElementsOf(const UCollator* coll, UChar u, std::vector<Element>& out) {
    out.clear();
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UCollationElements, ElementsCloser> it(
        ucol_openElements(coll, &u, 1, &status));
    if (U_FAILURE(status) || !it) return false;
    for (;;) {
        const int32_t order = ucol_next(it.get(), &status);
        if (U_FAILURE(status)) return false;
        if (order == UCOL_NULLORDER) return true;
        const auto half = static_cast<uint32_t>(order);
        if ((half & 0xC0) == 0xC0) {
            if (out.empty()) return false;
            out.back().primary |= half >> 16;
            out.back().secondary |= (half >> 8) & 0xFF;
        } else {
            out.push_back({half & 0xFFFF0000u, half & 0xFF00u});
        }
    }
}

internal::SortBytes BuildSortBytes(const UCollator* coll, const CollationEqual::ByteClasses& c) {
    internal::SortBytes s{};
    // Only primary and secondary weights, compared forwards and with no variable weighting,
    // make a text's order that of its weight sequences.
    UErrorCode status = U_ZERO_ERROR;
    if (ucol_getStrength(coll) != UCOL_SECONDARY ||
        ucol_getAttribute(coll, UCOL_CASE_LEVEL, &status) != UCOL_OFF ||
        ucol_getAttribute(coll, UCOL_FRENCH_COLLATION, &status) != UCOL_OFF ||
        ucol_getAttribute(coll, UCOL_ALTERNATE_HANDLING, &status) != UCOL_NON_IGNORABLE ||
        U_FAILURE(status))
        return s;
    constexpr uint32_t kCommon = 0x0500;  // the common secondary weight
    // A byte takes part when it forms no contraction (CollationEqual's classes) and its first
    // element carries its one primary weight and the common secondary weight, any further ones
    // no primary weight and secondary weights above the common one (combining marks). Then a
    // text's secondary weights are, byte by byte, the common one and the byte's marks, and
    // between two texts of the same primary weights the first byte whose marks differ decides,
    // as its marks compare.
    struct Byte {
        int b;
        uint32_t primary;
        std::vector<uint32_t> marks;
    };
    std::vector<Byte> taking;
    std::vector<Element> elements;
    for (int b = 0; b < 256; ++b) {
        if (c.kind[static_cast<size_t>(b)] == CollationEqual::kUnsafe) continue;
        if (!ElementsOf(coll, kToUtf16[b], elements) || elements.empty()) continue;
        bool fits = elements[0].primary != 0 && elements[0].secondary == kCommon;
        Byte byte{b, elements[0].primary, {}};
        for (size_t i = 1; i < elements.size() && fits; ++i) {
            fits = elements[i].primary == 0 && elements[i].secondary != kCommon &&
                   (elements[i].secondary > kCommon || elements[i].secondary == 0);
            if (elements[i].secondary != 0) byte.marks.push_back(elements[i].secondary);
        }
        if (fits) taking.push_back(std::move(byte));
    }
    // The elements' primary weights come before any reordering of scripts the collator does,
    // so the weights are put in order by the collator itself, at primary strength.
    std::unique_ptr<UCollator, CollatorCloser> primary(ucol_clone(coll, &status));
    if (U_FAILURE(status) || !primary) return s;
    ucol_setStrength(primary.get(), UCOL_PRIMARY);
    std::sort(taking.begin(), taking.end(), [](const Byte& x, const Byte& y) {
        return x.primary != y.primary ? x.primary < y.primary : x.marks < y.marks;
    });
    std::vector<std::pair<size_t, size_t>> groups;  // [first, end) of one primary weight
    for (size_t i = 0; i < taking.size(); ++i) {
        if (i == 0 || taking[i].primary != taking[i - 1].primary) groups.push_back({i, i});
        groups.back().second = i + 1;
    }
    std::stable_sort(groups.begin(), groups.end(), [&](const auto& x, const auto& y) {
        const UChar ux = kToUtf16[taking[x.first].b];
        const UChar uy = kToUtf16[taking[y.first].b];
        return ucol_strcoll(primary.get(), &ux, 1, &uy, 1) == UCOL_LESS;
    });
    if (groups.size() > 254) return s;
    for (size_t g = 0; g < groups.size(); ++g) {
        int secondary_rank = 0;
        for (size_t i = groups[g].first; i < groups[g].second; ++i) {
            if (i > groups[g].first && taking[i].marks != taking[i - 1].marks) ++secondary_rank;
            if (secondary_rank > 254) return {};
            s.primary[static_cast<size_t>(taking[i].b)] = static_cast<uint8_t>(g + 1);
            s.secondary[static_cast<size_t>(taking[i].b)] = static_cast<uint8_t>(secondary_rank);
        }
    }
    return s;
}

}  // namespace

namespace internal {

const SortBytes& CurrentSortBytes() {
    Collation& c = CurrentCollation();
    if (!c.sort_bytes)
        c.sort_bytes = std::make_unique<SortBytes>(
            BuildSortBytes(c.collator.get(), CollationEqual::Classes()));
    return *c.sort_bytes;
}

}  // namespace internal

const CollationEqual::ByteClasses& CollationEqual::Classes() {
    internal::Collation& c = internal::CurrentCollation();
    if (!c.classes) c.classes = std::make_unique<ByteClasses>(BuildByteClasses(c.collator.get()));
    return *c.classes;
}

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
    auto check_to = [&](size_t end) {
        end = std::min(end, n);
        uint8_t unsafe = 0;
        for (; checked < end; ++checked) unsafe |= c.unsafe[t[checked]];
        return unsafe == 0;
    };
    // Each position up to i stands for its own single primary weight, as in the target.
    const size_t common = std::min(n, m);
    for (size_t i = 0; i < common; ++i) {
        if (!check_to(i + c.window)) return -1;
        if (c.primary[t[i]] != tp[i]) return 0;
    }
    if (n != m) {
        // The shorter has run out of primary weights where the longer still has one.
        return check_to(common + c.window) ? 0 : -1;
    }
    if (!target_simple_) return -1;
    const auto* tf = reinterpret_cast<const uint8_t*>(target_full_.data());
    uint8_t not_simple = 0;
    uint8_t full_diff = 0;
    for (size_t i = 0; i < n; ++i) {
        not_simple |= c.not_simple[t[i]];
        full_diff |= static_cast<uint8_t>(c.full[t[i]] ^ tf[i]);
    }
    if (not_simple != 0) return -1;
    return full_diff == 0 ? 1 : 0;
}

bool CollationEqual::operator()(std::string_view text) const {
    const int v = Verdict(text);
    return v >= 0 ? v == 1 : CompareText(text, target_) == 0;
}

}  // namespace velmora
