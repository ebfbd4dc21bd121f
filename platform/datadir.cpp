#include "platform/datadir.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace velmora {

namespace {

QString& Override() {
    static QString path;
    return path;
}

// The web engine's environment is prepared before the QApplication exists, when
// applicationDirPath() has nothing to go by yet; the kernel knows the executable all along.
QString ExecutableDir() {
    if (QCoreApplication::instance() != nullptr) return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

}  // namespace

QString DataDir() {
    if (!Override().isEmpty()) return Override();
    return ExecutableDir();
}

void SetDataDirOverride(const QString& path) { Override() = path; }

}  // namespace velmora
