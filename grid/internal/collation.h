#pragma once

// The process's one collator and the helpers its users share. Private to the grid library.

#include <unicode/ucol.h>
#include <unicode/utypes.h>

#include <cstdint>
#include <memory>
#include <string>

#include "grid/text.h"

namespace velmora::internal {

struct CollatorCloser {
    void operator()(UCollator* c) const { ucol_close(c); }
};

struct Collation {
    std::unique_ptr<UCollator, CollatorCloser> collator;
    std::string locale;
    std::unique_ptr<CollationEqual::ByteClasses> classes;  // built on first use
};

// A collator of the ICU locale ("" for root) at secondary strength; root when it cannot open.
Collation OpenCollation(const std::string& icuLocale);

// The collator every comparison uses; opened on first use from the environment.
Collation& CurrentCollation();

// The sort key of UTF-16 text without its final NUL.
void AppendRawSortKey(std::string& out, const UCollator* coll, const UChar* text, int32_t length);
std::string RawSortKey(const UCollator* coll, const UChar* text, int32_t length);

}  // namespace velmora::internal
