#include "app/contactspage/contactsdocument.h"

#include <QStringList>

#include <utility>

namespace velmora {

TableNames ContactsTableNames() {
    return {QStringLiteral("контактов"), QStringLiteral("контакты")};
}

TableRead TableReadOf(const TableLoad& load) {
    TableRead read;
    if (load.file.status != TableFileRead::kRead) {
        read.error = load.file.error;
        return read;
    }
    QStringList reasons;
    for (const TableLoad::Dropped& dropped : load.dropped) {
        reasons << QString::fromStdU16String(dropped.why);
    }
    read.incomplete = RefusedRowsCause(reasons);
    return read;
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
