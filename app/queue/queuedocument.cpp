#include "app/queue/queuedocument.h"

#include <utility>

#include "app/contactspage/contactsdocument.h"

namespace velmora {

TableNames QueueTableNames() { return {QStringLiteral("рассылки"), QStringLiteral("рассылку")}; }

QueueDocument::QueueDocument(std::filesystem::path path)
    : TableDocument(std::move(path), QueueTableNames()) {}

QueueDocument::~QueueDocument() = default;

SaveResult QueueDocument::Start(QWidget* parent, const std::u16string& operatorCaption,
                                const std::u16string& address, const std::u16string& text,
                                std::vector<MailQueue::Entry> recipients) {
    queue_.Start(operatorCaption, address, text, std::move(recipients));
    return Save(parent, SaveOccasion::kOnRequest);
}

SaveResult QueueDocument::Mark(QWidget* parent, JournalOutcome outcome) {
    queue_.Mark(outcome);
    return Save(parent, SaveOccasion::kOnRequest);
}

SaveResult QueueDocument::Clear(QWidget* parent) {
    queue_.Clear();
    return Save(parent, SaveOccasion::kOnRequest);
}

TableRead QueueDocument::ReadTable(const std::filesystem::path& path) {
    return TableReadOf(queue_.Load(path));
}

bool QueueDocument::WriteTable(const std::filesystem::path& path, std::error_code& error) {
    return queue_.Save(path, &error);
}

}  // namespace velmora
