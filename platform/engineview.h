#pragma once

#include <QList>
#include <QPointer>
#include <QWebEngineView>

class QAction;
class QContextMenuEvent;
class QMenu;

namespace velmora {

// The QWebEngineView inside WebView. Its context menu is the engine's standard one; on an
// editable field the actions given to AddEditableFieldAction come first, above a separator.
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

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QList<QPointer<QAction>> editable_actions_;
};

}  // namespace velmora
