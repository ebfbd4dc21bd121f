// velmora's start-up as app/main.cpp does it, with one addition: the time the start page has
// loaded is printed. Usage: velmora_probe <program folder of velmora>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QWebEngineView>

#include <cstdio>
#include <filesystem>

#include "app/window/osnovn.h"
#include "bench/startup/loadstamp.h"
#include "platform/system/datadir.h"
#include "platform/system/singleinstance.h"
#include "platform/system/translations.h"
#include "platform/system/webengineenv.h"
#include "platform/web/webview.h"

int main(int argc, char** argv) {
    // The program folder holds the dictionaries that velmora finds beside itself.
    if (argc >= 2) velmora::SetDataDirOverride(QString::fromLocal8Bit(argv[1]));
    velmora::PrepareWebEngineEnvironment();
    QApplication app(argc, argv);
    velmora::InstallQtTranslations();
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmora"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: velmora_probe <program folder>\n");
        return 2;
    }

    velmora::SingleInstance instance;
    if (!instance.TryLock()) {
        QMessageBox::information(nullptr, QStringLiteral("Velmora"),
                                 QStringLiteral("Velmora уже запущена."));
        return 0;
    }

    velmora::TMainForm form{std::filesystem::path(argv[1])};
    const auto* wb = form.findChild<velmora::WebView*>(QStringLiteral("wb"));
    QObject::connect(wb->view(), &QWebEngineView::loadFinished, &velmora::PrintLoadStamp);
    form.show();
    return QApplication::exec();
}
