#include "app/journal/journaldocument.h"

#include <utility>

#include "app/contactspage/contactsdocument.h"

namespace velmora {

TableNames JournalTableNames() { return {QStringLiteral("журнала"), QStringLiteral("журнал")}; }

JournalDocument::JournalDocument(std::filesystem::path path, QObject* parent)
    : QObject(parent), TableDocument(std::move(path), JournalTableNames()) {}

JournalDocument::~JournalDocument() = default;

QString JournalDocument::Record(const JournalEntry& entry) {
    if (!journal_.Keeping()) return {};
    if (Unread()) {
        return QStringLiteral("Журнал не записан: файл «%1» не прочитан (%2).")
            .arg(PathText(), ReadFailureCause());
    }
    const bool asSeen = FileAsLastSeen();
    std::error_code error;
    if (!journal_.Record(entry, Path(), &error)) {
        return QStringLiteral("Журнал не записан в файл «%1»: %2.")
            .arg(PathText(), SaveFailureCause(error));
    }
    if (asSeen) AdoptAppendedFile();
    emit journalChanged();
    return {};
}

SaveResult JournalDocument::Clear(QWidget* parent) {
    const uint64_t before = journal_.Revision();
    journal_.Clear();
    if (journal_.Revision() != before) emit journalChanged();
    return Save(parent, SaveOccasion::kOnRequest);
}

SaveResult JournalDocument::SetKeeping(bool on, QWidget* parent) {
    const uint64_t before = journal_.Revision();
    journal_.SetKeeping(on);
    if (journal_.Revision() != before) emit journalChanged();
    return Save(parent, SaveOccasion::kOnRequest);
}

TableRead JournalDocument::ReadTable(const std::filesystem::path& path) {
    const TableRead read = TableReadOf(journal_.Load(path));
    emit journalChanged();
    return read;
}

bool JournalDocument::WriteTable(const std::filesystem::path& path, std::error_code& error) {
    return journal_.Save(path, &error);
}

}  // namespace velmora
