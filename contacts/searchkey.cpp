/*
 * Finds contact rows by typed text, comparing folded Windows-1251 bytes. ContactSearchKey joins a
 * contact's name, note and number into one string, SearchNeedles folds the typed text the same
 * way, and FindTyped looks for each needle inside the given grid column. Both sides must go
 * through the same fold, or the byte comparison misses matches.
 */
#include "contacts/searchkey.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <iterator>

#include "contacts/tabletext.h"
#include "contacts/unicode.h"
#include "grid/mStrGrid.h"
#include "grid/text.h"

namespace velmora {

namespace {

// Stands between the parts of a key, so that the end of a name and the start of a note do not run
// together into a false match.
constexpr char kBetween = '\x01';

std::array<char, 256> MakeFold() {
    std::array<char, 256> t{};
    for (int b = 0; b < 256; ++b) {
        t[b] = static_cast<char>(b);
        const char16_t c = Cp1251CharToUtf16(static_cast<unsigned char>(b));
        const auto lower = static_cast<char16_t>(u_tolower(c));
        const std::string byte = Utf16ToCp1251(std::u16string_view(&lower, 1));
        // Takes the lower-case letter only if it survives the trip through the code page;
        // otherwise the byte keeps folding to itself.
        if (Cp1251CharToUtf16(static_cast<unsigned char>(byte[0])) == lower) t[b] = byte[0];
    }
    // Done after the loop, since the loop has folded Ё to ё; now "Ёлка" and "елка" give the same
    // key.
    const char e = Utf16ToCp1251(u"е")[0];
    t[static_cast<unsigned char>(Utf16ToCp1251(u"ё")[0])] = e;
    t[static_cast<unsigned char>(Utf16ToCp1251(u"Ё")[0])] = e;
    return t;
}

const std::array<char, 256>& Fold() {
    static const std::array<char, 256> table = MakeFold();
    return table;
}

// On false, digits may hold a partial result, so it is to be read only after true. "8 (916)" gives
// "8916"; "+" alone has no digits and fails.
bool NumberLike(std::u16string_view text, std::string& digits) {
    digits.clear();
    for (const char16_t c : text) {
        if (c >= u'0' && c <= u'9') {
            digits.push_back(static_cast<char>(c));
        } else if (c != u'+' && c != u'-' && c != u'(' && c != u')' && c != u'.' && c != u' ') {
            return false;
        }
    }
    return !digits.empty();
}

}  // namespace

std::string FoldCp1251(std::string_view text) {
    const std::array<char, 256>& fold = Fold();
    std::string out(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) out[i] = fold[static_cast<unsigned char>(text[i])];
    return out;
}

std::string ContactSearchKey(std::string_view name, std::string_view e164, std::string_view note) {
    std::string key = FoldCp1251(name);
    key += kBetween;
    key += FoldCp1251(note);
    key += kBetween;
    if (!e164.empty()) key.append(e164.substr(1));
    // A Russian number is also listed with 8 in place of +7: "+79161234567" adds "79161234567" and
    // "89161234567", so typing 8916 finds it as well.
    if (e164.size() == 12 && e164.starts_with("+7")) {
        key += kBetween;
        key += '8';
        key.append(e164.substr(2));
    }
    return key;
}

std::vector<std::string> SearchNeedles(std::u16string_view typed) {
    const std::u16string_view text = TrimBlanks(typed);
    // One empty needle means every row, while an empty list, returned below for text
    // CheckTableText objects to, means no row.
    if (text.empty()) return {std::string()};
    if (CheckTableText(text)) return {};
    std::vector<std::string> needles{FoldCp1251(Utf16ToCp1251(text))};
    std::string digits;
    // "916 123" gives two needles, "916 123" for names and notes and "916123" for numbers. Plain
    // digits give one, which saves a second identical search.
    if (NumberLike(text, digits) && digits != needles[0]) needles.push_back(std::move(digits));
    return needles;
}

namespace {

std::vector<int32_t> FindInColumn(TmStrGrid& g, int32_t column, const std::string& needle) {
    // Case-sensitive is enough because key and needle are already folded. These settings stay on
    // the grid after the search.
    g.SetKeyType(soStringCaseSensitive);
    g.SetSearchSubstring(true);
    g.SetUseFixed(hfNot);
    std::vector<int32_t> rows;
    int32_t col = -1;
    int32_t row = -1;
    for (bool found = g.FindFirstInCol(needle, column, col, row); found;
         found = g.FindNext(col, row)) {
        // Row 0 is left out; contacts are counted from row 1, as in FindTyped.
        if (row >= 1) rows.push_back(row);
    }
    return rows;
}

}  // namespace

std::vector<int32_t> FindTyped(TmStrGrid& grid, int32_t column, int32_t count,
                               std::u16string_view typed) {
    const std::vector<std::string> needles = SearchNeedles(typed);
    std::vector<int32_t> rows;
    // Blank text lists rows 1 to count, so count 3 gives 1, 2, 3. count is not used when there is
    // something to search for.
    if (needles.size() == 1 && needles[0].empty()) {
        rows.resize(static_cast<size_t>(count));
        for (int32_t r = 1; r <= count; ++r) rows[static_cast<size_t>(r - 1)] = r;
        return rows;
    }
    for (const std::string& needle : needles) {
        std::vector<int32_t> more = FindInColumn(grid, column, needle);
        std::vector<int32_t> both;
        both.reserve(rows.size() + more.size());
        // set_union needs both lists in ascending order and keeps that order; a row that both
        // needles hit appears once.
        std::set_union(rows.begin(), rows.end(), more.begin(), more.end(),
                       std::back_inserter(both));
        rows = std::move(both);
    }
    return rows;
}

}  // namespace velmora
