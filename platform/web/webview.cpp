#include "platform/web/webview.h"

#include <memory>
#include <stdexcept>

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "platform/web/engineview.h"
#include "platform/web/policy/downloadguard.h"
#include "platform/web/policy/navigationpolicy.h"
#include "platform/web/policy/requestguard.h"
#include "platform/web/popupwindow.h"
#include "platform/web/smscounter.h"
#include "platform/web/translitaction.h"
#include "platform/web/webpage.h"

namespace velmora {

namespace {

// The static sits inside the function, so it is constructed on first use and a folder can be set
// before a WebView exists. The returned reference lets the setter assign through the call.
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
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    profile_->setDownloadPath(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    // Operator pages pick their language from this header; without it Chromium would derive
    // it from the engine's locale alone.
    profile_->setHttpAcceptLanguage(QStringLiteral("ru-RU,ru;q=0.9,en-US;q=0.8,en;q=0.7"));
    // Names of the .bdic files PrepareWebEngineEnvironment pointed the engine at. The engine
    // maps a dictionary only once a text field is checked.
    profile_->setSpellCheckLanguages({QStringLiteral("ru-RU"), QStringLiteral("en-US")});
    profile_->setSpellCheckEnabled(true);

    QWebEngineSettings* settings = profile_->settings();
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, true);
    ApplyNavigationSettings(settings);
    // A child of this widget: it goes after the profile (the profile does not own it).
    profile_->setUrlRequestInterceptor(new RequestGuard(this));

    downloads_ = new DownloadGuard(this);
    connect(downloads_, &DownloadGuard::finished, this, &WebView::downloadFinished);
    connect(profile_.get(), &QWebEngineProfile::downloadRequested, this,
            &WebView::OnDownloadRequested);

    view_ = new EngineView(this);
    page_ = new WebPage(
        profile_.get(), [this] { return OpenPopup(page_); }, view_);
    page_->setAudioMuted(false);
    view_->setPage(page_);
    page_->WatchUserInput(view_);
    InstallSmsCounter(profile_.get());
    new TranslitAction(view_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    setFocusProxy(view_);
}

// The deletes are spelled out because Qt would remove the child widgets only in the base class
// destructor, after the member profile_ had already gone.
WebView::~WebView() {
    // Every page of the profile goes first: Qt WebEngine requires its profile to outlive them.
    for (PopupWindow* popup : findChildren<PopupWindow*>(Qt::FindDirectChildrenOnly)) {
        delete popup;
    }
    // Takes page_ with it, since the page was created as a child of the view.
    delete view_;
    // The request interceptor and the download guard still exist here: as children of this widget
    // they go later, in the base destructor.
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
    if (!url.isValid() || url.isEmpty()) {
        throw std::runtime_error(
            QStringLiteral("Не удалось открыть адрес «%1»").arg(text).toStdString());
    }
    return url;
}

// Both refusals throw before load is called, so the page now shown stays as it is.
void WebView::Navigate(const std::u16string& address) {
    const QUrl url = UrlFromAddress(address);
    if (!IsWebAddress(url)) {
        throw std::runtime_error(
            RefusedAddressText(QString::fromStdU16String(address)).toStdString());
    }
    view_->load(url);
}

void WebView::OpenLocalPage(const std::u16string& path) {
    const QUrl url = UrlFromAddress(path);
    if (!url.isLocalFile()) {
        throw std::runtime_error(RefusedAddressText(QString::fromStdU16String(path)).toStdString());
    }
    // Must come before load: the page consults its navigation rules when the load starts, and this
    // entry is what lets the local address through.
    page_->AllowLocalPage(url);
    view_->load(url);
}

void WebView::SetProfileStoragePath(const QString& path) { StoragePathOverride() = path; }

QString WebView::ProfileStoragePath() {
    if (!StoragePathOverride().isEmpty()) return StoragePathOverride();
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/webengine");
}

QString WebView::DownloadNotice(const QString& path, bool ok) {
    return DownloadGuard::NoticeText(path, ok);
}

QWebEnginePage* WebView::OpenPopup(QWebEnginePage* opener) {
    // A window waiting unseen for its first page counts: the limit is on live pages. When the
    // limit is reached, the oldest blank one that nobody sent anywhere makes room, so that blank
    // windows a page never fills keep no later page (of any site) from its pop-up.
    int open = 0;
    QList<PopupWindow*> idle;
    for (PopupWindow* popup : findChildren<PopupWindow*>(Qt::FindDirectChildrenOnly)) {
        if (popup->isVisible() || popup->Waiting()) ++open;
        if (popup->Idle()) idle.append(popup);
    }
    if (open >= kMaxOpenPopups) {
        if (idle.isEmpty()) return nullptr;
        idle.first()->Discard();
    }
    auto self = std::make_shared<QPointer<PopupWindow>>();
    auto* popup = new PopupWindow(
        profile_.get(), [this, self] { return OpenPopup(self->data()->page()); }, opener->url(),
        this);
    *self = popup;
    // Shown only once a web page is in it (see PopupWindow); one that never gets there goes
    // with the page that opened it.
    connect(popup, &PopupWindow::committed, this, [this, popup] {
        popup->show();
        emit popupOpened(popup);
    });
    connect(opener, &QObject::destroyed, popup, [popup] {
        if (popup->Waiting()) popup->Discard();
    });
    return popup->page();
}

void WebView::OnDownloadRequested(QWebEngineDownloadRequest* download) {
    downloads_->Handle(download, profile_->downloadPath());
}

}  // namespace velmora
