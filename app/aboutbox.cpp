/*
 * Fills the form with the program's version; the destructor is defaulted here because Ui::AboutBox
 * is a complete type only where its header is included, as unique_ptr needs.
 */
#include "app/aboutbox.h"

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

}  // namespace velmora
