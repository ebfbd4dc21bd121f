/*
 * Subclasses the engine's page so that what a site asks for is decided here: new windows,
 * navigations, file choosers, script dialogs and certificate errors. The engine calls the
 * overrides; each settles the matter itself or hands it to a policy object, a box or the popup
 * callback. Two pieces of state outlive a call, the dialog record and the hold on download
 * questions. A typed main-frame load clears both, while input seen by the event filter clears only
 * the hold.
 */
#include "platform/web/webpage.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWebEngineCertificateError>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>

#include "platform/boxes/pagebox.h"
#include "platform/web/policy/navigationpolicy.h"
#include "platform/web/policy/permissionguard.h"

namespace velmora {

WebPage::WebPage(QWebEngineProfile* profile, PopupFactory openPopup, QObject* parent)
    : QWebEnginePage(profile, parent), open_popup_(std::move(openPopup)) {
    connect(this, &QWebEnginePage::certificateError, this, &WebPage::AskAboutCertificate);
    new PermissionGuard(this);
}

// LifeToken gives out weak references only, so life_ is the sole owner and this one reset expires
// them all.
WebPage::~WebPage() {
    // Before ~QWebEnginePage answers the pending scripts: see LifeToken.
    life_.reset();
}

QWebEnginePage* WebPage::createWindow(WebWindowType type) {
    switch (type) {
        case WebBrowserTab:
        case WebBrowserBackgroundTab:
            // Qt WebEngine loads a request returned to its own page in that page.
            return this;
        case WebBrowserWindow:
        case WebDialog:
            // Calling an empty std::function would throw, so a page built without a factory
            // refuses the window instead.
            return open_popup_ ? open_popup_() : nullptr;
    }
    return nullptr;
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    // The refusal comes before the resets: an address that is turned down leaves stopped dialogs
    // stopped and the download hold in place.
    if (!PageMayNavigate(url, type, isMainFrame, local_pages_)) return false;
    // Typed: the program's own load (QWebEnginePage::load), which no page script can start.
    if (isMainFrame && type == NavigationTypeTyped) {
        dialogs_.Reset();
        downloads_held_ = false;
    }
    return true;
}

void WebPage::WatchUserInput(QWidget* view) {
    view->installEventFilter(this);
    // The engine draws the page in a child widget of the view, replaced now and then.
    for (QWidget* child : view->findChildren<QWidget*>()) child->installEventFilter(this);
}

bool WebPage::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        // Catches a drawing widget the engine puts in after WatchUserInput ran; without this,
        // clicks in the new one would go unseen and the hold would stay.
        case QEvent::ChildAdded:
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) {
                child->installEventFilter(this);
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::TouchBegin:
            downloads_held_ = false;
            break;
        default:
            break;
    }
    // Input is only observed, so the switch falls through to the base class instead of consuming
    // the event.
    return QWebEnginePage::eventFilter(watched, event);
}

QString WebPage::FolderChooserTitle() { return QStringLiteral("Выберите папку для загрузки"); }

QStringList WebPage::chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                                 const QStringList& acceptedMimeTypes) {
    if (mode != FileSelectUploadFolder) {
        return QWebEnginePage::chooseFiles(mode, oldFiles, acceptedMimeTypes);
    }
    // value(0) gives an empty string when oldFiles is empty, where at(0) would be out of range. A
    // cancelled chooser returns an empty path, which becomes an empty list, not a list with one
    // empty name.
    const QString folder = QFileDialog::getExistingDirectory(
        QWebEngineView::forPage(this), FolderChooserTitle(), oldFiles.value(0));
    return folder.isEmpty() ? QStringList() : QStringList{folder};
}

ScriptDialogs::Result WebPage::AskDialog(ScriptDialogs::Kind kind, const QUrl& securityOrigin,
                                         const QString& message, const QString& defaultText) {
    // An origin can lack a host, as a file: URL does; the page's own address then stands in for
    // it.
    return dialogs_.Ask(QWebEngineView::forPage(this), kind,
                        securityOrigin.host().isEmpty() ? url() : securityOrigin, message,
                        defaultText);
}

void WebPage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg) {
    AskDialog(ScriptDialogs::Kind::kAlert, securityOrigin, msg);
}

bool WebPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) {
    // The engine asks before leaving a page (beforeunload) through confirm, with this text of
    // its own.
    const bool leaving = msg == QCoreApplication::translate(
                                    "QWebEnginePage",
                                    "Are you sure you want to leave this page? Changes that you "
                                    "made may not be saved.");
    // Both texts pass through the same translation lookup, so the match holds with a translator
    // installed too. It needs the exact context and source text; any difference gives an ordinary
    // confirm box.
    return AskDialog(leaving ? ScriptDialogs::Kind::kLeave : ScriptDialogs::Kind::kConfirm,
                     securityOrigin, msg)
        .accepted;
}

bool WebPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                               const QString& defaultValue, QString* result) {
    const ScriptDialogs::Result answer =
        AskDialog(ScriptDialogs::Kind::kPrompt, securityOrigin, msg, defaultValue);
    // On refusal the caller's string is left untouched.
    if (answer.accepted && result != nullptr) *result = answer.text;
    return answer.accepted;
}

void WebPage::AskAboutCertificate(const QWebEngineCertificateError& error) {
    if (!error.isOverridable()) {
        QWebEngineCertificateError(error).rejectCertificate();
        return;
    }
    QWebEngineCertificateError pending(error);
    // Keeps the request paused after this slot returns, until accept or reject is called on a copy
    // of the error. Every path below must therefore end in one of the two.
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
    const bool asked =
        OpenForPage(parent, content, this, [pending](const BoxAnswer& answer) mutable {
            // Anything but an explicit Yes rejects.
            if (answer.button == QMessageBox::Yes) {
                pending.acceptCertificate();
            } else {
                pending.rejectCertificate();
            }
        });
    // Another page's box is open: refused without a question.
    if (!asked) pending.rejectCertificate();
}

}  // namespace velmora
