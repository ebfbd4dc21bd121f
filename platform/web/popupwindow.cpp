#include "platform/web/popupwindow.h"

#include <algorithm>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineView>

#include "platform/boxes/pagebox.h"

namespace velmora {

namespace {

constexpr int kMinWidth = 200;
constexpr int kMinHeight = 150;
// How much of a data: address the caption shows.
constexpr qsizetype kShownSchemePart = 40;

}  // namespace

PopupWindow::PopupWindow(QWebEngineProfile* profile, WebPage::PopupFactory openPopup,
                         const QUrl& opener, QWidget* parent)
    : QWidget(parent, Qt::Window),
      address_(new QLineEdit(this)),
      view_(new QWebEngineView(this)),
      opener_(opener) {
    address_->setReadOnly(true);
    address_->setFocusPolicy(Qt::ClickFocus);
    address_->setAccessibleName(QStringLiteral("Адрес страницы"));
    page_ = new WebPage(profile, std::move(openPopup), view_);
    view_->setPage(page_);
    page_->WatchUserInput(view_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(address_);
    layout->addWidget(view_, 1);
    const QRect area = AvailableArea();
    resize(std::min(520, area.width()), std::min(600, area.height()));
    connect(page_, &QWebEnginePage::windowCloseRequested, this, &QWidget::close);
    connect(page_, &QWebEnginePage::geometryChangeRequested, this,
            &PopupWindow::ApplyRequestedGeometry);
    connect(page_, &QWebEnginePage::titleChanged, this, &PopupWindow::ShowWhereFrom);
    connect(page_, &QWebEnginePage::urlChanged, this, &PopupWindow::ShowWhereFrom);
    // A commit shows in the history's current entry, and is followed by at least one of these.
    connect(page_, &QWebEnginePage::urlChanged, this, &PopupWindow::CheckCommitted);
    connect(page_, &QWebEnginePage::titleChanged, this, &PopupWindow::CheckCommitted);
    connect(page_, &QWebEnginePage::loadProgress, this, &PopupWindow::CheckCommitted);
    connect(page_, &QWebEnginePage::loadFinished, this, &PopupWindow::CheckCommitted);
    connect(page_, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& info) {
                const QString scheme = info.url().scheme();
                if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus &&
                    (scheme == u"http" || scheme == u"https")) {
                    navigating_ = true;
                }
            });
    ShowWhereFrom();
}

PopupWindow::~PopupWindow() = default;

QString PopupWindow::SiteLabel(const QUrl& url) {
    QUrl site = url;
    if (site.scheme() == u"blob") site = QUrl(site.path());
    if (!site.host().isEmpty()) {
        return site.port() != -1 ? site.host() + u':' + QString::number(site.port()) : site.host();
    }
    if (url.isEmpty()) return QStringLiteral("about:blank");
    if (url.scheme() == u"about") return url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment);
    return url.scheme() + u':';
}

QString PopupWindow::Caption(const QUrl& url, const QString& title) {
    const QString site = SiteLabel(url).left(kShownSchemePart);
    // The engine's title of a page without one is its address: no need to say it twice.
    if (title.isEmpty() || title == url.toString() || title == url.toDisplayString()) return site;
    return site + QStringLiteral(" — ") + title;
}

void PopupWindow::ShowWhereFrom() {
    const QUrl url = page_->url().isEmpty() ? page_->requestedUrl() : page_->url();
    address_->setText(url.isEmpty() ? QStringLiteral("about:blank") : url.toDisplayString());
    address_->setCursorPosition(0);
    // A page without a host speaks for the site that opened the window.
    const bool hostless = url.host().isEmpty() && url.scheme() != u"blob";
    QString caption = Caption(url, page_->title());
    if (hostless && !opener_.host().isEmpty()) {
        caption = Caption(opener_, page_->title() == url.toString() ? QString() : page_->title());
    }
    setWindowTitle(caption);
}

void PopupWindow::CheckCommitted() {
    if (committed_) return;
    // The history's current entry is the last committed one; the page's url() already names a
    // navigation that has only started, with the initial document still in place.
    const QUrl current = page_->history()->currentItem().url();
    const QString scheme = current.scheme();
    if ((scheme != u"http" && scheme != u"https") || current.host().isEmpty()) return;
    committed_ = true;
    emit committed();
}

QRect PopupWindow::AvailableArea() const {
    const QScreen* screen = parentWidget() != nullptr ? parentWidget()->screen() : this->screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void PopupWindow::ApplyRequestedGeometry(const QRect& geometry) {
    // The page asks for its content area; the window adds the address line and, once shown, the
    // window manager's frame. All of it stays within the available area.
    const QRect area = AvailableArea();
    const QSize frame = isVisible() ? frameGeometry().size() - size() : QSize(0, 0);
    const int extra = address_->sizeHint().height();
    const int maxWidth = std::max(1, area.width() - frame.width());
    const int maxHeight = std::max(1, area.height() - frame.height());
    const int w = std::clamp(geometry.width(), std::min(kMinWidth, maxWidth), maxWidth);
    const int h = std::clamp(geometry.height() + extra, std::min(kMinHeight, maxHeight), maxHeight);
    resize(w, h);
    // Where the page asks to be, or where the window is when it names no place (the engine
    // gives 0, 0 then), moved back onto the area. A window not yet shown and not placed by the
    // page is left to the window manager.
    const bool named = geometry.topLeft() != QPoint(0, 0);
    if (!named && !isVisible()) return;
    const QPoint asked = named ? geometry.topLeft() : pos();
    move(std::clamp(asked.x(), area.left(), area.left() + area.width() - w - frame.width()),
         std::clamp(asked.y(), area.top(), area.top() + area.height() - h - frame.height()));
}

void PopupWindow::Discard() {
    closed_ = true;
    DeleteOutsidePageBoxes(this);
}

void PopupWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (!event->isAccepted()) return;
    closed_ = true;
    // A page's box may wait in the engine's call for this window's page: the page outlives it.
    DeleteOutsidePageBoxes(this);
}

}  // namespace velmora
