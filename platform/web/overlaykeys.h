#pragma once

// OverlayKeys: Enter and Esc for the text of a bar that lies over the web view (the find bar,
// the field picker). While that text has the focus the two keys are the bar's, not the
// window's shortcuts: a ShortcutOverride of either is taken, and the press calls the bar.
//
//   new OverlayKeys(edit_, [this](Qt::KeyboardModifiers m) { Find(m & Qt::ShiftModifier); },
//                   [this] { Close(); });

#include <QObject>

#include <functional>

class QLineEdit;

namespace velmora {

class OverlayKeys : public QObject {
public:
    // Filters edit's events for as long as edit lives (it is the filter's parent).
    OverlayKeys(QLineEdit* edit, std::function<void(Qt::KeyboardModifiers)> enter,
                std::function<void()> escape);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(Qt::KeyboardModifiers)> enter_;
    std::function<void()> escape_;
};

}  // namespace velmora
