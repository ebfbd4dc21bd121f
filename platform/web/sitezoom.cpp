/*
 * Gives each site its own zoom factor and keeps it in an ini file. A zoom command sets a new
 * factor on the view and writes it under the site's key; Apply goes the other way, from the file
 * to the view, when the address changes or a load ends. The view is held weakly, so the commands
 * and Apply check it first.
 */
#include "platform/web/sitezoom.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QWebEngineView>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/web/webview.h"

namespace velmora {

namespace {

// The steps Chromium's own zoom menu offers; the engine takes 0.25 .. 5.0.
constexpr std::array<double, 17> kSteps = {0.25, 0.33, 0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                           1.25, 1.5,  1.75, 2.0,  2.5,  3.0, 4.0, 5.0};
// Factors closer than this count as equal: 1.0999999 is still the step 1.1, and the next step up
// from it is 1.25.
constexpr double kEpsilon = 1e-3;
constexpr char kGroup[] = "zoom/";

bool IsDefault(double factor) { return std::abs(factor - 1.0) < kEpsilon; }

}  // namespace

SiteZoom::SiteZoom(QWebEngineView* view, const QString& settingsFile, QObject* parent)
    : QObject(parent),
      view_(view),
      settings_(new QSettings(settingsFile, QSettings::IniFormat, this)) {
    // The page keeps one factor for every address it shows: each new address gets its site's.
    connect(view, &QWebEngineView::urlChanged, this, &SiteZoom::Apply);
    connect(view, &QWebEngineView::loadFinished, this, &SiteZoom::Apply);
    Apply();
}

SiteZoom::~SiteZoom() = default;

QString SiteZoom::DefaultSettingsFile() {
    const QFileInfo profile(QDir::cleanPath(WebView::ProfileStoragePath()));
    return QDir(profile.absolutePath()).filePath(QStringLiteral("velmora.ini"));
}

double SiteZoom::Step(double factor, int direction) {
    if (direction > 0) {
        const auto it = std::find_if(kSteps.begin(), kSteps.end(),
                                     [&](double step) { return step > factor + kEpsilon; });
        return it == kSteps.end() ? kSteps.back() : *it;
    }
    if (direction < 0) {
        // Searched from the large end: from 1.05 the first step below 1.049 is 1.0.
        const auto it = std::find_if(kSteps.rbegin(), kSteps.rend(),
                                     [&](double step) { return step < factor - kEpsilon; });
        return it == kSteps.rend() ? kSteps.front() : *it;
    }
    return factor;
}

QString SiteZoom::SiteOf(const QUrl& url) {
    if (url.isLocalFile()) return QStringLiteral("file");
    return url.host(QUrl::FullyEncoded).toLower();
}

double SiteZoom::StoredZoom(const QUrl& url) const {
    const QString site = SiteOf(url);
    if (site.isEmpty()) return 1.0;
    bool ok = false;
    const double factor = settings_->value(kGroup + site).toDouble(&ok);
    // A text such as "nan" can parse as a number and would pass both range comparisons, hence the
    // finiteness test.
    if (!ok || !std::isfinite(factor) || factor < kSteps.front() - kEpsilon ||
        factor > kSteps.back() + kEpsilon) {
        return 1.0;
    }
    return factor;
}

void SiteZoom::ZoomIn() {
    if (view_) SetZoom(Step(view_->zoomFactor(), +1));
}

void SiteZoom::ZoomOut() {
    if (view_) SetZoom(Step(view_->zoomFactor(), -1));
}

void SiteZoom::ResetZoom() {
    if (view_) SetZoom(1.0);
}

void SiteZoom::Apply() {
    if (!view_) return;
    const double factor = StoredZoom(view_->url());
    // A site without an entry gets 1.0 here, so the previous site's zoom does not carry over.
    if (std::abs(view_->zoomFactor() - factor) >= kEpsilon) view_->setZoomFactor(factor);
}

// Callers have checked view_. Going back to 100% removes the key instead of storing 1.0; a page
// without a site is zoomed but not remembered.
void SiteZoom::SetZoom(double factor) {
    view_->setZoomFactor(factor);
    const QString site = SiteOf(view_->url());
    if (site.isEmpty()) return;
    if (IsDefault(factor)) {
        settings_->remove(kGroup + site);
    } else {
        settings_->setValue(kGroup + site, factor);
    }
    settings_->sync();
}

}  // namespace velmora
