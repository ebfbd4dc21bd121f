/*
 * Shows a web view's load progress as a filled strip over the top of a panel. The view's load
 * signals set a percentage, which is clamped and turned at once into the widget's geometry, so
 * painting just fills its own rectangle. The panel's resize events lead to the same geometry step.
 */
#include "platform/web/progressline.h"

#include <QEvent>
#include <QPainter>
#include <QWebEngineView>

#include <algorithm>

namespace velmora {

namespace {

// A blue that stands out on the panel's gray (128, 128, 128) and on a white page alike.
const QColor kColour(0x1e, 0x90, 0xff);

}  // namespace

ProgressLine::ProgressLine(QWebEngineView* view, QWidget* panel) : QWidget(panel) {
    setObjectName(QStringLiteral("ProgressLine"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(view, &QWebEngineView::loadStarted, this, [this] {
        // Sized before it is shown, or the last load's full width would appear first.
        SetProgress(0);
        show();
        raise();
    });
    connect(view, &QWebEngineView::loadProgress, this, &ProgressLine::SetProgress);
    connect(view, &QWebEngineView::loadFinished, this, [this] {
        SetProgress(100);
        hide();
    });
    panel->installEventFilter(this);
}

ProgressLine::~ProgressLine() = default;

void ProgressLine::SetProgress(int progress) {
    progress_ = std::clamp(progress, kMinimumPercent, 100);
    Place();
}

void ProgressLine::Place() {
    const int width = parentWidget()->width();
    // Rounds down: at 35 % a panel 333 pixels wide gives 116.
    setGeometry(0, 0, width * progress_ / 100, kHeight);
}

bool ProgressLine::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) Place();
    // The panel must still handle its own events, so none is consumed.
    return false;
}

void ProgressLine::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), kColour);
}

}  // namespace velmora
