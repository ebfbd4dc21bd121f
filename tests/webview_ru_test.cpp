// The web view in Russian, whatever the user's locale (CTest runs this program under an English
// one): the Accept-Language of every request, Chromium's own pages and Qt's texts, against
// pages served on 127.0.0.1.

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineContextMenuRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include "platform/translations.h"
#include "platform/webengineenv.h"
#include "platform/webview.h"
#include "testhttpserver.h"

namespace velmora {
namespace {

constexpr int kLoadTimeoutMs = 30000;
constexpr char kAcceptLanguage[] = "ru-RU,ru;q=0.9,en-US;q=0.8,en;q=0.7";

// The engine reads its environment when QApplication starts, which QTEST_MAIN does first.
const bool kEnvironmentPrepared = (PrepareWebEngineEnvironment(), true);

// Text of the page now shown, through the page's own document.
QString PageText(QWebEnginePage* page) {
    QString text;
    bool done = false;
    page->toPlainText([&](const QString& t) {
        text = t;
        done = true;
    });
    static_cast<void>(QTest::qWaitFor([&] { return done; }, kLoadTimeoutMs));
    return text;
}

// A port on 127.0.0.1 that nobody listens on (taken from the system, then given back).
quint16 ClosedPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// One loaded view in a shown window; the view's menus are asked for through
// customContextMenuRequested instead of popping up, and read with CreateContextMenu.
struct ShownView {
    ShownView() {
        web.resize(500, 300);
        web.view()->setContextMenuPolicy(Qt::CustomContextMenu);
        web.show();
        web.activateWindow();
    }
    bool Load(const QUrl& url) {
        QSignalSpy loaded(web.view(), &QWebEngineView::loadFinished);
        web.view()->load(url);
        return loaded.wait(kLoadTimeoutMs) && loaded.first().value(0).toBool();
    }
    WebView web;
};

}  // namespace

class WebViewRuTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void environment();
    void qtTextsInRussian();
    void everyRequestAsksForRussian();
    void errorPageInRussian();
    void validationMessageInRussian();

private:
    QTemporaryDir profile_dir_;
};

void WebViewRuTest::initTestCase() {
    Q_UNUSED(kEnvironmentPrepared);
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(profile_dir_.isValid());
    WebView::SetProfileStoragePath(profile_dir_.filePath(QStringLiteral("profile")));
    QCOMPARE(InstallQtTranslations(), QStringList());
}

void WebViewRuTest::cleanupTestCase() { WebView::SetProfileStoragePath(QString()); }

void WebViewRuTest::environment() {
    QVERIFY(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").split(' ').contains("--lang=ru"));
    WebView web;
    QCOMPARE(web.profile()->httpAcceptLanguage(), QString::fromLatin1(kAcceptLanguage));
}

void WebViewRuTest::qtTextsInRussian() {
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));

    // The web view's own menu entries come from qtwebengine_ru.qm.
    TestHttpServer server;
    server.setPage("/", "<html><body><p>Текст страницы</p></body></html>");
    ShownView shown;
    QVERIFY(shown.Load(server.url("/")));
    QSignalSpy requested(shown.web.view(), &QWidget::customContextMenuRequested);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            if (QWidget* surface = shown.web.view()->focusProxy()) {
                QTest::mouseClick(surface, Qt::RightButton, {}, QPoint(250, 200));
            }
            return requested.wait(2000);
        }(),
        kLoadTimeoutMs);
    std::unique_ptr<QMenu> menu(shown.web.view()->CreateContextMenu());
    QStringList texts;
    for (const QAction* a : menu->actions()) texts << a->text();
    QVERIFY2(texts.contains(QStringLiteral("Назад")), qPrintable(texts.join(u'|')));
    QVERIFY2(texts.contains(QStringLiteral("Перезагрузить")), qPrintable(texts.join(u'|')));
}

void WebViewRuTest::everyRequestAsksForRussian() {
    TestHttpServer server;
    server.setPage("/page",
                   "<html><head><link rel=stylesheet href='/style.css'></head>"
                   "<body><img src='/pic.svg'><script>"
                   "fetch('/data').then(r => r.text()).then(t => document.title = t);"
                   "</script></body></html>");
    server.setPage("/style.css", "body { margin: 0 }", {{"Content-Type", "text/css"}});
    server.setPage("/pic.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>",
                   {{"Content-Type", "image/svg+xml"}});
    server.setPage("/data", "fetched", {{"Content-Type", "text/plain"}});
    ShownView shown;
    QVERIFY(shown.Load(server.url("/page")));
    QTRY_COMPARE_WITH_TIMEOUT(shown.web.view()->title(), QStringLiteral("fetched"), kLoadTimeoutMs);
    for (const char* path : {"/page", "/style.css", "/pic.svg", "/data"}) {
        QCOMPARE(server.requestCount(QString::fromLatin1(path)), 1);
        QCOMPARE(server.lastRequestHeader(QString::fromLatin1(path), "Accept-Language"),
                 QByteArray(kAcceptLanguage));
    }

    // Scripts see the same preference.
    QVariant languages;
    shown.web.view()->page()->runJavaScript(QStringLiteral("navigator.languages.join(',')"),
                                            [&](const QVariant& v) { languages = v; });
    QTRY_VERIFY(languages.isValid());
    QCOMPARE(languages.toString(), QStringLiteral("ru-RU,ru,en-US,en"));
}

void WebViewRuTest::errorPageInRussian() {
    const quint16 port = ClosedPort();
    QVERIFY(port != 0);
    ShownView shown;
    shown.web.resize(807, 555);
    QSignalSpy loaded(shown.web.view(), &QWebEngineView::loadFinished);
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/sms").arg(port));
    shown.web.view()->load(url);
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QCOMPARE(loaded.first().value(0).toBool(), false);

    // Chromium's page for a refused connection, from its ru.pak. Its text is filled in by a
    // script after the load, so the test waits for it.
    QString text;
    QTRY_VERIFY_WITH_TIMEOUT(
        (text = PageText(shown.web.view()->page())).contains(QStringLiteral("ERR_CONNECTION")),
        kLoadTimeoutMs);
    QVERIFY2(text.contains(QStringLiteral("Не удается получить доступ к сайту")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("This site can")), qPrintable(text));

    QVERIFY(QDir().mkpath(QStringLiteral(VELMORA_SCREENSHOT_DIR)));
    QTest::qWait(300);  // the first frame of the text
    QVERIFY(shown.web.grab().save(QStringLiteral(VELMORA_SCREENSHOT_DIR "/error_page.png")));
}

void WebViewRuTest::validationMessageInRussian() {
    TestHttpServer server;
    server.setPage("/form", "<html><body><form><input id=phone required></form></body></html>");
    ShownView shown;
    QVERIFY(shown.Load(server.url("/form")));
    QVariant message;
    shown.web.view()->page()->runJavaScript(
        QStringLiteral("document.getElementById('phone').validationMessage"),
        [&](const QVariant& v) { message = v; });
    QTRY_VERIFY(message.isValid());
    QCOMPARE(message.toString(), QStringLiteral("Заполните это поле."));
}

}  // namespace velmora

QTEST_MAIN(velmora::WebViewRuTest)
#include "webview_ru_test.moc"
