/*
 * Offers the contact book's entries for a page's number field and supplies the text to insert.
 * Menu and picker hand out entries keyed by number; TextFor turns a chosen key into the form the
 * field takes, CheckInserted judges what the field then holds, and Inserted records the use, which
 * changes the order of later lists.
 */
#include "app/pagefields/contactfiller.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/contactspage/contactsdocument.h"
#include "contacts/fieldnumber.h"
#include "contacts/phonenumber.h"
#include "grid/text.h"

namespace velmora {

ContactFiller::ContactFiller(ContactsDocument& contacts) : contacts_(&contacts) {}

// The label shows the number in its spaced form, while the key keeps it as stored, ready for
// RowOf. Empty names and notes are left out, so no stray gap appears.
FillerEntry ContactFiller::EntryOf(int32_t row) const {
    const Contact contact = contacts_->Book().At(row);
    QStringList parts;
    if (!contact.name.empty()) parts << QString::fromStdU16String(contact.name);
    parts << QString::fromStdString(FormatInternational(contact.number));
    if (!contact.note.empty()) parts << QString::fromStdU16String(contact.note);
    return FillerEntry{parts.join(QStringLiteral("  ")), QString::fromStdString(contact.number),
                       false};
}

QList<FillerEntry> ContactFiller::MenuEntries() {
    QList<FillerEntry> entries;
    for (const int32_t row : contacts_->Book().UsedLast()) {
        if (row >= 1) entries.append(EntryOf(row));
    }
    return entries;
}

// With matches 2, 5, 7, contacts used last 7, 3 and a limit of 2, the first pass lists 7 and skips
// 3, the second adds 2 and stops. The total is still 3, as it counts matches before the limit.
FieldFiller::Found ContactFiller::PickerEntries(const QString& typed, qsizetype limit) {
    const std::vector<int32_t> rows = contacts_->Model().Find(typed.toStdU16String());
    const std::unordered_set<int32_t> found(rows.begin(), rows.end());
    Found result;
    result.total = static_cast<qsizetype>(rows.size());
    std::unordered_set<int32_t> listed;
    for (const int32_t row : contacts_->Book().UsedLast()) {
        if (result.entries.size() >= limit) return result;
        if (found.count(row) != 0 && listed.insert(row).second) result.entries.append(EntryOf(row));
    }
    for (const int32_t row : rows) {
        if (result.entries.size() >= limit) break;
        if (listed.count(row) == 0) result.entries.append(EntryOf(row));
    }
    return result;
}

FillText ContactFiller::TextFor(const QString& key, const PageField& field) {
    const std::string e164 = key.toStdString();
    // The contact may have been deleted since the list was built, so its key is looked up again.
    if (contacts_->Book().RowOf(e164) < 1) {
        return FillText{{}, QStringLiteral("Этого контакта уже нет."), false, {}};
    }
    const FieldNumber number =
        NumberForField(PhoneField{field.maxLength, field.value.toStdU16String(),
                                  field.placeholder.toStdU16String()},
                       e164);
    if (!number.Ok()) return FillText{{}, QString::fromStdU16String(number.refusal), false, {}};
    return FillText{QString::fromStdString(number.text),
                    {},
                    true,
                    QString::fromStdU16String(number.after_prefix)};
}

QString ContactFiller::CheckInserted(const QString& key, const QString& value) {
    return QString::fromStdU16String(CheckFieldNumber(value.toStdU16String(), key.toStdString()));
}

void ContactFiller::Inserted(const QString& key) {
    // Looked up by number, since a row remembered from the list could by now be another contact's;
    // a missing contact is passed over.
    const int32_t row = contacts_->Book().RowOf(key.toStdString());
    if (row >= 1) contacts_->Model().MarkUsed(row);
}

}  // namespace velmora
