#include "platform/boxes/errorbox.h"

#include <QMessageBox>

#include "platform/boxes/messagebox.h"

namespace velmora {

namespace {

std::function<void(const QString&)>& Hook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

}  // namespace

QString ErrorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back() > QChar(u'.')) return message + u'.';
    return message;
}

void ShowErrorBox(QWidget* parent, const QString& message) {
    const QString text = ErrorBoxText(message);
    if (Hook()) {
        Hook()(text);
        return;
    }
    MessageBoxSpec content;
    content.icon = QMessageBox::Critical;
    content.text = text;  // errors quote addresses from the table: plain text, as every box
    content.buttons = {{QMessageBox::Ok, QString()}};
    MakeMessageBox(parent, content)->exec();
}

void SetErrorBoxHook(std::function<void(const QString&)> hook) { Hook() = std::move(hook); }

QString UnknownErrorText() { return QStringLiteral("Неизвестная ошибка"); }

}  // namespace velmora
