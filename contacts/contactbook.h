#pragma once

// ContactBook: the contacts of the "Контакты" page, in a TmStrGrid the page shows: row 0 the
// header "Имя", "Номер", "Заметка", then one row a number (a person with a mobile and a work
// number is two rows, the note saying which is which). The book owns its rules:
//
//   - names and notes hold only what contacts.fdf can carry (tabletext.h); refused, never
//     changed: Add(u"Мама 🙂", u"89161234567", u"") -> refused, the message names the 🙂
//   - numbers are valid and stored as E.164: Add(u"Иван", u"8 916 123-45-67", u"") stores
//     "+79161234567"
//   - a number is in the book once: adding it again is refused, importing it again merges
//   - the ten numbers picked last are remembered, newest first (MarkUsed)
//
// Sorting and search go through the grid's own SortCompleteRows and FindFirstInCol/FindNext:
// names and notes sort as locale text (soString), numbers by their digits (byte order of
// "+digits", soStringCaseSensitive); the search looks in a folded text of each contact kept in
// column 3, past the grid's ColCount of 3 where no view shows it (searchkey.h). Rows never move
// but by Delete and SortBy; an added contact goes to the end.
//
// contacts.fdf (Windows-1251, CR LF): the header, then name|+E164|note|rank, where rank, the
// cell the operator table's format leaves empty, is 1..10 for the numbers picked last and
// empty for the others; the header's fourth cell names the order the user chose, if any
// ("сортировка: Имя", "сортировка: Номер, по убыванию"):
//
//   Имя|Номер|Заметка|сортировка: Имя
//   Иван Петров|+79161234567|мобильный|1
//   Иван Петров|+74951234567|рабочий|
//
// Lifetime: Grid() refers to a grid that Load replaces; take it again after a Load.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "contacts/importsummary.h"
#include "contacts/privatefile.h"
#include "contacts/vcardreader.h"
#include "grid/mStrGrid.h"

namespace velmora {

struct Contact {
    std::u16string name;
    std::string number;  // E.164
    std::u16string note;

    friend bool operator==(const Contact&, const Contact&) = default;
};

// The outcome of an edit: the row it went to, or why it was refused (in Russian).
struct ContactEdit {
    int32_t row = -1;
    std::u16string refusal;

    bool Ok() const { return refusal.empty(); }
};

class ContactBook {
public:
    enum Column : int32_t { kName = 0, kNumber = 1, kNote = 2 };
    static constexpr int32_t kColumns = 3;
    static constexpr int32_t kSearchColumn = 3;
    static constexpr size_t kUsedLast = 10;

    ContactBook();
    ~ContactBook();
    ContactBook(const ContactBook&) = delete;
    ContactBook& operator=(const ContactBook&) = delete;

    // Row 0 is the header; the contacts are rows 1..Count(). Cells are Windows-1251.
    const TmStrGrid& Grid() const { return *grid_; }
    int32_t Count() const { return grid_->RowCount() - 1; }
    // The contact of row 1..Count() (UTF-16 name and note).
    Contact At(int32_t row) const;
    // The row of a number in E.164, or -1.
    int32_t RowOf(std::string_view e164) const;

    // Blanks around the name, number and note go. The first rule broken, in the order name,
    // number, note, then a number already in the book, refuses the edit.
    ContactEdit Add(std::u16string_view name, std::u16string_view number, std::u16string_view note);
    ContactEdit Change(int32_t row, std::u16string_view name, std::u16string_view number,
                       std::u16string_view note);
    // False for a row outside 1..Count().
    bool Delete(int32_t row);
    // Why Add would refuse the contact now (empty: it would take it).
    std::u16string Refusal(std::u16string_view name, std::u16string_view number,
                           std::u16string_view note) const;
    // Add's rules, but the contact goes to row (1..Count()+1) and the rows from there move
    // down: how a deleted contact comes back in its place.
    ContactEdit Insert(int32_t row, std::u16string_view name, std::u16string_view number,
                       std::u16string_view note);

    // Every number of every card: added, merged into the contact that has it (its empty name
    // and note filled from the card), or refused; the file's problems are passed on. The note
    // is the number's kinds and label, then the card's NOTE ("мобильный, Дача; Соседка"). A
    // name or note with characters Windows-1251 lacks comes in by its nearest form
    // (Nearest1251), which the summary lists; one with no such form is refused.
    ImportSummary Import(const VCardFile& file);
    // The book as vCard 3.0: the rows of one name as one card, each note taken apart as Import
    // joined it (kinds as TYPE, label, NOTE when the card's numbers share it), so that
    // importing the file into an empty book gives the same rows.
    std::string ExportVCard() const;

    // column is kName, kNumber or kNote; descending reverses the order. The order is the
    // book's from then on: kept in the file, applied again at each load and by KeepOrder.
    void SortBy(Column column, bool descending = false);
    // The order last chosen, while there is one.
    struct Order {
        Column column = kName;
        bool descending = false;
        friend bool operator==(const Order&, const Order&) = default;
    };
    const std::optional<Order>& SortOrder() const { return order_; }
    // Sorts the book again by its order (after an import or an edit put rows out of it); false
    // when it has none. Rows already in order do not move.
    bool KeepOrder();

    // The rows whose name, note or number holds what the user typed, case ignored, in row
    // order; every row for a blank text.
    std::vector<int32_t> Find(std::u16string_view typed);

    // The contact of row was picked: its number goes to the top of the ones picked last.
    void MarkUsed(int32_t row);
    // The rows of the numbers picked last, newest first, at most ten.
    std::vector<int32_t> UsedLast() const;
    // Their numbers (E.164), newest first.
    const std::vector<std::string>& UsedNumbers() const { return used_; }

    // Replaces the book by contacts.fdf (an empty book when it is missing or unreadable). Rows
    // that are not taken (an invalid number, a name with a control character, a number twice)
    // are listed; the file should not be replaced without the user's word then.
    TableLoad Load(const std::filesystem::path& path);
    // Writes contacts.fdf atomically, mode 0600.
    bool Save(const std::filesystem::path& path, std::error_code* error = nullptr) const;

    // Counts every change (of the rows, their order or the numbers picked last).
    uint64_t Revision() const { return revision_; }

private:
    struct Checked;
    bool Check(std::u16string_view name, std::u16string_view number, std::u16string_view note,
               int32_t self, Checked& out, std::u16string& refusal) const;
    void Write(int32_t row, const Checked& contact);
    void Reindex();
    void Sort(Order order);
    void CheckRow(int32_t row) const;
    void CheckInvariants() const;

    std::unique_ptr<TmStrGrid> grid_;
    std::unordered_map<std::string, int32_t> rows_;  // E.164 -> row
    std::vector<std::string> used_;                  // E.164, newest first
    std::optional<Order> order_;                     // the order the user chose
    uint64_t revision_ = 0;
};

}  // namespace velmora
