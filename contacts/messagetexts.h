#pragma once

// MessageTexts: the texts the contacts page offers for a page's message field: the templates
// the user keeps, in the user's order, and the recent texts, the last 20 distinct ones typed
// into operator pages, newest first. Texts keep their line breaks; blanks around a text go.
//
//   Remember(u"Привет"); Remember(u"Пока"); Remember(u" Привет\n")
//     -> Recent() {u"Привет", u"Пока"}: a repeat moves to the top, it is not added twice
//   the 21st distinct text pushes the oldest out
//   SetRemembering(false); Remember(u"x") -> false, nothing kept
//   AddTemplate(u"  ")          -> u"Шаблон пуст." (refused; nothing added)
//   AddTemplate(u"Перезвоню") twice -> the second refused: u"Такой шаблон уже есть."
//
// Kept in texts.fdf (Windows-1251, "|" cells, CR LF), the first cell telling the rows apart,
// the text escaped as textescape.h says:
//
//   Вид|Текст|
//   Запоминать|да|
//   Шаблон|Перезвоню позже|
//   Недавний|Буду в 7\nКупи хлеба|

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "contacts/privatefile.h"

namespace velmora {

class MessageTexts {
public:
    static constexpr size_t kMaxRecent = 20;

    const std::vector<std::u16string>& Templates() const { return templates_; }
    const std::vector<std::u16string>& Recent() const { return recent_; }

    // Each returns why the text was refused, or an empty text when it was taken.
    std::u16string AddTemplate(std::u16string_view text);
    std::u16string ChangeTemplate(size_t index, std::u16string_view text);
    void DeleteTemplate(size_t index);
    // False (nothing moves) at the top, at the bottom, or for an index past the end.
    bool MoveTemplateUp(size_t index);
    bool MoveTemplateDown(size_t index);
    // AddTemplate's rules, but the template goes to index (the end, past it): how a deleted
    // template comes back in its place.
    std::u16string InsertTemplate(size_t index, std::u16string_view text);

    // Keeps a text typed into a page (the caller decides from which fields, messagefield.h).
    // False when nothing was kept: a blank text, or remembering is off.
    bool Remember(std::u16string_view text);
    void ClearRecent();
    // Nothing for an index past the end.
    void DeleteRecent(size_t index);
    // Puts a recent text back at index (the end, past it), whether remembering is on or not;
    // false for a blank text, one already there or a full list.
    bool InsertRecent(size_t index, std::u16string_view text);
    bool Remembering() const { return remembering_; }
    void SetRemembering(bool on);

    // Counts every change, so that the owner knows whether to save.
    uint64_t Revision() const { return revision_; }

    // Replaces everything by what the file holds (nothing, when it is missing or unreadable).
    TableLoad Load(const std::filesystem::path& path);
    bool Save(const std::filesystem::path& path, std::error_code* error = nullptr) const;

private:
    void CheckInvariants() const;

    std::vector<std::u16string> templates_;
    std::vector<std::u16string> recent_;
    bool remembering_ = true;
    uint64_t revision_ = 0;
};

}  // namespace velmora
