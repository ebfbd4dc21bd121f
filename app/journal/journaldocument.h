#pragma once

// JournalDocument: the journal of the messages sent (contacts/journal.h) and its file,
// journal.fdf, beside dat.fdf, under the rules of every table file (app/files/tabledocument.h),
// mode 0600. A record is appended to the file and synced at once (Record); the whole file is
// rewritten atomically only for "Очистить" and the switch "Вести журнал", which the user asks
// for. Every change is announced with journalChanged(), so that the page shows what it holds.
//
//   JournalDocument journal(folder / "journal.fdf");
//   journal.Load();
//   journal.Record(entry);            // in the file before it returns; journalChanged()
//   journal.Clear(window);            // empties it and rewrites the file at once

#include <QObject>
#include <QString>

#include <filesystem>

#include "app/files/tabledocument.h"
#include "contacts/journal.h"

namespace velmora {

class JournalDocument : public QObject, public TableDocument {
    Q_OBJECT

public:
    static constexpr char kFileName[] = "journal.fdf";

    explicit JournalDocument(std::filesystem::path path, QObject* parent = nullptr);
    ~JournalDocument() override;

    const Journal& Records() const { return journal_; }
    Journal& SearchableRecords() { return journal_; }

    // Appends entry. A journal switched off records nothing. Returns an empty text when the
    // record is in the file (or nothing was to be recorded), else why not, in Russian: a file
    // that could not be read at start is never written to without the user's word, so nothing
    // is recorded then.
    QString Record(const JournalEntry& entry);

    // Empties the journal and rewrites the file at once (boxes go to parent).
    SaveResult Clear(QWidget* parent);
    // Switches the journal on or off and rewrites the file at once.
    SaveResult SetKeeping(bool on, QWidget* parent);

signals:
    void journalChanged();

protected:
    TableRead ReadTable(const std::filesystem::path& path) override;
    bool WriteTable(const std::filesystem::path& path, std::error_code& error) override;
    uint64_t TableRevision() const override { return journal_.Revision(); }

private:
    Journal journal_;
};

// How the boxes name the journal: "Файл журнала «…»".
TableNames JournalTableNames();

}  // namespace velmora
