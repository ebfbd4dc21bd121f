#include "app/queue/draftkeeper.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <utility>

#include "app/queue/sitesdocument.h"
#include "platform/web/pagescript.h"

namespace velmora {

namespace {

QString JsString(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QJsonObject ToJson(const FieldDescription& d) {
    return {{"tag", QString::fromStdU16String(d.tag)},
            {"type", QString::fromStdU16String(d.type)},
            {"name", QString::fromStdU16String(d.name)},
            {"id", QString::fromStdU16String(d.id)},
            {"label", QString::fromStdU16String(d.label)}};
}

}  // namespace

DraftKeeper::DraftKeeper(QWebEngineView* view, SitesDocument* sites, QFrame* bar, QLabel* barText,
                         QWidget* restore, std::function<bool()> busy, QObject* parent)
    : QObject(parent),
      view_(view),
      sites_(sites),
      bar_(bar),
      bar_text_(barText),
      restore_(restore),
      busy_(std::move(busy)) {
    poll_ = new QTimer(this);
    poll_->setSingleShot(true);
    poll_->setInterval(150);
    connect(poll_, &QTimer::timeout, this, [this] {
        if (!busy_()) Poll();
    });
    // The user's keys and clicks reach the page through the view's widgets: each asks soon after.
    qApp->installEventFilter(this);
    connect(view_, &QWebEngineView::loadStarted, this, [this] {
        ++generation_;
        poll_->stop();
        bar_->hide();
        shown_host_.clear();
    });
    connect(view_, &QWebEngineView::loadFinished, this, [this](bool ok) {
        if (ok && !busy_() && drafts_.contains(SiteOf(view_->url()))) Offer(0);
    });
}

QString DraftKeeper::SiteOf(const QUrl& url) {
    return url.port() >= 0 ? url.host() + u':' + QString::number(url.port()) : url.host();
}

bool DraftKeeper::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyRelease || type == QEvent::MouseButtonRelease ||
         type == QEvent::Drop) &&
        watched->isWidgetType() &&
        (watched == view_ || view_->isAncestorOf(static_cast<QWidget*>(watched)))) {
        poll_->start();
    }
    return QObject::eventFilter(watched, event);
}

QString DraftKeeper::RememberedJson(const QString& host) const {
    QJsonObject remembered;
    if (sites_ != nullptr) {
        const std::u16string h = host.toStdU16String();
        if (const auto n = sites_->Fields().Find(h, SiteField::kNumber)) {
            remembered.insert("number", ToJson(*n));
        }
        if (const auto m = sites_->Fields().Find(h, SiteField::kMessage)) {
            remembered.insert("message", ToJson(*m));
        }
    }
    return QString::fromUtf8(QJsonDocument(remembered).toJson(QJsonDocument::Compact));
}

void DraftKeeper::Poll() {
    const uint64_t generation = generation_;
    const QString code = QStringLiteral("globalThis.velmoraFill ? velmoraFill.draftOf(%1) : null")
                             .arg(RememberedJson(view_->url().host()));
    RunInPage(view_->page(), code, this, [this, generation](const QVariant& result) {
        if (generation != generation_) return;
        const QVariantMap map = result.toMap();
        const QString site = map.value("host").toString();
        if (site.isEmpty()) return;
        const QString number = map.value("number").toString();
        const QString text = map.value("text").toString();
        if (number.isEmpty() && text.isEmpty()) {
            drafts_.remove(site);
        } else {
            drafts_.insert(site, {number, text});
        }
    });
}

void DraftKeeper::Offer(int attempt) {
    const QString host = SiteOf(view_->url());
    const uint64_t generation = generation_;
    const QString code = QStringLiteral("globalThis.velmoraFill ? velmoraFill.find(%1).found : ''")
                             .arg(RememberedJson(view_->url().host()));
    RunInPage(view_->page(), code, this, [this, host, attempt, generation](const QVariant& result) {
        if (generation != generation_ || busy_() || !drafts_.contains(host)) return;
        if (result.toString() == QLatin1String("ok")) {
            shown_host_ = host;
            const Draft draft = drafts_.value(host);
            QString shown = (draft.text.isEmpty() ? draft.number : draft.text).simplified();
            if (shown.size() > 40) shown = shown.left(39) + u'…';
            bar_text_->setText(QStringLiteral("Здесь набрано и не отправлено: «%1»").arg(shown));
            restore_->show();
            bar_->show();
        } else if (attempt < 4) {
            // A form built after the load.
            QTimer::singleShot(500, this, [this, attempt, generation] {
                if (generation == generation_) Offer(attempt + 1);
            });
        }
    });
}

void DraftKeeper::RestoreShown() {
    if (!shown_host_.isEmpty() && shown_host_ == SiteOf(view_->url())) Restore();
}

void DraftKeeper::Restore() {
    const QString host = SiteOf(view_->url());
    const Draft draft = drafts_.value(host);
    const uint64_t generation = generation_;
    const QString code =
        QStringLiteral(
            "(() => { if (!globalThis.velmoraFill) return 'none';"
            " const f = velmoraFill.find(%1); if (f.found !== 'ok') return f.found;"
            " return velmoraFill.restore(%2, %3); })()")
            .arg(RememberedJson(view_->url().host()), JsString(draft.number), JsString(draft.text));
    RunInPage(view_->page(), code, this, [this, host, generation](const QVariant& result) {
        if (generation != generation_ || busy_()) return;
        restore_->hide();
        bar_text_->setText(result.toString() == QLatin1String("ok")
                               ? QStringLiteral("Восстановлено набранное")
                               : QStringLiteral("Поля страницы изменились: набранное не "
                                                "восстановлено"));
    });
}

void DraftKeeper::Forget(const QString& host) {
    drafts_.remove(host);
    if (host == shown_host_) {
        bar_->hide();
        shown_host_.clear();
    }
}

void DraftKeeper::ClearShown() {
    Forget(shown_host_.isEmpty() ? view_->url().host() : shown_host_);
}

}  // namespace velmora
