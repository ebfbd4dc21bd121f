/*
 * Runs the main window: the table file is loaded into the grid, the grid's rows are copied to the
 * operator buttons, and a click sends the copied address to the browser. Edits on the settings
 * page change the grid alone; the buttons follow when SetBTNClick runs, the file when the window
 * closes or the session ends. The saved revision and the unread flag, set by LoadTable and updated
 * by SaveTable, decide whether closing writes, asks or leaves the file alone.
 */
#include "app/osnovn.h"

#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QUrl>

#include "app/aboutbox.h"
#include "app/cellinput.h"
#include "app/tablefile.h"
#include "grid/text.h"
#include "grid/types.h"
#include "platform/boxes/guarded.h"
#include "platform/boxes/messagebox.h"
#include "platform/web/browser.h"
#include "platform/web/progressline.h"
#include "platform/widgets/skinmanager.h"
#include "platform/widgets/windowkeys.h"
#include "ui_osnovn.h"

namespace velmora {

namespace {

constexpr int kClientWidth = 819;
constexpr int kClientHeight = 641;
constexpr char kTableFile[] = "dat.fdf";
constexpr char kSeparator[] = "|";

// Takes the path's native bytes, so it needs a platform whose paths are narrow strings.
QString PathToQString(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

QString CellToQString(const std::string& cell) {
    return QString::fromStdU16String(Cp1251ToUtf16(cell));
}

// The local page html/<name> under the program folder, as the browser is given it.
std::u16string LocalPage(const std::filesystem::path& programDir, const char* name) {
    return PathToQString(programDir / "html" / name).toStdU16String();
}

}  // namespace

TMainForm::TMainForm(const std::filesystem::path& programDir, Browser* browser, QWidget* parent)
    : TMainForm(programDir, programDir / kTableFile, browser, parent) {}

// The order matters: setupUi makes the widgets that the later steps use, the grid gets its shape
// before a file is loaded into it, and FormCreate comes last because it needs browser_ and smc_.
TMainForm::TMainForm(const std::filesystem::path& programDir,
                     const std::filesystem::path& tablePath, Browser* browser, QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::TMainForm>()),
      program_dir_(programDir / ""),
      table_path_(tablePath) {
    ui_->setupUi(this);
    // CustomizeWindowHint turns off the default title bar buttons, so only those named here
    // appear; maximize is left out, in keeping with the fixed size.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    CentreOnDesktop();

    smc_ = new SkinManager(this);
    // A browser passed in takes over the navigation only; the keys and the progress line below
    // stay tied to the window's own view.
    browser_ = browser != nullptr ? browser : ui_->wb;

    const QUrl makerSite(QStringLiteral(VELMORA_MAKER_URL));
    ui_->sWebLabel1->setUrl(makerSite);
    ui_->sWebLabel1->setText(
        QStringLiteral("Программа Velmora. Сайт автора: %1")
            .arg(makerSite.host().isEmpty() ? makerSite.toString() : makerSite.host()));

    // Labels take the size of their text, as the designer's auto-sizing labels do, so that a
    // font wider than the design's does not clip them; they never shrink below the design.
    for (QLabel* label : {ui_->Label1, ui_->sLabel1}) {
        label->resize(label->sizeHint().expandedTo(label->size()));
    }

    ApplyGridSettings();
    ConnectHandlers();
    // Keys and the load progress line live around the handlers; none of them calls one.
    new WindowKeys(this, ui_->wb,
                   {ui_->b1, ui_->b2, ui_->b3, ui_->b4, ui_->b5, ui_->b6, ui_->b7, ui_->b8});
    new ProgressLine(ui_->wb->view(), ui_->Panel2);
    // Guarded returns a callable, run at once by the last pair of brackets. An exception while
    // starting thus ends in the error box and does not leave the constructor.
    Guarded(this, [this] { FormCreate(); })();
}

// Defined here because unique_ptr needs the complete Ui::TMainForm to delete it, and the header
// only declares that type.
TMainForm::~TMainForm() = default;

// This shape is also what a missing table file leaves: five rows with row 0 as the header, so
// buttons 1 to 4 show and 5 to 8 are hidden.
void TMainForm::ApplyGridSettings() {
    TmStrGrid& grid = ui_->mStrGrid->grid();
    grid.SetColCount(3);
    grid.SetFixedCols(0);
    grid.SetFixedRows(1);
    grid.SetRowCount(5);
    grid.SetKeyType(soString);
    grid.SetKeyPos(1);
    grid.SetKeyLen(kMaxKeyLen);
    grid.SetUseFixed(hfNot);
    grid.SetSearchSubstring(false);
    ui_->mStrGrid->SetColWidths({125, 238, 64});
    ui_->mStrGrid->verticalHeader()->setDefaultSectionSize(16);
    ui_->mStrGrid->Refresh();
}

void TMainForm::ConnectHandlers() {
    const auto on = [this](QPushButton* button, void (TMainForm::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                Guarded(this, [this, handler] { (this->*handler)(); }));
    };
    on(ui_->b1, &TMainForm::b1Click);
    on(ui_->b2, &TMainForm::b2Click);
    on(ui_->b3, &TMainForm::b3Click);
    on(ui_->b4, &TMainForm::b4Click);
    on(ui_->b5, &TMainForm::b5Click);
    on(ui_->b6, &TMainForm::b6Click);
    on(ui_->b7, &TMainForm::b7Click);
    on(ui_->b8, &TMainForm::b8Click);
    on(ui_->Button7, &TMainForm::Button7Click);
    on(ui_->Button11, &TMainForm::Button11Click);
    on(ui_->Button12, &TMainForm::Button12Click);
    on(ui_->SetBTN, &TMainForm::SetBTNClick);
    on(ui_->sButton1, &TMainForm::sButton1Click);
    on(ui_->Button9, &TMainForm::Button9Click);
#ifndef QT_NO_SESSIONMANAGER
    // Exists only where Qt is built with session management; elsewhere the table is saved at close
    // alone.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this,
            Guarded(this, [this] { FormCommitData(); }));
#endif
}

void TMainForm::CentreOnDesktop() {
    const QScreen* desktop = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (desktop == nullptr) return;
    move(QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, size(),
                             desktop->availableGeometry())
             .topLeft());
}

// The null entry at 0 lets k serve as the index directly. A k outside 0..8 makes at() throw
// std::out_of_range.
QPushButton* TMainForm::OperatorButton(int32_t k) const {
    const std::array<QPushButton*, 9> buttons = {nullptr, ui_->b1, ui_->b2, ui_->b3, ui_->b4,
                                                 ui_->b5, ui_->b6, ui_->b7, ui_->b8};
    return buttons.at(k);
}

// The table is loaded before SetBTNClick, which reads the captions and addresses from the grid.
void TMainForm::FormCreate() {
    LoadTable();
    SetBTNClick();
    ui_->pg->setCurrentIndex(0);
    smc_->SetActive(true);
    browser_->OpenLocalPage(LocalPage(program_dir_, "msms.htm"));
}

void TMainForm::SetBTNClick() {
    const StrGridView& grid = *ui_->mStrGrid;
    for (int32_t k = 1; k <= 8; ++k) {
        QPushButton* button = OperatorButton(k);
        // RowCount includes the header: with 3 rows, buttons 1 and 2 show and the rest hide. Rows
        // from 9 on stay in the table without a button.
        if (k < grid.RowCount()) {
            button->setText(CellToQString(grid.Cells(0, k)));
            button->setVisible(true);
            // A copy, so a later edit or deletion in the grid does not change where the button
            // leads until this runs again.
            button_links_[k] = grid.Cells(1, k);
        } else {
            button->setVisible(false);
        }
    }
}

void TMainForm::b1Click() { OpenButtonLink(1); }
void TMainForm::b2Click() { OpenButtonLink(2); }
void TMainForm::b3Click() { OpenButtonLink(3); }
void TMainForm::b4Click() { OpenButtonLink(4); }
void TMainForm::b5Click() { OpenButtonLink(5); }
void TMainForm::b6Click() { OpenButtonLink(6); }
void TMainForm::b7Click() { OpenButtonLink(7); }
void TMainForm::b8Click() { OpenButtonLink(8); }

void TMainForm::OpenButtonLink(int32_t k) {
    browser_->Navigate(Cp1251ToUtf16(button_links_.at(k)));
}

void TMainForm::Button7Click() {
    browser_->Navigate(QStringLiteral("http://%1/sms.php")
                           .arg(QStringLiteral(VELMORA_MAKER_HOST))
                           .toStdU16String());
}

void TMainForm::LoadTable() {
    // Only a regular file is opened: a FIFO, a device or a folder named dat.fdf is reported
    // without being read, and the grid keeps its initial state as for a missing file.
    const TableFileProbe probe = ProbeTableFile(table_path_);
    std::error_code error = probe.error;
    if (probe.kind == TableFileProbe::kRegular) {
        ui_->mStrGrid->LoadFromFile(table_path_, kSeparator, &error);
    }
    // The error comes from the probe or, for a regular file, from the load. A file that vanished
    // between the two counts as missing and gives no notice.
    if (probe.Exists() && error && error != std::errc::no_such_file_or_directory) {
        table_unread_ = true;
        read_failure_cause_ = ReadFailureCause(probe, error);
        start_notice_due_ = true;
    }
    // Taken after the load, failed or not, so that changes made by loading do not count as the
    // user's edits.
    saved_revision_ = ui_->mStrGrid->Revision();
}

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Queued, so that the window is on screen under the notice.
    if (start_notice_due_) QTimer::singleShot(0, this, [this] { ShowStartNotice(); });
}

void TMainForm::ShowStartNotice() {
    // A window closed before the notice came up (a signal at start) says nothing.
    if (!start_notice_due_ || !isVisible()) return;
    // Cleared before the box opens: its event loop could deliver a second queued call, and
    // showEvent queues one at each showing while the flag is set.
    start_notice_due_ = false;
    AskMessageBox(this, UnreadTableNotice(PathToQString(table_path_), read_failure_cause_));
}

bool TMainForm::TableChanged() const { return ui_->mStrGrid->Revision() != saved_revision_; }

// The revision and the unread flag move only after a successful write, so after a failure the
// table still counts as it did before.
bool TMainForm::SaveTable(std::error_code& error) {
    if (!ui_->mStrGrid->SaveToFile(table_path_, kSeparator, &error)) return false;
    saved_revision_ = ui_->mStrGrid->Revision();
    table_unread_ = false;
    return true;
}

// For an unread file, an unchanged table returns without a question, and an edited one is written
// only after a Yes. A file that was read is written even when unchanged. Each Retry runs SaveTable
// again; any other answer gives up the edits and lets the window close.
void TMainForm::FormClose() {
    if (table_unread_ && (!TableChanged() || !AskReplaceUnreadTable())) return;
    std::error_code error;
    while (!SaveTable(error)) {
        // Unchanged since it was read or last saved: closing loses nothing.
        if (!TableChanged()) return;
        if (!AskRetrySave(error)) return;
    }
}

// A failure is not reported here, but the saved revision stays behind, so a later close still sees
// the edits and tries again.
void TMainForm::FormCommitData() {
    if (table_unread_) return;
    std::error_code error;
    SaveTable(error);
}

bool TMainForm::AskReplaceUnreadTable() {
    return AskMessageBox(this, ReplaceUnreadTableQuestion(PathToQString(table_path_),
                                                          read_failure_cause_)) == QMessageBox::Yes;
}

bool TMainForm::AskRetrySave(std::error_code error) {
    return AskMessageBox(this, SaveFailureBox(PathToQString(table_path_), error)) ==
           QMessageBox::Retry;
}

void TMainForm::Button11Click() {
    const QString name = ui_->NameEd->text();
    if (const std::optional<NameRefusal> refusal = CheckName(name)) {
        AskMessageBox(this, NameRefusalBox(*refusal));
        // Focus is set before the selection, since gaining focus can itself alter what a line edit
        // has selected. The refusal's index and length count UTF-16 units, as QLineEdit positions
        // do.
        ui_->NameEd->setFocus(Qt::OtherFocusReason);
        ui_->NameEd->setSelection(static_cast<int>(refusal->index),
                                  static_cast<int>(refusal->length));
        return;
    }
    // CheckName has already refused characters the code page lacks, so this conversion loses
    // nothing.
    std::string text = Utf16ToCp1251(name.toStdU16String());
    text += kSeparator;
    text += AddressToCell(ui_->LinkEd->text());
    // A grid left one column wide by an empty dat.fdf would keep the address beyond its last
    // column, and the save at close would drop it.
    if (ui_->mStrGrid->ColCount() < 2) ui_->mStrGrid->SetColCount(3);
    ui_->mStrGrid->AddRow(text, kSeparator[0]);
}

// Rows below move up, so from the next SetBTNClick on their captions and addresses belong to the
// button one number lower.
void TMainForm::Button12Click() { ui_->mStrGrid->DeleteRows(ui_->mStrGrid->Row(), 1); }

void TMainForm::sButton1Click() {
    browser_->OpenLocalPage(LocalPage(program_dir_, "spisok.htm"));
    ui_->pg->setCurrentIndex(0);
}

void TMainForm::Button9Click() {
    AboutBox box(this);
    box.SetTablePath(PathToQString(table_path_));
    box.exec();
}

// The event is accepted whatever FormClose did: a declined question, a failed save or an exception
// does not keep the window open.
void TMainForm::closeEvent(QCloseEvent* event) {
    Guarded(this, [this] { FormClose(); })();
    event->accept();
}

}  // namespace velmora
