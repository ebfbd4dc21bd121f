#pragma once

// JournalModel: the journal as the "Журнал" page shows it: the records that hold what the
// search line holds (Journal::Find, the grid's FindFirstInCol/FindNext), in the order the
// header asks, newest first until a header is clicked. The journal only grows (a record) or
// empties (a load, "Очистить"); the model follows journalChanged(). Numbers are shown in the
// international format, texts on one line.

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <vector>

namespace velmora {

class JournalDocument;

class JournalModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit JournalModel(JournalDocument& journal, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

    // Shows the records that hold text (all for a blank one).
    void SetFilter(const QString& text);
    // The journal's row (1..Count()) of a shown row, or -1.
    int32_t RecordRow(int shownRow) const;
    // The journal's rows shown, in the order shown.
    const std::vector<int32_t>& Shown() const { return shown_; }

private:
    void Rebuild();

    JournalDocument& journal_;
    QString filter_;
    int sort_column_ = 0;
    Qt::SortOrder sort_order_ = Qt::DescendingOrder;
    std::vector<int32_t> order_;  // every record, in the sort's order
    std::vector<int32_t> shown_;  // those the filter finds, in that order
    int32_t sorted_count_ = 0;    // the records order_ was made from
};

}  // namespace velmora
