/*
 * Wraps a web engine view and its disk-backed profile in one widget. The constructor configures
 * the profile, builds the page on it and passes OpenPopup as the page's window factory, so that
 * script windows share the profile and its logins. Navigate turns the typed address into a URL and
 * loads it. A download is given a folder, accepted, and followed until it ends, when a notice is
 * shown and downloadFinished is emitted. Pop-ups and the view must be destroyed before the
 * profile, which the destructor takes care of.
 */
#include "platform/webview.h"

#include <stdexcept>

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "platform/engineview.h"
#include "platform/popupwindow.h"
#include "platform/smscounter.h"
#include "platform/translitaction.h"
#include "platform/webpage.h"

namespace velmora {

namespace {

// Shared by every WebView in the process; the constructor reads it once, so a later change leaves
// existing profiles where they are.
QString& StoragePathOverride() {
    static QString path;
    return path;
}

}  // namespace

WebView::WebView(QWidget* parent) : QWidget(parent) {
    const QString storage = ProfileStoragePath();
    const QString cache = storage + QStringLiteral("/cache");
    profile_ = std::make_unique<QWebEngineProfile>(QStringLiteral("Velmora"));
    profile_->setPersistentStoragePath(storage);
    profile_->setCachePath(cache);
    profile_->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    // Cookies that a site gives an expiry date are written to disk; this policy does not turn
    // session cookies into lasting ones.
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    profile_->setDownloadPath(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    // Operator pages pick their language from this header; without it Chromium would derive
    // it from the engine's locale alone.
    profile_->setHttpAcceptLanguage(QStringLiteral("ru-RU,ru;q=0.9,en-US;q=0.8,en;q=0.7"));
    // Names of the .bdic files PrepareWebEngineEnvironment pointed the engine at. The engine
    // maps a dictionary only once a text field is checked.
    profile_->setSpellCheckLanguages({QStringLiteral("ru-RU"), QStringLiteral("en-US")});
    profile_->setSpellCheckEnabled(true);

    // These are the profile's settings, so pop-up pages built on the same profile start from them
    // as well.
    QWebEngineSettings* settings = profile_->settings();
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    // Lets scripts open windows without a user's click; such requests end up in OpenPopup through
    // the page's factory.
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, true);

    connect(profile_.get(), &QWebEngineProfile::downloadRequested, this,
            &WebView::OnDownloadRequested);

    view_ = new EngineView(this);
    page_ = new WebPage(
        profile_.get(), [this] { return OpenPopup(); }, view_);
    page_->setAudioMuted(false);
    view_->setPage(page_);
    InstallSmsCounter(profile_.get());
    new TranslitAction(view_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    setFocusProxy(view_);
}

// Leaving this to Qt's parent-child cleanup would be too late: the base destructor deletes
// children after the members, and so after profile_.
WebView::~WebView() {
    // Every page of the profile goes first: Qt WebEngine requires its profile to outlive them.
    for (PopupWindow* popup : findChildren<PopupWindow*>(Qt::FindDirectChildrenOnly)) {
        delete popup;
    }
    // The page is the view's child and is deleted along with it.
    delete view_;
    profile_.reset();
}

QUrl WebView::UrlFromAddress(const std::u16string& address) {
    const QString text = QString::fromStdU16String(address);
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return QUrl(QStringLiteral("about:blank"));
    QUrl url;
    if (QDir::isAbsolutePath(trimmed)) {
        url = QUrl::fromLocalFile(trimmed);
    } else if (trimmed.contains(QStringLiteral("://"))) {
        // fromUserInput would "repair" a broken full URL by putting another http:// in front.
        url = QUrl(trimmed, QUrl::TolerantMode);
    } else {
        url = QUrl::fromUserInput(trimmed);
    }
    // The message quotes the address as it was given, blanks included, not the trimmed form used
    // for parsing.
    if (!url.isValid() || url.isEmpty()) {
        throw std::runtime_error(
            QStringLiteral("Не удалось открыть адрес «%1»").arg(text).toStdString());
    }
    return url;
}

// An address that gives no valid URL throws inside UrlFromAddress, before load is reached, so the
// current page stays.
void WebView::Navigate(const std::u16string& address) { view_->load(UrlFromAddress(address)); }

void WebView::SetProfileStoragePath(const QString& path) { StoragePathOverride() = path; }

QString WebView::ProfileStoragePath() {
    // An empty override means the default, so setting an empty path restores the standard folder
    // for views constructed later.
    if (!StoragePathOverride().isEmpty()) return StoragePathOverride();
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/webengine");
}

QString WebView::DownloadNotice(const QString& path, bool ok) {
    const QString native = QDir::toNativeSeparators(path);
    return ok ? QStringLiteral("Файл загружен: %1").arg(native)
              : QStringLiteral("Не удалось загрузить файл %1").arg(native);
}

QWebEnginePage* WebView::OpenPopup() {
    // The factory handed on is this same method, so a pop-up's own pop-ups also become direct
    // children of this widget and the destructor finds them.
    auto* popup = new PopupWindow(
        profile_.get(), [this] { return OpenPopup(); }, this);
    popup->show();
    // Slots connected directly run before the page is handed back, so they must leave the popup
    // alive.
    emit popupOpened(popup);
    return popup->page();
}

void WebView::OnDownloadRequested(QWebEngineDownloadRequest* download) {
    QString dir = download->downloadDirectory();
    // The request's own folder comes first; the profile's download path only fills in when that is
    // empty. The folder is created if needed and must be set before accept, after which the engine
    // no longer takes a change.
    if (dir.isEmpty()) dir = profile_->downloadPath();
    QDir().mkpath(dir);
    download->setDownloadDirectory(dir);
    // Connected before accept so that even a very short download cannot end unnoticed. With this
    // as the context object, the connection is dropped when the widget is destroyed.
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, download] {
        if (!download->isFinished()) return;
        // A cancelled or interrupted download is finished too, so the state decides: anything but
        // DownloadCompleted gives the warning and ok = false.
        const bool ok = download->state() == QWebEngineDownloadRequest::DownloadCompleted;
        const QString path =
            QDir(download->downloadDirectory()).filePath(download->downloadFileName());
        // Non-modal, so browsing goes on while the notice is open. It deletes itself when closed,
        // or goes with this widget if that is destroyed first.
        auto* box = new QMessageBox(ok ? QMessageBox::Information : QMessageBox::Warning,
                                    QStringLiteral("Загрузка"), DownloadNotice(path, ok),
                                    QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
        emit downloadFinished(path, ok);
    });
    // Without this call the engine drops the request once the signal's handlers have returned.
    download->accept();
}

}  // namespace velmora
