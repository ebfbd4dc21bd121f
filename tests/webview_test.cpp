// The web view against pages served on 127.0.0.1: addresses it opens, served and local pages,
// new-tab links, pop-up windows, cookies kept across views, downloads and certificate errors.

#include <stdexcept>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "platform/boxes/messagebox.h"
#include "platform/system/webengineenv.h"
#include "platform/web/browser.h"
#include "platform/web/pagescript.h"
#include "platform/web/popupwindow.h"
#include "platform/web/webview.h"
#include "testhttpserver.h"
#include "testsupport.h"

namespace velmora {
namespace {

// The engine reads its environment when QApplication starts, which QTEST_MAIN does first.
const bool kEnvironmentPrepared = (PrepareWebEngineEnvironment(), true);

// An upper limit for one wait, not a delay: the waits below end as soon as their signal or
// condition comes, so a generous value costs time only when a test is about to fail.
constexpr int kLoadTimeoutMs = 30000;

// The view takes addresses as UTF-16 standard strings, while the tests build them as QString or
// QUrl text.
std::u16string U16(const QString& s) { return s.toStdU16String(); }

}  // namespace

// Each test builds its own view and, where it needs pages, its own server, declared before the
// view so that the view is destroyed first. What the tests share is the profile storage path:
// initTestCase sets it, and a test that moves it has to put it back for those that follow.
class WebViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void urlFromAddress_data();
    void urlFromAddress();
    void webViewLoadsServedPage();
    void webViewLoadsLocalFileAndBlank();
    void webViewBlankTargetStaysInView();
    void webViewPopupWindow();
    void webViewCookieSurvivesRecreation();
    void webViewDownload();
    void webViewCertificateErrorAsks_data();
    void webViewCertificateErrorAsks();
    void pageScriptAnswersDroppedAsThePageGoes();

private:
    // A member, so the folder outlives the single tests: the profile's storage path points into it
    // from initTestCase to cleanupTestCase.
    QTemporaryDir profile_dir_;
};

void WebViewTest::initTestCase() {
    // The constant matters for the side effect of its initializer; this mention keeps it from
    // being reported as unused.
    Q_UNUSED(kEnvironmentPrepared);
    // Standard locations asked for from here on are Qt's test ones, so a run does not touch the
    // user's own settings and data.
    QStandardPaths::setTestModeEnabled(true);
    // Checked before the path is used, since a temporary folder that could not be created has no
    // path to build the profile's from.
    QVERIFY(profile_dir_.isValid());
    WebView::SetProfileStoragePath(profile_dir_.filePath(QStringLiteral("profile")));
}

// Drops the path while the folder still exists; the folder itself goes later, with the test
// object.
void WebViewTest::cleanupTestCase() { WebView::SetProfileStoragePath(QString()); }

// --- Web view --------------------------------------------------------------------------------

void WebViewTest::urlFromAddress_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("url");  // empty: refused
    // A leading slash without a scheme means a file on this machine.
    QTest::newRow("local path") << "/opt/velmora/html/msms.htm"
                                << "file:///opt/velmora/html/msms.htm";
    // The path is only turned into a URL, so the file need not exist. Letters outside ASCII are
    // percent-encoded from their UTF-8 bytes and the blank becomes %20: "м" gives %D0%BC.
    QTest::newRow("missing local path with blanks")
        << QStringLiteral("/nowhere/мой файл.htm")
        << QStringLiteral("file:///nowhere/%D0%BC%D0%BE%D0%B9%20%D1%84%D0%B0%D0%B9%D0%BB.htm");
    // Query and fragment must come through untouched.
    QTest::newRow("http unchanged") << "http://velmora.example/sms.php?a=1#x"
                                    << "http://velmora.example/sms.php?a=1#x";
    QTest::newRow("https") << "https://www.mts.ru/sms/"
                           << "https://www.mts.ru/sms/";
    // Without a scheme the first part is taken for a host name, and the scheme added is http, not
    // https.
    QTest::newRow("host without scheme") << "velmora.example/sms.php"
                                         << "http://velmora.example/sms.php";
    // Blanks around the address are cut off, while a blank inside the host, a few rows below, gets
    // it refused.
    QTest::newRow("surrounding blanks") << "  http://a.example/ "
                                        << "http://a.example/";
    QTest::newRow("file url") << "file:///opt/x.htm"
                              << "file:///opt/x.htm";
    // No address is a valid request for the blank page, not an error.
    QTest::newRow("empty") << ""
                           << "about:blank";
    // Blanks are cut before the test for emptiness, so an address of nothing else ends like the
    // empty one.
    QTest::newRow("blank") << "   "
                           << "about:blank";
    // The bracket that opens the IPv6 host is not closed, so no host can be read from it.
    QTest::newRow("broken IPv6 host") << "http://[::1"
                                      << "";
    QTest::newRow("blank in host") << "http://exa mple.com/"
                                   << "";
    // Words are not passed on to a search engine: they would have to be a host name, and one with
    // blanks is refused.
    QTest::newRow("words") << "a b c"
                           << "";
}

// An empty "url" cell selects the refusal branch, where both the exception and its wording are
// checked; other rows compare the resulting URL.
void WebViewTest::urlFromAddress() {
    QFETCH(QString, address);
    QFETCH(QString, url);
    if (url.isEmpty()) {
        try {
            WebView::UrlFromAddress(U16(address));
            // Reached only when nothing was thrown. The macro records the failure and leaves the
            // function, so the catch below does not hide it.
            QFAIL("no exception");
        } catch (const std::runtime_error& e) {
            // The message quotes the address as it was typed. The exception carries it as UTF-8,
            // hence the conversion before the comparison.
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("Не удалось открыть адрес «%1»").arg(address));
        }
    } else {
        // Compared fully encoded, because the default text form of a QUrl decodes letters such as
        // the Cyrillic ones in the second row.
        QCOMPARE(WebView::UrlFromAddress(U16(address)).toString(QUrl::FullyEncoded), url);
    }
}

void WebViewTest::webViewLoadsServedPage() {
    TestHttpServer server;
    QVERIFY(server.isListening());
    // The plain green background gives the drawing check below a colour to look for in the middle
    // of the view.
    server.setPage("/a", QStringLiteral("<html><head><title>Страница А</title></head>"
                                        "<body style='background:#00ff00'>А</body></html>")
                             .toUtf8());
    QWidget window;
    window.setWindowTitle(QStringLiteral("Velmora"));
    // Owned by the window, which is on the stack, so it is not deleted by hand.
    auto* web = new WebView(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(web);
    window.resize(400, 300);
    window.show();
    // The drawn pixels are read later, which needs a window that is really on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(web->view()->page()->profile(), web->profile());
    // An off-the-record profile keeps its data in memory, and cookies would not outlast the
    // process.
    QVERIFY(!web->profile()->isOffTheRecord());
    QCOMPARE(web->profile()->persistentStoragePath(), WebView::ProfileStoragePath());

    // The spy is set up before the navigation, so a load that ends quickly is not missed.
    QSignalSpy loaded(web->view(), &QWebEngineView::loadFinished);
    // Driven through the Browser base, so the call is checked as a holder of that interface makes
    // it.
    Browser& browser = *web;
    browser.Navigate(U16(server.url("/a").toString()));
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QCOMPARE(loaded.first().value(0).toBool(), true);
    // One navigation costs one request; a second one would mean that the page was loaded twice.
    QCOMPARE(server.requestCount("/a"), 1);
    QCOMPARE(web->view()->url(), server.url("/a"));
    // The title reaches the view apart from the end of the load, so it is waited for rather than
    // read at once.
    QTRY_COMPARE_WITH_TIMEOUT(web->view()->title(), QStringLiteral("Страница А"), kLoadTimeoutMs);
    // The title of the page stays inside the view and must not replace the caption of the window
    // around it.
    QCOMPARE(window.windowTitle(), QStringLiteral("Velmora"));

    // The page is not only loaded but drawn.
    QTRY_COMPARE_WITH_TIMEOUT(web->view()->grab().toImage().pixelColor(web->view()->width() / 2,
                                                                       web->view()->height() / 2),
                              QColor(0, 255, 0), kLoadTimeoutMs);

    // A refused address throws and leaves the page where it was.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, browser.Navigate(u"http://[::1"));
    QCOMPARE(web->view()->url(), server.url("/a"));
}

void WebViewTest::webViewLoadsLocalFileAndBlank() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("msms.htm"));
    {
        // The inner scope closes the file, which writes out its buffer before the view reads the
        // page.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<html><head><title>local</title></head><body>start</body></html>");
    }
    WebView web;
    web.resize(300, 200);
    web.show();
    QSignalSpy loaded(web.view(), &QWebEngineView::loadFinished);
    // A local path is the program's own page only through OpenLocalPage.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, web.Navigate(U16(path)));
    web.OpenLocalPage(U16(path));
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QCOMPARE(loaded.last().value(0).toBool(), true);
    QCOMPARE(web.view()->url(), QUrl::fromLocalFile(path));
    QTRY_COMPARE_WITH_TIMEOUT(web.view()->title(), QStringLiteral("local"), kLoadTimeoutMs);

    // Forgets the load of the local page, so the spy starts empty for the next one.
    loaded.clear();
    // Navigate has just refused a local path but takes the empty address, which leads to the blank
    // page.
    web.Navigate(u"");
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QCOMPARE(web.view()->url(), QUrl(QStringLiteral("about:blank")));
}

void WebViewTest::webViewBlankTargetStaysInView() {
    TestHttpServer server;
    // The link is a block 200 pixels high on a page without margins, so the press at (20, 20)
    // below lands on it.
    server.setPage("/start",
                   "<html><head><title>start</title></head><body style='margin:0'>"
                   "<a id='l' href='/target' target='_blank' style='display:block;"
                   "height:200px'>go</a></body></html>");
    server.setPage("/target", "<html><head><title>target</title></head><body>t</body></html>");
    WebView web;
    web.resize(400, 300);
    web.show();
    QVERIFY(QTest::qWaitForWindowExposed(&web));
    // Kept to show at the end that the same page object took the new address, rather than one made
    // for the new tab.
    QWebEnginePage* page = web.view()->page();
    QSignalSpy popups(&web, &WebView::popupOpened);
    QSignalSpy loaded(web.view(), &QWebEngineView::loadFinished);
    web.Navigate(U16(server.url("/start").toString()));
    QVERIFY(loaded.wait(kLoadTimeoutMs));

    // Pressed by the user: a script's press on a new-tab link counts as a pop-up and is
    // blocked. The first press may come before the page takes input.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // Looks first whether an earlier press has worked by now, so the target page does not
            // get a press of its own.
            if (web.view()->url() == server.url("/target")) return true;
            // The focus proxy is the engine's inner widget that takes the input; mouse events sent
            // to the view itself would not reach the page. While there is none, this try passes
            // without a press.
            if (QWidget* surface = web.view()->focusProxy()) {
                QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(20, 20));
            }
            // Gives the press a second to take effect. If it does not, the macro around runs the
            // whole function again until its own time is up.
            return QTest::qWaitFor([&] { return web.view()->url() == server.url("/target"); },
                                   1000);
        }(),
        kLoadTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(web.view()->title(), QStringLiteral("target"), kLoadTimeoutMs);
    // The link was followed once, although it may have been pressed several times.
    QCOMPARE(server.requestCount("/target"), 1);
    QCOMPARE(popups.count(), 0);
    QCOMPARE(web.view()->page(), page);
    QVERIFY(web.findChildren<PopupWindow*>().isEmpty());
}

void WebViewTest::webViewPopupWindow() {
    TestHttpServer server;
    // The listener is on the document and the body fills the view, so a press anywhere opens the
    // window. The name and the size in window.open ask for a separate window, unlike the plain
    // new-tab link.
    server.setPage(
        "/opener",
        "<html><head><title>opener</title></head><body style='margin:0;height:100vh'><script>"
        "document.addEventListener('click', () => {"
        "  window.open('/popup', 'captcha', 'width=320,height=240'); });"
        "</script></body></html>");
    // The page lengthens its title only if it has an opener, so the caption checked below also
    // proves that the two pages are connected.
    server.setPage("/popup", QStringLiteral("<html><head><title>Окно</title></head><body><script>"
                                            "if (window.opener) document.title += ' с владельцем';"
                                            "</script></body></html>")
                                 .toUtf8());
    WebView web;
    web.resize(400, 300);
    web.show();
    QVERIFY(QTest::qWaitForWindowExposed(&web));
    QSignalSpy popups(&web, &WebView::popupOpened);
    QSignalSpy loaded(web.view(), &QWebEngineView::loadFinished);
    web.Navigate(U16(server.url("/opener").toString()));
    QVERIFY(loaded.wait(kLoadTimeoutMs));

    // A window opens in answer to a press only; the first press may come before the page
    // takes input.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            if (!popups.isEmpty()) return true;
            if (QWidget* surface = web.view()->focusProxy()) {
                QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(20, 20));
            }
            return QTest::qWaitFor([&] { return !popups.isEmpty(); }, 1000);
        }(),
        kLoadTimeoutMs);
    // A guarded pointer, because the window deletes itself once its page closes and the test has
    // to notice that.
    QPointer<PopupWindow> popup = popups.first().value(0).value<PopupWindow*>();
    QVERIFY(popup != nullptr);
    QVERIFY(popup->isWindow());
    // With one profile for both, the window shares the cookies of the page that opened it.
    QCOMPARE(popup->page()->profile(), web.profile());
    QTRY_COMPARE_WITH_TIMEOUT(popup->windowTitle(),
                              QStringLiteral("127.0.0.1:%1 — Окно с владельцем").arg(server.port()),
                              kLoadTimeoutMs);
    QCOMPARE(server.requestCount("/popup"), 1);
    QCOMPARE(web.view()->url(), server.url("/opener"));
    // The size asked for by the script is that of the page area, so the view is measured and not
    // the window with its frame.
    QTRY_COMPARE_WITH_TIMEOUT(popup->view()->size(), QSize(320, 240), kLoadTimeoutMs);

    // Closing from inside the page must destroy the window, not merely hide it.
    popup->page()->runJavaScript(QStringLiteral("window.close();"));
    QTRY_VERIFY_WITH_TIMEOUT(popup.isNull(), kLoadTimeoutMs);
}

void WebViewTest::webViewCookieSurvivesRecreation() {
    // Inside the test case's folder: the engine may still touch the storage for a while after
    // the last view is gone.
    WebView::SetProfileStoragePath(profile_dir_.filePath(QStringLiteral("cookies")));
    TestHttpServer server;
    // Max-Age gives the cookie a life of 86400 seconds, one day. Without it this would be a
    // session cookie, which is not meant to outlast the session.
    server.setPage("/login", "<html><head><title>login</title></head><body>in</body></html>",
                   {{"Set-Cookie", "velmora_login=42; Max-Age=86400; Path=/"}});
    server.setPage("/check", "<html><head><title>check</title></head><body>?</body></html>");
    {
        WebView web;
        QSignalSpy loaded(web.view(), &QWebEngineView::loadFinished);
        web.Navigate(U16(server.url("/login").toString()));
        QVERIFY(loaded.wait(kLoadTimeoutMs));
        QCOMPARE(loaded.first().value(0).toBool(), true);
    }
    // On disk, not only in the engine's memory: a new process would find it too.
    const auto cookiesOnDisk = [&] {
        // The engine's cookie store is a file of this name in the profile's folder. The cookie's
        // name is searched for in its raw bytes.
        QFile file(QDir(WebView::ProfileStoragePath()).filePath(QStringLiteral("Cookies")));
        // Until the engine has created the file, opening it fails and the answer is simply "not
        // yet".
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("velmora_login");
    };
    // Cookies are written with some delay, so the store is polled before the second view is made.
    QTRY_VERIFY_WITH_TIMEOUT(cookiesOnDisk(), kLoadTimeoutMs);
    {
        WebView web;
        QSignalSpy loaded(web.view(), &QWebEngineView::loadFinished);
        web.Navigate(U16(server.url("/check").toString()));
        QVERIFY(loaded.wait(kLoadTimeoutMs));
        // The browser sends back the name and the value alone; Max-Age and Path stay with it.
        QCOMPARE(server.lastRequestHeader("/check", "Cookie"), QByteArray("velmora_login=42"));
    }
    // The tests that follow expect the common profile folder again.
    WebView::SetProfileStoragePath(profile_dir_.filePath(QStringLiteral("profile")));
}

void WebViewTest::webViewDownload() {
    QTemporaryDir dir;
    TestHttpServer server;
    // The attachment header makes the engine save the answer instead of showing it, and proposes
    // the file name.
    server.setPage("/file", "velmora download\n",
                   {{"Content-Type", "application/octet-stream"},
                    {"Content-Disposition", "attachment; filename=\"velmora-test.txt\""}});
    // The question is answered yes; the notice after the download is the real box.
    BoxAnswerer answerer;
    answerer.answers << QMessageBox::Yes;
    // Questions are answered from the list above, and other boxes are really shown, so the notice
    // can be found among the view's children.
    answerer.showReal = [](const MessageBoxSpec& content) {
        return content.icon != QMessageBox::Question;
    };
    WebView web;
    // The profile must have a download folder before the test puts its own in place, which keeps
    // the file out of the user's folders.
    QVERIFY(!web.profile()->downloadPath().isEmpty());
    web.profile()->setDownloadPath(dir.path());
    QSignalSpy finished(&web, &WebView::downloadFinished);
    web.Navigate(U16(server.url("/file").toString()));
    QVERIFY(finished.wait(kLoadTimeoutMs));
    const QString path = dir.filePath(QStringLiteral("velmora-test.txt"));
    QCOMPARE(finished.first().value(0).toString(), path);
    QCOMPARE(finished.first().value(1).toBool(), true);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("velmora download\n"));

    // The user is told, without a modal box in the way.
    QMessageBox* notice = nullptr;
    // Ends with the last box found below the view, or with null if there is none, which the next
    // check catches.
    for (QMessageBox* box : web.findChildren<QMessageBox*>()) notice = box;
    QVERIFY(notice != nullptr);
    QVERIFY(!notice->isModal());
    QCOMPARE(notice->text(), WebView::DownloadNotice(path, true));
    QVERIFY(notice->text().contains(QDir::toNativeSeparators(path)));
}

void WebViewTest::webViewCertificateErrorAsks_data() {
    QTest::addColumn<bool>("accept");
    // Refused first: the engine remembers an accepted certificate for the host.
    QTest::newRow("refused") << false;
    QTest::newRow("accepted") << true;
}

void WebViewTest::webViewCertificateErrorAsks() {
    QFETCH(bool, accept);
    // Served over TLS with a certificate the engine does not accept by itself; that is what brings
    // up the question.
    TestHttpServer server(nullptr, TestHttpServer::Transport::kTls);
    QVERIFY(server.isListening());
    server.setPage("/secure", "<html><head><title>secure</title></head><body>s</body></html>");
    WebView web;
    web.resize(300, 200);
    web.show();
    QSignalSpy loaded(web.view(), &QWebEngineView::loadFinished);
    web.Navigate(U16(server.url("/secure").toString()));

    QMessageBox* question = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(!(web.findChildren<QMessageBox*>().isEmpty()), kLoadTimeoutMs);
    question = web.findChildren<QMessageBox*>().first();
    // Enter pressed without reading must refuse the certificate.
    QCOMPARE(question->defaultButton(), question->button(QMessageBox::No));
    QVERIFY(question->text().contains(QStringLiteral("127.0.0.1")));
    // The page is not asked for while the question is open: the load is held until the user
    // answers.
    QCOMPARE(server.requestCount("/secure"), 0);

    // The load goes on from here. Yes lets the request through and the page loads; No ends the
    // load with a failure and the server sees no request.
    question->button(accept ? QMessageBox::Yes : QMessageBox::No)->click();
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QCOMPARE(loaded.first().value(0).toBool(), accept);
    QCOMPARE(server.requestCount("/secure"), accept ? 1 : 0);
    if (accept)
        QTRY_COMPARE_WITH_TIMEOUT(web.view()->title(), QStringLiteral("secure"), kLoadTimeoutMs);
}

// A page answers its pending scripts as it is destroyed, with no result, while the view around
// it is being torn down: RunInPage drops those answers. The engine's own call, run the same way,
// shows that the answer really comes.
void WebViewTest::pageScriptAnswersDroppedAsThePageGoes() {
    TestHttpServer server;
    QVERIFY(server.isListening());
    server.setPage("/a", QByteArray("<html><body>A</body></html>"));
    // Busy in the page long after the window has gone.
    const QString busy = QStringLiteral(
        "(() => { const end = Date.now() + 1500; while (Date.now() < end) {} return 1; })()");
    // The unguarded round comes first: without its one answer, the zero of the guarded round would
    // prove nothing.
    for (const bool guarded : {false, true}) {
        auto* window = new QWidget;
        auto* web = new WebView(window);
        auto* layout = new QVBoxLayout(window);
        layout->addWidget(web);
        window->resize(300, 200);
        window->show();
        QSignalSpy loaded(web->view(), &QWebEngineView::loadFinished);
        web->Navigate(U16(server.url("/a").toString()));
        QVERIFY(loaded.wait(kLoadTimeoutMs));

        int answers = 0;
        // Outlives the window, so an answer missing in the guarded round is due to the page going
        // and not to this object.
        QObject context;
        const auto answer = [&answers](const QVariant&) { ++answers; };
        if (guarded) {
            RunInPage(web->view()->page(), busy, &context, answer);
        } else {
            web->view()->page()->runJavaScript(busy, QWebEngineScript::ApplicationWorld, answer);
        }
        // Long enough for the script to start and well short of its 1500 ms, so the window is
        // deleted with the answer still pending.
        QTest::qWait(200);
        delete window;
        QCOMPARE(answers, guarded ? 0 : 1);
    }
}

}  // namespace velmora

QTEST_MAIN(velmora::WebViewTest)
#include "webview_test.moc"
