#pragma once

// Every box the program shows: the window's notices and questions, the boxes a page causes
// (questions, script dialogs; shown one at a time through platform/boxes/pagebox.h) and the
// error box (platform/boxes/errorbox.h). Each is described by a MessageBoxSpec and shown here,
// so that every box has the same caption, Russian button texts, plain-text texts and a default
// that Escape also answers, and so that tests answer all of them through one hook:
//
//   MessageBoxSpec content{QMessageBox::Question, text, informative,
//                          {{QMessageBox::Yes, "Заменить"}, {QMessageBox::No, "Не заменять"}},
//                          QMessageBox::No};
//   if (AskMessageBox(window, content) == QMessageBox::Yes) ...
//
// Escape answers the default button, and so does a box closed any other way without a button
// press, so that a box dismissed without reading it takes the safe answer. A box whose default
// is not what Escape means names its own escape button (a page's question before leaving:
// Enter leaves, as the default says, Escape stays); a box closed without a key or a press (its
// window went) still takes the default.

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QMessageBox>
#include <QString>

class QObject;
class QWidget;

namespace velmora {

struct MessageBoxSpec {
    QMessageBox::Icon icon = QMessageBox::Information;
    QString text;
    QString informativeText;
    // The buttons and their captions, in the order given (an empty caption keeps Qt's own).
    std::vector<std::pair<QMessageBox::StandardButton, QString>> buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // What Escape presses; NoButton: the default button.
    QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
    // Empty: the application's display name, or "Velmora" when it has none.
    QString caption;
    // A line the user types into, under the text, holding this text at first (a script's
    // prompt); none when empty.
    std::optional<QString> input;
    // A check box above the buttons with this caption, unchecked at first; none when empty.
    QString checkBox;
};

// What a box was answered with: the button pressed and, where the box has them, the state of
// its check box and the text of its input line. A button alone converts, so that
// `answers << QMessageBox::Yes` reads as before.
struct BoxAnswer {
    BoxAnswer(QMessageBox::StandardButton pressed = QMessageBox::NoButton, bool isChecked = false,
              QString typed = QString())
        : button(pressed), checked(isChecked), text(std::move(typed)) {}

    QMessageBox::StandardButton button;
    bool checked;
    QString text;
};

// A notice: the texts, one OK button, which is also the default.
MessageBoxSpec NoticeBox(QMessageBox::Icon icon, const QString& text,
                         const QString& informative = QString());

// The box content describes, its text shown as plain text (texts carry file names and addresses,
// which may look like markup); no buttons given -> one OK button. Not shown yet; the caller owns
// it. Tests use it to look at a real box; the program shows boxes through the calls below.
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const MessageBoxSpec& content);

// The answer a box gives when it was closed without a button press: its default button, or OK
// when it has none.
QMessageBox::StandardButton DefaultAnswer(const MessageBoxSpec& content);

// The whole answer of a box nobody answered: DefaultAnswer, the check box unchecked, the input
// line's first text.
BoxAnswer DefaultBoxAnswer(const MessageBoxSpec& content);

// The answer a shown box (made by MakeMessageBox) has been given: the button pressed, or
// DefaultAnswer when it was closed otherwise, with its check box's state and input line's text.
BoxAnswer AnswerOf(const QMessageBox& box, const MessageBoxSpec& content);

// The hook's answer for content (see SetMessageBoxHook); std::nullopt when no hook is set or it
// lets the real box be shown. For callers that show boxes of their own making
// (platform/boxes/pagebox.h).
std::optional<BoxAnswer> HookAnswer(const MessageBoxSpec& content);

// Shows the box modally and returns the button pressed (DefaultAnswer when the box was closed
// otherwise, also when parent went away meanwhile).
QMessageBox::StandardButton AskMessageBox(QWidget* parent, const MessageBoxSpec& content);

// How a box shown without waiting relates to its parent's window.
enum class BoxModality {
    kWindow,  // blocks its parent's window until it is answered (a question)
    kNone,    // the user may go on working and read it later (a notice)
};

// Shows the box without waiting; answer runs once, when it is closed, with the button pressed
// (DefaultAnswer otherwise). Nothing runs when context is destroyed first.
void OpenMessageBox(QWidget* parent, const MessageBoxSpec& content, QObject* context,
                    std::function<void(QMessageBox::StandardButton)> answer,
                    BoxModality modality = BoxModality::kWindow);

// The one hook through which tests answer boxes without a modal loop: while it is set, every
// AskMessageBox and OpenMessageBox (and so every question, error box and page's box) first calls
// it with the box it would show. An answer is taken as the user's (the button pressed, the check
// box's state, the text typed) and nothing is shown (OpenMessageBox then runs its answer at
// once); std::nullopt lets the real box be shown, for a test that looks at the box itself. An
// empty function removes the hook.
using MessageBoxHook = std::function<std::optional<BoxAnswer>(const MessageBoxSpec&)>;
void SetMessageBoxHook(MessageBoxHook hook);

}  // namespace velmora
