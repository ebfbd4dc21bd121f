#pragma once

// Journal: every message recorded as sent or skipped, in a TmStrGrid that the "Журнал" page
// shows: row 0 the header, then one row a record in the order they were made. Cells are
// Windows-1251; the texts (which may hold line breaks, "|" or characters the code page lacks)
// are escaped as textescape.h says, the number is E.164. The search goes through the grid's
// FindFirstInCol/FindNext over a folded text of each record kept in a column no view shows, as
// the contact book's does (searchkey.h).
//
// journal.fdf (Windows-1251, CR LF, mode 0600): the header, a row "Вести журнал|нет|" only
// while the journal is switched off, then the records:
//
//   Дата|Оператор|Сайт|Имя|Номер|Текст|Итог|
//   2027-01-02 14:03:11|МТС|www.mts.ru|Иван Петров|+79161234567|Буду в 7\nКупи хлеба|отправлено|
//
// A record is appended to the file and made durable (fdatasync) before Record returns, so that
// a kill right after loses nothing and a record costs the same with 10^5 rows as with none;
// the whole file is rewritten atomically (Save) only for "Очистить" and the switch.
//
// Lifetime: Grid() refers to a grid that Load replaces; take it again after a Load.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "contacts/privatefile.h"
#include "grid/mStrGrid.h"

namespace velmora {

enum class JournalOutcome { kSent, kSkipped };

struct JournalEntry {
    std::u16string when;  // local date and time, "2027-01-02 14:03:11"
    std::u16string operatorCaption;
    std::u16string site;  // the host
    std::u16string name;
    std::string number;  // E.164
    std::u16string text;
    JournalOutcome outcome = JournalOutcome::kSent;

    friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
};

// "отправлено", "пропущено".
std::u16string OutcomeText(JournalOutcome outcome);

class Journal {
public:
    enum Column : int32_t {
        kWhen = 0,
        kOperator,
        kSite,
        kName,
        kNumber,
        kText,
        kOutcome,
    };
    static constexpr int32_t kColumns = 7;
    static constexpr int32_t kSearchColumn = 7;

    Journal();
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    const TmStrGrid& Grid() const { return *grid_; }
    // Records are rows 1..Count(), oldest first.
    int32_t Count() const { return grid_->RowCount() - 1; }
    JournalEntry At(int32_t row) const;
    // The header's caption of column.
    static std::u16string Caption(int32_t column);

    // Appends entry to path (creating it with its header, mode 0600) and syncs it, then adds it
    // here. False, with error, when the file could not take it: nothing is added then. A
    // journal switched off records nothing (and returns true).
    bool Record(const JournalEntry& entry, const std::filesystem::path& path,
                std::error_code* error = nullptr);

    bool Keeping() const { return keeping_; }
    void SetKeeping(bool on);
    void Clear();

    // The rows whose name, number, text, operator or site holds what the user typed, case
    // ignored, in row order; every row for a blank text.
    std::vector<int32_t> Find(std::u16string_view typed);

    // The operator of the newest record sent to e164, else of the newest record sent at all;
    // empty when there is none.
    std::u16string LastOperator(std::string_view e164) const;

    TableLoad Load(const std::filesystem::path& path);
    bool Save(const std::filesystem::path& path, std::error_code* error = nullptr) const;

    // Counts the changes a rewrite of the file would have to carry (Record makes its own
    // write, so it counts none).
    uint64_t Revision() const { return revision_; }

private:
    void Put(int32_t row, const std::string (&cells)[kColumns]);
    // Gives every record its search text.
    void KeyRows();

    std::unique_ptr<TmStrGrid> grid_;
    int32_t keyed_ = 1;  // the rows before this one have their search text
    bool keeping_ = true;
    uint64_t revision_ = 0;
};

// The rows of journal as CSV (RFC 4180: the header, then one record a line, CR LF, a field in
// double quotes when it holds a comma, a quote or a line break, a quote doubled), in UTF-8 with a
// byte order mark, so that spreadsheet programs show the Cyrillic; numbers in E.164.
std::string JournalCsv(const Journal& journal, const std::vector<int32_t>& rows);

// Appends the bytes line (one CR LF ended row) to the regular file path and syncs it; a new
// file gets header first and mode 0600, and its folder is synced. A file whose last line lacks
// its CR LF (a write cut short) gets one first, so the row stands on its own line. Only a
// regular file is opened (a FIFO or device is refused: not_supported).
bool AppendLineDurably(const std::filesystem::path& path, std::string_view header,
                       std::string_view line, std::error_code* error);

}  // namespace velmora
