// The main window with its real web view: buttons load pages served on 127.0.0.1, the start
// page comes from the program folder, target=_blank stays in the view, and a cookie survives
// a restart of the window; a terminating signal saves the table.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "app/window/osnovn.h"
#include "platform/boxes/errorbox.h"
#include "platform/system/terminationsignals.h"
#include "platform/system/webengineenv.h"
#include "platform/web/policy/navigationpolicy.h"
#include "platform/web/popupwindow.h"
#include "platform/web/webview.h"
#include "testhttpserver.h"
#include "testsupport.h"

using velmora::CopyFolder;
using velmora::Page;
using velmora::TMainForm;

namespace {

constexpr int kLoadTimeoutMs = 30000;

// The pages' bodies sit in the corner, so that a click at a point hits what lies there.
constexpr const char* kNoMargin = "style=\"margin:0\"";

}  // namespace

class WindowE2eTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(server_.isListening());
        server_.setPage(QStringLiteral("/one"),
                        Page("Один",
                             "<a id=\"blank\" href=\"/two\" target=\"_blank\" style=\"display:"
                             "block;position:absolute;left:0;top:0;width:400px;height:200px\">"
                             "Дальше</a>",
                             kNoMargin),
                        {{"Set-Cookie", "velmora_e2e=kept; Max-Age=86400; Path=/"},
                         // A session cookie: ends with the window, so the check below sees
                         // only what was stored on disk.
                         {"Set-Cookie", "velmora_session=gone; Path=/"}});
        server_.setPage(QStringLiteral("/two"), Page("Два", "<p>Вторая страница</p>", kNoMargin));
        server_.setPage(QStringLiteral("/echo"), Page("Эхо", "<p>Эхо</p>", kNoMargin));

        QVERIFY(program_.isValid() && profile_.isValid());
        velmora::WebView::SetProfileStoragePath(profile_.path());
        QVERIFY(CopyFolder(QStringLiteral(VELMORA_HTML_DIR), program_.filePath("html")));
        // Buttons 4 to 7 hold addresses that are no web pages; run in the start page, the
        // first and third would reach the server.
        const QString leak = server_.url("/leak").toString();
        const QString table =
            QStringLiteral("Кнопка|Адрес|\r\nОдин|%1|\r\nДва|%2|\r\nЭхо|%3|\r\n")
                .arg(server_.url("/one").toString(), server_.url("/two").toString(),
                     server_.url("/echo").toString()) +
            QStringLiteral(
                "Скрипт|javascript:fetch('%1?'+document.title)|\r\n"
                "Файл|file:///etc/hostname|\r\n"
                "Данные|data:text/html,<script>fetch('%1')</script>|\r\n"
                "Хром|chrome://version|\r\n")
                .arg(leak);
        QVERIFY(velmora::WriteCp1251File(program_.filePath("dat.fdf"), table));
    }

    void startPageLoadsFromTheProgramFolder() {
        OpenWindow();
        QWebEngineView* view = View();
        QSignalSpy loads(view, &QWebEngineView::loadFinished);
        QTRY_VERIFY_WITH_TIMEOUT(!loads.isEmpty(), kLoadTimeoutMs);
        QCOMPARE(loads.front().front().toBool(), true);
        QCOMPARE(view->url(), QUrl::fromLocalFile(program_.filePath("html/msms.htm")));
        QTRY_VERIFY(view->title().startsWith(QStringLiteral("Velmora — ")));
        QCOMPARE(form_->windowTitle(), QStringLiteral("Velmora"));
        QCOMPARE(answerer_.errors, QStringList());
    }

    void buttonsLoadTheirPages_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("b1") << "b1"
                            << "/one" << QStringLiteral("Один");
        QTest::newRow("b2") << "b2"
                            << "/two" << QStringLiteral("Два");
        QTest::newRow("b3") << "b3"
                            << "/echo" << QStringLiteral("Эхо");
    }
    void buttonsLoadTheirPages() {
        QFETCH(QString, button);
        QFETCH(QString, path);
        QFETCH(QString, title);

        if (!form_) OpenWindow();
        auto* b = form_->findChild<QPushButton*>(button);
        QCOMPARE(b->text(), title);
        QVERIFY(LoadByClick(b, server_.url(path)));
        QCOMPARE(View()->title(), title);
        QCOMPARE(form_->windowTitle(), QStringLiteral("Velmora"));
    }

    void blankTargetStaysInTheView() {
        if (!form_) OpenWindow();
        QVERIFY(LoadByClick(form_->findChild<QPushButton*>("b1"), server_.url("/one")));
        QWebEngineView* view = View();
        // The first press can come before the page takes input; press until the link goes.
        // The surface under the page is replaced as pages change, so it is looked up each time.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                if (view->url() == server_.url("/two")) return true;
                if (QWidget* surface = view->focusProxy()) {
                    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(100, 50));
                }
                return QTest::qWaitFor([&] { return view->url() == server_.url("/two"); }, 1000);
            }(),
            kLoadTimeoutMs);
        QTRY_COMPARE(view->title(), QStringLiteral("Два"));
        for (QWidget* w : QApplication::topLevelWidgets()) {
            QVERIFY2(qobject_cast<velmora::PopupWindow*>(w) == nullptr, "a pop-up was opened");
        }
    }

    void cookieSurvivesARestart() {
        if (!form_) OpenWindow();
        QVERIFY(LoadByClick(form_->findChild<QPushButton*>("b1"), server_.url("/one")));
        QVERIFY(LoadByClick(form_->findChild<QPushButton*>("b3"), server_.url("/echo")));
        QCOMPARE(server_.lastRequestHeader("/echo", "Cookie"),
                 QByteArray("velmora_e2e=kept; velmora_session=gone"));

        OpenWindow();  // the old window and its profile go first
        QVERIFY(LoadByClick(form_->findChild<QPushButton*>("b3"), server_.url("/echo")));
        QCOMPARE(server_.lastRequestHeader("/echo", "Cookie"), QByteArray("velmora_e2e=kept"));
        form_.reset();
        QCOMPARE(answerer_.errors, QStringList());
    }

    void addressesThatAreNoWebPagesShowTheErrorBox_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("address");
        const QString leak = server_.url("/leak").toString();
        QTest::newRow("javascript") << "b4"
                                    << "javascript:fetch('" + leak + "?'+document.title)";
        QTest::newRow("file") << "b5"
                              << "file:///etc/hostname";
        QTest::newRow("data") << "b6"
                              << "data:text/html,<script>fetch('" + leak + "')</script>";
        QTest::newRow("chrome") << "b7"
                                << "chrome://version";
    }
    void addressesThatAreNoWebPagesShowTheErrorBox() {
        QFETCH(QString, button);
        QFETCH(QString, address);
        OpenWindow();
        QWebEngineView* view = View();
        const QUrl start = QUrl::fromLocalFile(program_.filePath("html/msms.htm"));
        QTRY_COMPARE_WITH_TIMEOUT(view->url(), start, kLoadTimeoutMs);
        QTRY_VERIFY(view->title().startsWith(QStringLiteral("Velmora — ")));
        answerer_.errors.clear();

        QTest::mouseClick(form_->findChild<QPushButton*>(button), Qt::LeftButton);
        QCOMPARE(answerer_.errors,
                 QStringList({velmora::ErrorBoxText(velmora::RefusedAddressText(address))}));
        answerer_.errors.clear();
        // A load started afterwards reaches the server after anything the refused one did.
        QVERIFY(LoadByClick(form_->findChild<QPushButton*>("b2"), server_.url("/two")));
        QCOMPARE(server_.requestCount("/leak"), 0);
        QCOMPARE(answerer_.errors, QStringList());
    }

    // What a logout or a shutdown sends: the window closes the normal way and saves the row
    // added just before. Last, since it changes dat.fdf.
    void terminationSignalSavesTheAddedRow() {
        OpenWindow();
        velmora::CloseOnTerminationSignals(form_.get());
        form_->findChild<QTabWidget*>(QStringLiteral("pg"))->setCurrentIndex(1);
        auto* name = form_->findChild<QLineEdit*>(QStringLiteral("NameEd"));
        auto* link = form_->findChild<QLineEdit*>(QStringLiteral("LinkEd"));
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("Signal"));
        link->setFocus();
        QTest::keyClicks(link, server_.url("/two").toString());
        QTest::mouseClick(form_->findChild<QPushButton*>(QStringLiteral("Button11")),
                          Qt::LeftButton);

        QCOMPARE(::kill(::getpid(), SIGTERM), 0);
        QTRY_VERIFY(!form_->isVisible());
        QFile file(program_.filePath("dat.fdf"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        QVERIFY2(saved.endsWith("Signal|" + server_.url("/two").toEncoded() + "|\r\n"),
                 saved.constData());
        form_.reset();
        QCOMPARE(answerer_.errors, QStringList());
    }

private:
    void OpenWindow() {
        form_.reset();
        form_ = std::make_unique<TMainForm>(std::filesystem::path(program_.path().toStdString()));
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }

    QWebEngineView* View() const {
        return form_->findChild<velmora::WebView*>(QStringLiteral("wb"))->view();
    }

    // Clicks the button and waits until the view has loaded url.
    bool LoadByClick(QPushButton* button, const QUrl& url) {
        QWebEngineView* view = View();
        QSignalSpy loads(view, &QWebEngineView::loadFinished);
        QTest::mouseClick(button, Qt::LeftButton);
        return QTest::qWaitFor(
            [&] {
                return view->url() == url && !loads.isEmpty() && loads.back().front().toBool() &&
                       !view->title().isEmpty() && view->title() != url.toString();
            },
            kLoadTimeoutMs);
    }

    velmora::TestHttpServer server_;
    QTemporaryDir program_;
    QTemporaryDir profile_;
    std::unique_ptr<TMainForm> form_;
    velmora::BoxAnswerer answerer_;
};

int main(int argc, char** argv) { return velmora::RunWindowTest<WindowE2eTest>(argc, argv); }

#include "window_e2e_test.moc"
