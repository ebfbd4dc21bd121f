#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include <QPointer>
#include <QTableView>

#include "platform/widgets/strgridmodel.h"

class QKeyEvent;
class QMouseEvent;

namespace velmora {

// The on-screen view of a StrGridModel (the grid and its edits belong to the model's owner):
// fixed rows and columns drawn as grey header cells inside the table (the QHeaderViews are
// hidden), grid lines between all cells, whole-row range selection, no editing, no resizing
// or moving of rows and columns, default row height 16, and Tab leaves the view.
//
// The grid's cursor (Row) follows the mouse and the keyboard: a press of the left button
// without Shift on a non-fixed cell makes its row (and column) the cursor; a Shift-press or a
// drag extends the selection without moving Row; the cursor keys, with or without Shift, move
// Row. Fixed cells can be neither pressed into the selection nor reached with the keys.
//
// The view follows the model's announcements: rows that come keep the selection as it is;
// rows that go keep the selected rows that remain (moved up with their texts) and select the
// row Row when none remains, with the view's current row on Row; a load (a reset) and a change
// of size or fixed counts select the row Row only. The scroll position stays.
class StrGridView : public QTableView {
    Q_OBJECT

public:
    explicit StrGridView(QWidget* parent = nullptr);
    ~StrGridView() override;

    // Shows model (nullptr: nothing). The model must outlive the view or be taken away first.
    void SetGridModel(StrGridModel* model);
    StrGridModel* gridModel() const { return model_; }

    // Moves the grid's cursor to row value (in FixedRows..RowCount-1, else std::out_of_range
    // and nothing changes) and selects that row only.
    void SetRow(int32_t value);

    // Widths in pixels of columns 0, 1, ...; columns beyond the list keep the default 64.
    // Kept across loads and changes of ColCount.
    void SetColWidths(std::initializer_list<int> widths);
    void SetColWidths(const std::vector<int>& widths);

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
    // The column widths again, and the row Row selected alone.
    void ShowGrid();
    void ApplyColumnWidths();
    // Puts the view's current index back on Row after Qt moved it with the mouse.
    void KeepCurrentOnRow();
    // After rows went: the current index back on Row, and Row selected when nothing is.
    void KeepSelectionOnRow();

    QPointer<StrGridModel> model_;
    std::vector<int> col_widths_;
};

}  // namespace velmora
