#pragma once

// The application's one error box. Every handler connected to a signal is wrapped in Guarded,
// so an exception ends that handler, is shown here, and never unwinds through Qt's frames.

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

#include <QPointer>
#include <QString>
#include <QWidget>

namespace velmora {

// The text the box shows for message: message with a "." appended when its last character's
// code lies above that of '.' (U+002E); an empty message stays empty.
QString ErrorBoxText(const QString& message);

// Shows ErrorBoxText(message) in a modal box with the critical icon, one OK button and the
// application's display name (or "Velmora" when it has none) as caption, and returns when it
// is closed. While a hook is set, calls the hook with ErrorBoxText(message) instead.
void ShowErrorBox(QWidget* parent, const QString& message);

// Installs (or, with an empty function, removes) the hook that replaces the modal box, so
// that tests can observe errors without blocking.
void SetErrorBoxHook(std::function<void(const QString&)> hook);

// The text shown for an exception that carries no message of its own (not a std::exception).
QString UnknownErrorText();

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

}  // namespace velmora
