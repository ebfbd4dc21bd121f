#include "platform/system/singleinstance.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QSysInfo>

namespace velmora {

namespace {

constexpr qint64 kGarbledLockAgeS = 5;

bool Is(std::error_code error, std::errc value) { return error == std::make_error_code(value); }

// Whether the process pid of this machine is gone.
bool ProcessGone(qint64 pid) {
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

SingleInstance::SingleInstance(const QString& name, const QString& directory) {
    QString dir = directory;
    if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    directory_ = QDir::cleanPath(dir);
    std::filesystem::create_directories(
        std::filesystem::path(QFile::encodeName(directory_).toStdString()), folder_error_);
    path_ = QDir(directory_).filePath(name + QStringLiteral(".lock"));
    lock_ = std::make_unique<QLockFile>(path_);
    // QLockFile would otherwise call any lock older than 30 s stale, even one whose owner is
    // still running; only a dead owner makes a lock stale here.
    lock_->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::TryLock() {
    held_elsewhere_ = false;
    failure_.clear();
    if (lock_->isLocked()) return true;
    if (lock_->tryLock(0)) return true;
    const bool taken = lock_->error() == QLockFile::LockFailedError;
    if (taken) {
        qint64 pid = 0;
        QString host;
        QString app;
        if (!lock_->getLockInfo(&pid, &host, &app)) {
            // A lock file that names no owner (left empty or garbled by a crash) would never
            // count as stale; once it is old enough not to be a lock another process is still
            // writing, it goes.
            const QDateTime modified = QFileInfo(path_).lastModified();
            if (!modified.isValid() ||
                modified.secsTo(QDateTime::currentDateTime()) < kGarbledLockAgeS) {
                held_elsewhere_ = true;
                return false;
            }
            if (lock_->removeStaleLockFile() && lock_->tryLock(0)) return true;
        } else if (!(host.isEmpty() || host == QSysInfo::machineHostName()) || !ProcessGone(pid)) {
            held_elsewhere_ = true;
            return false;
        }
        // A dead owner's lock, which QLockFile takes over by itself unless it cannot remove it.
    }
    failure_ = ProbeFolder();
    if (!failure_) {
        // The folder takes files: the lock was taken over by another copy meanwhile, or
        // QLockFile failed for a reason a file of ours does not show.
        if (taken) {
            held_elsewhere_ = true;
            return false;
        }
        failure_ = lock_->error() == QLockFile::PermissionError
                       ? std::make_error_code(std::errc::permission_denied)
                       : std::make_error_code(std::errc::io_error);
    }
    return false;
}

bool SingleInstance::Locked() const { return lock_->isLocked(); }

std::error_code SingleInstance::ProbeFolder() const {
    if (folder_error_) return folder_error_;
    const QByteArray probe = QFile::encodeName(
        path_ + QStringLiteral(".probe-%1").arg(QCoreApplication::applicationPid()));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return std::error_code(errno, std::generic_category());
    // As much as a lock file holds: a full disk refuses the bytes, not the name.
    const QByteArray bytes = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                             QSysInfo::machineHostName().toUtf8() + '\n';
    std::error_code error;
    if (::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size()) {
        error = std::error_code(errno, std::generic_category());
    }
    ::close(fd);
    ::unlink(probe.constData());
    return error;
}

QString SingleInstance::FailureCause(std::error_code failure) {
    if (Is(failure, std::errc::permission_denied) ||
        Is(failure, std::errc::operation_not_permitted))
        return QStringLiteral("нет прав на запись в папку");
    if (Is(failure, std::errc::read_only_file_system))
        return QStringLiteral("файловая система доступна только для чтения");
    if (Is(failure, std::errc::no_space_on_device) || failure.value() == EDQUOT)
        return QStringLiteral("на диске нет свободного места");
    if (Is(failure, std::errc::file_too_large))
        return QStringLiteral("превышен допустимый размер файлов");
    if (Is(failure, std::errc::no_such_file_or_directory))
        return QStringLiteral("папки нет, и создать её не удалось");
    if (Is(failure, std::errc::not_a_directory) || Is(failure, std::errc::file_exists))
        return QStringLiteral("на месте папки или на пути к ней лежит файл");
    if (Is(failure, std::errc::io_error)) return QStringLiteral("ошибка ввода-вывода");
    return QStringLiteral("системная ошибка %1 (%2)")
        .arg(failure.value())
        .arg(QString::fromLocal8Bit(failure.message()));
}

MessageBoxSpec SingleInstance::UnavailableNotice(const QString& folder, std::error_code failure) {
    return NoticeBox(
        QMessageBox::Warning,
        QStringLiteral("Не удалось создать файл блокировки в папке «%1»: %2.")
            .arg(QDir::toNativeSeparators(folder), FailureCause(failure)),
        QStringLiteral("Программа работает, но не заметит, если её запустят ещё раз: две копии "
                       "будут сохранять таблицу операторов одна поверх другой."));
}

}  // namespace velmora
