#pragma once

// ContactsFilter: the contacts the page's search found, as a proxy of the contacts' model
// (app/contactspage/contactsmodel.h): a row is shown when its number is among the ones found (a
// number names its contact through sorts and deletions); all are shown while no search is set.
//
//   filter.ShowOnly({"+79161234567"});   // one row left
//   filter.ShowAll();

#include <QSortFilterProxyModel>

#include <string>
#include <unordered_set>

namespace velmora {

class ContactsFilter : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit ContactsFilter(QObject* parent = nullptr);
    ~ContactsFilter() override;

    void ShowAll();
    // numbers in E.164.
    void ShowOnly(std::unordered_set<std::string> numbers);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool all_ = true;
    std::unordered_set<std::string> numbers_;
};

}  // namespace velmora
