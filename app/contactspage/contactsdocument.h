#pragma once

// ContactsDocument: the contacts of the "Контакты" page and their file, contacts.fdf, beside
// dat.fdf (in the folder the program chose for it). The file follows the rules of every table
// file (app/files/filerules.h); the book reads and writes it (contacts/contactbook.h: mode
// 0600, rows name|+E164|note|rank), and every change goes through Model(), which the page's
// grid shows:
//
//   ContactsDocument contacts(folder / "contacts.fdf");
//   contacts.Load();                                  // rows the book refuses: kUnread
//   contacts.Model().Add(u"Иван", u"8 916 123-45-67", u"");
//   contacts.Save(window, SaveOccasion::kClose);      // +79161234567 in the file

#include <filesystem>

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

protected:
    TableRead ReadTable(const std::filesystem::path& path) override;
    bool WriteTable(const std::filesystem::path& path, std::error_code& error) override;
    uint64_t TableRevision() const override { return book_.Revision(); }

private:
    ContactBook book_;
    ContactsModel model_{book_};
};

// How the boxes name the contacts: "Файл контактов «…»", "Не удалось сохранить контакты…".
TableNames ContactsTableNames();

}  // namespace velmora
