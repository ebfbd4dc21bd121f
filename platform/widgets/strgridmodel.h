#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <QAbstractTableModel>

namespace velmora {

class TmStrGrid;

// A table model over a TmStrGrid it does not own: RowCount x ColCount cells, each shown as its
// Windows-1251 text converted to UTF-16. Fixed cells (rows below FixedRows and columns below
// FixedCols) are enabled but not selectable and say so in FixedCellRole; views cannot edit
// any cell (no setData).
//
// Every change to the grid goes through the model's operations below, and each one tells the
// views exactly what changed, so that they keep their selection and scroll position:
//
//   model.AddRow("a|b", '|');     // rowsInserted(n, n)
//   model.DeleteRows(i, 1);       // rowsRemoved(i, i), then dataChanged for the rows that
//                                 // took new texts (rows from below the end, a former header)
//   model.SetCells(0, 1, "x");    // dataChanged(1:0) when the cell lies inside the grid
//   model.SetRowCount(9);         // rowsInserted or rowsRemoved, dataChanged where the fixed
//                                 // state flipped, then shapeChanged()
//   model.LoadFromFile(f, "|");   // a reset: a load replaces everything
//
// No edit resets the model. The grid must not be changed behind the model's back; its owner
// gives it to the model before any view sees it and changes it only through the model from
// then on. An operation the grid refuses (std::out_of_range, ...) reaches the caller after a
// reset, as does any exception of the grid in the middle of an edit.
//
// The cursor (the grid's Col and Row) is no content: SetCursor moves it without an
// announcement, as a view that follows the user's mouse and keys does.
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

    // The grid as it stands; change it through the operations below.
    const TmStrGrid& grid() const { return *grid_; }

    // --- Edits: the grid operations of the same name, each announced as the table above says.

    void AddRow(std::string_view text, char separator);
    // Also when the grid lowers FixedRows (deleting down to the header row) or refills the
    // only row from below the end: those rows are announced as changed, never as a reset.
    void DeleteRows(int32_t index, int32_t count);
    // Writes one cell anywhere in the store; announced when it lies inside the grid.
    void SetCells(int32_t col, int32_t row, std::string_view text);
    void SetRowCount(int32_t value);
    void SetColCount(int32_t value);
    void SetFixedRows(int32_t value);
    void SetFixedCols(int32_t value);
    void LoadFromFile(const std::filesystem::path& fileName, std::string_view separator,
                      std::error_code* error = nullptr);

    // Moves the grid's cursor (std::out_of_range, and nothing moves, for a fixed or outside
    // row; the column likewise). No edit: the revision stays and nothing is announced.
    void SetCursor(int32_t col, int32_t row);

    // Counts the edits made through the model (every call of an edit above, a refused one
    // too); equal revisions mean an unchanged grid. Cursor moves do not count.
    uint64_t Revision() const { return revision_; }

signals:
    // Sizes or fixed counts changed (after their rows, columns and cells were announced); the
    // grid's cursor may have moved with them.
    void shapeChanged();

private:
    struct Shape {
        int32_t rows;
        int32_t cols;
        int32_t fixedRows;
        int32_t fixedCols;
    };
    enum class Bracket { kNone, kInsertRows, kRemoveRows, kInsertCols, kRemoveCols, kReset };

    bool Inside(const QModelIndex& index) const;
    Shape CurrentShape() const;
    // Runs change inside the announcement bracket (first..last of the rows or columns it
    // inserts or removes, or a reset); when change throws, the bracket is closed, the views
    // are reset and the exception goes on.
    template <class Change>
    void Within(Bracket bracket, int32_t first, int32_t last, Change&& change);
    // A change of size: the rows or columns that came or went, the cells whose fixed state
    // flipped, shapeChanged.
    template <class Change>
    void Reshape(int32_t rowsAfter, int32_t colsAfter, Change&& change);
    // dataChanged for the rows first..last (clamped to the grid), every column.
    void RowsChanged(int32_t first, int32_t last);
    void ColsChanged(int32_t first, int32_t last);
    void AnnounceFixedChanges(const Shape& before);

    TmStrGrid* grid_;
    uint64_t revision_ = 0;
};

}  // namespace velmora
