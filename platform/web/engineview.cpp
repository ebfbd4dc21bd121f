#include "platform/web/engineview.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QWebEngineContextMenuRequest>

namespace velmora {

EngineView::EngineView(QWidget* parent) : QWebEngineView(parent) {}

EngineView::~EngineView() = default;

void EngineView::AddEditableFieldAction(QAction* action) { editable_actions_.append(action); }

namespace {

// The entry of menu that the field's actions go above: the first one after the spelling
// suggestions and their separator, which Qt's standard menu puts first on a misspelled word;
// without suggestions the menu's first entry. Null: the end of the menu.
QAction* FirstEntryAfterSuggestions(const QMenu& menu, const QStringList& suggestions) {
    const QList<QAction*> actions = menu.actions();
    qsizetype i = 0;
    while (i < actions.size() && !actions[i]->isSeparator() &&
           suggestions.contains(actions[i]->text())) {
        ++i;
    }
    if (i > 0 && i < actions.size() && actions[i]->isSeparator()) ++i;
    return actions.value(i);
}

}  // namespace

QMenu* EngineView::CreateContextMenu() {
    QMenu* menu = createStandardContextMenu();
    const QWebEngineContextMenuRequest* request = lastContextMenuRequest();
    if (request == nullptr || !request->isContentEditable()) return menu;
    QAction* first = FirstEntryAfterSuggestions(*menu, request->spellCheckerSuggestions());
    bool added = false;
    for (const QPointer<QAction>& action : editable_actions_) {
        if (action.isNull()) continue;
        menu->insertAction(first, action);
        added = true;
    }
    if (added && first != nullptr) menu->insertSeparator(first);
    return menu;
}

void EngineView::contextMenuEvent(QContextMenuEvent* event) {
    emit contextMenuOpening();
    QMenu* menu = CreateContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose, true);
    menu->popup(event->globalPos());
}

}  // namespace velmora
