// window_geometry: prints where the main window's controls that the installed-program test
// clicks lie, in the window's own coordinates ("name x y", the centre of each), so that the
// test can drive the real installed program from outside with xdotool. It builds the same
// window the program shows, with the same style and fonts, from an empty folder.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>

#include "app/window/osnovn.h"
#include "platform/system/webengineenv.h"
#include "platform/web/browser.h"

namespace {

class NullBrowser : public velmora::Browser {
public:
    void Navigate(const std::u16string&) override {}
};

void Print(const char* name, QPoint point) {
    std::printf("%s %d %d\n", name, point.x(), point.y());
}

}  // namespace

int main(int argc, char** argv) {
    velmora::PrepareWebEngineEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmora"));
    QTemporaryDir dir;
    NullBrowser browser;
    velmora::TMainForm form(std::filesystem::path(dir.path().toStdString()), &browser);
    form.show();
    QApplication::processEvents();

    auto* pg = form.findChild<QTabWidget*>(QStringLiteral("pg"));
    if (pg == nullptr) return 1;
    const QTabBar* tabs = pg->tabBar();
    Print("settings_tab", tabs->mapTo(&form, tabs->tabRect(1).center()));
    pg->setCurrentIndex(1);
    QApplication::processEvents();
    for (const char* name : {"NameEd", "LinkEd", "Button11"}) {
        const QWidget* widget = form.findChild<QWidget*>(QString::fromLatin1(name));
        if (widget == nullptr || !widget->isVisible()) return 1;
        Print(name, widget->mapTo(&form, widget->rect().center()));
    }
    return 0;
}
