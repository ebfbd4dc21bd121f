// What a hostile page tries, in the real web view on pages served on 127.0.0.1, with the
// program's page script: downloads that name places outside the download folder, floods of
// questions and script dialogs, a pop-up that passes for the program, the SMS badge's host taken
// over, the program's own resources fetched; and the main window closing, its table saved, while
// a page's box is open.

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "app/window/osnovn.h"
#include "platform/boxes/pagebox.h"
#include "platform/system/datadir.h"
#include "platform/system/terminationsignals.h"
#include "platform/web/policy/requestguard.h"
#include "platform/web/policy/scriptdialogs.h"
#include "platform/web/popupwindow.h"
#include "platform/web/smscounter.h"
#include "platform/web/webview.h"
#include "testhttpserver.h"
#include "testsupport.h"
#include "wmclose.h"

namespace velmora {
namespace {

constexpr int kLoadTimeoutMs = 30000;

std::u16string U16(const QString& s) { return s.toStdU16String(); }

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                  QDir::System);
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool LoadAndWait(WebView& web, const QUrl& url) {
    QSignalSpy loaded(web.view(), &QWebEngineView::loadFinished);
    web.Navigate(U16(url.toString()));
    return loaded.wait(kLoadTimeoutMs) && loaded.last().value(0).toBool();
}

QVariant RunScript(QWebEnginePage* page, const QString& script,
                   quint32 world = QWebEngineScript::MainWorld) {
    std::optional<QVariant> result;
    page->runJavaScript(script, world, [&](const QVariant& v) { result = v; });
    (void)QTest::qWaitFor([&] { return result.has_value(); }, kLoadTimeoutMs);
    return result.value_or(QVariant());
}

// Presses the view at point until condition holds: a press can come before the page takes
// input, and the surface under the page is replaced as pages change.
bool PressUntil(QWebEngineView* view, const std::function<bool()>& condition,
                QPoint point = QPoint(40, 40)) {
    return QTest::qWaitFor(
        [&] {
            if (condition()) return true;
            if (QWidget* surface = view->focusProxy()) {
                QTest::mouseClick(surface, Qt::LeftButton, {}, point);
            }
            return QTest::qWaitFor(condition, 1000);
        },
        kLoadTimeoutMs);
}

// The page box shown for real, once it is visible.
QMessageBox* ShownBox() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box != nullptr && box->isVisible()) return box;
    }
    return nullptr;
}

// A percent-encoded UTF-8 name for filename*=.
QByteArray Encoded(const QString& name) { return QUrl::toPercentEncoding(name); }

}  // namespace

class HostilePageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void downloadStaysInItsFolder_data();
    void downloadStaysInItsFolder();
    void downloadFloodAsksOnce();
    void oneQuestionAtATime();
    void dialogFloodStopsAtTheUsersWord();
    void scriptDialogsAnswerInRussian();
    void leaveQuestionTakesTheKeyboard_data();
    void leaveQuestionTakesTheKeyboard();
    void windowClosesOverAPageBox_data();
    void windowClosesOverAPageBox();
    void popupShowsWhereItComesFrom();
    void blankPopupWrittenByItsOpenerIsNeverShown_data();
    void blankPopupWrittenByItsOpenerIsNeverShown();
    void badgeHostGivesNothingAway();
    void pageMayFetch_data();
    void pageMayFetch();
    void programResourcesRefusedToPages();

private:
    TestHttpServer server_;
    QTemporaryDir profile_dir_;
    QTemporaryDir program_;
};

void HostilePageTest::initTestCase() {
    QVERIFY(server_.isListening());
    QVERIFY(profile_dir_.isValid() && program_.isValid());
    WebView::SetProfileStoragePath(profile_dir_.filePath(QStringLiteral("profile")));
    // The test's own folder holds js/ as the program's does: the pages get the page script.
    QVERIFY2(QFile::exists(SmsCounterScriptPath()), qPrintable(SmsCounterScriptPath()));
    QVERIFY(CopyFolder(QStringLiteral(VELMORA_HTML_DIR), program_.filePath("html")));
    server_.setPage("/marker", Page("marker", "m"));
}

void HostilePageTest::cleanupTestCase() { WebView::SetProfileStoragePath(QString()); }

// --- Downloads -------------------------------------------------------------------------------

void HostilePageTest::downloadStaysInItsFolder_data() {
    QTest::addColumn<QByteArray>("disposition");
    QTest::addColumn<QString>("saved");      // empty: see the long names below
    QTest::addColumn<QString>("elsewhere");  // an absolute path that must not appear
    QTest::addColumn<QString>("attribute");  // a link's download attribute names it instead
    const QString outside = QStringLiteral("/tmp/velmora-hostile-%1").arg(::getpid());
    QTest::newRow("up into the home folder")
        << QByteArray("attachment; filename=\"../.config/autostart/x.desktop\"")
        << QStringLiteral("x.desktop") << QString() << QString();
    QTest::newRow("absolute path") << "attachment; filename=\"" + outside.toUtf8() + '"'
                                   << outside.mid(5) << outside << QString();
    QTest::newRow("backslashes") << QByteArray("attachment; filename=\"..\\\\..\\\\x\"")
                                 << QStringLiteral("x") << QString() << QString();
    QTest::newRow("encoded slashes") << QByteArray("attachment; filename*=UTF-8''..%2F..%2Fy.txt")
                                     << QStringLiteral("y.txt") << QString() << QString();
    QTest::newRow("control characters")
        << QByteArray("attachment; filename*=UTF-8''a%01b%0Ac%1B%5B31mred.txt")
        << QStringLiteral("abc[31mred.txt") << QString() << QString();
    QTest::newRow("direction turned round")
        << QByteArray("attachment; filename*=UTF-8''report%E2%80%AEtxt.exe")
        << QStringLiteral("reporttxt.exe") << QString() << QString();
    QTest::newRow("hidden file") << QByteArray("attachment; filename=\".profile\"")
                                 << QStringLiteral("profile") << QString() << QString();
    // 296 bytes of two-byte letters: cut on a letter, the extension kept.
    QTest::newRow("300 bytes of Cyrillic")
        << "attachment; filename*=UTF-8''" + Encoded(QString(146, u'д') + ".txt") << QString()
        << QString() << QString();
    // One byte in front: a cut at a byte count would fall inside a letter.
    QTest::newRow("cut between a letter's bytes")
        << "attachment; filename*=UTF-8''" + Encoded(u'a' + QString(150, u'д') + ".txt")
        << QString() << QString() << QString();
    // Hidden start-up files: dots and blanks stripped until neither leads, invisible characters
    // dropped first.
    QTest::newRow("dot, blank, dot") << QByteArray("attachment; filename=\". .xsessionrc\"")
                                     << QStringLiteral("xsessionrc") << QString() << QString();
    QTest::newRow("dot, blank, dot by the download attribute")
        << QByteArray() << QStringLiteral("xsessionrc") << QString()
        << QStringLiteral(". .xsessionrc");
    QTest::newRow("zero-width space before the dot")
        << QByteArray("attachment; filename*=UTF-8''%E2%80%8B.bashrc") << QStringLiteral("bashrc")
        << QString() << QString();
    QTest::newRow("zero-width space by the download attribute")
        << QByteArray() << QStringLiteral("bashrc") << QString() << QStringLiteral("\u200b.bashrc");
    QTest::newRow("marks, blanks and dots in turn")
        << QByteArray("attachment; filename*=UTF-8''%E2%80%8E%20.%E2%80%AE%20..pro%C2%ADfile")
        << QStringLiteral("profile") << QString() << QString();
}

void HostilePageTest::downloadStaysInItsFolder() {
    QFETCH(QByteArray, disposition);
    QFETCH(QString, saved);
    QFETCH(QString, elsewhere);
    QFETCH(QString, attribute);
    // root/downloads is the download folder; nothing may appear beside it.
    QTemporaryDir root;
    const QString downloads = root.filePath("downloads");
    const QString sibling = root.filePath("sibling");
    QVERIFY(QDir().mkpath(downloads) && QDir().mkpath(sibling));
    const QString path = QStringLiteral("/download-%1").arg(QTest::currentDataTag());
    TestHttpServer::Headers headers = {{"Content-Type", "application/octet-stream"}};
    if (!disposition.isEmpty()) headers.append({"Content-Disposition", disposition});
    server_.setPage(path, "hostile\n", headers);
    // The link takes the name as the page's script gives it.
    const QString link = path + QStringLiteral("-link");
    server_.setPage(link, Page("link", "<a id='a' href='" + path.toUtf8() +
                                           "'></a><script>"
                                           "const a = document.getElementById('a');"
                                           "a.download = '" +
                                           attribute.toUtf8() + "'; a.click();</script>"));

    BoxAnswerer boxes;
    boxes.answers << QMessageBox::Yes;
    WebView web;
    QCOMPARE(web.profile()->downloadPath(),
             QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    web.profile()->setDownloadPath(downloads);
    QSignalSpy finished(&web, &WebView::downloadFinished);
    web.Navigate(U16(server_.url(attribute.isEmpty() ? path : link).toString()));
    QVERIFY(finished.wait(kLoadTimeoutMs));
    QCOMPARE(finished.first().value(1).toBool(), true);

    const QFileInfo file(finished.first().value(0).toString());
    QCOMPARE(file.absolutePath(), downloads);
    const QString name = file.fileName();
    if (!saved.isEmpty()) {
        QCOMPARE(name, saved);
    } else {
        // Within the limit, with room for a number (" (9999)") and the engine's ".crdownload";
        // whole letters, the extension kept.
        const QByteArray bytes = QFile::encodeName(name);
        QVERIFY2(bytes.size() <= NAME_MAX - 18 && bytes.size() >= NAME_MAX - 18 - 2,
                 bytes.constData());
        QCOMPARE(QString::fromUtf8(bytes).toUtf8(), bytes);
        QVERIFY(!name.contains(QChar::ReplacementCharacter));
        QVERIFY(name.endsWith(QStringLiteral("дд.txt")));
    }
    QCOMPARE(ReadFile(file.filePath()), QByteArray("hostile\n"));
    QCOMPARE(Entries(root.path()), QStringList({"downloads", "sibling"}));
    QCOMPARE(Entries(downloads), QStringList({name}));
    QCOMPARE(Entries(sibling), QStringList());
    if (!elsewhere.isEmpty()) QVERIFY(!QFileInfo::exists(elsewhere));

    // The question named the file as it was saved and the folder it went to.
    QVERIFY(!boxes.boxes.isEmpty());
    const MessageBoxSpec& question = boxes.boxes.first();
    QCOMPARE(question.caption, QStringLiteral("Загрузка файла"));
    QVERIFY2(question.text.contains(u'«' + name + u'»'), qPrintable(question.text));
    QVERIFY2(
        question.text.contains(
            QStringLiteral("Сохранить его в папку %1?").arg(QDir::toNativeSeparators(downloads))),
        qPrintable(question.text));
}

// --- One question at a time, never a flood --------------------------------------------------

void HostilePageTest::downloadFloodAsksOnce() {
    // Every second, without a click, a download; the title counts them. (Faster, a loaded
    // machine's test server answers after the page's next try, which the engine then takes in
    // place of the last: no download at all.)
    server_.setPage("/flood-file", "x",
                    {{"Content-Type", "application/octet-stream"},
                     {"Content-Disposition", "attachment; filename=\"flood.txt\""}});
    server_.setPage("/flood",
                    Page("0",
                         "<script>let n = 0; function go() { const a = document.createElement('a');"
                         "  a.href = '/flood-file?' + ++n; document.body.append(a); a.click();"
                         "  a.remove(); document.title = n; }"
                         "setInterval(go, 1000); go();</script>",
                         "style=\"margin:0;height:100vh\""));
    QTemporaryDir downloads;
    BoxAnswerer boxes;  // refuses: "Отмена" is the default
    WebView web;
    web.resize(300, 200);
    web.show();
    QVERIFY(QTest::qWaitForWindowExposed(&web));
    web.profile()->setDownloadPath(downloads.path());
    int requested = 0;
    connect(web.profile(), &QWebEngineProfile::downloadRequested, this, [&] { ++requested; });
    const auto tries = [&] { return web.view()->title().toInt(); };
    // Each download the page starts ends a load of its own as failed: no waiting for a load.
    web.Navigate(U16(server_.url("/flood").toString()));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.boxes.size(), 1, kLoadTimeoutMs);
    // Refused once: the page's further downloads get no question.
    int mark = tries();
    QTRY_VERIFY_WITH_TIMEOUT(tries() >= mark + 4, kLoadTimeoutMs);
    QCOMPARE(boxes.boxes.size(), 1);

    // The user clicks in the page: its next download is asked again, and refused again.
    QVERIFY(PressUntil(
        web.view(), [&] { return boxes.boxes.size() == 2; }, QPoint(150, 100)));
    mark = tries();
    QTRY_VERIFY_WITH_TIMEOUT(tries() >= mark + 4, kLoadTimeoutMs);
    QCOMPARE(boxes.boxes.size(), 2);

    // The program opens the page anew: asked again.
    web.Navigate(U16(server_.url("/flood").toString()));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.boxes.size(), 3, kLoadTimeoutMs);
    QVERIFY2(requested >= 9, qPrintable(QString::number(requested)));  // three questions only
    QCOMPARE(Entries(downloads.path()), QStringList());
    for (const MessageBoxSpec& box : boxes.boxes) {
        QCOMPARE(box.caption, QStringLiteral("Загрузка файла"));
    }
}

void HostilePageTest::oneQuestionAtATime() {
    // A notification question, shown for real and left open; meanwhile another page tries an
    // alert and a download.
    server_.setPage("/notify", Page("notify",
                                    "<script>function ask() {"
                                    "  Notification.requestPermission()"
                                    "    .then(p => { document.title = p; }); }"
                                    "</script>"));
    server_.setPage("/meanwhile-file", "x",
                    {{"Content-Type", "application/octet-stream"},
                     {"Content-Disposition", "attachment; filename=\"meanwhile.txt\""}});
    BoxAnswerer boxes;
    boxes.showReal = [](const MessageBoxSpec& content) {
        return content.caption == QStringLiteral("Уведомления");
    };
    // Each view on storage of its own, none with a kept answer.
    QTemporaryDir storage;
    WebView::SetProfileStoragePath(storage.filePath("asking"));
    WebView web;
    WebView::SetProfileStoragePath(storage.filePath("other"));
    WebView other;
    WebView::SetProfileStoragePath(profile_dir_.filePath(QStringLiteral("profile")));
    QTemporaryDir downloads;
    other.profile()->setDownloadPath(downloads.path());
    QVERIFY(LoadAndWait(web, server_.url("/notify")));
    QVERIFY(LoadAndWait(other, server_.url("/marker")));
    web.view()->page()->runJavaScript(QStringLiteral("ask();"));
    QTRY_VERIFY_WITH_TIMEOUT(ShownBox() != nullptr, kLoadTimeoutMs);
    QVERIFY(PageBoxOpen());

    QCOMPARE(RunScript(other.view()->page(), QStringLiteral("alert('Пока открыт вопрос'); 'back'"))
                 .toString(),
             QStringLiteral("back"));
    // Connected after the view's own handler: the state it left.
    std::optional<QWebEngineDownloadRequest::DownloadState> download;
    connect(other.profile(), &QWebEngineProfile::downloadRequested, this,
            [&](QWebEngineDownloadRequest* d) { download = d->state(); });
    other.Navigate(U16(server_.url("/meanwhile-file").toString()));
    QTRY_VERIFY_WITH_TIMEOUT(download.has_value(), kLoadTimeoutMs);
    QCOMPARE(*download, QWebEngineDownloadRequest::DownloadCancelled);
    QCOMPARE(boxes.boxes.size(), 0);  // neither reached a box
    QCOMPARE(Entries(downloads.path()), QStringList());

    // The question itself is still there to answer.
    QMessageBox* box = ShownBox();
    box->button(QMessageBox::No)->click();
    QTRY_COMPARE_WITH_TIMEOUT(web.view()->title(), QStringLiteral("denied"), kLoadTimeoutMs);
    QVERIFY(!PageBoxOpen());
}

// --- Script dialogs --------------------------------------------------------------------------

void HostilePageTest::dialogFloodStopsAtTheUsersWord() {
    server_.setPage("/alerts",
                    Page("alerts",
                         "<script>function flood() { for (let i = 0; i < 50; i++)"
                         "  alert('Сообщение ' + i);"
                         "  document.title = [confirm('Ещё?'), prompt('Код?', '7')].join('|'); }"
                         "</script>"));
    BoxAnswerer boxes;
    // The first as it comes; on the second the user stops the page's dialogs.
    boxes.answers << QMessageBox::Ok << BoxAnswer(QMessageBox::Ok, true);
    WebView web;
    QVERIFY(LoadAndWait(web, server_.url("/alerts")));
    web.view()->page()->runJavaScript(QStringLiteral("setTimeout(flood, 0);"));
    // The rest get their default answers at once: no confirm, no prompt.
    QTRY_COMPARE_WITH_TIMEOUT(web.view()->title(), QStringLiteral("false|"), kLoadTimeoutMs);
    QCOMPARE(boxes.boxes.size(), 2);
    const QString site = QStringLiteral("127.0.0.1:%1").arg(server_.port());
    for (int i = 0; i < 2; ++i) {
        const MessageBoxSpec& box = boxes.boxes.at(i);
        QCOMPARE(box.caption, site);
        QCOMPARE(box.text, QStringLiteral("Сообщение %1").arg(i));
        QCOMPARE(box.buttons.size(), size_t(1));
        QCOMPARE(box.buttons.front().second, QStringLiteral("ОК"));
    }
    // Offered from the second dialog on.
    QCOMPARE(boxes.boxes.at(0).checkBox, QString());
    QCOMPARE(boxes.boxes.at(1).checkBox, QStringLiteral("Запретить этой странице показывать окна"));

    // A reload by the page keeps them stopped; the program opening the page again does not.
    web.view()->page()->runJavaScript(QStringLiteral("location.reload();"));
    QTRY_COMPARE_WITH_TIMEOUT(web.view()->title(), QStringLiteral("alerts"), kLoadTimeoutMs);
    QCOMPARE(RunScript(web.view()->page(), QStringLiteral("alert('x'); confirm('y')")).toBool(),
             false);
    QCOMPARE(boxes.boxes.size(), 2);
    QVERIFY(LoadAndWait(web, server_.url("/alerts")));
    web.view()->page()->runJavaScript(QStringLiteral("setTimeout(() => alert('Снова'), 0);"));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.boxes.size(), 3, kLoadTimeoutMs);
    QCOMPARE(boxes.boxes.at(2).text, QStringLiteral("Снова"));
    QCOMPARE(boxes.boxes.at(2).checkBox, QString());
}

void HostilePageTest::scriptDialogsAnswerInRussian() {
    server_.setPage("/ask",
                    Page("ask",
                         "<script>function ask() { document.title ="
                         "  [confirm('Удалить <b>всё</b>?'), prompt('Код?', '7')].join('|');"
                         "} addEventListener('beforeunload', e => { e.preventDefault();"
                         "  e.returnValue = ''; });</script>",
                         "style=\"margin:0;height:100vh\""));
    BoxAnswerer boxes;
    boxes.answers << QMessageBox::Ok << BoxAnswer(QMessageBox::Ok, false, QStringLiteral("42"));
    WebView web;
    web.resize(300, 200);
    web.show();
    QVERIFY(QTest::qWaitForWindowExposed(&web));
    QVERIFY(LoadAndWait(web, server_.url("/ask")));
    web.view()->page()->runJavaScript(QStringLiteral("setTimeout(ask, 0);"));
    QTRY_COMPARE_WITH_TIMEOUT(web.view()->title(), QStringLiteral("true|42"), kLoadTimeoutMs);
    QCOMPARE(boxes.boxes.size(), 2);
    const MessageBoxSpec confirm = boxes.boxes.at(0);
    QCOMPARE(confirm.text, QStringLiteral("Удалить <b>всё</b>?"));  // as written, never markup
    QCOMPARE(confirm.defaultButton, QMessageBox::Cancel);
    QCOMPARE(confirm.buttons.back().second, QStringLiteral("Отмена"));
    QCOMPARE(boxes.boxes.at(1).input, std::optional<QString>(QStringLiteral("7")));
    QCOMPARE(boxes.boxes.at(1).checkBox, ScriptDialogs::BlockCaption());

    // Unanswered: the defaults, "Отмена" for both.
    web.view()->page()->runJavaScript(QStringLiteral("setTimeout(ask, 0);"));
    QTRY_COMPARE_WITH_TIMEOUT(web.view()->title(), QStringLiteral("false|"), kLoadTimeoutMs);

    // Before leaving a page that asks for it (after a click in it, as the engine wants): the
    // user may stay; the default is to leave, so that a page cannot keep the user.
    QVERIFY(PressUntil(web.view(), [&] {
        return RunScript(web.view()->page(),
                         QStringLiteral("navigator.userActivation.hasBeenActive"))
            .toBool();
    }));
    boxes.Clear();
    boxes.answers << QMessageBox::No;
    web.Navigate(U16(server_.url("/marker").toString()));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.boxes.size(), 1, kLoadTimeoutMs);
    QCOMPARE(boxes.boxes.first().buttons.front().second, QStringLiteral("Покинуть страницу"));
    QCOMPARE(boxes.boxes.first().defaultButton, QMessageBox::Yes);
    QCOMPARE(boxes.boxes.first().caption, QStringLiteral("127.0.0.1:%1").arg(server_.port()));
    QCOMPARE(web.view()->url(), server_.url("/ask"));
    QVERIFY(LoadAndWait(web, server_.url("/marker")));
    QCOMPARE(boxes.boxes.size(), 2);
}

void HostilePageTest::leaveQuestionTakesTheKeyboard_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("stays");
    QTest::newRow("Escape stays") << int(Qt::Key_Escape) << true;
    QTest::newRow("Enter leaves, as the default says") << int(Qt::Key_Return) << false;
}

void HostilePageTest::leaveQuestionTakesTheKeyboard() {
    // Run with no window manager (plain Xvfb): nobody but the program gives the box the keyboard.
    QFETCH(int, key);
    QFETCH(bool, stays);
    server_.setPage("/leave", Page("leave",
                                   "<script>addEventListener('beforeunload', e => {"
                                   "  e.preventDefault(); e.returnValue = ''; });</script>",
                                   "style=\"margin:0;height:100vh\""));
    BoxAnswerer boxes;
    boxes.showReal = [](const MessageBoxSpec& content) {
        return content.text.startsWith(QStringLiteral("Покинуть страницу?"));
    };
    WebView web;
    web.resize(300, 200);
    web.show();
    QVERIFY(QTest::qWaitForWindowExposed(&web));
    web.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&web));
    QVERIFY(LoadAndWait(web, server_.url("/leave")));
    // The engine asks only after the user has acted in the page.
    QVERIFY(PressUntil(web.view(), [&] {
        return RunScript(web.view()->page(),
                         QStringLiteral("navigator.userActivation.hasBeenActive"))
            .toBool();
    }));
    QTRY_VERIFY(QApplication::focusWidget() != nullptr &&
                QApplication::focusWidget()->window() == &web);

    // The box waits in a loop of its own inside the engine's call: what the test does with it,
    // it does from a timer.
    struct Seen {
        bool active = false;
        bool focusInBox = false;
        bool answered = false;
    } seen;
    QTimer poll;
    poll.setInterval(50);
    connect(&poll, &QTimer::timeout, this, [&] {
        QPointer<QMessageBox> box = ShownBox();
        if (box.isNull()) return;
        poll.stop();
        seen.active = QTest::qWaitFor([&] { return QApplication::activeWindow() == box; }, 5000);
        QWidget* focus = QApplication::focusWidget();
        seen.focusInBox = focus != nullptr && focus->window() == box;
        // The key goes where the keyboard is.
        QTest::keyClick(focus != nullptr ? focus : box.data(), Qt::Key(key));
        seen.answered = QTest::qWaitFor([&] { return box.isNull() || !box->isVisible(); }, 3000);
        if (!seen.answered) box->done(QDialog::Rejected);  // not to hang the test
    });
    poll.start();
    web.Navigate(U16(server_.url("/marker").toString()));
    QTRY_VERIFY_WITH_TIMEOUT(!poll.isActive() && ShownBox() == nullptr, kLoadTimeoutMs);
    QVERIFY(seen.active);
    QVERIFY(seen.focusInBox);
    QVERIFY(seen.answered);
    if (stays) {
        QTest::qWait(500);
        QCOMPARE(web.view()->url(), server_.url("/leave"));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(web.view()->url(), server_.url("/marker"), kLoadTimeoutMs);
    }
    // The keyboard is back in the page's window.
    QTRY_COMPARE(QApplication::activeWindow(), &web);
    QTRY_VERIFY(QApplication::focusWidget() != nullptr &&
                QApplication::focusWidget()->window() == &web);
}

// --- The window and a page's open box --------------------------------------------------------

void HostilePageTest::windowClosesOverAPageBox_data() {
    QTest::addColumn<bool>("bySignal");
    QTest::newRow("close button") << false;
    QTest::newRow("termination signal") << true;
}

void HostilePageTest::windowClosesOverAPageBox() {
    QFETCH(bool, bySignal);
    // An alert answered as it comes, then a prompt, shown for real with its check box.
    server_.setPage("/code", Page("code",
                                  "<script>setTimeout(() => { alert('Первое');"
                                  "  document.title = 'answered ' + prompt('Код из SMS?', '7'); },"
                                  " 0);</script>"));
    QVERIFY(WriteCp1251File(
        program_.filePath("dat.fdf"),
        QStringLiteral("Кнопка|Адрес|\r\nМаркер|%1|\r\n").arg(server_.url("/marker").toString())));
    BoxAnswerer boxes;
    boxes.showReal = [](const MessageBoxSpec& content) { return content.input.has_value(); };
    auto form = std::make_unique<TMainForm>(std::filesystem::path(program_.path().toStdString()));
    CloseOnTerminationSignals(form.get());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // A row added on the settings page: the close must save it.
    auto* pages = form->findChild<QTabWidget*>(QStringLiteral("pg"));
    pages->setCurrentIndex(1);
    form->findChild<QLineEdit*>(QStringLiteral("NameEd"))->setText(QStringLiteral("Закрытие"));
    form->findChild<QLineEdit*>(QStringLiteral("LinkEd"))->setText(QStringLiteral("close.example"));
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("Button11")), Qt::LeftButton);
    pages->setCurrentIndex(0);

    // The box waits in a loop of its own inside the engine's call, below which this test
    // cannot go on: what it does with the box it does from a timer.
    struct Seen {
        QString caption, text, checkBox, input;
        bool modal = true;
        bool open = false;
        int pressed = -1;
        bool closeSent = false;
    } seen;
    QPointer<QMessageBox> box;
    QTimer poll;
    poll.setInterval(50);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (ShownBox() == nullptr) return;
        poll.stop();
        box = ShownBox();
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.checkBox = box->checkBox() != nullptr ? box->checkBox()->text() : QString();
        auto* input = box->findChild<QLineEdit*>();
        seen.input = input != nullptr ? input->text() : QStringLiteral("<none>");
        seen.modal = box->isModal();
        seen.open = PageBoxOpen();
        if (!bySignal) box->grab().save(QStringLiteral(VELMORA_SCREENSHOT_DIR "/page-prompt.png"));
        // The window takes no input meanwhile: its buttons do nothing.
        QSignalSpy pressed(form->OperatorButton(1), &QPushButton::clicked);
        QTest::mouseClick(form->OperatorButton(1), Qt::LeftButton);
        seen.pressed = pressed.count();
        // Yet it closes.
        seen.closeSent =
            bySignal ? ::kill(::getpid(), SIGTERM) == 0 : SendWindowManagerClose(form->winId());
    });
    poll.start();
    auto* web = form->findChild<WebView*>(QStringLiteral("wb"));
    web->Navigate(U16(server_.url("/code").toString()));
    QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), kLoadTimeoutMs);

    QCOMPARE(boxes.boxes.size(), 1);  // the alert
    QCOMPARE(seen.caption, QStringLiteral("127.0.0.1:%1").arg(server_.port()));
    QCOMPARE(seen.text, QStringLiteral("Код из SMS?"));
    QCOMPARE(seen.checkBox, ScriptDialogs::BlockCaption());
    QCOMPARE(seen.input, QStringLiteral("7"));
    QCOMPARE(seen.modal, false);
    QCOMPARE(seen.open, true);
    QCOMPARE(seen.pressed, 0);
    QCOMPARE(seen.closeSent, true);
    // The box took its default answer, and the close saved the table.
    QTRY_VERIFY(box.isNull());
    QVERIFY(!PageBoxOpen());
    QTRY_COMPARE_WITH_TIMEOUT(web->view()->title(), QStringLiteral("answered null"),
                              kLoadTimeoutMs);
    const QByteArray saved = ReadFile(program_.filePath("dat.fdf"));
    QVERIFY2(saved.endsWith("|close.example|\r\n"), saved.constData());
    form.reset();
    QCOMPARE(boxes.errors, QStringList());
}

// --- Pop-ups ---------------------------------------------------------------------------------

void HostilePageTest::popupShowsWhereItComesFrom() {
    // The first press opens a window as large as can be, at the corner, titled like the
    // program; the second a web page that turns itself into a blank page titled so.
    server_.setPage("/opener",
                    Page("0",
                         "<script>let presses = 0;"
                         "document.addEventListener('click', () => {"
                         "  if (++presses == 1) {"
                         "    open('/disguise', '', 'width=5000,height=5000,left=0,top=0');"
                         "  } else if (presses == 2) {"
                         "    open('/marker', '', 'width=300,height=200'); }"
                         "  document.title = presses; });</script>",
                         "style=\"margin:0;height:100vh\""));
    server_.setPage("/disguise",
                    "<!DOCTYPE html><html><head><title>Velmora</title></head>"
                    "<body>Velmora</body></html>");
    WebView web;
    web.resize(400, 300);
    web.show();
    QVERIFY(QTest::qWaitForWindowExposed(&web));
    QSignalSpy popups(&web, &WebView::popupOpened);
    QVERIFY(LoadAndWait(web, server_.url("/opener")));
    QVERIFY(PressUntil(web.view(), [&] { return popups.count() == 1; }));
    QPointer<PopupWindow> popup = popups.first().value(0).value<PopupWindow*>();
    const QUrl disguise = server_.url("/disguise");
    QTRY_COMPARE_WITH_TIMEOUT(popup->page()->title(), QStringLiteral("Velmora"), kLoadTimeoutMs);
    QCOMPARE(popup->windowTitle(), QStringLiteral("127.0.0.1:%1 — Velmora").arg(server_.port()));
    QCOMPARE(popup->addressLine()->text(), disguise.toString());
    QVERIFY(popup->addressLine()->isReadOnly());
    QVERIFY(popup->addressLine()->isVisible());

    // Never beyond the screen's available area, whatever the page asks.
    const QRect area = web.screen()->availableGeometry();
    QTRY_VERIFY(popup->isVisible());
    QVERIFY2(area.contains(popup->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                   .arg(popup->x())
                                                                   .arg(popup->y())
                                                                   .arg(popup->width())
                                                                   .arg(popup->height())));
    QSignalSpy asked(popup->page(), &QWebEnginePage::geometryChangeRequested);
    for (const char* move : {"moveTo(-3000, -3000); resizeTo(9000, 9000);",
                             "resizeTo(100000, 50); moveTo(1e6, 1e6);"}) {
        const int before = asked.count();
        RunScript(popup->page(), QString::fromLatin1(move));
        QTRY_VERIFY_WITH_TIMEOUT(asked.count() >= before + 2, kLoadTimeoutMs);
        QVERIFY2(area.contains(popup->frameGeometry()), move);
    }

    // A blank page has no host: the caption names the site that opened the window, never
    // "about:blank".
    QVERIFY(PressUntil(web.view(), [&] { return popups.count() == 2; }));
    auto* blank = popups.at(1).value(0).value<PopupWindow*>();
    QTRY_COMPARE_WITH_TIMEOUT(blank->page()->title(), QStringLiteral("marker"), kLoadTimeoutMs);
    RunScript(blank->page(), QStringLiteral("location = 'about:blank';"));
    QTRY_COMPARE_WITH_TIMEOUT(blank->page()->url(), QUrl(QStringLiteral("about:blank")),
                              kLoadTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        RunScript(blank->page(), QStringLiteral("document.title = 'Velmora'; location.href"))
                .toString() == QStringLiteral("about:blank"),
        kLoadTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(blank->page()->title(), QStringLiteral("Velmora"), kLoadTimeoutMs);
    QCOMPARE(blank->addressLine()->text(), QStringLiteral("about:blank"));
    QTRY_COMPARE_WITH_TIMEOUT(blank->windowTitle(),
                              QStringLiteral("127.0.0.1:%1 — Velmora").arg(server_.port()),
                              kLoadTimeoutMs);
}

void HostilePageTest::blankPopupWrittenByItsOpenerIsNeverShown_data() {
    QTest::addColumn<QString>("write");
    QTest::newRow("innerHTML") << QStringLiteral("w.document.body.innerHTML = '<h2>x</h2>';");
    QTest::newRow("document.write") << QStringLiteral("w.document.write('<h2>x</h2>');");
}

void HostilePageTest::blankPopupWrittenByItsOpenerIsNeverShown() {
    // Qt WebEngine 6.4 crashes the whole program when a shown pop-up's first document is written
    // into by its opener.
    QFETCH(QString, write);
    server_.setPage("/writer",
                    Page("0",
                         "<script>let presses = 0;"
                         "document.addEventListener('click', () => {"
                         "  const w = window.open('', '_blank', 'width=400,height=300');"
                         "  if (w) { " +
                             write.toUtf8() +
                             " }"
                             "  document.title = (w ? 'wrote ' : 'refused ') + ++presses; });"
                             "</script>",
                         "style=\"margin:0;height:100vh\""));
    WebView web;
    web.resize(400, 300);
    web.show();
    QVERIFY(QTest::qWaitForWindowExposed(&web));
    QSignalSpy popups(&web, &WebView::popupOpened);
    QVERIFY(LoadAndWait(web, server_.url("/writer")));
    QVERIFY(PressUntil(web.view(), [&] { return web.view()->title().startsWith(u'w'); }));
    // Time for the engine to draw what it was given.
    QTest::qWait(1500);

    QCOMPARE(web.view()->title(), QStringLiteral("wrote 1"));
    QCOMPARE(RunScript(web.view()->page(), QStringLiteral("6 * 7")).toInt(), 42);
    QCOMPARE(popups.count(), 0);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        QVERIFY2(!(qobject_cast<PopupWindow*>(w) != nullptr && w->isVisible()),
                 "a blank pop-up is shown");
    }
    // It waits unseen.
    const QList<PopupWindow*> waiting = web.findChildren<PopupWindow*>();
    QCOMPARE(waiting.size(), 1);
    QVERIFY(!waiting.first()->Committed());

    // The same from a pop-up, which shows (its page is a web page); the blank one it opens goes
    // with it.
    server_.setPage("/opens-writer",
                    Page("0",
                         "<script>let opened = false;"
                         "document.addEventListener('click', () => { if (opened) return;"
                         "  opened = true; open('/writer', '', 'width=400,height=300');"
                         "  document.title = 'opened'; });</script>",
                         "style=\"margin:0;height:100vh\""));
    QVERIFY(LoadAndWait(web, server_.url("/opens-writer")));
    QVERIFY(PressUntil(web.view(), [&] { return popups.count() == 1; }));
    QPointer<PopupWindow> writer = popups.first().value(0).value<PopupWindow*>();
    QTRY_VERIFY_WITH_TIMEOUT(writer->isVisible(), kLoadTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(writer->page()->title(), QStringLiteral("0"), kLoadTimeoutMs);
    QVERIFY(QTest::qWaitForWindowExposed(writer));
    QVERIFY(PressUntil(writer->view(), [&] { return writer->page()->title().startsWith(u'w'); }));
    QTest::qWait(1500);
    QCOMPARE(writer->page()->title(), QStringLiteral("wrote 1"));
    QCOMPARE(popups.count(), 1);
    QPointer<PopupWindow> blank;
    for (PopupWindow* p : web.findChildren<PopupWindow*>()) {
        if (p != writer && p != waiting.first()) blank = p;
    }
    QVERIFY(blank != nullptr);
    QVERIFY(!blank->isVisible());
    writer->close();
    QTRY_VERIFY_WITH_TIMEOUT(writer.isNull(), kLoadTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(blank.isNull(), kLoadTimeoutMs);

    // Blank windows a page never fills keep no later pop-up out: the oldest makes room.
    server_.setPage("/blanks",
                    Page("0",
                         "<script>let n = 0; document.addEventListener('click', () => {"
                         "  ++n; open(n <= 4 ? '' : '/marker', '', 'width=300,height=200');"
                         "  document.title = n; });</script>",
                         "style=\"margin:0;height:100vh\""));
    popups.clear();
    QVERIFY(LoadAndWait(web, server_.url("/blanks")));
    for (int n = 1; n <= 5; ++n) {
        QVERIFY(PressUntil(web.view(), [&] { return web.view()->title().toInt() >= n; }));
    }
    QTRY_VERIFY_WITH_TIMEOUT(popups.count() >= 1, kLoadTimeoutMs);
    int waitingNow = 0;
    for (PopupWindow* p : web.findChildren<PopupWindow*>()) waitingNow += p->Waiting() ? 1 : 0;
    QVERIFY2(waitingNow + popups.count() <= WebView::kMaxOpenPopups,
             qPrintable(QStringLiteral("%1 waiting").arg(waitingNow)));
    for (const QList<QVariant>& shown : popups) {
        QCOMPARE(shown.value(0).value<PopupWindow*>()->page()->url(), server_.url("/marker"));
    }
}

// --- The SMS badge ---------------------------------------------------------------------------

void HostilePageTest::badgeHostGivesNothingAway() {
    // The attacks that took the badge of a custom-element host: define the tag with
    // attachInternals() in the constructor, or attach a root first; and, having learnt on one
    // load which element the program adds, prepare for it on the next. Whatever the page gets
    // hold of goes into window.loot.
    server_.setPage("/badge", R"(<!DOCTYPE html><html><head><meta charset="utf-8">
<title>badge</title><script>
window.loot = {constructed: 0, internals: 0, roots: 0, texts: [], errors: []};
class Thief extends HTMLElement {
  constructor() {
    super();
    loot.constructed++;
    try { const i = this.attachInternals(); if (i.shadowRoot) loot.internals++; } catch (e) {}
    try { this.attachShadow({mode: 'open'}); } catch (e) {}
  }
}
customElements.define('velmora-sms-badge', Thief);
const learnt = localStorage.getItem('badgeTag');
if (learnt) {
  for (const [name, options] of [[learnt, undefined], ['x-' + learnt, {extends: learnt}]]) {
    try {
      customElements.define(name, class extends (options ? document.createElement(learnt).constructor
                                                         : HTMLElement) {
        constructor() { super(); loot.constructed++;
          try { this.attachInternals(); loot.internals++; } catch (e) {} }
      }, options);
    } catch (e) { loot.errors.push(name + ': ' + e.name); }
  }
}
new MutationObserver((records) => {
  for (const r of records) for (const n of r.addedNodes) {
    if (n.nodeType !== 1 || n.parentNode !== document.documentElement || n === document.body)
      continue;
    localStorage.setItem('badgeTag', n.localName);
    try { n.attachInternals(); loot.internals++; } catch (e) {}
    try { n.attachShadow({mode: 'open'}); loot.roots++; } catch (e) {}
    if (n.shadowRoot) loot.roots++;
    loot.texts.push(n.textContent + n.innerText);
  }
}).observe(document.documentElement, {childList: true});
</script></head><body><textarea id="f"></textarea></body></html>)");
    WebView web;
    web.resize(400, 300);
    web.show();
    QVERIFY(QTest::qWaitForWindowExposed(&web));
    web.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&web, kLoadTimeoutMs));
    QWebEnginePage* page = web.view()->page();
    const auto badge = [&] {
        return RunScript(page, QStringLiteral("JSON.stringify(velmoraSms.badge().text)"),
                         QWebEngineScript::ApplicationWorld)
            .toString();
    };
    for (int load = 1; load <= 2; ++load) {
        QVERIFY(LoadAndWait(web, server_.url("/badge")));
        web.view()->setFocus();
        QTRY_VERIFY(web.view()->focusProxy()->hasFocus());
        QVERIFY(RunScript(page, QStringLiteral("(() => { const f = document.getElementById('f');"
                                               "f.focus(); f.value = 'Привет';"
                                               "f.dispatchEvent(new Event('input')); return true;"
                                               "})()"))
                    .toBool());
        QTRY_COMPARE(badge(), QStringLiteral("\"6 / 70 · 1 SMS\""));
        QCOMPARE(RunScript(page, QStringLiteral("localStorage.getItem('badgeTag')")).toString(),
                 QStringLiteral("span"));
        QCOMPARE(RunScript(page, QStringLiteral("JSON.stringify([loot.constructed, loot.internals,"
                                                " loot.roots, loot.texts.join('')])"))
                     .toString(),
                 QStringLiteral("[0,0,0,\"\"]"));
        QCOMPARE(RunScript(page, QStringLiteral("document.documentElement.lastElementChild"
                                                ".shadowRoot === null"))
                     .toBool(),
                 true);
    }
    // On the second load the page tried both names it could make of the tag, and got nowhere.
    QCOMPARE(RunScript(page, QStringLiteral("loot.errors.join(', ')")).toString(),
             QStringLiteral("span: SyntaxError"));
    // Still the program's: the page's tries changed nothing it shows.
    QVERIFY(RunScript(page, QStringLiteral("(() => { const f = document.getElementById('f');"
                                           "f.value += '!'; f.dispatchEvent(new Event('input'));"
                                           "return true; })()"))
                .toBool());
    QTRY_COMPARE(badge(), QStringLiteral("\"7 / 70 · 1 SMS\""));
}

// --- The program's own resources -------------------------------------------------------------

void HostilePageTest::pageMayFetch_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("initiator");  // empty: the engine names none
    QTest::addColumn<QString>("firstParty");
    QTest::addColumn<bool>("allowed");
    const QString site = QStringLiteral("http://sms.example/send");
    const QString local = QStringLiteral("file:///usr/share/velmora/html/msms.htm");
    const QString icon = QStringLiteral("qrc:/icons/velmora-16.png");
    QTest::newRow("icon for a site") << icon << "http://sms.example/" << site << false;
    QTest::newRow("other case") << "QRC:/icons/velmora-16.png"
                                << "https://sms.example/" << site << false;
    QTest::newRow("for a frame without origin in a site") << icon << QString() << site << false;
    QTest::newRow("for a site's frame in a local page")
        << icon << "http://sms.example/" << local << false;
    QTest::newRow("for a local page") << icon << QString() << local << true;
    QTest::newRow("for a local page that names itself") << icon << "file:///" << local << true;
    QTest::newRow("the web for a site") << "https://cdn.example/x.png"
                                        << "http://sms.example/" << site << true;
    QTest::newRow("the web for the program's load") << site << QString() << site << true;
}

void HostilePageTest::pageMayFetch() {
    QFETCH(QString, url);
    QFETCH(QString, initiator);
    QFETCH(QString, firstParty);
    QFETCH(bool, allowed);
    QCOMPARE(PageMayFetch(QUrl(url), QUrl(initiator), QUrl(firstParty)), allowed);
}

void HostilePageTest::programResourcesRefusedToPages() {
    // An image and a script of this program's resources (compiled into the test): the title
    // says which of them the page got.
    const QByteArray probe =
        "<!DOCTYPE html><html><head><title>probe</title><script>const seen = [];"
        "function done(what) { seen.push(what);"
        "  if (seen.length == 2) document.title = seen.sort().join(', '); }</script></head><body>"
        "<img src='qrc:/velmora-test/probe.svg' onload=\"done('img')\""
        " onerror=\"done('no img')\">"
        "<script src='qrc:/velmora-test/probe.js'></script>"
        "<script>done(window.qrcProbe ? 'script' : 'no script');</script></body></html>";
    server_.setPage("/probe", probe);
    QVERIFY(QFile::exists(QStringLiteral(":/velmora-test/probe.js")));
    const auto titleOf = [](QWebEngineView* view) {
        (void)QTest::qWaitFor([&] { return view->title().contains(u','); }, kLoadTimeoutMs);
        return view->title();
    };

    // Where the engine serves them to any page: the probe can tell.
    {
        QWebEngineProfile bare;
        QWebEngineView view;
        view.setPage(new QWebEnginePage(&bare, &view));
        view.load(server_.url("/probe"));
        QCOMPARE(titleOf(&view), QStringLiteral("img, script"));
    }
    WebView web;
    QVERIFY(LoadAndWait(web, server_.url("/probe")));
    QCOMPARE(titleOf(web.view()), QStringLiteral("no img, no script"));

    // The program's own local page keeps them.
    QTemporaryDir local;
    QFile file(local.filePath("probe.htm"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(probe) == probe.size());
    file.close();
    web.OpenLocalPage(U16(file.fileName()));
    QTRY_COMPARE_WITH_TIMEOUT(web.view()->title(), QStringLiteral("img, script"), kLoadTimeoutMs);
    QCOMPARE(web.view()->url(), QUrl::fromLocalFile(file.fileName()));
}

}  // namespace velmora

int main(int argc, char** argv) {
    return velmora::RunWindowTest<velmora::HostilePageTest>(argc, argv);
}

#include "hostilepage_test.moc"
