#include "app/journal/journalpage.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

#include "app/files/tablefile.h"
#include "app/journal/journaldocument.h"
#include "app/journal/journalmodel.h"
#include "grid/atomicfile.h"
#include "platform/boxes/guarded.h"
#include "platform/boxes/messagebox.h"
#include "platform/widgets/firstshow.h"

namespace velmora {

JournalPage::JournalPage(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* searchLabel = new QLabel(QStringLiteral("Поиск:"), this);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("JournalSearchEd"));
    EnableClearButtonOnFirstShow(search_);
    searchLabel->setBuddy(search_);
    found_ = new QLabel(this);
    found_->setObjectName(QStringLiteral("JournalFoundLabel"));
    keep_ = new QCheckBox(QStringLiteral("Вести журнал"), this);
    keep_->setObjectName(QStringLiteral("KeepJournalBox"));
    top->addWidget(searchLabel);
    top->addWidget(search_, 1);
    top->addWidget(found_);
    top->addWidget(keep_);
    layout->addLayout(top);

    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("JournalGrid"));
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setWordWrap(false);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(18);
    grid_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grid_, 1);

    auto* bottom = new QHBoxLayout;
    repeat_ = new QPushButton(QStringLiteral("Повторить"), this);
    repeat_->setObjectName(QStringLiteral("RepeatBtn"));
    export_ = new QPushButton(QStringLiteral("Экспорт CSV…"), this);
    export_->setObjectName(QStringLiteral("ExportCsvBtn"));
    clear_ = new QPushButton(QStringLiteral("Очистить…"), this);
    clear_->setObjectName(QStringLiteral("ClearJournalBtn"));
    for (QPushButton* b : {repeat_, export_, clear_}) b->setAutoDefault(false);
    bottom->addWidget(repeat_);
    bottom->addStretch(1);
    bottom->addWidget(export_);
    bottom->addWidget(clear_);
    layout->addLayout(bottom);

    connect(search_, &QLineEdit::textEdited, this,
            [this](const QString& text) { Guarded(this, [&] { SearchEdited(text); })(); });
    connect(repeat_, &QPushButton::clicked, this, Guarded(this, [this] { RepeatBtnClick(); }));
    connect(grid_, &QTableView::doubleClicked, this, Guarded(this, [this] { RepeatBtnClick(); }));
    connect(export_, &QPushButton::clicked, this, Guarded(this, [this] { ExportCsvBtnClick(); }));
    connect(clear_, &QPushButton::clicked, this, Guarded(this, [this] { ClearBtnClick(); }));
    connect(keep_, &QCheckBox::clicked, this,
            [this](bool on) { Guarded(this, [&] { KeepBoxToggled(on); })(); });
    ShowState();
}

JournalPage::~JournalPage() = default;

void JournalPage::Attach(JournalDocument* journal) {
    if (journal_ != nullptr) disconnect(journal_, nullptr, this, nullptr);
    grid_->setModel(nullptr);
    delete model_;
    model_ = nullptr;
    journal_ = journal;
    if (journal_ != nullptr) {
        model_ = new JournalModel(*journal_, this);
        model_->SetFilter(search_->text());
        grid_->setModel(model_);
        grid_->setSortingEnabled(true);
        grid_->horizontalHeader()->setSortIndicator(Journal::kWhen, Qt::DescendingOrder);
        grid_->setColumnWidth(Journal::kWhen, 118);
        grid_->setColumnWidth(Journal::kOperator, 80);
        grid_->setColumnWidth(Journal::kSite, 100);
        grid_->setColumnWidth(Journal::kName, 110);
        grid_->setColumnWidth(Journal::kNumber, 120);
        grid_->setColumnWidth(Journal::kText, 200);
        connect(journal_, &JournalDocument::journalChanged, this, [this] { ShowState(); });
        connect(model_, &QAbstractItemModel::modelReset, this, [this] { ShowState(); });
    }
    ShowState();
}

void JournalPage::ShowState() {
    const bool attached = journal_ != nullptr;
    {
        const QSignalBlocker blocker(keep_);
        keep_->setChecked(attached && journal_->Records().Keeping());
    }
    const int shown = model_ != nullptr ? model_->rowCount() : 0;
    const int all = attached ? journal_->Records().Count() : 0;
    found_->setText(search_->text().trimmed().isEmpty()
                        ? QStringLiteral("Записей: %1").arg(all)
                        : QStringLiteral("Найдено: %1 из %2").arg(shown).arg(all));
    repeat_->setEnabled(shown > 0);
    export_->setEnabled(shown > 0);
    clear_->setEnabled(all > 0);
}

void JournalPage::SearchEdited(const QString& text) {
    if (model_ == nullptr) return;
    model_->SetFilter(text);
}

void JournalPage::RepeatBtnClick() {
    if (model_ == nullptr) return;
    const QModelIndex current = grid_->currentIndex();
    const int32_t row = model_->RecordRow(current.isValid() ? current.row() : 0);
    if (row < 1) return;
    emit repeatRequested(journal_->Records().At(row));
}

void JournalPage::ExportCsvBtnClick() {
    if (model_ == nullptr) return;
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Экспорт журнала в CSV"),
                                                QDir::home().filePath(QStringLiteral("журнал.csv")),
                                                QStringLiteral("Таблица CSV (*.csv)"));
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");
    const std::string bytes = JournalCsv(journal_->Records(), model_->Shown());
    // Personal data, as journal.fdf: only the user may read the file.
    AtomicFileWriter out(std::filesystem::path(QFile::encodeName(path).toStdString()));
    out.SetMode(0600);
    if (out.Open()) out.Append(bytes);
    if (!out.Failed() && out.Commit()) return;
    AskMessageBox(this, NoticeBox(QMessageBox::Warning,
                                  QStringLiteral("Не удалось записать журнал в файл «%1»: %2.")
                                      .arg(path, SaveFailureCause(out.Error()))));
}

void JournalPage::ClearBtnClick() {
    if (journal_ == nullptr || journal_->Records().Count() == 0) return;
    MessageBoxSpec question;
    question.icon = QMessageBox::Question;
    question.text =
        QStringLiteral("Очистить журнал? Записей в нём: %1.").arg(journal_->Records().Count());
    question.informativeText = QStringLiteral("Записи нельзя будет вернуть.");
    question.buttons = {{QMessageBox::Yes, QStringLiteral("Очистить")},
                        {QMessageBox::Cancel, QStringLiteral("Отмена")}};
    question.defaultButton = QMessageBox::Cancel;
    if (AskMessageBox(this, question) != QMessageBox::Yes) return;
    journal_->Clear(this);
}

void JournalPage::KeepBoxToggled(bool on) {
    if (journal_ == nullptr) return;
    journal_->SetKeeping(on, this);
    ShowState();
}

}  // namespace velmora
