#pragma once

// ProgressLine: a thin line along the top edge of the panel around a web view, inside the
// panel's border, so that it covers no control and moves none. It appears when the view starts
// loading, grows with the engine's progress (0..100 % of the panel's width, from a short stub
// on) and disappears when the load ends, successfully or not.

#include <QWidget>

class QPaintEvent;
class QWebEngineView;

namespace velmora {

class ProgressLine : public QWidget {
    Q_OBJECT

public:
    // The line's height; the panel's border must be at least as wide.
    static constexpr int kHeight = 3;
    // The share shown until the engine reports more: a load waiting for a slow server's first
    // byte is reported as 0 % and would show nothing.
    static constexpr int kMinimumPercent = 10;

    // Follows view's loads and lies in panel, a child of it. The view must outlive the line.
    ProgressLine(QWebEngineView* view, QWidget* panel);
    ~ProgressLine() override;

    // The share of the panel's width shown: the engine's last reported progress (0..100), at
    // least kMinimumPercent.
    int Progress() const { return progress_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void SetProgress(int progress);
    void Place();

    int progress_ = 0;
};

}  // namespace velmora
