#pragma once

// UndoNotice: the line that says what a deletion took ("Удалено контактов: 3.") with the
// button "Отменить", which brings it back. It shows until the deletion can no longer be undone
// (the list changed since: its valid() says so), until the next deletion takes its place, or
// until it is used; then it hides and takes no room.
//
//   notice->Offer(u"Шаблон удалён.", [&] { texts.UndoDelete(); },
//                 [&] { return texts.CanUndoDelete(); });
//   notice->Undo();   // what "Отменить" does; false when nothing is offered any more

#include <QFrame>
#include <QTimer>

#include <functional>

class QLabel;
class QPushButton;

namespace velmora {

class UndoNotice : public QFrame {
    Q_OBJECT

public:
    explicit UndoNotice(QWidget* parent = nullptr);
    ~UndoNotice() override;

    void Offer(const QString& text, std::function<void()> undo, std::function<bool()> valid);
    bool Undo();
    // An undo is offered and still possible.
    bool Offered() const;
    QString Text() const;
    QPushButton* UndoButton() const { return button_; }

signals:
    void offered();

private:
    void Withdraw();

    QLabel* label_;
    QPushButton* button_;
    QTimer check_;
    std::function<void()> undo_;
    std::function<bool()> valid_;
};

}  // namespace velmora
