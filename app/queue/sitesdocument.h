#pragma once

// SitesDocument: the fields remembered for each operator site (contacts/sitefields.h) and their
// file, sites.fdf, beside dat.fdf, under the rules of every table file
// (app/files/tabledocument.h), mode 0600. A field remembered is written at once.

#include <filesystem>

#include "app/files/tabledocument.h"
#include "contacts/sitefields.h"

namespace velmora {

class SitesDocument : public TableDocument {
public:
    static constexpr char kFileName[] = "sites.fdf";

    explicit SitesDocument(std::filesystem::path path);
    ~SitesDocument() override;

    const SiteFields& Fields() const { return fields_; }
    // Remembers the field and, when that changed anything, writes the file (boxes to parent).
    void Remember(QWidget* parent, const std::u16string& host, SiteField field,
                  const FieldDescription& description);

protected:
    TableRead ReadTable(const std::filesystem::path& path) override;
    bool WriteTable(const std::filesystem::path& path, std::error_code& error) override;
    uint64_t TableRevision() const override { return fields_.Revision(); }

private:
    SiteFields fields_;
};

TableNames SitesTableNames();

}  // namespace velmora
