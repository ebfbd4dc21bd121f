#include "platform/widgets/skinmanager.h"

#include <QApplication>
#include <QColor>
#include <QStyle>
#include <QStyleFactory>

namespace velmora {

SkinManager::SkinManager(QObject* parent) : QObject(parent) {}

SkinManager::~SkinManager() = default;

QPalette SkinManager::SkinPalette() {
    // A cool grey-blue theme; the button face stays light so that the window's own fixed
    // colours (grey panel, light grey edit boxes, navy and white labels) still read well.
    const QColor face(0xdc, 0xe3, 0xec);
    QPalette p(face);
    p.setColor(QPalette::Window, face);
    p.setColor(QPalette::Button, face);
    p.setColor(QPalette::Light, QColor(0xf7, 0xf9, 0xfc));
    p.setColor(QPalette::Midlight, QColor(0xeb, 0xef, 0xf4));
    p.setColor(QPalette::Mid, QColor(0xa9, 0xb5, 0xc4));
    p.setColor(QPalette::Dark, QColor(0x6f, 0x83, 0x9c));
    p.setColor(QPalette::Shadow, QColor(0x3c, 0x48, 0x57));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xee, 0xf2, 0xf7));
    p.setColor(QPalette::WindowText, QColor(0x1b, 0x25, 0x31));
    p.setColor(QPalette::ButtonText, QColor(0x1b, 0x25, 0x31));
    p.setColor(QPalette::Text, QColor(0x1b, 0x25, 0x31));
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, QColor(0x35, 0x68, 0xa6));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x1f, 0x4f, 0x96));
    p.setColor(QPalette::ToolTipBase, QColor(0xff, 0xfb, 0xe0));
    p.setColor(QPalette::ToolTipText, Qt::black);
    p.setColor(QPalette::PlaceholderText, QColor(0x7a, 0x86, 0x94));
    // setColor without a group writes the active, inactive and disabled groups alike, so the
    // greyed text has to be set after the general colours.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        p.setColor(QPalette::Disabled, role, QColor(0x8a, 0x95, 0xa3));
    }
    return p;
}

void SkinManager::SetActive(bool active) {
    if (active == active_) return;
    if (active) {
        saved_style_ = QApplication::style()->name();
        saved_palette_ = QApplication::palette();
        QApplication::setStyle(QStyleFactory::create(QLatin1String(kStyleName)));
        QApplication::setPalette(SkinPalette());
    } else {
        if (QStyle* style = QStyleFactory::create(saved_style_)) QApplication::setStyle(style);
        QApplication::setPalette(saved_palette_);
    }
    active_ = active;
}

}  // namespace velmora
