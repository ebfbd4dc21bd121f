#pragma once

#include <functional>
#include <memory>

#include <QList>
#include <QUrl>
#include <QWebEnginePage>

#include "platform/web/policy/scriptdialogs.h"

class QWebEngineCertificateError;
class QWebEngineProfile;

namespace velmora {

// The page behind every view of ours. A link or form aimed at a new tab (target=_blank)
// loads in this page; a script's window with features (window.open of a login or captcha
// pop-up) goes to the page that openPopup returns, which must share this page's profile.
// A certificate error is never accepted silently: the user is asked, with refusal as the
// default, when the error can be overridden; otherwise the load fails. The page goes only
// where PageMayNavigate lets it, and its permission requests get PermissionGuard's answers.
// Its script dialogs are ScriptDialogs' boxes. Every question it causes is a page's box
// (platform/boxes/pagebox.h): one at a time, refused while another page's box is open.
//
// What the user has told this page holds until the program opens another address in it (a
// button, the address line; not a reload, a link or the page's own script): its dialogs stay
// stopped once stopped, and after a refused download it gets no download question until then or
// until the user clicks or types in its view.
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

    // Takes the user's clicks and keys in view, the view that shows the page, as the user's
    // action in the page.
    void WatchUserInput(QWidget* view);

    // The user refused a download of this page: further ones are refused without a question
    // until the user acts in the page or the program opens another address in it.
    void HoldDownloadQuestions() { downloads_held_ = true; }
    bool DownloadQuestionsHeld() const { return downloads_held_; }

    const ScriptDialogs& Dialogs() const { return dialogs_; }

    // Expires as this page starts to go. The engine still answers the page's pending scripts
    // after that (with no result), from the base class's destructor, while the view around the
    // page may be half torn down: RunInPage (pagescript.h) drops those answers by this token.
    std::weak_ptr<const bool> LifeToken() const { return life_; }

    // The title of the chooser a page's folder upload (<input type=file webkitdirectory>)
    // opens.
    static QString FolderChooserTitle();

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                          const QString& defaultValue, QString* result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A folder upload's chooser in Russian: Qt's own is titled in English, its translations
    // lacking the text. Files are chosen in Qt's own chooser.
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;

private:
    void AskAboutCertificate(const QWebEngineCertificateError& error);
    ScriptDialogs::Result AskDialog(ScriptDialogs::Kind kind, const QUrl& securityOrigin,
                                    const QString& message, const QString& defaultText = {});

    PopupFactory open_popup_;
    QList<QUrl> local_pages_;
    ScriptDialogs dialogs_;
    bool downloads_held_ = false;
    std::shared_ptr<const bool> life_ = std::make_shared<const bool>(true);
};

}  // namespace velmora
