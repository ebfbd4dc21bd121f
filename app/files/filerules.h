#pragma once

// The rules that keep a table file safe (dat.fdf, contacts.fdf, texts.fdf), written once here and
// applied by TableDocument (app/files/tabledocument.h), which maps each decision to a box of
// app/files/tablefile.h. Nothing here shows a box or needs a window:
//
//   - A file that is there but could not be read whole (no permission, a read error, a
//     folder, FIFO or device in its place, rows the table does not take) is never replaced
//     without the user's agreement: unchanged, the table is not written over it; changed, the
//     user is asked first.
//   - A file that changed on disk since the program read or last saved it (its size,
//     modification time, device or inode differ; it was created or removed) is not replaced
//     by a table unchanged since then: the other program's edit stands. When the table
//     changed too, the user is asked first (default: keep the file). A file as it was read is
//     written.
//   - Only the close (also on a terminating signal, which closes the window) and a save the
//     user asked for ask those questions. The session's end and an autosave ask nothing: a
//     file the rules protect is left as it is, for the question at the close.
//   - A save is atomic (grid/atomicfile.h): the file holds the old table or the new one,
//     never a part. A failed save leaves the old file and, when the table changed, asks
//     whether to retry (an autosave does not ask: the close saves again); when it did not,
//     nothing is lost and nothing is asked.
//
//   DecideSave(FileState::kUnread, SaveOccasion::kClose, /*changed=*/true)
//       -> SaveDecision::kAskReplaceUnread
//   DecideSave(FileState::kChangedOutside, SaveOccasion::kSessionEnd, true)
//       -> SaveDecision::kLeave
//
// Also here: how a file is found (probe, stamp), what a read gave, and the Russian words for
// why a file could not be read or written:
//
//   ProbeTableFile("dat.fdf" that is a folder)    -> {exists, not regular, is_a_directory}
//   ReadFailureCause(probe of a 0000 file)        -> "нет прав на чтение"
//   SaveFailureCause(errc::no_space_on_device)    -> "на диске нет свободного места"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "contacts/privatefile.h"

namespace velmora {

struct TableFileProbe {
    enum Kind { kMissing, kRegular, kDirectory, kFifo, kDevice, kSocket, kOther, kUnknown };
    Kind kind = kMissing;
    // Why the kind could not be learnt (kUnknown: no access to the folder, a symlink loop...).
    std::error_code error;

    // Something is there (or may be) that is not simply absent.
    bool Exists() const { return kind != kMissing; }
};

// Looks at path without opening it (so a FIFO never blocks), following symlinks. A dangling
// symlink and a missing file are kMissing.
TableFileProbe ProbeTableFile(const std::filesystem::path& path);

// What a table file looked like on disk: its identity (device and inode), size and
// modification time, following symbolic links as the load and the save do; or why it could not
// be looked at (ENOENT, ENOTDIR: there is none). Stamps that differ mean that the file was
// written, replaced, created or removed in between:
//
//   FileStamp read = StampTableFile(path);   // before the load
//   ... another program saves path ...
//   StampTableFile(path) == read              // -> false
struct FileStamp {
    int error = 0;  // errno of the failed look, 0 when the fields below hold
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp StampTableFile(const std::filesystem::path& path);

// What reading a regular file into a table gave.
struct TableRead {
    // Why the file could not be read (ENOENT: it went between the look and the read).
    std::error_code error;
    // The file was read, but not all of it was taken (rows the table refuses): why, in Russian,
    // as the boxes name a cause ("строка 3 не принята: …"). A later save would lose those rows,
    // so the file counts as unread.
    QString incomplete;
};

// What a load of one of the personal tables found (contacts/privatefile.h), as a TableRead.
TableRead TableReadOf(const TableLoad& load);

// What the load at start made of the file.
enum class LoadResult {
    kRead,     // the file was read whole
    kMissing,  // there is no file: the table keeps its initial shape
    kUnread,   // something is there that could not be read whole (the cause says what)
};

// The one outcome of a load: the result and, while kUnread, why in Russian (the read's failure,
// or the rows the table refused).
struct ReadOutcome {
    LoadResult result = LoadResult::kMissing;
    QString cause;
};

// The outcome of a load that found probe and got read from the table's reader (only a regular
// file is opened; for anything else read is {probe.error}). A file that went between the look
// and the read (ENOENT) is missing, not unread.
//   {kRegular}, {}                    -> kRead
//   {kDirectory, EISDIR}, {EISDIR}    -> kUnread, "это папка, а не файл"
//   {kRegular}, {{}, "одна строка…"}  -> kUnread, "одна строка…"
ReadOutcome OutcomeOfRead(const TableFileProbe& probe, const TableRead& read);

// When a save happens, and so which questions it may ask.
enum class SaveOccasion {
    // The window closes: every question of the rules above may be asked.
    kClose,
    // A terminating signal closes the window: as the close.
    kSignal,
    // The user asked for the save with the window left open (a button that rewrites the file
    // at once): the same questions as at the close.
    kOnRequest,
    // The desktop session is about to end and the window stays open.
    kSessionEnd,
    // A save made within a second of a change while the window stays open: as the session's
    // end, and a failed one is not reported either.
    kAutosave,
};

// The file as the save finds it.
enum class FileState {
    kAsRead,          // as the program read or last saved it (or still missing)
    kUnread,          // there at start but not read whole, and not saved over since
    kChangedOutside,  // changed on disk since it was read or last saved
};

// What the save does.
enum class SaveDecision {
    kWrite,              // write the table
    kAskReplaceUnread,   // ask whether to replace the unread file; write only on Yes
    kAskReplaceChanged,  // ask whether to replace the file changed outside; write only on Yes
    kLeave,              // leave the file as it is
};

// The rules above for one save; changed: the table changed since it was read or last saved.
SaveDecision DecideSave(FileState state, SaveOccasion occasion, bool changed);

// After a failed write: whether to ask the user to retry (else the save gives up).
bool AskRetryAfterFailure(SaveOccasion occasion, bool changed);

// The occasion may ask the user about a protected file.
constexpr bool MayAsk(SaveOccasion occasion) {
    return occasion != SaveOccasion::kSessionEnd && occasion != SaveOccasion::kAutosave;
}

enum class SaveResult {
    kSaved,              // the file holds the table
    kLeftUnread,         // the file unread at start stays as it is (unchanged table, or no consent)
    kLeftChangedOnDisk,  // the file changed elsewhere stays as it is (the same reasons)
    kFailed,             // the write failed and the old file stays (no retry asked, or given up)
};

// Why the file could not be read: from the probe's kind for anything but a regular file, else
// from the error (the probe's or the load's).
QString ReadFailureCause(const TableFileProbe& probe, std::error_code error);

// Why a file was read but not taken whole, for the rows a table refused (each reason as the
// table words it, "Строка 3: …"): the first reason, and how many more there are.
//   {"Строка 3: …"}           -> "одна строка не принята (Строка 3: …)"
//   {"Строка 3: …", "…", "…"} -> "не приняты строки: 3 (первая — Строка 3: …)"
QString RefusedRowsCause(const QStringList& reasons);

// Why a save failed, for the error SaveToFile reported.
QString SaveFailureCause(std::error_code error);
// What the user might do about it, as an example in brackets with a leading blank
// (" (например, освободив место на диске)"), or empty.
QString SaveFailureRemedy(std::error_code error);

}  // namespace velmora
