#pragma once

// The window's modal questions and notices, built in one place so that every box has the same
// caption and Russian button texts, and answered by a hook in tests (no modal loop there).
//
//   MessageBoxSpec spec{QMessageBox::Question, text, informative,
//                       {{QMessageBox::Yes, "Заменить"}, {QMessageBox::No, "Не заменять"}},
//                       QMessageBox::No};
//   if (AskMessageBox(window, spec) == QMessageBox::Yes) ...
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
};

// The box spec describes, with the application's display name (or "Velmora") as caption;
// not shown yet. The caller owns it.
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const MessageBoxSpec& spec);

// Shows the box modally and returns the button pressed (spec.defaultButton when the box was
// closed otherwise). While a hook is set, returns the hook's answer instead and shows nothing.
QMessageBox::StandardButton AskMessageBox(QWidget* parent, const MessageBoxSpec& spec);

// Installs (or, with an empty function, removes) the hook that answers AskMessageBox.
void SetMessageBoxHook(std::function<QMessageBox::StandardButton(const MessageBoxSpec&)> hook);

}  // namespace velmora
