#pragma once

// ContactsModel: the contact book (contacts/contactbook.h) as a table model, and the one
// way to change a book that someone shows. Rows are the contacts (the book's rows 1..Count(),
// shown as rows 0..Count()-1), columns "Имя", "Номер", "Заметка", the header taken from the
// book's row 0; numbers are shown in the international format:
//
//   book row 1: Иван|+79161234567|мобильный   -> data(0, 1) "+7 916 123-45-67"
//
// Every edit runs through the model and is announced as it happened, so that views keep their
// selection and scroll position:
//
//   Add           rowsInserted at the end (nothing when refused), then, while the book has
//                 an order, a layoutChanged that takes it to its place
//   Change        dataChanged for the row (then the order's layoutChanged, as for Add)
//   Delete        rowsRemoved
//   Insert        rowsInserted at its row (the book's order is not applied: undo puts back)
//   Import        rowsInserted for the added contacts, dataChanged for the merged ones, then
//                 the order's layoutChanged
//   SortBy        layoutChanged, the persistent indexes moved with their contacts
//   MarkUsed      nothing shown changes
//   Load          a reset: a load replaces everything
//
// The book must not be changed behind the model's back.

#include <QAbstractTableModel>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "contacts/contactbook.h"

namespace velmora {

class ContactsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ContactsModel(ContactBook& book, QObject* parent = nullptr);
    ~ContactsModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    const ContactBook& book() const { return *book_; }
    // The book's row of a view row, and back.
    static int32_t BookRow(int viewRow) { return viewRow + 1; }
    static int ViewRow(int32_t bookRow) { return bookRow - 1; }

    // --- Edits: the book's operations of the same name (rows are the book's), announced as
    // above.
    ContactEdit Add(std::u16string_view name, std::u16string_view number, std::u16string_view note);
    ContactEdit Change(int32_t row, std::u16string_view name, std::u16string_view number,
                       std::u16string_view note);
    bool Delete(int32_t row);
    ContactEdit Insert(int32_t row, std::u16string_view name, std::u16string_view number,
                       std::u16string_view note);
    ImportSummary Import(const VCardFile& file);
    void SortBy(ContactBook::Column column, bool descending = false);
    // The book's order applied again (ContactBook::KeepOrder), as a sort.
    void KeepOrder();
    void MarkUsed(int32_t row);
    TableLoad Load(const std::filesystem::path& path);

    // The book's search (no edit): the book's rows whose name, note or number holds typed.
    std::vector<int32_t> Find(std::u16string_view typed) { return book_->Find(typed); }

private:
    // Runs sort on the book as one layout change, the persistent indexes following their
    // contacts.
    void Relayout(const std::function<void()>& sort);
    // The row of the contact now in row once the order has moved it.
    int32_t Reordered(int32_t row);

    ContactBook* book_;
    int shown_ = 0;  // the rows the views were told of
};

}  // namespace velmora
