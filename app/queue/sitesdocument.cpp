#include "app/queue/sitesdocument.h"

#include <utility>

#include "app/contactspage/contactsdocument.h"

namespace velmora {

TableNames SitesTableNames() {
    return {QStringLiteral("полей сайтов"), QStringLiteral("поля сайтов")};
}

SitesDocument::SitesDocument(std::filesystem::path path)
    : TableDocument(std::move(path), SitesTableNames()) {}

SitesDocument::~SitesDocument() = default;

void SitesDocument::Remember(QWidget* parent, const std::u16string& host, SiteField field,
                             const FieldDescription& description) {
    // A file that could not be read is never written over without asking: the field is kept
    // for this session only, and the question comes at the close.
    if (fields_.Remember(host, field, description) && !Unread()) {
        Save(parent, SaveOccasion::kOnRequest);
    }
}

TableRead SitesDocument::ReadTable(const std::filesystem::path& path) {
    return TableReadOf(fields_.Load(path));
}

bool SitesDocument::WriteTable(const std::filesystem::path& path, std::error_code& error) {
    return fields_.Save(path, &error);
}

}  // namespace velmora
