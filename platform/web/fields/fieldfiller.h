#pragma once

// FieldFiller: what the program offers for a page's editable field, and what goes in for the
// entry the user picks (FieldInsertAction asks it; the program's contacts and texts answer).
// Entries are named by a key of the filler's own, which stays valid while the user chooses.
//
//   MenuEntries()          -> {"Иван  +7 916 123-45-67", key "+79161234567"}, ...
//   PickerEntries("ива", 200) -> the entries whose text holds "ива", best first
//   TextFor("+79161234567", {maxLength 10}) -> {text "9161234567", replaceValue}
//   TextFor("+442079460958", {maxLength 10}) -> {refusal "Поле ждёт номер с кодом +7 …"}
//   CheckInserted("+442079460958", "+7 (442) 079-46-09") -> "Страница изменила номер: …"

#include <QList>
#include <QString>

#include "platform/web/fields/pagefield.h"

namespace velmora {

struct FillerEntry {
    QString caption;  // as the menu and the picker show it
    QString key;
    bool separatorBefore = false;  // a new group starts here (in the menu)
};

// What goes into the field, or why nothing does.
struct FillText {
    QString text;     // typed into the field as input
    QString refusal;  // why not, in Russian; then nothing is typed
    // true: text takes the place of the field's whole value (after afterPrefix, when the
    // value begins with it); false: it goes where the caret is, in place of the selection.
    bool replaceValue = false;
    QString afterPrefix;
    // At the caret: a blank goes before text when the text before the caret ends in none.
    bool separate = false;

    bool Ok() const { return refusal.isEmpty(); }
};

class FieldFiller {
public:
    FieldFiller() = default;
    FieldFiller(const FieldFiller&) = delete;
    FieldFiller& operator=(const FieldFiller&) = delete;
    virtual ~FieldFiller() = default;

    // The entries of the field's context menu, in order.
    virtual QList<FillerEntry> MenuEntries() = 0;
    // The picker's entries for what the user typed into it, best first: at most limit of them,
    // and how many there are in all.
    struct Found {
        QList<FillerEntry> entries;
        qsizetype total = 0;
    };
    virtual Found PickerEntries(const QString& typed, qsizetype limit) = 0;
    // What goes into field for the entry key.
    virtual FillText TextFor(const QString& key, const PageField& field) = 0;
    // The field holds value after the text of key went in (the page's own handlers may have
    // rewritten it): why that is not what key stands for, in Russian, and the insertion is
    // undone; empty when it is.
    virtual QString CheckInserted(const QString& key, const QString& value) {
        static_cast<void>(key);
        static_cast<void>(value);
        return {};
    }
    // The text of key went into a field (CheckInserted follows).
    virtual void Inserted(const QString& key) { static_cast<void>(key); }
};

}  // namespace velmora
