#pragma once

// FindBar: the small find-in-page bar that lies over the top right corner of a web view.
// Typing searches as one types; Enter goes to the next match, Shift+Enter to the previous one,
// Esc closes the bar (and takes the highlighting away). The count reads "N из M": the match
// shown and the number of matches ("0 из 0" when there is none); it is empty while the text
// is.

#include <QFrame>
#include <QString>

class QLabel;
class QLineEdit;
class QToolButton;
class QWebEngineView;

namespace velmora {

class FindBar : public QFrame {
    Q_OBJECT

public:
    // Lies over view, a descendant of parent (or parent itself), and follows parent's size. The
    // view must outlive the bar; so it does when both are parent's children. Hidden at first.
    FindBar(QWebEngineView* view, QWidget* parent);
    ~FindBar() override;

    // Shows the bar with the focus in its text, all of it selected, and searches it again.
    void Open();
    // Hides the bar, clears the highlighting and gives the focus back to the view.
    void Close();
    void FindNext();
    void FindPrevious();

    QLineEdit* Edit() const { return edit_; }
    // The count as shown, for example "2 из 3".
    QString CountText() const;

    // "N из M".
    static QString FormatCount(int active, int total);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Find(bool backward);
    void Place();

    QWebEngineView* view_;
    QLineEdit* edit_;
    QLabel* count_;
    QToolButton* previous_;
    QToolButton* next_;
    QToolButton* close_;
    quint64 search_ = 0;  // counts the searches asked for
};

}  // namespace velmora
