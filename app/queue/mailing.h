#pragma once

// Mailing: one message to many contacts, from "Написать…" to the journal. It adds "Написать…"
// (and Ctrl+Enter) to the "Контакты" page and takes "Повторить" of the "Журнал" page; both open
// the compose box (composebox.h). "Начать" starts the queue (queuedocument.h): for each
// recipient in turn the operator's address opens in the view, the page's fields get the number
// and the text (pagefiller.h), and the bar above the view (queuebar.h) says who is on screen.
// The user solves the captcha and sends; the user's own submit of the filled form asks
// "Отправлено?"; "Дальше" records a send without the question, "Пропустить" a skip; each goes to
// the journal (journaldocument.h) and the queue moves on. A queue left by a close, a crash or a
// kill is offered again at the next start.
//
// The program never presses a page's button and never reads or fills a captcha: the send is the
// user's.

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

#include "app/queue/composebox.h"
#include "contacts/journal.h"

class QTabWidget;
class QWebEngineView;
class QWidget;

namespace velmora {

class Browser;
class DraftKeeper;
class ContactsDocument;
class JournalDocument;
class JournalPage;
class PageFiller;
class QueueBar;
class QueueDocument;
class SitesDocument;
class TextsDocument;

class Mailing : public QObject {
    Q_OBJECT

public:
    struct Wiring {
        QWidget* window;           // parent of the boxes
        QTabWidget* pages;         // the window's pages; page 0 holds the view
        QWidget* contactsPage;     // gets "Написать…"
        JournalPage* journalPage;  // "Повторить"
        QWidget* viewPanel;        // the view's panel: the bar goes above the view
        QWebEngineView* view;      // where the pages are filled (nullptr: never filled)
        Browser* browser;          // opens the addresses
        // The operator buttons shown, with their captions and addresses.
        std::function<std::vector<OperatorChoice>()> operators;
    };

    Mailing(const Wiring& wiring, const ContactsDocument& contacts, const TextsDocument& texts,
            JournalDocument& journal, QueueDocument& queue, SitesDocument& sites);
    ~Mailing() override;

    // The compose box for recipients and text; "Начать" starts the queue.
    void Compose(const std::vector<Recipient>& recipients, const std::u16string& text);
    // The contacts selected on the "Контакты" page.
    std::vector<Recipient> SelectedContacts() const;
    // At start, once the window is on screen: a queue left unfinished is offered again
    // ("Продолжить рассылку: осталось 7 из 12?").
    void OfferResume();

    // --- The bar's buttons.
    void Next();
    void Skip();
    void Stop();
    void SentAnswered(bool sent);

    QueueBar* Bar() const { return bar_; }
    PageFiller* Filler() const { return filler_; }
    DraftKeeper* Drafts() const { return drafts_; }

private:
    void Start(const ComposeRequest& request);
    // Opens the current recipient, or ends the queue when none is left.
    void OpenCurrent();
    void Record(JournalOutcome outcome);
    // A message the user sent by hand through a page's form.
    void RecordSent(const QString& number, const QString& text, const QString& host);
    void Finish();
    void ShowJournalRefusal(const QString& refusal);

    Wiring wiring_;
    const ContactsDocument& contacts_;
    const TextsDocument& texts_;
    JournalDocument& journal_;
    QueueDocument& queue_;
    QueueBar* bar_ = nullptr;
    PageFiller* filler_ = nullptr;
    DraftKeeper* drafts_ = nullptr;
};

}  // namespace velmora
