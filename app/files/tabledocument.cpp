#include "app/files/tabledocument.h"

#include <QFile>
#include <QMessageBox>

#include <cassert>
#include <utility>

namespace velmora {

TableDocument::TableDocument(std::filesystem::path path, TableNames names)
    : path_(std::move(path)), names_(std::move(names)) {}

TableDocument::~TableDocument() = default;

QString TableDocument::PathText() const {
    return QFile::decodeName(QByteArray::fromStdString(path_.native()));
}

LoadResult TableDocument::Load(const std::filesystem::path& seed) {
    // Taken before the read: a change made while the file is read counts as a change on disk,
    // so it is never overwritten by what was read before it.
    disk_stamp_ = StampTableFile(path_);
    // Only a regular file is opened: a FIFO, a device or a folder in its place is reported
    // without being read, and the table stays as it is, as for a missing file.
    const TableFileProbe probe = ProbeTableFile(path_);
    TableRead read{probe.error, {}};
    if (probe.kind == TableFileProbe::kRegular) {
        read = ReadTable(path_);
    } else if (!probe.Exists() && !seed.empty() &&
               ProbeTableFile(seed).kind == TableFileProbe::kRegular) {
        // What the seed could not give leaves nothing to protect: the table's file is missing.
        static_cast<void>(ReadTable(seed));
    }
    const std::error_code& error = read.error;
    const bool failed = error && error != std::errc::no_such_file_or_directory;
    unread_ = probe.Exists() && (failed || !read.incomplete.isEmpty());
    if (!unread_) {
        read_failure_cause_.clear();
    } else if (failed) {
        read_failure_cause_ = velmora::ReadFailureCause(probe, error);
    } else {
        read_failure_cause_ = read.incomplete;
    }
    saved_revision_ = TableRevision();
    if (unread_) return LoadResult::kUnread;
    return probe.Exists() && !error ? LoadResult::kRead : LoadResult::kMissing;
}

bool TableDocument::FileAsLastSeen() const {
    return !unread_ && StampTableFile(path_) == disk_stamp_;
}

void TableDocument::AdoptAppendedFile() {
    assert(!unread_);
    disk_stamp_ = StampTableFile(path_);
}

MessageBoxSpec TableDocument::UnreadNotice() const {
    return UnreadTableNotice(names_, PathText(), read_failure_cause_);
}

bool TableDocument::Write(std::error_code& error, bool replaceUnreadAgreed) {
    // The rule this class exists for: an unread file is replaced only with the user's consent.
    assert(!unread_ || replaceUnreadAgreed);
    static_cast<void>(replaceUnreadAgreed);
    if (!WriteTable(path_, error)) return false;
    saved_revision_ = TableRevision();
    unread_ = false;
    read_failure_cause_.clear();
    disk_stamp_ = StampTableFile(path_);
    return true;
}

SaveResult TableDocument::Save(QWidget* parent, SaveOccasion occasion) {
    // A box of a save runs an event loop, in which an autosave may come: it waits for the save
    // under way, which writes what it would.
    if (saving_ && occasion == SaveOccasion::kAutosave) return SaveResult::kFailed;
    const bool wasSaving = std::exchange(saving_, true);
    const SaveResult result = SaveUnderRules(parent, occasion);
    saving_ = wasSaving;
    return result;
}

SaveResult TableDocument::SaveUnderRules(QWidget* parent, SaveOccasion occasion) {
    // The session's save and the autosave ask nothing that the close would ask: the file
    // they protect waits.
    const bool mayAsk = occasion == SaveOccasion::kClose || occasion == SaveOccasion::kOnRequest;
    const bool replaceUnread = unread_;
    if (unread_) {
        // The one way past this point: the user agreed to replace the file.
        if (!Changed() || !mayAsk ||
            AskMessageBox(parent,
                          ReplaceUnreadTableQuestion(names_, PathText(), read_failure_cause_)) !=
                QMessageBox::Yes) {
            return SaveResult::kLeftUnread;
        }
    } else if (StampTableFile(path_) != disk_stamp_) {
        if (!Changed() || !mayAsk ||
            AskMessageBox(parent, ReplaceChangedTableQuestion(names_, PathText())) !=
                QMessageBox::Yes) {
            return SaveResult::kLeftChangedOnDisk;
        }
    }
    std::error_code error;
    while (!Write(error, replaceUnread)) {
        // Unchanged since it was read or last saved: giving up loses nothing. An autosave
        // leaves the report to the close.
        if (!Changed() || occasion == SaveOccasion::kAutosave) return SaveResult::kFailed;
        if (AskMessageBox(parent, SaveFailureBox(names_, PathText(), error)) !=
            QMessageBox::Retry) {
            return SaveResult::kFailed;
        }
    }
    return SaveResult::kSaved;
}

}  // namespace velmora
