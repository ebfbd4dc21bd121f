#pragma once

// TMainForm: the main window. Page 0 shows the hosted web view and the eight operator buttons,
// page 1 ("Настройки") edits the operator table that dat.fdf keeps (beside the program, or in
// the user's data folder when the program is installed; platform/system/datadir.h).

#include <QWidget>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

class QCloseEvent;
class QPushButton;
class QShowEvent;

namespace velmora {

class Browser;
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
    ~TMainForm() override;

    // --- Event handlers. Connected ones run through Guarded: an exception ends the handler and
    // shows the error box.

    // Loads dat.fdf when it is a regular file, refreshes the buttons, shows page 0, switches the
    // skin on and opens the local start page, in that order. A dat.fdf that exists but could
    // not be read whole (no permission, a read error, a folder, FIFO or device) is named with
    // the cause in a notice shown once after the window appears, and from then on is not
    // replaced without the user's agreement. A missing one is not mentioned.
    void FormCreate();
    // Button k (1..8) shows Cells[0, k] and takes Cells[1, k] as its address while k < RowCount;
    // otherwise it is hidden and keeps its old address.
    void SetBTNClick();
    void b1Click();
    void b2Click();
    void b3Click();
    void b4Click();
    void b5Click();
    void b6Click();
    void b7Click();
    void b8Click();
    // Navigates to ButtonLinks(k), k in 1..8, converted from Windows-1251.
    void OpenButtonLink(int32_t k);
    // Navigates to http://<maker's host>/sms.php.
    void Button7Click();
    // Saves the whole grid to dat.fdf. On failure asks through the save-failure prompt (a
    // message box naming the cause by default) whether to retry; the old file stays as it
    // was. No question when the table has not changed since it was read or last saved: then
    // nothing would be lost. A dat.fdf that could not be read at start is replaced only when
    // the table has changed and the user agrees; otherwise it is left as it is.
    void FormClose();
    // The desktop session is about to end: saves the table as FormClose does, without asking
    // and without closing; an unread dat.fdf is left to the question at close.
    void FormCommitData();
    // Appends the row NameEd + "|" + LinkEd (the address as AddressToCell stores it); widens a
    // grid narrower than two columns to three first. A name the table file cannot carry (see
    // CheckName) is refused in a message that names the character: nothing is stored and both
    // boxes keep their text, the character selected in NameEd.
    void Button11Click();
    // Deletes the row under the selection cursor.
    void Button12Click();
    // Navigates to the local operator list, then shows page 0.
    void sButton1Click();
    // Shows the about box and returns when it is closed.
    void Button9Click();

    // The address behind button k, k in 1..8 (Windows-1251).
    const std::string& ButtonLinks(int32_t k) const { return button_links_.at(k); }
    // The folder of the program's pages, with a trailing separator.
    const std::filesystem::path& ProgramDir() const { return program_dir_; }
    // The operator table file read at start and written at close.
    const std::filesystem::path& TablePath() const { return table_path_; }
    // Operator button k (1..8).
    QPushButton* OperatorButton(int32_t k) const;
    SkinManager& smc() const { return *smc_; }

    // True when dat.fdf existed at start but could not be read whole, until the table is
    // saved over it.
    bool TableUnread() const { return table_unread_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ConnectHandlers();
    void ApplyGridSettings();
    void CentreOnDesktop();
    void LoadTable();
    void ShowStartNotice();
    // The table has changed since it was read or last saved.
    bool TableChanged() const;
    bool SaveTable(std::error_code& error);
    bool AskReplaceUnreadTable();
    bool AskRetrySave(std::error_code error);

    std::unique_ptr<Ui::TMainForm> ui_;
    SkinManager* smc_ = nullptr;
    Browser* browser_ = nullptr;
    std::filesystem::path program_dir_;
    std::filesystem::path table_path_;
    std::array<std::string, 9> button_links_;  // [0] unused: buttons count from 1
    bool table_unread_ = false;
    QString read_failure_cause_;  // why dat.fdf could not be read, while table_unread_
    bool start_notice_due_ = false;
    uint64_t saved_revision_ = 0;  // the grid's revision after the load or the last save
};

}  // namespace velmora
