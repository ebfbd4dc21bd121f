/*
 * Connects the message-text controls of the page to a TextsDocument. A handler edits the document,
 * whose textsChanged() signal brings Show, which refills both lists and the check box; only then
 * does the handler place the cursor, relying on the lists being up to date. Show blocks the
 * controls' signals while it works, so a refresh does not come back as a user's action. Deletions
 * are passed to the undo notice once they are done.
 */
#include "app/contactspage/textspanel.h"

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <optional>
#include <string>

#include "app/contactspage/textsdocument.h"
#include "app/contactspage/undonotice.h"
#include "app/pagefields/textfiller.h"
#include "platform/boxes/guarded.h"
#include "platform/boxes/messagebox.h"

namespace velmora {

namespace {

constexpr int kToolTipCharacters = 300;

// Rebuilds the list and puts the cursor back by row number, not by text. Signals are blocked
// because currentRowChanged would load a template into the edit box and overwrite what the user is
// typing there. If the old row no longer exists, the list is left without a current row.
void Fill(QListWidget* list, const std::vector<std::u16string>& texts) {
    const int current = list->currentRow();
    const QSignalBlocker quiet(list);
    list->clear();
    for (const std::u16string& t : texts) {
        const QString text = QString::fromStdU16String(t);
        auto* item = new QListWidgetItem(ShortText(text), list);
        // A long text would make a tooltip of the whole screen, laid out at every hover.
        item->setToolTip(ShortText(text, kToolTipCharacters));
    }
    if (current >= 0 && current < list->count()) list->setCurrentRow(current);
}

}  // namespace

TextsPanel::TextsPanel(const Controls& controls, QWidget* page)
    : QObject(page), ui_(controls), page_(page) {
    // Handlers are bound to this panel, so their connections end with it, while Guarded is given
    // the page.
    const auto on = [this](QPushButton* button, void (TextsPanel::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                Guarded(page_, [this, handler] { (this->*handler)(); }));
    };
    on(ui_.add, &TextsPanel::TemplateAddBtnClick);
    on(ui_.change, &TextsPanel::TemplateChangeBtnClick);
    on(ui_.remove, &TextsPanel::TemplateDeleteBtnClick);
    on(ui_.up, &TextsPanel::TemplateUpBtnClick);
    on(ui_.down, &TextsPanel::TemplateDownBtnClick);
    on(ui_.clear, &TextsPanel::ClearRecentBtnClick);
    connect(ui_.templates, &QListWidget::currentRowChanged, this,
            Guarded(page_, [this](int row) { TemplatesListCurrentRowChanged(row); }));
    // toggled also fires for setChecked from code, which is why Show blocks it.
    connect(ui_.remember, &QCheckBox::toggled, this,
            Guarded(page_, [this](bool checked) { RememberBoxToggled(checked); }));

    // The lists' keys and the recent list's menu: actions of the list, shortcuts only while it
    // has the focus.
    const auto action = [this](QListWidget* list, const QString& text, QKeySequence keys,
                               void (TextsPanel::*handler)()) {
        auto* a = new QAction(text, list);
        a->setShortcut(keys);
        // Both lists have an action on Delete; limiting each shortcut to its own focused list
        // keeps them from clashing.
        a->setShortcutContext(Qt::WidgetShortcut);
        connect(a, &QAction::triggered, this,
                Guarded(page_, [this, handler] { (this->*handler)(); }));
        list->addAction(a);
    };
    action(ui_.templates, QStringLiteral("Удалить"), QKeySequence(Qt::Key_Delete),
           &TextsPanel::TemplateDeleteBtnClick);
    action(ui_.recent, QStringLiteral("Сделать шаблоном"), QKeySequence(Qt::Key_Insert),
           &TextsPanel::RecentMakeTemplateClick);
    action(ui_.recent, QStringLiteral("Удалить"), QKeySequence(Qt::Key_Delete),
           &TextsPanel::RecentDeleteClick);
    // Turns the recent list's actions into its context menu.
    ui_.recent->setContextMenuPolicy(Qt::ActionsContextMenu);
}

TextsPanel::~TextsPanel() = default;

void TextsPanel::Attach(TextsDocument* texts) {
    if (texts_ != nullptr) disconnect(texts_, nullptr, this, nullptr);
    texts_ = texts;
    if (texts_ != nullptr) {
        connect(texts_, &TextsDocument::textsChanged, this, Guarded(page_, [this] { Show(); }));
    }
    // Called directly because a document loaded before it was attached will not signal again by
    // itself.
    Show();
}

void TextsPanel::Show() {
    if (texts_ == nullptr) return;
    const MessageTexts& texts = texts_->Texts();
    Fill(ui_.templates, texts.Templates());
    Fill(ui_.recent, texts.Recent());
    // Otherwise setting the box from the document would send the value back through
    // RememberBoxToggled.
    const QSignalBlocker quiet(ui_.remember);
    ui_.remember->setChecked(texts.Remembering());
}

void TextsPanel::Refuse(const std::u16string& refusal) {
    MessageBoxSpec content;
    content.icon = QMessageBox::Warning;
    content.text = QString::fromStdU16String(refusal);
    content.buttons = {{QMessageBox::Ok, QString()}};
    content.defaultButton = QMessageBox::Ok;
    AskMessageBox(page_, content);
    ui_.templateEd->setFocus(Qt::OtherFocusReason);
}

void TextsPanel::TemplateAddBtnClick() {
    if (texts_ == nullptr) return;
    const std::u16string refusal =
        texts_->AddTemplate(ui_.templateEd->toPlainText().toStdU16String());
    if (!refusal.empty()) {
        Refuse(refusal);
        return;
    }
    // The list has already been refilled, so its last row is the new template.
    ui_.templates->setCurrentRow(ui_.templates->count() - 1);
}

void TextsPanel::TemplateChangeBtnClick() {
    if (texts_ == nullptr) return;
    const int row = ui_.templates->currentRow();
    if (row < 0) {
        Refuse(u"Выберите в списке шаблон, который нужно изменить.");
        return;
    }
    const std::u16string refusal = texts_->ChangeTemplate(
        static_cast<size_t>(row), ui_.templateEd->toPlainText().toStdU16String());
    if (!refusal.empty()) Refuse(refusal);
}

void TextsPanel::TemplateDeleteBtnClick() {
    if (texts_ == nullptr) return;
    const int row = ui_.templates->currentRow();
    if (row < 0 || static_cast<size_t>(row) >= texts_->Texts().Templates().size()) return;
    // Copied before the deletion, since the notice still needs the text afterwards.
    const std::u16string text = texts_->Texts().Templates()[static_cast<size_t>(row)];
    texts_->DeleteTemplate(static_cast<size_t>(row));
    // Deleting the last of five rows gives min(4, 3) = 3, the new last row; deleting the only row
    // gives -1, no current row.
    ui_.templates->setCurrentRow(std::min(row, ui_.templates->count() - 1));
    OfferUndo(QStringLiteral("Шаблон удалён"), text);
}

void TextsPanel::RecentDeleteClick() {
    if (texts_ == nullptr) return;
    const int row = ui_.recent->currentRow();
    if (row < 0 || static_cast<size_t>(row) >= texts_->Texts().Recent().size()) return;
    const std::u16string text = texts_->Texts().Recent()[static_cast<size_t>(row)];
    // From here on it goes as for a template: delete, place the cursor, then offer the undo.
    texts_->DeleteRecent(static_cast<size_t>(row));
    ui_.recent->setCurrentRow(std::min(row, ui_.recent->count() - 1));
    OfferUndo(QStringLiteral("Текст удалён"), text);
}

void TextsPanel::RecentMakeTemplateClick() {
    if (texts_ == nullptr) return;
    const int row = ui_.recent->currentRow();
    if (row < 0) return;
    const std::u16string refusal = texts_->MakeTemplate(static_cast<size_t>(row));
    if (!refusal.empty()) {
        Refuse(refusal);
        return;
    }
    // Making this row current also loads the new template into the edit box, through
    // currentRowChanged.
    ui_.templates->setCurrentRow(ui_.templates->count() - 1);
}

void TextsPanel::OfferUndo(const QString& what, const std::u16string& text) {
    // The arg call with two strings fills both places in one pass, so a "%1" inside the user's
    // text stays as it is. The text is shortened to 24 so that the notice stays small.
    ui_.undo->Offer(
        QStringLiteral("%1: «%2».").arg(what, ShortText(QString::fromStdU16String(text), 24)),
        [this] {
            if (texts_ == nullptr) return;
            const std::optional<TextsDocument::Restored> back = texts_->UndoDelete();
            if (!back) return;
            // The notice serves both lists, so the restored item says which one gets the cursor.
            QListWidget* list = back->isTemplate ? ui_.templates : ui_.recent;
            list->setCurrentRow(static_cast<int>(back->index));
        },
        [this] { return texts_ != nullptr && texts_->CanUndoDelete(); });
}

void TextsPanel::TemplateUpBtnClick() {
    if (texts_ == nullptr) return;
    const int row = ui_.templates->currentRow();
    // Row 0 has nowhere to go and -1 means no selection. After moving row 3 up, the refill leaves
    // the cursor on row 3, now the neighbour, so it is set to 2 to follow the template.
    if (row > 0 && texts_->MoveTemplateUp(static_cast<size_t>(row))) {
        ui_.templates->setCurrentRow(row - 1);
    }
}

void TextsPanel::TemplateDownBtnClick() {
    if (texts_ == nullptr) return;
    const int row = ui_.templates->currentRow();
    // The lower end is left to MoveTemplateDown: when it returns false, the cursor stays.
    if (row >= 0 && texts_->MoveTemplateDown(static_cast<size_t>(row))) {
        ui_.templates->setCurrentRow(row + 1);
    }
}

// Row -1, no current row, keeps the text in the edit box.
void TextsPanel::TemplatesListCurrentRowChanged(int row) {
    if (texts_ == nullptr || row < 0) return;
    const auto& templates = texts_->Texts().Templates();
    if (static_cast<size_t>(row) < templates.size()) {
        ui_.templateEd->setPlainText(
            QString::fromStdU16String(templates[static_cast<size_t>(row)]));
    }
}

void TextsPanel::RememberBoxToggled(bool on) {
    if (texts_ != nullptr) texts_->SetRemembering(on);
}

void TextsPanel::ClearRecentBtnClick() {
    // The page serves as parent for any boxes that saving the file brings up.
    if (texts_ != nullptr) texts_->ClearRecent(page_);
}

}  // namespace velmora
