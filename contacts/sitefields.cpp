#include "contacts/sitefields.h"

#include "contacts/textescape.h"
#include "grid/mStrGrid.h"
#include "grid/text.h"

namespace velmora {

namespace {

const std::string kHeader = Utf16ToCp1251(u"Сайт");
const std::string kNumber = Utf16ToCp1251(u"номер");
const std::string kMessage = Utf16ToCp1251(u"текст");

std::u16string Number(int64_t n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

}  // namespace

std::optional<FieldDescription> SiteFields::Find(const std::u16string& host,
                                                 SiteField field) const {
    const auto it = fields_.find({host, field});
    if (it == fields_.end()) return std::nullopt;
    return it->second;
}

bool SiteFields::Remember(const std::u16string& host, SiteField field,
                          const FieldDescription& description) {
    if (host.empty()) return false;
    auto [it, added] = fields_.try_emplace({host, field}, description);
    if (!added && it->second == description) return false;
    it->second = description;
    ++revision_;
    return true;
}

TableLoad SiteFields::Load(const std::filesystem::path& path) {
    TmStrGrid file;
    TableLoad load;
    load.file = ReadTableFile(path, file);
    std::map<std::pair<std::u16string, SiteField>, FieldDescription> read;
    if (load.file.status == TableFileRead::kRead) {
        for (int32_t r = 0; r < file.RowCount(); ++r) {
            if (r == 0 && file.CellView(0, r) == kHeader) continue;
            const std::string_view kind = file.CellView(1, r);
            const std::u16string host = UnescapeCellText(file.CellView(0, r));
            if (host.empty() || (kind != kNumber && kind != kMessage)) {
                load.dropped.push_back(
                    {r + 1, u"Строка " + Number(r + 1) + u": не описание поля сайта."});
                continue;
            }
            const FieldDescription d{
                UnescapeCellText(file.CellView(2, r)), UnescapeCellText(file.CellView(3, r)),
                UnescapeCellText(file.CellView(4, r)), UnescapeCellText(file.CellView(5, r)),
                UnescapeCellText(file.CellView(6, r))};
            read[{host, kind == kNumber ? SiteField::kNumber : SiteField::kMessage}] = d;
        }
    }
    fields_ = std::move(read);
    ++revision_;
    return load;
}

bool SiteFields::Save(const std::filesystem::path& path, std::error_code* error) const {
    PrivateTableWriter out(path);
    out.AddRow({kHeader, Utf16ToCp1251(u"Поле"), Utf16ToCp1251(u"Элемент"), Utf16ToCp1251(u"Тип"),
                Utf16ToCp1251(u"Имя"), Utf16ToCp1251(u"Код"), Utf16ToCp1251(u"Подпись"), ""});
    for (const auto& [key, d] : fields_) {
        out.AddRow({EscapeCellText(key.first),
                    key.second == SiteField::kNumber ? kNumber : kMessage, EscapeCellText(d.tag),
                    EscapeCellText(d.type), EscapeCellText(d.name), EscapeCellText(d.id),
                    EscapeCellText(d.label), ""});
    }
    return out.Commit(error);
}

}  // namespace velmora
