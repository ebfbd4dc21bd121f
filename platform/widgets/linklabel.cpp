#include "platform/widgets/linklabel.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPalette>

namespace velmora {

LinkLabel::LinkLabel(QWidget* parent) : LinkLabel(QString(), parent) {}

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    // White text on a light theme is unreadable without a dark outline beneath it.
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(3);
    shadow->setOffset(1, 1);
    shadow->setColor(QColor(0, 0, 64, 220));
    setGraphicsEffect(shadow);
    ApplyTextColour();
}

LinkLabel::~LinkLabel() = default;

void LinkLabel::ApplyTextColour() {
    // The hover colour is the theme's window text, read from the parent so that a skin
    // switched on later is followed.
    const QPalette theme = parentWidget() ? parentWidget()->palette() : QApplication::palette();
    QPalette p = palette();
    p.setColor(QPalette::WindowText,
               hovered_ ? theme.color(QPalette::WindowText) : QColor(Qt::white));
    setPalette(p);
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !url_.isValid()) {
        QLabel::mousePressEvent(event);
        return;
    }
    event->accept();
    emit opened(url_);
    QDesktopServices::openUrl(url_);
}

void LinkLabel::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    ApplyTextColour();
    QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event) {
    hovered_ = false;
    ApplyTextColour();
    QLabel::leaveEvent(event);
}

void LinkLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::ParentChange) ApplyTextColour();
}

}  // namespace velmora
