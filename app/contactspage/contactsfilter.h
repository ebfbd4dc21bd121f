#pragma once

// ContactsFilter: the contacts the page's search finds, as a proxy of the contacts' model
// (app/contactspage/contactsmodel.h). It owns the query: a row is shown when the book's search
// finds the query's text in its name, number or note (all rows for a blank query), and the search
// runs again by itself whenever the model changes, so that an added, changed, imported or deleted
// contact is shown or hidden as the query says:
//
//   filter.SetSource(&contacts.Model());
//   filter.SetQuery(u"1122");      // found(): 2 of Total() 3; foundChanged()
//   contacts.Model().Add(...);     // a new "...1122..." contact is shown at once
//
// A found contact is remembered by its number, which names it through sorts and deletions.

#include <QPointer>
#include <QSortFilterProxyModel>
#include <QString>

#include <string>
#include <unordered_set>

#include "app/contactspage/contactsmodel.h"

namespace velmora {

class ContactsFilter : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit ContactsFilter(QObject* parent = nullptr);
    ~ContactsFilter() override;

    // model (nullptr: none) must outlive the filter or be taken away first.
    void SetSource(ContactsModel* model);
    void SetQuery(const QString& query);
    const QString& Query() const { return query_; }

    // How many contacts the query found (all, for a blank one), and how many there are.
    int Found() const { return rowCount(); }
    int Total() const;
    // "Контактов: 120" for a blank query, "Найдено: 3 из 120" otherwise.
    QString FoundText() const;

signals:
    // The rows found, or their count, may have changed.
    void foundChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    // Runs the book's search for the query again.
    void Refresh();

    QPointer<ContactsModel> model_;
    QString query_;
    bool all_ = true;
    std::unordered_set<std::string> numbers_;  // E.164 of the rows found, unless all_
};

}  // namespace velmora
