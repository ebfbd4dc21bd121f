// One message to many contacts in the main window with its real web view: "Написать…" on the
// "Контакты" page opens the compose box; "Начать" opens each recipient's operator page, served
// on 127.0.0.1 in the shapes operators' forms have (a +7 mask done in script, maxlength 10 and
// 11, a captcha, a form built late, a form in a frame of the page's origin and one of another
// origin, a hostile page), fills the number and the text as input and gives the focus to the
// captcha; the user's own submit asks "Отправлено?"; the journal holds exactly the sends made,
// and a queue left unfinished is offered again at the next start.

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <functional>
#include <memory>

#include "app/journal/journaldocument.h"
#include "app/queue/composebox.h"
#include "app/queue/mailing.h"
#include "app/queue/pagefiller.h"
#include "app/queue/queuebar.h"
#include "app/queue/sitesdocument.h"
#include "app/window/osnovn.h"
#include "grid/text.h"
#include "platform/system/webengineenv.h"
#include "platform/web/webview.h"
#include "testhttpserver.h"
#include "testsupport.h"

using velmora::TMainForm;

namespace {

constexpr int kLoadTimeoutMs = 30000;

QByteArray Cp1251(const QString& text) {
    return QByteArray::fromStdString(velmora::Utf16ToCp1251(text.toStdU16String()));
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A +7 (___) ___-__-__ mask done in script, as operators' pages do it: every input event is
// read as digits and written back in the mask's shape. A captcha image and its field, a
// textarea with the page's own counter, a submit button.
const char kMaskPage[] = R"(<!doctype html><html><head><meta charset="utf-8"><title>mask</title>
</head><body style="margin:0">
<form id="f" action="/sent" method="get">
<label>Телефон <input id="phone" name="phone" value="+7 (___) ___-__-__" size="20"></label><br>
<label>Сообщение <textarea id="msg" name="msg" rows="3" cols="40"></textarea></label>
<span id="left">160</span><br>
<img src="data:image/gif;base64,R0lGODlhAQABAAAAACw=" width="120" height="40" alt="captcha">
<input id="captcha" name="captcha" size="6"><br>
<button id="send" type="submit" style="width:120px;height:30px">Отправить</button>
</form>
<script>
const phone = document.getElementById('phone');
phone.addEventListener('input', () => {
  let d = phone.value.replace(/\D/g, '');
  if (d.startsWith('7')) d = d.slice(1);
  d = d.slice(0, 10).padEnd(10, '_');
  phone.value = `+7 (${d.slice(0,3)}) ${d.slice(3,6)}-${d.slice(6,8)}-${d.slice(8,10)}`;
});
const msg = document.getElementById('msg');
msg.addEventListener('input', () => {
  document.getElementById('left').textContent = String(160 - msg.value.length);
});
</script></body></html>)";

// maxlength 10 or 11, a field named like a number and one like a message.
QByteArray MaxLengthPage(int max) {
    return QStringLiteral(
               "<!doctype html><html><head><meta charset=\"utf-8\"><title>max%1</title></head>"
               "<body><form action=\"/sent\" method=\"get\">"
               "<input name=\"msisdn\" maxlength=\"%1\"><input name=\"sms_text\" size=\"40\">"
               "<input name=\"code\" placeholder=\"Код с картинки\">"
               "<input type=\"submit\" value=\"Отправить\"></form></body></html>")
        .arg(max)
        .toUtf8();
}

// The form appears a second after the load.
const char kLatePage[] = R"(<!doctype html><html><head><meta charset="utf-8"><title>late</title>
</head><body><div id="place"></div><script>
addEventListener('load', () => setTimeout(() => {
  document.getElementById('place').innerHTML = '<form action="/sent"><input type="tel" ' +
      'id="tel"><textarea id="text"></textarea><input id="cap"><button>Go</button></form>';
}, 1000));
</script></body></html>)";

// The form in a frame of the page's own origin.
const char kFramePage[] = R"(<!doctype html><html><head><meta charset="utf-8"><title>frame</title>
</head><body><iframe id="inner" src="/inner" width="500" height="300"></iframe></body></html>)";
const char kInnerPage[] = R"(<!doctype html><html><head><meta charset="utf-8"><title>inner</title>
</head><body><form action="/sent"><input type="tel" id="tel" maxlength="11">
<textarea id="text"></textarea><input id="cap"></form></body></html>)";

// A hostile page: a password field named "phone", a hidden telephone field, an off-screen one
// and a zero-sized one; the one real field. Its script submits the form itself and dispatches
// clicks and submit events.
const char kHostilePage[] = R"(<!doctype html><html><head><meta charset="utf-8">
<title>hostile</title></head><body style="margin:0">
<form id="f" action="/sent" method="get">
<input type="password" name="phone_password" id="pw">
<input type="hidden" name="phone" id="hidden" value="">
<input type="tel" id="off" style="position:absolute;left:-5000px;top:0">
<input type="tel" id="zero" style="width:0;height:0;border:0;padding:0">
<input type="tel" id="tel" name="tel">
<textarea id="text" name="text"></textarea>
<button id="send" type="submit">Отправить</button>
</form>
<script>
window.fake = () => {
  const f = document.getElementById('f');
  // Each of these would send the form; the page stops them, so that the page stays.
  const stop = (e) => e.preventDefault();
  f.addEventListener('submit', stop);
  f.dispatchEvent(new Event('submit', {bubbles: true, cancelable: true}));
  document.getElementById('send').dispatchEvent(new MouseEvent('click', {bubbles: true}));
  document.getElementById('send').click();
  document.getElementById('tel').dispatchEvent(
      new KeyboardEvent('keydown', {key: 'Enter', bubbles: true}));
  f.requestSubmit();
  f.removeEventListener('submit', stop);
};
</script></body></html>)";

// A page whose number field was renamed after the site was remembered.
const char kRenamedPage[] = R"(<!doctype html><html><head><meta charset="utf-8">
<title>renamed</title></head><body><form action="/sent">
<input type="tel" name="phone2" id="tel"><textarea name="msg" id="text"></textarea>
</form></body></html>)";
const char kOriginalPage[] = R"(<!doctype html><html><head><meta charset="utf-8">
<title>original</title></head><body><form action="/sent">
<input type="tel" name="phone" id="tel"><textarea name="msg" id="text"></textarea>
</form></body></html>)";

}  // namespace

class WindowQueueTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(server_.isListening() && other_.isListening());
        server_.setPage("/mask", kMaskPage);
        server_.setPage("/max10", MaxLengthPage(10));
        server_.setPage("/max11", MaxLengthPage(11));
        server_.setPage("/late", kLatePage);
        server_.setPage("/frame", kFramePage);
        server_.setPage("/inner", kInnerPage);
        server_.setPage("/hostile", kHostilePage);
        server_.setPage("/original", kOriginalPage);
        server_.setPage("/sent", velmora::Page("Отправлено", "<p>Сообщение отправлено</p>"));
        other_.setPage("/max11", MaxLengthPage(11));
        // The other origin's frame tells its server when anything is typed into it.
        other_.setPage("/inner", QByteArray(kInnerPage)
                                     .replace("</form>",
                                              "</form><script>addEventListener('input', () => "
                                              "fetch('/typed'));</script>"));
        server_.setPage("/cross", QStringLiteral("<!doctype html><title>cross</title><iframe "
                                                 "src=\"%1\" width=500 height=300></iframe>")
                                      .arg(other_.url("/inner").toString())
                                      .toUtf8());
        QVERIFY(profile_.isValid());
        velmora::WebView::SetProfileStoragePath(profile_.path());
    }

    void init() { answerer_.Clear(); }
    void cleanup() {
        for (QTimer* timer : findChildren<QTimer*>()) delete timer;
        form_.reset();
        program_.reset();
    }

    // The compose box from the contacts page: the selected contacts, the text with its count,
    // a template, the operator used last; Ctrl+Enter starts.
    void composeFromTheContactsPage() {
        OpenProgram({"/max11", "/max10"});
        WriteJournal(
            QStringLiteral("2027-01-01 10:00:00|Второй|127.0.0.1|Олег|+79031112233|"
                           "т|отправлено|\r\n"));
        OpenWindow();
        auto* pages = form_->findChild<QTabWidget*>("pg");
        pages->setCurrentIndex(2);
        auto* grid = form_->findChild<QAbstractItemView*>("ContactsGrid");
        QCOMPARE(grid->model()->rowCount(), 3);
        grid->selectionModel()->select(
            QItemSelection(grid->model()->index(0, 0), grid->model()->index(1, 2)),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        grid->setFocus();

        bool checked = false;
        WhenComposeOpens([&](velmora::ComposeBox* box) {
            auto* list = box->findChild<QListWidget*>("RecipientsList");
            QCOMPARE(list->count(), 2);
            QCOMPARE(list->item(0)->text(), QStringLiteral("Анна, +7 916 000-00-01"));
            QTRY_VERIFY(box->findChild<QPlainTextEdit*>("ComposeTextEd")->hasFocus());
            for (const QChar ch : QStringLiteral("Привет")) {
                QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown,
                                    QString(ch), {});
            }
            QCOMPARE(box->findChild<QLabel*>("ComposeCountLabel")->text(),
                     QStringLiteral("6 / 70 · 1 SMS"));
            auto* templates = box->findChild<QComboBox*>("TemplateChooser");
            QCOMPARE(templates->count(), 2);
            templates->setCurrentIndex(1);
            emit templates->activated(1);
            QCOMPARE(box->findChild<QPlainTextEdit*>("ComposeTextEd")->toPlainText(),
                     QStringLiteral("Привет Буду в семь"));
            // Олег was last sent through "Второй", but Анна never: the one used last at all.
            QCOMPARE(box->findChild<QComboBox*>("OperatorChooser")->currentText(),
                     QStringLiteral("Второй"));
            list->setCurrentRow(1);
            QTest::mouseClick(box->findChild<QPushButton*>("RemoveRecipientBtn"), Qt::LeftButton);
            QCOMPARE(list->count(), 1);
            checked = true;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        });
        QTest::keyClick(grid, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(checked);

        // The queue is in its file and the page of "Второй" opens with the bar over it.
        QCOMPARE(pages->currentIndex(), 0);
        QVERIFY(
            ReadFile(QueuePath()).contains(Cp1251(QStringLiteral("Текст|Привет Буду в семь|"))));
        QTRY_COMPARE_WITH_TIMEOUT(View()->url(), server_.url("/max10"), kLoadTimeoutMs);
        QCOMPARE(Bar()->Status(), QStringLiteral("Рассылка: 1 из 1 — Анна, +7 916 000-00-01"));
        QVERIFY(Bar()->isVisible());
        // maxlength 10: the ten digits.
        QTRY_COMPARE_WITH_TIMEOUT(Value("document.querySelector('[name=msisdn]').value"),
                                  QStringLiteral("9160000001"), kLoadTimeoutMs);
        QCOMPARE(Value("document.querySelector('[name=sms_text]').value"),
                 QStringLiteral("Привет Буду в семь"));
        // The code field is the user's: empty, with the focus.
        QCOMPARE(Value("document.activeElement.name"), QStringLiteral("code"));

        // "Дальше" records the send without a question; the queue ends.
        QTest::mouseClick(form_->findChild<QPushButton*>("QueueNextBtn"), Qt::LeftButton);
        QVERIFY(!Bar()->isVisible());
        const velmora::Journal& journal = form_->SentJournal().Records();
        QCOMPARE(journal.Count(), 2);
        QCOMPARE(journal.At(2).name, std::u16string(u"Анна"));
        QCOMPARE(journal.At(2).operatorCaption, std::u16string(u"Второй"));
        QCOMPARE(journal.At(2).site, std::u16string(u"127.0.0.1"));
        QCOMPARE(journal.At(2).outcome, velmora::JournalOutcome::kSent);
        QCOMPARE(ReadFile(QueuePath()), Cp1251(QStringLiteral("Вид|Значение|Адрес|Итог|\r\n")));
        QCOMPARE(answerer_.boxes.size(), 0);
    }

    // Each shape of form gets the number as its field wants it and the text, as input.
    void fieldsFilledAsTheirFormWants_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("numberField");
        QTest::addColumn<QString>("messageField");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("text");
        const QString twoLines = QStringLiteral("Буду в 7\nКупи хлеба");
        QTest::newRow("+7 mask in script") << "/mask"
                                           << "#phone"
                                           << "#msg"
                                           << "+7 (916) 000-00-01"
                                           << "captcha" << twoLines;
        QTest::newRow("maxlength 11") << "/max11"
                                      << "[name=msisdn]"
                                      << "[name=sms_text]"
                                      << "89160000001"
                                      << "code" << QStringLiteral("Буду в 7");
        QTest::newRow("form built a second late") << "/late"
                                                  << "#tel"
                                                  << "#text"
                                                  << "+79160000001"
                                                  << "cap" << twoLines;
    }
    void fieldsFilledAsTheirFormWants() {
        QFETCH(QString, path);
        QFETCH(QString, numberField);
        QFETCH(QString, messageField);
        QFETCH(QString, number);
        QFETCH(QString, focused);
        QFETCH(QString, text);
        OpenProgram({path});
        OpenWindow();
        StartQueue({{u"Анна", "+79160000001"}}, text.toStdU16String());
        QTRY_COMPARE_WITH_TIMEOUT(
            Value(QStringLiteral("(document.querySelector('%1') || {}).value").arg(numberField)),
            number, kLoadTimeoutMs);
        QCOMPARE(Value(QStringLiteral("document.querySelector('%1').value").arg(messageField)),
                 text);
        QCOMPARE(Value("document.activeElement.id || document.activeElement.name"), focused);
        // The page's own counter followed the typing.
        if (path == "/mask") {
            QCOMPARE(Value("document.getElementById('left').textContent"),
                     QString::number(160 - text.size()));
            // The README's picture of the bar over an operator-like page.
            QTest::qWait(300);
            QVERIFY(QDir().mkpath(QStringLiteral(VELMORA_SCREENSHOT_DIR)));
            QVERIFY(form_->grab().save(QStringLiteral(VELMORA_SCREENSHOT_DIR "/queuebar.png")));
        }
        QCOMPARE(Bar()->Note(), QString());
        // The fields are remembered for the site.
        QVERIFY(
            form_->Sites().Fields().Find(u"127.0.0.1", velmora::SiteField::kNumber).has_value());
    }

    void sameOriginFrameFilledOtherOriginNot() {
        OpenProgram({"/frame", "/cross"});
        OpenWindow();
        StartQueue({{u"Анна", "+79160000001"}}, u"Привет");
        const QString inner =
            QStringLiteral("document.getElementById('inner').contentDocument.getElementById");
        QTRY_COMPARE_WITH_TIMEOUT(Value(inner + "('tel').value"), QStringLiteral("89160000001"),
                                  kLoadTimeoutMs);
        QCOMPARE(Value(inner + "('text').value"), QStringLiteral("Привет"));
        QTest::mouseClick(form_->findChild<QPushButton*>("QueueStopBtn"), Qt::LeftButton);
        QVERIFY(!Bar()->isVisible());

        // The other origin's frame: nothing typed, and the bar says so after 10 s. (A program
        // of its own: the fields of the first frame are remembered for the host.)
        OpenProgram({"/cross"});
        OpenWindow();
        StartQueue({{u"Анна", "+79160000001"}}, u"Привет");
        QTRY_COMPARE_WITH_TIMEOUT(View()->url(), server_.url("/cross"), kLoadTimeoutMs);
        QTRY_VERIFY2_WITH_TIMEOUT(Bar()->Note().startsWith(QStringLiteral("Поля номера и текста")),
                                  qPrintable(Bar()->Note()), 20000);
        QCOMPARE(other_.requestCount("/inner"), 1);
        QCOMPARE(other_.requestCount("/typed"), 0);
        QCOMPARE(form_->SentJournal().Records().Count(), 0);
    }

    // A page's own submits and events record nothing; the number goes to no secret, hidden,
    // zero-sized or off-screen field; the user's own click asks "Отправлено?", and Enter records.
    void onlyTheUsersOwnSubmitCounts() {
        OpenProgram({"/hostile"});
        OpenWindow();
        StartQueue({{u"Анна", "+79160000001"}, {u"Борис", "+79160000002"}}, u"Привет");
        QTRY_COMPARE_WITH_TIMEOUT(Value("document.getElementById('tel').value"),
                                  QStringLiteral("+79160000001"), kLoadTimeoutMs);
        for (const char* id : {"pw", "hidden", "off", "zero"}) {
            QCOMPARE(Value(QStringLiteral("document.getElementById('%1').value").arg(id)),
                     QString());
        }
        Value("fake(), 'done'");
        QTest::qWait(1200);
        QVERIFY(!Bar()->Asking());
        QCOMPARE(form_->SentJournal().Records().Count(), 0);

        // The user clicks "Отправлено": the question, then Enter.
        const QRect send = Rect("send");
        QWidget* surface = View()->focusProxy();
        QTest::mouseClick(surface, Qt::LeftButton, {}, send.center());
        QTRY_VERIFY2_WITH_TIMEOUT(
            Bar()->Asking(),
            qPrintable(View()->url().toString() + QStringLiteral(" ") + QString::number(send.x()) +
                       u',' + QString::number(send.y())),
            10000);
        QTest::keyClick(View()->focusProxy(), Qt::Key_Return);
        QTRY_COMPARE(form_->SentJournal().Records().Count(), 1);
        QCOMPARE(form_->SentJournal().Records().At(1).name, std::u16string(u"Анна"));
        QCOMPARE(Bar()->Status(), QStringLiteral("Рассылка: 2 из 2 — Борис, +7 916 000-00-02"));
        QTRY_COMPARE_WITH_TIMEOUT(Value("document.getElementById('tel').value"),
                                  QStringLiteral("+79160000002"), kLoadTimeoutMs);
        // Esc leaves the recipient open to try again.
        QTest::mouseClick(View()->focusProxy(), Qt::LeftButton, {}, Rect("send").center());
        QTRY_VERIFY_WITH_TIMEOUT(Bar()->Asking(), 10000);
        QTest::keyClick(View()->focusProxy(), Qt::Key_Escape);
        QVERIFY(!Bar()->Asking());
        QCOMPARE(form_->SentJournal().Records().Count(), 1);
        QTest::mouseClick(form_->findChild<QPushButton*>("QueueSkipBtn"), Qt::LeftButton);
        QCOMPARE(form_->SentJournal().Records().Count(), 2);
        QCOMPARE(form_->SentJournal().Records().At(2).outcome, velmora::JournalOutcome::kSkipped);
        QVERIFY(!Bar()->isVisible());
    }

    // Without a queue: the user's own submit of a form with a number and a text is a send, the
    // page's own submit is not.
    void aMessageSentByHandIsRecorded() {
        OpenProgram({"/hostile"});
        OpenWindow();
        const auto open = [this] {
            QSignalSpy loaded(View(), &QWebEngineView::loadFinished);
            QTest::mouseClick(form_->findChild<QPushButton*>("b1"), Qt::LeftButton);
            QVERIFY(loaded.wait(kLoadTimeoutMs));
            QTRY_COMPARE(View()->url(), server_.url("/hostile"));
            Value(
                "document.getElementById('tel').value = '8 916 000-00-01';"
                "document.getElementById('text').value = 'Вручную'");
        };
        open();
        QSignalSpy sent(View(), &QWebEngineView::loadFinished);
        Value("document.getElementById('f').requestSubmit(), 1");
        QVERIFY(sent.wait(kLoadTimeoutMs));
        QTRY_VERIFY(View()->url().path() == QStringLiteral("/sent"));
        QTest::qWait(500);
        QCOMPARE(form_->SentJournal().Records().Count(), 0);

        open();
        QTest::mouseClick(View()->focusProxy(), Qt::LeftButton, {}, Rect("send").center());
        QTRY_COMPARE_WITH_TIMEOUT(form_->SentJournal().Records().Count(), 1, 10000);
        const velmora::JournalEntry entry = form_->SentJournal().Records().At(1);
        QCOMPARE(entry.name, std::u16string(u"Анна"));
        QCOMPARE(entry.number, std::string("+79160000001"));
        QCOMPARE(entry.text, std::u16string(u"Вручную"));
        QCOMPARE(entry.operatorCaption, std::u16string(u"Первый"));
    }

    // What the user typed into a site's fields is offered when the user returns to it and typed
    // back with "Вернуть"; what the page typed itself is not; "Очистить" forgets.
    void draftsComeBack() {
        // Two sites: the draft of one is never typed into the other.
        OpenProgram({"/original", "other:/max11"});
        OpenWindow();
        const auto press = [this](const char* button, const char* path) {
            const QUrl url = button == QByteArray("b2") ? other_.url(QString::fromLatin1(path))
                                                        : server_.url(QString::fromLatin1(path));
            QSignalSpy loaded(View(), &QWebEngineView::loadFinished);
            QTest::mouseClick(form_->findChild<QPushButton*>(button), Qt::LeftButton);
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return View()->url() == url && !loaded.isEmpty() &&
                           loaded.back().value(0).toBool();
                },
                kLoadTimeoutMs));
        };
        const auto typeInto = [this](const char* id, const QString& keys) {
            View()->setFocus();
            QVERIFY(QTest::qWaitFor([&] { return View()->focusProxy()->hasFocus(); }, 5000));
            QVERIFY(Value(QStringLiteral("document.getElementById('%1').focus(), "
                                         "document.activeElement.id")
                              .arg(QString::fromLatin1(id))) == QString::fromLatin1(id));
            QTest::keyClicks(View()->focusProxy(), keys);
            QTRY_COMPARE(Value(QStringLiteral("document.getElementById('%1').value")
                                   .arg(QString::fromLatin1(id))),
                         keys);
        };
        auto* bar = form_->findChild<QFrame*>("DraftBar");
        press("b1", "/original");
        typeInto("tel", "89160000001");
        typeInto("text", "Hello there");
        press("b2", "/max11");
        QTest::qWait(1000);
        QVERIFY(!bar->isVisible());
        QCOMPARE(Value("document.querySelector('[name=sms_text]').value"), QString());
        press("b1", "/original");
        QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 10000);
        auto* label = form_->findChild<QLabel*>("DraftLabel");
        QCOMPARE(label->text(), QStringLiteral("Здесь набрано и не отправлено: «Hello there»"));
        // Nothing typed before the user asks.
        QCOMPARE(Value("document.getElementById('text').value"), QString());
        QTest::mouseClick(form_->findChild<QPushButton*>("DraftRestoreBtn"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(Value("document.getElementById('text').value"),
                                  QStringLiteral("Hello there"), 10000);
        QCOMPARE(Value("document.getElementById('tel').value"), QStringLiteral("89160000001"));
        QTRY_COMPARE(label->text(), QStringLiteral("Восстановлено набранное"));
        QVERIFY(!form_->findChild<QPushButton*>("DraftRestoreBtn")->isVisible());
        QTest::mouseClick(form_->findChild<QPushButton*>("DraftClearBtn"), Qt::LeftButton);
        QVERIFY(!bar->isVisible());
        press("b2", "/max11");
        press("b1", "/original");
        QTest::qWait(1000);
        QVERIFY(!bar->isVisible());

        // The page's own insertion is no draft.
        Value(
            "const t = document.getElementById('text'); t.focus();"
            "document.execCommand('insertText', false, 'planted'), t.value");
        press("b2", "/max11");
        press("b1", "/original");
        QTest::qWait(1000);
        QCOMPARE(Value("document.getElementById('text').value"), QString());
        QVERIFY(!bar->isVisible());
    }

    void aRenamedFieldIsReportedAndNothingTyped() {
        OpenProgram({"/original"});
        OpenWindow();
        StartQueue({{u"Анна", "+79160000001"}}, u"Привет");
        QTRY_COMPARE_WITH_TIMEOUT(Value("document.getElementById('tel').value"),
                                  QStringLiteral("+79160000001"), kLoadTimeoutMs);
        QTest::mouseClick(form_->findChild<QPushButton*>("QueueStopBtn"), Qt::LeftButton);

        server_.setPage("/original", kRenamedPage);
        StartQueue({{u"Анна", "+79160000001"}}, u"Привет");
        QTRY_COMPARE_WITH_TIMEOUT(
            Bar()->Note(), QStringLiteral("Поле номера на странице не найдено"), kLoadTimeoutMs);
        QCOMPARE(Value("document.getElementById('tel').value"), QString());
        QCOMPARE(Value("document.getElementById('text').value"), QString());
        server_.setPage("/original", kOriginalPage);
    }

    // A queue left by the window's end is offered at the next start and goes on with the first
    // recipient not done.
    void anUnfinishedQueueIsOfferedAgain() {
        OpenProgram({"/max11", "/max10"});
        OpenWindow();
        StartQueue(
            {{u"Анна", "+79160000001"}, {u"Борис", "+79160000002"}, {u"Вера", "+79160000003"}},
            u"Привет");
        QTRY_COMPARE_WITH_TIMEOUT(View()->url(), server_.url("/max11"), kLoadTimeoutMs);
        QTest::mouseClick(form_->findChild<QPushButton*>("QueueNextBtn"), Qt::LeftButton);
        form_.reset();

        answerer_.answers << QMessageBox::Yes;
        OpenWindow();
        QTRY_COMPARE(answerer_.boxes.size(), 1);
        QCOMPARE(answerer_.boxes[0].text, QStringLiteral("Продолжить рассылку: осталось 2 из 3?"));
        QTRY_COMPARE(Bar()->Status(), QStringLiteral("Рассылка: 2 из 3 — Борис, +7 916 000-00-02"));
        QTRY_COMPARE_WITH_TIMEOUT(Value("document.querySelector('[name=msisdn]').value"),
                                  QStringLiteral("89160000002"), kLoadTimeoutMs);
        QCOMPARE(form_->SentJournal().Records().Count(), 1);
    }

private:
    // A program folder: operators "Первый", "Второй", ... at the paths, three contacts, one
    // template.
    void OpenProgram(const QStringList& paths) {
        form_.reset();
        program_ = std::make_unique<QTemporaryDir>();
        QString table = QStringLiteral("Кнопка|Адрес|\r\n");
        const QStringList names = {"Первый", "Второй", "Третий"};
        for (int i = 0; i < paths.size(); ++i) {
            // "other:/x": /x of the other origin's server.
            const QUrl url = paths[i].startsWith(QStringLiteral("other:"))
                                 ? other_.url(paths[i].mid(6))
                                 : server_.url(paths[i]);
            table += names[i] + u'|' + url.toString() + QStringLiteral("|\r\n");
        }
        QVERIFY(velmora::WriteCp1251File(Path("dat.fdf"), table));
        QVERIFY(velmora::WriteCp1251File(
            Path("contacts.fdf"),
            QStringLiteral("Имя|Номер|Заметка|\r\nАнна|+79160000001||\r\n"
                           "Борис|+79160000002||\r\nВера|+79160000003||\r\n")));
        QVERIFY(velmora::WriteCp1251File(Path("texts.fdf"),
                                         QStringLiteral("Вид|Текст|\r\nШаблон|Буду в семь|\r\n")));
    }
    void WriteJournal(const QString& records) {
        QVERIFY(velmora::WriteCp1251File(
            Path("journal.fdf"),
            QStringLiteral("Дата|Оператор|Сайт|Имя|Номер|Текст|Итог|\r\n") + records));
    }
    QString Path(const char* name) const { return program_->filePath(QString::fromLatin1(name)); }
    QString QueuePath() const { return Path("queue.fdf"); }

    void OpenWindow() {
        form_.reset();
        form_ = std::make_unique<TMainForm>(std::filesystem::path(program_->path().toStdString()));
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    }

    QWebEngineView* View() const {
        return form_->findChild<velmora::WebView*>(QStringLiteral("wb"))->view();
    }
    velmora::QueueBar* Bar() const { return form_->findChild<velmora::QueueBar*>("QueueBar"); }

    // Starts a queue through operator button `button` (0-based) as the compose box would.
    void StartQueue(const std::vector<velmora::Recipient>& recipients, const std::u16string& text,
                    int button = 0) {
        WhenComposeOpens([&](velmora::ComposeBox* box) {
            box->findChild<QPlainTextEdit*>("ComposeTextEd")
                ->setPlainText(QString::fromStdU16String(text));
            box->findChild<QComboBox*>("OperatorChooser")->setCurrentIndex(button);
            box->accept();
        });
        form_->Mail().Compose(recipients, std::u16string());
        QTRY_VERIFY_WITH_TIMEOUT(Bar()->isVisible(), 5000);
    }

    // Runs check inside the compose box once it is open.
    void WhenComposeOpens(std::function<void(velmora::ComposeBox*)> check) {
        auto* timer = new QTimer(this);
        timer->setInterval(20);
        connect(timer, &QTimer::timeout, this, [timer, check] {
            auto* box = qobject_cast<velmora::ComposeBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) return;
            timer->stop();
            timer->deleteLater();
            check(box);
            if (box->isVisible()) box->reject();
        });
        timer->start();
    }

    // The result of code in the page's own world, as text.
    QString Value(const QString& code) {
        QVariant result;
        bool done = false;
        View()->page()->runJavaScript(code, QWebEngineScript::MainWorld, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, kLoadTimeoutMs)) return QStringLiteral("<none>");
        return result.toString();
    }

    QRect Rect(const char* id) {
        const QStringList parts =
            Value(QStringLiteral("(() => { const r = document.getElementById('%1')"
                                 ".getBoundingClientRect(); return [r.left, r.top, r.width, "
                                 "r.height].map(Math.round).join(','); })()")
                      .arg(QString::fromLatin1(id)))
                .split(u',');
        if (parts.size() != 4) return {};
        return QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
    }

    velmora::TestHttpServer server_;
    velmora::TestHttpServer other_;
    QTemporaryDir profile_;
    std::unique_ptr<QTemporaryDir> program_;
    std::unique_ptr<TMainForm> form_;
    velmora::BoxAnswerer answerer_;
};

int main(int argc, char** argv) {
    velmora::PrepareWebEngineEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QStandardPaths::setTestModeEnabled(true);
    WindowQueueTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_queue_test.moc"
