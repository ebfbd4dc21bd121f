#pragma once

// The about box: the program's name, version and what it does, shown modally.

#include <QDialog>

#include <memory>

namespace velmora {

namespace Ui {
class AboutBox;
}

class AboutBox : public QDialog {
    Q_OBJECT

public:
    explicit AboutBox(QWidget* parent = nullptr);
    ~AboutBox() override;

    // The version line as shown, e.g. "Версия 1.0.0".
    QString VersionText() const;

private:
    std::unique_ptr<Ui::AboutBox> ui_;
};

}  // namespace velmora
