#pragma once

#include <QList>
#include <QPointer>
#include <QWebEngineView>

class QAction;
class QContextMenuEvent;
class QMenu;

namespace velmora {

// The QWebEngineView inside WebView. Its context menu is the engine's standard one. On an
// editable field the spelling suggestions for a misspelled word come first, then the actions
// given to AddEditableFieldAction, each group closed by a separator:
//   "превет" -> привет, привета, ... | Транслитерировать | Отменить, Повторить, ...
//   "привет" -> Транслитерировать | Отменить, Повторить, ...
class EngineView : public QWebEngineView {
    Q_OBJECT

public:
    explicit EngineView(QWidget* parent = nullptr);
    ~EngineView() override;

    // Shows action in the context menu of every editable field. The view does not take
    // ownership; an action deleted later simply drops out of the menu.
    void AddEditableFieldAction(QAction* action);

    // The menu contextMenuEvent would show for the view's last context-menu request (tests
    // read it without opening a popup). The caller owns it.
    QMenu* CreateContextMenu();

signals:
    // The context menu is about to show, before it takes the keyboard from the page.
    void contextMenuOpening();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QList<QPointer<QAction>> editable_actions_;
};

}  // namespace velmora
