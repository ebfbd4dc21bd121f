/*
 * Asks yes/no questions with custom button labels, either blocking or through a callback, and
 * without a hook answers true only for a click on the accept button. A hook, when set, decides
 * instead and no box is made.
 */
#include "platform/question.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace velmora {

namespace {

std::function<bool(const Question&)>& Hook() {
    static std::function<bool(const Question&)> hook;
    return hook;
}

QAbstractButton* AcceptButton(QMessageBox* box) {
    return box->property("velmoraAccept").value<QAbstractButton*>();
}

}  // namespace

QMessageBox* MakeQuestionBox(QWidget* parent, const Question& question) {
    auto* box = new QMessageBox(parent);
    box->setIcon(QMessageBox::Question);
    box->setWindowTitle(question.title);
    box->setTextFormat(Qt::PlainText);
    box->setText(question.text);
    QPushButton* accept = box->addButton(question.acceptLabel, QMessageBox::AcceptRole);
    QPushButton* refuse = box->addButton(question.refuseLabel, QMessageBox::RejectRole);
    box->setDefaultButton(refuse);
    box->setEscapeButton(refuse);
    // Custom buttons have no standard button value to be recognised by, so the box carries its
    // accept button as a dynamic property for the later comparison.
    box->setProperty("velmoraAccept", QVariant::fromValue<QAbstractButton*>(accept));
    return box;
}

bool AskNow(QWidget* parent, const Question& question) {
    if (Hook()) return Hook()(question);
    // The parent may go while the box waits (the window closed meanwhile): that answers no.
    QPointer<QMessageBox> box = MakeQuestionBox(parent, question);
    box->exec();
    if (box.isNull()) return false;
    const bool yes = box->clickedButton() != nullptr && box->clickedButton() == AcceptButton(box);
    // The box outlives exec as a child of parent, so it is freed here, after its clicked button
    // has been read.
    delete box;
    return yes;
}

void AskLater(QWidget* parent, const Question& question, QObject* context,
              std::function<void(bool)> answer) {
    if (Hook()) {
        // With a hook, answer runs before AskLater returns, and context plays no part.
        answer(Hook()(question));
        return;
    }
    QMessageBox* box = MakeQuestionBox(parent, question);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Deletion on close is deferred, so box is still valid in this handler. With context as the
    // receiver, its destruction drops the connection and answer never runs.
    QObject::connect(box, &QMessageBox::finished, context, [box, answer = std::move(answer)](int) {
        answer(box->clickedButton() != nullptr && box->clickedButton() == AcceptButton(box));
    });
    box->open();
}

void SetQuestionHook(std::function<bool(const Question&)> hook) { Hook() = std::move(hook); }

}  // namespace velmora
