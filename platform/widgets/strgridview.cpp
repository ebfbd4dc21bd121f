#include "platform/widgets/strgridview.h"

#include <algorithm>

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "platform/widgets/strgridmodel.h"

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
        painter->save();
        painter->fillRect(r, pal.color(QPalette::Button));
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

StrGridView::StrGridView(QWidget* parent)
    : QTableView(parent), model_(new StrGridModel(grid_, this)) {
    setModel(model_);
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
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        header->hide();
        header->setSectionsMovable(false);
        header->setSectionsClickable(false);
        header->setHighlightSections(false);
        header->setMinimumSectionSize(1);
        header->setSectionResizeMode(QHeaderView::Fixed);
    }
    verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
    horizontalHeader()->setDefaultSectionSize(kDefaultColWidth);
    ShowGrid();
}

StrGridView::~StrGridView() = default;

void StrGridView::Refresh() {
    ++revision_;
    ShowGrid();
}

void StrGridView::ShowGrid() {
    model_->Reset();
    ApplyColumnWidths();
    const QModelIndex current = model_->index(grid_.Row(), grid_.Col());
    selectionModel()->setCurrentIndex(
        current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

template <class Op>
void StrGridView::Changing(Op&& op) {
    ++revision_;
    try {
        op();
    } catch (...) {
        ShowGrid();
        throw;
    }
    ShowGrid();
}

void StrGridView::AddRow(std::string_view text, char separator) {
    const int32_t row = grid_.RowCount();
    if (row == INT32_MAX) {
        Changing([&] { grid_.AddRow(text, separator); });  // refused: throws
        return;
    }
    ++revision_;
    model_->BeginInsertRows(row, row);
    try {
        grid_.AddRow(text, separator);
    } catch (...) {
        model_->EndInsertRows();
        ShowGrid();
        throw;
    }
    model_->EndInsertRows();
}

void StrGridView::DeleteRows(int32_t index, int32_t count) {
    const int32_t rows = grid_.RowCount();
    if (index < 0 || index >= rows || count < 0) {
        Changing([&] { grid_.DeleteRows(index, count); });  // refused: throws
        return;
    }
    count = std::min(count, rows - index);
    if (count == 0) return;
    ++revision_;
    const int32_t fixedRows = grid_.FixedRows();
    // RowCount never drops below 1: deleting every row keeps row 0, filled from below the end.
    const int32_t removed = std::min(count, rows - 1);
    if (removed > 0) model_->BeginRemoveRows(index, index + removed - 1);
    try {
        grid_.DeleteRows(index, count);
    } catch (...) {
        if (removed > 0) model_->EndRemoveRows();
        ShowGrid();
        throw;
    }
    if (removed > 0) model_->EndRemoveRows();
    // Rows from index on hold the rows that moved up or rows from below the end; a lowered
    // FixedRows turns the former header rows into data rows.
    model_->RowsChanged(grid_.FixedRows() != fixedRows ? 0 : index, grid_.RowCount() - 1);
    KeepSelectionOnRow();
}

void StrGridView::LoadFromFile(const std::filesystem::path& fileName, std::string_view separator,
                               std::error_code* error) {
    Changing([&] { grid_.LoadFromFile(fileName, separator, error); });
}

void StrGridView::SetRowCount(int32_t value) {
    Changing([&] { grid_.SetRowCount(value); });
}

void StrGridView::SetColCount(int32_t value) {
    Changing([&] { grid_.SetColCount(value); });
}

void StrGridView::SetFixedRows(int32_t value) {
    Changing([&] { grid_.SetFixedRows(value); });
}

void StrGridView::SetFixedCols(int32_t value) {
    Changing([&] { grid_.SetFixedCols(value); });
}

void StrGridView::SetRow(int32_t value) {
    // Moves the cursor only: no edit, no reset, the revision stays.
    grid_.SetRow(value);
    selectionModel()->setCurrentIndex(
        model_->index(grid_.Row(), grid_.Col()),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void StrGridView::SetCells(int32_t col, int32_t row, std::string_view text) {
    ++revision_;
    grid_.SetCells(col, row, text);
    model_->CellChanged(col, row);
}

void StrGridView::SetColWidths(std::initializer_list<int> widths) {
    SetColWidths(std::vector<int>(widths));
}

void StrGridView::SetColWidths(const std::vector<int>& widths) {
    col_widths_ = widths;
    ApplyColumnWidths();
}

void StrGridView::ApplyColumnWidths() {
    const int n = model_->columnCount();
    for (int c = 0; c < n; ++c) {
        const size_t i = static_cast<size_t>(c);
        setColumnWidth(c, i < col_widths_.size() ? col_widths_[i] : kDefaultColWidth);
    }
}

void StrGridView::KeepCurrentOnRow() {
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.row() == grid_.Row()) return;
    const int col = current.isValid() ? std::max(current.column(), grid_.FixedCols()) : grid_.Col();
    selectionModel()->setCurrentIndex(model_->index(grid_.Row(), col),
                                      QItemSelectionModel::NoUpdate);
}

void StrGridView::KeepSelectionOnRow() {
    const int col = std::clamp(grid_.Col(), grid_.FixedCols(), grid_.ColCount() - 1);
    const QModelIndex current = model_->index(grid_.Row(), col);
    if (selectionModel()->hasSelection()) {
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    } else {
        selectionModel()->setCurrentIndex(
            current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

void StrGridView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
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
    event->setAccepted(plain.isAccepted());
    if (!shift) {
        grid_.SetRow(index.row());
        grid_.SetCol(index.column());
    }
    KeepCurrentOnRow();
}

void StrGridView::mouseMoveEvent(QMouseEvent* event) {
    QTableView::mouseMoveEvent(event);
    KeepCurrentOnRow();
}

void StrGridView::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    KeepCurrentOnRow();
}

void StrGridView::keyPressEvent(QKeyEvent* event) {
    QTableView::keyPressEvent(event);
    if (!IsCursorKey(event->key())) return;
    const QModelIndex current = currentIndex();
    if (current.isValid() && !model_->IsFixed(current.row(), current.column())) {
        grid_.SetRow(current.row());
        grid_.SetCol(current.column());
    }
}

QItemSelectionModel::SelectionFlags StrGridView::selectionCommand(const QModelIndex& index,
                                                                  const QEvent* event) const {
    // Qt lets Ctrl turn a Shift+key move into a plain move; the grid extends with any Shift.
    if (event != nullptr && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->modifiers().testFlag(Qt::ShiftModifier) && IsCursorKey(key->key())) {
            return QItemSelectionModel::SelectCurrent | QItemSelectionModel::Rows;
        }
    }
    return QTableView::selectionCommand(index, event);
}

QModelIndex StrGridView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    const QModelIndex next = QTableView::moveCursor(cursorAction, modifiers);
    if (!next.isValid()) return next;
    const int row = std::max(next.row(), grid_.FixedRows());
    const int col = std::max(next.column(), grid_.FixedCols());
    return model_->index(row, col);
}

}  // namespace velmora
