#pragma once

#include <QLabel>
#include <QUrl>

class QEnterEvent;
class QEvent;
class QMouseEvent;

namespace velmora {

// A label that opens its address in the system's default browser on a press of the left
// mouse button. White text, the window-text colour while the mouse is over it, hand cursor;
// its hint (tool tip) is whatever the window sets.
class LinkLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QUrl url READ url WRITE setUrl)

public:
    explicit LinkLabel(QWidget* parent = nullptr);
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr);
    ~LinkLabel() override;

    QUrl url() const { return url_; }
    void setUrl(const QUrl& url) { url_ = url; }

    // True while the mouse is over the label.
    bool Hovered() const { return hovered_; }

signals:
    // Emitted on every left press while url() is valid, just before it is handed to
    // QDesktopServices::openUrl.
    void opened(const QUrl& url);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ApplyTextColour();

    QUrl url_;
    bool hovered_ = false;
};

}  // namespace velmora
