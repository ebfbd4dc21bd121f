#pragma once

#include <memory>
#include <system_error>

#include <QString>

#include "platform/boxes/messagebox.h"

class QLockFile;

namespace velmora {

// Keeps a second copy of the program from running beside the first: a lock file held for
// the life of the object. A lock left behind by a run that crashed (its process is gone) is
// taken over; a lock held by a live process is never broken, however old it is.
//
// A lock that cannot be made at all (the folder is read-only, full, or missing and cannot be
// created) is told apart from one another copy holds, so that the program can say what is
// wrong instead of claiming that it already runs:
//
//   TryLock() true                              -> this copy holds the lock
//   TryLock() false, HeldElsewhere() true       -> another copy runs: "Velmora уже запущена."
//   TryLock() false, HeldElsewhere() false      -> no lock possible: Failure() says why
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
    // when another live process, or another SingleInstance in this one, holds it, or when the
    // lock file cannot be made. Never waits.
    bool TryLock();
    bool Locked() const;

    // After a failed TryLock: whether another process (or object) holds the lock. False when
    // the lock could not be made at all.
    bool HeldElsewhere() const { return held_elsewhere_; }
    // After a failed TryLock that was not HeldElsewhere: why the lock could not be made (the
    // folder's or the file's error).
    std::error_code Failure() const { return failure_; }

    QString LockFilePath() const { return path_; }
    QString Directory() const { return directory_; }

    // The Russian words for failure, as the notice names it ("нет прав на запись в папку").
    static QString FailureCause(std::error_code failure);
    // The notice the program shows when it starts without the lock: it names folder and the
    // cause, and says that a second copy will not be noticed.
    static MessageBoxSpec UnavailableNotice(const QString& folder, std::error_code failure);

private:
    // Why no lock file can be made in the folder, learnt by making a file of our own there.
    std::error_code ProbeFolder() const;

    QString directory_;
    QString path_;
    std::unique_ptr<QLockFile> lock_;
    std::error_code folder_error_;  // the folder could not be created
    bool held_elsewhere_ = false;
    std::error_code failure_;
};

}  // namespace velmora
