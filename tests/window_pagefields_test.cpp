// The contacts and the message texts inside the operators' pages, in the main window with its
// real web view on pages served on 127.0.0.1 and the program's page scripts: a number goes
// into a field in the field's shape (maxlength, a mask in its value, its placeholder, a page's
// own input-mask script), a refusal is shown in the picker and nothing is typed, the context
// menu offers the contacts picked last and the texts, what the user typed into a page's
// message field is kept when the page goes (never from a password, telephone or code field),
// "Очистить" empties the list and rewrites texts.fdf, and one road end to end (its picture:
// <build>/screenshots/picker.png).

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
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

#include "app/window/osnovn.h"
#include "grid/text.h"
#include "pagefieldsfixture.h"
#include "platform/system/terminationsignals.h"
#include "platform/web/engineview.h"
#include "platform/web/fields/fieldinsertaction.h"
#include "platform/web/fields/fieldpicker.h"
#include "platform/web/fields/typedtextwatcher.h"
#include "platform/web/webview.h"
#include "testhttpserver.h"
#include "testsupport.h"
#include "windowtest.h"

namespace velmora {
namespace {

// Every kind of phone field an operator's page has, a page's own input mask among them
// ("+7 (___) ___-__-__" while it has the focus, reformatted on every input, emptied when the
// focus leaves it untouched), and a message field. Each field records the input events it
// sees as [inputType, isTrusted].
const char kFieldsPage[] = R"(<!doctype html><html><head><meta charset="utf-8">
<title>Поля</title></head><body style="margin: 10px">
<input id="plain" type="tel" size="20"><br>
<input id="ml10" type="tel" maxlength="10"><br>
<input id="ml11" type="tel" maxlength="11"><br>
<input id="eight" type="tel" value="8"><br>
<input id="ph" type="tel" placeholder="+7 (999) 123-45-67"><br>
<input id="mask" type="tel"><br>
<input id="short" type="tel" maxlength="8"><br>
<textarea id="msg" maxlength="20"></textarea>
<script>
window.log = {};
for (const el of document.querySelectorAll('input, textarea')) {
  log[el.id] = [];
  el.addEventListener('input', (e) => log[el.id].push([e.inputType || '', e.isTrusted]));
}
const mask = document.getElementById('mask');
const format = (d) => {
  d = d.padEnd(10, '_');
  return `+7 (${d.slice(0, 3)}) ${d.slice(3, 6)}-${d.slice(6, 8)}-${d.slice(8, 10)}`;
};
mask.addEventListener('focus', () => { if (!mask.value) mask.value = format(''); });
mask.addEventListener('blur', () => { if (!/\d/.test(mask.value.slice(2))) mask.value = ''; });
mask.addEventListener('input', () => {
  let d = mask.value.replace(/\D/g, '');
  if (d.startsWith('7')) d = d.slice(1);
  mask.value = format(d.slice(0, 10));
});
</script></body></html>)";

// An operator's form: a message, a password, a recipient, a one-time code.
const char kFormPage[] = R"(<!doctype html><html><head><meta charset="utf-8">
<title>%1</title></head><body style="margin: 10px">
<label for="text">Текст сообщения</label><br>
<textarea id="text" name="text" rows="3" cols="40"></textarea><br>
<input id="pass" type="password" name="message"><br>
<input id="phone" type="tel" name="phone"><br>
<input id="code" type="text" name="sms_code"><br>
<a id="next" href="/two">Дальше</a>
</body></html>)";

mode_t ModeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

}  // namespace

class WindowPageFieldsTest : public PageFieldsFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void numberTakesTheFieldsShape_data();
    void numberTakesTheFieldsShape();
    void contextMenuOffersContactsPickedLastAndTexts();
    void keptFromMessageFieldsOnly_data();
    void keptFromMessageFieldsOnly();
    void keptWhenThePageGoes_data();
    void keptWhenThePageGoes();
    void clearEmptiesTheListAndTheFile();
    void contactAndMessageFromPageToPage();

private:
    bool Load(const QString& path);
    // Types text into the page's focused field and waits until the page holds it and, for a
    // field whose typing the page script reports, until the program has heard all of it.
    bool TypeIntoPage(const QString& id, const QString& text, bool reported);
    // Opens the picker of the action with its keys, as the user presses them.
    FieldPicker* OpenPicker(const QString& caption, Qt::Key key);
    QMenu* FieldMenu(const QString& id);
};

void WindowPageFieldsTest::initTestCase() {
    QVERIFY(server_.isListening());
    QVERIFY(program_.isValid() && profile_.isValid());
    WebView::SetProfileStoragePath(profile_.path());
    server_.setPage(QStringLiteral("/fields"), kFieldsPage);
    server_.setPage(QStringLiteral("/one"), QString::fromUtf8(kFormPage).arg("Один").toUtf8());
    server_.setPage(QStringLiteral("/two"), QString::fromUtf8(kFormPage).arg("Два").toUtf8());
    QVERIFY(CopyFolder(QStringLiteral(VELMORA_HTML_DIR), program_.filePath("html")));
    QVERIFY(
        WriteCp1251File(program_.filePath("dat.fdf"),
                        QStringLiteral("Кнопка|Адрес|\r\nОдин|%1|\r\nДва|%2|\r\n")
                            .arg(server_.url("/one").toString(), server_.url("/two").toString())));
}

void WindowPageFieldsTest::cleanupTestCase() { form_.reset(); }

void WindowPageFieldsTest::init() {
    form_.reset();
    answerer_.Clear();
    // Every test starts from the same contacts and no texts; "Мама" was picked last.
    QVERIFY(WriteCp1251File(program_.filePath("contacts.fdf"),
                            QStringLiteral("Имя|Номер|Заметка|\r\n"
                                           "Иван Петров|+79161234567|мобильный|\r\n"
                                           "Мама|+79031112233||1\r\n"
                                           "Джон|+442079460958|Лондон|\r\n"
                                           "Олесь|+380501234567||\r\n"
                                           "Боб|+12125550100|Нью-Йорк|\r\n")));
    QFile::remove(program_.filePath("texts.fdf"));
    OpenWindow();
}

bool WindowPageFieldsTest::Load(const QString& path) {
    QSignalSpy loaded(View(), &QWebEngineView::loadFinished);
    View()->load(server_.url(path));
    if (!loaded.wait(kTimeoutMs) || !loaded.first().value(0).toBool()) return false;
    View()->setFocus();
    return QTest::qWaitFor([&] { return View()->focusProxy()->hasFocus(); }, 5000);
}

bool WindowPageFieldsTest::TypeIntoPage(const QString& id, const QString& text, bool reported) {
    auto* watcher = View()->findChild<TypedTextWatcher*>();
    if (watcher == nullptr) return false;
    QSignalSpy typed(watcher, &TypedTextWatcher::fieldTyped);
    TypeInto(View()->focusProxy(), text);
    if (!QTest::qWaitFor([&] { return Value(id) == text; }, kTimeoutMs)) return false;
    if (!reported) return true;
    return QTest::qWaitFor(
        [&] { return !typed.isEmpty() && typed.last().value(2).toString() == text; }, kTimeoutMs);
}

FieldPicker* WindowPageFieldsTest::OpenPicker(const QString& caption, Qt::Key key) {
    FieldInsertAction* action = Action(caption);
    if (action == nullptr) return nullptr;
    QTest::keyClick(View()->focusProxy(), key, Qt::ControlModifier | Qt::ShiftModifier);
    FieldPicker* picker = action->Picker();
    if (!QTest::qWaitFor([&] { return picker->isVisible() && picker->Edit()->hasFocus(); },
                         kTimeoutMs)) {
        return nullptr;
    }
    return picker;
}

QMenu* WindowPageFieldsTest::FieldMenu(const QString& id) {
    // A right click on the field brings up the view's menu, as for a user.
    const QJsonObject r =
        QJsonDocument::fromJson(
            Run(QStringLiteral(
                    "JSON.stringify(document.getElementById(%1).getBoundingClientRect())")
                    .arg(Js(id)))
                .toString()
                .toUtf8())
            .object();
    const QPoint at(qRound(r.value("left").toDouble()) + 5, qRound(r.value("top").toDouble()) + 5);
    QTest::mouseClick(View()->focusProxy(), Qt::RightButton, {}, at);
    if (!QTest::qWaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
                         kTimeoutMs)) {
        return nullptr;
    }
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// --- A number in the field's shape -----------------------------------------------------------

void WindowPageFieldsTest::numberTakesTheFieldsShape_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");   // into the picker
    QTest::addColumn<QString>("value");   // the field's value afterwards
    QTest::addColumn<QString>("notice");  // the picker's, when nothing went in
    const QString foreign = QStringLiteral(
        "Поле ждёт номер с кодом +7 (десять цифр после него), а у контакта номер "
        "+44 20 7946 0958: в этом поле он стал бы другим номером.");
    QTest::newRow("plain field: E.164") << "plain"
                                        << "916"
                                        << "+79161234567" << QString();
    QTest::newRow("maxlength 10: ten digits") << "ml10"
                                              << "916"
                                              << "9161234567" << QString();
    QTest::newRow("maxlength 11: 8 and ten digits") << "ml11"
                                                    << "916"
                                                    << "89161234567" << QString();
    QTest::newRow("maxlength 11, foreign: digits without +") << "ml11"
                                                             << "212"
                                                             << "12125550100" << QString();
    QTest::newRow("8 in the value stays before the digits") << "eight"
                                                            << "916"
                                                            << "89161234567" << QString();
    QTest::newRow("placeholder +7: ten digits") << "ph"
                                                << "916"
                                                << "9161234567" << QString();
    QTest::newRow("the page's own mask formats the number") << "mask"
                                                            << "916"
                                                            << "+7 (916) 123-45-67" << QString();
    QTest::newRow("maxlength 10, foreign: refused")
        << "ml10" << QStringLiteral("Джон") << "" << foreign;
    QTest::newRow("too short for any number: refused")
        << "short"
        << "916"
        << ""
        << QStringLiteral("Номер +7 916 123-45-67 не помещается в поле: в нём не больше 8 знаков.");
}

void WindowPageFieldsTest::numberTakesTheFieldsShape() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, value);
    QFETCH(QString, notice);
    QVERIFY(Load("/fields"));
    QVERIFY(Focus(field));
    const QString before = Value(field);
    FieldInsertAction* action = Action(QStringLiteral("Вставить номер"));
    QVERIFY(action != nullptr);
    QSignalSpy finished(action, &FieldInsertAction::finished);
    FieldPicker* picker = OpenPicker(QStringLiteral("Вставить номер"), Qt::Key_K);
    QVERIFY(picker != nullptr);
    TypeInto(picker->Edit(), typed);
    QTRY_VERIFY(picker->List()->count() >= 1);
    finished.clear();
    // Enter without a choice takes the first entry.
    QTest::keyClick(picker->Edit(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), kTimeoutMs);
    if (notice.isEmpty()) {
        QCOMPARE(finished.last().value(0).toString(), QStringLiteral("changed"));
        QTRY_COMPARE(Value(field), value);
        QVERIFY(picker->isHidden());
        // It came as typed input, which the page's handlers saw.
        const QJsonArray log =
            QJsonDocument::fromJson(
                Run(QStringLiteral("JSON.stringify(log[%1])").arg(Js(field))).toString().toUtf8())
                .array();
        QVERIFY(!log.isEmpty());
        QCOMPARE(log.first().toArray(), (QJsonArray{"insertText", true}));
        // The view has the focus again, on the same field.
        QTRY_VERIFY(View()->focusProxy()->hasFocus());
        QCOMPARE(Run(QStringLiteral("document.activeElement.id")).toString(), field);
    } else {
        QCOMPARE(finished.last().value(0).toString(), QStringLiteral("refused"));
        QTRY_VERIFY(picker->isVisible());
        QCOMPARE(picker->Notice(), notice);
        QCOMPARE(Value(field), before);
        QCOMPARE(Run(QStringLiteral("log[%1].length").arg(Js(field))).toInt(), 0);
        // Esc closes the picker and gives the focus back to the page.
        QTest::keyClick(picker->Edit(), Qt::Key_Escape);
        QVERIFY(picker->isHidden());
        QTRY_VERIFY(View()->focusProxy()->hasFocus());
    }
    QCOMPARE(answerer_.errors, QStringList());
}

// --- The context menu ------------------------------------------------------------------------

void WindowPageFieldsTest::contextMenuOffersContactsPickedLastAndTexts() {
    QVERIFY(Load("/fields"));
    QVERIFY(Focus("plain"));
    QMenu* menu = FieldMenu("plain");
    QVERIFY(menu != nullptr);
    QStringList captions;
    for (QAction* a : menu->actions()) {
        if (!a->isSeparator()) captions << a->text();
    }
    // Beside the transliteration, before the engine's own entries.
    QCOMPARE(captions.mid(0, 3),
             (QStringList{QStringLiteral("Транслитерировать"), QStringLiteral("Вставить номер"),
                          QStringLiteral("Вставить текст")}));
    FieldInsertAction* numbers = Action(QStringLiteral("Вставить номер"));
    menu->close();

    // The one picked last, then the entry for all of them.
    numbers->RefreshMenu();
    const auto entries = [&] {
        QStringList list;
        for (QAction* a : numbers->menu()->actions()) {
            if (!a->isSeparator()) list << a->text();
        }
        return list;
    };
    QCOMPARE(entries(), (QStringList{QStringLiteral("Мама  +7 903 111-22-33"),
                                     QStringLiteral("Все контакты…")}));

    // "Все контакты…" opens the picker; picking Иван puts him on top of the menu.
    QSignalSpy finished(numbers, &FieldInsertAction::finished);
    numbers->menu()->actions().last()->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(numbers->Picker()->isVisible(), kTimeoutMs);
    QCOMPARE(numbers->Picker()->List()->count(), 5);
    TypeInto(numbers->Picker()->Edit(), QStringLiteral("иван"));
    QTRY_COMPARE(numbers->Picker()->List()->count(), 1);
    QTest::keyClick(numbers->Picker()->Edit(), Qt::Key_Down);
    QTest::keyClick(numbers->Picker()->Edit(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(Value("plain"), QStringLiteral("+79161234567"), kTimeoutMs);
    // The insertion is over once the field has been read back, a moment after it changed.
    QTRY_VERIFY_WITH_TIMEOUT(
        !finished.isEmpty() && finished.last().value(0).toString() == u"changed", kTimeoutMs);
    numbers->RefreshMenu();
    QCOMPARE(entries(), (QStringList{QStringLiteral("Иван Петров  +7 916 123-45-67  мобильный"),
                                     QStringLiteral("Мама  +7 903 111-22-33"),
                                     QStringLiteral("Все контакты…")}));

    // A menu entry goes in at once, in place of what the field held.
    finished.clear();
    numbers->menu()->actions().at(1)->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(Value("plain"), QStringLiteral("+79031112233"), kTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), kTimeoutMs);
    QCOMPARE(finished.last().value(0).toString(), QStringLiteral("changed"));

    // Texts: the templates, then the recent ones, each by its first 40 characters; a text goes
    // in at the caret.
    auto* page = form_->findChild<QWidget*>(QStringLiteral("ContactsPage"));
    auto* templateEd = page->findChild<QPlainTextEdit*>(QStringLiteral("TemplateEd"));
    templateEd->setPlainText(QStringLiteral("Перезвоню позже, сейчас за рулём и не могу говорить"));
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("TemplateAddBtn")),
                      Qt::LeftButton);
    FieldInsertAction* texts = Action(QStringLiteral("Вставить текст"));
    texts->RefreshMenu();
    QCOMPARE(texts->menu()->actions().size(), 1);
    QCOMPARE(texts->menu()->actions().first()->text(),
             QStringLiteral("Перезвоню позже, сейчас за рулём и не мо…"));
    QVERIFY(Focus("msg"));
    Run(QStringLiteral("document.getElementById('msg').value = 'Да. '"));
    // Longer than the message field's 20 characters: the picker says so, nothing goes in.
    texts->menu()->actions().first()->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(texts->Picker()->isVisible(), kTimeoutMs);
    QCOMPARE(texts->Picker()->Notice(),
             QStringLiteral("Текст не помещается в поле: в нём не больше 20 знаков."));
    QCOMPARE(Value("msg"), QStringLiteral("Да. "));
    QCOMPARE(answerer_.errors, QStringList());
}

// --- Recent texts ------------------------------------------------------------------------------

void WindowPageFieldsTest::keptFromMessageFieldsOnly_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("reported");  // the page script tells the program what is typed
    QTest::addColumn<bool>("kept");
    QTest::newRow("textarea") << "text" << true << true;
    QTest::newRow("password named message") << "pass" << false << false;
    QTest::newRow("telephone") << "phone" << false << false;
    QTest::newRow("one-time code") << "code" << true << false;
}

void WindowPageFieldsTest::keptFromMessageFieldsOnly() {
    QFETCH(QString, field);
    QFETCH(bool, reported);
    QFETCH(bool, kept);
    QVERIFY(LoadByButton("b1", "/one"));
    QVERIFY(Focus(field));
    QSignalSpy heard(View()->findChild<TypedTextWatcher*>(), &TypedTextWatcher::fieldTyped);
    const QString text = QStringLiteral("Буду в 7");
    QVERIFY(TypeIntoPage(field, text, reported));
    // A page's own script changing a field is no typing.
    Run(
        QStringLiteral("(() => { const t = document.getElementById('text');"
                       " t.value = 'от страницы';"
                       " t.dispatchEvent(new Event('input', {bubbles: true})); })()"));
    QVERIFY(LoadByButton("b2", "/two"));
    // A password's or a telephone number's value never reached the program.
    if (!reported) QCOMPARE(heard.size(), 0);
    const std::vector<std::u16string> expected =
        kept ? std::vector<std::u16string>{text.toStdU16String()} : std::vector<std::u16string>{};
    QCOMPARE(form_->Texts().Texts().Recent(), expected);
    auto* recent = form_->findChild<QListWidget*>(QStringLiteral("RecentList"));
    QCOMPARE(recent->count(), kept ? 1 : 0);

    form_->close();
    QFile file(program_.filePath("texts.fdf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().contains(
                 QByteArray::fromStdString(Utf16ToCp1251(u"Недавний|Буду в 7|\r\n"))),
             kept);
    QCOMPARE(ModeOf(program_.filePath("texts.fdf")), mode_t{0600});
    QCOMPARE(ModeOf(program_.filePath("contacts.fdf")), mode_t{0600});
}

void WindowPageFieldsTest::keptWhenThePageGoes_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("another operator's button") << "button";
    QTest::newRow("the page's own link") << "link";
    QTest::newRow("the window's close") << "close";
    QTest::newRow("a terminating signal") << "signal";
    QTest::newRow("the session's end, the window left open") << "logout";
}

void WindowPageFieldsTest::keptWhenThePageGoes() {
    QFETCH(QString, how);
    QVERIFY(LoadByButton("b1", "/one"));
    QVERIFY(Focus("text"));
    const QString text = QStringLiteral("Перезвони мне");
    QVERIFY(TypeIntoPage("text", text, true));
    if (how == "button") {
        QVERIFY(LoadByButton("b2", "/two"));
    } else if (how == "link") {
        QSignalSpy loaded(View(), &QWebEngineView::loadFinished);
        Run(QStringLiteral("document.getElementById('next').click()"));
        QTRY_VERIFY_WITH_TIMEOUT(View()->url() == server_.url("/two") && !loaded.isEmpty(),
                                 kTimeoutMs);
    } else if (how == "close") {
        QVERIFY(form_->close());
    } else if (how == "signal") {
        CloseOnTerminationSignals(form_.get());
        QCOMPARE(::kill(::getpid(), SIGTERM), 0);
        QTRY_VERIFY(!form_->isVisible());
    } else {
        windowtest::EmitCommitDataRequest();
        QVERIFY(form_->isVisible());
    }
    QCOMPARE(form_->Texts().Texts().Recent(), std::vector<std::u16string>{text.toStdU16String()});
    if (how == "button" || how == "link") QVERIFY(form_->close());
    QFile file(program_.filePath("texts.fdf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains(
        QByteArray::fromStdString(Utf16ToCp1251(u"Недавний|Перезвони мне|\r\n"))));
    QCOMPARE(answerer_.errors, QStringList());
}

void WindowPageFieldsTest::clearEmptiesTheListAndTheFile() {
    QVERIFY(LoadByButton("b1", "/one"));
    QVERIFY(Focus("text"));
    QVERIFY(TypeIntoPage("text", QStringLiteral("Первое"), true));
    QVERIFY(LoadByButton("b2", "/two"));
    QVERIFY(Focus("text"));
    QVERIFY(TypeIntoPage("text", QStringLiteral("Второе"), true));
    QVERIFY(LoadByButton("b1", "/one"));
    QCOMPARE(form_->Texts().Texts().Recent(), (std::vector<std::u16string>{u"Второе", u"Первое"}));
    form_->close();  // texts.fdf now holds both
    OpenWindow();
    QCOMPARE(form_->Texts().Texts().Recent().size(), size_t{2});

    auto* pg = form_->findChild<QTabWidget*>(QStringLiteral("pg"));
    pg->setCurrentIndex(2);
    auto* recent = form_->findChild<QListWidget*>(QStringLiteral("RecentList"));
    QCOMPARE(recent->count(), 2);
    QCOMPARE(recent->item(0)->text(), QStringLiteral("Второе"));
    // The switch off: nothing more is kept.
    QTest::mouseClick(form_->findChild<QCheckBox*>(QStringLiteral("RememberBox")), Qt::LeftButton);
    QTest::mouseClick(form_->findChild<QPushButton*>(QStringLiteral("ClearRecentBtn")),
                      Qt::LeftButton);
    QCOMPARE(recent->count(), 0);
    // Rewritten at once, without the texts, still for the user alone.
    QFile file(program_.filePath("texts.fdf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(),
             QByteArray::fromStdString(Utf16ToCp1251(u"Вид|Текст|\r\nЗапоминать|нет|\r\n")));
    QCOMPARE(ModeOf(program_.filePath("texts.fdf")), mode_t{0600});

    QVERIFY(LoadByButton("b1", "/one"));
    QVERIFY(Focus("text"));
    QVERIFY(TypeIntoPage("text", QStringLiteral("Третье"), true));
    QVERIFY(LoadByButton("b2", "/two"));
    QVERIFY(form_->Texts().Texts().Recent().empty());
    QCOMPARE(answerer_.boxes.size(), 0);
}

// --- End to end ----------------------------------------------------------------------------------

// A contact picked with Ctrl+Shift+K lands in the first operator's field as the number the
// field wants; the message typed there is offered by Ctrl+Shift+M on the second operator's
// page, and goes in there as typed input; both survive a restart.
void WindowPageFieldsTest::contactAndMessageFromPageToPage() {
    QVERIFY(LoadByButton("b1", "/one"));
    QVERIFY(Run(QStringLiteral("document.getElementById('phone').maxLength = 11")).isValid());
    QVERIFY(Focus("phone"));
    FieldPicker* numbers = OpenPicker(QStringLiteral("Вставить номер"), Qt::Key_K);
    QVERIFY(numbers != nullptr);
    TypeInto(numbers->Edit(), QStringLiteral("Петров"));
    QTRY_COMPARE(numbers->List()->count(), 1);
    QTest::keyClick(numbers->Edit(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(Value("phone"), QStringLiteral("89161234567"), kTimeoutMs);

    QVERIFY(Focus("text"));
    const QString message = QStringLiteral("Привет! Буду в семь.\nКупи хлеба");
    QVERIFY(TypeIntoPage("text", message, true));

    QVERIFY(LoadByButton("b2", "/two"));
    QVERIFY(Focus("text"));
    FieldPicker* texts = OpenPicker(QStringLiteral("Вставить текст"), Qt::Key_M);
    QVERIFY(texts != nullptr);
    QCOMPARE(texts->List()->count(), 1);
    QCOMPARE(texts->List()->item(0)->text(), QStringLiteral("Привет! Буду в семь. Купи хлеба"));
    // The picker over the page, for the eye: <build>/screenshots/picker.png.
    QVERIFY(QDir().mkpath(QStringLiteral(VELMORA_SCREENSHOT_DIR)));
    QVERIFY(form_->grab().save(QStringLiteral(VELMORA_SCREENSHOT_DIR "/picker.png")));
    QTest::keyClick(texts->Edit(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(Value("text"), message, kTimeoutMs);
    QVERIFY(texts->isHidden());

    // Picked last, and remembered, after a restart.
    form_->close();
    OpenWindow();
    const ContactBook& book = form_->Contacts().Book();
    QCOMPARE(book.At(book.UsedLast().front()).name, std::u16string(u"Иван Петров"));
    QCOMPARE(form_->Texts().Texts().Recent().front(), message.toStdU16String());
    QCOMPARE(answerer_.errors, QStringList());
}

}  // namespace velmora

int main(int argc, char** argv) {
    return velmora::RunWindowTest<velmora::WindowPageFieldsTest>(argc, argv);
}

#include "window_pagefields_test.moc"
