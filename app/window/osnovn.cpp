#include "app/window/osnovn.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include "app/journal/journalpage.h"
#include "app/operators/cellinput.h"
#include "app/pagefields/recenttextkeeper.h"
#include "app/queue/mailing.h"
#include "app/window/aboutbox.h"
#include "grid/text.h"
#include "platform/boxes/guarded.h"
#include "platform/boxes/messagebox.h"
#include "platform/web/browser.h"
#include "platform/web/fields/fieldinsertaction.h"
#include "platform/web/fields/pagefields.h"
#include "platform/web/fields/typedtextwatcher.h"
#include "platform/web/progressline.h"
#include "platform/web/webview.h"
#include "platform/widgets/skinmanager.h"
#include "platform/widgets/windowkeys.h"
#include "ui_osnovn.h"

namespace velmora {

namespace {

constexpr int kClientWidth = 819;
constexpr int kClientHeight = 641;
constexpr char kTableFile[] = "dat.fdf";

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

// Gives the tab bar and the pages' stack of a tab widget not shown yet the places its first show
// gives them. The tab widget places them only once it is visible, after its pages are shown: their
// controls, the web view's surface among them, would be laid out and made for a size they then
// lose. The show places them again all the same; computed as the tab widget does, the places
// stay, and any place that differed is put right there as it always was.
void PlaceTabsBeforeShow(QTabWidget* tabs) {
    auto* stack = tabs->findChild<QStackedWidget*>(QStringLiteral("qt_tabwidget_stackedwidget"),
                                                   Qt::FindDirectChildrenOnly);
    QTabBar* bar = tabs->tabBar();
    if (stack == nullptr || bar == nullptr || tabs->documentMode() ||
        tabs->cornerWidget(Qt::TopLeftCorner) != nullptr ||
        tabs->cornerWidget(Qt::TopRightCorner) != nullptr) {
        return;
    }
    const QStyle* style = tabs->style();
    QStyleOptionTabWidgetFrame option;
    option.initFrom(tabs);
    option.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, tabs);
    const bool rounded = tabs->tabShape() == QTabWidget::Rounded;
    switch (tabs->tabPosition()) {
        case QTabWidget::North:
            option.shape = rounded ? QTabBar::RoundedNorth : QTabBar::TriangularNorth;
            break;
        case QTabWidget::South:
            option.shape = rounded ? QTabBar::RoundedSouth : QTabBar::TriangularSouth;
            break;
        case QTabWidget::West:
            option.shape = rounded ? QTabBar::RoundedWest : QTabBar::TriangularWest;
            break;
        case QTabWidget::East:
            option.shape = rounded ? QTabBar::RoundedEast : QTabBar::TriangularEast;
            break;
    }
    option.tabBarSize = bar->isVisibleTo(tabs) ? bar->sizeHint() : QSize(0, stack->frameWidth());
    option.leftCornerWidgetSize = QSize(0, 0);
    option.rightCornerWidgetSize = QSize(0, 0);
    option.tabBarRect = bar->geometry();
    QRect selected = bar->tabRect(bar->currentIndex());
    selected.moveTopLeft(selected.topLeft() + bar->pos());
    option.selectedTabRect = selected;
    bar->setGeometry(style->subElementRect(QStyle::SE_TabWidgetTabBar, &option, tabs));
    stack->setGeometry(style->subElementRect(QStyle::SE_TabWidgetTabContents, &option, tabs));
}

}  // namespace

TMainForm::TMainForm(const std::filesystem::path& programDir, Browser* browser, QWidget* parent)
    : TMainForm(programDir, programDir / kTableFile, browser, parent) {}

TMainForm::TMainForm(const std::filesystem::path& programDir,
                     const std::filesystem::path& tablePath, Browser* browser, QWidget* parent)
    : TMainForm(programDir, tablePath, std::filesystem::path(), browser, parent) {}

TMainForm::TMainForm(const std::filesystem::path& programDir,
                     const std::filesystem::path& tablePath,
                     const std::filesystem::path& shippedTable, Browser* browser, QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::TMainForm>()),
      program_dir_(programDir / ""),
      shipped_table_(shippedTable),
      table_(tablePath),
      contacts_(tablePath.parent_path() / ContactsDocument::kFileName),
      texts_(tablePath.parent_path() / TextsDocument::kFileName),
      journal_(tablePath.parent_path() / JournalDocument::kFileName),
      queue_(tablePath.parent_path() / QueueDocument::kFileName),
      sites_(tablePath.parent_path() / SitesDocument::kFileName) {
    ui_->setupUi(this);
    operator_buttons_ = {nullptr, ui_->b1, ui_->b2, ui_->b3, ui_->b4,
                         ui_->b5, ui_->b6, ui_->b7, ui_->b8};
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    CentreOnDesktop();

    smc_ = new SkinManager(this);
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

    ShowGrid();
    ConnectHandlers();
    // Keys and the load progress line live around the handlers; none of them calls one.
    // Ctrl+1..Ctrl+8 from any page: the buttons' page comes first, as a user would go there.
    new WindowKeys(this, ui_->wb,
                   QList<QAbstractButton*>(operator_buttons_.begin() + 1, operator_buttons_.end()),
                   [this] { ui_->pg->setCurrentIndex(0); });
    new ProgressLine(ui_->wb->view(), ui_->Panel2);
    ConnectPageFields();
    ui_->ContactsPage->Attach(&contacts_, &texts_);
    journal_page_ = new JournalPage(ui_->pg);
    journal_page_->setObjectName(QStringLiteral("JournalPage"));
    ui_->pg->addTab(journal_page_, QStringLiteral("Журнал"));
    journal_page_->Attach(&journal_);
    mailing_ =
        new Mailing({this, ui_->pg, ui_->ContactsPage, journal_page_, ui_->Panel2,
                     browser == nullptr ? ui_->wb->view() : nullptr, browser_,
                     [this] {
                         std::vector<OperatorChoice> choices;
                         for (int32_t k = 1; k <= kOperatorButtons; ++k) {
                             if (OperatorButton(k)->isHidden() || button_links_[k].empty())
                                 continue;
                             choices.push_back({k, OperatorButton(k)->text().toStdU16String(),
                                                Cp1251ToUtf16(button_links_[k])});
                         }
                         return choices;
                     }},
                    contacts_, texts_, journal_, queue_, sites_);
    Guarded(this, [this] { FormCreate(); })();
}

TMainForm::~TMainForm() {
    // The views go with the window's children, after the members: they let go of the models
    // first.
    ui_->mStrGrid->SetGridModel(nullptr);
    ui_->ContactsPage->Attach(nullptr, nullptr);
    journal_page_->Attach(nullptr);
}

void TMainForm::ConnectPageFields() {
    EngineView* view = ui_->wb->view();
    InstallPageFields(ui_->wb->profile());
    recent_keeper_ = new RecentTextKeeper(new TypedTextWatcher(view), texts_, this);
    new FieldInsertAction(view, &contact_filler_, QStringLiteral("Вставить номер"),
                          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K),
                          QStringLiteral("Все контакты…"));
    new FieldInsertAction(view, &text_filler_, QStringLiteral("Вставить текст"),
                          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M), QString());
}

void TMainForm::ShowGrid() {
    ui_->mStrGrid->SetGridModel(&table_.Model());
    ui_->mStrGrid->SetColWidths({125, 238, 64});
    ui_->mStrGrid->verticalHeader()->setDefaultSectionSize(16);
}

void TMainForm::ConnectHandlers() {
    // The operator buttons' handlers keep their own names; button k calls the k-th.
    static constexpr std::array<void (TMainForm::*)(), kOperatorButtons> operatorHandlers = {
        &TMainForm::b1Click, &TMainForm::b2Click, &TMainForm::b3Click, &TMainForm::b4Click,
        &TMainForm::b5Click, &TMainForm::b6Click, &TMainForm::b7Click, &TMainForm::b8Click};
    for (int32_t k = 1; k <= kOperatorButtons; ++k) {
        ConnectClicked(this, operator_buttons_[k], this, operatorHandlers[k - 1]);
    }
    ConnectClicked(this, ui_->Button7, this, &TMainForm::Button7Click);
    ConnectClicked(this, ui_->Button11, this, &TMainForm::Button11Click);
    ConnectClicked(this, ui_->Button12, this, &TMainForm::Button12Click);
    ConnectClicked(this, ui_->SetBTN, this, &TMainForm::SetBTNClick);
    ConnectClicked(this, ui_->sButton1, this, &TMainForm::sButton1Click);
    ConnectClicked(this, ui_->Button9, this, &TMainForm::Button9Click);
#ifndef QT_NO_SESSIONMANAGER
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

void TMainForm::FormCreate() {
    start_notice_due_ = table_.Load(shipped_table_) == LoadResult::kUnread;
    // Before anything that may fail: a table never read would be saved empty over its file.
    start_notice_due_ |= contacts_.Load() == LoadResult::kUnread;
    start_notice_due_ |= texts_.Load() == LoadResult::kUnread;
    start_notice_due_ |= journal_.Load() == LoadResult::kUnread;
    start_notice_due_ |= queue_.Load() == LoadResult::kUnread;
    start_notice_due_ |= sites_.Load() == LoadResult::kUnread;
    autosave_.Start();
    SetBTNClick();
    ui_->pg->setCurrentIndex(0);
    smc_->SetActive(true);
    browser_->OpenLocalPage(LocalPage(program_dir_, "msms.htm"));
}

void TMainForm::SetBTNClick() {
    const TmStrGrid& grid = table_.Grid();
    for (int32_t k = 1; k <= kOperatorButtons; ++k) {
        QPushButton* button = operator_buttons_[k];
        if (k < grid.RowCount()) {
            button->setText(CellToQString(grid.Cells(0, k)));
            button->setVisible(true);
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

void TMainForm::setVisible(bool visible) {
    if (visible && !laid_out_) {
        laid_out_ = true;
        LayOutBeforeFirstShow();
    }
    QWidget::setVisible(visible);
}

void TMainForm::LayOutBeforeFirstShow() {
    // The style's polish comes first: it sets the fonts and margins the layouts measure.
    ensurePolished();
    // The requests the building left behind would each start a ripple of their own.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // findChildren lists parents before their children, so backwards every control's layout
    // is settled before its parent's measures it. The hidden pages are laid out when shown.
    const QList<QWidget*> widgets = findChildren<QWidget*>();
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
        QWidget* w = *it;
        if (w->layout() != nullptr && !w->isWindow() && w->isVisibleTo(this)) {
            w->layout()->activate();
        }
    }
    if (layout() != nullptr) layout()->activate();
    PlaceTabsBeforeShow(ui_->pg);
}

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Queued, so that the window is on screen under the notice.
    if (start_notice_due_) QTimer::singleShot(0, this, [this] { ShowStartNotice(); });
    // After the notices: a queue left unfinished by the last run is offered once.
    if (!resume_offered_) {
        resume_offered_ = true;
        QTimer::singleShot(0, this, [this] {
            if (isVisible()) Guarded(this, [this] { mailing_->OfferResume(); })();
        });
    }
}

void TMainForm::ShowStartNotice() {
    if (!start_notice_due_) return;
    start_notice_due_ = false;
    for (const TableDocument* document : std::initializer_list<const TableDocument*>{
             &table_, &contacts_, &texts_, &journal_, &queue_, &sites_}) {
        // A window closed before a notice came up (a signal at start, also while the one before
        // was open) says nothing more.
        if (!isVisible()) return;
        if (document->Unread()) AskMessageBox(this, document->UnreadNotice());
    }
}

void TMainForm::FormClose() {
    // The close's saves ask what the autosave left; none comes between them.
    autosave_.Stop();
    recent_keeper_->Keep();
    table_.Save(this, SaveOccasion::kClose);
    contacts_.Save(this, SaveOccasion::kClose);
    texts_.Save(this, SaveOccasion::kClose);
    for (TableDocument* document :
         std::initializer_list<TableDocument*>{&journal_, &queue_, &sites_}) {
        document->SaveIfChanged(this, SaveOccasion::kClose);
    }
}

void TMainForm::FormCommitData() {
    recent_keeper_->Keep();
    table_.Save(this, SaveOccasion::kSessionEnd);
    contacts_.Save(this, SaveOccasion::kSessionEnd);
    texts_.Save(this, SaveOccasion::kSessionEnd);
    for (TableDocument* document :
         std::initializer_list<TableDocument*>{&journal_, &queue_, &sites_}) {
        document->SaveIfChanged(this, SaveOccasion::kSessionEnd);
    }
}

void TMainForm::Button11Click() {
    if (const std::optional<TextRefusal> refusal =
            table_.AddOperator(ui_->NameEd->text(), ui_->LinkEd->text())) {
        AskMessageBox(this, NameRefusalBox(*refusal));
        ui_->NameEd->setFocus(Qt::OtherFocusReason);
        ui_->NameEd->setSelection(static_cast<int>(refusal->index),
                                  static_cast<int>(refusal->length));
    }
}

void TMainForm::Button12Click() { table_.DeleteRowAtCursor(); }

void TMainForm::sButton1Click() {
    browser_->OpenLocalPage(LocalPage(program_dir_, "spisok.htm"));
    ui_->pg->setCurrentIndex(0);
}

void TMainForm::Button9Click() {
    AboutBox box(this);
    box.SetTablePath(table_.PathText());
    box.exec();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    Guarded(this, [this] { FormClose(); })();
    event->accept();
    emit closed();
}

}  // namespace velmora
