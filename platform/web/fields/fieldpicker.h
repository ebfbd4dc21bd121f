#pragma once

// FieldPicker: the small chooser that lies over the web view for the focused field of its
// page: a text to filter by (as one types), the entries a FieldFiller gives for it, and a line
// for a notice (why the field refused the last choice). The entry Enter takes is highlighted,
// the first one to begin with; Up and Down choose another; a click takes the entry clicked;
// Esc closes the picker and gives the focus back to the view. A click elsewhere closes it too.
//
//   picker.Open(&contacts, fieldRect);   // focus in its text, the entries for ""
//   ... the user types "ива", presses Enter ...
//   -> chosen("+79161234567"): the picker is hidden, the view has the focus again
//   picker.Reopen("Поле ждёт номер с кодом +7 …");  // as it was, with the notice

#include <QFrame>
#include <QRect>
#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;
class QWebEngineView;

namespace velmora {

class FieldFiller;

class FieldPicker : public QFrame {
    Q_OBJECT

public:
    // At most this many entries are shown; the rest wait for a narrower filter.
    static constexpr qsizetype kMaxShown = 200;

    // Lies over view, a descendant of parent (or parent itself). The view must outlive the
    // picker; so it does when both are parent's children. Hidden at first.
    FieldPicker(QWebEngineView* view, QWidget* parent);
    ~FieldPicker() override;

    // Shows the picker under anchor (the field, in parent's coordinates; above it where
    // parent ends) with filler's entries for an empty filter and the focus in the filter;
    // notice, when given, above them. filler must outlive the picker's use of it (until Close
    // or the next Open).
    void Open(FieldFiller* filler, const QRect& anchor, const QString& notice = QString());
    // Shows the picker again as it was when it was last hidden, with notice.
    void Reopen(const QString& notice);
    // Hides the picker and gives the focus back to the view.
    void Close();

    QLineEdit* Edit() const { return edit_; }
    QListWidget* List() const { return list_; }
    QString Notice() const;

signals:
    // The user took the entry key. The picker is hidden already and the view has the focus.
    void chosen(const QString& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refresh();
    void Choose(int row);
    void Place();
    void Show();
    void GiveFocusBack();
    void SetNotice(const QString& notice);

    QWebEngineView* view_;
    FieldFiller* filler_ = nullptr;
    QRect anchor_;
    QLabel* notice_;
    QLineEdit* edit_;
    QListWidget* list_;
    QLabel* more_;
};

}  // namespace velmora
