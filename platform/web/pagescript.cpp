#include "platform/web/pagescript.h"

#include <QDebug>
#include <QFile>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "platform/system/datadir.h"
#include "platform/web/webpage.h"

namespace velmora {

QString PageScriptPath(const QString& fileName) {
    return DataDir() + QStringLiteral("/js/") + fileName;
}

QString ReadPageScript(const QString& fileName, const char* what) {
    QFile file(PageScriptPath(fileName));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << what << "not available:" << file.fileName() << file.errorString();
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

bool InstallPageScript(QWebEngineProfile* profile, const QString& name, const QString& source) {
    if (source.isEmpty()) return false;
    // Each script's own copy: whichever runs first in a frame defines the helpers for all.
    const QString prelude = ReadPageScript(QStringLiteral("prelude.js"), "Page script prelude");
    if (prelude.isEmpty()) return false;
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(prelude + u'\n' + source);
    // Before the page's own scripts, so that its listeners come first.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // The isolated world: the page can neither see nor replace what the script uses.
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    // Operators' forms often sit in frames.
    script.setRunsOnSubFrames(true);
    profile->scripts()->insert(script);
    return true;
}

void RunInPage(QWebEnginePage* page, const QString& code, QObject* context,
               std::function<void(const QVariant&)> answer) {
    if (!answer) {
        page->runJavaScript(code, QWebEngineScript::ApplicationWorld);
        return;
    }
    const auto* web = qobject_cast<const WebPage*>(page);
    const bool guarded = web != nullptr;
    std::weak_ptr<const bool> life = guarded ? web->LifeToken() : std::weak_ptr<const bool>();
    QPointer<QObject> alive = context;
    page->runJavaScript(code, QWebEngineScript::ApplicationWorld,
                        [guarded, life = std::move(life), alive,
                         answer = std::move(answer)](const QVariant& result) {
                            if (alive.isNull() || (guarded && life.expired())) return;
                            answer(result);
                        });
}

}  // namespace velmora
