/*
 * Draws a titled box that folds down to its caption bar by animating its own height. A caption
 * press or SetCollapsed starts the animation, each step resizes the widget, and Finish settles the
 * final height. Children are shown before an expansion but hidden only after a collapse, so they
 * stay visible while the box moves.
 */
#include "platform/widgets/glgroupbox.h"

#include <algorithm>
#include <cstdlib>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace velmora {

TglGroupBox::TglGroupBox(QWidget* parent)
    : QWidget(parent), animation_(new QVariantAnimation(this)) {
    // Qt will not clear the background first, so paintEvent has to cover the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { resize(width(), value.toInt()); });
    connect(animation_, &QVariantAnimation::finished, this, &TglGroupBox::Finish);
}

TglGroupBox::~TglGroupBox() = default;

void TglGroupBox::setTitle(const QString& title) {
    title_ = title;
    update();
}

// A font height of 10 gives 16, raised to 18; a height of 16 gives 22.
int TglGroupBox::CaptionHeight() const { return std::max(18, fontMetrics().height() + 6); }

bool TglGroupBox::Animating() const { return animation_->state() == QAbstractAnimation::Running; }

void TglGroupBox::SetCollapsed(bool collapsed) {
    if (collapsed == collapsed_) return;
    const int from = height();
    if (collapsed) {
        // During an expansion the height is only partial, so the full height recorded earlier is
        // kept.
        if (!Animating()) expanded_height_ = height();
        QWidget* focus = QApplication::focusWidget();
        // In an inactive window the application has no focus widget, but the window still
        // remembers its own.
        if (focus == nullptr && window() != nullptr) focus = window()->focusWidget();
        if (focus != nullptr && isAncestorOf(focus)) focus_child_ = focus;
    } else {
        ShowChildren();
    }
    collapsed_ = collapsed;
    const int to = collapsed ? CaptionHeight() : expanded_height_;
    // Stopping part-way does not emit finished, so Finish is not run for the direction given up.
    animation_->stop();
    const int full = std::max(1, expanded_height_ - CaptionHeight());
    // Scales the time to the distance left. With 218 expanded and an 18 caption, turning back to
    // collapse at height 118 covers 100 of 200, so 200 ms becomes 100.
    animation_->setDuration(std::max(1, duration_ms_ * std::abs(to - from) / full));
    animation_->setStartValue(from);
    animation_->setEndValue(to);
    animation_->start();
}

void TglGroupBox::Finish() {
    resize(width(), collapsed_ ? CaptionHeight() : expanded_height_);
    if (collapsed_) {
        HideChildren();
    } else if (focus_child_ != nullptr) {
        // A child hidden by someone else in the meantime does not get the focus, and one that was
        // deleted has already become null.
        if (focus_child_->isVisibleTo(this)) focus_child_->setFocus(Qt::OtherFocusReason);
        focus_child_ = nullptr;
    }
    emit animationFinished(collapsed_);
}

void TglGroupBox::HideChildren() {
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Separate windows such as dialogs are left alone. Children already hidden are not
        // recorded, so ShowChildren will not reveal them.
        if (child->isWindow() || child->isHidden()) continue;
        hidden_children_.append(child);
        child->hide();
    }
}

void TglGroupBox::ShowChildren() {
    for (const QPointer<QWidget>& child : std::as_const(hidden_children_)) {
        if (child != nullptr) child->show();
    }
    hidden_children_.clear();
}

void TglGroupBox::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QPalette& pal = palette();
    const int bar = std::min(CaptionHeight(), height());
    const QRect caption(0, 0, width(), bar);
    painter.fillRect(caption, pal.color(QPalette::Dark));
    painter.fillRect(QRect(0, bar, width(), height() - bar), pal.color(QPalette::Button));
    painter.setPen(pal.color(QPalette::HighlightedText));
    painter.drawText(caption, Qt::AlignCenter | Qt::TextSingleLine, title_);
    // A thin frame in the caption colour keeps the client area apart from a page of the same
    // face colour.
    painter.setPen(pal.color(QPalette::Dark));
    // A one-pixel pen draws the right and bottom edges just outside the given rectangle, hence the
    // reduction by one.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TglGroupBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && event->position().y() < CaptionHeight()) {
        event->accept();
        SetCollapsed(!collapsed_);
        return;
    }
    QWidget::mousePressEvent(event);
}

}  // namespace velmora
