#include "platform/web/fields/fieldpicker.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <algorithm>

#include "platform/web/fields/fieldfiller.h"
#include "platform/web/overlaykeys.h"
#include "platform/widgets/firstshow.h"

namespace velmora {

namespace {

constexpr int kWidth = 380;
constexpr int kVisibleRows = 10;
constexpr int kKeyRole = Qt::UserRole + 1;

bool IsListKey(int key) {
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
           key == Qt::Key_PageDown;
}

}  // namespace

FieldPicker::FieldPicker(QWebEngineView* view, QWidget* parent) : QFrame(parent), view_(view) {
    setObjectName(QStringLiteral("FieldPicker"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    // The panel around the view is gray, and its palette would come down to the picker.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    setPalette(palette);
    setAutoFillBackground(true);

    notice_ = new QLabel(this);
    notice_->setObjectName(QStringLiteral("FieldPickerNotice"));
    notice_->setWordWrap(true);
    notice_->setTextFormat(Qt::PlainText);
    QPalette warning = notice_->palette();
    warning.setColor(QPalette::WindowText, QColor(160, 0, 0));
    notice_->setPalette(warning);
    notice_->hide();
    edit_ = new QLineEdit(this);
    edit_->setPlaceholderText(QStringLiteral("Поиск"));
    EnableClearButtonOnFirstShow(edit_);
    list_ = new QListWidget(this);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setUniformItemSizes(true);
    list_->setTextElideMode(Qt::ElideRight);
    more_ = new QLabel(this);
    more_->setTextFormat(Qt::PlainText);
    more_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    layout->addWidget(notice_);
    layout->addWidget(edit_);
    layout->addWidget(list_);
    layout->addWidget(more_);

    connect(edit_, &QLineEdit::textChanged, this, &FieldPicker::Refresh);
    connect(list_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { Choose(list_->row(item)); });
    // A click or the focus going anywhere else ends the choice.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (isVisible() && now != nullptr && now != this && !isAncestorOf(now)) hide();
    });
    // The entries belong to the page whose field they were for.
    connect(view_, &QWebEngineView::urlChanged, this, [this] {
        if (isVisible()) Close();
    });
    new OverlayKeys(
        edit_, [this](Qt::KeyboardModifiers) { Choose(std::max(0, list_->currentRow())); },
        [this] { Close(); });
    edit_->installEventFilter(this);
    parent->installEventFilter(this);
    hide();
}

FieldPicker::~FieldPicker() = default;

QString FieldPicker::Notice() const { return notice_->isHidden() ? QString() : notice_->text(); }

void FieldPicker::SetNotice(const QString& notice) {
    notice_->setText(notice);
    notice_->setVisible(!notice.isEmpty());
}

void FieldPicker::Open(FieldFiller* filler, const QRect& anchor, const QString& notice) {
    filler_ = filler;
    anchor_ = anchor;
    SetNotice(notice);
    {
        // The same text would not refill the list.
        const QSignalBlocker quiet(edit_);
        edit_->clear();
    }
    Refresh();
    Show();
}

void FieldPicker::Reopen(const QString& notice) {
    if (filler_ == nullptr) return;
    SetNotice(notice);
    Show();
}

void FieldPicker::Show() {
    Place();
    show();
    raise();
    edit_->setFocus(Qt::ShortcutFocusReason);
    edit_->selectAll();
}

void FieldPicker::Close() { GiveFocusBack(); }

void FieldPicker::GiveFocusBack() {
    // The view first: hiding the focused filter would pass the focus on as a Tab does, and a
    // web view that gets it so focuses the page's first field instead of the user's one.
    view_->setFocus(Qt::OtherFocusReason);
    hide();
}

void FieldPicker::Refresh() {
    list_->clear();
    if (filler_ == nullptr) return;
    FieldFiller::Found found = filler_->PickerEntries(edit_->text(), kMaxShown);
    if (const std::optional<FillerEntry>& offered = filler_->Offered()) {
        const QString typed = edit_->text().trimmed();
        if (typed.isEmpty() || offered->caption.contains(typed, Qt::CaseInsensitive) ||
            offered->key.contains(typed, Qt::CaseInsensitive)) {
            const qsizetype before = found.entries.size();
            found.entries.removeIf(
                [&offered](const FillerEntry& entry) { return entry.key == offered->key; });
            if (found.entries.size() == before) ++found.total;
            found.entries.prepend(*offered);
            found.entries.front().separatorBefore = false;
            if (found.entries.size() > kMaxShown) found.entries.removeLast();
        }
    }
    for (const FillerEntry& entry : found.entries) {
        auto* item = new QListWidgetItem(entry.caption, list_);
        item->setData(kKeyRole, entry.key);
        item->setToolTip(entry.caption);
    }
    // What Enter takes shows before the user moves: the first entry.
    list_->setCurrentRow(list_->count() > 0 ? 0 : -1);
    const bool cut = found.total > found.entries.size();
    more_->setText(cut ? QStringLiteral("Показаны первые %1 из %2: уточните поиск.")
                             .arg(found.entries.size())
                             .arg(found.total)
                       : QString());
    more_->setVisible(cut);
    if (isVisible()) Place();
}

void FieldPicker::Choose(int row) {
    if (list_->count() == 0) return;
    const QListWidgetItem* item = list_->item(std::clamp(row, 0, list_->count() - 1));
    const QString key = item->data(kKeyRole).toString();
    // The field gets the focus back before anything is typed into it, as a page expects.
    GiveFocusBack();
    emit chosen(key);
}

void FieldPicker::Place() {
    const QWidget* host = parentWidget();
    const int width = std::min(kWidth, host->width());
    const int rowHeight = std::max(list_->sizeHintForRow(0), fontMetrics().height() + 2);
    list_->setFixedHeight(rowHeight * std::clamp(list_->count(), 1, kVisibleRows) +
                          2 * list_->frameWidth());
    const int height = std::min(sizeHint().height(), host->height());
    // Under the field, where there is room, else above it; inside the host.
    int top = anchor_.bottom() + 2;
    if (top + height > host->height()) top = anchor_.top() - height - 2;
    top = std::clamp(top, 0, std::max(0, host->height() - height));
    const int left = std::clamp(anchor_.left(), 0, std::max(0, host->width() - width));
    setGeometry(left, top, width, height);
}

bool FieldPicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize && isVisible()) Place();
        return false;
    }
    if (watched != edit_) return false;
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (IsListKey(key->key())) {
            // The list moves while the text keeps the focus.
            QApplication::sendEvent(list_, event);
            return true;
        }
    }
    return false;
}

}  // namespace velmora
