#pragma once

// What a page may fetch besides where it navigates (navigationpolicy.h): everything a web page
// fetches from the web, nothing of the program's own. The program's resources (the qrc: scheme,
// which the engine serves from the program's compiled-in files, its icons among them) are no
// web page's business: an <img src="qrc:/icons/velmora-16.png"> would tell any site that it runs
// inside Velmora. The program's own local pages (file: addresses the program opened; no page
// can navigate to one, nor frame one) keep them, though they load none today.
//
//   qrc:/icons/velmora-16.png for http://sms.example/            -> refused
//   qrc:/icons/velmora-16.png for a frame of data: in that page  -> refused
//   qrc:/icons/velmora-16.png for file:///…/msms.htm             -> loaded
//   https://cdn.example/x.png for anybody                        -> loaded (the web, as ever)

#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

namespace velmora {

// True for the schemes the program serves itself (qrc:).
bool IsProgramScheme(const QString& scheme);

// Whether a request for url may go ahead: initiator is the origin of the document that asks
// (empty when the engine names none: the program's own load, a document of opaque origin),
// firstParty the address of the page it belongs to.
bool PageMayFetch(const QUrl& url, const QUrl& initiator, const QUrl& firstParty);

// Holds every request of a profile to PageMayFetch: install with
// QWebEngineProfile::setUrlRequestInterceptor (the profile does not own it).
class RequestGuard : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT

public:
    explicit RequestGuard(QObject* parent = nullptr);
    ~RequestGuard() override;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};

}  // namespace velmora
