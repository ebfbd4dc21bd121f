// The main window's keys, find bar, zoom and load progress line, with the real web view on
// pages served on 127.0.0.1. Keys go to the window as the keyboard sends them, with the focus
// where a user has it: mostly in the page, whose surface inside the web view eats keys it
// handles.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/window/osnovn.h"
#include "platform/boxes/errorbox.h"
#include "platform/system/webengineenv.h"
#include "platform/web/findbar.h"
#include "platform/web/progressline.h"
#include "platform/web/sitezoom.h"
#include "platform/web/webview.h"
#include "platform/widgets/windowkeys.h"
#include "testhttpserver.h"
#include "testsupport.h"

using velmora::CopyFolder;
using velmora::Page;
using velmora::TMainForm;

namespace {

constexpr int kLoadTimeoutMs = 30000;

// Every shown widget of the window but the progress line and the find bar with what they hold, by
// name and class, with its place on the window.
QList<std::pair<QString, QRect>> Geometries(QWidget* window) {
    QList<std::pair<QString, QRect>> all;
    const auto inOverlay = [](const QWidget* w) {
        for (; w != nullptr; w = w->parentWidget()) {
            if (qobject_cast<const velmora::ProgressLine*>(w) != nullptr ||
                qobject_cast<const velmora::FindBar*>(w) != nullptr) {
                return true;
            }
        }
        return false;
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || inOverlay(w)) continue;
        all.append({w->objectName() + u':' + QString::fromLatin1(w->metaObject()->className()),
                    QRect(w->mapTo(window, QPoint(0, 0)), w->size())});
    }
    return all;
}

}  // namespace

class BrowserKeysTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(server_.isListening());
        server_.setPage("/one", Page("Один", "<p>Первая</p>"));
        server_.setPage("/two", Page("Два", "<p>Вторая</p>"));
        server_.setPage("/three", Page("Три", "<p>Третья</p>"));
        server_.setPage("/field", Page("Поле", "<textarea id=\"t\" autofocus></textarea>"));
        // The page writes the keys it gets into its title.
        server_.setPage("/keys",
                        Page("Клавиши",
                             "<script>document.addEventListener('keydown', e => "
                             "{ document.title = 'key:' + e.key; });</script><p>Клавиши</p>"));
        server_.setPage("/cats", Page("Коты",
                                      "<p>Один кот сидит.</p><p>Второй Кот спит.</p>"
                                      "<p>Третий КОТ ест. А собак здесь нет.</p>"));
        server_.setPage("/slow", Page("Медленная", "<p>Наконец</p>"));
        // Big enough that the engine reports its progress on the way.
        server_.setPage("/big",
                        Page("Большая", QByteArray("<p>Много текста. </p>").repeated(20000)));

        QVERIFY(program_.isValid() && settings_.isValid());
        velmora::WebView::SetProfileStoragePath(settings_.filePath("webengine"));
        QVERIFY(CopyFolder(QStringLiteral(VELMORA_HTML_DIR), program_.filePath("html")));
        QVERIFY(QDir().mkpath(QStringLiteral(VELMORA_SCREENSHOT_DIR)));
        // Three rows: b1..b3 shown, b4..b8 hidden.
        const QString table =
            QStringLiteral("Кнопка|Адрес|\r\nОдин|%1|\r\nДва|%2|\r\nТри|%3|\r\n")
                .arg(server_.url("/one").toString(), server_.url("/two").toString(),
                     server_.url("/three").toString());
        QVERIFY(velmora::WriteCp1251File(program_.filePath("dat.fdf"), table));
    }
    void cleanupTestCase() {
        form_.reset();
        QCOMPARE(answerer_.errors, QStringList());
    }

    // The settings file lies beside the profile folder, not in it.
    void zoomSettingsLieBesideTheProfile() {
        QCOMPARE(velmora::SiteZoom::DefaultSettingsFile(), settings_.filePath("velmora.ini"));
    }

    void ctrlDigitPressesTheButton_data() {
        QTest::addColumn<QString>("focus");
        QTest::newRow("page") << "page";
        QTest::newRow("page's text field") << "field";
        QTest::newRow("operator button") << "b3";
    }
    void ctrlDigitPressesTheButton() {
        QFETCH(QString, focus);
        OpenWindow();
        QVERIFY(Load([&] { Navigate(server_.url("/field")); }, server_.url("/field")));
        if (focus == "b3") {
            Button(3)->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), Button(3));
        } else {
            QVERIFY(FocusPage());
            if (focus == "field") {
                QTRY_COMPARE(Script("document.activeElement.id").toString(), QStringLiteral("t"));
            }
        }
        QSignalSpy clicks(Button(1), &QPushButton::clicked);
        QVERIFY(Load([&] { Key(Qt::Key_1, Qt::ControlModifier); }, server_.url("/one")));
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(View()->title(), QStringLiteral("Один"));
    }

    // A hidden button and a key without a button press nothing, on any page.
    void ctrlDigitLeavesHiddenButtonsAlone() {
        OpenWindow();
        QVERIFY(Load([&] { Navigate(server_.url("/two")); }, server_.url("/two")));
        QVERIFY(FocusPage());
        QSignalSpy loads(View(), &QWebEngineView::loadStarted);
        const int requests = server_.requestCount("/one");
        QVERIFY(Button(4)->isHidden());
        Key(Qt::Key_4, Qt::ControlModifier);
        Key(Qt::Key_9, Qt::ControlModifier);
        auto* pg = form_->findChild<QTabWidget*>("pg");
        pg->setCurrentIndex(1);
        QTRY_VERIFY(!Button(1)->isVisible());
        Key(Qt::Key_4, Qt::ControlModifier);
        QTest::qWait(500);
        QCOMPARE(loads.size(), 0);
        QCOMPARE(pg->currentIndex(), 1);
        QCOMPARE(View()->url(), server_.url("/two"));
        QCOMPARE(server_.requestCount("/one"), requests);
    }

    // On the settings and the contacts page, with the focus in one of their boxes, the key
    // shows the buttons' page and presses the button.
    void ctrlDigitWorksOnEveryPage_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("focus");
        QTest::newRow("Настройки") << 1 << "NameEd";
        QTest::newRow("Контакты") << 2 << "SearchEd";
    }
    void ctrlDigitWorksOnEveryPage() {
        QFETCH(int, page);
        QFETCH(QString, focus);
        OpenWindow();
        QVERIFY(Load([&] { Navigate(server_.url("/two")); }, server_.url("/two")));
        auto* pg = form_->findChild<QTabWidget*>("pg");
        pg->setCurrentIndex(page);
        auto* box = form_->findChild<QLineEdit*>(focus);
        box->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), box);
        QSignalSpy clicks(Button(3), &QPushButton::clicked);
        QVERIFY(Load([&] { Key(Qt::Key_3, Qt::ControlModifier); }, server_.url("/three")));
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(pg->currentIndex(), 0);
    }

    void reloadKeysLoadThePageAgain_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("F5") << int(Qt::Key_F5) << int(Qt::NoModifier);
        QTest::newRow("Ctrl+R") << int(Qt::Key_R) << int(Qt::ControlModifier);
    }
    void reloadKeysLoadThePageAgain() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        if (!form_) OpenWindow();
        QVERIFY(Load([&] { Navigate(server_.url("/three")); }, server_.url("/three")));
        QVERIFY(FocusPage());
        const int before = server_.requestCount("/three");
        QVERIFY(Load([&] { Key(Qt::Key(key), Qt::KeyboardModifiers(modifiers)); },
                     server_.url("/three")));
        QCOMPARE(server_.requestCount("/three"), before + 1);
    }

    void altArrowsGoBackAndForward() {
        OpenWindow();
        QVERIFY(Load([&] { Navigate(server_.url("/one")); }, server_.url("/one")));
        QVERIFY(Load([&] { Navigate(server_.url("/two")); }, server_.url("/two")));
        QVERIFY(FocusPage());
        QVERIFY(Load([&] { Key(Qt::Key_Left, Qt::AltModifier); }, server_.url("/one")));
        QVERIFY(Load([&] { Key(Qt::Key_Right, Qt::AltModifier); }, server_.url("/two")));
    }

    // Esc stops a load; while nothing loads the page gets its Esc.
    void escStopsALoadOnly() {
        OpenWindow();
        QVERIFY(Load([&] { Navigate(server_.url("/keys")); }, server_.url("/keys")));
        QVERIFY(FocusPage());
        // The first keys can come before the page takes input: type until it does.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                Key(Qt::Key_A);
                return QTest::qWaitFor([&] { return View()->title() == "key:a"; }, 500);
            }(),
            kLoadTimeoutMs);
        Key(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(View()->title(), QStringLiteral("key:Escape"), kLoadTimeoutMs);

        server_.setHeld("/slow", true);
        QSignalSpy finished(View(), &QWebEngineView::loadFinished);
        QSignalSpy requests(&server_, &velmora::TestHttpServer::requestReceived);
        Navigate(server_.url("/slow"));
        QTRY_VERIFY_WITH_TIMEOUT(requests.contains(QVariantList{QStringLiteral("/slow")}),
                                 kLoadTimeoutMs);
        QVERIFY(finished.isEmpty());
        Key(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), kLoadTimeoutMs);
        QCOMPARE(finished.front().front().toBool(), false);
        QVERIFY(Line()->isHidden());
        server_.setHeld("/slow", false);
    }

    // The line grows along the panel's top border while half the page is in, covers
    // nothing of the view, moves no control and goes when the load ends.
    void progressLineFollowsALoad() {
        OpenWindow();
        QVERIFY(Load([&] { Navigate(server_.url("/one")); }, server_.url("/one")));
        QWidget* panel = form_->findChild<QWidget*>("Panel2");
        velmora::ProgressLine* line = Line();
        QCOMPARE(line->parentWidget(), panel);
        QVERIFY(line->isHidden());
        const auto before = Geometries(form_.get());

        server_.setHeld("/big", true);
        QSignalSpy finished(View(), &QWebEngineView::loadFinished);
        QSignalSpy requests(&server_, &velmora::TestHttpServer::requestReceived);
        Navigate(server_.url("/big"));
        QTRY_VERIFY_WITH_TIMEOUT(requests.contains(QVariantList{QStringLiteral("/big")}),
                                 kLoadTimeoutMs);
        // Half the page is in: the engine reports a share of it.
        QTRY_VERIFY_WITH_TIMEOUT(line->isVisible() && line->Progress() > line->kMinimumPercent,
                                 kLoadTimeoutMs);
        QVERIFY(finished.isEmpty());
        QCOMPARE(line->geometry(),
                 QRect(0, 0, panel->width() * line->Progress() / 100, line->kHeight));
        QVERIFY(line->width() < panel->width());
        QVERIFY(!line->geometry().intersects(form_->findChild<QWidget*>("wb")->geometry()));
        QCOMPARE(Geometries(form_.get()), before);

        const QImage shot = form_->grab().toImage();
        QVERIFY(shot.save(QStringLiteral(VELMORA_SCREENSHOT_DIR "/progress.png")));
        const QPoint onLine = panel->mapTo(form_.get(), QPoint(2, 1));
        const QPoint belowLine = panel->mapTo(form_.get(), QPoint(2, line->kHeight + 1));
        QVERIFY(shot.pixelColor(onLine) != QColor(128, 128, 128));
        QCOMPARE(shot.pixelColor(belowLine), QColor(128, 128, 128));

        server_.setHeld("/big", false);
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), kLoadTimeoutMs);
        QVERIFY(line->isHidden());
        QCOMPARE(Geometries(form_.get()), before);
        QCOMPARE(form_->grab().toImage().pixelColor(onLine), QColor(128, 128, 128));
    }

    void findBarCountsAndMoves() {
        OpenWindow();
        QVERIFY(Load([&] { Navigate(server_.url("/cats")); }, server_.url("/cats")));
        QVERIFY(FocusPage());
        const auto before = Geometries(form_.get());
        velmora::FindBar* bar = Keys()->findBar();
        QVERIFY(bar->isHidden());

        Key(Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(bar->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), bar->Edit());
        // Upper and lower case are one word: all three count.
        Type(bar->Edit(), QStringLiteral("кот"));
        QTRY_COMPARE_WITH_TIMEOUT(bar->CountText(), QStringLiteral("1 из 3"), kLoadTimeoutMs);
        const QStringList steps = {"next:2 из 3", "next:3 из 3", "next:1 из 3", "prev:3 из 3",
                                   "prev:2 из 3"};
        for (const QString& step : steps) {
            const bool next = step.startsWith("next");
            Key(Qt::Key_Return, next ? Qt::NoModifier : Qt::ShiftModifier);
            QTRY_COMPARE_WITH_TIMEOUT(bar->CountText(), step.section(u':', 1), kLoadTimeoutMs);
        }
        // The bar lies over the view's top edge, inside it.
        auto* wb = form_->findChild<QWidget*>("wb");
        QCOMPARE(bar->parentWidget(), wb);
        QCOMPARE(bar->y(), 0);
        QVERIFY(wb->rect().contains(bar->geometry()));
        QVERIFY(form_->grab().save(QStringLiteral(VELMORA_SCREENSHOT_DIR "/findbar.png")));

        // Esc closes the bar without a word to the window's Esc, and the page has the focus.
        QSignalSpy answers(View()->page(), &QWebEnginePage::findTextFinished);
        Key(Qt::Key_Escape);
        QTRY_VERIFY(bar->isHidden());
        QTRY_VERIFY(View()->isAncestorOf(QApplication::focusWidget()));
        // The engine answers the clearing too ("no matches"): that answer must not show.
        QVERIFY(NoMatchesAnswered(answers));
        QCOMPARE(bar->CountText(), QString());

        // Reopened, the text is all selected: typing replaces it.
        Key(Qt::Key_F, Qt::ControlModifier);
        QTRY_COMPARE(QApplication::focusWidget(), bar->Edit());
        QCOMPARE(bar->Edit()->selectedText(), QStringLiteral("кот"));
        Type(bar->Edit(), QStringLiteral("собака"));
        QTRY_COMPARE_WITH_TIMEOUT(bar->CountText(), QStringLiteral("0 из 0"), kLoadTimeoutMs);
        answers.clear();
        bar->Edit()->clear();
        QVERIFY(NoMatchesAnswered(answers));
        QCOMPARE(bar->CountText(), QString());
        QCOMPARE(Geometries(form_.get()), before);

        // Over the hidden view of the settings page no bar opens.
        Key(Qt::Key_Escape);
        QTRY_VERIFY(bar->isHidden());
        form_->findChild<QTabWidget*>("pg")->setCurrentIndex(1);
        Key(Qt::Key_F, Qt::ControlModifier);
        QTest::qWait(200);
        QVERIFY(bar->isHidden());
    }

    void zoomIsRememberedPerSite() {
        OpenWindow();
        QVERIFY(Load([&] { QTest::mouseClick(Button(1), Qt::LeftButton); }, server_.url("/one")));
        QCOMPARE(View()->zoomFactor(), 1.0);
        const int unzoomed = Script("window.innerWidth").toInt();
        QVERIFY(unzoomed > 0);
        QVERIFY(FocusPage());
        Key(Qt::Key_Plus, Qt::ControlModifier);
        Key(Qt::Key_Equal, Qt::ControlModifier);
        QTRY_COMPARE(View()->zoomFactor(), 1.25);
        Key(Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
        QTRY_COMPARE(View()->zoomFactor(), 1.1);
        QTRY_COMPARE(Script("window.innerWidth").toInt(), qRound(unzoomed / 1.1));

        // Another page of the site has it too; a local page does not.
        QVERIFY(Load([&] { QTest::mouseClick(Button(2), Qt::LeftButton); }, server_.url("/two")));
        QCOMPARE(View()->zoomFactor(), 1.1);
        const QUrl start = QUrl::fromLocalFile(program_.filePath("html/msms.htm"));
        QVERIFY(Load([&] { Wb()->OpenLocalPage(start.toLocalFile().toStdU16String()); }, start));
        QCOMPARE(View()->zoomFactor(), 1.0);

        OpenWindow();
        QVERIFY(Load([&] { QTest::mouseClick(Button(1), Qt::LeftButton); }, server_.url("/one")));
        QCOMPARE(View()->zoomFactor(), 1.1);
        QTRY_COMPARE(Script("window.innerWidth").toInt(), qRound(unzoomed / 1.1));

        QVERIFY(FocusPage());
        Key(Qt::Key_0, Qt::ControlModifier);
        QTRY_COMPARE(View()->zoomFactor(), 1.0);
        QTRY_COMPARE(Script("window.innerWidth").toInt(), unzoomed);
        QSettings ini(settings_.filePath("velmora.ini"), QSettings::IniFormat);
        QVERIFY(!ini.contains("zoom/127.0.0.1"));
    }

    // Whatever the file says, a page is shown at a zoom the engine takes.
    void storedZoomFromTheFile_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<double>("shown");
        QTest::newRow("valid") << "2" << 2.0;
        QTest::newRow("no number") << "abc" << 1.0;
        QTest::newRow("empty") << "" << 1.0;
        QTest::newRow("too large") << "100" << 1.0;
        QTest::newRow("too small") << "0.1" << 1.0;
        QTest::newRow("negative") << "-1" << 1.0;
        QTest::newRow("not a number") << "nan" << 1.0;
    }
    void storedZoomFromTheFile() {
        QFETCH(QString, stored);
        QFETCH(double, shown);
        form_.reset();
        {
            QSettings ini(settings_.filePath("velmora.ini"), QSettings::IniFormat);
            ini.setValue("zoom/127.0.0.1", stored);
        }
        OpenWindow();
        QVERIFY(Load([&] { QTest::mouseClick(Button(1), Qt::LeftButton); }, server_.url("/one")));
        QCOMPARE(View()->zoomFactor(), shown);
        form_.reset();
        QSettings(settings_.filePath("velmora.ini"), QSettings::IniFormat).remove("zoom");
    }

    void zoomSteps_data() {
        QTest::addColumn<double>("from");
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("to");
        QTest::newRow("in from 100%") << 1.0 << 1 << 1.1;
        QTest::newRow("out from 100%") << 1.0 << -1 << 0.9;
        QTest::newRow("in between steps") << 1.05 << 1 << 1.1;
        QTest::newRow("out between steps") << 1.05 << -1 << 1.0;
        QTest::newRow("in at the top") << 5.0 << 1 << 5.0;
        QTest::newRow("out at the bottom") << 0.25 << -1 << 0.25;
        QTest::newRow("in beyond the top") << 7.0 << 1 << 5.0;
        QTest::newRow("out below the bottom") << 0.1 << -1 << 0.25;
    }
    void zoomSteps() {
        QFETCH(double, from);
        QFETCH(int, direction);
        QFETCH(double, to);
        QCOMPARE(velmora::SiteZoom::Step(from, direction), to);
    }

    void sites_data() {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("site");
        QTest::newRow("host, port and case") << QUrl("http://Example.COM:8080/a") << "example.com";
        QTest::newRow("https is the same site") << QUrl("https://example.com/") << "example.com";
        QTest::newRow("international host")
            << QUrl(QStringLiteral("https://пример.рф/")) << "xn--e1afmkfd.xn--p1ai";
        QTest::newRow("local page") << QUrl::fromLocalFile("/tmp/a b.htm") << "file";
        QTest::newRow("blank") << QUrl("about:blank") << "";
        QTest::newRow("data") << QUrl("data:text/html,x") << "";
    }
    void sites() {
        QFETCH(QUrl, url);
        QFETCH(QString, site);
        QCOMPARE(velmora::SiteZoom::SiteOf(url), site);
    }

private:
    void OpenWindow() {
        form_.reset();
        form_ = std::make_unique<TMainForm>(std::filesystem::path(program_.path().toStdString()));
        QSignalSpy loads(View(), &QWebEngineView::loadFinished);
        form_->show();
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        QTRY_VERIFY_WITH_TIMEOUT(!loads.isEmpty(), kLoadTimeoutMs);  // the start page
    }

    QWebEngineView* View() const { return Wb()->view(); }
    velmora::WebView* Wb() const { return form_->findChild<velmora::WebView*>("wb"); }
    velmora::WindowKeys* Keys() const { return form_->findChild<velmora::WindowKeys*>(); }
    velmora::ProgressLine* Line() const { return form_->findChild<velmora::ProgressLine*>(); }
    QPushButton* Button(int k) const { return form_->OperatorButton(k); }

    void Navigate(const QUrl& url) { Wb()->Navigate(url.toString().toStdU16String()); }

    // A key as the keyboard gives it: to the window, which hands it to the focus widget.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(form_->windowHandle(), key, modifiers);
    }

    // Types text into widget, a character a key (QTest::keyClicks knows no Cyrillic keys).
    static void Type(QWidget* widget, const QString& text) {
        for (const QChar ch : text) {
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }

    // Puts the focus on the page's surface inside the view, where keys go to the engine.
    bool FocusPage() {
        View()->setFocus(Qt::MouseFocusReason);
        return QTest::qWaitFor([&] {
            QWidget* focus = QApplication::focusWidget();
            return focus != nullptr && focus == View()->focusProxy() && View()->isAncestorOf(focus);
        });
    }

    // Runs action and waits until the view has loaded url.
    bool Load(const std::function<void()>& action, const QUrl& url) {
        QWebEngineView* view = View();
        QSignalSpy loads(view, &QWebEngineView::loadFinished);
        action();
        return QTest::qWaitFor(
            [&] { return view->url() == url && !loads.isEmpty() && loads.back().front().toBool(); },
            kLoadTimeoutMs);
    }

    // Waits until the engine has given a find answer of no matches (the clearing's) in answers,
    // a spy on the page's findTextFinished.
    static bool NoMatchesAnswered(QSignalSpy& answers) {
        return QTest::qWaitFor(
            [&] {
                for (const QList<QVariant>& answer : answers) {
                    if (answer.value(0).value<QWebEngineFindTextResult>().numberOfMatches() == 0) {
                        return true;
                    }
                }
                return false;
            },
            kLoadTimeoutMs);
    }

    // The value of a script in the page.
    QVariant Script(const QString& script) {
        // The answer may come after a timeout: it must find its storage alive.
        auto result = std::make_shared<std::optional<QVariant>>();
        View()->page()->runJavaScript(script, [result](const QVariant& value) { *result = value; });
        if (!QTest::qWaitFor([&] { return result->has_value(); }, kLoadTimeoutMs)) return {};
        return result->value_or(QVariant());
    }

    velmora::TestHttpServer server_;
    QTemporaryDir program_;
    QTemporaryDir settings_;  // the profile folder "webengine" and the settings beside it
    std::unique_ptr<TMainForm> form_;
    velmora::BoxAnswerer answerer_;
};

int main(int argc, char** argv) { return velmora::RunWindowTest<BrowserKeysTest>(argc, argv); }

#include "browserkeys_test.moc"
