/*
 * Turns the state of a table file on disk into load results, save decisions and the Russian
 * phrases for the boxes. A load first looks at the path, then reads it, and OutcomeOfRead joins
 * the two, with its cause taken from ReadFailureCause or from the refused rows that TableReadOf
 * gathered. A save compares stamps to learn the file's state, passes that state to DecideSave, and
 * after a failed write consults AskRetryAfterFailure and the failure texts. The functions keep no
 * state between calls, so a probe or stamp describes the file just at the moment it was taken.
 */
#include "app/files/filerules.h"

#include <sys/stat.h>

#include <cerrno>

namespace velmora {

namespace {

// The fallback for errors without a phrase of their own: the number identifies the error whatever
// language the system's message is in. The message goes in last, so a percent sign inside it
// cannot be taken for a placeholder.
QString OtherError(std::error_code error) {
    return QStringLiteral("системная ошибка %1 (%2)")
        .arg(error.value())
        .arg(QString::fromLocal8Bit(error.message()));
}

bool Is(std::error_code error, std::errc value) { return error == std::make_error_code(value); }

}  // namespace

TableFileProbe ProbeTableFile(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    TableFileProbe probe;
    switch (status.type()) {
        case fs::file_type::not_found:
            // The error stays empty here: an absent file is no failure, and a caller that passes
            // probe.error on as the read's error must not see one.
            probe.kind = TableFileProbe::kMissing;
            return probe;
        case fs::file_type::regular:
            probe.kind = TableFileProbe::kRegular;
            return probe;
        case fs::file_type::directory:
            probe.kind = TableFileProbe::kDirectory;
            probe.error = std::make_error_code(std::errc::is_a_directory);
            return probe;
        case fs::file_type::fifo:
            probe.kind = TableFileProbe::kFifo;
            break;
        case fs::file_type::character:
        case fs::file_type::block:
            probe.kind = TableFileProbe::kDevice;
            break;
        case fs::file_type::socket:
            probe.kind = TableFileProbe::kSocket;
            break;
        case fs::file_type::none:
            // status() failed: a folder on the way that cannot be searched, a symlink loop...
            if (error.value() == ENOENT || error.value() == ENOTDIR) {
                // ENOTDIR means that a parent in the path is itself a file, so no table can be
                // there: the same as no file at all.
                probe.kind = TableFileProbe::kMissing;
                return probe;
            }
            // Whether a file is there cannot be told, and Exists() is true for this kind, so
            // OutcomeOfRead gives kUnread and the file is protected instead of being taken for
            // absent.
            probe.kind = TableFileProbe::kUnknown;
            probe.error = error;
            return probe;
        default:
            probe.kind = TableFileProbe::kOther;
            break;
    }
    // The look itself succeeded for the kinds that break out of the switch, so the error is set by
    // hand. With an empty one, OutcomeOfRead would report a FIFO as kRead.
    probe.error = std::make_error_code(std::errc::not_supported);
    return probe;
}

FileStamp StampTableFile(const std::filesystem::path& path) {
    struct stat st {};
    FileStamp stamp;
    if (::stat(path.c_str(), &st) != 0) {
        // Both codes mean that there is no file, and stamps compare by all their fields. A path
        // missing at the load and still missing at the save gives equal stamps even if the code
        // went from ENOENT to ENOTDIR in between.
        stamp.error = errno == ENOTDIR ? ENOENT : errno;
        return stamp;
    }
    stamp.device = static_cast<uint64_t>(st.st_dev);
    stamp.inode = static_cast<uint64_t>(st.st_ino);
    stamp.size = static_cast<int64_t>(st.st_size);
    stamp.modifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
    return stamp;
}

// The kind is looked at first, because for a folder, FIFO, device or socket it says more than an
// error code does.
QString ReadFailureCause(const TableFileProbe& probe, std::error_code error) {
    switch (probe.kind) {
        case TableFileProbe::kDirectory:
            return QStringLiteral("это папка, а не файл");
        case TableFileProbe::kFifo:
            return QStringLiteral("это именованный канал (FIFO), а не обычный файл");
        case TableFileProbe::kDevice:
            return QStringLiteral("это устройство, а не обычный файл");
        case TableFileProbe::kSocket:
            return QStringLiteral("это сокет, а не обычный файл");
        case TableFileProbe::kOther:
            return QStringLiteral("это не обычный файл");
        default:
            break;
    }
    // The reader's own error wins; the probe's fills in when the reader gave none, as for a path
    // that could not be examined.
    if (!error) error = probe.error;
    if (Is(error, std::errc::permission_denied) || Is(error, std::errc::operation_not_permitted))
        return QStringLiteral("нет прав на чтение");
    if (Is(error, std::errc::too_many_symbolic_link_levels))
        return QStringLiteral("символические ссылки на него замкнуты в круг");
    if (Is(error, std::errc::is_a_directory)) return QStringLiteral("это папка, а не файл");
    if (Is(error, std::errc::not_supported)) return QStringLiteral("это не обычный файл");
    if (Is(error, std::errc::not_enough_memory))
        return QStringLiteral("не хватило памяти, файл прочитан не полностью");
    if (Is(error, std::errc::io_error))
        return QStringLiteral("ошибка ввода-вывода, файл прочитан не полностью");
    return OtherError(error);
}

QString RefusedRowsCause(const QStringList& reasons) {
    if (reasons.isEmpty()) return {};
    // The reasons end with a point of their own; the box's sentence adds one.
    QString first = reasons.front();
    while (first.endsWith(u'.')) first.chop(1);
    if (reasons.size() == 1) return QStringLiteral("одна строка не принята (%1)").arg(first);
    // The number is the total with the first row included: three reasons give 3, not 2.
    return QStringLiteral("не приняты строки: %1 (первая — %2)").arg(reasons.size()).arg(first);
}

QString SaveFailureCause(std::error_code error) {
    if (Is(error, std::errc::permission_denied) || Is(error, std::errc::operation_not_permitted))
        return QStringLiteral("нет прав на запись");
    // A used-up disk quota (EDQUOT) has no std::errc name, so its raw value is compared.
    if (Is(error, std::errc::no_space_on_device) || error.value() == EDQUOT)
        return QStringLiteral("на диске нет свободного места");
    if (Is(error, std::errc::file_too_large)) return QStringLiteral("файл слишком велик");
    if (Is(error, std::errc::read_only_file_system))
        return QStringLiteral("файловая система доступна только для чтения");
    if (Is(error, std::errc::too_many_symbolic_link_levels))
        return QStringLiteral("символические ссылки на него замкнуты в круг");
    if (Is(error, std::errc::is_a_directory)) return QStringLiteral("на месте файла папка");
    if (Is(error, std::errc::not_supported))
        return QStringLiteral("на месте файла не обычный файл, а канал, устройство или сокет");
    if (Is(error, std::errc::no_such_file_or_directory))
        return QStringLiteral("папка файла не найдена");
    if (Is(error, std::errc::not_enough_memory)) return QStringLiteral("не хватило памяти");
    if (Is(error, std::errc::io_error)) return QStringLiteral("ошибка ввода-вывода");
    // A write can fail without setting a code; the fallback below would then name a system error
    // 0.
    if (!error) return QStringLiteral("причина неизвестна");
    return OtherError(error);
}

// The result is appended straight to a sentence, so an error without advice gives an empty string
// and not a lone blank.
QString SaveFailureRemedy(std::error_code error) {
    if (Is(error, std::errc::permission_denied) || Is(error, std::errc::operation_not_permitted))
        return QStringLiteral(" (например, разрешив запись в файл и его папку)");
    if (Is(error, std::errc::no_space_on_device) || error.value() == EDQUOT)
        return QStringLiteral(" (например, освободив место на диске)");
    if (Is(error, std::errc::file_too_large))
        return QStringLiteral(" (например, сняв ограничение на размер файлов)");
    if (Is(error, std::errc::read_only_file_system))
        return QStringLiteral(" (например, подключив диск для записи)");
    return {};
}

ReadOutcome OutcomeOfRead(const TableFileProbe& probe, const TableRead& read) {
    const std::error_code& error = read.error;
    // ENOENT is not a failure: a file deleted between the look and the read passes both checks
    // below and ends as kMissing, although the probe still says that it exists.
    const bool failed = error && error != std::errc::no_such_file_or_directory;
    if (probe.Exists() && failed) return {LoadResult::kUnread, ReadFailureCause(probe, error)};
    // Rows a later save would drop: the file counts as unread.
    if (probe.Exists() && !read.incomplete.isEmpty()) return {LoadResult::kUnread, read.incomplete};
    return {probe.Exists() && !error ? LoadResult::kRead : LoadResult::kMissing, QString()};
}

SaveDecision DecideSave(FileState state, SaveOccasion occasion, bool changed) {
    // Neither the occasion nor changed matters here: an unchanged table is written too, when the
    // file is as last seen.
    if (state == FileState::kAsRead) return SaveDecision::kWrite;
    // A protected file is replaced only by a changed table, and only with the user's word.
    if (!changed || !MayAsk(occasion)) return SaveDecision::kLeave;
    // Just the two protected states get this far. For example, kChangedOutside with kOnRequest and
    // a changed table gives kAskReplaceChanged; the same call with an unchanged table has already
    // returned kLeave.
    return state == FileState::kUnread ? SaveDecision::kAskReplaceUnread
                                       : SaveDecision::kAskReplaceChanged;
}

// Looser than MayAsk: at the session's end a protected file raises no question, but a failed write
// of a changed table does.
bool AskRetryAfterFailure(SaveOccasion occasion, bool changed) {
    // Unchanged since it was read or last saved: giving up loses nothing.
    return changed && occasion != SaveOccasion::kAutosave;
}

TableRead TableReadOf(const TableLoad& load) {
    TableRead read;
    // Without a completed read the dropped rows say nothing about the file, so the error alone is
    // passed on.
    if (load.file.status != TableFileRead::kRead) {
        read.error = load.file.error;
        return read;
    }
    QStringList reasons;
    for (const TableLoad::Dropped& dropped : load.dropped) {
        reasons << QString::fromStdU16String(dropped.why);
    }
    // With no dropped rows this is an empty string, which OutcomeOfRead takes as a file read
    // whole; a single dropped row is enough to make the file unread.
    read.incomplete = RefusedRowsCause(reasons);
    return read;
}

}  // namespace velmora
