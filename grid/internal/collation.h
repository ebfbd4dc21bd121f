#pragma once

// The process's one collator and the helpers its users share. Private to the grid library.

#include <unicode/ucol.h>
#include <unicode/utypes.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "grid/text.h"

namespace velmora::internal {

struct CollatorCloser {
    void operator()(UCollator* c) const { ucol_close(c); }
};

// How the collator orders texts of bytes that have one primary weight each, in no contraction,
// and the common secondary weight with marks above it (a letter, or a letter with combining
// marks; see BuildSortBytes): by the sequence of the bytes' primary weights, then, where those
// are the same, by the bytes' marks, byte by byte. primary[b] ranks b's primary weight (1 for
// the least), 0 for a byte that does not take part; secondary[b] ranks b's marks among the
// bytes of the same primary weight (0 for none). Every byte is 0 when the collator compares
// anything more at its strength (a case level, secondary weights backwards, variable weights).
struct SortBytes {
    std::array<uint8_t, 256> primary;
    std::array<uint8_t, 256> secondary;
};

struct Collation {
    std::unique_ptr<UCollator, CollatorCloser> collator;
    std::string locale;
    std::unique_ptr<CollationEqual::ByteClasses> classes;  // built on first use
    std::unique_ptr<SortBytes> sort_bytes;                 // built on first use
};

// A collator of the ICU locale ("" for root) at secondary strength; root when it cannot open.
Collation OpenCollation(const std::string& icuLocale);

// The collator every comparison uses; opened on first use from the environment.
Collation& CurrentCollation();
// The current collator's SortBytes.
const SortBytes& CurrentSortBytes();

// The sort key of UTF-16 text without its final NUL.
void AppendRawSortKey(std::string& out, const UCollator* coll, const UChar* text, int32_t length);
std::string RawSortKey(const UCollator* coll, const UChar* text, int32_t length);

}  // namespace velmora::internal
