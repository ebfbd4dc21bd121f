#pragma once

// NumericValue: how text reads as a number for the soNumeric sorts and search.
//
// Example:
//   NumericValue("  -1.5e3")   // -> -1500
//   NumericValue("12abc")      // -> 12: read up to where reading fails
//   NumericValue("1,5")        // -> 1: the point is the only decimal separator
//   NumericValue("abc")        // -> 0

#include <string_view>

namespace velmora {

// The numeric value of a text, as the list's numeric sort and the grid's numeric search read it.
// Form: spaces (0x20 only), an optional sign, digits, optionally '.' and digits, optionally
// e or E with an optional sign and at least one digit, then the end; the point is the decimal
// separator in every locale. A text that does not read whole is read up to the character where
// reading failed; a text with no leading number is 0. A dangling exponent letter is dropped
// (2e reads 2, -3E+x reads -3); a value beyond the range of a double gives +-infinity.
double NumericValue(std::string_view text);

}  // namespace velmora
