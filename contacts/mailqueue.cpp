#include "contacts/mailqueue.h"

#include <algorithm>
#include <utility>

#include "contacts/phonenumber.h"
#include "contacts/textescape.h"
#include "grid/mStrGrid.h"
#include "grid/text.h"

namespace velmora {

namespace {

const std::string kHeader = Utf16ToCp1251(u"Вид");
const std::string kHeaderValue = Utf16ToCp1251(u"Значение");
const std::string kHeaderAddress = Utf16ToCp1251(u"Адрес");
const std::string kHeaderState = Utf16ToCp1251(u"Итог");
const std::string kOperator = Utf16ToCp1251(u"Оператор");
const std::string kText = Utf16ToCp1251(u"Текст");
const std::string kRecipient = Utf16ToCp1251(u"Получатель");
const std::string kSent = Utf16ToCp1251(u"отправлено");
const std::string kSkipped = Utf16ToCp1251(u"пропущено");

std::u16string Number(int64_t n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

}  // namespace

void MailQueue::Start(std::u16string operatorCaption, std::u16string address, std::u16string text,
                      std::vector<Entry> recipients) {
    operator_ = std::move(operatorCaption);
    address_ = std::move(address);
    text_ = std::move(text);
    entries_ = std::move(recipients);
    ++revision_;
}

void MailQueue::Clear() {
    if (entries_.empty() && text_.empty()) return;
    operator_.clear();
    address_.clear();
    text_.clear();
    entries_.clear();
    ++revision_;
}

int32_t MailQueue::Current() const {
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [](const Entry& e) { return e.state == State::kWaiting; });
    return it == entries_.end() ? -1 : static_cast<int32_t>(it - entries_.begin());
}

int32_t MailQueue::Waiting() const {
    return static_cast<int32_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) {
        return e.state == State::kWaiting;
    }));
}

bool MailQueue::Mark(JournalOutcome outcome) {
    const int32_t current = Current();
    if (current < 0) return false;
    entries_[static_cast<size_t>(current)].state =
        outcome == JournalOutcome::kSent ? State::kSent : State::kSkipped;
    ++revision_;
    return true;
}

TableLoad MailQueue::Load(const std::filesystem::path& path) {
    TmStrGrid file;
    TableLoad load;
    load.file = ReadTableFile(path, file);
    MailQueue read;
    if (load.file.status == TableFileRead::kRead) {
        for (int32_t r = 0; r < file.RowCount(); ++r) {
            const std::string_view kind = file.CellView(0, r);
            const std::string_view value = file.CellView(1, r);
            std::u16string why;
            if (r == 0 && kind == kHeader) continue;
            if (kind == kOperator) {
                read.operator_ = UnescapeCellText(value);
                read.address_ = UnescapeCellText(file.CellView(2, r));
            } else if (kind == kText) {
                read.text_ = UnescapeCellText(value);
            } else if (kind == kRecipient) {
                const std::string_view number = file.CellView(2, r);
                const std::string_view state = file.CellView(3, r);
                Entry entry{UnescapeCellText(value), std::string(number), State::kWaiting};
                if (!PhoneNumber::LooksLikeE164(number)) {
                    why = u"номер не в международном виде.";
                } else if (state == kSent) {
                    entry.state = State::kSent;
                } else if (state == kSkipped) {
                    entry.state = State::kSkipped;
                } else if (!state.empty()) {
                    why = u"итог не распознан.";
                }
                if (why.empty()) read.entries_.push_back(std::move(entry));
            } else {
                why = u"неизвестный вид строки.";
            }
            if (!why.empty())
                load.dropped.push_back({r + 1, u"Строка " + Number(r + 1) + u": " + why});
        }
    }
    operator_ = std::move(read.operator_);
    address_ = std::move(read.address_);
    text_ = std::move(read.text_);
    entries_ = std::move(read.entries_);
    ++revision_;
    return load;
}

bool MailQueue::Save(const std::filesystem::path& path, std::error_code* error) const {
    PrivateTableWriter out(path);
    out.AddRow({kHeader, kHeaderValue, kHeaderAddress, kHeaderState, ""});
    if (!entries_.empty()) {
        out.AddRow({kOperator, EscapeCellText(operator_), EscapeCellText(address_), ""});
        out.AddRow({kText, EscapeCellText(text_), ""});
        for (const Entry& e : entries_) {
            const std::string& state = e.state == State::kSent      ? kSent
                                       : e.state == State::kSkipped ? kSkipped
                                                                    : std::string();
            out.AddRow({kRecipient, EscapeCellText(e.name), e.number, state, ""});
        }
    }
    return out.Commit(error);
}

}  // namespace velmora
