#include "app/contactspage/contactspage.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QScreen>

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/contactspage/contactsdocument.h"
#include "app/contactspage/contactsfilter.h"
#include "app/contactspage/textspanel.h"
#include "app/files/tablefile.h"
#include "contacts/phonenumber.h"
#include "contacts/vcardreader.h"
#include "grid/atomicfile.h"
#include "platform/boxes/guarded.h"
#include "platform/boxes/messagebox.h"
#include "ui_contactspage.h"

namespace velmora {

namespace {

// A vCard export of the whole address book of a phone is a few megabytes; a bigger file is no
// address book, and reading it whole would only take the memory.
constexpr qint64 kMaxVCardBytes = qint64{64} << 20;

// How many entries each list of the import summary may show, so that the box (its three lists
// of entries that wrap to about two lines each, their headings, its buttons) fits on the screen
// the page is on and its OK stays in reach.
size_t SummaryLinesFor(const QWidget* page) {
    const QScreen* screen = page->screen();
    const int room = screen != nullptr ? screen->availableGeometry().height() : 600;
    const int line = std::max(1, page->fontMetrics().lineSpacing());
    const int lines = (room - 12 * line - 160) / (6 * line);
    return static_cast<size_t>(std::clamp(lines, 3, 20));
}

std::filesystem::path ToPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

}  // namespace

ContactsPage::ContactsPage(QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::ContactsPage>()),
      filter_(new ContactsFilter(this)) {
    ui_->setupUi(this);
    texts_panel_ = new TextsPanel(
        {ui_->TemplatesList, ui_->TemplateEd, ui_->TemplateAddBtn, ui_->TemplateChangeBtn,
         ui_->TemplateDeleteBtn, ui_->TemplateUpBtn, ui_->TemplateDownBtn, ui_->RecentList,
         ui_->RememberBox, ui_->ClearRecentBtn},
        this);
    QHeaderView* header = ui_->ContactsGrid->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    ui_->ContactsGrid->setModel(filter_);
    ui_->ContactsGrid->installEventFilter(this);
    ConnectHandlers();
}

ContactsPage::~ContactsPage() {
    // The model goes with its document, which may go first: the views let go of it now.
    filter_->setSourceModel(nullptr);
}

void ContactsPage::Attach(ContactsDocument* contacts, TextsDocument* texts) {
    if (contacts_ != nullptr) disconnect(&contacts_->Model(), nullptr, this, nullptr);
    contacts_ = contacts;
    filter_->setSourceModel(contacts != nullptr ? &contacts->Model() : nullptr);
    texts_panel_->Attach(texts);
    if (contacts == nullptr) return;
    ContactsModel* model = &contacts->Model();
    // What the search found may change with every edit: the search runs again.
    const auto again = Guarded(this, [this] { SearchEdChanged(); });
    for (auto signal : {&ContactsModel::rowsInserted, &ContactsModel::rowsRemoved}) {
        connect(model, signal, this, again);
    }
    connect(model, &ContactsModel::dataChanged, this, again);
    connect(model, &ContactsModel::modelReset, this, again);
    connect(model, &ContactsModel::layoutChanged, this, again);
    QHeaderView* header = ui_->ContactsGrid->horizontalHeader();
    header->resizeSection(ContactBook::kName, 170);
    header->resizeSection(ContactBook::kNumber, 135);
    SearchEdChanged();
}

void ContactsPage::ConnectHandlers() {
    ConnectClicked(this, ui_->ContactAddBtn, this, &ContactsPage::ContactAddBtnClick);
    ConnectClicked(this, ui_->ContactChangeBtn, this, &ContactsPage::ContactChangeBtnClick);
    ConnectClicked(this, ui_->ContactDeleteBtn, this, &ContactsPage::ContactDeleteBtnClick);
    ConnectClicked(this, ui_->ImportBtn, this, &ContactsPage::ImportBtnClick);
    ConnectClicked(this, ui_->ExportBtn, this, &ContactsPage::ExportBtnClick);
    connect(ui_->SearchEd, &QLineEdit::textChanged, this,
            Guarded(this, [this] { SearchEdChanged(); }));
    connect(ui_->ContactsGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            Guarded(this, [this](int column) { ContactsGridHeaderClicked(column); }));
    connect(ui_->ContactsGrid, &QTableView::doubleClicked, this,
            Guarded(this, [this](const QModelIndex& i) { ContactsGridDoubleClicked(i); }));
}

QString ContactsPage::FoundText() const { return ui_->FoundLabel->text(); }

void ContactsPage::SearchEdChanged() {
    if (contacts_ == nullptr) return;
    const int total = contacts_->Book().Count();
    const QString typed = ui_->SearchEd->text();
    if (typed.trimmed().isEmpty()) {
        filter_->ShowAll();
        ui_->FoundLabel->setText(QStringLiteral("Контактов: %1").arg(total));
        return;
    }
    const std::vector<int32_t> rows = contacts_->Model().Find(typed.toStdU16String());
    std::unordered_set<std::string> numbers;
    numbers.reserve(rows.size());
    for (const int32_t row : rows) {
        numbers.emplace(contacts_->Book().Grid().CellView(ContactBook::kNumber, row));
    }
    filter_->ShowOnly(std::move(numbers));
    ui_->FoundLabel->setText(QStringLiteral("Найдено: %1 из %2").arg(rows.size()).arg(total));
}

void ContactsPage::ContactsGridHeaderClicked(int column) {
    if (contacts_ == nullptr || column < ContactBook::kName || column > ContactBook::kNote) return;
    contacts_->Model().SortBy(static_cast<ContactBook::Column>(column));
    QHeaderView* header = ui_->ContactsGrid->horizontalHeader();
    header->setSortIndicator(column, Qt::AscendingOrder);
    header->setSortIndicatorShown(true);
    if (const QModelIndex current = ui_->ContactsGrid->currentIndex(); current.isValid()) {
        ui_->ContactsGrid->scrollTo(current);
    }
}

int32_t ContactsPage::CurrentBookRow() const {
    const QModelIndex current = ui_->ContactsGrid->currentIndex();
    if (!current.isValid()) return 0;
    return ContactsModel::BookRow(filter_->mapToSource(current).row());
}

void ContactsPage::SelectBookRow(int32_t row) {
    if (contacts_ == nullptr || row < 1) return;
    const QModelIndex shown =
        filter_->mapFromSource(contacts_->Model().index(ContactsModel::ViewRow(row), 0));
    if (!shown.isValid()) return;
    ui_->ContactsGrid->selectionModel()->setCurrentIndex(
        shown, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ui_->ContactsGrid->scrollTo(shown);
}

void ContactsPage::ContactsGridDoubleClicked(const QModelIndex& index) {
    if (contacts_ == nullptr || !index.isValid()) return;
    const int32_t row = ContactsModel::BookRow(filter_->mapToSource(index).row());
    const Contact contact = contacts_->Book().At(row);
    ui_->ContactNameEd->setText(QString::fromStdU16String(contact.name));
    ui_->ContactNumberEd->setText(QString::fromStdString(FormatInternational(contact.number)));
    ui_->ContactNoteEd->setText(QString::fromStdU16String(contact.note));
    ui_->ContactNameEd->setFocus(Qt::OtherFocusReason);
    ui_->ContactNameEd->selectAll();
}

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
    for (QLineEdit* box : {ui_->ContactNameEd, ui_->ContactNumberEd, ui_->ContactNoteEd}) {
        box->clear();
    }
    SelectBookRow(edit.row);
    ui_->ContactNameEd->setFocus(Qt::OtherFocusReason);
}

void ContactsPage::ContactChangeBtnClick() {
    if (contacts_ == nullptr) return;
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
    SelectBookRow(edit.row);
}

void ContactsPage::ContactDeleteBtnClick() {
    if (contacts_ == nullptr) return;
    std::vector<int32_t> rows;
    for (const QModelIndex& index : ui_->ContactsGrid->selectionModel()->selectedRows()) {
        rows.push_back(ContactsModel::BookRow(filter_->mapToSource(index).row()));
    }
    if (rows.empty() && CurrentBookRow() >= 1) rows.push_back(CurrentBookRow());
    // From the bottom up, so that the rows still to go keep their numbers.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (const int32_t row : rows) contacts_->Model().Delete(row);
}

void ContactsPage::ImportBtnClick() {
    if (contacts_ == nullptr) return;
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Импорт контактов из vCard"), QDir::homePath(),
        QStringLiteral("Контакты vCard (*.vcf *.vcard);;Все файлы (*)"));
    if (path.isEmpty()) return;
    // Only a regular file is opened: a FIFO would block the window.
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile()) {
        ShowRefusal(QStringLiteral("«%1» — не файл с контактами.").arg(path), nullptr);
        return;
    }
    if (info.size() > kMaxVCardBytes) {
        ShowRefusal(QStringLiteral("Файл «%1» слишком велик для файла контактов (больше %2 МБ).")
                        .arg(path)
                        .arg(kMaxVCardBytes >> 20),
                    nullptr);
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        ShowRefusal(
            QStringLiteral("Не удалось прочитать файл «%1»: %2.").arg(path, file.errorString()),
            nullptr);
        return;
    }
    const QByteArray bytes = file.read(kMaxVCardBytes + 1);
    const VCardFile cards = ReadVCards(std::string_view(bytes.constData(), bytes.size()));
    const ImportSummary summary = contacts_->Model().Import(cards);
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
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".vcf");
    const std::string bytes = contacts_->Book().ExportVCard();
    // Personal data, as contacts.fdf: only the user may read the file.
    AtomicFileWriter out(ToPath(path));
    out.SetMode(0600);
    if (out.Open()) out.Append(bytes);
    if (!out.Failed() && out.Commit()) return;
    ShowRefusal(QStringLiteral("Не удалось записать контакты в файл «%1»: %2.")
                    .arg(path, SaveFailureCause(out.Error())),
                nullptr);
}

bool ContactsPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->ContactsGrid && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        Guarded(this, [this] { ContactDeleteBtnClick(); })();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace velmora
