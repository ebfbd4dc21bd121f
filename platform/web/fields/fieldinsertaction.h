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
// The picker remembers the field that had the focus when it opened (the context menu the
// field it was opened on), and its choice goes into that field only: when the page has moved the
// focus to another one meanwhile, nothing is typed and the picker says so. A choice asks the page
// what the field is, asks the filler for its text, and types that in; then it reads the field back,
// and when the filler finds that the page made something else of it (CheckInserted), the insertion
// is undone and the picker says why. When the filler refuses (a number the field would make another
// number of), nothing is typed and the picker shows why; likewise when the text is longer than the
// field takes. Without a focused editable field, a note over the view says where to click.
//
// Needs the page script of InstallPageFields.

#include <QAction>
#include <QKeySequence>
#include <QRect>
#include <QString>
#include <QTimer>

class QLabel;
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
    // The note shown when the keys found no focused field, while it shows; else empty.
    QString NoFieldNote() const;

    FieldPicker* Picker() const { return picker_; }
    FieldFiller* Filler() const { return filler_; }
    // Fills the submenu with the filler's entries as they are now (done before it shows).
    void RefreshMenu();

signals:
    // A request has been answered: "changed" (the text went in), "none" (no editable field),
    // "refused" (the filler refused; the picker says why), "too-long" (the field would cut it;
    // the picker says so), "picker" (the picker is open), "moved" (another field has the
    // focus, or none; the picker says so), "blocked" (the page cancelled the input),
    // "undone" (the page made something else of it; it was taken out, the picker says why).
    void finished(const QString& outcome);
    // The text of a choice went in and stayed (just before finished("changed")); serial names
    // the insertion to the page script (velmoraFields.insertedField), until the next one.
    void typedIn(quint64 serial);

private:
    // token: the field the picker or the context menu remembered; 0: the focused one.
    void InsertInto(const QString& key, qint64 token);
    void OpenPickerFor(qint64 token);
    void FillMenu(qint64 token);
    void RememberMenuField();
    void TypeIn(const QString& key, const FillText& text, const PageField& field);
    void CheckField(const QString& key, const QRect& anchor, quint64 serial);
    void ShowRefusal(const QRect& anchor, const QString& notice);
    // When the page's answer says the focus moved off the chosen field: tells the user, reports
    // "moved" and is true.
    bool RefusedAsMoved(const QVariant& described);
    void ShowNoFieldNote();
    // The field's place in the view's parent, for the picker.
    QRect Anchor(const PageField& field) const;

    EngineView* view_;
    FieldFiller* filler_;
    FieldPicker* picker_;
    QMenu* menu_;
    QString all_caption_;
    qint64 token_ = 0;        // the picker's field
    qint64 menu_token_ = 0;   // the field the context menu was opened on
    quint64 insertions_ = 0;  // names each insertion for its read-back
    QRect anchor_;            // the remembered field's place
    QLabel* note_ = nullptr;
    QTimer note_timer_;
};

}  // namespace velmora
