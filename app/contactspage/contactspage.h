#pragma once

// ContactsPage: the window's third page, "Контакты". On the left the contacts (a grid of the
// contact book, app/contactspage/contactsdocument.h): a search line that finds as one types and
// says how many it found, a click on a column's header sorts by it, edit boxes with "Добавить",
// "Изменить" and "Удалить" (also the Delete key; a click puts a contact into the boxes to
// change it), import from a vCard file with a box that sums up what came in, export to
// vCard 3.0. On the right the message texts (TextsPanel): templates, the recent texts, the
// switch "Запоминать набранные тексты" and "Очистить".
//
// The page keeps no state of the book: every change goes through the document's model, which
// announces it to the grid; the document reads and writes the vCard files and the filter owns
// the search (app/contactspage/contactsfilter.h); the page only shows and asks.

#include <QString>
#include <QWidget>

#include <memory>

class QModelIndex;

namespace velmora {

class ContactsDocument;
class ContactsFilter;
class TextsDocument;
class TextsPanel;
class UndoNotice;

namespace Ui {
class ContactsPage;
}

class ContactsPage : public QWidget {
    Q_OBJECT

public:
    explicit ContactsPage(QWidget* parent = nullptr);
    ~ContactsPage() override;

    // Shows contacts and texts; both must outlive the page, or be taken away first (nullptr).
    void Attach(ContactsDocument* contacts, TextsDocument* texts);

    // --- Handlers of the page's controls. Connected ones run through Guarded.

    // Shows the contacts whose name, number or note holds the search line's text (all for an
    // empty one), and how many they are ("Найдено: 3 из 120").
    void SearchEdChanged();
    // Sorts the book by the column (names and notes as text, numbers by their digits); a
    // second click on the same column reverses the order. The book keeps the order (in its
    // file, and for what is added, changed or imported later).
    void ContactsGridHeaderClicked(int column);
    // A click puts the contact into the edit boxes, to be changed with "Изменить"; the focus
    // stays in the grid, so that the keys go on working there.
    void ContactsGridClicked(const QModelIndex& index);
    // The same, and the focus goes to the name's box.
    void ContactsGridDoubleClicked(const QModelIndex& index);
    // Adds the boxes' contact; a refusal is shown in a box and the boxes keep their text.
    void ContactAddBtnClick();
    // Changes the contact under the grid's cursor to the boxes' contact.
    void ContactChangeBtnClick();
    // Deletes the selected contacts (also the Delete key in the grid) and offers to bring them
    // back ("Отменить", Ctrl+Z on the page).
    void ContactDeleteBtnClick();
    // Ctrl+Z on the page: undoes the last deletion the page offers to undo.
    void UndoDelete();
    // Asks for a .vcf file, imports it and shows the summary.
    void ImportBtnClick();
    // Asks where to, and writes the book there as vCard 3.0.
    void ExportBtnClick();

    // The found line's text ("Найдено: 3 из 120").
    QString FoundText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ConnectHandlers();
    // The book's row under the grid's cursor, 0 for none.
    int32_t CurrentBookRow() const;
    void SelectBookRow(int32_t row);
    void ShowRefusal(const QString& text, QWidget* focus);
    // The header's sort indicator as the book's order is.
    void ShowSortOrder();

    std::unique_ptr<Ui::ContactsPage> ui_;
    ContactsDocument* contacts_ = nullptr;
    ContactsFilter* filter_;
    UndoNotice* contacts_undo_;
    UndoNotice* texts_undo_;
    UndoNotice* last_undo_ = nullptr;  // the notice offered last
    TextsPanel* texts_panel_;
};

}  // namespace velmora
