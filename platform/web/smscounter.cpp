#include "platform/web/smscounter.h"

#include <QDebug>
#include <QFile>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "platform/system/datadir.h"

namespace velmora {

QString SmsCounterScriptPath() { return DataDir() + QStringLiteral("/js/smscounter.js"); }

bool InstallSmsCounter(QWebEngineProfile* profile) {
    QFile file(SmsCounterScriptPath());
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "SMS counter not available:" << file.fileName()
                             << file.errorString();
        return false;
    }
    QWebEngineScript script;
    script.setName(QStringLiteral("velmora-smscounter"));
    script.setSourceCode(QString::fromUtf8(file.readAll()));
    // Before the page's own scripts, so that its listeners come first.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // The isolated world: the page can neither see nor replace what the script uses.
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    // Operators' forms often sit in frames.
    script.setRunsOnSubFrames(true);
    profile->scripts()->insert(script);
    return true;
}

}  // namespace velmora
