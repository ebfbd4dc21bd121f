#pragma once

// QueueBar: the bar above the web view while a queue runs: "Рассылка: 2 из 12 — Иван Петров,
// +7 916 123-45-67", a note line ("Поле номера на странице не найдено", "Отправлено?"), and
// "Дальше" (Ctrl+Enter), "Пропустить", "Стоп". While it asks "Отправлено?", Enter anywhere in the
// window answers yes, Esc no ("Да" has the focus, "Нет" answers no). It only shows and reports: the
// queue is Mailing's.

#include <QFrame>
#include <QPointer>
#include <QString>

class QLabel;
class QPushButton;

namespace velmora {

class QueueBar : public QFrame {
    Q_OBJECT

public:
    explicit QueueBar(QWidget* parent = nullptr);

    void ShowStatus(const QString& status);
    // A note under the status; an empty one hides it.
    void ShowNote(const QString& note);
    // Asks "Отправлено?", with the focus on "Да".
    void AskSent();
    bool Asking() const;
    // Ends the question (the note goes); the focus goes back to where it was given.
    void EndQuestion();

    QString Status() const;
    QString Note() const;

signals:
    void nextClicked();
    void skipClicked();
    void stopClicked();
    void sentAnswered(bool sent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* status_;
    QLabel* note_;
    QPushButton* next_;
    QPushButton* skip_;
    QPushButton* stop_;
    QPushButton* yes_;
    QPushButton* no_;
    QPointer<QWidget> focus_before_;
};

}  // namespace velmora
