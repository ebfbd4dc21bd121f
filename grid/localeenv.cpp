// Which collation locale the environment asks for.

#include <string>

#include "grid/text.h"

namespace velmora {

std::string CollationLocaleFromEnvironment(const char* lc_all, const char* lc_collate,
                                           const char* lang) {
    const char* chosen = nullptr;
    // The first value neither null nor empty decides alone: lc_all "C" with lang "de_DE" returns
    // empty, without trying lang.
    for (const char* v : {lc_all, lc_collate, lang}) {
        if (v != nullptr && *v != '\0') {
            chosen = v;
            break;
        }
    }
    if (chosen == nullptr) return {};
    std::string name(chosen);
    // Cut before the test below, so "C.UTF-8" counts as "C"; "de_DE@euro" gives "de_DE".
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return {};
    return name;
}

}  // namespace velmora
