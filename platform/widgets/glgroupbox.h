#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QMouseEvent;
class QPaintEvent;
class QVariantAnimation;

namespace velmora {

// A collapsible group box: a caption bar (the caption centred, highlight-text colour on the
// button-shadow colour) over a client area in the button-face colour, both plain fills.
// A left press on the caption bar collapses the box to the bar or expands it again, animated.
// Children are placed by absolute geometry; they are hidden while the box is collapsed, and
// the child that had the focus when it collapsed gets it back when it has expanded.
class TglGroupBox : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)

public:
    explicit TglGroupBox(QWidget* parent = nullptr);
    ~TglGroupBox() override;

    QString title() const { return title_; }
    void setTitle(const QString& title);

    // The state last asked for: true from the moment a collapse starts until an expansion is
    // asked for.
    bool Collapsed() const { return collapsed_; }
    // Starts the animation towards the given state; asking for the current state does nothing.
    // Asking for the other state while animating turns the animation round where it is.
    void SetCollapsed(bool collapsed);
    // True while the height is changing.
    bool Animating() const;

    // Height of the caption bar, which is all that shows while collapsed.
    int CaptionHeight() const;
    // Duration of one full collapse or expansion in milliseconds (default 200).
    int AnimationDuration() const { return duration_ms_; }
    void SetAnimationDuration(int ms) { duration_ms_ = ms; }

signals:
    // Emitted when a collapse or expansion has ended (children hidden, or shown and the focus
    // given back).
    void animationFinished(bool collapsed);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void Finish();
    void HideChildren();
    void ShowChildren();

    QString title_;
    bool collapsed_ = false;
    int expanded_height_ = 0;
    int duration_ms_ = 200;
    QVariantAnimation* animation_;
    // Children the box hid itself; children hidden by others stay hidden on expansion.
    QList<QPointer<QWidget>> hidden_children_;
    QPointer<QWidget> focus_child_;
};

}  // namespace velmora
