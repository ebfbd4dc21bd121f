/*
 * Turns Enter and Esc pressed in a line edit into two callbacks, through an event filter that lets
 * other keys through to the edit.
 */
#include "platform/web/overlaykeys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace velmora {

namespace {

bool IsEnter(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

}  // namespace

OverlayKeys::OverlayKeys(QLineEdit* edit, std::function<void(Qt::KeyboardModifiers)> enter,
                         std::function<void()> escape)
    : QObject(edit), enter_(std::move(enter)), escape_(std::move(escape)) {
    edit->installEventFilter(this);
}

bool OverlayKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) {
        return QObject::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = IsEnter(key);
    if (!enter && key->key() != Qt::Key_Escape) return false;
    // Qt asks with ShortcutOverride before it tries shortcuts. Accepting it makes the key arrive
    // again as a KeyPress, so the callback runs there and not here, once per press.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (enter) {
        enter_(key->modifiers());
    } else {
        escape_();
    }
    return true;
}

}  // namespace velmora
