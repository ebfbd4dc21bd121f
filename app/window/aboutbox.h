#pragma once

// The about box: the program's name, version, what it does and where it keeps the operator
// table, shown modally.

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
    // Shows path as the operator table's file; a path wider than the box is shortened in the
    // middle, and the whole path is the label's tooltip.
    void SetTablePath(const QString& path);
    // The table's path as set (not shortened).
    QString TablePathText() const { return table_path_; }

private:
    std::unique_ptr<Ui::AboutBox> ui_;
    QString table_path_;
};

}  // namespace velmora
