#pragma once

// ContactsDocument: the contacts of the "Контакты" page and their file, contacts.fdf, beside
// dat.fdf (in the folder the program chose for it). The file follows the rules of every table
// file (app/files/tabledocument.h); the book reads and writes it (contacts/contactbook.h: mode
// 0600, rows name|+E164|note|rank), and every change goes through Model(), which the page's
// grid shows:
//
//   ContactsDocument contacts(folder / "contacts.fdf");
//   contacts.Load();                                  // rows the book refuses: kUnread
//   contacts.Model().Add(u"Иван", u"8 916 123-45-67", u"");
//   contacts.Save(window, SaveOccasion::kClose);      // +79161234567 in the file
//   contacts.ImportVCard(u"телефон.vcf").summary->Text()   // "Добавлено: 120. ..."

#include <QString>

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "app/contactspage/contactsmodel.h"
#include "app/files/tabledocument.h"
#include "contacts/contactbook.h"

namespace velmora {

class ContactsDocument : public TableDocument {
public:
    static constexpr char kFileName[] = "contacts.fdf";

    explicit ContactsDocument(std::filesystem::path path);
    ~ContactsDocument() override;

    const ContactBook& Book() const { return book_; }
    ContactsModel& Model() { return model_; }

    // Deletes the contacts of rows (the book's; in any order, repeats and rows outside the book
    // ignored) as one step that UndoDelete brings back; returns how many went.
    size_t DeleteContacts(std::vector<int32_t> rows);
    // The last deletion can be undone: nothing changed the book since.
    bool CanUndoDelete() const;
    // Brings the contacts of the last deletion back in their rows (and among the numbers picked
    // last where they were); returns those rows, ascending, or nothing when it cannot.
    std::vector<int32_t> UndoDelete();

    // What an import did: the summary, or why the file was not read (then nothing changed).
    struct Imported {
        std::optional<ImportSummary> summary;
        QString refusal;  // "Не удалось прочитать файл «…»: …", when there is no summary
    };
    // Reads the vCard file path (a regular file of at most kMaxVCardBytes) and imports its
    // cards through Model(), in the book's order.
    Imported ImportVCard(const QString& path);
    // Writes the book to path as vCard 3.0, atomically and readable by the user alone (as
    // contacts.fdf); an empty text, or why it failed.
    QString ExportVCard(const QString& path) const;

    // A vCard export of the whole address book of a phone is a few megabytes; a bigger file is
    // no address book, and reading it whole would only take the memory.
    static constexpr qint64 kMaxVCardBytes = qint64{64} << 20;

protected:
    TableRead ReadTable(const std::filesystem::path& path) override;
    bool WriteTable(const std::filesystem::path& path, std::error_code& error) override;
    uint64_t TableRevision() const override { return book_.Revision(); }

private:
    // What the last deletion took, to bring it back.
    struct Deleted {
        std::vector<std::pair<int32_t, Contact>> rows;  // ascending, the rows they had
        std::vector<std::string> used;                  // the numbers picked last, before
        uint64_t revision = 0;                          // the book's, right after
    };

    ContactBook book_;
    ContactsModel model_{book_};
    std::optional<Deleted> deleted_;
};

// How the boxes name the contacts: "Файл контактов «…»", "Не удалось сохранить контакты…".
TableNames ContactsTableNames();

// What a load of one of the personal tables found, in the words TableDocument uses.
TableRead TableReadOf(const TableLoad& load);

}  // namespace velmora
