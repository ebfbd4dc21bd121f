/*
 * Puts a Qt table model in front of a grid that lives elsewhere, so that edits reach the views
 * with the begin/end calls and signals Qt expects. Reads go straight to the grid and nothing is
 * cached. Edits that can alter the shape run inside Within, which surrounds the grid call with the
 * matching announcement; Reshape picks that announcement by comparing the old size with the
 * expected one. The cursor takes a separate path that announces nothing.
 */
#include "platform/widgets/strgridmodel.h"

#include <algorithm>
#include <cstdint>

#include "grid/mStrGrid.h"
#include "grid/text.h"

namespace velmora {

StrGridModel::StrGridModel(TmStrGrid& grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(&grid) {}

StrGridModel::~StrGridModel() = default;

int StrGridModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : grid_->RowCount();
}

int StrGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : grid_->ColCount();
}

// Also turns away indexes of another model and stale ones: an index for row 5 is outside once the
// grid has shrunk to 5 rows.
bool StrGridModel::Inside(const QModelIndex& index) const {
    return index.isValid() && index.model() == this && index.row() < grid_->RowCount() &&
           index.column() < grid_->ColCount();
}

bool StrGridModel::IsFixed(int row, int column) const {
    // One test is enough to be fixed: with FixedRows 1 and FixedCols 0, row 0 is fixed in every
    // column and no other row is.
    return row < grid_->FixedRows() || column < grid_->FixedCols();
}

QVariant StrGridModel::data(const QModelIndex& index, int role) const {
    if (!Inside(index)) return {};
    switch (role) {
        case Qt::DisplayRole:
            // CellView takes the column first, the reverse of Qt's row, column order.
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

StrGridModel::Shape StrGridModel::CurrentShape() const {
    return {grid_->RowCount(), grid_->ColCount(), grid_->FixedRows(), grid_->FixedCols()};
}

// The range is inclusive and is ignored for kNone and kReset. Qt needs the begin call while the
// grid still has its old size and the end call once it has the new one, so change runs exactly
// between them.
template <class Change>
void StrGridModel::Within(Bracket bracket, int32_t first, int32_t last, Change&& change) {
    const auto begin = [&] {
        switch (bracket) {
            case Bracket::kNone:
                break;
            case Bracket::kInsertRows:
                beginInsertRows(QModelIndex(), first, last);
                break;
            case Bracket::kRemoveRows:
                beginRemoveRows(QModelIndex(), first, last);
                break;
            case Bracket::kInsertCols:
                beginInsertColumns(QModelIndex(), first, last);
                break;
            case Bracket::kRemoveCols:
                beginRemoveColumns(QModelIndex(), first, last);
                break;
            case Bracket::kReset:
                beginResetModel();
                break;
        }
    };
    const auto end = [&] {
        switch (bracket) {
            case Bracket::kNone:
                break;
            case Bracket::kInsertRows:
                endInsertRows();
                break;
            case Bracket::kRemoveRows:
                endRemoveRows();
                break;
            case Bracket::kInsertCols:
                endInsertColumns();
                break;
            case Bracket::kRemoveCols:
                endRemoveColumns();
                break;
            case Bracket::kReset:
                endResetModel();
                break;
        }
    };
    begin();
    try {
        change();
    } catch (...) {
        // An open bracket must be closed before a reset can begin. The rows or columns it
        // announced may not match the grid now, which is why the reset follows and makes the views
        // read everything again.
        end();
        // With kReset the end call above has already completed a reset, so a second one is not
        // needed.
        if (bracket != Bracket::kReset) {
            // Nothing is known of what the grid did before it threw.
            beginResetModel();
            endResetModel();
        }
        throw;
    }
    end();
}

// Callers alter one dimension at a time and pass the present value for the other; if both
// differed, only the rows would be announced. With 5 rows, rowsAfter 8 inserts rows 5..7 and
// rowsAfter 2 removes rows 2..4.
template <class Change>
void StrGridModel::Reshape(int32_t rowsAfter, int32_t colsAfter, Change&& change) {
    ++revision_;
    const Shape before = CurrentShape();
    if (rowsAfter > before.rows) {
        Within(Bracket::kInsertRows, before.rows, rowsAfter - 1, change);
    } else if (rowsAfter < before.rows) {
        Within(Bracket::kRemoveRows, rowsAfter, before.rows - 1, change);
    } else if (colsAfter > before.cols) {
        Within(Bracket::kInsertCols, before.cols, colsAfter - 1, change);
    } else if (colsAfter < before.cols) {
        Within(Bracket::kRemoveCols, colsAfter, before.cols - 1, change);
    } else {
        Within(Bracket::kNone, 0, 0, change);
    }
    // Comes after the bracket has closed, because dataChanged needs indexes that are valid in the
    // new shape.
    AnnounceFixedChanges(before);
    const Shape after = CurrentShape();
    if (after.rows != before.rows || after.cols != before.cols ||
        after.fixedRows != before.fixedRows || after.fixedCols != before.fixedCols) {
        emit shapeChanged();
    }
}

void StrGridModel::RowsChanged(int32_t first, int32_t last) {
    first = std::max(first, 0);
    last = std::min(last, grid_->RowCount() - 1);
    // Nothing is left after clamping when the range lies wholly outside the grid, and no signal is
    // sent.
    if (first > last) return;
    emit dataChanged(index(first, 0), index(last, grid_->ColCount() - 1));
}

void StrGridModel::ColsChanged(int32_t first, int32_t last) {
    first = std::max(first, 0);
    last = std::min(last, grid_->ColCount() - 1);
    if (first > last) return;
    emit dataChanged(index(0, first), index(grid_->RowCount() - 1, last));
}

void StrGridModel::AnnounceFixedChanges(const Shape& before) {
    const Shape after = CurrentShape();
    // Only the rows between the two counts flipped: FixedRows going from 1 to 3, or back,
    // announces rows 1..2.
    if (after.fixedRows != before.fixedRows) {
        RowsChanged(std::min(after.fixedRows, before.fixedRows),
                    std::max(after.fixedRows, before.fixedRows) - 1);
    }
    if (after.fixedCols != before.fixedCols) {
        ColsChanged(std::min(after.fixedCols, before.fixedCols),
                    std::max(after.fixedCols, before.fixedCols) - 1);
    }
}

void StrGridModel::AddRow(std::string_view text, char separator) {
    ++revision_;
    const int32_t row = grid_->RowCount();
    // The count cannot grow past INT32_MAX, so there is no insertion to announce.
    if (row == INT32_MAX) {
        Within(Bracket::kReset, 0, 0, [&] { grid_->AddRow(text, separator); });  // refused
        return;
    }
    Within(Bracket::kInsertRows, row, row, [&] { grid_->AddRow(text, separator); });
}

void StrGridModel::DeleteRows(int32_t index, int32_t count) {
    const int32_t rows = grid_->RowCount();
    // Bad arguments are still passed on, so that the caller gets the grid's own exception. They
    // give no usable range, hence the reset bracket.
    if (index < 0 || index >= rows || count < 0) {
        ++revision_;
        Within(Bracket::kReset, 0, 0, [&] { grid_->DeleteRows(index, count); });  // refused
        return;
    }
    // Comparing with rows - index avoids the overflow that index + count could cause. With 5 rows,
    // index 3 and count 10, count becomes 2.
    count = std::min(count, rows - index);
    if (count == 0) return;
    ++revision_;
    const int32_t fixedRows = grid_->FixedRows();
    // RowCount never drops below 1: deleting every row keeps row 0, filled from below the end.
    const int32_t removed = std::min(count, rows - 1);
    // With 5 rows, index 0 and count 5, removed is 4: rows 0..3 are announced as gone and the
    // views keep one row. With a single row removed is 0, so only its new text is announced. The
    // grid gets the full count in either case.
    Within(removed > 0 ? Bracket::kRemoveRows : Bracket::kNone, index, index + removed - 1,
           [&] { grid_->DeleteRows(index, count); });
    // Rows from index on hold the rows that moved up or rows from below the end; a lowered
    // FixedRows turns the former header rows into data rows.
    RowsChanged(grid_->FixedRows() != fixedRows ? 0 : index, grid_->RowCount() - 1);
}

void StrGridModel::SetCells(int32_t col, int32_t row, std::string_view text) {
    ++revision_;
    grid_->SetCells(col, row, text);
    // index() returns an invalid index for a cell outside the grid, which keeps such a write
    // silent.
    const QModelIndex i = index(row, col);
    if (i.isValid()) emit dataChanged(i, i, {Qt::DisplayRole});
}

void StrGridModel::SetRowCount(int32_t value) {
    // The announced size has a floor of 1 while the grid gets the raw value: SetRowCount(0) on 5
    // rows announces the removal of rows 1..4.
    Reshape(std::max(value, 1), grid_->ColCount(), [&] { grid_->SetRowCount(value); });
}

void StrGridModel::SetColCount(int32_t value) {
    Reshape(grid_->RowCount(), std::max(value, 1), [&] { grid_->SetColCount(value); });
}

void StrGridModel::SetFixedRows(int32_t value) {
    // Both sizes are passed unchanged, so Reshape opens no row or column bracket and announces
    // just the flipped cells and shapeChanged.
    Reshape(grid_->RowCount(), grid_->ColCount(), [&] { grid_->SetFixedRows(value); });
}

void StrGridModel::SetFixedCols(int32_t value) {
    Reshape(grid_->RowCount(), grid_->ColCount(), [&] { grid_->SetFixedCols(value); });
}

void StrGridModel::LoadFromFile(const std::filesystem::path& fileName, std::string_view separator,
                                std::error_code* error) {
    ++revision_;
    Within(Bracket::kReset, 0, 0, [&] { grid_->LoadFromFile(fileName, separator, error); });
}

void StrGridModel::SetCursor(int32_t col, int32_t row) {
    const int32_t oldCol = grid_->Col();
    grid_->SetCol(col);
    // The column has already moved here; if the row is refused it goes back, so that both move or
    // neither does.
    try {
        grid_->SetRow(row);
    } catch (...) {
        grid_->SetCol(oldCol);
        throw;
    }
}

}  // namespace velmora
