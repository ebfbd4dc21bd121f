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

void TextsDocument::Announce(uint64_t revision) {
    if (texts_.Revision() != revision) emit textsChanged();
}

std::u16string TextsDocument::AddTemplate(std::u16string_view text) {
    const uint64_t before = texts_.Revision();
    std::u16string refusal = texts_.AddTemplate(text);
    Announce(before);
    return refusal;
}

std::u16string TextsDocument::ChangeTemplate(size_t index, std::u16string_view text) {
    const uint64_t before = texts_.Revision();
    std::u16string refusal = texts_.ChangeTemplate(index, text);
    Announce(before);
    return refusal;
}

void TextsDocument::DeleteTemplate(size_t index) {
    const uint64_t before = texts_.Revision();
    texts_.DeleteTemplate(index);
    Announce(before);
}

bool TextsDocument::MoveTemplateUp(size_t index) {
    const uint64_t before = texts_.Revision();
    const bool moved = texts_.MoveTemplateUp(index);
    Announce(before);
    return moved;
}

bool TextsDocument::MoveTemplateDown(size_t index) {
    const uint64_t before = texts_.Revision();
    const bool moved = texts_.MoveTemplateDown(index);
    Announce(before);
    return moved;
}

bool TextsDocument::Remember(std::u16string_view text) {
    const uint64_t before = texts_.Revision();
    const bool kept = texts_.Remember(text);
    Announce(before);
    return kept;
}

void TextsDocument::SetRemembering(bool on) {
    const uint64_t before = texts_.Revision();
    texts_.SetRemembering(on);
    Announce(before);
}

SaveResult TextsDocument::ClearRecent(QWidget* parent) {
    const uint64_t before = texts_.Revision();
    texts_.ClearRecent();
    Announce(before);
    return Save(parent, SaveOccasion::kOnRequest);
}

TableRead TextsDocument::ReadTable(const std::filesystem::path& path) {
    const uint64_t before = texts_.Revision();
    const TableRead read = TableReadOf(texts_.Load(path));
    Announce(before);
    return read;
}

bool TextsDocument::WriteTable(const std::filesystem::path& path, std::error_code& error) {
    return texts_.Save(path, &error);
}

}  // namespace velmora
