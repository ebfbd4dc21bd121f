#pragma once

// The boxes a web page makes the program show: the download question, the notification and
// certificate questions, a script's alert, confirm and prompt and the question before leaving a
// page. A page must not be able to bury the user in them or hold the program hostage, so they
// differ from the program's own boxes in four ways:
//
//   - One at a time, for all pages together. While one is open (or answered by the test hook),
//     every further one is refused without a question: the caller gets no answer and gives the
//     page its safe answer.
//
//       AskForPage(view, download question)   -> the box; meanwhile
//       AskForPage(view2, alert)              -> std::nullopt at once, nothing shown
//
//   - They block the page's window only as far as input goes: clicks, keys and shortcuts into
//     it are dropped, but the window's close button works, as in a browser, where the page's
//     box never keeps the window from closing.
//
//   - The box takes the keyboard when it opens, also where no window manager would give it
//     (a bare X server), and gives it back to the field that had it when it closes.
//
//   - Closing the window (however: its close button, window.close(), a termination signal)
//     first answers its open page box with the default, as Escape would; then the window's own
//     close runs as always (the main window saves its table).
//
// The boxes go through the test hook of platform/boxes/messagebox.h like every other box.

#include <functional>
#include <optional>

#include "platform/boxes/messagebox.h"

class QObject;
class QWidget;

namespace velmora {

// Whether a page's box is open now (or its answer is being asked of the test hook).
bool PageBoxOpen();

// Shows content for the page shown in view (the box's parent) and waits for the answer, in an
// event loop of its own, as a modal box would. std::nullopt, with nothing shown, while another
// page's box is open. The answer is content's default when view or its window goes meanwhile.
// Whatever the page's view ran into meanwhile (a window closed) is deleted only once this returns
// (see DeleteOutsidePageBoxes).
std::optional<BoxAnswer> AskForPage(QWidget* view, const MessageBoxSpec& content);

// Shows content for the page shown in view without waiting: answer runs once, when the box is
// closed. false (nothing shown, answer never runs) while another page's box is open. Nothing
// runs when context is destroyed first.
bool OpenForPage(QWidget* view, const MessageBoxSpec& content, QObject* context,
                 std::function<void(const BoxAnswer&)> answer);

// Answers the open page box, if any, with its default, as Escape would.
void AnswerPageBoxWithDefault();

// Deletes object once no AskForPage is waiting (at once, through deleteLater, when none is).
// A window whose page waits for an answer inside the engine's own call must outlive that call.
void DeleteOutsidePageBoxes(QObject* object);

}  // namespace velmora
