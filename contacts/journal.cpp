#include "contacts/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <utility>

#include "common/invariant.h"
#include "contacts/phonenumber.h"
#include "contacts/searchkey.h"
#include "contacts/textescape.h"
#include "contacts/unicode.h"
#include "grid/text.h"

namespace velmora {

namespace {

const std::string& HeaderCell(int32_t column) {
    static const std::string kHeader[Journal::kColumns] = {
        Utf16ToCp1251(u"Дата"), Utf16ToCp1251(u"Оператор"), Utf16ToCp1251(u"Сайт"),
        Utf16ToCp1251(u"Имя"),  Utf16ToCp1251(u"Номер"),    Utf16ToCp1251(u"Текст"),
        Utf16ToCp1251(u"Итог")};
    return kHeader[column];
}

const std::string kOffCell = Utf16ToCp1251(u"Вести журнал");
const std::string kNo = Utf16ToCp1251(u"нет");
const std::string kSent = Utf16ToCp1251(u"отправлено");
const std::string kSkipped = Utf16ToCp1251(u"пропущено");

std::u16string Number(int64_t n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

std::string HeaderLine() {
    std::string line;
    for (int32_t c = 0; c < Journal::kColumns; ++c) line += HeaderCell(c) + '|';
    return line + "\r\n";
}

std::string RowLine(const std::string (&cells)[Journal::kColumns]) {
    std::string line;
    for (const std::string& cell : cells) line += cell + '|';
    return line + "\r\n";
}

std::string SearchKey(const TmStrGrid& grid, int32_t row) {
    constexpr char kSeparator = '\x01';
    std::string key = FoldCp1251(grid.CellView(Journal::kName, row));
    for (const int32_t c : {Journal::kText, Journal::kOperator, Journal::kSite}) {
        key += kSeparator;
        key += FoldCp1251(grid.CellView(c, row));
    }
    // The number as the contact book finds it: its digits, and a +7 one also as 8...
    const std::string_view number = grid.CellView(Journal::kNumber, row);
    key += kSeparator;
    key += number.size() > 1 ? number.substr(1) : number;
    if (number.substr(0, 2) == "+7") {
        key += kSeparator;
        key += '8';
        key += number.substr(2);
    }
    return key;
}

bool ValidWhen(std::string_view when) {
    // "YYYY-MM-DD HH:MM:SS"
    if (when.size() != 19) return false;
    for (size_t i = 0; i < when.size(); ++i) {
        const char c = when[i];
        const bool digit = c >= '0' && c <= '9';
        if (i == 4 || i == 7) {
            if (c != '-') return false;
        } else if (i == 10) {
            if (c != ' ') return false;
        } else if (i == 13 || i == 16) {
            if (c != ':') return false;
        } else if (!digit) {
            return false;
        }
    }
    return true;
}

void CellsOf(const JournalEntry& entry, std::string (&cells)[Journal::kColumns]) {
    cells[Journal::kWhen] = Utf16ToCp1251(entry.when);
    cells[Journal::kOperator] = EscapeCellText(entry.operatorCaption);
    cells[Journal::kSite] = EscapeCellText(entry.site);
    cells[Journal::kName] = EscapeCellText(entry.name);
    cells[Journal::kNumber] = entry.number;
    cells[Journal::kText] = EscapeCellText(entry.text);
    cells[Journal::kOutcome] = entry.outcome == JournalOutcome::kSent ? kSent : kSkipped;
}

std::unique_ptr<TmStrGrid> EmptyGrid() {
    auto grid = std::make_unique<TmStrGrid>();
    grid->SetColCount(Journal::kColumns);
    grid->SetRowCount(1);
    for (int32_t c = 0; c < Journal::kColumns; ++c) grid->SetCells(c, 0, HeaderCell(c));
    return grid;
}

std::error_code LastError() { return {errno, std::generic_category()}; }

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

std::u16string OutcomeText(JournalOutcome outcome) {
    return outcome == JournalOutcome::kSent ? u"отправлено" : u"пропущено";
}

std::string JournalCsv(const Journal& journal, const std::vector<int32_t>& rows) {
    std::string out = "\xEF\xBB\xBF";
    const auto field = [&out](std::u16string_view text, bool last) {
        const std::string utf8 = Utf16ToUtf8(text);
        if (utf8.find_first_of(",\"\r\n") == std::string::npos) {
            out += utf8;
        } else {
            out += '"';
            for (const char c : utf8) {
                if (c == '"') out += '"';
                out += c;
            }
            out += '"';
        }
        out += last ? "\r\n" : ",";
    };
    for (int32_t c = 0; c < Journal::kColumns; ++c) {
        field(Journal::Caption(c), c + 1 == Journal::kColumns);
    }
    for (const int32_t row : rows) {
        const JournalEntry e = journal.At(row);
        field(e.when, false);
        field(e.operatorCaption, false);
        field(e.site, false);
        field(e.name, false);
        field(std::u16string(e.number.begin(), e.number.end()), false);
        field(e.text, false);
        field(OutcomeText(e.outcome), true);
    }
    return out;
}

bool AppendLineDurably(const std::filesystem::path& path, std::string_view header,
                       std::string_view line, std::error_code* error) {
    const auto fail = [error](std::error_code why) {
        if (error != nullptr) *error = why;
        return false;
    };
    // Looked at before the open, so that a FIFO or a device is never opened.
    struct stat before {};
    if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
        return fail(std::make_error_code(S_ISDIR(before.st_mode) ? std::errc::is_a_directory
                                                                 : std::errc::not_supported));
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    bool created = false;
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        created = fd >= 0;
    }
    if (fd < 0) return fail(LastError());
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const std::error_code why = LastError();
        ::close(fd);
        return fail(why);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(std::make_error_code(std::errc::not_supported));
    }
    if (created) ::fchmod(fd, 0600);  // whatever the umask
    std::string bytes;
    if (st.st_size == 0) {
        bytes = header;
    } else {
        // A last line cut short gets its end, so that the record is a line of its own.
        const int rd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        char last = '\n';
        if (rd >= 0) {
            if (::pread(rd, &last, 1, st.st_size - 1) != 1) last = '\n';
            ::close(rd);
        }
        if (last != '\n') bytes = "\r\n";
    }
    bytes += line;
    const bool ok = WriteAll(fd, bytes) && ::fdatasync(fd) == 0;
    const std::error_code why = ok ? std::error_code() : LastError();
    if (::close(fd) != 0 && ok) return fail(LastError());
    if (!ok) return fail(why);
    if (created) {
        const int dir = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    if (error != nullptr) error->clear();
    return true;
}

Journal::Journal() : grid_(EmptyGrid()) {}
Journal::~Journal() = default;

std::u16string Journal::Caption(int32_t column) { return Cp1251ToUtf16(HeaderCell(column)); }

JournalEntry Journal::At(int32_t row) const {
    VELMORA_INVARIANT(row >= 1 && row <= Count(), "a record's row is 1..Count()");
    const TmStrGrid& g = *grid_;
    JournalEntry entry;
    entry.when = Cp1251ToUtf16(g.CellView(kWhen, row));
    entry.operatorCaption = UnescapeCellText(g.CellView(kOperator, row));
    entry.site = UnescapeCellText(g.CellView(kSite, row));
    entry.name = UnescapeCellText(g.CellView(kName, row));
    entry.number = std::string(g.CellView(kNumber, row));
    entry.text = UnescapeCellText(g.CellView(kText, row));
    entry.outcome =
        g.CellView(kOutcome, row) == kSent ? JournalOutcome::kSent : JournalOutcome::kSkipped;
    return entry;
}

void Journal::Put(int32_t row, const std::string (&cells)[kColumns]) {
    for (int32_t c = 0; c < kColumns; ++c) grid_->SetCells(c, row, cells[c]);
    if (keyed_ == row) {
        grid_->SetCells(kSearchColumn, row, SearchKey(*grid_, row));
        ++keyed_;
    }
}

void Journal::KeyRows() {
    // Made at the first search rather than at the load, which start-up waits for.
    for (; keyed_ <= Count(); ++keyed_) {
        grid_->SetCells(kSearchColumn, keyed_, SearchKey(*grid_, keyed_));
    }
}

bool Journal::Record(const JournalEntry& entry, const std::filesystem::path& path,
                     std::error_code* error) {
    if (error != nullptr) error->clear();
    if (!keeping_) return true;
    std::string cells[kColumns];
    CellsOf(entry, cells);
    if (!AppendLineDurably(path, HeaderLine(), RowLine(cells), error)) return false;
    const int32_t row = Count() + 1;
    grid_->SetRowCount(row + 1);
    Put(row, cells);
    return true;
}

void Journal::SetKeeping(bool on) {
    if (keeping_ == on) return;
    keeping_ = on;
    ++revision_;
}

void Journal::Clear() {
    if (Count() == 0) return;
    grid_ = EmptyGrid();
    keyed_ = 1;
    ++revision_;
}

std::vector<int32_t> Journal::Find(std::u16string_view typed) {
    KeyRows();
    return FindTyped(*grid_, kSearchColumn, Count(), typed);
}

std::u16string Journal::LastOperator(std::string_view e164) const {
    const TmStrGrid& g = *grid_;
    int32_t any = 0;
    for (int32_t r = Count(); r >= 1; --r) {
        if (g.CellView(kOutcome, r) != kSent) continue;
        if (any == 0) any = r;
        if (g.CellView(kNumber, r) == e164) return UnescapeCellText(g.CellView(kOperator, r));
    }
    return any != 0 ? UnescapeCellText(g.CellView(kOperator, any)) : std::u16string();
}

TableLoad Journal::Load(const std::filesystem::path& path) {
    auto grid = std::make_unique<TmStrGrid>();
    TableLoad load;
    load.file = ReadTableFile(path, *grid);
    bool keeping = true;
    if (load.file.status != TableFileRead::kRead) {
        grid = EmptyGrid();
    } else {
        // The file's grid is the journal's: a file as the journal writes it is taken as it
        // stands, and only a row it does not know is taken out.
        TmStrGrid& g = *grid;
        // The file's line of grid row r, once a header it lacked is put in.
        int32_t lineOffset = 1;
        if (g.RowCount() == 0 || g.CellView(kWhen, 0) != HeaderCell(kWhen)) {
            g.InsertRows(0, 1);
            lineOffset = 0;
        }
        g.SetColCount(kColumns);
        for (int32_t c = 0; c < kColumns; ++c) g.SetCells(c, 0, HeaderCell(c));
        std::vector<int32_t> out;
        for (int32_t r = 1; r < g.RowCount(); ++r) {
            const std::string_view first = g.CellView(kWhen, r);
            if (first == kOffCell) {
                if (g.CellView(1, r) == kNo) keeping = false;
                out.push_back(r);
                continue;
            }
            const std::string_view outcome = g.CellView(kOutcome, r);
            const char16_t* why = nullptr;
            if (!ValidWhen(first)) {
                why = u"дата не распознана.";
            } else if (!PhoneNumber::LooksLikeE164(g.CellView(kNumber, r))) {
                why = u"номер не в международном виде.";
            } else if (outcome != kSent && outcome != kSkipped) {
                why = u"итог не распознан.";
            }
            if (why != nullptr) {
                out.push_back(r);
                const int32_t line = r + lineOffset;
                load.dropped.push_back({line, u"Строка " + Number(line) + u": " + why});
            }
            // A cell past the record's (the file may hold one) would be taken for its search
            // text.
            if (!g.CellView(kSearchColumn, r).empty()) g.SetCells(kSearchColumn, r, "");
        }
        for (auto r = out.rbegin(); r != out.rend(); ++r) g.DeleteRows(*r, 1);
    }
    grid_ = std::move(grid);
    keyed_ = 1;
    keeping_ = keeping;
    ++revision_;
    return load;
}

bool Journal::Save(const std::filesystem::path& path, std::error_code* error) const {
    PrivateTableWriter out(path);
    const auto row = [&](int32_t r) {
        const TmStrGrid& g = *grid_;
        out.AddRow({g.CellView(0, r), g.CellView(1, r), g.CellView(2, r), g.CellView(3, r),
                    g.CellView(4, r), g.CellView(5, r), g.CellView(6, r), ""});
    };
    row(0);
    if (!keeping_) out.AddRow({kOffCell, kNo, ""});
    for (int32_t r = 1; r <= Count(); ++r) row(r);
    return out.Commit(error);
}

}  // namespace velmora
