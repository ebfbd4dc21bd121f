/*
 * Presents a ContactBook to Qt views and surrounds each change with the notifications they depend
 * on. The book changes at once, but the views know only the rows counted in shown_, which after
 * construction is updated only between a begin call and its end call. Book rows start at 1, below
 * the header in row 0, and view rows start at 0. While the book has a sort order, Add, Change and
 * Import end in Relayout, which follows contacts by number because their rows move.
 */
#include "app/contactspage/contactsmodel.h"

#include <string>
#include <vector>

#include "contacts/phonenumber.h"
#include "grid/text.h"

namespace velmora {

namespace {

QString FromCp(std::string_view cell) { return QString::fromStdU16String(Cp1251ToUtf16(cell)); }

}  // namespace

ContactsModel::ContactsModel(ContactBook& book, QObject* parent)
    : QAbstractTableModel(parent), book_(&book), shown_(book.Count()) {}

ContactsModel::~ContactsModel() = default;

int ContactsModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : shown_;
}

int ContactsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ContactBook::kColumns;
}

QVariant ContactsModel::data(const QModelIndex& index, int role) const {
    // Compared with shown_ rather than the book's count, since during an insertion the book may
    // already hold a row the views have not been told of.
    if (!index.isValid() || index.row() >= shown_ || index.column() >= ContactBook::kColumns)
        return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const std::string_view cell = book_->Grid().CellView(index.column(), BookRow(index.row()));
    if (index.column() == ContactBook::kNumber) {
        return QString::fromStdString(FormatInternational(cell));
    }
    return FromCp(cell);
}

QVariant ContactsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= ContactBook::kColumns) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return FromCp(book_->Grid().CellView(section, 0));
}

ContactEdit ContactsModel::Add(std::u16string_view name, std::u16string_view number,
                               std::u16string_view note) {
    ContactEdit edit = book_->Add(name, number, note);
    // The book appends: the new row is announced once it is there, as the last one, then moved
    // to its place in the book's order.
    if (edit.Ok()) {
        // With 3 contacts shown, the new one is book row 4, which is view row 3, the old value of
        // shown_.
        beginInsertRows({}, shown_, shown_);
        shown_ = book_->Count();
        endInsertRows();
        // The caller gets the row where the contact ends up, not the one it was appended to.
        edit.row = Reordered(edit.row);
    }
    return edit;
}

ContactEdit ContactsModel::Change(int32_t row, std::u16string_view name, std::u16string_view number,
                                  std::u16string_view note) {
    ContactEdit edit = book_->Change(row, name, number, note);
    if (edit.Ok()) {
        // Sent before the reordering, while row still names the changed contact.
        emit dataChanged(index(ViewRow(row), 0), index(ViewRow(row), ContactBook::kColumns - 1));
        edit.row = Reordered(edit.row);
    }
    return edit;
}

bool ContactsModel::Delete(int32_t row) {
    // Checked before anything is announced: beginRemoveRows must be followed by a real removal.
    if (row < 1 || row > book_->Count()) return false;
    // Announced before: the views may still look at the row that goes.
    beginRemoveRows({}, ViewRow(row), ViewRow(row));
    book_->Delete(row);
    shown_ = book_->Count();
    endRemoveRows();
    return true;
}

ContactEdit ContactsModel::Insert(int32_t row, std::u16string_view name, std::u16string_view number,
                                  std::u16string_view note) {
    // Checked first, so that a refusal announces nothing.
    if (row < 1 || row > book_->Count() + 1 || !book_->Refusal(name, number, note).empty()) {
        return book_->Insert(row, name, number, note);
    }
    beginInsertRows({}, ViewRow(row), ViewRow(row));
    ContactEdit edit = book_->Insert(row, name, number, note);
    shown_ = book_->Count();
    endInsertRows();
    return edit;
}

ImportSummary ContactsModel::Import(const VCardFile& file) {
    ImportSummary summary = book_->Import(file);
    // Merged contacts add no rows, so there may be nothing to insert. With 3 rows shown and 2
    // contacts added, view rows 3 to 4 are announced.
    if (book_->Count() > shown_) {
        beginInsertRows({}, shown_, book_->Count() - 1);
        shown_ = book_->Count();
        endInsertRows();
    }
    // Follows the insertion because index() gives an invalid index for a row beyond rowCount().
    for (const ImportEntry& entry : summary.entries) {
        if (entry.outcome == ImportEntry::kMerged && entry.row >= 1) {
            emit dataChanged(index(ViewRow(entry.row), 0),
                             index(ViewRow(entry.row), ContactBook::kColumns - 1));
        }
    }
    if (book_->SortOrder()) {
        // The entries name rows, which the order moves: they follow their numbers.
        std::vector<std::string> numbers;
        for (const ImportEntry& entry : summary.entries) {
            // An entry without a row gets an empty string, which keeps numbers[i] in line with
            // summary.entries[i].
            numbers.emplace_back(entry.row >= 1 ? std::string(book_->Grid().CellView(
                                                      ContactBook::kNumber, entry.row))
                                                : std::string());
        }
        KeepOrder();
        for (size_t i = 0; i < numbers.size(); ++i) {
            if (!numbers[i].empty()) summary.entries[i].row = book_->RowOf(numbers[i]);
        }
    }
    return summary;
}

void ContactsModel::SortBy(ContactBook::Column column, bool descending) {
    Relayout([&] { book_->SortBy(column, descending); });
}

void ContactsModel::KeepOrder() {
    // Without an order there is nothing to apply, and the views are spared a layout change.
    if (book_->SortOrder()) Relayout([&] { book_->KeepOrder(); });
}

void ContactsModel::Relayout(const std::function<void()>& sort) {
    // Emitted before the persistent indexes are listed, because a proxy or view may create more of
    // them in answer to this signal.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Each persistent index follows its contact, which its number names.
    const QModelIndexList before = persistentIndexList();
    std::vector<std::string> numbers;
    numbers.reserve(static_cast<size_t>(before.size()));
    for (const QModelIndex& i : before) {
        // Copied into a string, since a view into the grid need not survive the sort.
        numbers.emplace_back(book_->Grid().CellView(ContactBook::kNumber, BookRow(i.row())));
    }
    sort();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const int32_t row = book_->RowOf(numbers[static_cast<size_t>(i)]);
        // A contact that moves from book row 5 to 2 takes its index from view row 4 to 1, in the
        // same column. One whose number is not found gets an invalid index.
        after.append(row >= 1 ? index(ViewRow(row), before[i].column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int32_t ContactsModel::Reordered(int32_t row) {
    if (!book_->SortOrder()) return row;
    // The number has to be read before KeepOrder, after which row may hold another contact.
    const std::string number(book_->Grid().CellView(ContactBook::kNumber, row));
    KeepOrder();
    return book_->RowOf(number);
}

void ContactsModel::MarkUsed(int32_t row) { book_->MarkUsed(row); }

TableLoad ContactsModel::Load(const std::filesystem::path& path) {
    beginResetModel();
    TableLoad load = book_->Load(path);
    // Updated before endResetModel, when the views ask for the row count again.
    shown_ = book_->Count();
    endResetModel();
    return load;
}

}  // namespace velmora
