#include "platform/system/singleinstance.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

namespace velmora {

namespace {

constexpr qint64 kGarbledLockAgeS = 5;

}  // namespace

SingleInstance::SingleInstance(const QString& name, const QString& directory) {
    QString dir = directory;
    if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    QDir().mkpath(dir);
    path_ = QDir(dir).filePath(name + QStringLiteral(".lock"));
    lock_ = std::make_unique<QLockFile>(path_);
    // QLockFile would otherwise call any lock older than 30 s stale, even one whose owner is
    // still running; only a dead owner makes a lock stale here.
    lock_->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::TryLock() {
    if (lock_->isLocked()) return true;
    if (lock_->tryLock(0)) return true;
    // A lock file that names no owner (left empty or garbled by a crash) would never count as
    // stale; once it is old enough not to be a lock another process is still writing, it goes.
    qint64 pid = 0;
    QString host;
    QString app;
    if (lock_->error() == QLockFile::LockFailedError && !lock_->getLockInfo(&pid, &host, &app)) {
        const QDateTime modified = QFileInfo(path_).lastModified();
        if (modified.isValid() &&
            modified.secsTo(QDateTime::currentDateTime()) >= kGarbledLockAgeS) {
            lock_->removeStaleLockFile();
            return lock_->tryLock(0);
        }
    }
    return false;
}

bool SingleInstance::Locked() const { return lock_->isLocked(); }

}  // namespace velmora
