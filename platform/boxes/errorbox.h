#pragma once

// The application's one error box: what a handler that failed shows (see
// platform/boxes/guarded.h, which routes every handler's exception here).
//
//   ErrorBoxText("Не удалось открыть адрес «x»")  -> "Не удалось открыть адрес «x»."
//   ErrorBoxText("x!")                            -> "x!" ('!' lies below '.')

#include <QString>

#include "platform/boxes/messagebox.h"

class QWidget;

namespace velmora {

// The text the box shows for message: message with a "." appended when its last character's
// code lies above that of '.' (U+002E); an empty message stays empty.
QString ErrorBoxText(const QString& message);

// The error box for message: ErrorBoxText(message), the critical icon, one OK button, the
// application's display name (or "Velmora") as caption.
MessageBoxSpec ErrorBox(const QString& message);

// Whether content is an error box (tests tell error boxes from the program's other boxes).
bool IsErrorBox(const MessageBoxSpec& content);

// Shows ErrorBox(message) modally and returns when it is closed.
void ShowErrorBox(QWidget* parent, const QString& message);

// The text shown for an exception that carries no message of its own (not a std::exception).
QString UnknownErrorText();

}  // namespace velmora
