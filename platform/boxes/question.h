#pragma once

// Yes/no questions that the web view puts to the user on a page's behalf (save a download,
// allow notifications). The safe answer is always "no": it is the box's default and its
// Escape button, and a box closed any other way also answers "no".
//
//   Question{"Загрузка файла", "Сохранить …?", "Сохранить", "Отмена"}
//     Enter, Esc or the window's close button -> false; only a press of "Сохранить" -> true

#include <functional>

#include <QString>

class QMessageBox;
class QObject;
class QWidget;

namespace velmora {

struct Question {
    QString title;
    QString text;         // shown as plain text: a site's file name is never read as markup
    QString acceptLabel;  // the button that says yes ("Сохранить", "Разрешить")
    QString refuseLabel;  // the default button ("Отмена", "Запретить")
};

// The box for question: the question icon, the two buttons, refuseLabel as default
// and escape button. Not shown yet; the caller owns it (or its parent does).
QMessageBox* MakeQuestionBox(QWidget* parent, const Question& question);

// Asks in a modal box and returns true only when the user pressed acceptLabel. With a hook set,
// returns the hook's answer instead, without a box.
bool AskNow(QWidget* parent, const Question& question);

// Asks without waiting: the box opens window-modal and answer runs once, when it is closed,
// with true only for acceptLabel. Nothing runs when context is destroyed first. With a hook
// set, answer runs at once with the hook's answer.
void AskLater(QWidget* parent, const Question& question, QObject* context,
              std::function<void(bool)> answer);

// Replaces every box with hook (tests answer without a modal loop); an empty function restores
// the boxes.
void SetQuestionHook(std::function<bool(const Question&)> hook);

}  // namespace velmora
