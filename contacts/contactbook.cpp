/*
 * Keeps contacts as Windows-1251 cells in a grid, the header in row 0 and one contact a row below
 * it, with an index from number to row, the numbers picked last and the chosen sort order beside
 * it. Edits, imports and loads check a contact before its cells are written, so a refused one
 * leaves no trace in the grid or the index. The search text sits in a column past the grid's
 * column count, so code that moves rows must recompute it and then rebuild the index before the
 * invariants are checked. The revision counter rises with changes to the book, its order or the
 * picked list.
 */
#include "contacts/contactbook.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_set>
#include <utility>

#include "common/invariant.h"
#include "contacts/nearest1251.h"
#include "contacts/phonenumber.h"
#include "contacts/phonetype.h"
#include "contacts/searchkey.h"
#include "contacts/tabletext.h"
#include "contacts/unicode.h"
#include "contacts/vcardwriter.h"
#include "grid/text.h"

namespace velmora {

namespace {

// The column must be from 0 to kColumns - 1; it is not checked. The same bytes head the saved
// file, tell Load that a first line is the header, and name the column in the saved order, so a
// change of wording affects all three.
const std::string& HeaderCell(int32_t column) {
    static const std::string kHeader[ContactBook::kColumns] = {
        Utf16ToCp1251(u"Имя"), Utf16ToCp1251(u"Номер"), Utf16ToCp1251(u"Заметка")};
    return kHeader[column];
}

// The header is not made a fixed row here: CheckRow wants FixedRows to be 0 while the header
// stands alone and 1 once a contact follows it, so the methods that add rows set it.
std::unique_ptr<TmStrGrid> EmptyGrid() {
    auto grid = std::make_unique<TmStrGrid>();
    grid->SetColCount(ContactBook::kColumns);
    grid->SetRowCount(1);
    grid->SetFixedCols(0);
    for (int32_t c = 0; c < ContactBook::kColumns; ++c) grid->SetCells(c, 0, HeaderCell(c));
    return grid;
}

std::u16string Number(int64_t n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

// A cell of the file that CheckTableText would pass, told from its bytes: every Windows-1251
// byte is a character the code page holds, so only the control bytes (and "|", which the file
// cannot hold) need a look.
bool PlainCell(std::string_view cell) {
    // False is not yet a refusal: Load then converts the cell and lets CheckTableText decide. True
    // spares that conversion for ordinary cells, which matters when a long file is loaded. 0x98 is
    // the one byte Windows-1251 leaves unassigned.
    for (const char ch : cell) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x20 || b == 0x7F || b == 0x98 || b == '|') return false;
    }
    return true;
}

std::u16string Shown(std::string_view e164) { return Utf8ToUtf16(FormatInternational(e164)); }

// The kinds whose Russian words a note is, for the export ("рабочий факс" -> kWork | kFax).
std::optional<uint16_t> KindsOfNote(std::u16string_view note) {
    // Built at the first call by running PhoneNote over each value from 1 to kAllPhoneKinds, so
    // the table follows PhoneNote's wording. emplace keeps the first entry, so if two values gave
    // the same words the lower one would be found. Value 0 is left out.
    static const std::map<std::u16string, uint16_t> kNotes = [] {
        std::map<std::u16string, uint16_t> notes;
        for (uint16_t kinds = 1; kinds <= kAllPhoneKinds; ++kinds) {
            notes.emplace(PhoneNote(VCardPhone{{}, kinds, {}}), kinds);
        }
        return notes;
    }();
    const auto found = kNotes.find(std::u16string(note));
    if (found == kNotes.end()) return std::nullopt;
    return found->second;
}

// The header's fourth cell for an order: "сортировка: Имя", "сортировка: Номер, по убыванию".
const std::string& OrderPrefix() {
    static const std::string kPrefix = Utf16ToCp1251(u"сортировка: ");
    return kPrefix;
}
const std::string& DescendingSuffix() {
    static const std::string kSuffix = Utf16ToCp1251(u", по убыванию");
    return kSuffix;
}

// {kNumber, true} gives "сортировка: Номер, по убыванию". OrderOfCell must be able to read back
// whatever is built here.
std::string OrderCell(const ContactBook::Order& order) {
    return OrderPrefix() + HeaderCell(order.column) + (order.descending ? DescendingSuffix() : "");
}

// An order the cell names; none for anything else (an older file's empty cell included).
std::optional<ContactBook::Order> OrderOfCell(std::string_view cell) {
    // "сортировка: Номер, по убыванию" loses its prefix, then its suffix, and the "Номер" that is
    // left equals the header of kNumber: {kNumber, true}. The suffix has to go first, because the
    // column's name is compared whole.
    if (!cell.starts_with(OrderPrefix())) return std::nullopt;
    cell.remove_prefix(OrderPrefix().size());
    const bool descending = cell.ends_with(DescendingSuffix());
    if (descending) cell.remove_suffix(DescendingSuffix().size());
    for (int32_t c = 0; c < ContactBook::kColumns; ++c) {
        if (cell == HeaderCell(c)) return ContactBook::Order{ContactBook::Column(c), descending};
    }
    return std::nullopt;
}

// The note column of an imported number: what PhoneNote says of it, then the card's note.
constexpr std::u16string_view kCardNoteSeparator = u"; ";

// The separator goes in when both sides have text: "мобильный" and "коллега" make "мобильный;
// коллега". Where PhoneNote gives nothing the card's note stands alone, and SplitNote later takes
// it for a label.
std::u16string NoteOf(const VCardPhone& phone, std::u16string_view card_note) {
    std::u16string note = PhoneNote(phone);
    if (!card_note.empty()) {
        if (!note.empty()) note += kCardNoteSeparator;
        note += card_note;
    }
    return note;
}

// Text that is not empty and has no blanks at its ends, so trimming it changes nothing. SplitNote
// cuts a note where the parts pass this, or else an exported part could come back different.
bool Tidy(std::u16string_view text) {
    return !text.empty() && TrimBlanks(text).size() == text.size();
}

// A note taken apart as NoteOf put it together, so that NoteOf gives it back as it stands:
// "мобильный, Дача; коллега" -> kCell, "Дача", "коллега". A note NoteOf did not make is a
// label: "купить хлеба" -> 0, "купить хлеба", "".
struct NoteParts {
    uint16_t kinds = 0;
    std::u16string label;
    std::u16string card_note;
};

NoteParts SplitNote(std::u16string_view note) {
    NoteParts parts;
    std::u16string_view head = note;
    // The first separator counts: "мобильный; коллега; друг" gives the head "мобильный" and the
    // card note "коллега; друг". If either side is empty or has outer blanks, as in "; коллега",
    // nothing is cut and the whole note stays the head.
    if (const size_t cut = note.find(kCardNoteSeparator); cut != std::u16string_view::npos) {
        const std::u16string_view rest = note.substr(cut + kCardNoteSeparator.size());
        if (Tidy(note.substr(0, cut)) && Tidy(rest)) {
            head = note.substr(0, cut);
            parts.card_note = rest;
        }
    }
    // The head is tried whole first: if it is nothing but kinds' words, there is no label to look
    // for.
    if (const auto kinds = KindsOfNote(head)) {
        parts.kinds = *kinds;
        return parts;
    }
    // The longest kinds' words before ", " ("домашний, рабочий, Дача": both kinds).
    for (size_t cut = head.rfind(u", "); cut != std::u16string_view::npos && cut > 0;
         cut = head.rfind(u", ", cut - 1)) {
        // The cuts are tried from the right. In "домашний, рабочий, Дача" the first one leaves
        // "домашний, рабочий", which names both kinds; from the left, "домашний" would match alone
        // and "рабочий, Дача" would become the label. The loop stops at cut 0, since cut - 1 would
        // wrap round and start the search from the end again.
        const std::u16string_view label = head.substr(cut + 2);
        if (const auto kinds = KindsOfNote(head.substr(0, cut)); kinds && Tidy(label)) {
            parts.kinds = *kinds;
            parts.label = label;
            return parts;
        }
    }
    // No kinds' words in front: the whole head is the label and kinds stays 0. A card note cut off
    // above is kept: "купить хлеба; завтра" gives the label "купить хлеба" and the card note
    // "завтра".
    parts.label = head;
    return parts;
}

}  // namespace

// A contact that passed the rules, as its cells.
struct ContactBook::Checked {
    // Names and notes are Windows-1251 here, the number is E.164, and all three can go into cells
    // as they are. Check fills this and Write stores it; Import builds its own after the same
    // tests.
    std::string name;
    std::string number;
    std::string note;
};

ContactBook::ContactBook() : grid_(EmptyGrid()) { CheckInvariants(); }
ContactBook::~ContactBook() = default;

// A row outside 1..Count(), the header's row 0 included, gives an empty contact. The texts are
// copies, so they stay good when the grid changes later.
Contact ContactBook::At(int32_t row) const {
    if (row < 1 || row > Count()) return {};
    return Contact{Cp1251ToUtf16(grid_->CellView(kName, row)),
                   std::string(grid_->CellView(kNumber, row)),
                   Cp1251ToUtf16(grid_->CellView(kNote, row))};
}

// -1 means the number is not in the book. Row 0 is never returned, because contacts are indexed
// from row 1.
int32_t ContactBook::RowOf(std::string_view e164) const {
    const auto found = rows_.find(std::string(e164));
    return found == rows_.end() ? -1 : found->second;
}

// The tests run in the order name, number, note, duplicate, and the first that fails is the one
// reported. self is the row being edited, whose own number is no duplicate; -1 stands for a
// contact that has no row yet.
bool ContactBook::Check(std::u16string_view name, std::u16string_view number,
                        std::u16string_view note, int32_t self, Checked& out,
                        std::u16string& refusal) const {
    const std::u16string_view n = TrimBlanks(name);
    if (const auto r = CheckTableText(n)) {
        refusal = TextRefusalMessage(u"Имя", *r);
        return false;
    }
    const PhoneNumber phone = PhoneNumber::Parse(number);
    if (!phone.Valid()) {
        refusal = phone.Message();
        return false;
    }
    const std::u16string_view t = TrimBlanks(note);
    if (const auto r = CheckTableText(t)) {
        refusal = TextRefusalMessage(u"Заметка", *r);
        return false;
    }
    const int32_t other = RowOf(phone.E164());
    if (other >= 0 && other != self) {
        // The message names the contact that holds the number; one without a name is pointed to by
        // its row instead.
        const std::u16string owner = Cp1251ToUtf16(grid_->CellView(kName, other));
        refusal = u"Номер " + Shown(phone.E164()) + u" уже записан" +
                  (owner.empty() ? u" (строка " + Number(other) + u")." : u": «" + owner + u"».");
        return false;
    }
    // out is written after every test has passed, so a refusal leaves it as it was. The conversion
    // comes after CheckTableText, which has seen to it that the text fits the code page.
    out.name = Utf16ToCp1251(n);
    out.number = phone.E164();
    out.note = Utf16ToCp1251(t);
    return true;
}

// The row must already exist. The index entry is assigned, not emplaced, so a number that is
// already indexed gets its new row. An entry for the number the row held before is not removed:
// Change does that first.
void ContactBook::Write(int32_t row, const Checked& contact) {
    TmStrGrid& g = *grid_;
    g.SetCells(kName, row, contact.name);
    g.SetCells(kNumber, row, contact.number);
    g.SetCells(kNote, row, contact.note);
    g.SetCells(kSearchColumn, row, ContactSearchKey(contact.name, contact.number, contact.note));
    rows_[contact.number] = row;
}

ContactEdit ContactBook::Add(std::u16string_view name, std::u16string_view number,
                             std::u16string_view note) {
    Checked contact;
    ContactEdit edit;
    if (!Check(name, number, note, -1, contact, edit.refusal)) return edit;
    TmStrGrid& g = *grid_;
    // RowCount includes the header, so it is the new contact's row: with 3 contacts it is 4, and
    // the grid grows to 5 rows. The contact goes to the end whatever the order; KeepOrder moves it
    // to its place.
    edit.row = g.RowCount();
    g.SetRowCount(edit.row + 1);
    if (g.FixedRows() == 0) g.SetFixedRows(1);
    Write(edit.row, contact);
    ++revision_;
    CheckRow(edit.row);
    return edit;
}

ContactEdit ContactBook::Change(int32_t row, std::u16string_view name, std::u16string_view number,
                                std::u16string_view note) {
    ContactEdit edit;
    if (row < 1 || row > Count()) {
        edit.refusal = u"Такого контакта нет.";
        return edit;
    }
    Checked contact;
    // The row goes in as self, so a contact can be saved with its number unchanged.
    if (!Check(name, number, note, row, contact, edit.refusal)) return edit;
    // A copy, because Write overwrites the cell that the view looks into.
    const std::string old(grid_->CellView(kNumber, row));
    if (old != contact.number) {
        // Without the erase the index would hold an entry for a number no row has. In the picked
        // list the new number takes the old one's place, so the contact keeps its rank.
        rows_.erase(old);
        std::replace(used_.begin(), used_.end(), old, contact.number);
    }
    Write(row, contact);
    edit.row = row;
    ++revision_;
    CheckRow(row);
    return edit;
}

bool ContactBook::Delete(int32_t row) {
    if (row < 1 || row > Count()) return false;
    TmStrGrid& g = *grid_;
    // Copied before the rows move, as the cell will hold the next contact's number afterwards.
    const std::string number(g.CellView(kNumber, row));
    used_.erase(std::remove(used_.begin(), used_.end(), number), used_.end());
    // The last row as it was before the deletion. With 4 contacts and row 2 deleted, last is 4:
    // rows 3 and 4 move up to 2 and 3, their search texts are made again there, and row 4 is
    // blanked, its search text included.
    const int32_t last = g.RowCount() - 1;
    g.DeleteRows(row, 1);
    // The rows below moved up, but not their search texts (column 3 lies past ColCount, which
    // DeleteRows leaves where it is), and the former last row keeps its cells in the store.
    for (int32_t c = 0; c < kColumns; ++c) g.SetCells(c, last, std::string_view());
    for (int32_t r = row; r < g.RowCount(); ++r) {
        g.SetCells(
            kSearchColumn, r,
            ContactSearchKey(g.CellView(kName, r), g.CellView(kNumber, r), g.CellView(kNote, r)));
    }
    g.SetCells(kSearchColumn, last, std::string_view());
    // Each contact below the deleted one has a new row, so the index is rebuilt whole. The picked
    // list holds numbers, not rows, and needs no such step.
    Reindex();
    ++revision_;
    CheckInvariants();
    return true;
}

std::u16string ContactBook::Refusal(std::u16string_view name, std::u16string_view number,
                                    std::u16string_view note) const {
    // A trial run of Check for a new contact: the checked cells are thrown away and the book is
    // not touched. An empty result means that Add would take it.
    Checked contact;
    std::u16string refusal;
    Check(name, number, note, -1, contact, refusal);
    return refusal;
}

ContactEdit ContactBook::Insert(int32_t row, std::u16string_view name, std::u16string_view number,
                                std::u16string_view note) {
    ContactEdit edit;
    // Count() + 1 is allowed and puts the contact after the last one; in an empty book that is row
    // 1.
    if (row < 1 || row > Count() + 1) {
        edit.refusal = u"Такой строки нет.";
        return edit;
    }
    Checked contact;
    if (!Check(name, number, note, -1, contact, edit.refusal)) return edit;
    TmStrGrid& g = *grid_;
    g.InsertRows(row, 1);
    if (g.FixedRows() == 0) g.SetFixedRows(1);
    Write(row, contact);
    // The rows below moved down, but not their search texts (column 3 lies past ColCount,
    // which InsertRows leaves at its row).
    for (int32_t r = row + 1; r < g.RowCount(); ++r) {
        g.SetCells(
            kSearchColumn, r,
            ContactSearchKey(g.CellView(kName, r), g.CellView(kNumber, r), g.CellView(kNote, r)));
    }
    // Write has indexed the new number, but the entries of the contacts below still name the rows
    // they had before the insertion.
    Reindex();
    edit.row = row;
    ++revision_;
    CheckInvariants();
    return edit;
}

ImportSummary ContactBook::Import(const VCardFile& file) {
    ImportSummary summary;
    summary.problems = file.problems;
    // Takes the card's own spelling of name and number, not the nearest form, so the user can find
    // the entry in the file. The row is -1, since nothing was stored.
    const auto refuse = [&summary](const std::u16string& name, const std::u16string& number,
                                   std::u16string why) {
        ++summary.refused;
        summary.entries.push_back({ImportEntry::kRefused, name, number, std::move(why), -1});
    };
    Nearest1251 nearest;
    // A text with letters the code page lacks comes in by its nearest form, which the summary
    // names once. When even that holds a character the file cannot carry, the nearest form is
    // refused for it, so that the refusal names what no letter stood in for ("Zoë 🙂": the
    // 🙂).
    const auto held = [&](const std::u16string& text) {
        if (!CheckTableText(text)) return text;
        std::u16string near = nearest.Of(text);
        // Nothing is refused here: the callers put what comes back through CheckTableText
        // themselves. A nearest form that fails is not recorded as a rename, because it never
        // reaches the book.
        if (CheckTableText(near)) return near;
        const ImportRename rename{text, near};
        if (std::find(summary.renamed.begin(), summary.renamed.end(), rename) ==
            summary.renamed.end())
            summary.renamed.push_back(rename);
        return near;
    };
    TmStrGrid& g = *grid_;
    const int32_t rows_before = g.RowCount();
    for (const VCardContact& card : file.contacts) {
        if (card.phones.empty()) {
            refuse(card.name, {}, u"в карточке нет номера телефона.");
            continue;
        }
        const std::u16string name = held(card.name);
        // Tested once a card but refused once a number: a card with three numbers and an unusable
        // name adds three refusals.
        const auto name_refusal = CheckTableText(name);
        for (const VCardPhone& phone : card.phones) {
            if (name_refusal) {
                refuse(card.name, phone.number, TextRefusalMessage(u"Имя", *name_refusal));
                continue;
            }
            const PhoneNumber number = PhoneNumber::Parse(phone.number);
            if (!number.Valid()) {
                refuse(card.name, phone.number, number.Message());
                continue;
            }
            // Kinds, label and the card's note are joined before the test, so the cell is checked
            // just as it would be stored.
            const std::u16string note = held(NoteOf(phone, card.note));
            if (const auto r = CheckTableText(note)) {
                refuse(card.name, phone.number, TextRefusalMessage(u"Заметка", *r));
                continue;
            }
            // Write indexes each added contact at once, so a number that comes twice in the file
            // is added the first time and merged the second.
            const int32_t row = RowOf(number.E164());
            if (row < 0) {
                Checked contact{Utf16ToCp1251(name), number.E164(), Utf16ToCp1251(note)};
                const int32_t added = g.RowCount();
                g.SetRowCount(added + 1);
                Write(added, contact);
                ++summary.added;
                continue;
            }
            // Merged: what the book's contact lacks, the card gives; nothing is overwritten.
            std::u16string filled;
            // A contact with a name but no note, met by a card with both, keeps its name and gets
            // the note: filled is "заметку". Were both cells empty, filled would be "имя и
            // заметку".
            if (g.CellView(kName, row).empty() && !name.empty()) {
                g.SetCells(kName, row, Utf16ToCp1251(name));
                filled = u"имя";
            }
            if (g.CellView(kNote, row).empty() && !note.empty()) {
                g.SetCells(kNote, row, Utf16ToCp1251(note));
                filled += filled.empty() ? u"заметку" : u" и заметку";
            }
            if (!filled.empty()) {
                g.SetCells(kSearchColumn, row,
                           ContactSearchKey(g.CellView(kName, row), g.CellView(kNumber, row),
                                            g.CellView(kNote, row)));
            }
            // Counted even when the card had nothing to give; the entry's filled text is then
            // empty.
            ++summary.merged;
            summary.entries.push_back(
                {ImportEntry::kMerged, card.name, phone.number, std::move(filled), row});
        }
    }
    // Left until after the loop, since one setting serves however many rows were added.
    if (g.RowCount() > 1 && g.FixedRows() == 0) g.SetFixedRows(1);
    // One step for the whole import. A merge counts as a change here even if it filled no cell.
    if (g.RowCount() != rows_before || summary.merged > 0) ++revision_;
    CheckInvariants();
    return summary;
}

std::string ContactBook::ExportVCard() const {
    // A note goes back where the import took it from: the kinds into TYPE, the label into the
    // number's label, the card's note into NOTE when every number of the card has the same one.
    // When they differ, the whole note is the number's label. Reading that back gives the same
    // notes.
    struct Row {
        Contact contact;
        NoteParts note;
    };
    std::vector<std::vector<Row>> cards_rows;
    std::unordered_map<std::u16string, size_t> card_of;  // by name, for names that are set
    // Contacts of one name become one card with several numbers, and cards come in the order in
    // which their first rows stand. Contacts without a name are not grouped: each gets its own
    // card.
    for (int32_t row = 1; row <= Count(); ++row) {
        Row r{At(row), {}};
        r.note = SplitNote(r.contact.note);
        if (!r.contact.name.empty()) {
            // cards_rows.size() is the place the new group takes when it is pushed below, so the
            // map's value is right as soon as it is stored. A name seen before ignores it and
            // yields the earlier group.
            const auto [found, fresh] = card_of.emplace(r.contact.name, cards_rows.size());
            if (!fresh) {
                cards_rows[found->second].push_back(std::move(r));
                continue;
            }
        }
        cards_rows.push_back({std::move(r)});
    }
    std::vector<VCardContact> cards;
    cards.reserve(cards_rows.size());
    for (const std::vector<Row>& rows : cards_rows) {
        VCardContact card{rows[0].contact.name, {}, {}};
        // A card with one number passes trivially, so its card note goes into NOTE. An empty card
        // note counts as a value: "мобильный; коллега" beside plain "рабочий" is not shared.
        const bool shared = std::all_of(rows.begin(), rows.end(), [&](const Row& r) {
            return r.note.card_note == rows[0].note.card_note;
        });
        if (shared) card.note = rows[0].note.card_note;
        for (const Row& r : rows) {
            VCardPhone phone{Utf8ToUtf16(r.contact.number), r.note.kinds, r.note.label};
            // With "мобильный; коллега" and "рабочий; сосед" on one card, each whole note becomes
            // its number's label with kinds 0. A number without a card note keeps its kinds and
            // label apart even then.
            if (!shared && !r.note.card_note.empty()) phone = {phone.number, 0, r.contact.note};
            card.phones.push_back(std::move(phone));
        }
        cards.push_back(std::move(card));
    }
    return WriteVCards(cards);
}

void ContactBook::SortBy(Column column, bool descending) {
    if (column < kName || column > kNote) return;
    const Order order{column, descending};
    // Save writes the order into the header, so a new order is a change even if no row moves. Sort
    // counts moved rows separately.
    if (order_ != order) ++revision_;
    order_ = order;
    Sort(order);
}

// False when no order was ever chosen; true says that an order is in force, not that a row moved.
// Add, Change, Insert and Import do not sort, so this is the step that puts their rows in place.
bool ContactBook::KeepOrder() {
    if (!order_) return false;
    Sort(*order_);
    return true;
}

void ContactBook::Sort(Order order) {
    TmStrGrid& g = *grid_;
    if (Count() < 2) return;
    // Numbers are unique, so comparing them place by place after the sort tells whether a row
    // moved. They are copied because the sort rewrites the cells.
    const std::vector<std::string> before = [&] {
        std::vector<std::string> numbers;
        for (int32_t r = 1; r <= Count(); ++r) numbers.emplace_back(g.CellView(kNumber, r));
        return numbers;
    }();
    // The key settings stay with the grid, so they are set afresh for each sort. The key starts at
    // the cell's first character and runs for up to kMaxKeyLen.
    g.SetKeyType(order.column == kNumber ? soStringCaseSensitive : soString);
    g.SetKeyPos(1);
    g.SetKeyLen(kMaxKeyLen);
    g.SetUseFixed(hfNot);
    g.SortCompleteRows(order.column);
    if (order.descending) {
        // The grid sorts ascending only: the rows are turned round, cell for cell.
        for (int32_t top = 1, bottom = Count(); top < bottom; ++top, --bottom) {
            // With 5 contacts rows 1 and 5 change places, then 2 and 4, and 3 stays. Contacts with
            // equal keys therefore come out in the reverse of their ascending order.
            for (int32_t c = 0; c < kColumns; ++c) {
                std::string upper(g.CellView(c, top));
                g.SetCells(c, top, g.CellView(c, bottom));
                g.SetCells(c, bottom, upper);
            }
        }
    }
    // Column 3 lies past ColCount, where SortCompleteRows moves nothing.
    bool moved = false;
    // Row r is compared with before[r - 1], as the list has no header. The search text is made
    // again for all rows, moved or not.
    for (int32_t r = 1; r < g.RowCount(); ++r) {
        moved |= g.CellView(kNumber, r) != before[static_cast<size_t>(r - 1)];
        g.SetCells(
            kSearchColumn, r,
            ContactSearchKey(g.CellView(kName, r), g.CellView(kNumber, r), g.CellView(kNote, r)));
    }
    Reindex();
    if (moved) ++revision_;
    CheckInvariants();
}

std::vector<int32_t> ContactBook::Find(std::u16string_view typed) {
    // Matching runs on the search column, so a cell changed without a new search text would still
    // be found by its old words.
    return FindTyped(*grid_, kSearchColumn, Count(), typed);
}

void ContactBook::MarkUsed(int32_t row) {
    if (row < 1 || row > Count()) return;
    const std::string number(grid_->CellView(kNumber, row));
    const auto found = std::find(used_.begin(), used_.end(), number);
    // The second test is for an empty list, where begin() equals end(). A contact that is already
    // first changes nothing, and the revision stays.
    if (found == used_.begin() && found != used_.end()) return;
    if (found != used_.end()) {
        // The number goes to the front and those before it move back by one: A, B, C with C picked
        // becomes C, A, B.
        std::rotate(used_.begin(), found, found + 1);
    } else {
        used_.insert(used_.begin(), number);
        // The new number stands in front, so the cut takes the one picked longest ago.
        if (used_.size() > kUsedLast) used_.resize(kUsedLast);
    }
    ++revision_;
    CheckInvariants();
}

std::vector<int32_t> ContactBook::UsedLast() const {
    std::vector<int32_t> rows;
    rows.reserve(used_.size());
    // RowOf finds each of them, because Delete takes a number off the list and Change renames it
    // there.
    for (const std::string& number : used_) rows.push_back(RowOf(number));
    return rows;
}

TableLoad ContactBook::Load(const std::filesystem::path& path) {
    // The new contents are built beside the book and put in at the end. With a status other than
    // kRead they stay empty, so the book ends up empty too and the caller has to look at
    // load.file.
    TmStrGrid file;
    TableLoad load;
    load.file = ReadTableFile(path, file);
    auto grid = EmptyGrid();
    std::unordered_map<std::string, int32_t> rows;
    std::vector<std::pair<int, std::string>> ranked;
    std::optional<Order> order;
    const auto drop = [&load](int32_t line, std::u16string why) {
        load.dropped.push_back({line, u"Строка " + Number(line) + u": " + std::move(why)});
    };
    if (load.file.status == TableFileRead::kRead) {
        int32_t next = 1;
        // Room for every line and the header, cut down below to the rows that were filled. A
        // header and 4 lines, one of them dropped, make 5 file rows: the grid gets 6, next ends at
        // 4, and 4 rows remain.
        grid->SetRowCount(file.RowCount() + 1);
        rows.reserve(static_cast<size_t>(file.RowCount()));
        for (int32_t r = 0; r < file.RowCount(); ++r) {
            const std::string_view name = file.CellView(kName, r);
            const std::string_view number = file.CellView(kNumber, r);
            const std::string_view note = file.CellView(kNote, r);
            // The file's own header, or any first line that holds no number.
            std::string e164;
            // The number column alone decides. The header's fourth cell holds the order, where the
            // lines below it hold a rank.
            if (r == 0 && number == HeaderCell(kNumber)) {
                order = OrderOfCell(file.CellView(kSearchColumn, 0));
                continue;
            }
            if (PhoneNumber::LooksLikeE164(number)) {
                e164 = number;  // written by the book, which checked it: not parsed again
            } else {
                const PhoneNumber parsed = PhoneNumber::Parse(Cp1251ToUtf16(number));
                // A first line without a valid number is taken for a foreign header and skipped
                // without a report; further down such a line is listed as dropped.
                if (r == 0 && !parsed.Valid()) continue;
                if (!parsed.Valid()) {
                    drop(r + 1, parsed.Message());
                    continue;
                }
                e164 = parsed.E164();
            }
            if (!PlainCell(name)) {
                if (const auto bad = CheckTableText(Cp1251ToUtf16(name))) {
                    drop(r + 1, TextRefusalMessage(u"Имя", *bad));
                    continue;
                }
            }
            if (!PlainCell(note)) {
                if (const auto bad = CheckTableText(Cp1251ToUtf16(note))) {
                    drop(r + 1, TextRefusalMessage(u"Заметка", *bad));
                    continue;
                }
            }
            // The last test, so a line dropped for another reason leaves no entry in the index. Of
            // two lines with the same number the upper one stays.
            if (!rows.try_emplace(e164, next).second) {
                drop(r + 1, u"номер " + Shown(e164) + u" уже записан в строке выше.");
                continue;
            }
            grid->SetCells(kName, next, name);
            grid->SetCells(kNumber, next, e164);
            grid->SetCells(kNote, next, note);
            grid->SetCells(kSearchColumn, next, ContactSearchKey(name, e164, note));
            // In the file the fourth column is the picked-last rank; in the grid column 3 is the
            // search text. One or two digits are accepted, so stoi cannot throw, and a cell that
            // is no rank costs the contact its rank, not its place in the book.
            const std::string_view rank = file.CellView(3, r);
            if (rank.size() <= 2 && !rank.empty() &&
                std::all_of(rank.begin(), rank.end(),
                            [](char c) { return c >= '0' && c <= '9'; })) {
                const int value = std::stoi(std::string(rank));
                if (value >= 1 && value <= static_cast<int>(kUsedLast))
                    ranked.emplace_back(value, e164);
            }
            ++next;
        }
        grid->SetRowCount(next);
        if (next > 1) grid->SetFixedRows(1);
    }
    // Ranks give the order, not the places: if 2 and 5 are all that is left, they become first and
    // second.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    used_.clear();
    for (auto& [rank, number] : ranked) used_.push_back(std::move(number));
    // Grid, index and order are replaced together, before KeepOrder, because sorting reads the
    // grid and the order and the checks after it read the index.
    grid_ = std::move(grid);
    rows_ = std::move(rows);
    order_ = order;
    // A contact added last time went to the end; the order holds from the start.
    KeepOrder();
    ++revision_;
    CheckInvariants();
    return load;
}

bool ContactBook::Save(const std::filesystem::path& path, std::error_code* error) const {
    PrivateTableWriter out(path);
    // The fourth cell is empty when no order was chosen, and OrderOfCell reads that back as none.
    out.AddRow({HeaderCell(kName), HeaderCell(kNumber), HeaderCell(kNote),
                order_ ? OrderCell(*order_) : std::string()});
    std::string rank;
    for (int32_t r = 1; r <= Count(); ++r) {
        const std::string_view number = grid_->CellView(kNumber, r);
        // The rank is the place in the list counted from 1: with B picked last and A before it,
        // B's line gets "1" and A's "2". Other lines get an empty cell.
        const auto used = std::find(used_.begin(), used_.end(), number);
        rank = used == used_.end() ? std::string() : std::to_string(used - used_.begin() + 1);
        // The search text is not saved, since Load makes it again from the three cells.
        out.AddRow({grid_->CellView(kName, r), number, grid_->CellView(kNote, r), rank});
    }
    return out.Commit(error);
}

// Reads the numbers from the grid as it stands, so it must come after the rows have settled.
void ContactBook::Reindex() {
    rows_.clear();
    rows_.reserve(static_cast<size_t>(Count()));
    for (int32_t r = 1; r <= Count(); ++r) rows_.emplace(grid_->CellView(kNumber, r), r);
}

// One row after an edit of it: cheap enough for every edit.
void ContactBook::CheckRow(int32_t row) const {
#if defined(VELMORA_CHECKS)
    const TmStrGrid& g = *grid_;
    VELMORA_INVARIANT(g.ColCount() == kColumns && g.FixedCols() == 0, "three columns, none fixed");
    VELMORA_INVARIANT(g.FixedRows() == (g.RowCount() > 1 ? 1 : 0), "the header row is fixed");
    // Together with the lookup below, this shows up an entry left behind by a number that was
    // changed or deleted.
    VELMORA_INVARIANT(rows_.size() == static_cast<size_t>(Count()), "one index entry a row");
    const std::string_view number = g.CellView(kNumber, row);
    VELMORA_INVARIANT(PhoneNumber::LooksLikeE164(number), "numbers are E.164");
    VELMORA_INVARIANT(RowOf(number) == row, "the index finds the row of its number");
    VELMORA_INVARIANT(!CheckTableText(Cp1251ToUtf16(g.CellView(kName, row))) &&
                          !CheckTableText(Cp1251ToUtf16(g.CellView(kNote, row))),
                      "names and notes fit the file");
    // Catches code that sets a name, number or note and leaves the search column as it was.
    VELMORA_INVARIANT(g.CellView(kSearchColumn, row) ==
                          ContactSearchKey(g.CellView(kName, row), number, g.CellView(kNote, row)),
                      "the search text is the row's");
#else
    (void)row;
#endif
}

// The whole book: after loads, imports, sorts and deletions.
void ContactBook::CheckInvariants() const {
#if defined(VELMORA_CHECKS)
    const TmStrGrid& g = *grid_;
    for (int32_t c = 0; c < kColumns; ++c) {
        VELMORA_INVARIANT(g.CellView(c, 0) == HeaderCell(c), "row 0 is the header");
    }
    VELMORA_INVARIANT(g.CellView(kSearchColumn, 0).empty(), "the header has no search text");
    for (int32_t r = 1; r <= Count(); ++r) CheckRow(r);
    // The set drops repeats, so equal sizes mean that the numbers are distinct.
    std::unordered_set<std::string> used(used_.begin(), used_.end());
    VELMORA_INVARIANT(used_.size() <= kUsedLast && used.size() == used_.size(),
                      "at most ten distinct numbers picked last");
    for (const std::string& number : used_) {
        VELMORA_INVARIANT(RowOf(number) >= 1, "a number picked last is in the book");
    }
    // Looks one row past the end, where the store can still hold cells of a row that was deleted;
    // Delete blanks them for this reason.
    VELMORA_INVARIANT(g.CellView(kSearchColumn, g.RowCount()).empty(),
                      "no search text past the last row");
#endif
}

}  // namespace velmora
