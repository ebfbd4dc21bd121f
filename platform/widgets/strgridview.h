#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <QTableView>

#include "grid/mStrGrid.h"

class QKeyEvent;
class QMouseEvent;

namespace velmora {

class StrGridModel;

// The on-screen view of a TmStrGrid it owns: fixed rows and columns drawn as grey header
// cells inside the table (the QHeaderViews are hidden), grid lines between all cells, whole-row
// range selection, no editing, no resizing or moving of rows and columns, default row height
// 16, and Tab leaves the view.
//
// The grid's Row follows the mouse and the keyboard: a press of the left button without Shift
// on a non-fixed cell makes its row (and column) the cursor; a Shift-press or a drag extends
// the selection without moving Row; the cursor keys, with or without Shift, move Row. Fixed
// cells can be neither pressed into the selection nor reached with the keys.
//
// Changes made through grid() directly are shown after Refresh(); the forwarding operations
// below show their changes by themselves (also when the grid operation throws, before
// rethrowing). AddRow and DeleteRows tell the view which rows came or went, so the selection
// and the scroll position stay; the others refresh the whole view.
//
// Revision() counts the edits made through the view (every forwarding operation that can
// change a cell or a size, SetCells, Refresh): equal revisions mean an unchanged table.
class StrGridView : public QTableView {
    Q_OBJECT

public:
    explicit StrGridView(QWidget* parent = nullptr);
    ~StrGridView() override;

    TmStrGrid& grid() { return grid_; }
    const TmStrGrid& grid() const { return grid_; }
    StrGridModel* gridModel() const { return model_; }

    // Re-reads sizes and texts from the grid, applies the column widths again and selects the
    // row Row (only that row; any range is dropped).
    void Refresh();

    // The grid operation of the same name. AddRow keeps the selection as it is; DeleteRows
    // keeps the selected rows that remain (moved up with their texts) and selects the row Row
    // when none remains, with the view's current row on Row.
    void AddRow(std::string_view text, char separator);
    void DeleteRows(int32_t index, int32_t count);
    // The grid operation of the same name, then Refresh().
    void LoadFromFile(const std::filesystem::path& fileName, std::string_view separator,
                      std::error_code* error = nullptr);
    bool SaveToFile(const std::filesystem::path& fileName, std::string_view separator,
                    std::error_code* error = nullptr) const {
        return grid_.SaveToFile(fileName, separator, error);
    }
    void SetRowCount(int32_t value);
    void SetColCount(int32_t value);
    void SetFixedRows(int32_t value);
    void SetFixedCols(int32_t value);
    // Moves the cursor to row value (in FixedRows..RowCount-1, else std::out_of_range and
    // nothing changes) and selects that row only.
    void SetRow(int32_t value);
    // Writes one cell (anywhere in the store) and repaints it when it lies inside the grid.
    void SetCells(int32_t col, int32_t row, std::string_view text);

    int32_t RowCount() const { return grid_.RowCount(); }
    int32_t ColCount() const { return grid_.ColCount(); }
    int32_t FixedRows() const { return grid_.FixedRows(); }
    int32_t FixedCols() const { return grid_.FixedCols(); }
    int32_t Row() const { return grid_.Row(); }
    const std::string& Cells(int32_t col, int32_t row) const { return grid_.Cells(col, row); }

    // Widths in pixels of columns 0, 1, ...; columns beyond the list keep the default 64.
    // Kept across refreshes and changes of ColCount.
    void SetColWidths(std::initializer_list<int> widths);
    void SetColWidths(const std::vector<int>& widths);
    std::vector<int> ColWidths() const { return col_widths_; }

    uint64_t Revision() const { return revision_; }

    static constexpr int kDefaultRowHeight = 16;
    static constexpr int kDefaultColWidth = 64;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    // Counts an edit, runs op and shows the grid again (also when op throws).
    template <class Op>
    void Changing(Op&& op);
    // Refresh without counting an edit.
    void ShowGrid();
    void ApplyColumnWidths();
    // Puts the view's current index back on Row after Qt moved it with the mouse.
    void KeepCurrentOnRow();
    // After rows went: the current index back on Row, and Row selected when nothing is.
    void KeepSelectionOnRow();

    TmStrGrid grid_;
    StrGridModel* model_;
    std::vector<int> col_widths_;
    uint64_t revision_ = 0;
};

}  // namespace velmora
