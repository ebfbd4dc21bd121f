#include "platform/web/policy/requestguard.h"

#include <QWebEngineUrlRequestInfo>

namespace velmora {

bool IsProgramScheme(const QString& scheme) {
    return scheme.compare(u"qrc", Qt::CaseInsensitive) == 0;
}

bool PageMayFetch(const QUrl& url, const QUrl& initiator, const QUrl& firstParty) {
    if (!IsProgramScheme(url.scheme())) return true;
    // The program's local pages are file: documents. Without access to other files their
    // origin is opaque, and the engine names no initiator: the page they sit in tells.
    const QString from = initiator.isEmpty() ? firstParty.scheme() : initiator.scheme();
    return from == u"file" || IsProgramScheme(from);
}

RequestGuard::RequestGuard(QObject* parent) : QWebEngineUrlRequestInterceptor(parent) {}

RequestGuard::~RequestGuard() = default;

void RequestGuard::interceptRequest(QWebEngineUrlRequestInfo& info) {
    if (!PageMayFetch(info.requestUrl(), info.initiator(), info.firstPartyUrl())) info.block(true);
}

}  // namespace velmora
