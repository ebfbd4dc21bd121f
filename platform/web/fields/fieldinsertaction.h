#pragma once

// FieldInsertAction: an entry of the editable field's context menu that puts a text the
// program keeps into the page's focused field ("Вставить номер", "Вставить текст"), with its
// submenu and its picker. The program (a FieldFiller) chooses what is offered and what goes
// in; the page only sees the text arrive as typed input (document.execCommand("insertText"),
// as the transliteration does), so that its masks, its handlers and the SMS counter follow.
//
//   "Вставить номер" ▸ Иван  +7 916 123-45-67     the filler's MenuEntries()
//                      Мама  +7 903 111-22-33
//                      ───────────
//                      Все контакты…             opens the picker (also the action's shortcut)
//
// A choice asks the page what the focused field is, asks the filler for its text, and types
// that in. When the filler refuses (a number the field would make another number of), nothing
// is typed and the picker shows why; likewise when the text is longer than the field takes.
// Without a focused editable field nothing happens.
//
// Needs the page script of InstallPageFields.

#include <QAction>
#include <QKeySequence>
#include <QString>

class QMenu;

namespace velmora {

class EngineView;
class FieldFiller;
class FieldPicker;
struct FillText;
struct PageField;

class FieldInsertAction : public QAction {
    Q_OBJECT

public:
    // Adds itself to view's editable-field context menu and, for keys, to view. allCaption:
    // the submenu's last entry, which opens the picker ("Все контакты…"); empty: none. The
    // picker lies over view inside the view's parent. filler must outlive the action.
    FieldInsertAction(EngineView* view, FieldFiller* filler, const QString& caption,
                      const QKeySequence& keys, const QString& allCaption);
    ~FieldInsertAction() override;

    // Opens the picker for the focused field (what the keys do).
    void OpenPicker();
    // Puts the text of the filler's entry key into the focused field.
    void Insert(const QString& key);

    FieldPicker* Picker() const { return picker_; }
    // Fills the submenu with the filler's entries as they are now (done before it shows).
    void RefreshMenu();

signals:
    // A request has been answered: "changed" (the text went in), "none" (no editable field),
    // "refused" (the filler refused; the picker says why), "too-long" (the field would cut it;
    // the picker says so), "picker" (the picker is open), "moved" (the field changed or lost the
    // focus meanwhile), "blocked" (the page cancelled the input).
    void finished(const QString& outcome);

private:
    void TypeIn(const QString& key, const FillText& text, const PageField& field);
    // The field's place in the view's parent, for the picker.
    QRect Anchor(const PageField& field) const;

    EngineView* view_;
    FieldFiller* filler_;
    FieldPicker* picker_;
    QMenu* menu_;
    QString all_caption_;
};

}  // namespace velmora
