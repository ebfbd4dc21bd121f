#pragma once

// WindowKeys: the keys of a window that hosts a web view. They are window shortcuts, so they
// work whichever control has the focus, the page in the web view included:
//   Ctrl+1 .. Ctrl+N       press button 1 .. N by the same click a mouse press gives, from
//                          any page of the window: the buttons' page is shown first (only
//                          for a button that is enabled and not hidden on its page)
//   F5, Ctrl+R             reload                Alt+Left, Alt+Right   back, forward
//   Esc                    stop the load (only while a page is loading, so that a page
//                          gets its Esc otherwise)
//   Ctrl+F                 the find bar over the view (FindBar), while the view is shown
//   Ctrl+Plus, Ctrl+Minus, Ctrl+0   zoom in, out, back to 100 %, remembered per site (SiteZoom)
// None of them calls a handler of the window other than through its buttons.

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QAbstractButton;
class QShortcut;
class QWidget;

namespace velmora {

class FindBar;
class SiteZoom;
class WebView;

class WindowKeys : public QObject {
    Q_OBJECT

public:
    // Installs the keys on window, a child of it; the first nine buttons get Ctrl+1 .. Ctrl+9.
    // web and the buttons must be window's descendants; showButtons brings the buttons' page
    // to the front (nothing when empty); zoomFile is the settings file of SiteZoom (its
    // default when empty).
    WindowKeys(QWidget* window, WebView* web, const QList<QAbstractButton*>& buttons,
               std::function<void()> showButtons = {}, const QString& zoomFile = QString());
    ~WindowKeys() override;

    FindBar* findBar() const { return find_bar_; }
    SiteZoom* siteZoom() const { return zoom_; }

private:
    QShortcut* Add(QWidget* window, const QKeySequence& keys);

    FindBar* find_bar_;
    SiteZoom* zoom_;
};

}  // namespace velmora
