#pragma once

#include <functional>

#include <QWebEnginePage>

class QWebEngineCertificateError;
class QWebEngineProfile;

namespace velmora {

// The page behind every view of ours. A link or form aimed at a new tab (target=_blank)
// loads in this page; a script's window with features (window.open of a login or captcha
// pop-up) goes to the page that openPopup returns, which must share this page's profile.
// A certificate error is never accepted silently: the user is asked, with refusal as the
// default, when the error can be overridden; otherwise the load fails.
class WebPage : public QWebEnginePage {
    Q_OBJECT

public:
    using PopupFactory = std::function<QWebEnginePage*()>;

    // profile must outlive the page; openPopup may return nullptr to refuse the window.
    WebPage(QWebEngineProfile* profile, PopupFactory openPopup, QObject* parent = nullptr);
    ~WebPage() override;

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    void AskAboutCertificate(const QWebEngineCertificateError& error);

    PopupFactory open_popup_;
};

}  // namespace velmora
