#pragma once

#include <memory>
#include <string>

#include <QString>
#include <QUrl>
#include <QWidget>

#include "platform/web/browser.h"
#include "platform/web/engineview.h"

class QWebEngineDownloadRequest;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace velmora {

class DownloadGuard;
class PopupWindow;
class WebPage;

// The hosted web browser: a QWebEngineView filling the widget, on a persistent profile of
// our own named "Velmora" (cookies, local storage and cache on disk, so that logins
// survive a restart). It opens web pages only (see navigationpolicy.h); the program's own
// local pages come through OpenLocalPage. Links aimed at a new tab open in this view; a
// script's pop-up window opens, in answer to a click only, in a PopupWindow sharing the
// profile, at most kMaxOpenPopups at a time (shown or waiting for a page); it is shown only
// once it has committed a navigation to a web page, and one that never does goes, unseen, with
// the page that opened it, or when a later pop-up needs the place of a blank one nobody sent
// anywhere. Downloads are saved to the profile's download
// path (the user's download folder, and only there) once the user agreed, and the user is told
// where the file went (see downloadguard.h). Pages fetch nothing of the program's own
// (requestguard.h). Images, video without a user gesture and sound are on. The main page's
// title is never shown as a caption (a pop-up's is, after its site's host).
// Every request asks for Russian first ("Accept-Language: ru-RU,ru;q=0.9,en-US;q=0.8,en;q=0.7")
// and text fields are spell-checked in Russian and English.
//
// The profile is created before the view's page and destroyed after it and after every
// pop-up. Only one WebView may use a given storage path at a time.
class WebView : public QWidget, public Browser {
    Q_OBJECT

public:
    explicit WebView(QWidget* parent = nullptr);
    ~WebView() override;

    // Pop-up windows open at once; a further window.open gets none.
    static constexpr int kMaxOpenPopups = 3;

    // See Browser::Navigate. Throws std::runtime_error for an address UrlFromAddress refuses
    // and for one that is no web page (IsWebAddress): a local path, javascript:, file:, data:,
    // chrome:, ...
    void Navigate(const std::u16string& address) override;
    // See Browser::OpenLocalPage: path must be an absolute local path (std::runtime_error
    // otherwise). The page may be reached again through history and reload.
    void OpenLocalPage(const std::u16string& path) override;

    // The URL an address stands for (surrounding blanks ignored): an absolute local path
    // (existing or not) becomes its file URL; an empty address about:blank; a full URL
    // ("scheme://...") is taken as it is; anything else as a user would type it ("host/path"
    // becomes http). Throws std::runtime_error when that gives no valid URL.
    static QUrl UrlFromAddress(const std::u16string& address);

    EngineView* view() const { return view_; }
    QWebEngineProfile* profile() const { return profile_.get(); }

    // Folder for the profile's cookies and storage (the cache in its subfolder "cache") of
    // every WebView constructed afterwards; empty (the default) means the folder "webengine"
    // under QStandardPaths::AppDataLocation.
    static void SetProfileStoragePath(const QString& path);
    static QString ProfileStoragePath();

    // The notice the user gets when a download has ended.
    static QString DownloadNotice(const QString& path, bool ok);

signals:
    // A pop-up window for a script's window.open has been shown (its page is a web page).
    void popupOpened(velmora::PopupWindow* popup);
    // A download has ended, with the file it went to; ok is false when it failed or was
    // cancelled.
    void downloadFinished(const QString& path, bool ok);

private:
    // A pop-up window for a window.open of opener's page, or nullptr when too many are open.
    QWebEnginePage* OpenPopup(QWebEnginePage* opener);
    void OnDownloadRequested(QWebEngineDownloadRequest* download);

    std::unique_ptr<QWebEngineProfile> profile_;
    DownloadGuard* downloads_;
    EngineView* view_;
    WebPage* page_;
};

}  // namespace velmora
