#include "app/contactspage/contactsfilter.h"

#include <utility>

#include "app/contactspage/contactsmodel.h"

namespace velmora {

ContactsFilter::ContactsFilter(QObject* parent) : QSortFilterProxyModel(parent) {
    // The book sorts itself (the grid's own sort); the proxy only hides rows.
    setDynamicSortFilter(true);
}

ContactsFilter::~ContactsFilter() = default;

void ContactsFilter::ShowAll() {
    if (all_) return;
    all_ = true;
    numbers_.clear();
    invalidateRowsFilter();
}

void ContactsFilter::ShowOnly(std::unordered_set<std::string> numbers) {
    all_ = false;
    numbers_ = std::move(numbers);
    invalidateRowsFilter();
}

bool ContactsFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    if (all_) return true;
    const auto* model = qobject_cast<const ContactsModel*>(sourceModel());
    if (model == nullptr) return true;
    const std::string_view number =
        model->book().Grid().CellView(ContactBook::kNumber, ContactsModel::BookRow(sourceRow));
    return numbers_.count(std::string(number)) != 0;
}

}  // namespace velmora
