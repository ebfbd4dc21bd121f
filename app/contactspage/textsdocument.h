#pragma once

// TextsDocument: the message texts of the "Контакты" page (templates, the recent texts and the
// switch "Запоминать набранные тексты"; contacts/messagetexts.h) and their file, texts.fdf,
// beside dat.fdf. The file follows the rules of every table file (app/files/tabledocument.h) and is
// written with mode 0600. Every change goes through the document, which says so with
// textsChanged(), so that the page and the pickers show what it holds:
//
//   TextsDocument texts(folder / "texts.fdf");
//   texts.Load();
//   texts.Remember(u"Буду в семь");     // textsChanged(); the text heads Texts().Recent()
//   texts.ClearRecent(window);          // empties the list and rewrites the file at once

#include <QObject>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "app/files/tabledocument.h"
#include "contacts/messagetexts.h"

namespace velmora {

class TextsDocument : public QObject, public TableDocument {
    Q_OBJECT

public:
    static constexpr char kFileName[] = "texts.fdf";

    explicit TextsDocument(std::filesystem::path path, QObject* parent = nullptr);
    ~TextsDocument() override;

    const MessageTexts& Texts() const { return texts_; }

    // --- Edits: MessageTexts' operations of the same name; each that changed something emits
    // textsChanged(). DeleteTemplate and DeleteRecent can be undone (UndoDelete).
    std::u16string AddTemplate(std::u16string_view text);
    std::u16string ChangeTemplate(size_t index, std::u16string_view text);
    void DeleteTemplate(size_t index);
    bool MoveTemplateUp(size_t index);
    bool MoveTemplateDown(size_t index);
    bool Remember(std::u16string_view text);
    // The recent text at index, no longer offered; UndoDelete brings it back.
    void DeleteRecent(size_t index);
    // The recent text at index as a new template, at the end (AddTemplate's refusals).
    std::u16string MakeTemplate(size_t recentIndex);
    void SetRemembering(bool on);
    // Empties the recent list and, since the user wants those texts gone, rewrites the file at
    // once under the file's rules (boxes go to parent).
    SaveResult ClearRecent(QWidget* parent);

    // The last DeleteTemplate or DeleteRecent can be undone: nothing changed the texts since.
    bool CanUndoDelete() const;
    // What UndoDelete brought back, and where.
    struct Restored {
        bool isTemplate = false;
        size_t index = 0;
    };
    // Brings the text of the last deletion back in its place.
    std::optional<Restored> UndoDelete();

signals:
    void textsChanged();

protected:
    TableRead ReadTable(const std::filesystem::path& path) override;
    bool WriteTable(const std::filesystem::path& path, std::error_code& error) override;
    uint64_t TableRevision() const override { return texts_.Revision(); }

private:
    // Runs edit on the texts and emits textsChanged() when it changed them; returns what
    // edit returned.
    template <class Op>
    auto Edit(Op&& edit) {
        const uint64_t before = texts_.Revision();
        if constexpr (std::is_void_v<decltype(edit())>) {
            edit();
            if (texts_.Revision() != before) emit textsChanged();
        } else {
            auto result = edit();
            if (texts_.Revision() != before) emit textsChanged();
            return result;
        }
    }

    struct Deleted {
        Restored where;
        std::u16string text;
        uint64_t revision = 0;  // the texts', right after
    };

    MessageTexts texts_;
    std::optional<Deleted> deleted_;
};

// How the boxes name the texts: "Файл текстов сообщений «…»".
TableNames TextsTableNames();

}  // namespace velmora
