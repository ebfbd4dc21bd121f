#pragma once

// What a page may use beyond showing itself. An SMS page needs no location, camera,
// microphone, screen or mouse lock, so those are refused without a question; notifications are
// asked once per site ("Запретить" is the default) and the answer is kept in permissions.ini in
// the profile's storage folder, so that it holds after a restart; full screen is refused.
//
//   Geolocation, MediaAudioCapture, MediaVideoCapture, MediaAudioVideoCapture, MouseLock,
//   DesktopVideoCapture, DesktopAudioVideoCapture      -> refused, nobody asked
//   Notifications, site never asked                   -> the question; the answer is kept
//   Notifications, site asked before                  -> the kept answer, nobody asked
//   Notifications, another page's box open            -> refused for now, nothing kept

#include <optional>

#include <QObject>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>

#include "platform/boxes/question.h"

namespace velmora {

class PermissionGuard : public QObject {
    Q_OBJECT

public:
    // Answers page's requests from now on. The policy is the page's child.
    explicit PermissionGuard(QWebEnginePage* page);
    ~PermissionGuard() override;

    // True for the features that are refused without a question.
    static bool RefusedWithoutAsking(QWebEnginePage::Feature feature);

    // The question put for notifications from origin (the site's scheme, host and port).
    static Question NotificationQuestion(const QUrl& origin);

    // The kept notification answer for origin in the profile storage folder storage; none when
    // the site was never answered.
    static std::optional<bool> KeptNotificationAnswer(const QString& storage, const QUrl& origin);
    static void KeepNotificationAnswer(const QString& storage, const QUrl& origin, bool allowed);

private:
    void OnFeatureRequested(const QUrl& origin, QWebEnginePage::Feature feature);
    void Answer(const QUrl& origin, QWebEnginePage::Feature feature, bool allowed);

    QWebEnginePage* page_;
    QList<QUrl> asking_;  // origins whose question is open
};

}  // namespace velmora
