#include "contacts/importsummary.h"

#include <algorithm>

namespace velmora {

namespace {

std::u16string Number(size_t n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

}  // namespace

std::u16string ImportSummary::Text(size_t max_lines) const {
    std::u16string text = u"Добавлено: " + Number(added) + u".\nОбъединено с уже записанными: " +
                          Number(merged) + u".\nНе принято: " + Number(refused) + u".";
    size_t shown = 0;
    size_t refusals = 0;
    for (const ImportEntry& e : entries) {
        if (e.outcome != ImportEntry::kRefused) continue;
        ++refusals;
        if (shown == max_lines) continue;
        if (shown == 0) text += u"\n\nНе приняты:";
        text += u"\n«" + e.name + u"»";
        if (!e.number.empty()) text += u" (" + e.number + u")";
        text += u": " + e.reason;
        ++shown;
    }
    if (refusals > shown) text += u"\n…и ещё " + Number(refusals - shown) + u".";
    if (!renamed.empty()) {
        text += u"\n\nЗаписаны без букв, которых нет в Windows-1251:";
        const size_t n = std::min(renamed.size(), max_lines);
        for (size_t i = 0; i < n; ++i)
            text += u"\n«" + renamed[i].from + u"» → «" + renamed[i].to + u"»";
        if (renamed.size() > n) text += u"\n…и ещё " + Number(renamed.size() - n) + u".";
    }
    if (!problems.empty()) {
        text += u"\n\nЗамечания к файлу:";
        const size_t n = std::min(problems.size(), max_lines);
        for (size_t i = 0; i < n; ++i) text += u"\n" + problems[i].text;
        if (problems.size() > n) text += u"\n…и ещё " + Number(problems.size() - n) + u".";
    }
    return text;
}

}  // namespace velmora
