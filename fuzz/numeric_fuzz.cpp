// NumericValue on arbitrary bytes: never crashes, never NaN, and agrees exactly with a reader
// written independently here: a state machine that finds the longest prefix of the number form
// ending in a complete number, handed to the C library's strtod (correctly rounded; the fuzzer
// never leaves the C locale, whose separator is the point).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "grid/numeric.h"

namespace {

enum class State { kBlanks, kSign, kInt, kPoint, kFrac, kExpLetter, kExpSign, kExp };

bool Accepting(State s) {
    return s == State::kInt || s == State::kPoint || s == State::kFrac || s == State::kExp;
}

// The next state, or false when c does not continue the form from s.
bool Step(State s, char c, State& next) {
    const bool digit = c >= '0' && c <= '9';
    const bool exp_letter = c == 'e' || c == 'E';
    const bool sign = c == '+' || c == '-';
    switch (s) {
        case State::kBlanks:
            if (c == ' ') return next = State::kBlanks, true;
            if (sign) return next = State::kSign, true;
            [[fallthrough]];
        case State::kSign:
            if (digit) return next = State::kInt, true;
            if (c == '.') return next = State::kPoint, true;
            if (exp_letter) return next = State::kExpLetter, true;
            return false;
        case State::kInt:
            if (digit) return next = State::kInt, true;
            if (c == '.') return next = State::kPoint, true;
            if (exp_letter) return next = State::kExpLetter, true;
            return false;
        case State::kPoint:
        case State::kFrac:
            if (digit) return next = State::kFrac, true;
            if (exp_letter) return next = State::kExpLetter, true;
            return false;
        case State::kExpLetter:
            if (sign) return next = State::kExpSign, true;
            [[fallthrough]];
        case State::kExpSign:
        case State::kExp:
            if (digit) return next = State::kExp, true;
            return false;
    }
    return false;
}

double Reference(std::string_view text) {
    State s = State::kBlanks;
    size_t begin = 0;
    size_t good_end = 0;  // end of the longest prefix that ends in a complete number
    bool good = false;
    for (size_t i = 0; i < text.size(); ++i) {
        State next;
        if (!Step(s, text[i], next)) break;
        if (s == State::kBlanks && next != State::kBlanks) begin = i;
        s = next;
        if (Accepting(s)) {
            good = true;
            good_end = i + 1;
        }
    }
    if (!good) return 0.0;
    const std::string number(text.substr(begin, good_end - begin));
    // strtod refuses a mantissa without digits (".", "-.e5"); its value is zero.
    return std::strtod(number.c_str(), nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const double got = velmora::NumericValue(text);
    const double want = Reference(text);
    if (std::isnan(got) || !(got == want)) {
        std::fprintf(stderr, "NumericValue gave %.17g, the reference %.17g\n", got, want);
        std::abort();
    }
    return 0;
}
