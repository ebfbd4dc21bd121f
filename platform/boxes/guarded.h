#pragma once

// Guarded: every handler connected to a signal is wrapped in it, so that an exception ends that
// handler, is shown in the error box, and never unwinds through Qt's frames.
//
//   connect(button, &QPushButton::clicked, window, Guarded(window, [] { throw Error("x"); }));
//     a click -> the error box "x."; the program goes on

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/boxes/errorbox.h"

namespace velmora {

// Returns a callable for connect(): it runs f, with the signal's arguments when f accepts
// them and with none otherwise, and shows any exception f throws in ShowErrorBox (parent may
// be destroyed meanwhile; the box then has no parent). Nothing escapes the callable.
template <class F>
auto Guarded(QWidget* parent, F&& f) {
    return [parent = QPointer<QWidget>(parent),
            f = std::forward<F>(f)](auto&&... args) mutable -> void {
        try {
            if constexpr (std::is_invocable_v<F&, decltype(args)...>) {
                std::invoke(f, std::forward<decltype(args)>(args)...);
            } else {
                static_assert(std::is_invocable_v<F&>,
                              "a guarded handler takes the signal's arguments or none");
                std::invoke(f);
            }
        } catch (const std::exception& e) {
            ShowErrorBox(parent.data(), QString::fromUtf8(e.what()));
        } catch (...) {
            ShowErrorBox(parent.data(), UnknownErrorText());
        }
    };
}

// Connects the button's clicks to owner's handler, guarded as above, the error box going to
// parent:
//   ConnectClicked(window, ui->Button9, window, &TMainForm::Button9Click);
template <class Owner>
void ConnectClicked(QWidget* parent, QAbstractButton* button, Owner* owner,
                    void (Owner::*handler)()) {
    QObject::connect(button, &QAbstractButton::clicked, owner,
                     Guarded(parent, [owner, handler] { (owner->*handler)(); }));
}

}  // namespace velmora
