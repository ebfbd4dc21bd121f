#pragma once

// Parts of a hidden control that show nothing while it is hidden but cost start-up time: a line
// edit's clear button and the style's standard icons, which the style reads from the icon theme
// (its index files and the image plugins, a few milliseconds the first time in a process). They
// are made when the control is first shown, before it is painted, whenever that gives the very
// same icons as making them at once: the style of the moment is the skin's (SkinManager), which
// stays the style whether the skin is switched on or off. With any other style they are made at
// once, as the style of the moment would give them.
//
//   EnableClearButtonOnFirstShow(edit);  // edit->isClearButtonEnabled() once edit is shown
//   SetStandardIconOnFirstShow(button, QStyle::SP_ArrowUp);

#include <QStyle>

class QAbstractButton;
class QLineEdit;

namespace velmora {

// Switches on edit's clear button now, or the first time edit is shown.
void EnableClearButtonOnFirstShow(QLineEdit* edit);

// Gives button the style's standard icon now, or the first time button is shown. The icon's
// size is button's icon size either way, so its place does not depend on when it comes.
void SetStandardIconOnFirstShow(QAbstractButton* button, QStyle::StandardPixmap icon);

}  // namespace velmora
