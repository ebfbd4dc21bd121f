#pragma once

// SiteZoom: the zoom of a web view, chosen per site and kept across restarts in an ini file of
// the program's settings (beside the web profile's folder).
//
// A site is the host of an address, in its ASCII form and lower case, without port or scheme:
//   http://Example.COM:8080/a  ->  "example.com"
//   https://пример.рф/         ->  "xn--e1afmkfd.xn--p1ai"
//   file:///home/u/page.htm    ->  "file"        (every local page is one site)
//   about:blank, data:...      ->  ""            (not a site: shown at 100%, never stored)
//
// Zooming in and out walks the usual browser steps (25% .. 500%); a factor read back from the
// file that is no number, or lies outside that range, counts as 100%.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEngineView>

class QSettings;

namespace velmora {

class SiteZoom : public QObject {
    Q_OBJECT

public:
    // Remembers zoom for view's pages in settingsFile (created on the first change). The view
    // may go first (a window deletes its widgets before its other children): the zoom keys then
    // do nothing.
    SiteZoom(QWebEngineView* view, const QString& settingsFile, QObject* parent = nullptr);
    ~SiteZoom() override;

    // The settings file of the program: "velmora.ini" in the folder that holds
    // WebView::ProfileStoragePath().
    static QString DefaultSettingsFile();

    // The next step from factor towards larger (direction > 0) or smaller (direction < 0)
    // pages; the factor itself at either end of the range.
    //   Step(1.0, +1) -> 1.1      Step(1.0, -1) -> 0.9      Step(1.05, +1) -> 1.1
    //   Step(5.0, +1) -> 5.0      Step(0.25, -1) -> 0.25
    static double Step(double factor, int direction);

    // The site of url as described above.
    static QString SiteOf(const QUrl& url);

    // The factor stored for url's site; 1.0 when there is none or it is unusable.
    double StoredZoom(const QUrl& url) const;

    // Change the zoom of the page shown and remember it for its site.
    void ZoomIn();
    void ZoomOut();
    void ResetZoom();

private:
    void Apply();
    void SetZoom(double factor);

    QPointer<QWebEngineView> view_;
    QSettings* settings_;
};

}  // namespace velmora
