#include "platform/widgets/firstshow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QLineEdit>

#include <functional>
#include <utility>

#include "platform/widgets/skinmanager.h"

namespace velmora {

namespace {

// The style now gives what it will give at the first show: it is the skin's.
bool IconsMayWait() {
    return QApplication::style()->name().compare(QLatin1String(SkinManager::kStyleName),
                                                 Qt::CaseInsensitive) == 0;
}

// Runs its work once, when the watched widget is first shown, and goes.
class OnFirstShow : public QObject {
public:
    OnFirstShow(QWidget* widget, std::function<void()> work)
        : QObject(widget), work_(std::move(work)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            const std::function<void()> work = std::move(work_);
            deleteLater();
            work();
        }
        return false;
    }

private:
    std::function<void()> work_;
};

void WhenFirstShown(QWidget* widget, std::function<void()> work) {
    if (!IconsMayWait() || widget->isVisible()) {
        work();
        return;
    }
    new OnFirstShow(widget, std::move(work));
}

}  // namespace

void EnableClearButtonOnFirstShow(QLineEdit* edit) {
    WhenFirstShown(edit, [edit] {
        edit->setClearButtonEnabled(true);
        if (edit->text().isEmpty()) return;
        // A shown button widens the edit's size hint (an empty edit's takes no room): the
        // layouts around it take the new hint before anything is painted.
        for (QWidget* w = edit->parentWidget(); w != nullptr; w = w->parentWidget()) {
            if (w->layout() != nullptr) w->layout()->activate();
            if (w->isWindow()) break;
        }
    });
}

void SetStandardIconOnFirstShow(QAbstractButton* button, QStyle::StandardPixmap icon) {
    WhenFirstShown(button,
                   [button, icon] { button->setIcon(button->style()->standardIcon(icon)); });
}

}  // namespace velmora
