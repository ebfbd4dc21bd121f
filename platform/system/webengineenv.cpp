#include "platform/system/webengineenv.h"

#include <unistd.h>

#include <algorithm>

#include <QByteArray>
#include <QByteArrayList>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "platform/system/datadir.h"

namespace velmora {

namespace {

void AddChromiumSwitches(const QByteArrayList& switches) {
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").simplified();
    const QByteArrayList present = flags.split(' ');
    for (const QByteArray& s : switches) {
        // A switch counts as given by its name: a user's --lang=en stands against our --lang=ru.
        const qsizetype eq = s.indexOf('=');
        const QByteArray name = eq < 0 ? s : s.left(eq);
        const auto given = [&name](const QByteArray& p) {
            return p == name || p.startsWith(name + '=');
        };
        if (std::any_of(present.begin(), present.end(), given)) continue;
        if (!flags.isEmpty()) flags += ' ';
        flags += s;
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

void UseOwnDictionaries() {
    const QString dir = DictionariesDir();
    if (QDir(dir).entryList({QStringLiteral("*.bdic")}, QDir::Files).isEmpty()) return;
    qputenv("QTWEBENGINE_DICTIONARIES_PATH", QFile::encodeName(dir));
}

}  // namespace

void PrepareWebEngineEnvironment() {
    if (QCoreApplication::instance() == nullptr) {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    }

    QByteArrayList switches = {
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-domain-reliability",
        "--lang=ru",
    };
    if (::geteuid() == 0) {
        if (!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        }
        // The in-process GPU thread cannot create its command buffer on a software GL under
        // Xvfb; Chromium's own software compositing renders the same pages without it.
        switches.append("--disable-gpu");
    }
    AddChromiumSwitches(switches);
    UseOwnDictionaries();
}

QString DictionariesDir() { return DataDir() + QStringLiteral("/qtwebengine_dictionaries"); }

}  // namespace velmora
