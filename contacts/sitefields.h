#pragma once

// SiteFields: the number and message fields of each operator site, remembered once they were
// used, so that the next visit finds them by that description rather than by guessing. A field
// is described by its element, type, name, id and label (what the page script reports; no
// value). Kept in sites.fdf beside dat.fdf (Windows-1251, CR LF, mode 0600):
//
//   Сайт|Поле|Элемент|Тип|Имя|Код|Подпись|
//   www.mts.ru|номер|input|tel|phone|||
//   www.mts.ru|текст|textarea||msg||Сообщение|

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "contacts/privatefile.h"

namespace velmora {

struct FieldDescription {
    std::u16string tag;
    std::u16string type;
    std::u16string name;
    std::u16string id;
    std::u16string label;

    friend bool operator==(const FieldDescription&, const FieldDescription&) = default;
};

enum class SiteField { kNumber, kMessage };

class SiteFields {
public:
    std::optional<FieldDescription> Find(const std::u16string& host, SiteField field) const;
    // True when it changed what is remembered.
    bool Remember(const std::u16string& host, SiteField field, const FieldDescription& description);

    TableLoad Load(const std::filesystem::path& path);
    bool Save(const std::filesystem::path& path, std::error_code* error = nullptr) const;
    uint64_t Revision() const { return revision_; }

private:
    std::map<std::pair<std::u16string, SiteField>, FieldDescription> fields_;
    uint64_t revision_ = 0;
};

}  // namespace velmora
