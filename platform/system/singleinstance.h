#pragma once

#include <memory>

#include <QString>

class QLockFile;

namespace velmora {

// Keeps a second copy of the program from running beside the first: a lock file held for
// the life of the object. A lock left behind by a run that crashed (its process is gone) is
// taken over; a lock held by a live process is never broken, however old it is.
class SingleInstance {
public:
    // The lock file is directory/name.lock; an empty directory means
    // QStandardPaths::AppDataLocation (created when missing).
    explicit SingleInstance(const QString& name = QStringLiteral("velmora"),
                            const QString& directory = QString());
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;
    // Releases the lock if this object holds it.
    ~SingleInstance();

    // True when this object holds the lock afterwards (also when it held it already); false
    // when another live process, or another SingleInstance in this one, holds it. Never waits.
    bool TryLock();
    bool Locked() const;

    QString LockFilePath() const { return path_; }

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace velmora
