// The reference program: a QWebEngineView of the same size as velmora's, loading one local page.
// Usage: bare_webview <page.htm>

#include <QApplication>
#include <QUrl>
#include <QWebEngineView>

#include <cstdio>

#include "bench/startup/loadstamp.h"
#include "platform/system/webengineenv.h"

int main(int argc, char** argv) {
    // The same engine switches as velmora's (as root: no sandbox, no GPU), so only the window
    // differs.
    velmora::PrepareWebEngineEnvironment();
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bare_webview <page.htm>\n");
        return 2;
    }
    QWebEngineView view;
    view.resize(807, 555);
    QObject::connect(&view, &QWebEngineView::loadFinished, &velmora::PrintLoadStamp);
    view.load(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
    view.show();
    return QApplication::exec();
}
