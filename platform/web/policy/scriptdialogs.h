#pragma once

// A page's script dialogs: alert, confirm, prompt and the question before leaving a page that
// asked for it (beforeunload). They are the program's boxes in Russian, captioned with the
// site's host, shown one at a time as page boxes (platform/boxes/pagebox.h). From a page's second
// dialog on, the box offers "Запретить этой странице показывать окна"; once the user ticks it,
// the page's dialogs get their default answer at once, without a box, until the program opens
// another address in the page (Reset). A loop of alerts thus costs the user two answers.
//
//   alert("Привет") from http://sms.example:8080 -> a box "sms.example:8080", text "Привет", "ОК"
//   confirm(...)    -> "ОК" / "Отмена" (the default)       answer: true only for "ОК"
//   prompt(q, "7")  -> an input line holding "7", "ОК" / "Отмена" (the default)
//   beforeunload    -> "Покинуть страницу" (the default, and Enter) / "Остаться" (Escape): a
//                      page cannot keep the user from leaving by having its dialogs blocked or
//                      unanswered, and Escape stays as it does everywhere else
//
// While another page's box is open, a dialog gets its default answer at once, without a box.

#include <QString>
#include <QUrl>

#include "platform/boxes/messagebox.h"

class QWidget;

namespace velmora {

class ScriptDialogs {
public:
    enum class Kind { kAlert, kConfirm, kPrompt, kLeave };

    struct Result {
        bool accepted = false;  // "ОК" / "Покинуть страницу"; an alert is always accepted
        QString text;           // what a prompt's input line held
    };

    // Asks kind for the page shown in view, whose site is site (the dialog's security origin,
    // or the page's address when the engine gives none).
    Result Ask(QWidget* view, Kind kind, const QUrl& site, const QString& message,
               const QString& defaultText = QString());

    // The program has opened another address in the page: counting starts again and its
    // dialogs are shown again.
    void Reset();

    // Whether the user has stopped this page's dialogs.
    bool Blocked() const { return blocked_; }

    // The box for kind, captioned with site's host (with its port, when it has one); offerBlock
    // adds the check box that stops the page's dialogs.
    static MessageBoxSpec Box(Kind kind, const QUrl& site, const QString& message,
                              const QString& defaultText, bool offerBlock);
    // The check box's caption.
    static QString BlockCaption();
    // The answer a dialog gets without a box.
    static Result DefaultResult(Kind kind, const QString& defaultText);

private:
    int shown_ = 0;  // boxes shown since the last Reset
    bool blocked_ = false;
};

}  // namespace velmora
