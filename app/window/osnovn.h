#pragma once

// TMainForm: the main window. Page 0 shows the hosted web view and the eight operator buttons,
// page 1 ("Настройки") edits the operator table, page 2 ("Контакты",
// app/contactspage/contactspage.h) the contacts and the message texts. The window wires its
// controls to the handlers below; the table, its file and the file's rules belong to OperatorTable
// (app/operators/operatortable.h), which the grid mStrGrid shows; the contacts and the texts to
// ContactsDocument and TextsDocument, kept in contacts.fdf and texts.fdf beside dat.fdf under the
// same rules, and written shortly after each change as well as at the close (app/files/autosave.h).
// In the web view's pages, the editable field's context menu offers "Вставить номер" (Ctrl+Shift+K)
// and "Вставить текст" (Ctrl+Shift+M), and what the user types into a page's message field is kept
// as a recent text when the page is left (app/pagefields/recenttextkeeper.h).
// Page 3 ("Журнал", app/journal/journalpage.h) shows the messages sent; one message goes to many
// contacts through Mailing (app/queue/mailing.h), which keeps journal.fdf, queue.fdf and
// sites.fdf beside dat.fdf under the same rules.

#include <QWidget>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/contactspage/contactsdocument.h"
#include "app/contactspage/textsdocument.h"
#include "app/files/autosave.h"
#include "app/journal/journaldocument.h"
#include "app/operators/operatortable.h"
#include "app/pagefields/contactfiller.h"
#include "app/pagefields/textfiller.h"
#include "app/queue/queuedocument.h"
#include "app/queue/sitesdocument.h"

class QCloseEvent;
class QPushButton;
class QShowEvent;

namespace velmora {

class Browser;
class JournalPage;
class Mailing;
class RecentTextKeeper;
class SkinManager;

namespace Ui {
class TMainForm;
}

class TMainForm : public QWidget {
    Q_OBJECT

public:
    // Builds the window from its description and runs FormCreate. programDir is the folder of
    // dat.fdf and html/ (a trailing separator is added when missing). browser receives every
    // navigation; nullptr means the window's own web view wb. The browser must outlive the
    // window.
    explicit TMainForm(const std::filesystem::path& programDir, Browser* browser = nullptr,
                       QWidget* parent = nullptr);
    // The same with the table kept elsewhere: pages from programDir/html, the table in
    // tablePath (an installed program keeps it in the user's data folder).
    TMainForm(const std::filesystem::path& programDir, const std::filesystem::path& tablePath,
              Browser* browser = nullptr, QWidget* parent = nullptr);
    // The same, with the shipped table the window shows while tablePath is missing (the user's
    // folder could not be made, so no copy of it is there): the buttons are the shipped ones,
    // and the shipped file is never written.
    TMainForm(const std::filesystem::path& programDir, const std::filesystem::path& tablePath,
              const std::filesystem::path& shippedTable, Browser* browser = nullptr,
              QWidget* parent = nullptr);
    ~TMainForm() override;

    // The first show lays the whole window out before it is shown (LayOutBeforeFirstShow).
    void setVisible(bool visible) override;

    // The operator buttons b1..b8, counted from 1.
    static constexpr int32_t kOperatorButtons = 8;

    // --- Event handlers. Connected ones run through Guarded: an exception ends the handler and
    // shows the error box.

    // Loads dat.fdf when it is a regular file (then contacts.fdf and texts.fdf beside it),
    // refreshes the buttons, shows page 0, switches the skin on and opens the local start page,
    // in that order. A file that exists but could not be read whole (no permission, a read
    // error, a folder, FIFO or device, rows the table refuses) is named with the cause in a
    // notice shown once after the window appears, and from then on is not replaced without the
    // user's agreement (app/files/filerules.h). A missing one is not mentioned.
    void FormCreate();
    // Button k (1..kOperatorButtons) shows Cells[0, k] and takes Cells[1, k] as its address
    // while k < RowCount; otherwise it is hidden and keeps its old address.
    void SetBTNClick();
    void b1Click();
    void b2Click();
    void b3Click();
    void b4Click();
    void b5Click();
    void b6Click();
    void b7Click();
    void b8Click();
    // Navigates to ButtonLinks(k), k in 1..kOperatorButtons, converted from Windows-1251.
    void OpenButtonLink(int32_t k);
    // Navigates to http://<maker's host>/sms.php.
    void Button7Click();
    // Keeps the message typed into the page on screen, then saves dat.fdf, contacts.fdf and
    // texts.fdf under the file rules (app/files/filerules.h).
    void FormClose();
    // The desktop session is about to end: saves the three files as FormClose does, without
    // closing, under the session end's rules (app/files/filerules.h).
    void FormCommitData();
    // Appends the row NameEd + "|" + LinkEd (OperatorTable::AddOperator). A name the table file
    // cannot carry is refused in a message that names the character: nothing is stored and
    // both boxes keep their text, the character selected in NameEd.
    void Button11Click();
    // Deletes the row under the selection cursor.
    void Button12Click();
    // Navigates to the local operator list, then shows page 0.
    void sButton1Click();
    // Shows the about box and returns when it is closed.
    void Button9Click();

    // The address behind button k, k in 1..kOperatorButtons (Windows-1251).
    const std::string& ButtonLinks(int32_t k) const { return button_links_.at(k); }
    // The folder of the program's pages, with a trailing separator.
    const std::filesystem::path& ProgramDir() const { return program_dir_; }
    // The operator table, and its file read at start and written at close.
    const OperatorTable& Table() const { return table_; }
    const std::filesystem::path& TablePath() const { return table_.Path(); }
    // The contacts and the message texts, and their files beside dat.fdf.
    const ContactsDocument& Contacts() const { return contacts_; }
    const TextsDocument& Texts() const { return texts_; }
    // The journal of the messages sent (journal.fdf beside dat.fdf), shown on page 3.
    const JournalDocument& SentJournal() const { return journal_; }
    // One message to many contacts: "Написать…", the queue (queue.fdf) and the bar above the
    // view, the fields remembered per site (sites.fdf).
    Mailing& Mail() const { return *mailing_; }
    const QueueDocument& Queue() const { return queue_; }
    const SitesDocument& Sites() const { return sites_; }
    // Operator button k (1..kOperatorButtons).
    QPushButton* OperatorButton(int32_t k) const { return operator_buttons_.at(k); }
    SkinManager& smc() const { return *smc_; }

    // True when dat.fdf existed at start but could not be read whole, until the table is
    // saved over it.
    bool TableUnread() const { return table_.Unread(); }

signals:
    // The window has closed, by whatever cause, and FormClose has run. The program ends here:
    // a box that outlived the window must not keep it running.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ConnectHandlers();
    // The contacts and texts in the web view's pages: the page script, the context menu's
    // entries with their pickers, the recent texts.
    void ConnectPageFields();
    void ShowGrid();
    void CentreOnDesktop();
    void ShowStartNotice();
    // Polishes every control, settles every layout of the shown pages, the innermost first, and
    // places the tab widget's bar and pages, so that the window is shown in its final layout and
    // painted once. Laid out top down as Qt's show does, each layout would tell its parent's in
    // a later turn of the event loop, and each such turn reaching the tab widget repaints the
    // whole window; the tab widget places its pages only after they are shown, so the web view's
    // surface would be made twice.
    void LayOutBeforeFirstShow();

    std::unique_ptr<Ui::TMainForm> ui_;
    SkinManager* smc_ = nullptr;
    Browser* browser_ = nullptr;
    std::filesystem::path program_dir_;
    std::filesystem::path shipped_table_;       // read while the table's own file is missing
    OperatorTable table_;                       // shown by mStrGrid
    ContactsDocument contacts_;                 // shown by the contacts page
    TextsDocument texts_;                       // likewise
    JournalDocument journal_;                   // shown by the journal page
    QueueDocument queue_;                       // the message on its way, kept as it goes
    SitesDocument sites_;                       // the fields remembered per site
    Autosave autosave_{{&contacts_, &texts_}};  // the personal files, shortly after each change
    ContactFiller contact_filler_{contacts_};   // what "Вставить номер" offers
    TextFiller text_filler_{texts_};            // what "Вставить текст" offers
    RecentTextKeeper* recent_keeper_ = nullptr;
    JournalPage* journal_page_ = nullptr;
    Mailing* mailing_ = nullptr;
    bool resume_offered_ = false;  // the unfinished queue is offered once, at the first show
    // Indexed by k; [0] is unused, since the buttons count from 1.
    std::array<QPushButton*, kOperatorButtons + 1> operator_buttons_{};
    std::array<std::string, kOperatorButtons + 1> button_links_;
    bool start_notice_due_ = false;  // the unread tables' notices wait for the window
    bool laid_out_ = false;          // LayOutBeforeFirstShow has run
};

}  // namespace velmora
