#include "platform/web/popupwindow.h"

#include <algorithm>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "platform/boxes/pagebox.h"

namespace velmora {

PopupWindow::PopupWindow(QWebEngineProfile* profile, WebPage::PopupFactory openPopup,
                         QWidget* parent)
    : QWidget(parent, Qt::Window), view_(new QWebEngineView(this)) {
    page_ = new WebPage(profile, std::move(openPopup), view_);
    view_->setPage(page_);
    page_->WatchUserInput(view_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    resize(520, 600);
    connect(page_, &QWebEnginePage::windowCloseRequested, this, &QWidget::close);
    connect(page_, &QWebEnginePage::geometryChangeRequested, this,
            &PopupWindow::ApplyRequestedGeometry);
    connect(page_, &QWebEnginePage::titleChanged, this, &QWidget::setWindowTitle);
}

PopupWindow::~PopupWindow() = default;

void PopupWindow::ApplyRequestedGeometry(const QRect& geometry) {
    // The page asks for its content area; keep it on the screen and of a usable size.
    const QScreen* screen =
        parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int w = std::clamp(geometry.width(), 200, avail.width());
    const int h = std::clamp(geometry.height(), 150, avail.height());
    resize(w, h);
    if (geometry.x() != 0 || geometry.y() != 0) {
        move(std::max(avail.left(), std::min(geometry.x(), avail.left() + avail.width() - w)),
             std::max(avail.top(), std::min(geometry.y(), avail.top() + avail.height() - h)));
    }
}

void PopupWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (!event->isAccepted()) return;
    // A page's box may wait in the engine's call for this window's page: the page outlives it.
    DeleteOutsidePageBoxes(this);
}

}  // namespace velmora
