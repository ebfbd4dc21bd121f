#pragma once

// The program's message boxes, built in one place so that every box has the same caption,
// Russian button texts, plain-text texts and a default that Escape also answers. AskMessageBox
// asks the window's questions and is answered by a hook in tests (no modal loop there); the
// web view's questions (platform/question.h) and the error box build their boxes here too.
//
//   MessageBoxSpec content{QMessageBox::Question, text, informative,
//                       {{QMessageBox::Yes, "Заменить"}, {QMessageBox::No, "Не заменять"}},
//                       QMessageBox::No};
//   if (AskMessageBox(window, content) == QMessageBox::Yes) ...
//
// Escape answers the default button, so that a box dismissed without reading it takes the
// safe answer.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QMessageBox>
#include <QString>

namespace velmora {

struct MessageBoxSpec {
    QMessageBox::Icon icon = QMessageBox::Information;
    QString text;
    QString informativeText;
    // The buttons and their captions, in the order given.
    std::vector<std::pair<QMessageBox::StandardButton, QString>> buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // Empty: the application's display name, or "Velmora" when it has none.
    QString caption;
};

// The box content describes, its text shown as plain text (texts carry file names and addresses,
// which may look like markup); no buttons given -> one OK button. Not shown yet; the caller owns
// it.
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const MessageBoxSpec& content);

// Shows the box modally and returns the button pressed (content.defaultButton when the box was
// closed otherwise). While a hook is set, returns the hook's answer instead and shows nothing.
QMessageBox::StandardButton AskMessageBox(QWidget* parent, const MessageBoxSpec& content);

// Installs (or, with an empty function, removes) the hook that answers AskMessageBox.
void SetMessageBoxHook(std::function<QMessageBox::StandardButton(const MessageBoxSpec&)> hook);

}  // namespace velmora
