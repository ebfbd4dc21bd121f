/*
 * Reads the SMS counter's script from its file and installs it in a profile under a fixed name.
 */
#include "platform/web/smscounter.h"

#include "platform/web/pagescript.h"

namespace velmora {

QString SmsCounterScriptPath() { return PageScriptPath(QStringLiteral("smscounter.js")); }

bool InstallSmsCounter(QWebEngineProfile* profile) {
    return InstallPageScript(profile, QStringLiteral("velmora-smscounter"),
                             ReadPageScript(QStringLiteral("smscounter.js"), "SMS counter"));
}

}  // namespace velmora
