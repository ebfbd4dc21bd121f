#pragma once

// VELMORA_GRID_ASSERT(condition, what): the grid library's check of an invariant that only its
// own code keeps (how a cell store's rows and blocks may be let go of, what a cell's operations
// are given). Where VELMORA_GRID_CHECKS is defined, as the debug and the sanitizer builds do, a
// false condition prints what and where, then aborts; elsewhere the check compiles to nothing
// and the condition is not evaluated. kGridChecks says which, for bookkeeping that only the
// checks read.
//
// Example:
//   VELMORA_GRID_ASSERT(!cell.Owns(), "a row let go of whole owns no string");

#include <cstdio>
#include <cstdlib>

namespace velmora::internal {

#if defined(VELMORA_GRID_CHECKS)
inline constexpr bool kGridChecks = true;

[[noreturn]] inline void GridCheckFailed(const char* condition, const char* what, const char* file,
                                         int line) {
    std::fprintf(stderr, "velmora grid: check failed: %s (%s) at %s:%d\n", what, condition, file,
                 line);
    std::abort();
}

#define VELMORA_GRID_ASSERT(condition, what) \
    ((condition) ? static_cast<void>(0)      \
                 : ::velmora::internal::GridCheckFailed(#condition, what, __FILE__, __LINE__))
#else
inline constexpr bool kGridChecks = false;

// Unevaluated, so that names used only in checks still count as used.
#define VELMORA_GRID_ASSERT(condition, what) static_cast<void>(sizeof(!(condition)))
#endif

}  // namespace velmora::internal
