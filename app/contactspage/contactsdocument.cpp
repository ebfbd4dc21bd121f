#include "app/contactspage/contactsdocument.h"

#include <utility>

namespace velmora {

TableNames ContactsTableNames() {
    return {QStringLiteral("контактов"), QStringLiteral("контакты")};
}

ContactsDocument::ContactsDocument(std::filesystem::path path)
    : TableDocument(std::move(path), ContactsTableNames()) {}

ContactsDocument::~ContactsDocument() = default;

TableRead ContactsDocument::ReadTable(const std::filesystem::path& path) {
    return TableReadOf(model_.Load(path));
}

bool ContactsDocument::WriteTable(const std::filesystem::path& path, std::error_code& error) {
    return book_.Save(path, &error);
}

}  // namespace velmora
