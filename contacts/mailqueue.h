#pragma once

// MailQueue: one message on its way to many contacts, through one operator's page, recipient
// after recipient: each is waiting, sent or skipped, and the first one waiting is the one on
// screen. Kept in queue.fdf beside dat.fdf (Windows-1251, CR LF, mode 0600) as it goes, so that
// after a close, a crash or a kill the next start goes on with the first recipient not done:
//
//   Вид|Значение|Адрес|Итог|
//   Оператор|МТС|https://www.mts.ru/sms|
//   Текст|Буду в 7\nКупи хлеба|
//   Получатель|Иван Петров|+79161234567|отправлено|
//   Получатель|Мария|+380441234567||
//
// An empty queue is a file with the header alone.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "contacts/journal.h"
#include "contacts/privatefile.h"

namespace velmora {

class MailQueue {
public:
    enum class State { kWaiting, kSent, kSkipped };
    struct Entry {
        std::u16string name;
        std::string number;  // E.164
        State state = State::kWaiting;
    };

    bool Empty() const { return entries_.empty(); }
    // Replaces the queue.
    void Start(std::u16string operatorCaption, std::u16string address, std::u16string text,
               std::vector<Entry> recipients);
    void Clear();

    const std::u16string& OperatorCaption() const { return operator_; }
    const std::u16string& Address() const { return address_; }
    const std::u16string& Text() const { return text_; }
    const std::vector<Entry>& Entries() const { return entries_; }
    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
    // The first recipient waiting, or -1 when none is.
    int32_t Current() const;
    int32_t Waiting() const;
    // Marks the current recipient; false when none is waiting.
    bool Mark(JournalOutcome outcome);

    TableLoad Load(const std::filesystem::path& path);
    bool Save(const std::filesystem::path& path, std::error_code* error = nullptr) const;
    uint64_t Revision() const { return revision_; }

private:
    std::u16string operator_;
    std::u16string address_;
    std::u16string text_;
    std::vector<Entry> entries_;
    uint64_t revision_ = 0;
};

}  // namespace velmora
