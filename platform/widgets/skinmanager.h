#pragma once

#include <QObject>
#include <QPalette>
#include <QString>

namespace velmora {

// The application's visual theme: the Fusion style with a palette of our own, applied to the
// whole application while active. Inactive at construction; switching it off restores the
// style and palette the application had when it was switched on.
class SkinManager : public QObject {
    Q_OBJECT

public:
    explicit SkinManager(QObject* parent = nullptr);
    ~SkinManager() override;

    // Applies (true) or removes (false) the theme; setting the current state does nothing.
    // Needs a QApplication.
    void SetActive(bool active);
    bool Active() const { return active_; }

    // The palette the theme applies.
    static QPalette SkinPalette();
    // The style the theme applies.
    static constexpr const char* kStyleName = "Fusion";

private:
    bool active_ = false;
    QString saved_style_;
    QPalette saved_palette_;
};

}  // namespace velmora
