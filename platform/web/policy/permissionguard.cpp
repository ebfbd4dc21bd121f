/*
 * Settles what a page asks the engine for. The constructor wires two of the page's signals:
 * full-screen requests are rejected on the spot, feature requests go through OnFeatureRequested.
 * That tries the cheapest reply first: a fixed refusal, then an answer read from the settings
 * file, then a box whose callback stores the answer and passes it on. Each reply leaves through
 * Answer, and asking_ holds an origin from just before its box opens until the answer comes or the
 * box fails to open.
 */
#include "platform/web/policy/permissionguard.h"

#include <QDir>
#include <QSettings>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "platform/boxes/pagebox.h"

namespace velmora {

namespace {

QString SettingsFile(const QString& storage) {
    return QDir(storage).filePath(QStringLiteral("permissions.ini"));
}

// QSettings reads "/" in a key as a group separator: the origin goes in percent-encoded.
QString NotificationKey(const QUrl& origin) {
    const QString site = origin
                             .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                       QUrl::RemoveUserInfo)
                             .toString(QUrl::FullyEncoded);
    return QStringLiteral("notifications/") + QString::fromLatin1(QUrl::toPercentEncoding(site));
}

QString SiteName(const QUrl& origin) {
    QString name = origin.host();
    if (name.isEmpty()) name = origin.toString();
    // QUrl gives -1 for a port the address does not name.
    if (origin.port() != -1) name += u':' + QString::number(origin.port());
    return name;
}

}  // namespace

// The page is both parent and page_, so the guard goes with it and page_ stays valid for the
// guard's life.
PermissionGuard::PermissionGuard(QWebEnginePage* page) : QObject(page), page_(page) {
    connect(page, &QWebEnginePage::featurePermissionRequested, this,
            &PermissionGuard::OnFeatureRequested);
    connect(page, &QWebEnginePage::fullScreenRequested, this,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
}

PermissionGuard::~PermissionGuard() = default;

bool PermissionGuard::RefusedWithoutAsking(QWebEnginePage::Feature feature) {
    // Tests for the one exception, so a feature added to the engine's enum later is refused by
    // default.
    return feature != QWebEnginePage::Notifications;
}

Question PermissionGuard::NotificationQuestion(const QUrl& origin) {
    return Question{
        QStringLiteral("Уведомления"),
        QStringLiteral("Сайт %1 просит разрешения показывать уведомления.\n\n"
                       "Ответ будет запомнен для этого сайта.")
            .arg(SiteName(origin)),
        QStringLiteral("Разрешить"),
        QStringLiteral("Запретить"),
    };
}

std::optional<bool> PermissionGuard::KeptNotificationAnswer(const QString& storage,
                                                            const QUrl& origin) {
    if (storage.isEmpty()) return std::nullopt;  // a profile without storage keeps nothing
    const QSettings settings(SettingsFile(storage), QSettings::IniFormat);
    const QVariant kept = settings.value(NotificationKey(origin));
    // An invalid QVariant means no entry, which keeps "never answered" apart from a stored false.
    if (!kept.isValid()) return std::nullopt;
    return kept.toBool();
}

void PermissionGuard::KeepNotificationAnswer(const QString& storage, const QUrl& origin,
                                             bool allowed) {
    if (storage.isEmpty()) return;
    QSettings settings(SettingsFile(storage), QSettings::IniFormat);
    // Written to the file at the latest when settings is destroyed, at the end of this function.
    settings.setValue(NotificationKey(origin), allowed);
}

void PermissionGuard::OnFeatureRequested(const QUrl& origin, QWebEnginePage::Feature feature) {
    if (RefusedWithoutAsking(feature)) {
        Answer(origin, feature, false);
        return;
    }
    const QString storage = page_->profile()->persistentStoragePath();
    // Tests whether an answer exists, not what it says: a kept false enters here too and is sent
    // as a refusal.
    if (const std::optional<bool> kept = KeptNotificationAnswer(storage, origin)) {
        Answer(origin, feature, *kept);
        return;
    }
    // The engine answers every waiting request of the origin with the one reply.
    if (asking_.contains(origin)) return;
    // Must come before the box opens, so that a second request during the question finds the
    // origin listed.
    asking_.append(origin);
    const bool asked =
        OpenForPage(QWebEngineView::forPage(page_), QuestionBox(NotificationQuestion(origin)), this,
                    [this, origin, feature, storage](const BoxAnswer& answer) {
                        // Anything but Yes is a refusal, and it is stored like a consent.
                        const bool allowed = answer.button == QMessageBox::Yes;
                        asking_.removeAll(origin);
                        KeepNotificationAnswer(storage, origin, allowed);
                        Answer(origin, feature, allowed);
                    });
    if (!asked) {
        // Another page's box is open: refused for now, and asked again next time.
        asking_.removeAll(origin);
        Answer(origin, feature, false);
    }
}

void PermissionGuard::Answer(const QUrl& origin, QWebEnginePage::Feature feature, bool allowed) {
    page_->setFeaturePermission(
        origin, feature,
        allowed ? QWebEnginePage::PermissionGrantedByUser : QWebEnginePage::PermissionDeniedByUser);
}

}  // namespace velmora
