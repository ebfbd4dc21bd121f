#pragma once

// TMainForm: the main window. Page 0 shows the hosted web view and the eight operator buttons,
// page 1 ("Настройки") edits the operator table that dat.fdf keeps (beside the program, or in
// the user's data folder when the program is installed; platform/datadir.h).

#include <QWidget>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QCloseEvent;
class QPushButton;

namespace velmora {

class Browser;
class SkinManager;

namespace Ui {
class TMainForm;
}

class TMainForm : public QWidget {
    Q_OBJECT

public:
    // Asked when the table could not be saved at close: text names the file; the answer is true
    // to try again, false to close without saving.
    using SaveFailurePrompt = std::function<bool(const QString& text)>;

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

    // Loads dat.fdf when it exists, refreshes the buttons, shows page 0, switches the skin on and
    // opens the local start page, in that order.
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
    // message box by default) whether to retry; the old file stays as it was.
    void FormClose();
    // Appends the row NameEd + "|" + LinkEd; widens a grid narrower than two columns to three
    // first.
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

    // Replaces the message box shown when the save at close fails (tests answer without a
    // modal loop). An empty function restores the box.
    void SetSaveFailurePrompt(SaveFailurePrompt prompt) {
        save_failure_prompt_ = std::move(prompt);
    }

    // The cell text stored for an address typed into LinkEd: its Windows-1251 bytes when the
    // code page holds every character, otherwise the address's percent-encoded ASCII form (IDNA
    // host), which opens the same page.
    static std::string AddressToCell(const QString& address);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ConnectHandlers();
    void ApplyGridSettings();
    void CentreOnDesktop();
    bool AskRetrySave(const QString& text);

    std::unique_ptr<Ui::TMainForm> ui_;
    SkinManager* smc_ = nullptr;
    Browser* browser_ = nullptr;
    std::filesystem::path program_dir_;
    std::filesystem::path table_path_;
    std::array<std::string, 9> button_links_;  // [0] unused: buttons count from 1
    SaveFailurePrompt save_failure_prompt_;
};

}  // namespace velmora
