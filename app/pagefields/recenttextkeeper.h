#pragma once

// RecentTextKeeper: the messages the user typed into an operator's page, kept as recent texts
// (app/contactspage/textsdocument.h) when the user leaves the page: another button, a navigation of
// the page itself, the close of the window (also on a terminating signal) or the session's end.
// Only from the fields MayKeepTextFrom allows (a text area, a field that says it is for the
// message; never a secret: a password, number, e-mail, telephone or hidden field, nor one that
// says password, code or captcha, contacts/messagefield.h has the whole list), the last text of
// each field, in the order they were last typed into (the newest on top), at most kMaxPerPage of
// one page visit, each cut to kMaxCharacters; nothing while "Запоминать набранные тексты" is
// off. Only text the user typed, pasted or dropped is kept: a field the page wrote into itself
// is forgotten, and so is one that became a secret before the page went (each report says what
// the field is now).
//
//   typed "Буду в 7" into <textarea>, then pressed another operator's button
//     -> Recent() begins with "Буду в 7"
//   typed "1234" into <input name="sms_code">, then left   -> nothing kept

#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <map>

#include "platform/web/fields/pagefield.h"

namespace velmora {

class TextsDocument;
class TypedTextWatcher;

class RecentTextKeeper : public QObject {
    Q_OBJECT

public:
    // watcher reports the page's typing and its end; texts must outlive the keeper.
    RecentTextKeeper(TypedTextWatcher* watcher, TextsDocument& texts, QObject* parent = nullptr);
    ~RecentTextKeeper() override;

    // Texts kept from one page visit, and the characters kept of each (a character outside
    // the BMP counted once): a page cannot flood the list, nor the file.
    static constexpr size_t kMaxPerPage = 3;
    static constexpr qsizetype kMaxCharacters = 2000;

    // Keeps what was typed into the page being left (the window calls it before it saves).
    void Keep();

private:
    void OnTyped(const QString& key, const PageField& field, const QString& text);

    struct Typed {
        uint64_t order;
        QString text;
    };
    TextsDocument* texts_;
    std::map<QString, Typed> typed_;  // by the page's key of the field
    uint64_t order_ = 0;
    // The pages left last (their part of the fields' keys): a report of theirs that comes late
    // is of a text already kept, or cut short, and is not kept again.
    std::deque<QString> left_;
};

// The field as MayKeepTextFrom (contacts/messagefield.h) looks at it.
bool MayKeepTextFromField(const PageField& field);

// text's first RecentTextKeeper::kMaxCharacters characters, never half a surrogate pair.
QString CutKeptText(const QString& text);

}  // namespace velmora
