#include "platform/widgets/windowkeys.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QWebEngineView>
#include <QWidget>

#include "platform/web/findbar.h"
#include "platform/web/sitezoom.h"
#include "platform/web/webview.h"

namespace velmora {

WindowKeys::WindowKeys(QWidget* window, WebView* web, const QList<QAbstractButton*>& buttons,
                       std::function<void()> showButtons, const QString& zoomFile)
    : QObject(window),
      find_bar_(new FindBar(web->view(), web)),
      zoom_(new SiteZoom(web->view(),
                         zoomFile.isEmpty() ? SiteZoom::DefaultSettingsFile() : zoomFile, this)) {
    QWebEngineView* view = web->view();

    for (qsizetype i = 0; i < buttons.size() && i < 9; ++i) {
        QPointer<QAbstractButton> button = buttons[i];
        const QKeySequence keys(QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_1 + i)));
        connect(Add(window, keys), &QShortcut::activated, this, [button, showButtons] {
            // Hidden on its own page (a table row missing) is no button; on a page not shown,
            // the key brings the page as a click on its tab would.
            if (!button || button->isHidden() || !button->isEnabled()) return;
            if (!button->isVisible() && showButtons) showButtons();
            if (button->isVisible()) button->click();
        });
    }

    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)}) {
        connect(Add(window, keys), &QShortcut::activated, view, &QWebEngineView::reload);
    }
    connect(Add(window, QKeySequence(Qt::ALT | Qt::Key_Left)), &QShortcut::activated, view,
            &QWebEngineView::back);
    connect(Add(window, QKeySequence(Qt::ALT | Qt::Key_Right)), &QShortcut::activated, view,
            &QWebEngineView::forward);

    QShortcut* stop = Add(window, QKeySequence(Qt::Key_Escape));
    stop->setEnabled(false);
    connect(stop, &QShortcut::activated, view, &QWebEngineView::stop);
    connect(view, &QWebEngineView::loadStarted, stop, [stop] { stop->setEnabled(true); });
    connect(view, &QWebEngineView::loadFinished, stop, [stop] { stop->setEnabled(false); });

    // A bar opened over a hidden view could not take the text typed into it.
    connect(Add(window, QKeySequence(Qt::CTRL | Qt::Key_F)), &QShortcut::activated, find_bar_,
            [this, web] {
                if (web->isVisible()) find_bar_->Open();
            });

    // Ctrl+= is the plus key without Shift on most layouts.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)}) {
        connect(Add(window, keys), &QShortcut::activated, zoom_, &SiteZoom::ZoomIn);
    }
    connect(Add(window, QKeySequence(Qt::CTRL | Qt::Key_Minus)), &QShortcut::activated, zoom_,
            &SiteZoom::ZoomOut);
    connect(Add(window, QKeySequence(Qt::CTRL | Qt::Key_0)), &QShortcut::activated, zoom_,
            &SiteZoom::ResetZoom);
}

WindowKeys::~WindowKeys() = default;

QShortcut* WindowKeys::Add(QWidget* window, const QKeySequence& keys) {
    auto* shortcut = new QShortcut(keys, window);
    shortcut->setContext(Qt::WindowShortcut);
    // Holding a key down acts once, instead of reloading or zooming over and over.
    shortcut->setAutoRepeat(false);
    return shortcut;
}

}  // namespace velmora
