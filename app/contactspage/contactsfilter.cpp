#include "app/contactspage/contactsfilter.h"

#include <vector>

namespace velmora {

ContactsFilter::ContactsFilter(QObject* parent) : QSortFilterProxyModel(parent) {
    // The book sorts itself (the grid's own sort); the proxy only hides rows.
    setDynamicSortFilter(true);
}

ContactsFilter::~ContactsFilter() = default;

void ContactsFilter::SetSource(ContactsModel* model) {
    if (model_ != nullptr) disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    setSourceModel(model);
    if (model != nullptr) {
        // Connected after the proxy's own handlers: the proxy has taken the change in when the
        // search runs again.
        const auto again = [this] { Refresh(); };
        connect(model, &ContactsModel::rowsInserted, this, again);
        connect(model, &ContactsModel::rowsRemoved, this, again);
        connect(model, &ContactsModel::dataChanged, this, again);
        connect(model, &ContactsModel::modelReset, this, again);
        connect(model, &ContactsModel::layoutChanged, this, again);
    }
    Refresh();
}

void ContactsFilter::SetQuery(const QString& query) {
    query_ = query;
    Refresh();
}

int ContactsFilter::Total() const { return model_ != nullptr ? model_->rowCount() : 0; }

QString ContactsFilter::FoundText() const {
    if (all_) return QStringLiteral("Контактов: %1").arg(Total());
    return QStringLiteral("Найдено: %1 из %2").arg(Found()).arg(Total());
}

void ContactsFilter::Refresh() {
    const bool wasAll = all_;
    all_ = model_ == nullptr || query_.trimmed().isEmpty();
    numbers_.clear();
    // Showing all before and after: the proxy has taken the change in on its own (an import
    // announces each merged contact, which would otherwise look at every row each time).
    if (wasAll && all_) {
        emit foundChanged();
        return;
    }
    if (!all_) {
        const std::vector<int32_t> rows = model_->Find(query_.toStdU16String());
        numbers_.reserve(rows.size());
        for (const int32_t row : rows) {
            numbers_.emplace(model_->book().Grid().CellView(ContactBook::kNumber, row));
        }
    }
    invalidateRowsFilter();
    emit foundChanged();
}

bool ContactsFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    if (all_ || model_ == nullptr) return true;
    const std::string_view number =
        model_->book().Grid().CellView(ContactBook::kNumber, ContactsModel::BookRow(sourceRow));
    return numbers_.count(std::string(number)) != 0;
}

}  // namespace velmora
