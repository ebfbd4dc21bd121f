#include "platform/boxes/messagebox.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>

namespace velmora {

namespace {

MessageBoxHook& Hook() {
    static MessageBoxHook hook;
    return hook;
}

QMessageBox::StandardButton Answer(const QMessageBox& box, const MessageBoxSpec& content) {
    QAbstractButton* clicked = box.clickedButton();
    const QMessageBox::StandardButton answer =
        clicked != nullptr ? box.standardButton(clicked) : QMessageBox::NoButton;
    return answer != QMessageBox::NoButton ? answer : DefaultAnswer(content);
}

}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const MessageBoxSpec& content) {
    QString caption = content.caption;
    if (caption.isEmpty()) caption = QGuiApplication::applicationDisplayName();
    if (caption.isEmpty()) caption = QStringLiteral("Velmora");
    auto box = std::make_unique<QMessageBox>(content.icon, caption, content.text,
                                             QMessageBox::NoButton, parent);
    // Texts carry file names and addresses, which may look like markup.
    box->setTextFormat(Qt::PlainText);
    if (!content.informativeText.isEmpty()) box->setInformativeText(content.informativeText);
    QMessageBox::StandardButtons all;
    for (const auto& [button, caption_text] : content.buttons) all |= button;
    if (all == QMessageBox::NoButton) all = QMessageBox::Ok;
    box->setStandardButtons(all);
    for (const auto& [button, caption_text] : content.buttons) {
        if (!caption_text.isEmpty()) box->button(button)->setText(caption_text);
    }
    if (content.defaultButton != QMessageBox::NoButton) {
        box->setDefaultButton(content.defaultButton);
        box->setEscapeButton(box->button(content.defaultButton));
    }
    return box;
}

QMessageBox::StandardButton DefaultAnswer(const MessageBoxSpec& content) {
    return content.defaultButton != QMessageBox::NoButton ? content.defaultButton : QMessageBox::Ok;
}

QMessageBox::StandardButton AskMessageBox(QWidget* parent, const MessageBoxSpec& content) {
    if (Hook()) {
        if (const std::optional<QMessageBox::StandardButton> answer = Hook()(content)) {
            return *answer;
        }
    }
    // The parent may go while the box waits (the window closed meanwhile), and the box with it.
    QPointer<QMessageBox> box = MakeMessageBox(parent, content).release();
    box->exec();
    if (box.isNull()) return DefaultAnswer(content);
    const QMessageBox::StandardButton answer = Answer(*box, content);
    delete box;
    return answer;
}

void OpenMessageBox(QWidget* parent, const MessageBoxSpec& content, QObject* context,
                    std::function<void(QMessageBox::StandardButton)> answer, BoxModality modality) {
    if (Hook()) {
        if (const std::optional<QMessageBox::StandardButton> given = Hook()(content)) {
            answer(*given);
            return;
        }
    }
    QMessageBox* box = MakeMessageBox(parent, content).release();
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(
        box, &QMessageBox::finished, context,
        [box, content, answer = std::move(answer)](int) { answer(Answer(*box, content)); });
    if (modality == BoxModality::kWindow) {
        box->open();
    } else {
        box->setModal(false);
        box->show();
    }
}

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

}  // namespace velmora
