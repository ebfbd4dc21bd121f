#include "app/window/aboutbox.h"

#include <QDir>
#include <QFontMetrics>

#include "ui_aboutbox.h"

namespace velmora {

AboutBox::AboutBox(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::AboutBox>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    ui_->Version->setText(QStringLiteral("Версия %1").arg(QStringLiteral(VELMORA_VERSION)));
}

AboutBox::~AboutBox() = default;

QString AboutBox::VersionText() const { return ui_->Version->text(); }

void AboutBox::SetTablePath(const QString& path) {
    table_path_ = path;
    const QString shown = QDir::toNativeSeparators(path);
    const QString line =
        ui_->TablePath->fontMetrics().elidedText(shown, Qt::ElideMiddle, ui_->TablePath->width());
    ui_->TablePath->setText(QStringLiteral("Таблица операторов:\n%1").arg(line));
    ui_->TablePath->setToolTip(shown);
}

}  // namespace velmora
