/*
 * Turns clicks, keys and typing on the contacts page into edits of the attached ContactsDocument
 * and shows the result in the grid. The grid sees the book through filter_, so a row goes through
 * two mappings: the filter turns a grid index into a model index, and ContactsModel turns that row
 * into a book row; selecting goes the same way back. An edit answers with the row to select or
 * with a refusal to show in a box. Until Attach supplies a document, the handlers that touch the
 * book return at once. Deletions are offered for undo through two notices, and last_undo_
 * remembers which of them offered last.
 */
#include "app/contactspage/contactspage.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QScreen>
#include <QShortcut>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "app/contactspage/contactsdocument.h"
#include "app/contactspage/contactsfilter.h"
#include "app/contactspage/textspanel.h"
#include "app/contactspage/undonotice.h"
#include "contacts/phonenumber.h"
#include "platform/boxes/guarded.h"
#include "platform/boxes/messagebox.h"
#include "platform/widgets/firstshow.h"
#include "ui_contactspage.h"

namespace velmora {

namespace {

// How many entries each list of the import summary may show, so that the box (its three lists
// of entries that wrap to about two lines each, their headings, its buttons) fits on the screen
// the page is on and its OK stays in reach.
size_t SummaryLinesFor(const QWidget* page) {
    const QScreen* screen = page->screen();
    // Without a screen a height of 600 pixels is assumed, which keeps the result at the small end
    // of the range.
    const int room = screen != nullptr ? screen->availableGeometry().height() : 600;
    const int line = std::max(1, page->fontMetrics().lineSpacing());
    // Twelve text lines and 160 pixels are set aside first; the rest is shared by three lists at
    // two text lines an entry, hence 6 * line. With 1040 pixels and 16-pixel lines: (1040 - 192 -
    // 160) / 96 = 7 entries. With 600 pixels it gives 2, which the clamp below raises to 3.
    const int lines = (room - 12 * line - 160) / (6 * line);
    return static_cast<size_t>(std::clamp(lines, 3, 20));
}

}  // namespace

// Builds the page in an order that matters: setupUi creates the controls that everything after it
// uses, and texts_undo_ has to exist before TextsPanel is given it. No document is attached yet,
// so the grid starts on a filter without a source.
ContactsPage::ContactsPage(QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::ContactsPage>()),
      filter_(new ContactsFilter(this)) {
    ui_->setupUi(this);
    EnableClearButtonOnFirstShow(ui_->SearchEd);
    // Each half says what its deletion took at its foot; hidden, the notices take no room.
    contacts_undo_ = new UndoNotice(this);
    contacts_undo_->setObjectName(QStringLiteral("ContactsUndoNotice"));
    ui_->contactsLayout->addWidget(contacts_undo_);
    texts_undo_ = new UndoNotice(this);
    texts_undo_->setObjectName(QStringLiteral("TextsUndoNotice"));
    ui_->textsLayout->addWidget(texts_undo_);
    for (UndoNotice* notice : {contacts_undo_, texts_undo_}) {
        // Both notices report here, so that UndoDelete can try the most recent offer first.
        connect(notice, &UndoNotice::offered, this, [this, notice] { last_undo_ = notice; });
    }
    auto* undo = new QShortcut(QKeySequence::Undo, this);
    // The shortcut works while the focus is on the page or on one of its children, so Ctrl+Z
    // elsewhere in the window does not reach this page.
    undo->setContext(Qt::WidgetWithChildrenShortcut);
    connect(undo, &QShortcut::activated, this, Guarded(this, [this] { UndoDelete(); }));
    texts_panel_ = new TextsPanel(
        {ui_->TemplatesList, ui_->TemplateEd, ui_->TemplateAddBtn, ui_->TemplateChangeBtn,
         ui_->TemplateDeleteBtn, ui_->TemplateUpBtn, ui_->TemplateDownBtn, ui_->RecentList,
         ui_->RememberBox, ui_->ClearRecentBtn, texts_undo_},
        this);
    QHeaderView* header = ui_->ContactsGrid->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    ui_->ContactsGrid->setModel(filter_);
    // Lets eventFilter see the grid's key presses before the grid does, which is how Delete gets
    // there.
    ui_->ContactsGrid->installEventFilter(this);
    ConnectHandlers();
}

ContactsPage::~ContactsPage() {
    // The model goes with its document, which may go first: the views let go of it now.
    filter_->SetSource(nullptr);
}

// Switches the page to other documents. The old contacts document is still dereferenced here to
// disconnect from its model, so it must be alive at the time of the call. The texts are passed on
// before the early return, so they are attached even when contacts is null.
void ContactsPage::Attach(ContactsDocument* contacts, TextsDocument* texts) {
    // Without this the old model's resets would go on calling ShowSortOrder, and attaching the
    // same document twice would connect it twice.
    if (contacts_ != nullptr) disconnect(&contacts_->Model(), nullptr, this, nullptr);
    contacts_ = contacts;
    filter_->SetSource(contacts != nullptr ? &contacts->Model() : nullptr);
    texts_panel_->Attach(texts);
    if (contacts == nullptr) return;
    QHeaderView* header = ui_->ContactsGrid->horizontalHeader();
    // The header has sections to resize only once a source supplies the columns, so the widths are
    // set after SetSource and not in the constructor. The enum's values serve directly as section
    // numbers.
    header->resizeSection(ContactBook::kName, 170);
    header->resizeSection(ContactBook::kNumber, 135);
    // A load brings the order the file keeps.
    connect(&contacts->Model(), &ContactsModel::modelReset, this, [this] { ShowSortOrder(); });
    ShowSortOrder();
}

void ContactsPage::ConnectHandlers() {
    ConnectClicked(this, ui_->ContactAddBtn, this, &ContactsPage::ContactAddBtnClick);
    ConnectClicked(this, ui_->ContactChangeBtn, this, &ContactsPage::ContactChangeBtnClick);
    ConnectClicked(this, ui_->ContactDeleteBtn, this, &ContactsPage::ContactDeleteBtnClick);
    ConnectClicked(this, ui_->ImportBtn, this, &ContactsPage::ImportBtnClick);
    ConnectClicked(this, ui_->ExportBtn, this, &ContactsPage::ExportBtnClick);
    // textChanged also fires when the text is changed by code or by the clear button, so the
    // filter follows the box however it was altered.
    connect(ui_->SearchEd, &QLineEdit::textChanged, this,
            Guarded(this, [this] { SearchEdChanged(); }));
    // The label is written only from this signal: typing sets the query, and the filter reports
    // back when its count changes.
    connect(filter_, &ContactsFilter::foundChanged, this,
            [this] { ui_->FoundLabel->setText(filter_->FoundText()); });
    connect(ui_->ContactsGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            Guarded(this, [this](int column) { ContactsGridHeaderClicked(column); }));
    connect(ui_->ContactsGrid, &QTableView::clicked, this,
            Guarded(this, [this](const QModelIndex& i) { ContactsGridClicked(i); }));
    connect(ui_->ContactsGrid, &QTableView::doubleClicked, this,
            Guarded(this, [this](const QModelIndex& i) { ContactsGridDoubleClicked(i); }));
}

QString ContactsPage::FoundText() const { return ui_->FoundLabel->text(); }

void ContactsPage::SearchEdChanged() { filter_->SetQuery(ui_->SearchEd->text()); }

// The range check comes first because the column is cast to ContactBook::Column below, and a
// section outside kName to kNote has no such value.
void ContactsPage::ContactsGridHeaderClicked(int column) {
    if (contacts_ == nullptr || column < ContactBook::kName || column > ContactBook::kNote) return;
    // A second click on the column the book is sorted by turns the order round.
    const std::optional<ContactBook::Order>& order = contacts_->Book().SortOrder();
    // Worked out from the old order, before SortBy replaces it. With the book sorted by kNumber
    // ascending, a click on kNumber gives true; the next click finds descending set and gives
    // false. A click on another column, or on a book with no order yet, gives false, so it starts
    // ascending.
    const bool descending = order && order->column == column && !order->descending;
    contacts_->Model().SortBy(static_cast<ContactBook::Column>(column), descending);
    ShowSortOrder();
    // Sorting can carry the row under the cursor out of view, so the grid scrolls after it.
    if (const QModelIndex current = ui_->ContactsGrid->currentIndex(); current.isValid()) {
        ui_->ContactsGrid->scrollTo(current);
    }
}

// Reads the order back from the book instead of taking it from the click, so the arrow is also
// right after a load or an attach. With no document or no order the arrow is hidden.
void ContactsPage::ShowSortOrder() {
    QHeaderView* header = ui_->ContactsGrid->horizontalHeader();
    const std::optional<ContactBook::Order> order =
        contacts_ != nullptr ? contacts_->Book().SortOrder() : std::nullopt;
    header->setSortIndicatorShown(order.has_value());
    if (order) {
        header->setSortIndicator(order->column,
                                 order->descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
}

int32_t ContactsPage::CurrentBookRow() const {
    const QModelIndex current = ui_->ContactsGrid->currentIndex();
    if (!current.isValid()) return 0;
    // The grid's index belongs to the filter, so it must be mapped to the model before its row
    // means anything. With a search active, the first row shown may be any row of the book. Book
    // rows count from 1, which leaves 0 free for "none".
    return ContactsModel::BookRow(filter_->mapToSource(current).row());
}

// The reverse of CurrentBookRow: book row to model row to grid index. Setting the current index
// from code does not emit clicked, so the edit boxes are not filled by it.
void ContactsPage::SelectBookRow(int32_t row) {
    if (contacts_ == nullptr || row < 1) return;
    const QModelIndex shown =
        filter_->mapFromSource(contacts_->Model().index(ContactsModel::ViewRow(row), 0));
    // The filter gives an invalid index for a row the search hides, for instance a contact just
    // added that does not match the query. The selection then stays as it was.
    if (!shown.isValid()) return;
    ui_->ContactsGrid->selectionModel()->setCurrentIndex(
        shown, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ui_->ContactsGrid->scrollTo(shown);
}

// Fills the boxes from the book, with the number in its international form. QTableView emits
// clicked for the mouse, so moving the cursor with the arrow keys leaves the boxes alone.
void ContactsPage::ContactsGridClicked(const QModelIndex& index) {
    if (contacts_ == nullptr || !index.isValid()) return;
    const int32_t row = ContactsModel::BookRow(filter_->mapToSource(index).row());
    const Contact contact = contacts_->Book().At(row);
    ui_->ContactNameEd->setText(QString::fromStdU16String(contact.name));
    ui_->ContactNumberEd->setText(QString::fromStdString(FormatInternational(contact.number)));
    ui_->ContactNoteEd->setText(QString::fromStdU16String(contact.note));
}

void ContactsPage::ContactsGridDoubleClicked(const QModelIndex& index) {
    if (contacts_ == nullptr || !index.isValid()) return;
    ContactsGridClicked(index);
    ui_->ContactNameEd->setFocus(Qt::OtherFocusReason);
    // With the whole name selected, typing replaces it.
    ui_->ContactNameEd->selectAll();
}

// Shows the refusal first and only then moves the focus, to the control where the user can put
// things right. Import and export pass null because no control on the page needs correcting.
void ContactsPage::ShowRefusal(const QString& text, QWidget* focus) {
    AskMessageBox(this, NoticeBox(QMessageBox::Warning, text));
    if (focus != nullptr) focus->setFocus(Qt::OtherFocusReason);
}

void ContactsPage::ContactAddBtnClick() {
    if (contacts_ == nullptr) return;
    const ContactEdit edit = contacts_->Model().Add(ui_->ContactNameEd->text().toStdU16String(),
                                                    ui_->ContactNumberEd->text().toStdU16String(),
                                                    ui_->ContactNoteEd->text().toStdU16String());
    if (!edit.Ok()) {
        ShowRefusal(QString::fromStdU16String(edit.refusal), ui_->ContactNameEd);
        return;
    }
    // The boxes are emptied only after the model accepted the contact; a refusal returns above, so
    // nothing typed is lost.
    for (QLineEdit* box : {ui_->ContactNameEd, ui_->ContactNumberEd, ui_->ContactNoteEd}) {
        box->clear();
    }
    // The row comes from the edit because a sorted book need not put the new contact at its end.
    SelectBookRow(edit.row);
    ui_->ContactNameEd->setFocus(Qt::OtherFocusReason);
}

void ContactsPage::ContactChangeBtnClick() {
    if (contacts_ == nullptr) return;
    // The target is the row under the grid's cursor, not the selection, so just one contact
    // changes even when several are selected.
    const int32_t row = CurrentBookRow();
    if (row < 1) {
        ShowRefusal(QStringLiteral("Выберите в таблице контакт, который нужно изменить."),
                    ui_->ContactsGrid);
        return;
    }
    const ContactEdit edit = contacts_->Model().Change(
        row, ui_->ContactNameEd->text().toStdU16String(),
        ui_->ContactNumberEd->text().toStdU16String(), ui_->ContactNoteEd->text().toStdU16String());
    if (!edit.Ok()) {
        ShowRefusal(QString::fromStdU16String(edit.refusal), ui_->ContactNameEd);
        return;
    }
    // A new name, number or note can move the contact in a sorted book, so the row the edit
    // reports is selected, not the old one.
    SelectBookRow(edit.row);
}

void ContactsPage::ContactDeleteBtnClick() {
    if (contacts_ == nullptr) return;
    std::vector<int32_t> rows;
    for (const QModelIndex& index : ui_->ContactsGrid->selectionModel()->selectedRows()) {
        // All rows are translated to book rows before anything is deleted, since a deletion shifts
        // the rows after it.
        rows.push_back(ContactsModel::BookRow(filter_->mapToSource(index).row()));
    }
    // selectedRows lists only rows selected in full; when there are none, the contact under the
    // cursor is taken.
    if (rows.empty() && CurrentBookRow() >= 1) rows.push_back(CurrentBookRow());
    const size_t count = contacts_->DeleteContacts(std::move(rows));
    if (count == 0) return;
    // The offer carries its text, the action that undoes the deletion, and a check whether it can
    // still be undone. Both functions read contacts_ when they run, not now, so the check also
    // covers a page whose document has been taken away since.
    contacts_undo_->Offer(
        count == 1 ? QStringLiteral("Контакт удалён.")
                   : QStringLiteral("Удалено контактов: %1.").arg(count),
        [this] {
            const std::vector<int32_t> back = contacts_->UndoDelete();
            if (back.empty()) return;
            // The old selection is dropped so that only the contacts brought back end up selected;
            // those the search hides are skipped below.
            ui_->ContactsGrid->selectionModel()->clearSelection();
            for (const int32_t row : back) {
                const QModelIndex shown = filter_->mapFromSource(
                    contacts_->Model().index(ContactsModel::ViewRow(row), 0));
                if (shown.isValid()) {
                    ui_->ContactsGrid->selectionModel()->select(
                        shown, QItemSelectionModel::Select | QItemSelectionModel::Rows);
                }
            }
            // NoUpdate moves the cursor to the first restored row without touching the selection
            // just built; ClearAndSelect would reduce it to a single row.
            ui_->ContactsGrid->selectionModel()->setCurrentIndex(
                filter_->mapFromSource(
                    contacts_->Model().index(ContactsModel::ViewRow(back.front()), 0)),
                QItemSelectionModel::NoUpdate);
        },
        [this] { return contacts_ != nullptr && contacts_->CanUndoDelete(); });
}

void ContactsPage::ImportBtnClick() {
    if (contacts_ == nullptr) return;
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Импорт контактов из vCard"), QDir::homePath(),
        QStringLiteral("Контакты vCard (*.vcf *.vcard);;Все файлы (*)"));
    if (path.isEmpty()) return;
    const ContactsDocument::Imported imported = contacts_->ImportVCard(path);
    // No summary means that the import as a whole was refused, and refusal says why. Single
    // entries that were refused are counted inside a summary instead.
    if (!imported.summary) {
        ShowRefusal(imported.refusal, nullptr);
        return;
    }
    const ImportSummary& summary = *imported.summary;
    // One refused entry or one problem is enough for the warning icon; otherwise the box is plain
    // information.
    AskMessageBox(
        this, NoticeBox(summary.refused > 0 || !summary.problems.empty() ? QMessageBox::Warning
                                                                         : QMessageBox::Information,
                        QString::fromStdU16String(summary.Text(SummaryLinesFor(this)))));
}

void ContactsPage::ExportBtnClick() {
    if (contacts_ == nullptr) return;
    QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Экспорт контактов в vCard"),
                                     QDir::home().filePath(QStringLiteral("контакты.vcf")),
                                     QStringLiteral("Контакты vCard (*.vcf)"));
    if (path.isEmpty()) return;
    // Only a name without any suffix is completed: "book" becomes "book.vcf", while "book.txt"
    // stays as typed.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".vcf");
    // An empty string from ExportVCard means success, which passes without a box.
    if (const QString failure = contacts_->ExportVCard(path); !failure.isEmpty()) {
        ShowRefusal(failure, nullptr);
    }
}

// Stops at the first notice whose Undo returns true, so one Ctrl+Z undoes at most one deletion.
// last_undo_ is null until something has been offered, hence the check.
void ContactsPage::UndoDelete() {
    // The notice offered last first; the other one's undo is still there for its button.
    for (UndoNotice* notice : {last_undo_, contacts_undo_, texts_undo_}) {
        if (notice != nullptr && notice->Undo()) return;
    }
}

bool ContactsPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->ContactsGrid && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // This path does not come through a connected signal, so the handler is wrapped in Guarded
        // here and called on the spot. Returning true afterwards keeps the key from the grid.
        Guarded(this, [this] { ContactDeleteBtnClick(); })();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace velmora
