// The web view in Russian, whatever the user's locale (CTest runs this program under an English
// one, with Debian's QTWEBENGINE_DICTIONARIES_PATH pointing nowhere): the Accept-Language of
// every request, Chromium's own error page, Qt's texts, and the spell-checker's suggestions in
// the view's context menu, against pages served on 127.0.0.1.

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineContextMenuRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include "platform/system/datadir.h"
#include "platform/system/translations.h"
#include "platform/system/webengineenv.h"
#include "platform/web/engineview.h"
#include "platform/web/translitaction.h"
#include "platform/web/webpage.h"
#include "platform/web/webview.h"
#include "testhttpserver.h"

namespace velmora {
namespace {

constexpr int kLoadTimeoutMs = 30000;
constexpr char kAcceptLanguage[] = "ru-RU,ru;q=0.9,en-US;q=0.8,en;q=0.7";

// What DataDir() finds before the application object exists, as the program's own
// PrepareWebEngineEnvironment sees it.
const QString kDataDirBeforeApplication = DataDir();
// The engine reads its environment when it starts: the dictionaries are the build tree's,
// beside the program, as they are beside an installed one.
const bool kEnvironmentPrepared = [] {
    SetDataDirOverride(QStringLiteral(VELMORA_PROGRAM_DIR));
    PrepareWebEngineEnvironment();
    return true;
}();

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

// Whether image shows anything dark, such as text, on the error page's white.
bool HasDarkPixels(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).lightness() < 100) return true;
        }
    }
    return false;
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
    // Right-clicks at pos until the view reports a context-menu request whose misspelled
    // word is not empty, or timeoutMs is over; returns the last request (null for none).
    const QWebEngineContextMenuRequest* RightClickUntilMisspelled(QPoint pos, int timeoutMs) {
        QSignalSpy requested(web.view(), &QWidget::customContextMenuRequested);
        static_cast<void>(QTest::qWaitFor(
            [&] {
                requested.clear();
                // The surface under the page is replaced as pages change: looked up each time.
                if (QWidget* surface = web.view()->focusProxy()) {
                    QTest::mouseClick(surface, Qt::RightButton, {}, pos);
                }
                if (!requested.wait(2000)) return false;
                const auto* request = web.view()->lastContextMenuRequest();
                return request != nullptr && !request->misspelledWord().isEmpty();
            },
            timeoutMs));
        return web.view()->lastContextMenuRequest();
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
    void folderChooserInRussian();
    void spellingSuggestions_data();
    void spellingSuggestions();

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

void WebViewRuTest::cleanupTestCase() {
    WebView::SetProfileStoragePath(QString());
    SetDataDirOverride(QString());
}

void WebViewRuTest::environment() {
    QCOMPARE(kDataDirBeforeApplication, QCoreApplication::applicationDirPath());
    // Set before main, over the system's value.
    const QString dicts = QStringLiteral(VELMORA_PROGRAM_DIR "/qtwebengine_dictionaries");
    QCOMPARE(DictionariesDir(), dicts);
    QCOMPARE(qEnvironmentVariable("QTWEBENGINE_DICTIONARIES_PATH"), dicts);
    for (const char* name : {"ru-RU.bdic", "en-US.bdic"}) {
        QVERIFY2(QFileInfo(QDir(dicts).filePath(QString::fromLatin1(name))).size() > 100000, name);
    }
    QVERIFY(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").split(' ').contains("--lang=ru"));
    WebView web;
    QCOMPARE(web.profile()->httpAcceptLanguage(), QString::fromLatin1(kAcceptLanguage));
    QVERIFY(web.profile()->isSpellCheckEnabled());
    QCOMPARE(web.profile()->spellCheckLanguages(),
             QStringList({QStringLiteral("ru-RU"), QStringLiteral("en-US")}));

    // Without dictionaries of ours, whatever the system set is left in place (the engine has
    // read its environment already: changes here are harmless).
    const QByteArray savedDicts = qgetenv("QTWEBENGINE_DICTIONARIES_PATH");
    QTemporaryDir empty;
    qputenv("QTWEBENGINE_DICTIONARIES_PATH", "/usr/share/hunspell-bdic/");
    SetDataDirOverride(empty.path());
    PrepareWebEngineEnvironment();
    const QByteArray dictsAfter = qgetenv("QTWEBENGINE_DICTIONARIES_PATH");
    SetDataDirOverride(QStringLiteral(VELMORA_PROGRAM_DIR));
    qputenv("QTWEBENGINE_DICTIONARIES_PATH", savedDicts);
    QCOMPARE(dictsAfter, QByteArray("/usr/share/hunspell-bdic/"));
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
    QTRY_VERIFY_WITH_TIMEOUT(languages.isValid(), kLoadTimeoutMs);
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
    // The text in the document is not yet the text on the screen: the picture waits for ink.
    QTRY_VERIFY_WITH_TIMEOUT(HasDarkPixels(shown.web.grab().toImage()), kLoadTimeoutMs);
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
    QTRY_VERIFY_WITH_TIMEOUT(message.isValid(), kLoadTimeoutMs);
    QCOMPARE(message.toString(), QStringLiteral("Заполните это поле."));
}

void WebViewRuTest::folderChooserInRussian() {
    TestHttpServer server;
    server.setPage("/upload",
                   "<html><body style='margin:0'><input type=file webkitdirectory "
                   "style='display:block;width:100%;height:100vh'></body></html>");
    ShownView shown;
    QVERIFY(shown.Load(server.url("/upload")));
    // The chooser waits in a loop of its own inside the engine's call: it is read and closed
    // from a timer.
    QString title;
    QTimer poll;
    poll.setInterval(50);
    connect(&poll, &QTimer::timeout, this, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* chooser = qobject_cast<QFileDialog*>(w);
            if (chooser == nullptr || !chooser->isVisible()) continue;
            poll.stop();
            title = chooser->windowTitle();
            chooser->reject();
            return;
        }
    });
    poll.start();
    // A press on the field opens it; the first press may come before the page takes input.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            if (!title.isEmpty()) return true;
            if (QWidget* surface = shown.web.view()->focusProxy()) {
                QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(100, 100));
            }
            return QTest::qWaitFor([&] { return !title.isEmpty(); }, 2000);
        }(),
        kLoadTimeoutMs);
    QCOMPARE(title, WebPage::FolderChooserTitle());
    QCOMPARE(title, QStringLiteral("Выберите папку для загрузки"));
}

void WebViewRuTest::spellingSuggestions_data() {
    QTest::addColumn<QString>("correct");
    QTest::addColumn<QString>("misspelled");
    QTest::addColumn<QString>("suggested");
    QTest::newRow("Russian") << QStringLiteral("привет") << QStringLiteral("превет")
                             << QStringLiteral("привет");
    QTest::newRow("Russian, inflected")
        << QStringLiteral("сообщение") << QStringLiteral("сообщенние")
        << QStringLiteral("сообщение");
    QTest::newRow("English") << QStringLiteral("message") << QStringLiteral("mesage")
                             << QStringLiteral("message");
}

void WebViewRuTest::spellingSuggestions() {
    QFETCH(QString, correct);
    QFETCH(QString, misspelled);
    QFETCH(QString, suggested);

    // Two text areas, one word each, in a large font so a click at a known point lands on it.
    TestHttpServer server;
    const QString style = QStringLiteral(
        "position:absolute;left:0;width:480px;height:60px;font:28px sans-serif;border:0");
    server.setPage("/form", QStringLiteral("<html><body style='margin:0'>"
                                           "<textarea id=bad style='%1;top:0'>%2</textarea>"
                                           "<textarea id=good style='%1;top:100px'>%3</textarea>"
                                           "<script>document.getElementById('bad').focus();"
                                           "</script></body></html>")
                                .arg(style, misspelled, correct)
                                .toUtf8());
    ShownView shown;
    // The field's own action every WebView brings.
    QAction* transliterate = shown.web.view()->findChild<TranslitAction*>();
    QVERIFY(transliterate != nullptr);
    QVERIFY(shown.Load(server.url("/form")));

    // The engine marks the word once it has checked the field, a moment after the focus.
    const QWebEngineContextMenuRequest* request =
        shown.RightClickUntilMisspelled(QPoint(30, 30), kLoadTimeoutMs);
    QVERIFY(request != nullptr);
    QCOMPARE(request->misspelledWord(), misspelled);
    const QStringList suggestions = request->spellCheckerSuggestions();
    QVERIFY2(suggestions.contains(suggested), qPrintable(suggestions.join(u'|')));

    // The menu opens with the suggestions (the first of them at least), then the field's own
    // actions, then the standard menu.
    {
        std::unique_ptr<QMenu> menu(shown.web.view()->CreateContextMenu());
        const QList<QAction*> actions = menu->actions();
        int i = 0;
        while (i < actions.size() && !actions[i]->isSeparator()) {
            QCOMPARE(actions[i]->text(), suggestions.value(i));
            ++i;
        }
        QVERIFY(i >= 1);
        QVERIFY(i + 3 < actions.size());
        QVERIFY(actions[i]->isSeparator());
        QCOMPARE(actions[i + 1], transliterate);
        QVERIFY(actions[i + 2]->isSeparator());
        QVERIFY(!actions[i + 3]->isSeparator());
        QVERIFY(!suggestions.contains(actions[i + 3]->text()));
        if (QTest::currentDataTag() == QStringLiteral("Russian")) {
            menu->adjustSize();
            QVERIFY(QDir().mkpath(QStringLiteral(VELMORA_SCREENSHOT_DIR)));
            QVERIFY(menu->grab().save(QStringLiteral(VELMORA_SCREENSHOT_DIR "/spelling_menu.png")));
        }

        // A suggestion picked from the menu replaces the word in the field.
        const QString replacement = actions[i - 1]->text();
        actions[i - 1]->trigger();
        QVariant value;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                value = QVariant();
                shown.web.view()->page()->runJavaScript(
                    QStringLiteral("document.getElementById('bad').value"),
                    [&](const QVariant& v) { value = v; });
                static_cast<void>(QTest::qWaitFor([&] { return value.isValid(); }, 2000));
                return value.toString() == replacement;
            }(),
            kLoadTimeoutMs);
    }

    // The correct word has nothing to suggest: the menu is the field's actions and the
    // standard menu.
    QSignalSpy requested(shown.web.view(), &QWidget::customContextMenuRequested);
    QTest::mouseClick(shown.web.view()->focusProxy(), Qt::RightButton, {}, QPoint(30, 130));
    QVERIFY(requested.wait(kLoadTimeoutMs));
    request = shown.web.view()->lastContextMenuRequest();
    QVERIFY(request->isContentEditable());
    QCOMPARE(request->misspelledWord(), QString());
    QCOMPARE(request->spellCheckerSuggestions(), QStringList());
    std::unique_ptr<QMenu> menu(shown.web.view()->CreateContextMenu());
    QVERIFY(menu->actions().size() >= 3);
    QCOMPARE(menu->actions().at(0), transliterate);
    QVERIFY(menu->actions().at(1)->isSeparator());
}

}  // namespace velmora

QTEST_MAIN(velmora::WebViewRuTest)
#include "webview_ru_test.moc"
