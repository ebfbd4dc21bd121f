#pragma once

// QueueDocument: the queue of one message to many contacts (contacts/mailqueue.h) and its file,
// queue.fdf, beside dat.fdf, under the rules of every table file (app/files/tabledocument.h),
// mode 0600. Every change is written at once (a start, each recipient done, a stop), so that a
// close, a crash or a kill leaves the queue where it was.

#include <filesystem>

#include "app/files/tabledocument.h"
#include "contacts/mailqueue.h"

namespace velmora {

class QueueDocument : public TableDocument {
public:
    static constexpr char kFileName[] = "queue.fdf";

    explicit QueueDocument(std::filesystem::path path);
    ~QueueDocument() override;

    const MailQueue& Queue() const { return queue_; }

    // Each changes the queue and writes the file at once (boxes go to parent).
    SaveResult Start(QWidget* parent, const std::u16string& operatorCaption,
                     const std::u16string& address, const std::u16string& text,
                     std::vector<MailQueue::Entry> recipients);
    SaveResult Mark(QWidget* parent, JournalOutcome outcome);
    SaveResult Clear(QWidget* parent);

protected:
    TableRead ReadTable(const std::filesystem::path& path) override;
    bool WriteTable(const std::filesystem::path& path, std::error_code& error) override;
    uint64_t TableRevision() const override { return queue_.Revision(); }

private:
    MailQueue queue_;
};

// How the boxes name the queue: "Файл рассылки «…»".
TableNames QueueTableNames();

}  // namespace velmora
