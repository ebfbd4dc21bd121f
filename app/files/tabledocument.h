#pragma once

// TableDocument: a table the program keeps in a file of its own (dat.fdf, contacts.fdf,
// texts.fdf), and the rules that keep that file safe. It owns the file's path, whether the file
// was read at start and why not, what the file looked like when it was read or last saved, and
// whether the table changed since; the table itself, and how it reads and writes its file,
// belong to the class derived from it (GridDocument for a grid shown as it is, ContactsDocument,
// TextsDocument).
//
// The rules, the same for every such table:
//   - A file that is there but could not be read whole (no permission, a read error, a
//     folder, FIFO or device in its place, rows the table does not take) is never replaced
//     without the user's agreement: unchanged, the table is not written over it; changed, the
//     user is asked first.
//   - A file that changed on disk since the program read or last saved it (its size,
//     modification time, device or inode differ; it was created or removed) is not replaced
//     by a table unchanged since then: the other program's edit stands. When the table
//     changed too, the user is asked first (default: keep the file). A file as it was read is
//     written.
//   - A save is atomic (grid/atomicfile.h): the file holds the old table or the new one,
//     never a part. A failed save leaves the old file and, when the table changed, asks
//     whether to retry; when it did not, nothing is lost and nothing is asked.
//   - The boxes are those of app/files/tablefile.h, naming the table by its TableNames.
//
//   OperatorTable table(path);               // a GridDocument shaped for dat.fdf
//   table.Load();                            // kRead, kMissing or kUnread
//   table.Model().AddRow("Имя|http://x/", '|');
//   table.Changed();                         // -> true
//   table.Save(window, SaveOccasion::kClose);  // kSaved, or why not
//
// A program that keeps several tables gives each its own document and saves each of them
// where it saves one: at the close (also on a terminating signal, which closes the window)
// and when the session ends; the personal tables also shortly after each change
// (app/files/autosave.h).

#include <QString>

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "app/files/tablefile.h"
#include "platform/boxes/messagebox.h"

class QWidget;

namespace velmora {

// When a save happens, and so which questions it may ask.
enum class SaveOccasion {
    // The window closes: every question of the rules above may be asked.
    kClose,
    // The user asked for the save with the window left open (a button that rewrites the file
    // at once): the same questions as at the close.
    kOnRequest,
    // The desktop session is about to end and the window stays open: a file the rules protect
    // (unread at start, or changed on disk) is left as it is for the question at the close, so
    // the session's save never replaces it; a failed save is reported and may be retried as at
    // the close.
    kSessionEnd,
    // The table changed a moment ago and the window stays open: the session's rules, and no
    // box at all, not even for a failed save (it is tried again at the next change, and the
    // close reports it), since the user did not ask for it.
    kAutosave,
};

enum class LoadResult {
    kRead,     // the file was read whole
    kMissing,  // there is no file: the table keeps its initial shape
    kUnread,   // something is there that could not be read whole (UnreadNotice says what)
};

enum class SaveResult {
    kSaved,              // the file holds the table
    kLeftUnread,         // the file unread at start stays as it is (unchanged table, or no consent)
    kLeftChangedOnDisk,  // the file changed elsewhere stays as it is (the same reasons)
    kFailed,             // the write failed and the old file stays (no retry asked, or given up)
};

// What reading a regular file into a table gave.
struct TableRead {
    // Why the file could not be read (ENOENT: it went between the look and the read).
    std::error_code error;
    // The file was read, but not all of it was taken (rows the table refuses): why, in Russian,
    // as the boxes name a cause ("строка 3 не принята: …"). A later save would lose those rows,
    // so the file counts as unread.
    QString incomplete;
};

class TableDocument {
public:
    // path: the table's file; names: how the boxes name the table.
    TableDocument(std::filesystem::path path, TableNames names);
    TableDocument(const TableDocument&) = delete;
    TableDocument& operator=(const TableDocument&) = delete;
    virtual ~TableDocument();

    const std::filesystem::path& Path() const { return path_; }
    // The path as the user reads it in a box.
    QString PathText() const;

    // Reads the file when it is a regular file (anything else is not even opened, so a FIFO
    // never blocks); a missing file leaves the table as it is, or, given a seed that is a
    // regular file, fills it from the seed as it stands (kMissing all the same: the table is
    // unchanged, and the seed is never written). Call once, at start.
    LoadResult Load(const std::filesystem::path& seed = {});
    // The file is there but was not read whole, until the table is saved over it.
    bool Unread() const { return unread_; }
    // Why, in Russian ("нет прав на чтение"), while Unread().
    const QString& ReadFailureCause() const { return read_failure_cause_; }
    // The notice that says so, for the window to show once it is on screen.
    MessageBoxSpec UnreadNotice() const;

    // The table changed since it was read or last saved.
    bool Changed() const { return TableRevision() != saved_revision_; }
    // Counts the table's changes (equal counts: an unchanged table).
    uint64_t Revision() const { return TableRevision(); }

    // Saves the table under the rules above; boxes go to parent.
    SaveResult Save(QWidget* parent, SaveOccasion occasion);
    // A save is under way (one of its boxes is open).
    bool Saving() const { return saving_; }
    // The same, only when the table changed since it was read or saved: for a table that
    // writes its file itself as it changes (the journal, the queue), whose close has nothing to
    // add unless a write of its own did not happen.
    SaveResult SaveIfChanged(QWidget* parent, SaveOccasion occasion) {
        return Changed() ? Save(parent, occasion) : SaveResult::kSaved;
    }

protected:
    // The table's own part, which the rules above call: read the regular file path into the
    // table (replacing what it held), write the whole table to path atomically (leaving the
    // old file as it was on failure, error saying why), and count the table's changes (equal
    // counts: an unchanged table).
    virtual TableRead ReadTable(const std::filesystem::path& path) = 0;
    virtual bool WriteTable(const std::filesystem::path& path, std::error_code& error) = 0;
    virtual uint64_t TableRevision() const = 0;

    // For a table that adds to its file itself (a durable append, which keeps every byte of
    // it): whether the file is as the program last read or wrote it, and, after an addition
    // made to such a file, that the file as it is now is the program's. A file changed
    // elsewhere stays changed, so that the rules above still protect it at the next save.
    bool FileAsLastSeen() const;
    void AdoptAppendedFile();

private:
    SaveResult SaveUnderRules(QWidget* parent, SaveOccasion occasion);
    // Writes the file; on success the table is saved and no longer unread. An unread file
    // only with replaceUnreadAgreed (asserted).
    bool Write(std::error_code& error, bool replaceUnreadAgreed);

    std::filesystem::path path_;
    TableNames names_;
    bool unread_ = false;
    QString read_failure_cause_;   // why the file could not be read, while unread_
    FileStamp disk_stamp_;         // the file as the program last read or wrote it
    uint64_t saved_revision_ = 0;  // the table's revision after the load or the last save
    bool saving_ = false;          // a save is under way (its box runs an event loop)
};

}  // namespace velmora
