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
// that begins with the site's host ("sms.example — Вход"); a page without a host (about:blank
// after a web page) is captioned with the site that opened the window. It takes the size the
// script asks for its content, but never more than the screen's available area, and the
// script's moveTo/resizeTo keep it on that area. It closes when the script calls window.close()
// or the user closes it, and is deleted once no page's box waits in it
// (platform/boxes/pagebox.h).
//
// The window is made hidden, and whoever made it shows it once it has committed a navigation to
// a web page (committed()): Qt WebEngine 6.4 crashes when the opener writes into the initial
// about:blank document of a pop-up whose view is shown (window.open('') followed by
// w.document.write), and an unshown one is not hit. A pop-up that never gets that far is never
// shown.
class PopupWindow : public QWidget {
    Q_OBJECT

public:
    // profile must outlive the window; openPopup serves the pop-ups this one opens in turn;
    // opener is the address of the page that opened it.
    PopupWindow(QWebEngineProfile* profile, WebPage::PopupFactory openPopup,
                const QUrl& opener = QUrl(), QWidget* parent = nullptr);
    ~PopupWindow() override;

    QWebEngineView* view() const { return view_; }
    WebPage* page() const { return page_; }
    QLineEdit* addressLine() const { return address_; }

    // Whether the page has committed a navigation to an http or https address (its history's
    // current entry is one); from then on it stays so.
    bool Committed() const { return committed_; }
    // Waiting unseen for its first web page: neither committed nor closed.
    bool Waiting() const { return !committed_ && !closed_; }
    // Waiting with no web page even on its way: a blank window nobody sent anywhere.
    bool Idle() const { return Waiting() && !navigating_; }
    // Closes a window that was never shown: it goes without a close event (there is no window
    // on screen to close).
    void Discard();

    // What the caption starts with for a page at url: its host (with a port it names), or for
    // an address without a host its scheme's part ("about:blank", "data:").
    static QString SiteLabel(const QUrl& url);
    // The caption for a page at url titled title: "<SiteLabel> — <title>", or SiteLabel alone.
    static QString Caption(const QUrl& url, const QString& title);

signals:
    // The page has committed its first navigation to a web page: the window may be shown.
    void committed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ApplyRequestedGeometry(const QRect& geometry);
    void ShowWhereFrom();
    void CheckCommitted();
    // The screen area the window must stay in.
    QRect AvailableArea() const;

    QLineEdit* address_;
    QWebEngineView* view_;
    WebPage* page_;
    QUrl opener_;
    bool committed_ = false;
    bool closed_ = false;
    bool navigating_ = false;  // a load of a web page has started in it
};

}  // namespace velmora
