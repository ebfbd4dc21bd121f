#pragma once

// TableDocument: a table the program keeps in a file of its own (dat.fdf, contacts.fdf,
// texts.fdf), and the rules that keep that file safe. It owns the file's path, whether the file
// was read at start and why not, what the file looked like when it was read or last saved, and
// whether the table changed since; the table itself, and how it reads and writes its file,
// belong to the class derived from it (GridDocument for a grid shown as it is, ContactsDocument,
// TextsDocument).
//
// The file follows the rules of every table file (app/files/filerules.h); Save() shows the
// box each decision calls for (app/files/tablefile.h).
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

#include "app/files/filerules.h"
#include "app/files/tablefile.h"
#include "platform/boxes/messagebox.h"

class QWidget;

namespace velmora {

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

    // Saves the table under the file rules; boxes go to parent.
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
    // The table's own part, which the file rules call: read the regular file path into the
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
