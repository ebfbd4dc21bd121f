#include "app/queue/mailing.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QDateTime>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QUrl>
#include <QWebEngineView>

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include "app/contactspage/contactsdocument.h"
#include "app/contactspage/textsdocument.h"
#include "app/journal/journaldocument.h"
#include "app/journal/journalpage.h"
#include "app/queue/draftkeeper.h"
#include "app/queue/pagefiller.h"
#include "app/queue/queuebar.h"
#include "app/queue/queuedocument.h"
#include "contacts/phonenumber.h"
#include "platform/boxes/guarded.h"
#include "platform/boxes/messagebox.h"
#include "platform/web/browser.h"
#include "platform/web/pagescript.h"

namespace velmora {

namespace {

MessageBoxSpec Warning(const QString& text) {
    MessageBoxSpec content;
    content.icon = QMessageBox::Warning;
    content.text = text;
    content.buttons = {{QMessageBox::Ok, QString()}};
    content.defaultButton = QMessageBox::Ok;
    return content;
}

}  // namespace

Mailing::Mailing(const Wiring& wiring, const ContactsDocument& contacts, const TextsDocument& texts,
                 JournalDocument& journal, QueueDocument& queue, SitesDocument& sites)
    : QObject(wiring.window),
      wiring_(wiring),
      contacts_(contacts),
      texts_(texts),
      journal_(journal),
      queue_(queue) {
    // "Написать…" beside the contact buttons, and Ctrl+Enter anywhere on the page.
    if (wiring_.contactsPage != nullptr) {
        auto* compose = new QPushButton(QStringLiteral("Написать…"), wiring_.contactsPage);
        compose->setObjectName(QStringLiteral("ComposeBtn"));
        compose->setAutoDefault(false);
        compose->setToolTip(QStringLiteral("Одно сообщение выбранным контактам (Ctrl+Enter)"));
        auto* row =
            wiring_.contactsPage->findChild<QHBoxLayout*>(QStringLiteral("contactButtonsLayout"));
        if (row != nullptr) {
            auto* remove =
                wiring_.contactsPage->findChild<QPushButton*>(QStringLiteral("ContactDeleteBtn"));
            const int at = remove != nullptr ? row->indexOf(remove) + 1 : row->count();
            row->insertWidget(at, compose);
        }
        const auto open = Guarded(wiring_.contactsPage,
                                  [this] { Compose(SelectedContacts(), std::u16string()); });
        connect(compose, &QPushButton::clicked, this, open);
        for (const auto key : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter}) {
            auto* shortcut = new QShortcut(QKeySequence(key), wiring_.contactsPage);
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, this, open);
        }
    }
    if (wiring_.journalPage != nullptr) {
        connect(wiring_.journalPage, &JournalPage::repeatRequested, this,
                [this](const JournalEntry& entry) {
                    Guarded(wiring_.window, [&] {
                        Compose({{entry.name, entry.number}}, entry.text);
                    })();
                });
    }

    bar_ = new QueueBar(wiring_.viewPanel);
    bar_->hide();
    if (wiring_.viewPanel != nullptr) {
        if (auto* layout = qobject_cast<QBoxLayout*>(wiring_.viewPanel->layout())) {
            layout->insertWidget(0, bar_);
        }
    }
    connect(bar_, &QueueBar::nextClicked, this, Guarded(wiring_.window, [this] { Next(); }));
    connect(bar_, &QueueBar::skipClicked, this, Guarded(wiring_.window, [this] { Skip(); }));
    connect(bar_, &QueueBar::stopClicked, this, Guarded(wiring_.window, [this] { Stop(); }));
    connect(bar_, &QueueBar::sentAnswered, this,
            [this](bool sent) { Guarded(wiring_.window, [&] { SentAnswered(sent); })(); });
    if (wiring_.viewPanel != nullptr) {
        for (const auto key : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter}) {
            auto* shortcut = new QShortcut(QKeySequence(key), wiring_.viewPanel);
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, this, Guarded(wiring_.window, [this] {
                        if (bar_->isVisible()) Next();
                    }));
        }
    }

    if (wiring_.view != nullptr) {
        InstallPageScript(wiring_.view->page()->profile(), QStringLiteral("velmora-formfill"),
                          ReadPageScript(QStringLiteral("formfill.js"), "Form filling"));
        filler_ = new PageFiller(wiring_.view, &sites, this);
        connect(filler_, &PageFiller::note, bar_, &QueueBar::ShowNote);
        // The drafts' bar, under the queue's.
        auto* draftBar = new QFrame(wiring_.viewPanel);
        draftBar->setObjectName(QStringLiteral("DraftBar"));
        draftBar->setFrameShape(QFrame::StyledPanel);
        draftBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        auto* draftRow = new QHBoxLayout(draftBar);
        draftRow->setContentsMargins(6, 3, 6, 3);
        auto* draftText = new QLabel(draftBar);
        draftText->setObjectName(QStringLiteral("DraftLabel"));
        auto* draftRestore = new QPushButton(QStringLiteral("Вернуть"), draftBar);
        draftRestore->setObjectName(QStringLiteral("DraftRestoreBtn"));
        draftRestore->setAutoDefault(false);
        auto* draftClear = new QPushButton(QStringLiteral("Очистить"), draftBar);
        draftClear->setObjectName(QStringLiteral("DraftClearBtn"));
        draftClear->setAutoDefault(false);
        draftRow->addWidget(draftText, 1);
        draftRow->addWidget(draftRestore);
        draftRow->addWidget(draftClear);
        draftBar->hide();
        if (auto* layout = qobject_cast<QBoxLayout*>(wiring_.viewPanel->layout())) {
            layout->insertWidget(1, draftBar);
        }
        drafts_ = new DraftKeeper(
            wiring_.view, &sites, draftBar, draftText, draftRestore,
            [this] { return filler_->Busy() || !queue_.Queue().Empty(); }, this);
        connect(draftClear, &QPushButton::clicked, this, [this] { drafts_->ClearShown(); });
        connect(draftRestore, &QPushButton::clicked, this, [this] { drafts_->RestoreShown(); });
        connect(filler_, &PageFiller::userSent, this,
                [this](const QString& number, const QString& text, const QString& host) {
                    drafts_->Forget(wiring_.view->url());
                    Guarded(wiring_.window, [&] { RecordSent(number, text, host); })();
                });
        connect(filler_, &PageFiller::userSubmitted, this, [this] {
            if (bar_->isVisible()) bar_->AskSent();
        });
    }
}

Mailing::~Mailing() = default;

std::vector<Recipient> Mailing::SelectedContacts() const {
    std::vector<Recipient> recipients;
    if (wiring_.contactsPage == nullptr) return recipients;
    auto* grid =
        wiring_.contactsPage->findChild<QAbstractItemView*>(QStringLiteral("ContactsGrid"));
    if (grid == nullptr || grid->model() == nullptr) return recipients;
    QModelIndexList rows = grid->selectionModel()->selectedRows();
    if (rows.isEmpty() && grid->currentIndex().isValid()) rows << grid->currentIndex();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& index : rows) {
        const QAbstractItemModel* model = grid->model();
        const QString name = model->index(index.row(), 0).data().toString();
        const QString shown = model->index(index.row(), 1).data().toString();
        const PhoneNumber number = PhoneNumber::Parse(shown.toStdU16String());
        if (number.Valid()) recipients.push_back({name.toStdU16String(), number.E164()});
    }
    return recipients;
}

void Mailing::Compose(const std::vector<Recipient>& recipients, const std::u16string& text) {
    if (recipients.empty()) {
        AskMessageBox(wiring_.window,
                      Warning(QStringLiteral("Выберите в таблице контакты, которым писать.")));
        return;
    }
    std::vector<OperatorChoice> operators =
        wiring_.operators ? wiring_.operators() : std::vector<OperatorChoice>();
    if (operators.empty()) {
        AskMessageBox(wiring_.window,
                      Warning(QStringLiteral("Нет кнопок операторов: добавьте оператора на "
                                             "странице «Настройки».")));
        return;
    }
    // The operator used last for the first recipient, else the one used last at all.
    const std::u16string last = journal_.Records().LastOperator(recipients.front().number);
    int chosen = 0;
    for (size_t i = 0; i < operators.size(); ++i) {
        if (operators[i].caption == last) chosen = static_cast<int>(i);
    }
    ComposeBox box(recipients, text, std::move(operators), chosen, texts_.Texts().Templates(),
                   wiring_.window);
    if (box.exec() != QDialog::Accepted) return;
    Start(box.Request());
}

void Mailing::Start(const ComposeRequest& request) {
    std::vector<MailQueue::Entry> entries;
    entries.reserve(request.recipients.size());
    for (const Recipient& r : request.recipients) entries.push_back({r.name, r.number});
    queue_.Start(wiring_.window, request.through.caption, request.through.address, request.text,
                 std::move(entries));
    OpenCurrent();
}

void Mailing::OfferResume() {
    const MailQueue& queue = queue_.Queue();
    if (queue.Empty()) return;
    if (queue.Current() < 0) {
        queue_.Clear(wiring_.window);
        return;
    }
    MessageBoxSpec question;
    question.icon = QMessageBox::Question;
    question.text = QStringLiteral("Продолжить рассылку: осталось %1 из %2?")
                        .arg(queue.Waiting())
                        .arg(queue.Count());
    question.informativeText = QStringLiteral("Через «%1»: %2")
                                   .arg(QString::fromStdU16String(queue.OperatorCaption()),
                                        QString::fromStdU16String(queue.Text()).left(60));
    question.buttons = {{QMessageBox::Yes, QStringLiteral("Продолжить")},
                        {QMessageBox::No, QStringLiteral("Прекратить")}};
    question.defaultButton = QMessageBox::Yes;
    if (AskMessageBox(wiring_.window, question) == QMessageBox::Yes) {
        OpenCurrent();
    } else {
        queue_.Clear(wiring_.window);
    }
}

void Mailing::OpenCurrent() {
    const MailQueue& queue = queue_.Queue();
    const int32_t current = queue.Current();
    if (current < 0) {
        Finish();
        return;
    }
    const MailQueue::Entry& entry = queue.Entries()[static_cast<size_t>(current)];
    bar_->EndQuestion();
    bar_->ShowNote(QString());
    bar_->ShowStatus(
        QStringLiteral("Рассылка: %1 из %2 — %3")
            .arg(current + 1)
            .arg(queue.Count())
            .arg(QString::fromStdU16String(RecipientText({entry.name, entry.number}))));
    bar_->show();
    if (wiring_.pages != nullptr) wiring_.pages->setCurrentIndex(0);
    if (filler_ != nullptr) filler_->FillNextPage(entry.number, queue.Text());
    wiring_.browser->Navigate(queue.Address());
}

void Mailing::Record(JournalOutcome outcome) {
    const MailQueue& queue = queue_.Queue();
    const int32_t current = queue.Current();
    if (current < 0) return;
    const MailQueue::Entry& entry = queue.Entries()[static_cast<size_t>(current)];
    JournalEntry record;
    record.when = QDateTime::currentDateTime()
                      .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                      .toStdU16String();
    record.operatorCaption = queue.OperatorCaption();
    record.site = QUrl(QString::fromStdU16String(queue.Address())).host().toStdU16String();
    record.name = entry.name;
    record.number = entry.number;
    record.text = queue.Text();
    record.outcome = outcome;
    // The journal first: a kill between the two leaves the recipient to be done again, never a
    // send that the journal does not hold.
    ShowJournalRefusal(journal_.Record(record));
    queue_.Mark(wiring_.window, outcome);
}

void Mailing::RecordSent(const QString& number, const QString& text, const QString& host) {
    const PhoneNumber parsed = PhoneNumber::Parse(number.toStdU16String());
    if (!parsed.Valid()) return;
    JournalEntry record;
    record.when = QDateTime::currentDateTime()
                      .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                      .toStdU16String();
    // The operator whose button opens this site, else the site alone.
    if (wiring_.operators) {
        for (const OperatorChoice& o : wiring_.operators()) {
            if (QUrl(QString::fromStdU16String(o.address)).host() == host) {
                record.operatorCaption = o.caption;
                break;
            }
        }
    }
    record.site = host.toStdU16String();
    const int32_t row = contacts_.Book().RowOf(parsed.E164());
    if (row >= 1) record.name = contacts_.Book().At(row).name;
    record.number = parsed.E164();
    record.text = text.toStdU16String();
    record.outcome = JournalOutcome::kSent;
    ShowJournalRefusal(journal_.Record(record));
}

void Mailing::ShowJournalRefusal(const QString& refusal) {
    if (!refusal.isEmpty()) AskMessageBox(wiring_.window, Warning(refusal));
}

void Mailing::Next() {
    if (queue_.Queue().Current() < 0) return;
    Record(JournalOutcome::kSent);
    OpenCurrent();
}

void Mailing::Skip() {
    if (queue_.Queue().Current() < 0) return;
    Record(JournalOutcome::kSkipped);
    OpenCurrent();
}

void Mailing::SentAnswered(bool sent) {
    bar_->EndQuestion();
    if (sent) Next();
}

void Mailing::Stop() {
    queue_.Clear(wiring_.window);
    Finish();
}

void Mailing::Finish() {
    if (filler_ != nullptr) filler_->Cancel();
    bar_->EndQuestion();
    bar_->hide();
    if (!queue_.Queue().Empty()) queue_.Clear(wiring_.window);
}

}  // namespace velmora
