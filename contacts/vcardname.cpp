/*
 * Joins the components of vCard's N into one display name and splits such a name back into five
 * slots, both through the same index constants and without shared state.
 */
#include "contacts/vcardname.h"

#include "contacts/unicode.h"

namespace velmora {

namespace {

enum Part : size_t { kFamily = 0, kGiven = 1, kAdditional = 2, kPrefix = 3, kSuffix = 4 };

}  // namespace

std::u16string NameOfParts(const std::vector<std::u16string>& parts) {
    std::u16string name;
    // Written order differs from N's order: the prefix, index 3, comes first.
    for (const size_t i : {kPrefix, kFamily, kGiven, kAdditional, kSuffix}) {
        // The size test must precede the access: N with two components has no index 2 to 4.
        if (i >= parts.size() || parts[i].empty()) continue;
        if (!name.empty()) name += u' ';
        name += parts[i];
    }
    return name;
}

std::array<std::u16string, 5> PartsOfName(std::u16string_view name) {
    std::vector<std::u16string_view> words;
    size_t i = 0;
    while (i < name.size()) {
        while (i < name.size() && IsBlank(name[i])) ++i;
        const size_t start = i;
        while (i < name.size() && !IsBlank(name[i])) ++i;
        // Trailing blanks leave i equal to start, so no empty word is added.
        if (i > start) words.push_back(name.substr(start, i - start));
    }
    std::array<std::u16string, 5> parts;
    if (words.size() == 1) {
        parts[kGiven] = words[0];
    } else if (words.size() >= 2) {
        parts[kFamily] = words[0];
        parts[kGiven] = words[1];
        for (size_t w = 2; w < words.size(); ++w) {
            if (!parts[kAdditional].empty()) parts[kAdditional] += u' ';
            parts[kAdditional] += words[w];
        }
    }
    return parts;
}

}  // namespace velmora
