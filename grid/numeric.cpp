#include "grid/numeric.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

namespace velmora {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const char* SkipDigits(const char* p, const char* end) {
    while (p != end && IsDigit(*p)) ++p;
    return p;
}

// Decimal order of magnitude of a mantissa and exponent that std::from_chars found out of range:
// positive means the value overflowed, otherwise it underflowed. Saturates instead of
// overflowing for any number of digits.
int64_t Magnitude(const char* int_begin, const char* int_end, const char* frac_begin,
                  const char* frac_end, const char* exp_begin, const char* exp_end) {
    constexpr int64_t kCap = int64_t{1} << 40;
    int64_t mag = 0;
    const char* p = int_begin;
    while (p != int_end && *p == '0') ++p;
    if (p != int_end) {
        mag = int_end - p;
    } else {
        const char* q = frac_begin;
        while (q != frac_end && *q == '0') ++q;
        mag = -(q - frac_begin);
    }
    bool exp_negative = false;
    const char* e = exp_begin;
    if (e != exp_end && (*e == '+' || *e == '-')) exp_negative = *e++ == '-';
    int64_t exp = 0;
    for (; e != exp_end; ++e) {
        if (exp < kCap) exp = exp * 10 + (*e - '0');
    }
    return mag + (exp_negative ? -exp : exp);
}

}  // namespace

double NumericValue(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end && *p == ' ') ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';

    // std::from_chars takes neither blanks nor a plus sign, so it is given the unsigned
    // number only; it reads the point in every locale and rounds correctly.
    const char* const number = p;
    const char* const int_end = SkipDigits(p, end);
    const char* frac_begin = int_end;
    const char* frac_end = int_end;
    p = int_end;
    if (p != end && *p == '.') {
        frac_begin = p + 1;
        frac_end = SkipDigits(frac_begin, end);
        p = frac_end;
    }
    if (int_end == number && frac_end == frac_begin) return 0.0;  // no digit: no number

    const char* number_end = p;
    const char* exp_begin = p;
    const char* exp_end = p;
    if (p != end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q != end && (*q == '+' || *q == '-')) ++q;
        const char* const digits_end = SkipDigits(q, end);
        // An exponent letter without digits is dropped with its sign.
        if (digits_end != q) {
            exp_begin = p + 1;
            exp_end = digits_end;
            number_end = digits_end;
        }
    }

    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(number, number_end, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        value = Magnitude(number, int_end, frac_begin, frac_end, exp_begin, exp_end) > 0
                    ? std::numeric_limits<double>::infinity()
                    : 0.0;
    } else if (ec != std::errc() || ptr != number_end) {
        // Every accepted form is one std::from_chars reads whole.
        value = 0.0;
    }
    return negative ? -value : value;
}

}  // namespace velmora
