#pragma once

// TextsPanel: the message texts' half of the "Контакты" page (app/contactspage/textsdocument.h):
// the templates in the user's order with an edit box and "Добавить", "Изменить", "Удалить",
// "Вверх", "Вниз"; the recent texts, newest first; the switch "Запоминать набранные тексты";
// and "Очистить", which empties the recent list and rewrites texts.fdf at once. A template
// chosen in the list goes into the edit box; a recent text can be deleted or made a template
// (its context menu, Delete and Insert); a deleted template or text can be brought back
// ("Отменить" in the panel's notice). Lists show each text by its first 40 characters,
// the whole text as the tooltip.

#include <QObject>

class QCheckBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace velmora {

class TextsDocument;
class UndoNotice;

class TextsPanel : public QObject {
    Q_OBJECT

public:
    // The panel's controls, from the page's description.
    struct Controls {
        QListWidget* templates;
        QPlainTextEdit* templateEd;
        QPushButton* add;
        QPushButton* change;
        QPushButton* remove;
        QPushButton* up;
        QPushButton* down;
        QListWidget* recent;
        QCheckBox* remember;
        QPushButton* clear;
        UndoNotice* undo;  // says what a deletion took and brings it back
    };

    // page: the controls' page, parent of the boxes.
    TextsPanel(const Controls& controls, QWidget* page);
    ~TextsPanel() override;

    // Shows texts (nullptr: nothing); it must outlive the panel or be taken away first.
    void Attach(TextsDocument* texts);

    // --- Handlers of the controls. Connected ones run through Guarded.
    void TemplateAddBtnClick();
    void TemplateChangeBtnClick();
    // Deletes the chosen template (also the Delete key in the list) and offers to bring it
    // back.
    void TemplateDeleteBtnClick();
    void TemplateUpBtnClick();
    void TemplateDownBtnClick();
    void TemplatesListCurrentRowChanged(int row);
    void RememberBoxToggled(bool on);
    void ClearRecentBtnClick();
    // The recent list's context menu and keys: "Удалить" (Delete) takes the chosen text out
    // and offers to bring it back; "Сделать шаблоном" (Insert) adds it to the templates.
    void RecentDeleteClick();
    void RecentMakeTemplateClick();

private:
    // The lists and the switch as the document holds them; the current template stays.
    void Show();
    void Refuse(const std::u16string& refusal);
    // The notice for the deletion just made (what it took, shortened).
    void OfferUndo(const QString& what, const std::u16string& text);

    Controls ui_;
    QWidget* page_;
    TextsDocument* texts_ = nullptr;
};

}  // namespace velmora
