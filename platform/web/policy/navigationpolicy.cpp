/*
 * Decides by scheme which addresses may open; for a page's own navigation the link type, the frame
 * and the list of local pages count too. PageMayNavigate builds on the two address predicates and
 * refuses whatever no rule accepts, so a new scheme stays closed until it gets a rule. The
 * functions keep no state between calls.
 */
#include "platform/web/policy/navigationpolicy.h"

#include <QWebEngineSettings>

namespace velmora {

namespace {

// Keeps an error box readable when a row holds a long script.
constexpr qsizetype kShownAddressLength = 120;

QUrl WithoutQueryAndFragment(const QUrl& url) {
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
}

}  // namespace

bool IsWebAddress(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme();
    if (scheme == u"http" || scheme == u"https") return !url.host().isEmpty();
    return url == QUrl(QStringLiteral("about:blank"));
}

bool IsSystemHandlerAddress(const QUrl& url) {
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == u"mailto" || scheme == u"tel" || scheme == u"sms");
}

bool PageMayNavigate(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame,
                     const QList<QUrl>& localPages) {
    if (IsSystemHandlerAddress(url)) return type == QWebEnginePage::NavigationTypeLinkClicked;
    if (IsWebAddress(url)) return true;
    const QString scheme = url.scheme();
    // about:blank has already passed as a web address; this leaves about:srcdoc, the address of an
    // iframe's inline document, which has no place in the main frame.
    if (scheme == u"about") return url.path() == u"srcdoc" && !isMainFrame;
    if (scheme == u"blob") return true;
    if (scheme == u"data") return !isMainFrame;
    if (scheme == u"file") {
        const QUrl page = WithoutQueryAndFragment(url);
        for (const QUrl& local : localPages) {
            if (WithoutQueryAndFragment(local) == page) return true;
        }
    }
    return false;
}

QString RefusedAddressText(const QString& address) {
    QString shown = address.trimmed();
    if (shown.size() > kShownAddressLength) {
        qsizetype cut = kShownAddressLength;
        // If unit 119, the last one kept, is the first half of a surrogate pair, only 119 units
        // stay, so the pair is not split.
        if (shown.at(cut - 1).isHighSurrogate()) --cut;
        shown = shown.left(cut) + QChar(0x2026);
    }
    return QStringLiteral("Адрес «%1» не открыт: программа открывает только адреса http и https")
        .arg(shown);
}

void ApplyNavigationSettings(QWebEngineSettings* settings) {
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    settings->setUnknownUrlSchemePolicy(
        QWebEngineSettings::AllowUnknownUrlSchemesFromUserInteraction);
}

}  // namespace velmora
