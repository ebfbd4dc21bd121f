#include "platform/web/webpage.h"

#include <QMessageBox>
#include <QPointer>
#include <QWebEngineCertificateError>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "platform/boxes/messagebox.h"
#include "platform/web/policy/navigationpolicy.h"
#include "platform/web/policy/permissionguard.h"

namespace velmora {

WebPage::WebPage(QWebEngineProfile* profile, PopupFactory openPopup, QObject* parent)
    : QWebEnginePage(profile, parent), open_popup_(std::move(openPopup)) {
    connect(this, &QWebEnginePage::certificateError, this, &WebPage::AskAboutCertificate);
    new PermissionGuard(this);
}

WebPage::~WebPage() = default;

QWebEnginePage* WebPage::createWindow(WebWindowType type) {
    switch (type) {
        case WebBrowserTab:
        case WebBrowserBackgroundTab:
            // Qt WebEngine loads a request returned to its own page in that page.
            return this;
        case WebBrowserWindow:
        case WebDialog:
            return open_popup_ ? open_popup_() : nullptr;
    }
    return nullptr;
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    return PageMayNavigate(url, type, isMainFrame, local_pages_);
}

void WebPage::AskAboutCertificate(const QWebEngineCertificateError& error) {
    if (!error.isOverridable()) {
        QWebEngineCertificateError(error).rejectCertificate();
        return;
    }
    QWebEngineCertificateError pending(error);
    pending.defer();
    QWidget* parent = QWebEngineView::forPage(this);
    MessageBoxSpec content;
    content.icon = QMessageBox::Warning;
    content.caption = QStringLiteral("Сертификат сайта");
    // Plain text, as in every box: the description comes from the site's certificate.
    content.text =
        QStringLiteral("Сертификат сайта %1 не прошёл проверку:\n%2\n\nОткрыть страницу всё равно?")
            .arg(error.url().host(), error.description());
    content.buttons = {{QMessageBox::Yes, QString()}, {QMessageBox::No, QString()}};
    content.defaultButton = QMessageBox::No;
    OpenMessageBox(parent, content, this, [pending](QMessageBox::StandardButton answer) mutable {
        if (answer == QMessageBox::Yes) {
            pending.acceptCertificate();
        } else {
            pending.rejectCertificate();
        }
    });
}

}  // namespace velmora
