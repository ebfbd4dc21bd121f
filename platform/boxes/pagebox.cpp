#include "platform/boxes/pagebox.h"

#include <memory>
#include <utility>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "common/invariant.h"

namespace velmora {

namespace {

// The one owner of "a page's box is open": the box, the window it blocks, and the input filter
// that blocks it. At most one page box exists at a time; every entry asks this first.
class PageBoxGate : public QObject {
public:
    static PageBoxGate& Get() {
        static QPointer<PageBoxGate> gate;
        if (gate.isNull()) gate = new PageBoxGate(QCoreApplication::instance());
        return *gate;
    }

    bool open() const { return open_; }

    // A page box for the page in view is about to be asked.
    void Begin(QWidget* view) {
        VELMORA_INVARIANT(!open_, "one page box at a time");
        open_ = true;
        window_ = view != nullptr ? view->window() : nullptr;
    }

    // box is the real box shown for it: from now on the window takes no input.
    void Show(QMessageBox* box) {
        box_ = box;
        shown_ = true;
        if (!window_.isNull() && !filtering_) {
            QCoreApplication::instance()->installEventFilter(this);
            filtering_ = true;
        }
        // Where the keyboard goes back to once the box is answered.
        given_back_ = QApplication::focusWidget();
        if (given_back_.isNull() || given_back_->window() != window_) given_back_ = window_;
    }

    // The box is up: it takes the keyboard. With no window manager to hand it over (a kiosk, a
    // remote session, a bare X server), Enter and Escape would otherwise go to the blocked
    // window, which drops them. Qt activates a window that is not mapped yet once it is.
    void TakeKeyboard() {
        if (box_.isNull()) return;
        box_->raise();
        box_->activateWindow();
    }

    void End() {
        VELMORA_INVARIANT(open_, "a page box ends only while one is open");
        if (filtering_) QCoreApplication::instance()->removeEventFilter(this);
        filtering_ = false;
        open_ = false;
        const bool shown = std::exchange(shown_, false);
        box_ = nullptr;
        window_ = nullptr;
        // The keyboard goes back where it was, unless the window is going.
        const QPointer<QWidget> back = std::exchange(given_back_, nullptr);
        if (shown && !back.isNull() && back->window()->isVisible()) {
            back->window()->activateWindow();
            back->setFocus(Qt::OtherFocusReason);
        }
    }

    void AnswerWithDefault() {
        // No button pressed: the box's answer is its default (platform/boxes/messagebox.h).
        if (!box_.isNull() && box_->isVisible()) box_->done(QDialog::Rejected);
    }

    void EnterWait() { ++waiting_; }
    void LeaveWait() {
        VELMORA_INVARIANT(waiting_ > 0, "every wait left was entered");
        if (--waiting_ > 0) return;
        const QList<QPointer<QObject>> doomed = std::exchange(doomed_, {});
        for (const QPointer<QObject>& object : doomed) {
            if (!object.isNull()) object->deleteLater();
        }
    }

    void DeleteOutside(QObject* object) {
        if (waiting_ == 0) {
            object->deleteLater();
        } else {
            doomed_.append(object);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (window_.isNull()) return false;
        switch (event->type()) {
            case QEvent::Close: {
                // A window that closes answers its page's box first, also the box of a pop-up it
                // owns; its close then runs as usual.
                auto* widget = qobject_cast<QWidget*>(watched);
                if (widget != nullptr && widget->isWindow() && Owns(widget, window_)) {
                    AnswerWithDefault();
                }
                return false;
            }
            case QEvent::WindowActivate:
                if (watched == window_ && !box_.isNull()) {
                    // The keyboard belongs to the box, as it would to a modal one.
                    QTimer::singleShot(0, box_, [box = box_] {
                        if (box.isNull() || !box->isVisible()) return;
                        box->raise();
                        box->activateWindow();
                    });
                }
                return false;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::ContextMenu:
            case QEvent::InputMethod:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::TabletPress:
            case QEvent::TabletRelease:
            case QEvent::TabletMove:
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
                return InBlockedWindow(watched);
            default:
                return false;
        }
    }

private:
    using QObject::QObject;

    // Whether window is inner or holds it, also across windows (QWidget::isAncestorOf stops at
    // a window's edge).
    static bool Owns(const QWidget* window, const QWidget* inner) {
        for (const QWidget* w = inner; w != nullptr; w = w->parentWidget()) {
            if (w == window) return true;
        }
        return false;
    }

    // Whether watched (a widget, or a shortcut or action of one) lies in the blocked window.
    bool InBlockedWindow(QObject* watched) const {
        for (QObject* object = watched; object != nullptr; object = object->parent()) {
            if (auto* widget = qobject_cast<QWidget*>(object)) return widget->window() == window_;
        }
        return false;
    }

    bool open_ = false;
    bool shown_ = false;  // a real box, not the test hook's answer
    bool filtering_ = false;
    int waiting_ = 0;  // AskForPage calls in their event loop
    QPointer<QMessageBox> box_;
    QPointer<QWidget> window_;
    QPointer<QWidget> given_back_;  // had the keyboard when the box came
    QList<QPointer<QObject>> doomed_;
};

}  // namespace

bool PageBoxOpen() { return PageBoxGate::Get().open(); }

std::optional<BoxAnswer> AskForPage(QWidget* view, const MessageBoxSpec& content) {
    PageBoxGate& gate = PageBoxGate::Get();
    if (gate.open()) return std::nullopt;
    gate.Begin(view);
    if (std::optional<BoxAnswer> given = HookAnswer(content)) {
        gate.End();
        return given;
    }
    QPointer<QMessageBox> box = MakeMessageBox(view, content).release();
    // QMessageBox is modal by default, which would block the close of the page's window.
    box->setModal(false);
    gate.Show(box);
    QEventLoop loop;
    QObject::connect(box, &QDialog::finished, &loop, &QEventLoop::quit);
    QObject::connect(box, &QObject::destroyed, &loop, &QEventLoop::quit);
    box->show();
    gate.TakeKeyboard();
    gate.EnterWait();
    // Returns at once when the application is quitting: the box then has its default answer.
    loop.exec();
    const BoxAnswer answer = box.isNull() ? DefaultBoxAnswer(content) : AnswerOf(*box, content);
    delete box;
    gate.End();
    gate.LeaveWait();
    return answer;
}

bool OpenForPage(QWidget* view, const MessageBoxSpec& content, QObject* context,
                 std::function<void(const BoxAnswer&)> answer) {
    PageBoxGate& gate = PageBoxGate::Get();
    if (gate.open()) return false;
    gate.Begin(view);
    if (const std::optional<BoxAnswer> given = HookAnswer(content)) {
        gate.End();
        answer(*given);
        return true;
    }
    QMessageBox* box = MakeMessageBox(view, content).release();
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    gate.Show(box);
    // The gate closes first, so that the answer may lead to the page's next box. A box that
    // goes with its parent, unanswered, closes the gate too.
    auto ended = std::make_shared<bool>(false);
    const auto end = [ended, &gate] {
        if (std::exchange(*ended, true)) return;
        gate.End();
    };
    QObject::connect(box, &QDialog::finished, &gate, end);
    QObject::connect(box, &QObject::destroyed, &gate, end);
    QObject::connect(
        box, &QDialog::finished, context,
        [box, content, answer = std::move(answer)](int) { answer(AnswerOf(*box, content)); });
    box->show();
    gate.TakeKeyboard();
    return true;
}

void AnswerPageBoxWithDefault() { PageBoxGate::Get().AnswerWithDefault(); }

void DeleteOutsidePageBoxes(QObject* object) { PageBoxGate::Get().DeleteOutside(object); }

}  // namespace velmora
