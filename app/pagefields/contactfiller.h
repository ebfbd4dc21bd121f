#pragma once

// ContactFiller: the contacts as "Вставить номер" offers them (platform/web/fields/fieldfiller.h).
// The menu holds the ten contacts picked last, newest first; the picker every contact whose
// name, number or note holds what the user types (the book's search), those picked last first,
// then in the book's order. An entry's key is its number in E.164; what goes into a field is
// the number as the field wants it (NumberForField), read back once it is in
// (CheckFieldNumber: a page that made another number of it has it taken out again), and a
// number picked moves its contact to the top of the ones picked last:
//
//   MenuEntries()  -> {"Иван Петров  +7 916 123-45-67  мобильный", "+79161234567"}, ...
//   TextFor("+79161234567", field with maxlength 11) -> "89161234567", in place of the value

#include <QString>

#include "platform/web/fields/fieldfiller.h"

namespace velmora {

class ContactsDocument;

class ContactFiller : public FieldFiller {
public:
    // contacts must outlive the filler.
    explicit ContactFiller(ContactsDocument& contacts);

    QList<FillerEntry> MenuEntries() override;
    Found PickerEntries(const QString& typed, qsizetype limit) override;
    FillText TextFor(const QString& key, const PageField& field) override;
    QString CheckInserted(const QString& key, const QString& value) override;
    void Inserted(const QString& key) override;

private:
    FillerEntry EntryOf(int32_t row) const;

    ContactsDocument* contacts_;
};

}  // namespace velmora
