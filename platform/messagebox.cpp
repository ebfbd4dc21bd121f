/*
 * Builds message boxes from a spec and runs them modally, giving back one standard button.
 * AskMessageBox turns to the hook first and builds a box only when none is set. The hook is a
 * single static for the whole process.
 */
#include "platform/messagebox.h"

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

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const MessageBoxSpec& spec) {
    QString caption = spec.caption;
    if (caption.isEmpty()) caption = QGuiApplication::applicationDisplayName();
    if (caption.isEmpty()) caption = QStringLiteral("Velmora");
    auto box =
        std::make_unique<QMessageBox>(spec.icon, caption, spec.text, QMessageBox::NoButton, parent);
    // Texts carry file names and addresses, which may look like markup.
    box->setTextFormat(Qt::PlainText);
    if (!spec.informativeText.isEmpty()) box->setInformativeText(spec.informativeText);
    QMessageBox::StandardButtons all;
    for (const auto& [button, caption_text] : spec.buttons) all |= button;
    // A spec that lists no buttons still gets one to close the box with.
    if (all == QMessageBox::NoButton) all = QMessageBox::Ok;
    box->setStandardButtons(all);
    // button() finds a button only once setStandardButtons has created it, so the captions come
    // second; an empty caption keeps Qt's own text.
    for (const auto& [button, caption_text] : spec.buttons) {
        if (!caption_text.isEmpty()) box->button(button)->setText(caption_text);
    }
    if (spec.defaultButton != QMessageBox::NoButton) {
        box->setDefaultButton(spec.defaultButton);
        // defaultButton has to be one of the spec's buttons, since button() returns null for one
        // the box does not have.
        box->setEscapeButton(box->button(spec.defaultButton));
    }
    return box;
}

QMessageBox::StandardButton AskMessageBox(QWidget* parent, const MessageBoxSpec& spec) {
    if (Hook()) return Hook()(spec);
    const std::unique_ptr<QMessageBox> box = MakeMessageBox(parent, spec);
    box->exec();
    QAbstractButton* clicked = box->clickedButton();
    const QMessageBox::StandardButton answer =
        clicked != nullptr ? box->standardButton(clicked) : QMessageBox::NoButton;
    if (answer != QMessageBox::NoButton) return answer;
    // Reached when no button was recorded, as when code closes the box: a Yes/No spec with default
    // No yields No, one without a default yields Ok.
    return spec.defaultButton != QMessageBox::NoButton ? spec.defaultButton : QMessageBox::Ok;
}

void SetMessageBoxHook(std::function<QMessageBox::StandardButton(const MessageBoxSpec&)> hook) {
    Hook() = std::move(hook);
}

}  // namespace velmora
