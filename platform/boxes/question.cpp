#include "platform/boxes/question.h"

#include <QMessageBox>
#include <QPointer>

#include "platform/boxes/messagebox.h"

namespace velmora {

namespace {

std::function<bool(const Question&)>& Hook() {
    static std::function<bool(const Question&)> hook;
    return hook;
}

// Only a press of acceptLabel says yes; Escape and the close button press refuseLabel.
bool Accepted(const QMessageBox* box) {
    return box->clickedButton() != nullptr &&
           box->standardButton(box->clickedButton()) == QMessageBox::Yes;
}

}  // namespace

QMessageBox* MakeQuestionBox(QWidget* parent, const Question& question) {
    MessageBoxSpec content;
    content.icon = QMessageBox::Question;
    content.text = question.text;
    content.buttons = {{QMessageBox::Yes, question.acceptLabel},
                       {QMessageBox::No, question.refuseLabel}};
    content.defaultButton = QMessageBox::No;
    content.caption = question.title;
    return MakeMessageBox(parent, content).release();
}

bool AskNow(QWidget* parent, const Question& question) {
    if (Hook()) return Hook()(question);
    // The parent may go while the box waits (the window closed meanwhile): that answers no.
    QPointer<QMessageBox> box = MakeQuestionBox(parent, question);
    box->exec();
    if (box.isNull()) return false;
    const bool yes = Accepted(box);
    delete box;
    return yes;
}

void AskLater(QWidget* parent, const Question& question, QObject* context,
              std::function<void(bool)> answer) {
    if (Hook()) {
        answer(Hook()(question));
        return;
    }
    QMessageBox* box = MakeQuestionBox(parent, question);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, context,
                     [box, answer = std::move(answer)](int) { answer(Accepted(box)); });
    box->open();
}

void SetQuestionHook(std::function<bool(const Question&)> hook) { Hook() = std::move(hook); }

}  // namespace velmora
