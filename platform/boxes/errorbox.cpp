/*
 * Turns a message into a critical box with a single OK button and shows it through AskMessageBox,
 * so a message box hook can answer it too.
 */
#include "platform/boxes/errorbox.h"

namespace velmora {

QString ErrorBoxText(const QString& message) {
    // Compares character codes: "код 5" becomes "код 5." because '5' is U+0035, while a text
    // ending in '.' stays as it is.
    if (!message.isEmpty() && message.back() > QChar(u'.')) return message + u'.';
    return message;
}

MessageBoxSpec ErrorBox(const QString& message) {
    MessageBoxSpec content;
    content.icon = QMessageBox::Critical;
    content.text = ErrorBoxText(message);  // errors quote addresses from the table: plain text
    content.buttons = {{QMessageBox::Ok, QString()}};
    return content;
}

bool IsErrorBox(const MessageBoxSpec& content) {
    return content.icon == QMessageBox::Critical && content.buttons.size() == 1 &&
           content.buttons.front().first == QMessageBox::Ok && content.informativeText.isEmpty();
}

void ShowErrorBox(QWidget* parent, const QString& message) {
    AskMessageBox(parent, ErrorBox(message));
}

QString UnknownErrorText() { return QStringLiteral("Неизвестная ошибка"); }

}  // namespace velmora
