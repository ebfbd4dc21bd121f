/*
 * Holds the message texts and routes each change through Edit, which compares the texts' revision
 * before and after and emits textsChanged() only when it moved. The same revision decides whether
 * the last deletion can be undone: it is noted right after the deletion, and a later change makes
 * it stale.
 */
#include "app/contactspage/textsdocument.h"

#include <utility>

#include "app/contactspage/contactsdocument.h"

namespace velmora {

TableNames TextsTableNames() {
    return {QStringLiteral("текстов сообщений"), QStringLiteral("тексты сообщений")};
}

TextsDocument::TextsDocument(std::filesystem::path path, QObject* parent)
    : QObject(parent), TableDocument(std::move(path), TextsTableNames()) {}

TextsDocument::~TextsDocument() = default;

// The returned string is the refusal, empty when the template was accepted.
std::u16string TextsDocument::AddTemplate(std::u16string_view text) {
    return Edit([&] { return texts_.AddTemplate(text); });
}

std::u16string TextsDocument::ChangeTemplate(size_t index, std::u16string_view text) {
    return Edit([&] { return texts_.ChangeTemplate(index, text); });
}

void TextsDocument::DeleteTemplate(size_t index) {
    if (index >= texts_.Templates().size()) return;
    // The text is copied out while it still exists. The revision is filled in after Edit, because
    // the deletion itself moves it, and deleted_ is set last, replacing any earlier deletion.
    Deleted deleted{{true, index}, texts_.Templates()[index]};
    Edit([&] { texts_.DeleteTemplate(index); });
    deleted.revision = texts_.Revision();
    deleted_ = std::move(deleted);
}

void TextsDocument::DeleteRecent(size_t index) {
    if (index >= texts_.Recent().size()) return;
    Deleted deleted{{false, index}, texts_.Recent()[index]};
    Edit([&] { texts_.DeleteRecent(index); });
    deleted.revision = texts_.Revision();
    deleted_ = std::move(deleted);
}

std::u16string TextsDocument::MakeTemplate(size_t recentIndex) {
    if (recentIndex >= texts_.Recent().size()) return u"Такого текста нет.";
    // Copied because AddTemplate takes a view, which should not point into the texts being edited.
    const std::u16string text = texts_.Recent()[recentIndex];
    return AddTemplate(text);
}

bool TextsDocument::CanUndoDelete() const {
    // If a deletion leaves revision 8, undo is offered while the revision is 8; one more edit
    // makes it 9 and the offer lapses.
    return deleted_ && deleted_->revision == texts_.Revision();
}

std::optional<TextsDocument::Restored> TextsDocument::UndoDelete() {
    if (!CanUndoDelete()) return std::nullopt;
    // deleted_ is emptied before the edit, so a deletion is undone at most once, even if the
    // insertion is refused.
    const Deleted deleted = *std::exchange(deleted_, std::nullopt);
    const bool back = Edit([&] {
        // InsertTemplate answers with a refusal and InsertRecent with a bool; both become "was it
        // put back".
        return deleted.where.isTemplate
                   ? texts_.InsertTemplate(deleted.where.index, deleted.text).empty()
                   : texts_.InsertRecent(deleted.where.index, deleted.text);
    });
    if (!back) return std::nullopt;
    return deleted.where;
}

bool TextsDocument::MoveTemplateUp(size_t index) {
    return Edit([&] { return texts_.MoveTemplateUp(index); });
}

bool TextsDocument::MoveTemplateDown(size_t index) {
    return Edit([&] { return texts_.MoveTemplateDown(index); });
}

bool TextsDocument::Remember(std::u16string_view text) {
    return Edit([&] { return texts_.Remember(text); });
}

void TextsDocument::SetRemembering(bool on) {
    Edit([&] { texts_.SetRemembering(on); });
}

SaveResult TextsDocument::ClearRecent(QWidget* parent) {
    Edit([&] { texts_.ClearRecent(); });
    // Saves even when the list was already empty.
    return Save(parent, SaveOccasion::kOnRequest);
}

TableRead TextsDocument::ReadTable(const std::filesystem::path& path) {
    // Loading goes through Edit too, so views refresh when it changed the texts.
    return Edit([&] { return TableReadOf(texts_.Load(path)); });
}

bool TextsDocument::WriteTable(const std::filesystem::path& path, std::error_code& error) {
    return texts_.Save(path, &error);
}

}  // namespace velmora
