#pragma once

#include <QAbstractTableModel>

namespace velmora {

class TmStrGrid;

// A read-only table model over a TmStrGrid it does not own: RowCount x ColCount cells, each
// shown as its Windows-1251 text converted to UTF-16. Fixed cells (rows below FixedRows and
// columns below FixedCols) are enabled but not selectable and say so in FixedCellRole; no
// cell is editable. The model does not notice changes made to the grid behind its back:
// whoever changes the grid tells it what changed, so that the views keep their selection and
// scroll position where they can:
//
//   model.BeginInsertRows(n, n); grid.AddRow(...); model.EndInsertRows();     // rows appended
//   model.BeginRemoveRows(i, i); grid.DeleteRows(i, 1); model.EndRemoveRows(); // rows removed
//   model.RowsChanged(i, n - 1);   // texts of rows inside the size changed
//   model.Reset();                 // anything else (loads, sizes, fixed counts)
class StrGridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // data(index, FixedCellRole) is true for a fixed cell, false for any other.
    static constexpr int FixedCellRole = Qt::UserRole + 1;

    explicit StrGridModel(TmStrGrid& grid, QObject* parent = nullptr);
    ~StrGridModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    bool IsFixed(int row, int column) const;

    // Tells the views that sizes, fixed counts or many cells have changed.
    void Reset();
    // Tells the views that the text of one cell inside the current size has changed.
    void CellChanged(int column, int row);
    // Tells the views that the texts (or fixed state) of rows first..last, clamped to the
    // current size, have changed; nothing when the range is empty.
    void RowsChanged(int first, int last);
    // Bracket a grid change that inserts rows first..last (the grid grows by their number) or
    // removes them (the rows below move up); the grid changes between the two calls.
    void BeginInsertRows(int first, int last);
    void EndInsertRows();
    void BeginRemoveRows(int first, int last);
    void EndRemoveRows();

    TmStrGrid& grid() const { return *grid_; }

private:
    bool Inside(const QModelIndex& index) const;

    TmStrGrid* grid_;
};

}  // namespace velmora
