#pragma once

// TextFiller: the message texts as "Вставить текст" offers them
// (platform/web/fields/fieldfiller.h): the templates in the user's order, then the recent texts,
// newest first, each shown by its first 40 characters (line breaks as blanks). What goes into the
// field is the whole text, at the caret, after a blank when the text before the caret ends in
// none (or in place of the selection):
//
//   MenuEntries() -> {"Перезвоню позже"}, ..., separator, {"Буду в 7 Купи хлеба"}, ...
//   PickerEntries("хлеб", 200) -> the texts that hold "хлеб", case ignored

#include <QString>

#include "platform/web/fields/fieldfiller.h"

namespace velmora {

class TextsDocument;

class TextFiller : public FieldFiller {
public:
    // texts must outlive the filler.
    explicit TextFiller(TextsDocument& texts);

    QList<FillerEntry> MenuEntries() override;
    Found PickerEntries(const QString& typed, qsizetype limit) override;
    FillText TextFor(const QString& key, const PageField& field) override;

private:
    TextsDocument* texts_;
};

// A text as a menu or a list shows it: its first 40 characters (a character outside the BMP
// counted once, never split), line breaks and tabs as blanks, "…" when it goes on.
//   ShortText(u"Буду в 7\nКупи хлеба") -> "Буду в 7 Купи хлеба"
QString ShortText(const QString& text, int characters = 40);

}  // namespace velmora
