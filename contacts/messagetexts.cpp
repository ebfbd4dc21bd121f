#include "contacts/messagetexts.h"

#include <algorithm>
#include <set>

#include "contacts/invariant.h"
#include "contacts/textescape.h"
#include "contacts/unicode.h"
#include "grid/text.h"

namespace velmora {

namespace {

const std::string kHeader = Utf16ToCp1251(u"Вид");
const std::string kHeaderText = Utf16ToCp1251(u"Текст");
const std::string kRemember = Utf16ToCp1251(u"Запоминать");
const std::string kTemplate = Utf16ToCp1251(u"Шаблон");
const std::string kRecent = Utf16ToCp1251(u"Недавний");
const std::string kYes = Utf16ToCp1251(u"да");
const std::string kNo = Utf16ToCp1251(u"нет");

std::u16string Number(int64_t n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

}  // namespace

std::u16string MessageTexts::AddTemplate(std::u16string_view text) {
    const std::u16string_view t = TrimBlanks(text);
    if (t.empty()) return u"Шаблон пуст.";
    if (std::find(templates_.begin(), templates_.end(), t) != templates_.end())
        return u"Такой шаблон уже есть.";
    templates_.emplace_back(t);
    ++revision_;
    CheckInvariants();
    return {};
}

std::u16string MessageTexts::ChangeTemplate(size_t index, std::u16string_view text) {
    if (index >= templates_.size()) return u"Такого шаблона нет.";
    const std::u16string_view t = TrimBlanks(text);
    if (t.empty()) return u"Шаблон пуст.";
    for (size_t i = 0; i < templates_.size(); ++i) {
        if (i != index && templates_[i] == t) return u"Такой шаблон уже есть.";
    }
    if (templates_[index] != t) {
        templates_[index] = std::u16string(t);
        ++revision_;
    }
    CheckInvariants();
    return {};
}

void MessageTexts::DeleteTemplate(size_t index) {
    if (index >= templates_.size()) return;
    templates_.erase(templates_.begin() + static_cast<std::ptrdiff_t>(index));
    ++revision_;
}

std::u16string MessageTexts::InsertTemplate(size_t index, std::u16string_view text) {
    const std::u16string_view t = TrimBlanks(text);
    if (t.empty()) return u"Шаблон пуст.";
    if (std::find(templates_.begin(), templates_.end(), t) != templates_.end())
        return u"Такой шаблон уже есть.";
    templates_.emplace(
        templates_.begin() + static_cast<std::ptrdiff_t>(std::min(index, templates_.size())), t);
    ++revision_;
    CheckInvariants();
    return {};
}

bool MessageTexts::MoveTemplateUp(size_t index) {
    if (index == 0 || index >= templates_.size()) return false;
    std::swap(templates_[index - 1], templates_[index]);
    ++revision_;
    return true;
}

bool MessageTexts::MoveTemplateDown(size_t index) {
    if (index + 1 >= templates_.size()) return false;
    std::swap(templates_[index], templates_[index + 1]);
    ++revision_;
    return true;
}

bool MessageTexts::Remember(std::u16string_view text) {
    if (!remembering_) return false;
    const std::u16string_view t = TrimBlanks(text);
    if (t.empty()) return false;
    const auto found = std::find(recent_.begin(), recent_.end(), t);
    if (found != recent_.end() && found == recent_.begin()) return true;
    if (found != recent_.end()) {
        std::rotate(recent_.begin(), found, found + 1);
    } else {
        recent_.insert(recent_.begin(), std::u16string(t));
        if (recent_.size() > kMaxRecent) recent_.resize(kMaxRecent);
    }
    ++revision_;
    CheckInvariants();
    return true;
}

void MessageTexts::ClearRecent() {
    if (recent_.empty()) return;
    recent_.clear();
    ++revision_;
}

void MessageTexts::DeleteRecent(size_t index) {
    if (index >= recent_.size()) return;
    recent_.erase(recent_.begin() + static_cast<std::ptrdiff_t>(index));
    ++revision_;
}

bool MessageTexts::InsertRecent(size_t index, std::u16string_view text) {
    const std::u16string_view t = TrimBlanks(text);
    if (t.empty() || recent_.size() >= kMaxRecent ||
        std::find(recent_.begin(), recent_.end(), t) != recent_.end())
        return false;
    recent_.emplace(recent_.begin() + static_cast<std::ptrdiff_t>(std::min(index, recent_.size())),
                    t);
    ++revision_;
    CheckInvariants();
    return true;
}

void MessageTexts::SetRemembering(bool on) {
    if (remembering_ == on) return;
    remembering_ = on;
    ++revision_;
}

TableLoad MessageTexts::Load(const std::filesystem::path& path) {
    TmStrGrid grid;
    TableLoad load;
    load.file = ReadTableFile(path, grid);
    templates_.clear();
    recent_.clear();
    remembering_ = true;
    ++revision_;
    if (load.file.status != TableFileRead::kRead) return load;
    for (int32_t row = 0; row < grid.RowCount(); ++row) {
        const std::string_view kind = grid.CellView(0, row);
        const std::u16string text = UnescapeCellText(grid.CellView(1, row));
        if (row == 0 && kind == kHeader) continue;
        if (kind == kRemember) {
            remembering_ = grid.CellView(1, row) != kNo;
        } else if (kind == kTemplate) {
            const std::u16string_view t = TrimBlanks(text);
            // A blank or repeated template adds nothing the user would miss.
            if (!t.empty() &&
                std::find(templates_.begin(), templates_.end(), t) == templates_.end())
                templates_.emplace_back(t);
        } else if (kind == kRecent) {
            const std::u16string_view t = TrimBlanks(text);
            if (!t.empty() && recent_.size() < kMaxRecent &&
                std::find(recent_.begin(), recent_.end(), t) == recent_.end())
                recent_.emplace_back(t);
        } else {
            load.dropped.push_back({row + 1, u"Строка " + Number(row + 1) +
                                                 u": неизвестный вид строки «" +
                                                 Cp1251ToUtf16(kind.substr(0, 40)) + u"»."});
        }
    }
    CheckInvariants();
    return load;
}

bool MessageTexts::Save(const std::filesystem::path& path, std::error_code* error) const {
    PrivateTableWriter out(path);
    out.AddRow({kHeader, kHeaderText, ""});
    out.AddRow({kRemember, remembering_ ? kYes : kNo, ""});
    for (const std::u16string& t : templates_) out.AddRow({kTemplate, EscapeCellText(t), ""});
    for (const std::u16string& t : recent_) out.AddRow({kRecent, EscapeCellText(t), ""});
    return out.Commit(error);
}

void MessageTexts::CheckInvariants() const {
    VELMORA_INVARIANT(recent_.size() <= kMaxRecent, "at most 20 recent texts");
#if defined(VELMORA_CONTACTS_CHECKS)
    const std::set<std::u16string> distinct(recent_.begin(), recent_.end());
    VELMORA_INVARIANT(distinct.size() == recent_.size(), "recent texts are distinct");
    const std::set<std::u16string> names(templates_.begin(), templates_.end());
    VELMORA_INVARIANT(names.size() == templates_.size(), "templates are distinct");
    for (const auto* list : {&templates_, &recent_}) {
        for (const std::u16string& t : *list) {
            VELMORA_INVARIANT(!t.empty() && TrimBlanks(t).size() == t.size(),
                              "texts are trimmed and not empty");
        }
    }
#endif
}

}  // namespace velmora
