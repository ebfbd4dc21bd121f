#include "platform/web/fields/pagefields.h"

#include <QDebug>
#include <QFile>

#include "platform/web/pagescript.h"

namespace velmora {

QString PageFieldsScriptPath() { return PageScriptPath(QStringLiteral("pagefields.js")); }

bool InstallPageFields(QWebEngineProfile* profile) {
    const QString fields = ReadPageScript(QStringLiteral("pagefields.js"), "Page fields");
    if (fields.isEmpty()) return false;
    // Qt's own client of the web channel, compiled into the QtWebChannel library; one script
    // with ours, so that it is there first in every frame.
    QFile channel(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!channel.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "qwebchannel.js not available:" << channel.errorString();
        return false;
    }
    return InstallPageScript(profile, QStringLiteral("velmora-pagefields"),
                             QString::fromUtf8(channel.readAll()) + u'\n' + fields);
}

}  // namespace velmora
