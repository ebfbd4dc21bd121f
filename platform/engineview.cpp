/*
 * Builds a fresh context menu for each request and, on an editable field, puts the registered
 * actions above the engine's own entries.
 */
#include "platform/engineview.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QWebEngineContextMenuRequest>

namespace velmora {

EngineView::EngineView(QWidget* parent) : QWebEngineView(parent) {}

EngineView::~EngineView() = default;

void EngineView::AddEditableFieldAction(QAction* action) { editable_actions_.append(action); }

QMenu* EngineView::CreateContextMenu() {
    QMenu* menu = createStandardContextMenu();
    const QWebEngineContextMenuRequest* request = lastContextMenuRequest();
    if (request == nullptr || !request->isContentEditable()) return menu;
    QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().constFirst();
    bool added = false;
    for (const QPointer<QAction>& action : editable_actions_) {
        if (action.isNull()) continue;
        // With A and B registered and a menu that starts with Back, the result is A, B, separator,
        // Back. In an empty menu first is null, so they are appended without a separator.
        menu->insertAction(first, action);
        added = true;
    }
    if (added && first != nullptr) menu->insertSeparator(first);
    return menu;
}

void EngineView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = CreateContextMenu();
    // popup returns at once, so the menu has to delete itself on closing; the inserted actions are
    // not owned by it and survive.
    menu->setAttribute(Qt::WA_DeleteOnClose, true);
    menu->popup(event->globalPos());
}

}  // namespace velmora
