/*
 * Shows an error message in a modal box, or hands the finished text to a hook in its place.
 */
#include "platform/errorbox.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace velmora {

namespace {

std::function<void(const QString&)>& Hook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

}  // namespace

QString ErrorBoxText(const QString& message) {
    // The comparison is by character code: letters and digits lie above '.', so "Failed" becomes
    // "Failed.", while a text ending in '.' or '!' stays as it is. The empty check comes first
    // because back() needs a character.
    if (!message.isEmpty() && message.back() > QChar(u'.')) return message + u'.';
    return message;
}

void ShowErrorBox(QWidget* parent, const QString& message) {
    const QString text = ErrorBoxText(message);
    if (Hook()) {
        Hook()(text);
        return;
    }
    QString caption = QGuiApplication::applicationDisplayName();
    if (caption.isEmpty()) caption = QStringLiteral("Velmora");
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
    // Errors quote addresses from the table, which may look like markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void SetErrorBoxHook(std::function<void(const QString&)> hook) { Hook() = std::move(hook); }

QString UnknownErrorText() { return QStringLiteral("Неизвестная ошибка"); }

}  // namespace velmora
