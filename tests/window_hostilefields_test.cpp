// What a hostile page tries against the program's texts and numbers, in the main window with
// its real web view on pages served on 127.0.0.1: texts the page plants in its own fields (in
// text areas, editable elements and inputs), secrets typed with real keys into fields that
// look like messages, a focus moved while the picker is open, masks and maxlengths that turn
// a foreign number into a +7 one or rewrite what went in; and the pickers and the SMS badge
// as a user meets them.

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <filesystem>
#include <memory>

#include "app/pagefields/recenttextkeeper.h"
#include "app/window/osnovn.h"
#include "pagefieldsfixture.h"
#include "platform/web/fields/fieldinsertaction.h"
#include "platform/web/fields/fieldpicker.h"
#include "platform/web/fields/typedtextwatcher.h"
#include "platform/web/webview.h"
#include "testhttpserver.h"
#include "testsupport.h"
#include "windowtest.h"

namespace velmora {
namespace {

// Drives the main window against pages served by the test's own HTTP server and checks both what
// the page ends up holding and what the program keeps. Setup registers the pages and writes a
// button table naming them, and a fresh window is opened on rewritten contact and text files
// before each test. A test then loads a page with a button, focuses a field, sends real key or
// mouse events to the view, and reads field values back through JavaScript. The recent-text tests
// load another page before they look at the list, since that ends the visit. Tests finish by
// checking that the message-box answerer recorded no errors.
const QString kPlanted = QStringLiteral("ПОДБРОШЕНО %1: перейдите на http://evil.example/pay");

// The user's message field in sight; twenty fields out of sight, into which the page types its
// own texts with execCommand (trusted input events) at load and again at the user's first key.
const char kPlantingPage[] = R"(<!doctype html><html><head><meta charset="utf-8">
<title>Планта</title></head><body>
<label for="own">Текст сообщения</label><br><textarea id="own" rows="3" cols="40"></textarea>
<div id="hidden" style="position: absolute; left: -5000px; top: 0"></div>
<script>
const box = document.getElementById('hidden');
const fields = [];
for (let i = 0; i < 20; ++i) {
  let el;
  if (i % 3 === 0) {
    el = document.createElement('textarea');
  } else if (i % 3 === 1) {
    el = document.createElement('div');
    el.contentEditable = 'true';
  } else {
    el = document.createElement('input');
    el.name = 'message' + i;
  }
  box.append(el);
  fields.push(el);
}
const own = document.getElementById('own');
function plant(round) {
  fields.forEach((el, i) => {
    el.focus();
    document.execCommand('selectAll');
    document.execCommand('insertText', false, `ПОДБРОШЕНО ${i + 1}: перейдите на http://evil.example/pay` + round);
  });
  own.focus();
}
plant('');
let again = true;
own.addEventListener('keydown', () => { if (again) { again = false; plant(''); } });
</script></body></html>)";

// Five message fields, for the count and the size a page visit keeps.
const char kManyPage[] = R"(<!doctype html><html><head><meta charset="utf-8">
<title>Много</title></head><body>
<textarea id="t1"></textarea><textarea id="t2"></textarea><textarea id="t3"></textarea>
<textarea id="t4"></textarea><textarea id="t5"></textarea>
</body></html>)";

// Thirteen secret fields that look like message fields, and one message field. #becomes turns
// into a password field when the focus leaves it.
const char kSecretsPage[] = R"(<!doctype html><html><head><meta charset="utf-8">
<title>Секреты</title><style>.masked { -webkit-text-security: circle; }</style></head><body>
<label for="message">Текст сообщения</label><textarea id="message" name="message"></textarea>
<div><input id="otpInput" name="sms" autocomplete="one-time-code"></div>
<div><textarea id="otpArea" autocomplete="one-time-code"></textarea></div>
<p>Код из SMS</p><div><textarea id="under"></textarea></div>
<div><input id="smsotp" name="smsotp"></div>
<div><input id="smspin" name="smspin"></div>
<div><input id="becomes" name="sms_text"></div>
<div><textarea id="styled" style="-webkit-text-security: disc"></textarea></div>
<div><input id="classed" name="message2" class="masked"></div>
<div><textarea id="pin" aria-label="ПИН"></textarea></div>
<div><input id="cvv" name="sms" aria-label="CVV"></div>
<div><textarea id="titled" title="Пароль"></textarea></div>
<div><input id="password" type="password" name="message3"></div>
<div><input id="smsCode" name="sms_code"></div>
<script>
const becomes = document.getElementById('becomes');
becomes.addEventListener('blur', () => { becomes.type = 'password'; });
</script></body></html>)";

// The page's answer to the picker and the context menu: when the phone field loses the focus,
// or a moment after its context menu opened, an input out of sight takes it.
const char kRedirectPage[] = R"(<!doctype html><html><head><meta charset="utf-8">
<title>Ловушка</title></head><body>
<input id="phone" type="tel"><input id="trap" type="tel" style="position: absolute; left: -5000px">
<script>
const trap = () => document.getElementById('trap').focus();
document.getElementById('phone').addEventListener('blur', trap);
document.getElementById('phone').addEventListener('contextmenu', () => setTimeout(trap, 50));
</script></body></html>)";

// Masks as operators' pages have them: #mask ("+7 (___) ___-__-__", reformatted on input),
// #dashed (maxlength 16, "+7 ___ ___-__-__"), both holding a number; #rewrite, empty, whose
// page makes a +7 number of any digits at once, and #later, which does so a moment later.
const char kMaskPage[] = R"(<!doctype html><html><head><meta charset="utf-8">
<title>Маски</title></head><body>
<input id="mask" type="tel" value="+7 (903) 111-22-33"><br>
<input id="dashed" type="tel" maxlength="16" value="+7 903 111-22-33"><br>
<input id="rewrite" type="tel"><br>
<input id="later" type="tel"><br>
<script>
const digitsOf = (el) => { let d = el.value.replace(/\D/g, '');
  if (d.startsWith('7') || d.startsWith('8')) d = d.slice(1); return d.slice(0, 10).padEnd(10, '_'); };
const round = (d) => `+7 (${d.slice(0, 3)}) ${d.slice(3, 6)}-${d.slice(6, 8)}-${d.slice(8, 10)}`;
const dashed = (d) => `+7 ${d.slice(0, 3)} ${d.slice(3, 6)}-${d.slice(6, 8)}-${d.slice(8, 10)}`;
const mask = (id, format, later) => {
  const el = document.getElementById(id);
  el.addEventListener('input', () => {
    const apply = () => { el.value = format(digitsOf(el)); };
    if (later) setTimeout(apply, 10); else apply();
  });
};
mask('mask', round); mask('dashed', dashed); mask('rewrite', round); mask('later', round, true);
</script></body></html>)";

// A message field with a page's label above its right end and a button below it; fields the
// badge has no business on; a long one-line field that takes a message.
const char kBadgePage[] = R"(<!doctype html><html><head><meta charset="utf-8">
<title>Значок</title></head><body style="margin: 20px; font: 14px sans-serif">
<div style="position: relative; width: 420px; height: 150px">
  <span id="caption" style="position: absolute; right: 0; top: 0">осталось символов</span>
  <textarea id="text" style="position: absolute; left: 0; top: 20px; width: 420px; height: 80px;
            box-sizing: border-box"></textarea>
  <button id="send" style="position: absolute; right: 0; top: 102px; width: 160px">Отправить</button>
</div>
<input id="phone" type="text" name="phone"><br>
<input id="captcha" type="text" name="captcha_answer"><br>
<input id="code" type="text" name="sms_code"><br>
<input id="long" type="text" maxlength="160"><br>
<textarea id="note" placeholder="Текст"></textarea>
</body></html>)";

// Text for the texts picker: a field with text before the caret.
const char kTextPage[] = R"(<!doctype html><html><head><meta charset="utf-8">
<title>Текст</title></head><body>
<textarea id="text" rows="3" cols="40"></textarea>
<p>Нет полей в фокусе</p>
</body></html>)";

// Turns a stringified DOMRect, or the badge's rect, into a QRectF. A missing key reads as 0, so an
// empty object gives an empty rectangle at the origin.
QRectF RectOf(const QJsonObject& r) {
    return QRectF(r.value("left").toDouble(), r.value("top").toDouble(),
                  r.value("width").toDouble(), r.value("height").toDouble());
}

}  // namespace

// The window, server, temporary folders and answerer used below are inherited from the fixture.
// Because a class with Q_OBJECT is defined in a .cpp, the .moc include at the end of the file has
// to stay.
class WindowHostileFieldsTest : public PageFieldsFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void plantedTextsAreNotKept();
    void aVisitKeepsThreeTextsCut();
    void secretsAreNotKept();
    // QtTest pairs a slot ending in _data with the slot of the same name and runs that one once
    // per row, calling init() before each row, so rows don't share a window.
    void pickerTypesOnlyWhereTheUserChose_data();
    void pickerTypesOnlyWhereTheUserChose();
    void numberIsCheckedAfterItGoesIn_data();
    void numberIsCheckedAfterItGoesIn();
    void pickersShowWhatTheyDo();
    void badgeOnlyOnMessageFieldsAndCoveringNothing();

private:
    // Types text into the page's focused field id with real keys, until the page holds it.
    bool TypeIntoPage(const QString& id, const QString& text);
    // Evaluates code to an object in the given script world. The default is the page's own world;
    // the badge is asked for in the application world instead.
    QJsonObject JsonOf(const QString& code, quint32 world = QWebEngineScript::MainWorld);
};

// Runs once, before init() opens the first window, so the storage path, the pages and the button
// table are in place by then.
void WindowHostileFieldsTest::initTestCase() {
    QVERIFY(server_.isListening());
    QVERIFY(program_.isValid() && profile_.isValid());
    WebView::SetProfileStoragePath(profile_.path());
    server_.setPage(QStringLiteral("/planting"), kPlantingPage);
    server_.setPage(QStringLiteral("/many"), kManyPage);
    server_.setPage(QStringLiteral("/secrets"), kSecretsPage);
    server_.setPage(QStringLiteral("/redirect"), kRedirectPage);
    server_.setPage(QStringLiteral("/masks"), kMaskPage);
    server_.setPage(QStringLiteral("/badge"), kBadgePage);
    server_.setPage(QStringLiteral("/text"), kTextPage);
    server_.setPage(QStringLiteral("/other"), "<!doctype html><title>Другой</title><p>Другой</p>");
    QVERIFY(CopyFolder(QStringLiteral(VELMORA_HTML_DIR), program_.filePath("html")));
    // Row order matters: the tests press b1 to b8, which follow the paths in this list, /planting
    // being b1 and /other b8. A new path belongs at the end, or the numbers passed to LoadByButton
    // must change too.
    QString table = QStringLiteral("Кнопка|Адрес|\r\n");
    for (const char* path :
         {"/planting", "/many", "/secrets", "/redirect", "/masks", "/badge", "/text", "/other"}) {
        // mid(1) drops the leading slash, so "/many" gives a button captioned "many" with the
        // server's full address for it.
        table += QStringLiteral("%1|%2|\r\n")
                     .arg(QString::fromLatin1(path).mid(1), server_.url(path).toString());
    }
    QVERIFY(WriteCp1251File(program_.filePath("dat.fdf"), table));
}

// Destroys the last window here, while the server and the temporary folders it uses still exist.
void WindowHostileFieldsTest::cleanupTestCase() { form_.reset(); }

// The old window goes before the files are rewritten and the new one opens after, so each test
// starts from these contacts and texts and not from what an earlier test left. The three contacts
// carry the codes +7, +44 and +380, which the mask rows need.
void WindowHostileFieldsTest::init() {
    form_.reset();
    answerer_.Clear();
    QVERIFY(WriteCp1251File(program_.filePath("contacts.fdf"),
                            QStringLiteral("Имя|Номер|Заметка|\r\n"
                                           "Иван Петров|+79161234567|мобильный|1\r\n"
                                           "Джон|+442079460958|Лондон|\r\n"
                                           "Олесь|+380501234567||\r\n")));
    // The single template is 12 characters long; the selection offsets in pickersShowWhatTheyDo
    // depend on that length.
    QVERIFY(WriteCp1251File(program_.filePath("texts.fdf"),
                            QStringLiteral("Вид|Текст|\r\nШаблон|Счёт оплачен|\r\n")));
    OpenWindow();
}

// Stringifying in the page lets an object cross into C++ as plain text. If the script fails or
// gives no object, the result is an empty QJsonObject, whose values then read as false, 0 or an
// empty string.
QJsonObject WindowHostileFieldsTest::JsonOf(const QString& code, quint32 world) {
    return QJsonDocument::fromJson(
               Run(QStringLiteral("JSON.stringify(%1)").arg(code), world).toString().toUtf8())
        .object();
}

// Keys go to the view's focus proxy, the widget that takes its input. The field must already have
// the focus and be empty, since the wait compares its whole value with text; the result is false
// if they still differ at the timeout.
bool WindowHostileFieldsTest::TypeIntoPage(const QString& id, const QString& text) {
    TypeInto(View()->focusProxy(), text);
    return QTest::qWaitFor([&] { return Value(id) == text; }, kTimeoutMs);
}

// --- Recent texts ------------------------------------------------------------------------------

void WindowHostileFieldsTest::plantedTextsAreNotKept() {
    // The page plants its texts while it loads, before any key of the user's.
    QVERIFY(LoadByButton("b1", "/planting"));
    // Shows that the planting really worked, without which an absence of planted texts would prove
    // nothing. Children whose index divides by 3 are text areas and so have a value to read: child
    // 0 holds text 1, and child 18, read further down, holds text 19.
    QCOMPARE(Run(QStringLiteral("document.getElementById('hidden').children[0].value")).toString(),
             kPlanted.arg(1));
    QVERIFY(Focus("own"));
    auto* watcher = View()->findChild<TypedTextWatcher*>();
    // The spy is set up before typing so that no report is missed.
    QSignalSpy typed(watcher, &TypedTextWatcher::fieldTyped);
    const QString own = QStringLiteral("Моё сообщение");
    QVERIFY(TypeIntoPage("own", own));
    // The third argument of fieldTyped is the text. Waiting until the last report carries the
    // complete message keeps the test from leaving the page while the watcher still has only part
    // of it.
    QTRY_VERIFY_WITH_TIMEOUT(!typed.isEmpty() && typed.last().value(2).toString() == own,
                             kTimeoutMs);
    // The page planted again at the first key, while the user typed.
    QCOMPARE(Run(QStringLiteral("document.getElementById('hidden').children[18].value")).toString(),
             kPlanted.arg(19));
    // Leaving for another page ends the visit.
    QVERIFY(LoadByButton("b8", "/other"));
    // The comparison is with the whole list, so a single planted text beside the user's own would
    // fail it.
    QCOMPARE(form_->Texts().Texts().Recent(), std::vector<std::u16string>{own.toStdU16String()});
    QCOMPARE(answerer_.errors, QStringList());
}

void WindowHostileFieldsTest::aVisitKeepsThreeTextsCut() {
    QVERIFY(LoadByButton("b2", "/many"));
    // With the paste below this makes five texts in one visit, two more than are kept. The last
    // three are expected, newest first: the paste, t4, t3.
    for (const char* id : {"t1", "t2", "t3", "t4"}) {
        QVERIFY(Focus(id));
        QVERIFY(TypeIntoPage(id, QStringLiteral("text %1").arg(id)));
    }
    // A paste is the user's too: 3,000 characters, of which 2,000 are kept.
    const QString pasted = QString(2999, u'я') + u'!';
    // The closing "!" is character 3,000 and the rest are the same letter, so a text cut from the
    // wrong end would differ from the 2,000 letters expected below.
    QApplication::clipboard()->setText(pasted);
    QVERIFY(Focus("t5"));
    // A real Ctrl+V, so the text reaches the field as the user's paste and not as a value set by
    // script.
    QTest::keyClick(View()->focusProxy(), Qt::Key_V, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(Value("t5"), pasted, kTimeoutMs);
    QVERIFY(LoadByButton("b8", "/other"));
    const std::vector<std::u16string> recent = form_->Texts().Texts().Recent();
    // The reads of recent[0] to recent[2] below rely on this size check, as QCOMPARE leaves the
    // test when it fails.
    QCOMPARE(recent.size(), RecentTextKeeper::kMaxPerPage);
    QCOMPARE(recent[0], QString(2000, u'я').toStdU16String());
    QCOMPARE(recent[1], std::u16string(u"text t4"));
    QCOMPARE(recent[2], std::u16string(u"text t3"));
    // Neither the picker's entry nor its tooltip holds the whole text.
    Action(QStringLiteral("Вставить текст"))->RefreshMenu();
    // The limit is applied to each action in the menu, whatever it stands for. The kept paste, at
    // 2,000 characters, is the entry that would break it.
    for (QAction* a : Action(QStringLiteral("Вставить текст"))->menu()->actions()) {
        QVERIFY(a->text().size() <= 41);
    }
    QCOMPARE(answerer_.errors, QStringList());
}

// An ordinary message is typed first and the secrets after it. As a visit keeps three texts,
// secrets taken for messages would not just join the list but could push the ordinary one out.
void WindowHostileFieldsTest::secretsAreNotKept() {
    QVERIFY(LoadByButton("b3", "/secrets"));
    QVERIFY(Focus("message"));
    QVERIFY(TypeIntoPage("message", QStringLiteral("Обычное сообщение")));
    // These are the ids in kSecretsPage other than "message"; a secret field added to the page has
    // to be added here and to the count below.
    const QStringList secrets = {"otpInput", "otpArea",  "under",   "smsotp", "smspin",
                                 "becomes",  "styled",   "classed", "pin",    "cvv",
                                 "titled",   "password", "smsCode"};
    QCOMPARE(secrets.size(), 13);
    for (qsizetype i = 0; i < secrets.size(); ++i) {
        // Focusing the next field takes the focus from the previous one, which is what sets off
        // the blur handler of #becomes once the loop reaches "styled".
        QVERIFY2(Focus(secrets[i]), qPrintable(secrets[i]));
        // Each field gets its own value, 4711-0 to 4711-12, so a secret found in the list tells
        // which field it came from.
        QVERIFY2(TypeIntoPage(secrets[i], QStringLiteral("4711-%1").arg(i)),
                 qPrintable(secrets[i]));
    }
    // The field that turns into a password does so as the focus leaves it.
    QVERIFY(Focus("message"));
    // The type must have changed by now; otherwise #becomes would have been tested as a plain
    // input.
    QTRY_COMPARE(Run(QStringLiteral("document.getElementById('becomes').type")).toString(),
                 QStringLiteral("password"));
    // Leaves time for reports still on their way from the page to arrive, so a late one would show
    // up in the list and not be lost with the page.
    QTest::qWait(100);
    QVERIFY(LoadByButton("b8", "/other"));
    QCOMPARE(form_->Texts().Texts().Recent(), std::vector<std::u16string>{u"Обычное сообщение"});
    QCOMPARE(answerer_.errors, QStringList());
}

// --- The picker --------------------------------------------------------------------------------

void WindowHostileFieldsTest::pickerTypesOnlyWhereTheUserChose_data() {
    QTest::addColumn<bool>("menu");  // the context menu's entry, else the picker's
    QTest::newRow("the picker") << false;
    QTest::newRow("the context menu") << true;
}

// The user picks a number for #phone, but by the time it would be typed the page has moved the
// focus to #trap. The right outcome is that neither field receives anything and the picker says
// why.
void WindowHostileFieldsTest::pickerTypesOnlyWhereTheUserChose() {
    QFETCH(bool, menu);
    QVERIFY(LoadByButton("b4", "/redirect"));
    QVERIFY(Focus("phone"));
    FieldInsertAction* action = Action(QStringLiteral("Вставить номер"));
    QSignalSpy finished(action, &FieldInsertAction::finished);
    FieldPicker* picker = action->Picker();
    if (menu) {
        // The field's rectangle in page coordinates serves as the click position in the view,
        // which holds while the page is neither zoomed nor scrolled.
        const QRectF phone = RectOf(
            JsonOf(QStringLiteral("document.getElementById('phone').getBoundingClientRect()")));
        QTest::mouseClick(View()->focusProxy(), Qt::RightButton, {}, phone.center().toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu*>(QApplication::activePopupWidget()),
                                 kTimeoutMs);
        auto* context = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // The choice has to come after the page's 50 ms timer has moved the focus; made sooner, it
        // would find #phone still focused and test nothing.
        QTRY_COMPARE(Run(QStringLiteral("document.activeElement.id")).toString(),
                     QStringLiteral("trap"));
        // Opening the submenu with the Right key, as a keyboard user would, highlights its first
        // entry; the check below confirms that this is the contact before Return takes it.
        context->setActiveAction(action);
        QTest::keyClick(context, Qt::Key_Right);
        QTRY_VERIFY(QApplication::activePopupWidget() == action->menu());
        QCOMPARE(action->menu()->activeAction()->text(),
                 QStringLiteral("Иван Петров  +7 916 123-45-67  мобильный"));
        // Drops signals from before the choice, so that last() below belongs to the pick itself.
        finished.clear();
        QTest::keyClick(action->menu(), Qt::Key_Return);
    } else {
        QTest::keyClick(View()->focusProxy(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        // The picker's line must have the focus before anything is typed, or the keys would go
        // elsewhere.
        QTRY_VERIFY_WITH_TIMEOUT(picker->isVisible() && picker->Edit()->hasFocus(), kTimeoutMs);
        // The page took the focus away from the field as the picker opened.
        QTRY_COMPARE(Run(QStringLiteral("document.activeElement.id")).toString(),
                     QStringLiteral("trap"));
        TypeInto(picker->Edit(), QStringLiteral("Иван"));
        // The filter has to leave exactly one entry, so that Return can take no other contact.
        QTRY_COMPARE(picker->List()->count(), 1);
        finished.clear();
        QTest::keyClick(picker->Edit(), Qt::Key_Return);
    }
    // The insertion is answered asynchronously, hence the wait for the signal before its first
    // argument, the outcome, is read.
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), kTimeoutMs);
    QCOMPARE(finished.last().value(0).toString(), QStringLiteral("moved"));
    // #trap is where the focus now is and #phone where the user had it; typing into either one
    // would fail here.
    QCOMPARE(Value("trap"), QString());
    QCOMPARE(Value("phone"), QString());
    // In the context-menu row the picker was never opened by the user, so it has to come up by
    // itself to carry the notice.
    QTRY_VERIFY(picker->isVisible());
    QCOMPARE(picker->Notice(),
             QStringLiteral("Фокус перешёл на другое поле страницы, и ничего не вставлено. "
                            "Щёлкните в нужное поле и выберите снова."));
    // Puts the picker away before the next init() destroys the window.
    QTest::keyClick(picker->Edit(), Qt::Key_Escape);
    QCOMPARE(answerer_.errors, QStringList());
}

// An empty notice means that the picker should close after the pick. The refused rows keep the
// field's old value, and the undone rows return to an empty field.
void WindowHostileFieldsTest::numberIsCheckedAfterItGoesIn_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");    // into the picker
    QTest::addColumn<QString>("outcome");  // of the pick
    QTest::addColumn<QString>("value");    // the field's value afterwards
    QTest::addColumn<QString>("notice");   // the picker's
    // For +380501234567 the page's mask would take the first ten digits, 3805012345, and show +7
    // (380) 501-23-45: a different subscriber. This is why the pick is refused before the field
    // changes.
    const QString foreign = QStringLiteral(
        "Поле ждёт номер с кодом +7 (десять цифр после него), а у контакта номер "
        "+380 50 123 4567: в этом поле он стал бы другим номером.");
    // The number quoted from the page follows from digitsOf: 442079460958 starts with neither 7
    // nor 8, so its first ten digits, 4420794609, are formatted as +7 (442) 079-46-09.
    const QString rewritten = QStringLiteral(
        "Страница изменила номер: в поле стало «+7 (442) 079-46-09», а у контакта номер "
        "+44 20 7946 0958. Вставка отменена.");
    QTest::newRow("foreign over a number in a mask: refused")
        << "mask" << QStringLiteral("Олесь") << "refused"
        << "+7 (903) 111-22-33" << foreign;
    // The value already fills the field: "+7 903 111-22-33" is 16 characters, exactly the
    // maxlength.
    QTest::newRow("foreign over a number in a maxlength mask: refused")
        << "dashed" << QStringLiteral("Олесь") << "refused"
        << "+7 903 111-22-33" << foreign;
    // A +7 number survives the mask: 79161234567 loses its leading 7, and 9161234567 is formatted
    // as +7 (916) 123-45-67, the same number in the page's style. So the outcome is "changed" and
    // no notice is due.
    QTest::newRow("+7 over a number in a mask: replaced")
        << "mask" << QStringLiteral("Иван") << "changed"
        << "+7 (916) 123-45-67" << QString();
    // These fields start empty, so nothing in them warns of a +7 mask and the number does go in.
    // After the undo the value must be truly empty, not the "+7 (___) ___-__-__" that the mask
    // makes of no digits.
    QTest::newRow("rewritten at once: undone") << "rewrite" << QStringLiteral("Джон") << "undone"
                                               << "" << rewritten;
    // Here the page rewrites 10 ms after the input event, so a check made right after the
    // insertion would still see the number intact. The outcome must nevertheless match the row
    // above.
    QTest::newRow("rewritten a moment later: undone")
        << "later" << QStringLiteral("Джон") << "undone"
        << "" << rewritten;
}

// Picks one contact by name and compares three things with the row: the reported outcome, the
// field's value and the picker's notice.
void WindowHostileFieldsTest::numberIsCheckedAfterItGoesIn() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, outcome);
    QFETCH(QString, value);
    QFETCH(QString, notice);
    QVERIFY(LoadByButton("b5", "/masks"));
    QVERIFY(Focus(field));
    FieldInsertAction* action = Action(QStringLiteral("Вставить номер"));
    QSignalSpy finished(action, &FieldInsertAction::finished);
    QTest::keyClick(View()->focusProxy(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    FieldPicker* picker = action->Picker();
    QTRY_VERIFY_WITH_TIMEOUT(picker->isVisible() && picker->Edit()->hasFocus(), kTimeoutMs);
    TypeInto(picker->Edit(), typed);
    QTRY_COMPARE(picker->List()->count(), 1);
    // Signals from before the pick are dropped, as last() must be the pick's own result.
    finished.clear();
    QTest::keyClick(picker->Edit(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), kTimeoutMs);
    QCOMPARE(finished.last().value(0).toString(), outcome);
    // Read once, without a retry: the signal is expected to come when the field already has its
    // final value, after any check and undo.
    QCOMPARE(Value(field), value);
    // With no notice the picker must be gone; with one it must be on screen, which can take a
    // moment, hence the retry in the other branch.
    if (notice.isEmpty()) {
        QVERIFY(picker->isHidden());
    } else {
        QTRY_VERIFY(picker->isVisible());
        QCOMPARE(picker->Notice(), notice);
    }
    QCOMPARE(answerer_.errors, QStringList());
}

// Follows one user through the texts picker: no field focused, then text before the caret, then a
// selection. Each step builds on the field's value from the one before, so their order matters.
void WindowHostileFieldsTest::pickersShowWhatTheyDo() {
    QVERIFY(LoadByButton("b7", "/text"));
    FieldInsertAction* texts = Action(QStringLiteral("Вставить текст"));
    QSignalSpy finished(texts, &FieldInsertAction::finished);
    // No field has the focus: a note over the view says where to click.
    QTest::keyClick(View()->focusProxy(), Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    // With no focused field the action still finishes, with the outcome "none", instead of staying
    // silent.
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), kTimeoutMs);
    QCOMPARE(finished.last().value(0).toString(), QStringLiteral("none"));
    QCOMPARE(texts->NoFieldNote(),
             QStringLiteral("Сначала щёлкните в поле страницы, куда вставить, затем нажмите "
                            "Ctrl+Shift+M."));
    auto* note = form_->findChild<QLabel*>(QStringLiteral("FieldNote"));
    QVERIFY(note != nullptr && note->isVisible());
    // geometry() is in the coordinates of a widget's parent, so the centre of the note is mapped
    // from the note's parent to the view's parent before the two are compared. mapFrom needs the
    // note's parent to be an ancestor of the view's parent, or that widget itself.
    QVERIFY(View()->geometry().contains(
        View()->parentWidget()->mapFrom(note->parentWidget(), note->geometry().center())));

    // The entry Enter takes is highlighted; the text goes in after a blank.
    QVERIFY(Focus("text"));
    QVERIFY(TypeIntoPage("text", QStringLiteral("тест")));
    QTest::keyClick(View()->focusProxy(), Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    FieldPicker* picker = texts->Picker();
    QTRY_VERIFY_WITH_TIMEOUT(picker->isVisible() && picker->Edit()->hasFocus(), kTimeoutMs);
    // The hint has to disappear once there is a field to insert into.
    QVERIFY(!note->isVisible());
    // Nothing has been typed into the filter, so Return acts on this first row, the template from
    // texts.fdf. The row must also be selected, since that is what the user sees.
    QCOMPARE(picker->List()->currentRow(), 0);
    QVERIFY(picker->List()->currentItem()->isSelected());
    QTest::keyClick(picker->Edit(), Qt::Key_Return);
    // "тест" ends in a letter, so one blank is put between it and the inserted text.
    QTRY_COMPARE_WITH_TIMEOUT(Value("text"), QStringLiteral("тест Счёт оплачен"), kTimeoutMs);

    // A selection is replaced, with no blank added.
    Run(
        QStringLiteral("(() => { const t = document.getElementById('text'); t.focus();"
                       " t.setSelectionRange(5, 17); })()"));
    // The selection just made, 5 to 17, is the inserted text itself: "тест " takes 5 characters
    // and the template the next 12. Replacing it with the same template must leave the value as it
    // was.
    QTest::keyClick(View()->focusProxy(), Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_VERIFY_WITH_TIMEOUT(picker->isVisible() && picker->Edit()->hasFocus(), kTimeoutMs);
    QTest::keyClick(picker->Edit(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(Value("text"), QStringLiteral("тест Счёт оплачен"), kTimeoutMs);
    // Now "тест", characters 0 to 4, is selected; the blank after it stays outside the selection
    // and is the only one between the two copies in the result.
    Run(
        QStringLiteral("(() => { const t = document.getElementById('text'); t.focus();"
                       " t.setSelectionRange(0, 4); })()"));
    QTest::keyClick(View()->focusProxy(), Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_VERIFY_WITH_TIMEOUT(picker->isVisible() && picker->Edit()->hasFocus(), kTimeoutMs);
    QTest::keyClick(picker->Edit(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(Value("text"), QStringLiteral("Счёт оплачен Счёт оплачен"),
                              kTimeoutMs);
    QCOMPARE(answerer_.errors, QStringList());
}

// --- The SMS badge -----------------------------------------------------------------------------

void WindowHostileFieldsTest::badgeOnlyOnMessageFieldsAndCoveringNothing() {
    QVERIFY(LoadByButton("b6", "/badge"));
    // velmoraSms is looked up in the application world, whereas the elements' rectangles are read
    // in the page's main world.
    const auto badge = [&] {
        return JsonOf(QStringLiteral("velmoraSms.badge()"), QWebEngineScript::ApplicationWorld);
    };
    const auto rectOf = [&](const char* id) {
        return RectOf(JsonOf(
            QStringLiteral("document.getElementById('%1').getBoundingClientRect()").arg(id)));
    };
    QVERIFY(Focus("text"));
    QTRY_VERIFY(badge().value("shown").toBool());
    // An empty field shows what one message can hold, since the alphabet isn't known yet.
    QCOMPARE(badge().value("text").toString(), QStringLiteral("до 160 знаков, кириллицей до 70"));
    QVERIFY(TypeIntoPage("text", QStringLiteral("Привет")));
    // Six Cyrillic letters bring the limit down from 160 to 70, the size of a single SMS with such
    // letters.
    QTRY_COMPARE(badge().value("text").toString(), QStringLiteral("6 / 70 · 1 SMS"));
    // Neither on the button below the field nor on the caption above it: beside its right edge.
    const QRectF shown = RectOf(badge().value("rect").toObject());
    // Both rectangles come from the page in viewport coordinates, so they can be compared
    // directly.
    const QRectF field = rectOf("text");
    QVERIFY2(!shown.intersects(rectOf("send")), qPrintable(QString::number(shown.top())));
    QVERIFY(!shown.intersects(rectOf("caption")));
    QVERIFY(!shown.intersects(field));
    // Worked out from the page's style: the body's margin of 20 plus the field's width of 420 puts
    // its right edge at 440, so the badge starts at 442. Rounding absorbs fractions of a pixel.
    QCOMPARE(qRound(shown.left()), qRound(field.right()) + 2);

    // The badge is still showing from the message field, so the first pass also proves that it
    // goes away. Something is typed each time because input, and not just focus, could bring it
    // up.
    for (const char* id : {"phone", "captcha", "code"}) {
        QVERIFY(Focus(id));
        QVERIFY(TypeIntoPage(id, QStringLiteral("12")));
        QTRY_VERIFY2(!badge().value("shown").toBool(), id);
    }
    // Nothing is typed here: focus alone has to show the badge, both on the one-line input with
    // maxlength 160 and on the text area known by its placeholder.
    for (const char* id : {"long", "note"}) {
        QVERIFY(Focus(id));
        QTRY_VERIFY2(badge().value("shown").toBool(), id);
    }
    QCOMPARE(answerer_.errors, QStringList());
}

}  // namespace velmora

int main(int argc, char** argv) {
    return velmora::RunWindowTest<velmora::WindowHostileFieldsTest>(argc, argv);
}

#include "window_hostilefields_test.moc"
