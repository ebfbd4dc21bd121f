#include "platform/web/fields/typedtextwatcher.h"

#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace velmora {

TypedTextWatcher::TypedTextWatcher(QWebEngineView* view)
    : QObject(view), channel_(new QWebChannel(this)) {
    channel_->registerObject(QStringLiteral("velmoraFields"), this);
    view->page()->setWebChannel(channel_, QWebEngineScript::ApplicationWorld);
    connect(view, &QWebEngineView::loadStarted, this, &TypedTextWatcher::pageLeaving);
}

TypedTextWatcher::~TypedTextWatcher() = default;

void TypedTextWatcher::typed(const QString& key, const QString& field, const QString& text) {
    const PageField described = PageField::FromJson(field);
    if (!described.IsField()) return;
    emit fieldTyped(key, described, text);
}

}  // namespace velmora
