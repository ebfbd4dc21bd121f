#include "app/files/tabledocument.h"

#include <QFile>
#include <QMessageBox>

#include <utility>

#include "common/invariant.h"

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
    ReadOutcome outcome = OutcomeOfRead(probe, read);
    unread_ = outcome.result == LoadResult::kUnread;
    read_failure_cause_ = std::move(outcome.cause);
    saved_revision_ = TableRevision();
    return outcome.result;
}

bool TableDocument::FileAsLastSeen() const {
    return !unread_ && StampTableFile(path_) == disk_stamp_;
}

void TableDocument::AdoptAppendedFile() {
    VELMORA_INVARIANT(!unread_, "an appended file is one the program read");
    disk_stamp_ = StampTableFile(path_);
}

MessageBoxSpec TableDocument::UnreadNotice() const {
    return UnreadTableNotice(names_, PathText(), read_failure_cause_);
}

bool TableDocument::Write(std::error_code& error, bool replaceUnreadAgreed) {
    // The rule this class exists for: an unread file is replaced only with the user's consent.
    VELMORA_INVARIANT(!unread_ || replaceUnreadAgreed,
                      "an unread file is replaced only with consent");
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
    const bool replaceUnread = unread_;
    const FileState state = unread_                                ? FileState::kUnread
                            : StampTableFile(path_) != disk_stamp_ ? FileState::kChangedOutside
                                                                   : FileState::kAsRead;
    const SaveResult left =
        state == FileState::kUnread ? SaveResult::kLeftUnread : SaveResult::kLeftChangedOnDisk;
    switch (DecideSave(state, occasion, Changed())) {
        case SaveDecision::kWrite:
            break;
        case SaveDecision::kLeave:
            return left;
        case SaveDecision::kAskReplaceUnread:
            // The one way to replace an unread file: the user agreed.
            if (AskMessageBox(
                    parent, ReplaceUnreadTableQuestion(names_, PathText(), read_failure_cause_)) !=
                QMessageBox::Yes) {
                return left;
            }
            break;
        case SaveDecision::kAskReplaceChanged:
            if (AskMessageBox(parent, ReplaceChangedTableQuestion(names_, PathText())) !=
                QMessageBox::Yes) {
                return left;
            }
            break;
    }
    std::error_code error;
    while (!Write(error, replaceUnread)) {
        if (!AskRetryAfterFailure(occasion, Changed()) ||
            AskMessageBox(parent, SaveFailureBox(names_, PathText(), error)) !=
                QMessageBox::Retry) {
            return SaveResult::kFailed;
        }
    }
    return SaveResult::kSaved;
}

}  // namespace velmora
