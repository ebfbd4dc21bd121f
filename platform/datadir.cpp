#include "platform/datadir.h"

#include <QCoreApplication>

namespace velmora {

namespace {

QString& Override() {
    static QString path;
    return path;
}

}  // namespace

QString DataDir() {
    if (!Override().isEmpty()) return Override();
    return QCoreApplication::applicationDirPath();
}

void SetDataDirOverride(const QString& path) { Override() = path; }

}  // namespace velmora
