// What the web view lets pages and addresses do: only web pages open, the program's local pages
// reach neither files nor the network from script, pop-ups need a click, permissions are
// refused or asked once, mail/phone/SMS links go to the system, and downloads are saved only
// after a question and never over an existing file. Real web views, pages served on 127.0.0.1.

#include <optional>
#include <stdexcept>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <unistd.h>

#include "platform/boxes/question.h"
#include "platform/system/webengineenv.h"
#include "platform/web/policy/downloadguard.h"
#include "platform/web/policy/navigationpolicy.h"
#include "platform/web/policy/permissionguard.h"
#include "platform/web/popupwindow.h"
#include "platform/web/webview.h"
#include "testhttpserver.h"
#include "testsupport.h"

namespace velmora {
namespace {

// Initialised with the static objects, so the environment is prepared before main creates the
// QApplication and before any web view exists. The comma operator drops the call's result and
// leaves true as the value.
const bool kEnvironmentPrepared = (PrepareWebEngineEnvironment(), true);

// An upper limit, not a pause: each wait using it ends as soon as its condition holds, so a large
// value costs time only when a test fails.
constexpr int kLoadTimeoutMs = 30000;

std::u16string U16(const QString& s) { return s.toStdU16String(); }

// Answers every question with the next of answers (refusing when they are used up) and keeps
// what was asked; the program's other boxes (the notice after a download) are shown for real.
struct QuestionRecorder {
    // The callbacks set in the constructor do the work. The one that answers holds this recorder's
    // address, so a recorder must not be copied or moved.
    BoxAnswerer boxes;
    QList<Question> asked;
    // Taken from the front, one for each question: {false, true} refuses the first, accepts the
    // second and refuses any later one.
    QList<bool> answers;

    QuestionRecorder() {
        // The icon is what tells a question from a notice: a box with the Question icon is
        // answered unseen.
        boxes.showReal = [](const MessageBoxSpec& content) {
            return content.icon != QMessageBox::Question;
        };
        boxes.onBox = [this](const MessageBoxSpec& content) {
            // The two labels start empty and are filled from the box's buttons below.
            Question q{content.caption, content.text, QString(), QString()};
            // Yes gives the accepting label and any other button the refusing one, so this fits
            // boxes with two buttons.
            for (const auto& [button, caption] : content.buttons) {
                (button == QMessageBox::Yes ? q.acceptLabel : q.refuseLabel) = caption;
            }
            asked.append(q);
            // The isEmpty test comes first because takeFirst must not be called on an empty list.
            boxes.answers << (!answers.isEmpty() && answers.takeFirst() ? QMessageBox::Yes
                                                                        : QMessageBox::No);
        };
    }
};

// An existing file is cut to nothing first. The file is closed when f goes out of scope, so the
// bytes are in place for the browser once this returns.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// An unreadable file gives a marker text instead of an empty array, so that it cannot pass for a
// file that is there but empty.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Loads url in the view and waits until it has.
bool LoadAndWait(WebView& web, const QUrl& url) {
    // The spy is set up before Navigate, so that a load which ends quickly is not missed.
    QSignalSpy loaded(web.view(), &QWebEngineView::loadFinished);
    web.Navigate(U16(url.toString()));
    // The signal's argument tells whether the load succeeded. After a timeout the spy may be
    // empty, and the && keeps last() from being called then.
    return loaded.wait(kLoadTimeoutMs) && loaded.last().value(0).toBool();
}

// Presses the view at point until the page shows it got the press (its title changes), and
// returns the new title. A press can come before the page takes input; the surface under the
// page is replaced as pages change, so it is looked up each time.
QString PressUntilTitleChanges(QWebEngineView* view, QPoint point = QPoint(40, 40)) {
    const QString before = view->title();
    // A timeout shows as the unchanged title.
    (void)QTest::qWaitFor(
        [&] {
            // A press from the previous round may have taken effect in the meantime. Looking at
            // the title first avoids pressing once more than needed.
            if (view->title() != before) return true;
            // The page takes its mouse input through the view's focus proxy, not through the view
            // itself. While there is none, the round passes without a press.
            if (QWidget* surface = view->focusProxy()) {
                QTest::mouseClick(surface, Qt::LeftButton, {}, point);
            }
            // Gives the page up to a second to react before the next press. A page slower than
            // that gets two presses, which callers that count presses must allow for.
            return QTest::qWaitFor([&] { return view->title() != before; }, 1000);
        },
        kLoadTimeoutMs);
    return view->title();
}

// Runs script in the page and returns its result once it is there.
QVariant RunScript(QWebEnginePage* page, const QString& script) {
    // An optional tells "no result yet" from a script whose result is itself an invalid QVariant,
    // such as undefined.
    std::optional<QVariant> result;
    // The result arrives through the event loop, so the call returns before it is there and the
    // wait below has to keep events running.
    page->runJavaScript(script, [&](const QVariant& v) { result = v; });
    (void)QTest::qWaitFor([&] { return result.has_value(); }, kLoadTimeoutMs);
    // A timeout gives an invalid QVariant, which fails a comparison with an expected text.
    return result.value_or(QVariant());
}

// Counts by visibility, because a closed pop-up can remain a child of the view until it is
// deleted.
int OpenPopups(const WebView& web) {
    int n = 0;
    for (const PopupWindow* p : web.findChildren<PopupWindow*>()) n += p->isVisible() ? 1 : 0;
    return n;
}

}  // namespace

// Slots run in the order declared, and one ending in _data supplies the rows for the slot named
// before it. The tests make their own web views but share the server and, except for the
// notification test, the profile folder.
class WebGuardTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void pageNavigationRules_data();
    void pageNavigationRules();
    void refusedAddressesNeverLoad_data();
    void refusedAddressesNeverLoad();
    void localPageScriptIsConfined();
    void pageScriptCannotOpenLocalFiles_data();
    void pageScriptCannotOpenLocalFiles();

    void popupNeedsAClick();

    void devicePermissionsRefusedWithoutAsking_data();
    void devicePermissionsRefusedWithoutAsking();
    void notificationsAskedOncePerSite();
    void systemLinksGoToTheSystem();

    void reserveFileName_data();
    void reserveFileName();
    void sizeText_data();
    void sizeText();
    void downloadRefusedSavesNothing();
    void downloadAgreedKeepsExistingFile();

private:
    // Lives as long as the test object, so the profile outlasts the views made by the single
    // tests.
    QTemporaryDir profile_dir_;
    // Pages stay set from one test to the next. Where a request count is checked, the path belongs
    // to one test method, so that other tests do not add to it.
    TestHttpServer server_;
};

void WebGuardTest::initTestCase() {
    Q_UNUSED(kEnvironmentPrepared);
    // Sends Qt's standard locations to test folders, so that the run does not touch the user's own
    // settings and data.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(profile_dir_.isValid());
    QVERIFY(server_.isListening());
    // Has to come before the first WebView is made, so that its profile goes into the temporary
    // folder.
    WebView::SetProfileStoragePath(profile_dir_.filePath(QStringLiteral("profile")));
    // A plain page that several tests load after the step under test, to show that the view still
    // works and that earlier effects have had time to appear.
    server_.setPage("/marker", "<html><head><title>marker</title></head><body>m</body></html>");
}

// Takes the temporary folder out of the static setting before the folder goes away with the test
// object.
void WebGuardTest::cleanupTestCase() { WebView::SetProfileStoragePath(QString()); }

// --- Only web pages ------------------------------------------------------------------------

void WebGuardTest::pageNavigationRules_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("type");
    // The main-frame flag matters by itself: about:srcdoc and data: addresses pass in a frame and
    // are refused as the page.
    QTest::addColumn<bool>("mainFrame");
    QTest::addColumn<bool>("allowed");
    // The navigation type travels through the table as an int and is cast back in the test.
    const int link = QWebEnginePage::NavigationTypeLinkClicked;
    const int other = QWebEnginePage::NavigationTypeOther;
    const int back = QWebEnginePage::NavigationTypeBackForward;
    QTest::newRow("http link") << "http://a.example/" << link << true << true;
    QTest::newRow("https by script") << "https://a.example/x" << other << true << true;
    QTest::newRow("http frame") << "http://a.example/" << other << false << true;
    QTest::newRow("blank") << "about:blank" << other << true << true;
    QTest::newRow("srcdoc frame") << "about:srcdoc" << other << false << true;
    QTest::newRow("srcdoc as the page") << "about:srcdoc" << other << true << false;
    QTest::newRow("about:version") << "about:version" << link << true << false;
    QTest::newRow("blob") << "blob:http://a.example/0b7e" << other << true << true;
    QTest::newRow("data frame") << "data:text/html,x" << other << false << true;
    QTest::newRow("data as the page") << "data:text/html,x" << link << true << false;
    QTest::newRow("local page") << "file:///opt/velmora/html/msms.htm" << back << true << true;
    // The list of local pages holds this address without "#top", so the fragment must be left out
    // of the comparison.
    QTest::newRow("local page with fragment")
        << "file:///opt/velmora/html/msms.htm#top" << link << true << true;
    QTest::newRow("other file") << "file:///etc/hostname" << link << true << false;
    // Being in the same folder as a listed page is not enough: the file itself has to be listed.
    QTest::newRow("file beside the local page")
        << "file:///opt/velmora/html/spisok.htm" << link << true << false;
    QTest::newRow("file in a frame") << "file:///etc/hostname" << other << false << false;
    QTest::newRow("chrome") << "chrome://version" << other << true << false;
    QTest::newRow("view-source") << "view-source:http://a.example/" << link << true << false;
    QTest::newRow("ftp") << "ftp://a.example/" << link << true << false;
    // A click alone does not let a scheme through: mailto, tel and sms pass when clicked, and this
    // one does not.
    QTest::newRow("unknown app scheme clicked") << "tg:resolve?domain=x" << link << true << false;
    QTest::newRow("mailto clicked") << "mailto:a@example.ru" << link << true << true;
    QTest::newRow("tel clicked in a frame") << "tel:+79001234567" << link << false << true;
    QTest::newRow("sms clicked") << "sms:+79001234567" << link << true << true;
    // The same address as in the clicked row above. Only the navigation type differs, and it turns
    // the answer to a refusal.
    QTest::newRow("mailto by script") << "mailto:a@example.ru" << other << true << false;
}

void WebGuardTest::pageNavigationRules() {
    QFETCH(QString, url);
    QFETCH(int, type);
    QFETCH(bool, mainFrame);
    QFETCH(bool, allowed);
    // The single local page these rows know. The rows for msms.htm pass because it is listed here,
    // while other file addresses are refused.
    const QList<QUrl> local = {QUrl(QStringLiteral("file:///opt/velmora/html/msms.htm"))};
    QCOMPARE(PageMayNavigate(QUrl(url), static_cast<QWebEnginePage::NavigationType>(type),
                             mainFrame, local),
             allowed);
}

void WebGuardTest::refusedAddressesNeverLoad_data() {
    // An address on the test server put into the script rows: if such a script ran, the server
    // would count a request for it.
    const QString leak = server_.url("/leak").toString();
    QTest::addColumn<QString>("address");
    QTest::newRow("javascript") << "javascript:fetch('" + leak + "')";
    // Schemes ignore case and blanks around an address are commonly trimmed, so a comparison of
    // the raw text with "javascript:" would miss this row.
    QTest::newRow("javascript, other case and blanks")
        << "  JavaScript:location='" + leak + "?'+document.title ";
    QTest::newRow("file") << "file:///etc/hostname";
    QTest::newRow("local path") << "/etc/hostname";
    QTest::newRow("data") << "data:text/html,<script>fetch('" + leak + "')</script>";
    QTest::newRow("chrome") << "chrome://version";
    QTest::newRow("view-source") << "view-source:" + leak;
    QTest::newRow("ftp") << "ftp://127.0.0.1/";
    QTest::newRow("about page") << "about:version";
    QTest::newRow("mailto") << "mailto:a@example.ru";
    // The scheme is an allowed one, but no host follows it, so checking the scheme alone is not
    // enough.
    QTest::newRow("http without a host") << "http:leak";
}

void WebGuardTest::refusedAddressesNeverLoad() {
    QFETCH(QString, address);
    WebView web;
    web.resize(300, 200);
    web.show();
    // Starts from a known page, so that any other address seen later must come from the refused
    // one.
    QVERIFY(LoadAndWait(web, server_.url("/marker")));
    // Created after the first load, so it records just what happens from the refused call on.
    QSignalSpy urls(web.view(), &QWebEngineView::urlChanged);

    try {
        web.Navigate(U16(address));
        // QFAIL leaves the test method, so the checks below run only after the expected exception.
        QFAIL("no exception");
    } catch (const std::runtime_error& e) {
        // The message is built from the address exactly as given, with its blanks and letter case.
        QCOMPARE(QString::fromUtf8(e.what()), RefusedAddressText(address));
    }
    // A load started after the refusal reaches the server after anything the refused one did.
    QVERIFY(LoadAndWait(web, server_.url("/marker")));
    // Catches a script that ran without changing the address, which the loop below could not show.
    QCOMPARE(server_.requestCount("/leak"), 0);
    // The list may be empty, since loading the same address again need not report a change. What
    // counts is that no other address appears.
    for (const QList<QVariant>& changed : urls) {
        QCOMPARE(changed.value(0).toUrl(), server_.url("/marker"));
    }
}

void WebGuardTest::localPageScriptIsConfined() {
    QTemporaryDir dir;
    // The "*" header lets pages of any origin read this answer, so a refused fetch cannot be put
    // down to the server's own headers.
    server_.setPage("/cors-secret", "remote secret",
                    {{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", "*"}});
    server_.setPage("/after", "<html><head><title>after</title></head><body>a</body></html>");
    // Lies beside the page itself, the nearest file that its script could try to read.
    QVERIFY(WriteFile(dir.filePath("secret.txt"), "local secret"));
    // Each attempt reports into the title; the link must still work.
    const QByteArray page =
        "<html><head><title>local</title></head><body>"
        "<a id='l' href='" +
        server_.url("/after").toEncoded() +
        "'>next</a><script>"
        "const results = [];"
        "function done(r) { results.push(r); if (results.length == 4) "
        "  document.title = 'done ' + results.sort().join(' '); }"
        "function tryFetch(name, url) { fetch(url).then(r => r.text())"
        "  .then(t => done(name + ':read:' + t.length), () => done(name + ':refused')); }"
        "tryFetch('sibling', 'secret.txt');"
        "tryFetch('system', 'file:///etc/hostname');"
        "tryFetch('net', '" +
        server_.url("/cors-secret").toEncoded() +
        "');"
        "try { const x = new XMLHttpRequest(); x.open('GET', 'secret.txt', false); x.send();"
        "  done('xhr:read:' + x.responseText.length); } catch (e) { done('xhr:refused'); }"
        "</script></body></html>";
    const QString path = dir.filePath("start.htm");
    QVERIFY(WriteFile(path, page));

    WebView web;
    web.resize(300, 200);
    web.show();
    // LoadAndWait cannot be used here: it goes through Navigate, which refuses file addresses. So
    // the spy is made by hand, before the load starts.
    QSignalSpy loaded(web.view(), &QWebEngineView::loadFinished);
    web.OpenLocalPage(U16(path));
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QCOMPARE(web.view()->url(), QUrl::fromLocalFile(path));
    // The three fetches finish in no fixed order, so the page sorts the four results before it
    // writes them. Had the neighbouring file been read, "sibling:read:12" would stand here, 12
    // being the length of "local secret".
    QTRY_COMPARE_WITH_TIMEOUT(
        web.view()->title(),
        QStringLiteral("done net:refused sibling:refused system:refused xhr:refused"),
        kLoadTimeoutMs);
    // The title shows that the script got no text. The count shows that no request left the page
    // either.
    QCOMPARE(server_.requestCount("/cors-secret"), 0);

    // A reload reaches it again, and its links go on to the web.
    loaded.clear();
    // The spy was cleared just before, so the result checked below belongs to the reload and not
    // to the first load.
    web.view()->reload();
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QCOMPARE(loaded.last().value(0).toBool(), true);
    QCOMPARE(web.view()->url(), QUrl::fromLocalFile(path));
    // Follows the link by script. The limits on what the page's script may read must not stop
    // ordinary navigation from it to a web page.
    RunScript(web.view()->page(), QStringLiteral("document.getElementById('l').click();"));
    QTRY_COMPARE_WITH_TIMEOUT(web.view()->url(), server_.url("/after"), kLoadTimeoutMs);

    // The local-page entry takes local paths only.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             web.OpenLocalPage(U16(server_.url("/after").toString())));
}

void WebGuardTest::pageScriptCannotOpenLocalFiles_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("file") << "file:///etc/hostname";
    QTest::newRow("chrome") << "chrome://version";
    // The wrapped address is one the view may open by itself, so the refusal must come from the
    // view-source scheme.
    QTest::newRow("view-source") << "view-source:" + server_.url("/marker").toString();
}

void WebGuardTest::pageScriptCannotOpenLocalFiles() {
    QFETCH(QString, target);
    // jump() first goes to the target and 300 ms later to /marker. If the first move is refused,
    // the page and its timer live on, and the second move gives the test an end to wait for.
    server_.setPage("/jump",
                    "<html><head><title>jump</title></head><body><script>"
                    "function jump(to) { location.href = to;"
                    "  setTimeout(() => { location.href = '/marker'; }, 300); }"
                    "</script></body></html>");
    WebView web;
    web.resize(300, 200);
    web.show();
    QVERIFY(LoadAndWait(web, server_.url("/jump")));
    // Created after /jump has loaded, so /marker is the one address it may report.
    QSignalSpy urls(web.view(), &QWebEngineView::urlChanged);
    RunScript(web.view()->page(), QStringLiteral("jump('%1');").arg(target));
    QTRY_COMPARE_WITH_TIMEOUT(web.view()->url(), server_.url("/marker"), kLoadTimeoutMs);
    // Had the target opened even briefly, its address would be in this list.
    for (const QList<QVariant>& changed : urls) {
        QCOMPARE(changed.value(0).toUrl(), server_.url("/marker"));
    }
}

// --- Pop-ups ---------------------------------------------------------------------------------

void WebGuardTest::popupNeedsAClick() {
    // Every press tries twenty windows; the title counts the presses the page got.
    server_.setPage("/opener",
                    "<html><head><title>c0</title></head>"
                    "<body style='margin:0;height:100vh'><script>"
                    "let presses = 0;"
                    "document.addEventListener('click', () => { presses++;"
                    "  for (let i = 0; i < 20; i++)"
                    "    window.open('/popup?' + presses + '-' + i, 'w' + presses + '-' + i,"
                    "                'width=320,height=240');"
                    "  document.title = 'c' + presses; });"
                    "</script></body></html>");
    server_.setPage("/popup", "<html><head><title>popup</title></head><body>p</body></html>");
    WebView web;
    web.resize(400, 300);
    web.show();
    // Presses need a window that is really on the screen, so the test waits for that first.
    QVERIFY(QTest::qWaitForWindowExposed(&web));
    // Each pop-up that opens adds an entry with its PopupWindow, and these entries are used below
    // to reach the windows.
    QSignalSpy popups(&web, &WebView::popupOpened);
    QVERIFY(LoadAndWait(web, server_.url("/opener")));

    // Without a press the engine's pop-up blocker answers null.
    QCOMPARE(RunScript(web.view()->page(),
                       QStringLiteral("String(window.open('/popup', 'x', 'width=100'))")),
             QVariant(QStringLiteral("null")));
    // The blocked call must not have been reported as an opened window either.
    QCOMPARE(popups.count(), 0);

    // One press, one window, although the page tried twenty; at most three open at once. The
    // title counts the presses the page got: a press may arrive late and count double.
    const auto presses = [&] { return web.view()->title().mid(1).toInt(); };
    // Goes on to five presses so that the limit is passed: two presses give two windows, while
    // four or five still give three.
    while (presses() < 5) {
        const QString title = PressUntilTitleChanges(web.view());
        // The title is "c" and a number, so "c3" gives 3. Any other text would turn into 0 or a
        // wrong count, and is shown in the failure message.
        QVERIFY2(title.startsWith(u'c') && presses() > 0, qPrintable(title));
        // The macro evaluates both sides anew on each try, so a late press that raises the title's
        // count also raises the expected number.
        QTRY_COMPARE_WITH_TIMEOUT(popups.count(), std::min(presses(), 3), kLoadTimeoutMs);
        // No pop-up has been closed yet, so every one reported must still be visible.
        QCOMPARE(OpenPopups(web), popups.count());
    }
    // Of at least a hundred windows tried in five presses, three may reach the server. The others
    // must not load unseen.
    QTRY_COMPARE_WITH_TIMEOUT(server_.requestCount("/popup"), 3, kLoadTimeoutMs);
    for (int i = 0; i < popups.count(); ++i) {
        // The requested address is known before the page has loaded, so there is no need to wait
        // for each pop-up.
        const QUrl url = popups.at(i).value(0).value<PopupWindow*>()->page()->requestedUrl();
        // The query is the press number and the window's index within that press: the second
        // pop-up must be "2-0", the first window tried by the second press.
        QCOMPARE(url.query(), QStringLiteral("%1-0").arg(i + 1));
    }
    auto* first = popups.first().value(0).value<PopupWindow*>();
    QTRY_COMPARE_WITH_TIMEOUT(first->windowTitle(), QStringLiteral("popup"), kLoadTimeoutMs);

    // A window closed makes room for the next press.
    first->close();
    PressUntilTitleChanges(web.view());
    // The spy counts all pop-ups ever opened, so it goes from 3 to 4. The visible ones stay at
    // three: two old and one new.
    QTRY_COMPARE_WITH_TIMEOUT(popups.count(), 4, kLoadTimeoutMs);
    QCOMPARE(OpenPopups(web), 3);
}

// --- Permissions -----------------------------------------------------------------------------

void WebGuardTest::devicePermissionsRefusedWithoutAsking_data() {
    // The script settles with a text put into the title; with press set it runs on a press,
    // as the engine wants a user's action for it. Camera, microphone and screen are left out:
    // without devices (as under Xvfb) the engine fails them before it asks.
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("press");
    // A denial is turned into the text the test expects. Other failures, such as no position being
    // available, give "error" and a code, so they do not pass for a refusal.
    QTest::newRow("geolocation")
        << "navigator.geolocation.getCurrentPosition(() => report('allowed'),"
           "  e => report(e.code == e.PERMISSION_DENIED ? 'NotAllowedError' : 'error ' + e.code));"
        << false;
}

void WebGuardTest::devicePermissionsRefusedWithoutAsking() {
    QFETCH(QString, script);
    QFETCH(bool, press);
    server_.setPage("/devices",
                    "<html><head><title>devices</title></head>"
                    "<body style='margin:0;height:100vh'><script>"
                    "function report(r) { document.title = r; }"
                    "</script></body></html>");
    // Has no answers set: any question would be refused, but it would be recorded and fail the
    // count below.
    QuestionRecorder questions;
    WebView web;
    web.resize(300, 200);
    web.show();
    QVERIFY(QTest::qWaitForWindowExposed(&web));
    // Shows that the engine really asked for the permission, so the refusal did not come from an
    // earlier failure inside the engine.
    QSignalSpy requested(web.view()->page(), &QWebEnginePage::featurePermissionRequested);
    QVERIFY(LoadAndWait(web, server_.url("/devices")));
    // Returns when the script has been run, which can be before the permission is settled. That is
    // why the title is waited for separately.
    RunScript(web.view()->page(), script);
    if (press) {
        PressUntilTitleChanges(web.view());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(web.view()->title() != QStringLiteral("devices"), kLoadTimeoutMs);
    }
    QCOMPARE(web.view()->title(), QStringLiteral("NotAllowedError"));
    QVERIFY(requested.count() >= 1);
    QCOMPARE(questions.asked.size(), 0);

    // Walks the features by their enum numbers from the first to the last named here.
    // Notifications must be the only one in this range that is not refused outright.
    for (int f = QWebEnginePage::Notifications; f <= QWebEnginePage::DesktopAudioVideoCapture;
         ++f) {
        const auto feature = static_cast<QWebEnginePage::Feature>(f);
        QCOMPARE(PermissionGuard::RefusedWithoutAsking(feature),
                 feature != QWebEnginePage::Notifications);
    }
}

void WebGuardTest::notificationsAskedOncePerSite() {
    // Storage of its own: the kept answers must come from this test.
    QTemporaryDir storage;
    WebView::SetProfileStoragePath(storage.path());
    TestHttpServer other;
    // ask() clears the answer before it asks: an answer read after it is this request's.
    const QByteArray page =
        "<html><head><title>ask</title></head><body><script>"
        "let answer = '';"
        "function ask() { answer = '';"
        "  Notification.requestPermission().then(p => { answer = p; document.title = p; }); }"
        "</script></body></html>";
    server_.setPage("/notify", page);
    other.setPage("/notify", page);
    const auto askOn = [](WebView& web) {
        QWebEnginePage* asking = web.view()->page();
        RunScript(asking, QStringLiteral("ask();"));
        QString answer;
        (void)QTest::qWaitFor(
            [&] {
                // The answer comes later through a promise and is an empty text until then, so the
                // script's variable is read again until it holds something.
                return !(answer = RunScript(asking, QStringLiteral("answer")).toString()).isEmpty();
            },
            kLoadTimeoutMs);
        return answer;
    };

    QuestionRecorder questions;
    // Refuses the first site and allows the second, so that a mix-up between the two would show.
    questions.answers = {false, true};
    {
        // The view lives in its own block, so it is gone before the next one is made. That stands
        // for the restart.
        WebView web;
        QVERIFY(LoadAndWait(web, server_.url("/notify")));
        QCOMPARE(askOn(web), QStringLiteral("denied"));
        QCOMPARE(questions.asked.size(), 1);
        const Question& q = questions.asked.first();
        QCOMPARE(q.refuseLabel, QStringLiteral("Запретить"));
        QCOMPARE(q.acceptLabel, QStringLiteral("Разрешить"));
        // The host is the same for both servers, so the question must name the port too for the
        // user to tell the sites apart.
        QVERIFY2(q.text.contains(QStringLiteral("127.0.0.1:%1").arg(server_.port())),
                 qPrintable(q.text));
        QVERIFY(q.text.contains(QStringLiteral("уведомления")));
        // The same site asks again: the answer must come from the kept one, and the number of
        // questions stays at 1.
        QCOMPARE(askOn(web), QStringLiteral("denied"));
        QCOMPARE(questions.asked.size(), 1);

        // Another site is asked for itself.
        QVERIFY(LoadAndWait(web, other.url("/notify")));
        QCOMPARE(askOn(web), QStringLiteral("granted"));
        QCOMPARE(questions.asked.size(), 2);
    }
    // After a restart both answers hold without a question.
    {
        // A new view on the same storage folder. No answers are left in the recorder, so a
        // repeated question would refuse the second site and add to the count.
        WebView web;
        QVERIFY(LoadAndWait(web, server_.url("/notify")));
        QCOMPARE(askOn(web), QStringLiteral("denied"));
        QVERIFY(LoadAndWait(web, other.url("/notify")));
        QCOMPARE(askOn(web), QStringLiteral("granted"));
    }
    QCOMPARE(questions.asked.size(), 2);
    // The pages asked from /notify, but the answer is looked up with "/" and, for the other site,
    // "/x": it belongs to the site and not to one page.
    QCOMPARE(PermissionGuard::KeptNotificationAnswer(storage.path(), server_.url("/")),
             std::optional<bool>(false));
    QCOMPARE(PermissionGuard::KeptNotificationAnswer(storage.path(), other.url("/x")),
             std::optional<bool>(true));
    // A site that was never asked has no value, which is different from false for a refused one.
    QCOMPARE(PermissionGuard::KeptNotificationAnswer(
                 storage.path(), QUrl(QStringLiteral("https://never.example/"))),
             std::nullopt);
    // Gives the later tests the shared profile folder back, as this test's own storage is deleted
    // when it ends.
    WebView::SetProfileStoragePath(profile_dir_.filePath(QStringLiteral("profile")));
}

void WebGuardTest::systemLinksGoToTheSystem() {
    // Four links one above the other, 50 pixels each; a press on one names it in the title.
    server_.setPage("/links",
                    "<html><head><title>links</title></head><body style='margin:0'>"
                    "<a href='mailto:op@example.ru'>mail</a><a href='tel:+79001234567'>tel</a>"
                    "<a href='sms:+79001234567'>sms</a><a href='tg:resolve?domain=x'>tg</a>"
                    "<style>a { display: block; height: 50px; }</style><script>"
                    "let n = 0; document.addEventListener('click', e => {"
                    "  document.title = ++n + ' ' + e.target.textContent; });"
                    "</script></body></html>");
    // Collects the addresses handed over for these schemes, so no mail or phone program starts.
    // "tg" is included so that a wrong hand-over of it would be seen.
    UrlSink sink({"mailto", "tel", "sms", "tg"});
    WebView web;
    web.resize(300, 300);
    web.show();
    QVERIFY(QTest::qWaitForWindowExposed(&web));
    QVERIFY(LoadAndWait(web, server_.url("/links")));

    // Without a user's press, no hand-over. The script has run before the first press: run
    // later, it would run inside that press's user activation and count as a clicked link.
    QCOMPARE(RunScript(web.view()->page(),
                       QStringLiteral("location.href = 'mailto:script@x.ru'; 'tried';")),
             QVariant(QStringLiteral("tried")));
    // The links are 50 pixels high, so y = 25, 75, 125 and 175 are their middles. The number in
    // the title goes up by one with each press, so a press the page got twice would fail the
    // comparison.
    QCOMPARE(PressUntilTitleChanges(web.view(), QPoint(20, 25)), QStringLiteral("1 mail"));
    QCOMPARE(PressUntilTitleChanges(web.view(), QPoint(20, 75)), QStringLiteral("2 tel"));
    QCOMPARE(PressUntilTitleChanges(web.view(), QPoint(20, 125)), QStringLiteral("3 sms"));
    QCOMPARE(PressUntilTitleChanges(web.view(), QPoint(20, 175)), QStringLiteral("4 tg"));
    // In the order of the presses. Neither the address tried by script nor the tg link may appear.
    const QList<QUrl> expected = {QUrl(QStringLiteral("mailto:op@example.ru")),
                                  QUrl(QStringLiteral("tel:+79001234567")),
                                  QUrl(QStringLiteral("sms:+79001234567"))};
    QTRY_COMPARE_WITH_TIMEOUT(sink.urls, expected, kLoadTimeoutMs);
    QVERIFY(LoadAndWait(web, server_.url("/marker")));  // any late hand-over would be in by now
    sink.Release();
    QCOMPARE(sink.urls, expected);
}

// --- Downloads -------------------------------------------------------------------------------

void WebGuardTest::reserveFileName_data() {
    QTest::addColumn<QStringList>("present");  // "name" a file, "name/" a folder, "name@" a
                                               // dangling symbolic link
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("free") << QStringList() << QStringLiteral("отчёт.pdf")
                          << QStringLiteral("отчёт.pdf");
    QTest::newRow("taken") << QStringList{QStringLiteral("отчёт.pdf")}
                           << QStringLiteral("отчёт.pdf") << QStringLiteral("отчёт (1).pdf");
    QTest::newRow("taken twice") << QStringList{QStringLiteral("отчёт.pdf"),
                                                QStringLiteral("отчёт (1).pdf")}
                                 << QStringLiteral("отчёт.pdf") << QStringLiteral("отчёт (2).pdf");
    // The lowest free number is taken, not the one after the highest.
    QTest::newRow("gap is used") << QStringList{"a.txt", "a (2).txt"} << "a.txt"
                                 << "a (1).txt";
    // The number goes before the whole ".tar.gz", while in the next row only the last part,
    // ".pdf", counts as the extension.
    QTest::newRow("double extension") << QStringList{"архив.tar.gz"} << "архив.tar.gz"
                                      << "архив (1).tar.gz";
    QTest::newRow("dots inside") << QStringList{"v1.2.pdf"} << "v1.2.pdf"
                                 << "v1.2 (1).pdf";
    QTest::newRow("no extension") << QStringList{"README"} << "README"
                                  << "README (1)";
    // A name whose only dot comes first has no extension, so the number goes at the end.
    QTest::newRow("leading dot") << QStringList{".profile"} << ".profile"
                                 << ".profile (1)";
    QTest::newRow("folder") << QStringList{"a.txt/"} << "a.txt"
                            << "a (1).txt";
    // An ordinary existence check follows the link and finds nothing, yet the name is taken in the
    // folder.
    QTest::newRow("dangling link") << QStringList{"a.txt@"} << "a.txt"
                                   << "a (1).txt";
    // 255 bytes is the usual limit for a name on Linux file systems. With " (1)" added it would be
    // too long, so no name can be given and the result is empty.
    QTest::newRow("no room for the number")
        << QStringList{QString(255, u'x')} << QString(255, u'x') << QString();
}

void WebGuardTest::reserveFileName() {
    QFETCH(QStringList, present);
    QFETCH(QString, offered);
    QFETCH(QString, chosen);
    QTemporaryDir dir;
    // The links point here, outside the download folder, so that writing through one would leave a
    // trace.
    QTemporaryDir elsewhere;
    for (const QString& entry : present) {
        // The last character only marks the kind of entry and is cut off for the real name.
        if (entry.endsWith(u'/')) {
            QVERIFY(QDir(dir.path()).mkdir(entry.chopped(1)));
        } else if (entry.endsWith(u'@')) {
            // The target is not created, which leaves the link dangling.
            QVERIFY(QFile::link(elsewhere.filePath("target"), dir.filePath(entry.chopped(1))));
        } else {
            QVERIFY(WriteFile(dir.filePath(entry), "old"));
        }
    }
    QCOMPARE(DownloadGuard::ReserveFileName(dir.path(), offered), chosen);
    // The reserved file has no content yet. In the row without room there is no name to look up.
    if (!chosen.isEmpty()) QCOMPARE(QFileInfo(dir.filePath(chosen)).size(), 0);
    // Nothing that was there changed, and no link was followed.
    for (const QString& entry : present) {
        if (!entry.endsWith(u'/') && !entry.endsWith(u'@')) {
            QCOMPARE(ReadFile(dir.filePath(entry)), QByteArray("old"));
        }
    }
    // Opening a dangling link for writing would normally create its target, so a file here would
    // mean that the link had been followed.
    QVERIFY(!QFile::exists(elsewhere.filePath("target")));
    // A folder that refuses new files gives no name (root may write anywhere).
    if (::geteuid() != 0) {
        // Without the write permission the folder can still be read and entered, but no file can
        // be made in it.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QCOMPARE(DownloadGuard::ReserveFileName(dir.path(), QStringLiteral("new.txt")), QString());
        // Gives the permission back, so that the temporary folder's contents can be removed at the
        // end.
        QFile::setPermissions(
            dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

void WebGuardTest::sizeText_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    // A negative size stands for one not known yet.
    QTest::newRow("unknown") << qint64(-1) << QStringLiteral("неизвестен");
    QTest::newRow("0") << qint64(0) << QStringLiteral("0 байт");
    QTest::newRow("1") << qint64(1) << QStringLiteral("1 байт");
    QTest::newRow("2") << qint64(2) << QStringLiteral("2 байта");
    // Russian endings follow the last two digits: 2 and 23 take "байта", but 12 takes "байт"
    // although it ends in 2. 1023 goes by its 23.
    QTest::newRow("12") << qint64(12) << QStringLiteral("12 байт");
    QTest::newRow("23") << qint64(23) << QStringLiteral("23 байта");
    QTest::newRow("1023") << qint64(1023) << QStringLiteral("1023 байта");
    QTest::newRow("1 KiB") << qint64(1024) << QStringLiteral("1,0 КБ");
    // 1572864 is 1.5 times 1048576, and the fraction is written with a comma.
    QTest::newRow("1.5 MiB") << qint64(1572864) << QStringLiteral("1,5 МБ");
    // One decimal is shown for 1,0 and 3,0, but none for 12. The first factor is a qint64 because
    // three times 1024 cubed does not fit in a 32-bit int.
    QTest::newRow("12 MiB") << qint64(12) * 1024 * 1024 << QStringLiteral("12 МБ");
    QTest::newRow("3 GiB") << qint64(3) * 1024 * 1024 * 1024 << QStringLiteral("3,0 ГБ");
}

void WebGuardTest::sizeText() {
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(DownloadGuard::SizeText(bytes), text);
}

void WebGuardTest::downloadRefusedSavesNothing() {
    QTemporaryDir dir;
    // The attachment header makes the engine treat the answer as a download and not as a page to
    // show.
    server_.setPage("/refused", "never saved\n",
                    {{"Content-Type", "application/octet-stream"},
                     {"Content-Disposition", "attachment; filename=\"velmora-refused.txt\""}});
    QuestionRecorder questions;  // refuses
    WebView web;
    web.profile()->setDownloadPath(dir.path());
    // Becomes null by itself if the request is deleted, so the state is read below only after
    // checking that it still exists.
    QPointer<QWebEngineDownloadRequest> request;
    connect(web.profile(), &QWebEngineProfile::downloadRequested, this,
            [&](QWebEngineDownloadRequest* d) { request = d; });
    QSignalSpy finished(&web, &WebView::downloadFinished);
    // A download does not end in a newly loaded page, so the test waits for the question and not
    // for a load.
    web.Navigate(U16(server_.url("/refused").toString()));
    QTRY_VERIFY_WITH_TIMEOUT(!questions.asked.isEmpty(), kLoadTimeoutMs);
    QCOMPARE(questions.asked.size(), 1);
    const Question& q = questions.asked.first();
    QCOMPARE(q.title, QStringLiteral("Загрузка файла"));
    QCOMPARE(q.refuseLabel, QStringLiteral("Отмена"));
    QVERIFY2(q.text.contains(QStringLiteral("«velmora-refused.txt»")), qPrintable(q.text));
    // Qt 6.4 tells the size only once a download runs: before, the question says so.
    QVERIFY2(q.text.contains(QStringLiteral("Размер: ")), qPrintable(q.text));
    QVERIFY2(q.text.contains(QStringLiteral("127.0.0.1")), qPrintable(q.text));
    // The question must also name the folder the file would go to, here the temporary one set
    // above.
    QVERIFY2(q.text.contains(QDir::toNativeSeparators(dir.path())), qPrintable(q.text));

    QVERIFY(request != nullptr);
    QCOMPARE(request->state(), QWebEngineDownloadRequest::DownloadCancelled);
    // Loading another page gives a file written late the time to show up before the folder is
    // listed.
    QVERIFY(LoadAndWait(web, server_.url("/marker")));
    // Hidden entries are listed as well, so a reserved name or a partly loaded file under a dotted
    // name would be found.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    QCOMPARE(finished.count(), 0);
    // A refusal is not followed by a notice: the user already knows the outcome.
    QVERIFY(web.findChildren<QMessageBox*>().isEmpty());
}

void WebGuardTest::downloadAgreedKeepsExistingFile() {
    QTemporaryDir dir;
    server_.setPage("/report", "new report\n",
                    {{"Content-Type", "application/pdf"},
                     {"Content-Disposition", "attachment; filename=\"report.pdf\""}});
    // Takes the name the server will offer, with a different text, so that overwriting it would
    // show.
    QVERIFY(WriteFile(dir.filePath("report.pdf"), "old report\n"));
    QuestionRecorder questions;
    questions.answers = {true};
    // The notice's button opens a folder through a file address, which is caught here so that no
    // file manager starts.
    UrlSink sink({QStringLiteral("file")});
    WebView web;
    web.profile()->setDownloadPath(dir.path());
    QSignalSpy finished(&web, &WebView::downloadFinished);
    web.Navigate(U16(server_.url("/report").toString()));
    QVERIFY(finished.wait(kLoadTimeoutMs));

    const QString saved = dir.filePath("report (1).pdf");
    // The signal carries the full path under the name really used, followed by whether the
    // download succeeded.
    QCOMPARE(finished.first().value(0).toString(), saved);
    QCOMPARE(finished.first().value(1).toBool(), true);
    QCOMPARE(ReadFile(saved), QByteArray("new report\n"));
    QCOMPARE(ReadFile(dir.filePath("report.pdf")), QByteArray("old report\n"));
    // Exactly two files: no temporary or partly loaded one may be left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({"report (1).pdf", "report.pdf"}));
    // The question named the name the site offered.
    QCOMPARE(questions.asked.size(), 1);
    QVERIFY(questions.asked.first().text.contains(QStringLiteral("«report.pdf»")));

    // The notice does not block the page and opens the folder on request.
    QMessageBox* notice = nullptr;
    // The notice is a child of the web view, and that is how it is found here.
    for (QMessageBox* box : web.findChildren<QMessageBox*>()) notice = box;
    QVERIFY(notice != nullptr);
    // Checked on a box that is really shown: the recorder lets boxes without the Question icon
    // through.
    QVERIFY(!notice->isModal());
    QCOMPARE(notice->text(), DownloadGuard::NoticeText(saved, true));
    QAbstractButton* openFolder = nullptr;
    // The button is looked up by its caption, so a change of that text has to be made here too.
    for (QAbstractButton* b : notice->buttons()) {
        if (b->text() == QStringLiteral("Открыть папку")) openFolder = b;
    }
    QVERIFY(openFolder != nullptr);
    openFolder->click();
    sink.Release();
    // The folder must be opened, once, and not the saved file itself.
    QCOMPARE(sink.urls, QList<QUrl>({QUrl::fromLocalFile(dir.path())}));
}

}  // namespace velmora

// Web views are widgets, so the test needs the full QApplication that this macro creates.
QTEST_MAIN(velmora::WebGuardTest)
#include "webguard_test.moc"
