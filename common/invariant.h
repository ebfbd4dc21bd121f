#pragma once

// VELMORA_INVARIANT(condition, what): the check of a rule that one class owns (the book's
// numbers are E.164 and unique, the recent texts are distinct, one page box at a time...), the
// one check of the program's own code (the grid library keeps VELMORA_GRID_ASSERT). Where the
// sanitizers run and in debug builds a broken rule stops the program at once with what it was; a
// release build does not evaluate the condition.
//
//   VELMORA_INVARIANT(rows_ == grid_.RowCount() - 1, "the book counts its rows")

#if defined(VELMORA_CHECKS)

#include <cstdio>
#include <cstdlib>

#define VELMORA_INVARIANT(condition, what)                                                       \
    do {                                                                                         \
        if (!(condition)) {                                                                      \
            std::fprintf(stderr, "%s:%d: invariant broken: %s (%s)\n", __FILE__, __LINE__, what, \
                         #condition);                                                            \
            std::abort();                                                                        \
        }                                                                                        \
    } while (false)

#else

#define VELMORA_INVARIANT(condition, what) \
    do {                                   \
        if (false) (void)(condition);      \
    } while (false)

#endif
