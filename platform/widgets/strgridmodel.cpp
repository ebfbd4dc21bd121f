#include "platform/widgets/strgridmodel.h"

#include <algorithm>

#include "grid/mStrGrid.h"
#include "grid/text.h"

namespace velmora {

StrGridModel::StrGridModel(TmStrGrid& grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(&grid) {}

StrGridModel::~StrGridModel() = default;

int StrGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : grid_->RowCount();
}

int StrGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : grid_->ColCount();
}

bool StrGridModel::Inside(const QModelIndex& index) const {
    return index.isValid() && index.model() == this && index.row() < grid_->RowCount() &&
           index.column() < grid_->ColCount();
}

bool StrGridModel::IsFixed(int row, int column) const {
    return row < grid_->FixedRows() || column < grid_->FixedCols();
}

QVariant StrGridModel::data(const QModelIndex& index, int role) const {
    if (!Inside(index)) return {};
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdU16String(
                Cp1251ToUtf16(grid_->CellView(index.column(), index.row())));
        case FixedCellRole:
            return IsFixed(index.row(), index.column());
        default:
            return {};
    }
}

Qt::ItemFlags StrGridModel::flags(const QModelIndex& index) const {
    if (!Inside(index)) return Qt::NoItemFlags;
    if (IsFixed(index.row(), index.column())) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void StrGridModel::Reset() {
    beginResetModel();
    endResetModel();
}

void StrGridModel::CellChanged(int column, int row) {
    const QModelIndex i = index(row, column);
    if (i.isValid()) emit dataChanged(i, i, {Qt::DisplayRole});
}

void StrGridModel::RowsChanged(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, grid_->RowCount() - 1);
    if (first > last) return;
    emit dataChanged(index(first, 0), index(last, grid_->ColCount() - 1));
}

void StrGridModel::BeginInsertRows(int first, int last) {
    beginInsertRows(QModelIndex(), first, last);
}

void StrGridModel::EndInsertRows() { endInsertRows(); }

void StrGridModel::BeginRemoveRows(int first, int last) {
    beginRemoveRows(QModelIndex(), first, last);
}

void StrGridModel::EndRemoveRows() { endRemoveRows(); }

}  // namespace velmora
