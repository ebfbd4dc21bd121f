#pragma once

#include <functional>

#include <QList>
#include <QUrl>
#include <QWebEnginePage>

class QWebEngineCertificateError;
class QWebEngineProfile;

namespace velmora {

// The page behind every view of ours. A link or form aimed at a new tab (target=_blank)
// loads in this page; a script's window with features (window.open of a login or captcha
// pop-up) goes to the page that openPopup returns, which must share this page's profile.
// A certificate error is never accepted silently: the user is asked, with refusal as the
// default, when the error can be overridden; otherwise the load fails. The page goes only
// where PageMayNavigate lets it, and its permission requests get PermissionGuard's answers.
class WebPage : public QWebEnginePage {
    Q_OBJECT

public:
    using PopupFactory = std::function<QWebEnginePage*()>;

    // profile must outlive the page; openPopup may return nullptr to refuse the window.
    WebPage(QWebEngineProfile* profile, PopupFactory openPopup, QObject* parent = nullptr);
    ~WebPage() override;

    // Lets the page (and its history) reach the program's local page url.
    void AllowLocalPage(const QUrl& url) {
        if (!local_pages_.contains(url)) local_pages_.append(url);
    }

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    void AskAboutCertificate(const QWebEngineCertificateError& error);

    PopupFactory open_popup_;
    QList<QUrl> local_pages_;
};

}  // namespace velmora
