#include "platform/web/findbar.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QToolButton>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>

#include "platform/web/overlaykeys.h"
#include "platform/widgets/firstshow.h"

namespace velmora {

namespace {

constexpr int kWidth = 330;
constexpr int kRightMargin = 20;  // clear of the page's vertical scroll bar

QToolButton* MakeButton(QStyle::StandardPixmap icon, const QString& hint, QWidget* parent) {
    auto* button = new QToolButton(parent);
    SetStandardIconOnFirstShow(button, icon);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

FindBar::FindBar(QWebEngineView* view, QWidget* parent) : QFrame(parent), view_(view) {
    setObjectName(QStringLiteral("FindBar"));
    setFrameShape(QFrame::StyledPanel);
    // The panel around the view is gray, and its palette would come down to the bar.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    setPalette(palette);
    setAutoFillBackground(true);

    edit_ = new QLineEdit(this);
    edit_->setPlaceholderText(QStringLiteral("Найти на странице"));
    EnableClearButtonOnFirstShow(edit_);
    count_ = new QLabel(this);
    count_->setMinimumWidth(count_->fontMetrics().horizontalAdvance(QStringLiteral("000 из 000")));
    count_->setAlignment(Qt::AlignCenter);
    previous_ = MakeButton(QStyle::SP_ArrowUp, QStringLiteral("Предыдущее (Shift+Enter)"), this);
    next_ = MakeButton(QStyle::SP_ArrowDown, QStringLiteral("Следующее (Enter)"), this);
    close_ = MakeButton(QStyle::SP_DialogCloseButton, QStringLiteral("Закрыть (Esc)"), this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 3, 3);
    layout->setSpacing(2);
    layout->addWidget(edit_, 1);
    layout->addWidget(count_);
    layout->addWidget(previous_);
    layout->addWidget(next_);
    layout->addWidget(close_);

    connect(edit_, &QLineEdit::textChanged, this, [this] { Find(false); });
    connect(previous_, &QToolButton::clicked, this, &FindBar::FindPrevious);
    connect(next_, &QToolButton::clicked, this, &FindBar::FindNext);
    connect(close_, &QToolButton::clicked, this, &FindBar::Close);
    // Matches belong to the page that was searched.
    connect(view_, &QWebEngineView::urlChanged, this, [this] {
        ++search_;
        count_->clear();
    });
    new OverlayKeys(
        edit_, [this](Qt::KeyboardModifiers m) { Find(m.testFlag(Qt::ShiftModifier)); },
        [this] { Close(); });
    parent->installEventFilter(this);

    hide();
    Place();
}

FindBar::~FindBar() = default;

void FindBar::Open() {
    Place();
    show();
    raise();
    edit_->setFocus(Qt::ShortcutFocusReason);
    edit_->selectAll();
    // Reopened on the same page, the bar shows the matches it had; it does not move on.
    if (count_->text().isEmpty()) Find(false);
}

void FindBar::Close() {
    hide();
    Find(false);  // clears the count and the highlighting
    view_->setFocus(Qt::OtherFocusReason);
}

void FindBar::FindNext() { Find(false); }

void FindBar::FindPrevious() { Find(true); }

QString FindBar::CountText() const { return count_->text(); }

QString FindBar::FormatCount(int active, int total) {
    return QStringLiteral("%1 из %2").arg(active).arg(total);
}

void FindBar::Find(bool backward) {
    // Answers come later and in order; only the latest search's may show, and a search that
    // clears the highlighting answers with "no matches", which must not show either.
    const quint64 search = ++search_;
    const QString text = edit_->text();
    if (text.isEmpty() || isHidden()) {
        count_->clear();
        view_->findText(QString());
        return;
    }
    QPointer<FindBar> self(this);
    view_->findText(
        text, backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags(),
        [self, search](const QWebEngineFindTextResult& result) {
            if (self && self->search_ == search && self->isVisible()) {
                self->count_->setText(FormatCount(result.activeMatch(), result.numberOfMatches()));
            }
        });
}

void FindBar::Place() {
    const QWidget* host = parentWidget();
    const int width = std::min(kWidth, host->width());
    setGeometry(std::max(0, host->width() - width - kRightMargin), 0, width, sizeHint().height());
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) Place();
    return QFrame::eventFilter(watched, event);
}

}  // namespace velmora
