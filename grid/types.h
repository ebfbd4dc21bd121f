#pragma once

// The small shared types of the grid library: key comparison kinds, how fixed cells take part,
// the list's tag type and the largest key length.

#include <cstdint>

namespace velmora {

// How keys are compared, in the list's sorting and in the grid's sorting and search.
enum TMSortType : uint8_t {
    soString,               // case-insensitive text by the user's collation locale
    soStringCaseSensitive,  // byte-wise unsigned comparison, a prefix before its extensions
    soNumeric,              // NumericValue of the key text
};

// How the grid's fixed rows and columns take part in sorting and search.
enum HandleFixed : uint8_t { hfNot, hfSmart, hfYes };

// An object reference carried beside a list text; lists never own what it points to.
using TObject = void*;

inline constexpr int32_t kMaxKeyLen = 2147483647;

}  // namespace velmora
