#include "platform/boxes/messagebox.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QPushButton>

namespace velmora {

namespace {

std::function<QMessageBox::StandardButton(const MessageBoxSpec&)>& Hook() {
    static std::function<QMessageBox::StandardButton(const MessageBoxSpec&)> hook;
    return hook;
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

QMessageBox::StandardButton AskMessageBox(QWidget* parent, const MessageBoxSpec& content) {
    if (Hook()) return Hook()(content);
    const std::unique_ptr<QMessageBox> box = MakeMessageBox(parent, content);
    box->exec();
    QAbstractButton* clicked = box->clickedButton();
    const QMessageBox::StandardButton answer =
        clicked != nullptr ? box->standardButton(clicked) : QMessageBox::NoButton;
    if (answer != QMessageBox::NoButton) return answer;
    return content.defaultButton != QMessageBox::NoButton ? content.defaultButton : QMessageBox::Ok;
}

void SetMessageBoxHook(std::function<QMessageBox::StandardButton(const MessageBoxSpec&)> hook) {
    Hook() = std::move(hook);
}

}  // namespace velmora
