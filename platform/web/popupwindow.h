#pragma once

#include <QWidget>

#include "platform/web/webpage.h"

class QCloseEvent;
class QWebEngineProfile;
class QWebEngineView;

namespace velmora {

// The small top-level window in which a script's pop-up (window.open with features) opens.
// It shows the page's title as its caption, takes the size the script asks for, and closes
// when the script calls window.close() or the user closes it, and is deleted once no page's box
// waits in it (platform/boxes/pagebox.h).
class PopupWindow : public QWidget {
    Q_OBJECT

public:
    // profile must outlive the window; openPopup serves the pop-ups this one opens in turn.
    PopupWindow(QWebEngineProfile* profile, WebPage::PopupFactory openPopup,
                QWidget* parent = nullptr);
    ~PopupWindow() override;

    QWebEngineView* view() const { return view_; }
    WebPage* page() const { return page_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ApplyRequestedGeometry(const QRect& geometry);

    QWebEngineView* view_;
    WebPage* page_;
};

}  // namespace velmora
