/*
 * Turns a yes/no question into a message box spec and reduces the button that comes back to a
 * bool, both for a caller that waits and for one that passes a callback.
 */
#include "platform/boxes/question.h"

#include <utility>

namespace velmora {

MessageBoxSpec QuestionBox(const Question& question) {
    MessageBoxSpec content;
    content.icon = QMessageBox::Question;
    content.text = question.text;
    content.buttons = {{QMessageBox::Yes, question.acceptLabel},
                       {QMessageBox::No, question.refuseLabel}};
    content.defaultButton = QMessageBox::No;
    content.caption = question.title;
    return content;
}

bool AskNow(QWidget* parent, const Question& question) {
    // Comparing with Yes turns every other result into a no, including a default returned because
    // nothing was pressed.
    return AskMessageBox(parent, QuestionBox(question)) == QMessageBox::Yes;
}

void AskLater(QWidget* parent, const Question& question, QObject* context,
              std::function<void(bool)> answer) {
    OpenMessageBox(parent, QuestionBox(question), context,
                   [answer = std::move(answer)](QMessageBox::StandardButton button) {
                       answer(button == QMessageBox::Yes);
                   });
}

}  // namespace velmora
