#include "app/journal/journalmodel.h"

#include <algorithm>
#include <numeric>

#include "app/journal/journaldocument.h"
#include "contacts/phonenumber.h"
#include "contacts/textescape.h"
#include "grid/text.h"

namespace velmora {

JournalModel::JournalModel(JournalDocument& journal, QObject* parent)
    : QAbstractTableModel(parent), journal_(journal) {
    connect(&journal_, &JournalDocument::journalChanged, this, [this] {
        sorted_count_ = -1;
        Rebuild();
    });
    Rebuild();
}

int JournalModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int JournalModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Journal::kColumns;
}

QVariant JournalModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
    const int32_t row = RecordRow(index.row());
    if (row < 0) return {};
    const std::string_view cell = journal_.Records().Grid().CellView(index.column(), row);
    switch (index.column()) {
        case Journal::kWhen:
        case Journal::kOutcome:
            return QString::fromStdU16String(Cp1251ToUtf16(cell));
        case Journal::kNumber:
            return QString::fromStdString(FormatInternational(cell));
        default: {
            QString text = QString::fromStdU16String(UnescapeCellText(cell));
            if (role == Qt::DisplayRole) text.replace(u'\n', u' ').replace(u'\r', u' ');
            return text;
        }
    }
}

QVariant JournalModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= Journal::kColumns)
        return {};
    return QString::fromStdU16String(Journal::Caption(section));
}

void JournalModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= Journal::kColumns) return;
    sort_column_ = column;
    sort_order_ = order;
    sorted_count_ = -1;
    Rebuild();
}

void JournalModel::SetFilter(const QString& text) {
    if (text == filter_) return;
    filter_ = text;
    Rebuild();
}

int32_t JournalModel::RecordRow(int shownRow) const {
    if (shownRow < 0 || static_cast<size_t>(shownRow) >= shown_.size()) return -1;
    return shown_[static_cast<size_t>(shownRow)];
}

void JournalModel::Rebuild() {
    const Journal& journal = journal_.Records();
    const int32_t count = journal.Count();
    if (sorted_count_ != count) {
        // The records are in the order they were made, so the date's order is theirs (a clock
        // set back stays where it was made); other columns sort as the locale's text, equal
        // texts in the order made.
        order_.resize(static_cast<size_t>(count));
        std::iota(order_.begin(), order_.end(), 1);
        if (sort_column_ != Journal::kWhen) {
            const TmStrGrid& grid = journal.Grid();
            const int column = sort_column_;
            std::stable_sort(order_.begin(), order_.end(), [&](int32_t a, int32_t b) {
                return CompareText(grid.CellView(column, a), grid.CellView(column, b)) < 0;
            });
        }
        if (sort_order_ == Qt::DescendingOrder) std::reverse(order_.begin(), order_.end());
        sorted_count_ = count;
    }
    beginResetModel();
    if (filter_.trimmed().isEmpty()) {
        shown_ = order_;
    } else {
        const std::vector<int32_t> found =
            journal_.SearchableRecords().Find(filter_.toStdU16String());
        std::vector<char> hit(static_cast<size_t>(count) + 1, 0);
        for (const int32_t r : found) hit[static_cast<size_t>(r)] = 1;
        shown_.clear();
        for (const int32_t r : order_) {
            if (hit[static_cast<size_t>(r)] != 0) shown_.push_back(r);
        }
    }
    endResetModel();
}

}  // namespace velmora
