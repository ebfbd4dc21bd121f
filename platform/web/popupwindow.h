#pragma once

#include <QUrl>
#include <QWidget>

#include "platform/web/webpage.h"

class QCloseEvent;
class QLineEdit;
class QWebEngineProfile;
class QWebEngineView;

namespace velmora {

// The small top-level window in which a script's pop-up (window.open with features) opens.
// It shows where it comes from, as browsers' pop-ups do, so that a page cannot pass it off as
// the program: a read-only address line above the page with the page's address, and a caption
// that begins with the site's host ("sms.example — Вход", "about:blank — Velmora"). It takes the
// size the script asks for its content, but never more than the screen's available area, and
// the script's moveTo/resizeTo keep it on that area. It closes when the script calls
// window.close() or the user closes it, and is deleted once no page's box waits in it
// (platform/boxes/pagebox.h).
class PopupWindow : public QWidget {
    Q_OBJECT

public:
    // profile must outlive the window; openPopup serves the pop-ups this one opens in turn.
    PopupWindow(QWebEngineProfile* profile, WebPage::PopupFactory openPopup,
                QWidget* parent = nullptr);
    ~PopupWindow() override;

    QWebEngineView* view() const { return view_; }
    WebPage* page() const { return page_; }
    QLineEdit* addressLine() const { return address_; }

    // What the caption starts with for a page at url: its host (with a port it names), or for
    // an address without a host its scheme's part ("about:blank", "data:").
    static QString SiteLabel(const QUrl& url);
    // The caption for a page at url titled title: "<SiteLabel> — <title>", or SiteLabel alone.
    static QString Caption(const QUrl& url, const QString& title);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ApplyRequestedGeometry(const QRect& geometry);
    void ShowWhereFrom();
    // The screen area the window must stay in.
    QRect AvailableArea() const;

    QLineEdit* address_;
    QWebEngineView* view_;
    WebPage* page_;
};

}  // namespace velmora
