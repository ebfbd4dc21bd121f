/*
 * Shows the grid model as a table with whole-row selection and keeps three things in step: Qt's
 * current index, Qt's selection and the grid's own cursor. Mouse and key handlers let QTableView
 * act first, then write the result to the cursor through the model or pull the current index back
 * to the cursor's row. Signals of the model lead the other way, to ShowGrid or KeepSelectionOnRow.
 * Fixed rows and columns are ordinary cells to Qt, so the painting, mouse and key code each have
 * to treat them specially.
 */
#include "platform/widgets/strgridview.h"

#include <algorithm>

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "grid/mStrGrid.h"

namespace velmora {

namespace {

// Paints fixed cells as raised grey header cells; other cells as the standard delegate does.
class FixedCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (!index.data(StrGridModel::FixedCellRole).toBool()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QPalette& pal = option.palette;
        const QRect r = option.rect;
        // The painter is shared with the other cells, so the pen and font set here must not leak
        // out.
        painter->save();
        painter->fillRect(r, pal.color(QPalette::Button));
        // Light lines on the top and left and darker ones on the bottom and right make the cell
        // look raised. They come after the fill, which would cover them.
        painter->setPen(pal.color(QPalette::Light));
        painter->drawLine(r.topLeft(), r.topRight());
        painter->drawLine(r.topLeft(), r.bottomLeft());
        painter->setPen(pal.color(QPalette::Mid));
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->drawLine(r.topRight(), r.bottomRight());
        painter->setPen(pal.color(QPalette::ButtonText));
        painter->setFont(option.font);
        painter->drawText(r.adjusted(2, 0, -2, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }
};

// Shared by keyPressEvent and selectionCommand, so that the keys which move the grid's cursor are
// the same ones that extend the selection with Shift.
bool IsCursorKey(int key) {
    switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            return true;
        default:
            return false;
    }
}

}  // namespace

StrGridView::StrGridView(QWidget* parent) : QTableView(parent) {
    // A view does not take ownership of its delegate; the parent given here is what deletes it.
    setItemDelegate(new FixedCellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setDragEnabled(false);
    setShowGrid(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setCornerButtonEnabled(false);
    // The headers are hidden but still hold the row heights and column widths, so they are set up
    // all the same.
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        header->hide();
        header->setSectionsMovable(false);
        header->setSectionsClickable(false);
        header->setHighlightSections(false);
        // The style's own minimum could be larger than the 16 pixel rows or a narrow column.
        header->setMinimumSectionSize(1);
        header->setSectionResizeMode(QHeaderView::Fixed);
    }
    verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
    horizontalHeader()->setDefaultSectionSize(kDefaultColWidth);
}

StrGridView::~StrGridView() = default;

void StrGridView::SetGridModel(StrGridModel* model) {
    // Stops the old model from driving this view, and keeps the slots from being connected twice
    // when the same model is set again.
    if (model_ != nullptr) disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    // setModel installs a new selection model, which is why the methods below ask for
    // selectionModel() each time and do not store it.
    setModel(model);
    if (model != nullptr) {
        // Connected after the selection model's own handlers, so that these see the selection
        // as Qt left it.
        connect(model, &QAbstractItemModel::modelReset, this, &StrGridView::ShowGrid);
        connect(model, &StrGridModel::shapeChanged, this, &StrGridView::ShowGrid);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &StrGridView::KeepSelectionOnRow);
    }
    ShowGrid();
}

void StrGridView::ShowGrid() {
    ApplyColumnWidths();
    if (model_ == nullptr) return;
    const TmStrGrid& grid = model_->grid();
    // A reset leaves the selection empty, so it is built again from the grid's cursor.
    // ClearAndSelect with Rows drops whatever was selected and takes the one whole row.
    selectionModel()->setCurrentIndex(
        model_->index(grid.Row(), grid.Col()),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void StrGridView::SetRow(int32_t value) {
    if (model_ == nullptr) return;
    const TmStrGrid& grid = model_->grid();
    // Goes first because it throws for a bad row, leaving the selection untouched. grid is a live
    // reference, so Row() below already returns the new value.
    model_->SetCursor(grid.Col(), value);
    selectionModel()->setCurrentIndex(
        model_->index(grid.Row(), grid.Col()),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void StrGridView::SetColWidths(std::initializer_list<int> widths) {
    SetColWidths(std::vector<int>(widths));
}

void StrGridView::SetColWidths(const std::vector<int>& widths) {
    col_widths_ = widths;
    ApplyColumnWidths();
}

void StrGridView::ApplyColumnWidths() {
    const int n = model_ != nullptr ? model_->columnCount() : 0;
    for (int c = 0; c < n; ++c) {
        const size_t i = static_cast<size_t>(c);
        // Widths {30, 50} on four columns give 30, 50, 64, 64. Entries beyond the last column stay
        // in the list and apply once such columns appear.
        setColumnWidth(c, i < col_widths_.size() ? col_widths_[i] : kDefaultColWidth);
    }
}

void StrGridView::KeepCurrentOnRow() {
    if (model_ == nullptr) return;
    const TmStrGrid& grid = model_->grid();
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.row() == grid.Row()) return;
    // Keeps the column Qt chose, but moves it out of the fixed ones: with FixedCols 1, column 0
    // becomes 1.
    const int col = current.isValid() ? std::max(current.column(), grid.FixedCols()) : grid.Col();
    // NoUpdate moves the current index and leaves the selected range alone, so a range just
    // extended by Shift or a drag survives.
    selectionModel()->setCurrentIndex(model_->index(grid.Row(), col),
                                      QItemSelectionModel::NoUpdate);
}

// Runs on rowsRemoved, when the grid has already dropped the rows, so Row() is the cursor after
// the deletion. Qt has by then taken the removed rows out of the selection, and what is left
// decides between keeping it and selecting Row.
void StrGridView::KeepSelectionOnRow() {
    if (model_ == nullptr) return;
    const TmStrGrid& grid = model_->grid();
    const int col = std::clamp(grid.Col(), grid.FixedCols(), grid.ColCount() - 1);
    const QModelIndex current = model_->index(grid.Row(), col);
    if (selectionModel()->hasSelection()) {
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    } else {
        selectionModel()->setCurrentIndex(
            current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

void StrGridView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // The index is tested before model_ is used: without a model indexAt returns an invalid index
    // and the model is never reached.
    if (event->button() != Qt::LeftButton || !index.isValid() ||
        model_->IsFixed(index.row(), index.column())) {
        // Other buttons, fixed cells and the empty area below the rows leave the selection.
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    // Ctrl would toggle single rows out of the range; the grid knows ranges only.
    QMouseEvent plain(event->type(), event->position(), event->scenePosition(),
                      event->globalPosition(), event->button(), event->buttons(),
                      event->modifiers() & ~Qt::ControlModifier, event->pointingDevice());
    QTableView::mousePressEvent(&plain);
    // The base class saw only the copy, so its verdict has to be carried back to the real event.
    event->setAccepted(plain.isAccepted());
    // With Shift the cursor stays: if Row is 3 and a Shift-press on row 6 selects 3..6, the next
    // call returns the current index to row 3 and the range remains.
    if (!shift) model_->SetCursor(index.column(), index.row());
    KeepCurrentOnRow();
}

void StrGridView::mouseMoveEvent(QMouseEvent* event) {
    QTableView::mouseMoveEvent(event);
    // A drag moves Qt's current index along with the mouse; only the selection is meant to follow
    // it.
    KeepCurrentOnRow();
}

void StrGridView::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    KeepCurrentOnRow();
}

void StrGridView::keyPressEvent(QKeyEvent* event) {
    // The base class moves the current index first, through moveCursor and selectionCommand, and
    // the grid's cursor then copies the result.
    QTableView::keyPressEvent(event);
    if (!IsCursorKey(event->key())) return;
    const QModelIndex current = currentIndex();
    // SetCursor throws for a fixed cell, so such an index is not passed on.
    if (current.isValid() && !model_->IsFixed(current.row(), current.column())) {
        model_->SetCursor(current.column(), current.row());
    }
}

QItemSelectionModel::SelectionFlags StrGridView::selectionCommand(const QModelIndex& index,
                                                                  const QEvent* event) const {
    // Qt lets Ctrl turn a Shift+key move into a plain move; the grid extends with any Shift.
    if (event != nullptr && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->modifiers().testFlag(Qt::ShiftModifier) && IsCursorKey(key->key())) {
            // SelectCurrent replaces the range being extended instead of adding to it, so moving
            // back towards the start shrinks it again.
            return QItemSelectionModel::SelectCurrent | QItemSelectionModel::Rows;
        }
    }
    return QTableView::selectionCommand(index, event);
}

QModelIndex StrGridView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    const QModelIndex next = QTableView::moveCursor(cursorAction, modifiers);
    if (!next.isValid() || model_ == nullptr) return next;
    // Raises the target out of the fixed area: with FixedRows 1, Up from row 1 gives row 0, which
    // becomes 1, and the cursor stays put.
    const int row = std::max(next.row(), model_->grid().FixedRows());
    const int col = std::max(next.column(), model_->grid().FixedCols());
    return model_->index(row, col);
}

}  // namespace velmora
