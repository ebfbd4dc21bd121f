// The message counter and the transliteration on real pages: WebView loads pages served on
// 127.0.0.1, the test hands texts to their fields from the page's own world and reads the
// badge from the program's isolated world, where the page cannot reach it.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "platform/system/datadir.h"
#include "platform/system/webengineenv.h"
#include "platform/web/engineview.h"
#include "platform/web/smscounter.h"
#include "platform/web/translitaction.h"
#include "platform/web/webview.h"
#include "testhttpserver.h"

namespace velmora {
namespace {

// Upper bound for page loads, script answers, menus, redraws and window activation alike. The
// waits return as soon as their condition holds, so a large value costs time only when something
// fails.
constexpr int kLoadTimeoutMs = 30000;

// A textarea, an <input type=text>, a textarea with maxlength 6 and an editable <div>; each
// records the input events the page sees as [inputType, isTrusted, text].
const char kFieldPage[] = R"(<!doctype html><html><head><meta charset="utf-8">
<title>field</title></head><body style="margin: 20px; background: #f4f4f4">
<p>Сообщение:</p>
<textarea id="f" rows="5" cols="50" style="font: 16px sans-serif"></textarea><br>
<input id="i" type="text" size="30" name="sms_text"><br>
<textarea id="m" maxlength="6"></textarea>
<div id="c" contenteditable="true" style="width: 200px; height: 20px; background: #fff"></div>
<script>
window.log = [];
for (const id of ['f', 'i', 'm', 'c']) {
  const el = document.getElementById(id);
  el.addEventListener('input',
      (e) => log.push([e.inputType || '', e.isTrusted, el.value ?? el.textContent]));
}
</script></body></html>)";

// A page that tries to catch the badge's shadow root, restyles every element, hides every
// element added later and moves everything.
const char kHostilePage[] = R"(<!doctype html><html><head><meta charset="utf-8">
<title>hostile</title>
<script>
window.stolen = [];
const attach = Element.prototype.attachShadow;
Element.prototype.attachShadow = function (init) {
  const root = attach.call(this, Object.assign({}, init, {mode: 'open'}));
  window.stolen.push(root);
  return root;
};
addEventListener('load', () => new MutationObserver((records) => {
  for (const r of records) for (const n of r.addedNodes) {
    if (n.nodeType === 1) n.setAttribute('style', 'display: none !important');
  }
}).observe(document, {childList: true, subtree: true}));
</script>
<style>
* { display: block !important; position: static !important; font: 3px serif !important;
    color: red !important; background: yellow !important; margin: 0 !important;
    padding: 0 !important; border: 0 !important; transform: translate(7px, 5px) !important;
    width: 300px !important; height: 60px !important; letter-spacing: 9px !important; }
head, script, style { display: none !important; }
</style></head>
<body><textarea id="f"></textarea></body></html>)";

// A textarea in the viewport's lower right corner, and text beside it.
const char kCornerPage[] = R"(<!doctype html><html><head><meta charset="utf-8">
<title>corner</title></head><body style="margin: 0">
<p id="p">Текст страницы</p>
<textarea id="f" style="position: absolute; right: 0; bottom: 0; width: 200px; height: 40px">
</textarea></body></html>)";

// Turns text into a JavaScript string literal, quotes included. A JSON document holds an array or
// an object at its top, so the text goes in as a one-element array and the two brackets are cut
// off: a"b becomes ["a\"b"] and then "a\"b". Quotes, backslashes and line breaks come out escaped,
// so the text cannot end the literal early.
QString Js(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString Repeat(const QString& s, int n) { return s.repeated(n); }

// The result of code run in world of page, waiting for it.
QVariant RunOn(QWebEnginePage* page, const QString& code, quint32 world) {
    // runJavaScript() returns at once and answers through the event loop, so the callback writes
    // into these locals while qWaitFor() below keeps events running. After a timeout the result is
    // an invalid QVariant, which reads as an empty string, 0 or false; the warning tells it from a
    // real answer.
    QVariant result;
    bool done = false;
    page->runJavaScript(code, world, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, kLoadTimeoutMs)) qWarning() << "no answer:" << code;
    return result;
}

}  // namespace

// Runs one WebView against one local server, both shared by the test slots, which run in the order
// declared. A typical test loads a page, puts text into a field from the page's world, and polls
// the badge from the isolated world until it shows the expected count. withoutScript() switches
// the data folder and profile path for a second view and has to put both back, because
// screenshot() after it uses the shared view again.
class SmsCounterTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void counting_data();
    void counting();
    void badgeSurvivesHostilePage();
    void badgeLeavesFieldAndLayoutAlone();
    void badgeUnderStrictContentPolicy();

    void transliterate_data();
    void transliterate();
    void fieldInFrame();
    void withoutScript();

    void screenshot();

private:
    // The default world is the page's own, where its globals such as log and stolen live. Both
    // worlds see the same document but have separate global objects and prototypes.
    QVariant Run(const QString& code, quint32 world = QWebEngineScript::MainWorld);
    // A snapshot of the badge: its text, whether it is shown, its rect in the viewport and its
    // computed style. Call it again for a newer state.
    QJsonObject Badge();
    // Loads path from the server and gives the view keyboard focus. False if the load fails or
    // times out, or if the focus does not arrive.
    bool Load(const QString& path);
    // Focuses field id and gives it text, as a page script would.
    bool SetField(const QString& id, const QString& text);

    QTemporaryDir profile_dir_;
    TestHttpServer server_;
    // A widget as a member, so the QApplication has to exist before the test object is
    // constructed; main() keeps that order.
    QWidget window_;
    // Child of window_, made in initTestCase() and deleted in cleanupTestCase().
    WebView* web_ = nullptr;
};

// The storage path is set before the view is constructed, and the window has to be shown and
// active before a test can put focus into a field.
void SmsCounterTest::initTestCase() {
    // Sends QStandardPaths to its test locations, away from the user's own files.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(profile_dir_.isValid());
    QVERIFY(server_.isListening());
    WebView::SetProfileStoragePath(profile_dir_.filePath(QStringLiteral("profile")));
    // Found as the program finds it: in js/ of the data folder, here the test program's own.
    QCOMPARE(DataDir(), QCoreApplication::applicationDirPath());
    // Without this file the view still works but has no badge, and each counting row would merely
    // time out. Checking here names the path instead.
    QVERIFY2(QFile::exists(SmsCounterScriptPath()), qPrintable(SmsCounterScriptPath()));

    // Pages used by a single test, /strict and /framed, are registered in that test.
    server_.setPage("/field", kFieldPage);
    server_.setPage("/hostile", kHostilePage);
    server_.setPage("/corner", kCornerPage);

    web_ = new WebView(&window_);
    auto* layout = new QVBoxLayout(&window_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(web_);
    window_.resize(640, 400);
    window_.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window_));
    // A widget has keyboard focus only inside the active window, and Load() waits for that focus.
    window_.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window_, kLoadTimeoutMs));
}

// Deletes the view ahead of its window, while the server and the profile folder still exist. The
// parent's child list drops it on deletion, so window_ does not delete it a second time.
void SmsCounterTest::cleanupTestCase() {
    delete web_;
    web_ = nullptr;
    WebView::SetProfileStoragePath(QString());
}

QVariant SmsCounterTest::Run(const QString& code, quint32 world) {
    return RunOn(web_->view()->page(), code, world);
}

// The answer crosses from the page as one JSON string and is parsed here. If velmoraSms is not
// there, the script throws, the string is empty and so is the object: text reads as empty and
// shown as false.
QJsonObject SmsCounterTest::Badge() {
    const QString json = Run(QStringLiteral("JSON.stringify(velmoraSms.badge())"),
                             QWebEngineScript::ApplicationWorld)
                             .toString();
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

bool SmsCounterTest::Load(const QString& path) {
    // Connected before load() so that the signal cannot slip by unrecorded.
    QSignalSpy loaded(web_->view(), &QWebEngineView::loadFinished);
    web_->view()->load(server_.url(path));
    // The signal's argument tells whether the load succeeded; a finished but failed load counts as
    // a failure too.
    if (!loaded.wait(kLoadTimeoutMs) || !loaded.first().value(0).toBool()) return false;
    // Keys and clicks go to the view's focus proxy, the inner widget that takes its input, so that
    // is the one which must have focus.
    web_->view()->setFocus();
    return QTest::qWaitFor([&] { return web_->view()->focusProxy()->hasFocus(); }, 5000);
}

// Setting value from a script fires no input event, so one is dispatched by hand; it is untrusted
// and has no inputType. An editable div has no value and gets textContent instead. Both texts go
// into one arg() call, which replaces in a single pass, so a %1 inside the text stays as it is.
// Returns whether the field really took the focus.
bool SmsCounterTest::SetField(const QString& id, const QString& text) {
    return Run(QStringLiteral("(() => { const f = document.getElementById(%1); f.focus();"
                              " if ('value' in f) f.value = %2; else f.textContent = %2;"
                              " f.dispatchEvent(new Event('input', {bubbles: true}));"
                              " return document.activeElement === f; })()")
                   .arg(Js(id), Js(text)))
        .toBool();
}

// The badge reads used / capacity · parts. In the 7-bit GSM alphabet one message holds 160 units,
// and each part of a longer one 153; with any other character the whole text is UCS-2, with 70 and
// 67. Capacity is that of the parts needed: 161 Latin letters need two parts, hence 2 x 153 = 306,
// and 71 Cyrillic ones 2 x 67 = 134.
void SmsCounterTest::counting_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("badge");
    const QString a = QStringLiteral("a");
    const QString d = QStringLiteral("д");
    const QString euro = QStringLiteral("€");
    const QString emoji = QStringLiteral("😀");
    // Ends the badge of a text that fits the GSM alphabet; the UCS-2 rows go without it.
    const QString lat = QStringLiteral(" (латиница)");

    QTest::newRow("empty: the limit only")
        << "f" << QString() << QStringLiteral("до 160 знаков, кириллицей до 70");
    QTest::newRow("12 Latin") << "f" << QStringLiteral("Hello world!") << "12 / 160 · 1 SMS" + lat;
    QTest::newRow("160 GSM") << "f" << Repeat(a, 160) << "160 / 160 · 1 SMS" + lat;
    // One letter past the single message: both parts now hold 153, not 160, so the capacity
    // becomes 306 and not 320.
    QTest::newRow("161 GSM") << "f" << Repeat(a, 161) << "161 / 306 · 2 SMS" + lat;
    QTest::newRow("153 x 2") << "f" << Repeat(a, 306) << "306 / 306 · 2 SMS" + lat;
    // One past two full parts opens a third: 3 x 153 = 459.
    QTest::newRow("153 x 2 + 1") << "f" << Repeat(a, 307) << "307 / 459 · 3 SMS" + lat;
    QTest::newRow("GSM letters beyond ASCII")
        << "f" << QStringLiteral("ΔΩ£¥èÉß¿§Ñü@$_") << "14 / 160 · 1 SMS" + lat;
    // Nine characters from the GSM extension table, each sent as an escape and a second septet: 9
    // x 2 = 18.
    QTest::newRow("extension takes two")
        << "f" << QStringLiteral("{}[]~|^\\") + euro << "18 / 160 · 1 SMS" + lat;
    // 158 + 2 = 160 just fits; the next row's 159 + 2 = 161 does not.
    QTest::newRow("€ filling one SMS") << "f" << Repeat(a, 158) + euro << "160 / 160 · 1 SMS" + lat;
    QTest::newRow("€ one past one SMS")
        << "f" << Repeat(a, 159) + euro << "161 / 306 · 2 SMS" + lat;
    // 151 + 2 fills the first part and 153 letters the second. In the next row 152 letters leave
    // one septet, too little for the pair, so the parts hold 152, 2 + 151 and 1. The count stays
    // 306, since the septet left free is not counted, yet three parts are needed.
    QTest::newRow("€ ending a part")
        << "f" << Repeat(a, 151) + euro + Repeat(a, 153) << "306 / 306 · 2 SMS" + lat;
    // The escape would be the part's last septet: the pair moves to the next part.
    QTest::newRow("€ across a part boundary")
        << "f" << Repeat(a, 152) + euro + Repeat(a, 152) << "306 / 459 · 3 SMS" + lat;
    QTest::newRow("37 Cyrillic") << "f" << Repeat(d, 37) << "37 / 70 · 1 SMS";
    QTest::newRow("70 Cyrillic") << "f" << Repeat(d, 70) << "70 / 70 · 1 SMS";
    QTest::newRow("71 Cyrillic") << "f" << Repeat(d, 71) << "71 / 134 · 2 SMS";
    QTest::newRow("75 Cyrillic") << "f" << Repeat(d, 75) << "75 / 134 · 2 SMS";
    QTest::newRow("67 x 3") << "f" << Repeat(d, 201) << "201 / 201 · 3 SMS";
    // 202 = 3 x 67 + 1, so a fourth part: 4 x 67 = 268.
    QTest::newRow("67 x 3 + 1") << "f" << Repeat(d, 202) << "202 / 268 · 4 SMS";
    // An emoji outside the basic plane is two UTF-16 units: 68 + 2 = 70.
    QTest::newRow("emoji filling one SMS") << "f" << Repeat(d, 68) + emoji << "70 / 70 · 1 SMS";
    // 65 + 2 = 67 fills the first part. With 66 letters in front, as in the next row, one unit is
    // left and the parts hold 66, 2 + 65 and 1: still 134 units, but three parts.
    QTest::newRow("emoji ending a part")
        << "f" << Repeat(d, 65) + emoji + Repeat(d, 67) << "134 / 134 · 2 SMS";
    // Half a surrogate pair would end the part: the pair moves to the next part.
    QTest::newRow("emoji across a part boundary")
        << "f" << Repeat(d, 66) + emoji + Repeat(d, 66) << "134 / 201 · 3 SMS";
    QTest::newRow("emoji alone is UCS-2") << "f" << emoji << "2 / 70 · 1 SMS";
    // A textarea gives CR LF back as a single LF, so the 6 is 2 + 2 + 2 with that LF counted as
    // two, the same rule as in the next row.
    QTest::newRow("CR LF is two") << "f" << QStringLiteral("ab\r\ncd") << "6 / 160 · 1 SMS" + lat;
    // A form sends a textarea's line break as CR LF.
    QTest::newRow("LF goes out as CR LF")
        << "f" << QStringLiteral("ab\ncd\n") << "8 / 160 · 1 SMS" + lat;
    // 13 Latin characters and one Cyrillic letter: the single letter takes the whole text to UCS-2
    // and the limit from 160 to 70.
    QTest::newRow("one Cyrillic letter in Latin")
        << "f" << QStringLiteral("Hello, world ") + d << "14 / 70 · 1 SMS";
    QTest::newRow("one Cyrillic letter in 100 Latin")
        << "f" << Repeat(a, 100) + d << "101 / 134 · 2 SMS";
    // Plain ASCII, yet not in the GSM alphabet.
    QTest::newRow("backtick is UCS-2") << "f" << QStringLiteral("a`b") << "3 / 70 · 1 SMS";
    QTest::newRow("tab is UCS-2") << "f" << QStringLiteral("a\tb") << "3 / 70 · 1 SMS";
    // Single-line inputs are counted by the same rules as textareas.
    QTest::newRow("input field") << "i" << QStringLiteral("Привет") << "6 / 70 · 1 SMS";
    // An input strips line breaks from its value.
    QTest::newRow("input field line break")
        << "i" << QStringLiteral("ab\r\ncd") << "4 / 160 · 1 SMS" + lat;
}

void SmsCounterTest::counting() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, badge);
    // The rows share one loaded page, as SetField() replaces the whole text each time. The first
    // row finds another address and loads it.
    if (web_->view()->url() != server_.url("/field")) QVERIFY(Load("/field"));
    QVERIFY(SetField(field, text));
    // The badge is read in a separate script call and may lag behind the input event, so its text
    // is polled. Once it matches, shown is checked without waiting.
    QTRY_COMPARE(Badge().value("text").toString(), badge);
    QVERIFY(Badge().value("shown").toBool());
}

// The page's rules would give a 3px red font on yellow and its observer would hide the element.
// The badge must keep its own style, its place by the field and its contents to itself.
void SmsCounterTest::badgeSurvivesHostilePage() {
    QVERIFY(Load("/hostile"));
    QVERIFY(SetField("f", QStringLiteral("Привет")));
    QTRY_COMPARE(Badge().value("text").toString(), QStringLiteral("6 / 70 · 1 SMS"));
    const QJsonObject badge = Badge();
    // Computed values from inside the badge: 3px or red here would mean that the page's * rule had
    // reached it.
    const QJsonObject style = badge.value("style").toObject();
    QCOMPARE(style.value("fontSize").toString(), QStringLiteral("12px"));
    QCOMPARE(style.value("display").toString(), QStringLiteral("block"));
    QCOMPARE(style.value("color").toString(), QStringLiteral("rgb(255, 255, 255)"));

    // Just below the field's lower right corner, although everything is moved.
    const QJsonObject rect = badge.value("rect").toObject();
    // Read in the page's world. Like the badge's rect it is in viewport coordinates and includes
    // the page's transform, so the two can be compared directly.
    const QJsonObject field =
        QJsonDocument::fromJson(Run(QStringLiteral("JSON.stringify(document.getElementById('f')"
                                                   ".getBoundingClientRect())"))
                                    .toString()
                                    .toUtf8())
            .object();
    // The badge has a real width and has not collapsed.
    QVERIFY(rect.value("width").toDouble() > 40);
    // The right edges line up. Rounding both sides evens out fractions of a pixel.
    QCOMPARE(qRound(rect.value("left").toDouble() + rect.value("width").toDouble()),
             qRound(field.value("right").toDouble()));
    // Two pixels of space below the field: a field ending at 65 puts the badge's top at 67.
    QCOMPARE(qRound(rect.value("top").toDouble()), qRound(field.value("bottom").toDouble()) + 2);

    // Drawn, in its own colours.
    const QPoint centre(qRound(rect.value("left").toDouble() + 4),
                        qRound(rect.value("top").toDouble() + rect.value("height").toDouble() / 2));
    // The drawn frame follows the document with a delay, so the picture is taken again until the
    // pixel is dark. The point lies 4 pixels from the badge's left edge at half its height. The
    // page's yellow has a lightness of about 127 and white 255, both well above the limit of 80.
    QTRY_VERIFY_WITH_TIMEOUT(web_->view()->grab().toImage().pixelColor(centre).lightness() < 80,
                             kLoadTimeoutMs);

    // The page's observer did put its style on the badge's element, to no effect.
    QCOMPARE(Run(QStringLiteral("document.documentElement.lastElementChild"
                                ".getAttribute('style')"))
                 .toString(),
             QStringLiteral("display: none !important"));
    // The page caught no shadow root and cannot read the badge.
    QCOMPARE(Run(QStringLiteral("window.stolen.length")).toInt(), 0);
    // A closed shadow root reads as null from outside, even to a script that holds its host
    // element.
    QCOMPARE(Run(QStringLiteral("document.documentElement.lastElementChild.shadowRoot"
                                " === null"))
                 .toBool(),
             true);
    // Neither property descends into a shadow root, so the page's own text is all they return.
    QCOMPARE(Run(QStringLiteral("document.documentElement.innerText.includes('SMS') ||"
                                " document.documentElement.textContent.includes('SMS')"))
                 .toBool(),
             false);
    // typeof gives a string for an unknown name where a plain reference would throw.
    QCOMPARE(Run(QStringLiteral("typeof velmoraSms")).toString(), QStringLiteral("undefined"));
}

void SmsCounterTest::badgeLeavesFieldAndLayoutAlone() {
    QVERIFY(Load("/corner"));
    // Scroll sizes, both elements' rects and the scroll position in one string, so a single
    // comparison catches a shift, a new scroll range or a scroll caused by the badge.
    const QString layout = QStringLiteral(
        "JSON.stringify([document.documentElement.scrollWidth,"
        " document.documentElement.scrollHeight, document.body.scrollHeight,"
        " document.getElementById('p').getBoundingClientRect(),"
        " document.getElementById('f').getBoundingClientRect(), window.scrollX, window.scrollY])");
    const QString before = Run(layout).toString();
    // 11 letters and spaces, a line break counted as two, 11 more and 300 x make 324. The Cyrillic
    // makes it UCS-2: five parts of 67, hence 335.
    const QString text = QStringLiteral("Строка один\nСтрока два ") + QString(300, 'x');
    QVERIFY(SetField("f", text));
    QTRY_COMPARE(Badge().value("text").toString(), QStringLiteral("324 / 335 · 5 SMS"));
    QCOMPARE(Run(layout).toString(), before);
    // Counting the break as two must not change the field's own text, which still has its single
    // LF.
    QCOMPARE(Run(QStringLiteral("document.getElementById('f').value")).toString(), text);

    // Above the field: below it the viewport ends.
    const QJsonObject rect = Badge().value("rect").toObject();
    // The whole badge has to fit between the viewport's top and the field's.
    QVERIFY(rect.value("top").toDouble() >= 0);
    QVERIFY(
        rect.value("top").toDouble() + rect.value("height").toDouble() <=
        Run(QStringLiteral("document.getElementById('f').getBoundingClientRect().top")).toDouble());

    // Without focus the badge's element is taken out of the document, not just hidden: the body is
    // the root's last child again.
    Run(QStringLiteral("document.getElementById('f').blur()"));
    QTRY_VERIFY(!Badge().value("shown").toBool());
    QCOMPARE(
        Run(QStringLiteral("document.documentElement.lastElementChild === document.body")).toBool(),
        true);
    QCOMPARE(Run(layout).toString(), before);

    // Back on focus, with the same count.
    Run(QStringLiteral("document.getElementById('f').focus()"));
    QTRY_COMPARE(Badge().value("text").toString(), QStringLiteral("324 / 335 · 5 SMS"));

    // The field grows upwards: the badge moves with it.
    Run(QStringLiteral("document.getElementById('f').style.height = '120px'"));
    // Kept as an expression because the comparison below evaluates it anew on each try. The field
    // is fixed to the viewport's bottom, so growing from 40 to 120 pixels moves its top up by 80.
    const QString fieldTop =
        QStringLiteral("document.getElementById('f').getBoundingClientRect().top");
    // Above the field the space is two pixels as well, here from the badge's bottom to the field's
    // top. No input event was sent, so the badge has to notice the new size by itself.
    QTRY_COMPARE(qRound(Badge().value("rect").toObject().value("top").toDouble() +
                        Badge().value("rect").toObject().value("height").toDouble()),
                 qRound(Run(fieldTop).toDouble()) - 2);
}

void SmsCounterTest::badgeUnderStrictContentPolicy() {
    // No inline style or script of anybody's: the badge is styled all the same.
    server_.setPage("/strict",
                    "<!doctype html><html><head><meta charset='utf-8'></head><body>"
                    "<textarea id='f'></textarea><p id='p'>after</p></body></html>",
                    {{"Content-Security-Policy", "default-src 'self'; style-src 'self'"}});
    QVERIFY(Load("/strict"));
    // The paragraph after the textarea would move if the badge took up room in the page's flow.
    const QString below =
        QStringLiteral("document.getElementById('p').getBoundingClientRect().top");
    const double before = Run(below).toDouble();
    QVERIFY(SetField("f", QStringLiteral("abc")));
    QTRY_COMPARE(Badge().value("text").toString(), QStringLiteral("3 / 160 · 1 SMS (латиница)"));
    const QJsonObject style = Badge().value("style").toObject();
    QCOMPARE(style.value("fontSize").toString(), QStringLiteral("12px"));
    QCOMPARE(style.value("color").toString(), QStringLiteral("rgb(255, 255, 255)"));
    QCOMPARE(Run(below).toDouble(), before);
}

// The outcome column is the word that finished() carries: changed, unchanged, too-long or none.
// The value column is the field's whole text afterwards, also where just a selection is converted.
// An empty badge means that none is shown.
void SmsCounterTest::transliterate_data() {
    QTest::addColumn<bool>("menu");
    QTest::addColumn<QString>("field");  // empty: no field has focus
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");  // -1: no selection
    QTest::addColumn<int>("selEnd");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("badge");
    const QString lat = QStringLiteral(" (латиница)");

    QTest::newRow("shortcut, whole field")
        << false << "f" << QStringLiteral("Щука и ёжик") << -1 << -1 << "changed"
        << QStringLiteral("Shchuka i yezhik") << "16 / 160 · 1 SMS" + lat;
    // Characters 7 to 11 are the last word. The Cyrillic before it stays, so the text remains
    // UCS-2: 7 + 6 = 13 of 70.
    QTest::newRow("shortcut, selection")
        << false << "f" << QStringLiteral("Щука и ёжик") << 7 << 11 << "changed"
        << QStringLiteral("Щука и yezhik") << "13 / 70 · 1 SMS";
    // Here ё gives e after a consonant, while at the start of a word it gives ye in the rows
    // above. The count is 5 + 2 + 3 = 10, with the break as two.
    QTest::newRow("shortcut, line breaks kept")
        << false << "f" << QStringLiteral("Съел\nвсё") << -1 << -1 << "changed"
        << QStringLiteral("S\"yel\nvse") << "10 / 160 · 1 SMS" + lat;
    QTest::newRow("menu, whole field")
        << true << "f" << QStringLiteral("Подъезд") << -1 << -1 << "changed"
        << QStringLiteral("Pod\"yezd") << "8 / 160 · 1 SMS" + lat;
    // A capital that turns into several letters gives them all as capitals in a word of capitals.
    QTest::newRow("menu, input of type text")
        << true << "i" << QStringLiteral("ЁЖ 5") << -1 << -1 << "changed"
        << QStringLiteral("YEZH 5") << "6 / 160 · 1 SMS" + lat;
    // Everything that could end a script's string on the way to the page and back.
    QTest::newRow("quotes, backslash, line separator")
        << false << "f" << (QStringLiteral("Щи\"\\'`</script>") + QChar(0x2028)) << -1 << -1
        << "changed" << (QStringLiteral("Shchi\"\\'`</script>") + QChar(0x2028))
        << QStringLiteral("19 / 70 · 1 SMS");
    // Not counted, but transliterated like the others.
    QTest::newRow("shortcut, editable div") << false << "c" << QStringLiteral("Ёжик") << -1 << -1
                                            << "changed" << QStringLiteral("Yezhik") << QString();
    QTest::newRow("already Latin")
        << false << "f" << QStringLiteral("Hello") << -1 << -1 << "unchanged"
        << QStringLiteral("Hello") << "5 / 160 · 1 SMS" + lat;
    // "shchuka" would be cut to "shchuk": nothing goes in.
    QTest::newRow("maxlength would cut")
        << false << "m" << QStringLiteral("щука") << -1 << -1 << "too-long"
        << QStringLiteral("щука") << "4 / 70 · 1 SMS";
    // Even with nothing to convert, finished() has to come, with none.
    QTest::newRow("no field") << false << "" << QString() << -1 << -1 << "none" << QString()
                              << QString();
}

// Each row triggers the action in one of two ways, the context menu or the shortcut, and waits for
// finished(). It then compares the field's text, the events the page saw and the badge.
void SmsCounterTest::transliterate() {
    QFETCH(bool, menu);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(int, selStart);
    QFETCH(int, selEnd);
    QFETCH(QString, outcome);
    QFETCH(QString, value);
    QFETCH(QString, badge);
    // Loaded anew for each row, so that no focus, selection or text is left from the row before;
    // the row without a field depends on that.
    QVERIFY(Load("/field"));
    auto* action = web_->view()->findChild<TranslitAction*>();
    QVERIFY(action != nullptr);
    QVERIFY(action->isEnabled());
    // In place before the action is triggered, so the later count of 1 covers all that this row
    // sends.
    QSignalSpy finished(action, &TranslitAction::finished);

    if (!field.isEmpty()) {
        QVERIFY(SetField(field, text));
        if (selStart >= 0) {
            Run(QStringLiteral("document.getElementById(%1).setSelectionRange(%2, %3)")
                    .arg(Js(field))
                    .arg(selStart)
                    .arg(selEnd));
        }
        // Also makes sure that the counter has dealt with the new text before the action runs. The
        // editable div gets no badge, so there the expected state is hidden.
        QTRY_COMPARE(Badge().value("shown").toBool(), !badge.isEmpty());
    }
    // Drops the untrusted event that SetField() dispatched; what is logged from here on comes from
    // the transliteration.
    Run(QStringLiteral("window.log = []"));

    if (menu) {
        // A right click on the field brings up the view's menu, as for a user.
        const QJsonObject r =
            QJsonDocument::fromJson(Run(QStringLiteral("JSON.stringify(document.getElementById(%1)"
                                                       ".getBoundingClientRect())")
                                            .arg(Js(field)))
                                        .toString()
                                        .toUtf8())
                .object();
        // Six pixels inside the field's lower right corner. Viewport coordinates serve as widget
        // coordinates here, because the page fills the focus proxy.
        const QPoint at(qRound(r.value("right").toDouble()) - 6,
                        qRound(r.value("bottom").toDouble()) - 6);
        QTest::mouseClick(web_->view()->focusProxy(), Qt::RightButton, {}, at);
        // The menu opens some time after the click, once the engine has answered, so it is waited
        // for.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr,
                                 kLoadTimeoutMs);
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QAction* found = nullptr;
        for (QAction* a : popup->actions()) {
            if (a->text() == QStringLiteral("Транслитерировать")) found = a;
        }
        // The menu has to hold the view's own action, the same object that the shortcut triggers
        // and the spy listens to, and hold it first.
        QCOMPARE(found, action);
        QCOMPARE(popup->actions().constFirst(), action);
        // The action was found before the menu existed and does not depend on it, so it can be
        // triggered after the menu is closed.
        popup->close();
        found->trigger();
    } else {
        QTest::keyClick(web_->view()->focusProxy(), Qt::Key_T,
                        Qt::ControlModifier | Qt::ShiftModifier);
    }
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kLoadTimeoutMs);
    QCOMPARE(finished.first().value(0).toString(), outcome);
    if (field.isEmpty()) return;

    const QString text_now = QStringLiteral(
        "(() => { const f = document.getElementById(%1);"
        " return f.value ?? f.textContent; })()");
    QCOMPARE(Run(text_now.arg(Js(field))).toString(), value);
    // The page saw typed input with the new text (for a text with a line break the engine
    // sends three input events, for the line, the break and the next line, all after the
    // whole text is in).
    const QJsonArray log =
        QJsonDocument::fromJson(Run(QStringLiteral("JSON.stringify(log)")).toString().toUtf8())
            .array();
    // A script cannot dispatch a trusted event, so true here shows that the text went in through
    // the engine's own editing, as typing does. If nothing was changed, the page must have seen no
    // event at all.
    if (outcome == "changed") {
        QCOMPARE(log.size(), value.contains('\n') ? 3 : 1);
        for (const QJsonValue& event : log) {
            QCOMPARE(event.toArray(), (QJsonArray{"insertText", true, value}));
        }
    } else {
        QCOMPARE(log.size(), 0);
    }
    QTRY_COMPARE(Badge().value("text").toString(), badge);
    QCOMPARE(Badge().value("shown").toBool(), !badge.isEmpty());
}

// The focused field is in a frame, so both the counter and the transliteration have to work in the
// frame's document and not in the top page's.
void SmsCounterTest::fieldInFrame() {
    server_.setPage("/framed",
                    "<!doctype html><html><body><p>Форма:</p>"
                    "<iframe src='/field' width='600' height='300'></iframe>"
                    "</body></html>");
    QVERIFY(Load("/framed"));
    const QString frame = QStringLiteral("document.querySelector('iframe').contentWindow");
    // The frame has a document of its own, so its state is polled before its field is touched.
    QTRY_VERIFY(Run(frame + QStringLiteral(".document.readyState === 'complete'")).toBool());
    // SetField() looks in the top document, so its steps are repeated here for the frame, which
    // the page may reach as both come from the same server. The log is emptied after the event,
    // leaving it clear for the transliteration.
    QVERIFY(Run(QStringLiteral("(() => { const w = %1; const f = w.document.getElementById('f');"
                               " f.focus(); f.value = 'Щука';"
                               " f.dispatchEvent(new Event('input', {bubbles: true})); w.log = [];"
                               " return w.document.activeElement === f; })()")
                    .arg(frame))
                .toBool());
    // The frame's own copy of the script shows the badge, in the frame; the page's shows none.
    const QString frameBadge = QStringLiteral("JSON.stringify(%1.velmoraSms.badge())").arg(frame);
    // Asked in the isolated world, where contentWindow leads to the frame's globals of that same
    // world, among them its velmoraSms.
    const auto badgeText = [&] {
        return QJsonDocument::fromJson(
                   Run(frameBadge, QWebEngineScript::ApplicationWorld).toString().toUtf8())
            .object()
            .value("text")
            .toString();
    };
    QTRY_COMPARE(badgeText(), QStringLiteral("4 / 70 · 1 SMS"));
    QVERIFY(!Badge().value("shown").toBool());

    auto* action = web_->view()->findChild<TranslitAction*>();
    QSignalSpy finished(action, &TranslitAction::finished);
    QTest::keyClick(web_->view()->focusProxy(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kLoadTimeoutMs);
    QCOMPARE(finished.first().value(0).toString(), QStringLiteral("changed"));
    QCOMPARE(Run(frame + QStringLiteral(".document.getElementById('f').value")).toString(),
             QStringLiteral("Shchuka"));
    // One event for one line of text; the hand-made one was cleared above.
    QCOMPARE(Run(frame + QStringLiteral(".log.length")).toInt(), 1);
    QTRY_COMPARE(badgeText(), QStringLiteral("7 / 160 · 1 SMS (латиница)"));
}

void SmsCounterTest::withoutScript() {
    // A data folder without js/: the view works, without counter or transliteration, and the
    // log says why.
    QTemporaryDir empty;
    // Set before the view below is constructed, so that it looks for its script in the empty
    // folder.
    SetDataDirOverride(empty.path());
    // Has to be announced before the message is logged. It is also a check: the test fails if the
    // warning does not come.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^SMS counter not available: ") +
                                            QRegularExpression::escape(empty.path()) +
                                            QStringLiteral("/js/smscounter\\.js ")));
    // The shared view is still alive on the first path, so the second one gets a storage folder of
    // its own.
    WebView::SetProfileStoragePath(profile_dir_.filePath(QStringLiteral("without")));
    {
        // The block ends this window and its view before the data folder and the storage path are
        // put back.
        QWidget window;
        auto* web = new WebView(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(web);
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy loaded(web->view(), &QWebEngineView::loadFinished);
        web->view()->load(server_.url("/field"));
        QVERIFY(loaded.wait(kLoadTimeoutMs));
        QCOMPARE(web->profile()->scripts()->find(QStringLiteral("velmora-smscounter")).size(), 0);
        QCOMPARE(RunOn(web->view()->page(), QStringLiteral("typeof velmoraSms"),
                       QWebEngineScript::ApplicationWorld)
                     .toString(),
                 QStringLiteral("undefined"));
        // The action exists without the script too, and still answers with finished(), so whoever
        // waits for it is not left waiting.
        auto* action = web->view()->findChild<TranslitAction*>();
        QSignalSpy finished(action, &TranslitAction::finished);
        action->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kLoadTimeoutMs);
        QCOMPARE(finished.first().value(0).toString(), QStringLiteral("none"));
    }
    SetDataDirOverride(QString());
    WebView::SetProfileStoragePath(profile_dir_.filePath(QStringLiteral("profile")));
    // The second window took the activation with it. Load() in the next test needs this window
    // active to get focus.
    window_.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window_, kLoadTimeoutMs));
}

// Saves the window with a counted message as smsbadge.png. The 44 characters include spaces and
// punctuation.
void SmsCounterTest::screenshot() {
    QVERIFY(Load("/field"));
    QVERIFY(SetField("f", QStringLiteral("Привет! Заеду за тобой в семь, не опаздывай.")));
    QTRY_COMPARE(Badge().value("text").toString(), QStringLiteral("44 / 70 · 1 SMS"));
    const QJsonObject rect = Badge().value("rect").toObject();
    const QPoint inside(qRound(rect.value("left").toDouble() + 3),
                        qRound(rect.value("top").toDouble() + rect.value("height").toDouble() / 2));
    // The badge's text can be right before it is painted; waiting for a dark pixel just inside its
    // left edge keeps a frame without the badge out of the picture.
    QTRY_VERIFY_WITH_TIMEOUT(web_->view()->grab().toImage().pixelColor(inside).lightness() < 80,
                             kLoadTimeoutMs);
    // Succeeds as well if the folder is already there.
    QVERIFY(QDir().mkpath(QStringLiteral(VELMORA_SCREENSHOT_DIR)));
    QVERIFY(window_.grab().save(QStringLiteral(VELMORA_SCREENSHOT_DIR "/smsbadge.png")));
}

}  // namespace velmora

// A main() of its own, because the web engine's environment has to be prepared before the
// QApplication is constructed. The test object comes after the application, since it holds a
// widget, and is destroyed before it.
int main(int argc, char** argv) {
    velmora::PrepareWebEngineEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    velmora::SmsCounterTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "smscounter_test.moc"
