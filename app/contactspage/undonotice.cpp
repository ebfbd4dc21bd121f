#include "app/contactspage/undonotice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <utility>

#include "platform/boxes/guarded.h"

namespace velmora {

UndoNotice::UndoNotice(QWidget* parent)
    : QFrame(parent), label_(new QLabel(this)), button_(new QPushButton(this)) {
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 2, 2);
    // However long the text, the notice never widens its half of the page.
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(label_, 1);
    layout->addWidget(button_);
    button_->setText(QStringLiteral("Отменить"));
    button_->setToolTip(QStringLiteral("Вернуть удалённое (Ctrl+Z)"));
    button_->setAutoDefault(false);
    // The page's tab order stays as it is; Ctrl+Z is the keyboard's way.
    button_->setFocusPolicy(Qt::NoFocus);
    connect(button_, &QPushButton::clicked, this, Guarded(this, [this] { Undo(); }));
    // The list may change in many ways (an edit, a load, a text kept from a page): looked at
    // while shown rather than told by each.
    check_.setInterval(250);
    connect(&check_, &QTimer::timeout, this, [this] {
        if (!Offered()) Withdraw();
    });
    hide();
}

UndoNotice::~UndoNotice() = default;

void UndoNotice::Offer(const QString& text, std::function<void()> undo,
                       std::function<bool()> valid) {
    undo_ = std::move(undo);
    valid_ = std::move(valid);
    label_->setText(text);
    label_->setToolTip(text);
    show();
    check_.start();
    emit offered();
}

bool UndoNotice::Offered() const { return undo_ && (!valid_ || valid_()); }

QString UndoNotice::Text() const { return label_->text(); }

bool UndoNotice::Undo() {
    if (!Offered()) {
        Withdraw();
        return false;
    }
    const std::function<void()> undo = std::exchange(undo_, nullptr);
    Withdraw();
    undo();
    return true;
}

void UndoNotice::Withdraw() {
    undo_ = nullptr;
    valid_ = nullptr;
    check_.stop();
    hide();
}

}  // namespace velmora
