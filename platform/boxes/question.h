#pragma once

// Yes/no questions that the web view puts to the user on a page's behalf (save a download,
// allow notifications). The safe answer is always "no": it is the box's default and its
// Escape button, and a box closed any other way also answers "no".
//
//   Question{"Загрузка файла", "Сохранить …?", "Сохранить", "Отмена"}
//     Enter, Esc or the window's close button -> false; only a press of "Сохранить" -> true
//
// The boxes are shown through platform/boxes/messagebox.h, so its hook answers them in tests
// (QMessageBox::Yes for acceptLabel).

#include <functional>

#include <QString>

#include "platform/boxes/messagebox.h"

class QObject;
class QWidget;

namespace velmora {

struct Question {
    QString title;
    QString text;         // shown as plain text: a site's file name is never read as markup
    QString acceptLabel;  // the button that says yes ("Сохранить", "Разрешить")
    QString refuseLabel;  // the default button ("Отмена", "Запретить")
};

// The box for question: the question icon, acceptLabel as QMessageBox::Yes and refuseLabel as
// QMessageBox::No, the default and escape button.
MessageBoxSpec QuestionBox(const Question& question);

// Asks in a modal box and returns true only when the user pressed acceptLabel.
bool AskNow(QWidget* parent, const Question& question);

// Asks without waiting: the box opens window-modal and answer runs once, when it is closed,
// with true only for acceptLabel. Nothing runs when context is destroyed first.
void AskLater(QWidget* parent, const Question& question, QObject* context,
              std::function<void(bool)> answer);

}  // namespace velmora
