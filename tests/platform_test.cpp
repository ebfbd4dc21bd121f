// Tests of the platform adapters: error box, group box, link label, grid view and model,
// skin, single instance, and the web view against pages served on 127.0.0.1.

#include <memory>
#include <stdexcept>
#include <string>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <signal.h>
#include <unistd.h>

#include "platform/boxes/errorbox.h"
#include "platform/boxes/guarded.h"
#include "platform/boxes/question.h"
#include "platform/system/singleinstance.h"
#include "platform/system/terminationsignals.h"
#include "platform/system/webengineenv.h"
#include "platform/web/popupwindow.h"
#include "platform/web/webview.h"
#include "platform/widgets/glgroupbox.h"
#include "platform/widgets/linklabel.h"
#include "platform/widgets/skinmanager.h"
#include "platform/widgets/strgridmodel.h"
#include "platform/widgets/strgridview.h"
#include "testhttpserver.h"
#include "testsupport.h"

namespace velmora {
namespace {

// The engine reads its environment when QApplication starts, which QTEST_MAIN does first.
const bool kEnvironmentPrepared = (PrepareWebEngineEnvironment(), true);

// An upper limit, not a delay: the waits that use it end as soon as the awaited signal or state
// arrives, so a generous value only slows a failing run.
constexpr int kLoadTimeoutMs = 30000;

// The web view takes addresses as std::u16string, while the test server and the paths here yield
// QString; this copies the UTF-16 units unchanged.
std::u16string U16(const QString& s) { return s.toStdU16String(); }

// Rows whose selectable cells are all selected, as "1,2,3".
QString SelectedRows(const StrGridView& view) {
    QStringList rows;
    for (int r = 0; r < view.gridModel()->rowCount(); ++r) {
        // isRowSelected ignores cells that cannot be selected. The IsFixed check looks at column 0
        // alone, so a grid with a fixed first column would report no rows at all; the tests that
        // call this helper first set the fixed columns to 0.
        if (view.selectionModel()->isRowSelected(r, QModelIndex()) &&
            !view.gridModel()->IsFixed(r, 0)) {
            rows << QString::number(r);
        }
    }
    return rows.join(u',');
}

}  // namespace

// Qt Test runs the private slots in the order of their declaration, initTestCase before them and
// cleanupTestCase after them. A slot X_data fills a table, and X then runs once for each row,
// reading it with QFETCH. The tests share one QApplication and the static profile path of WebView,
// so a test that changes process-wide state (environment, style, display name, signal handlers,
// that path) has to put it back before it ends.
class PlatformTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void webEngineEnvironment_data();
    void webEngineEnvironment();

    void errorBoxText_data();
    void errorBoxText();
    void guardedRoutesExceptionsToHook();
    void guardedPassesSignalArguments();
    void errorBoxWithoutHook();
    void questionBoxAnswers_data();
    void questionBoxAnswers();

    void groupBoxCollapsesAndExpands();
    void groupBoxReturnsFocus();
    void groupBoxTurnsRoundMidway();

    void linkLabelOpensOnLeftPress();
    void linkLabelColours();

    void gridModelFlagsAndData();
    void gridViewSettings();
    void gridViewRow_data();
    void gridViewRow();
    void gridViewTabLeaves();
    void gridViewForwardsRefresh();
    void gridViewKeepsSelectionAndScroll();
    void gridViewDeletesAtTheEnds();

    void skinAppliesAndRestores();

    void terminationSignalsReachTheEventLoop();

    void singleInstance();
    void singleInstanceTakesOverStaleLocks();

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

private:
    // Holds the web profiles as subfolders ("profile", and "cookies" for the cookie test). Being a
    // member, it outlives the single tests and is removed only with the test object, after the
    // last view is gone.
    QTemporaryDir profile_dir_;
};

// Runs once before the tests. A failed check here makes Qt Test skip the tests altogether, so it
// holds only what they all rest on.
void PlatformTest::initTestCase() {
    // The constant exists for the side effect of its initialiser; naming it here keeps the
    // compiler from reporting it as unused.
    Q_UNUSED(kEnvironmentPrepared);
    // Set before main: PrepareWebEngineEnvironment ran at static initialisation.
    QVERIFY(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--disable-background-networking"));
    // Test mode moves the standard writable locations to separate test folders, so that nothing
    // here reads or changes the user's own data.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(profile_dir_.isValid());
    // Has to come before the first WebView is made: webViewLoadsServedPage compares the storage
    // path of the view's profile with this setting.
    WebView::SetProfileStoragePath(profile_dir_.filePath(QStringLiteral("profile")));
}

// Drops the static path, which would otherwise still name a folder inside profile_dir_ after that
// folder has been deleted.
void PlatformTest::cleanupTestCase() { WebView::SetProfileStoragePath(QString()); }

// --- Web engine environment ------------------------------------------------------------------

void PlatformTest::webEngineEnvironment_data() {
    // "given" is the variable's value before the call; "kept" lists the user's own flags, each of
    // which must be found exactly once afterwards.
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QByteArrayList>("kept");
    // A null QByteArray stands for "variable not set" and is told apart by isNull(); the next row,
    // two blanks, is a variable that is set but holds no flag.
    QTest::newRow("unset") << QByteArray() << QByteArrayList();
    QTest::newRow("blank") << QByteArray("  ") << QByteArrayList();
    // The double blank is deliberate: the result is split at single blanks, so a gap carried over
    // into it would count as an extra, empty flag.
    QTest::newRow("others kept") << QByteArray("--foo  --bar=1")
                                 << QByteArrayList{"--foo", "--bar=1"};
    // The first flag is one that the program adds itself, so it is not listed under "kept". Should
    // it be added a second time, its count would be 2 and the test would fail.
    QTest::newRow("ours not repeated")
        << QByteArray("--disable-background-networking --foo") << QByteArrayList{"--foo"};
    // A switch that the user gave with a value counts as present: the plain
    // --disable-component-update must not be added beside it.
    QTest::newRow("ours with a value") << QByteArray("--disable-component-update=1")
                                       << QByteArrayList{"--disable-component-update=1"};
    QTest::newRow("the user's language")
        << QByteArray("--lang=en-GB") << QByteArrayList{"--lang=en-GB"};
}

// Puts the row's value into the environment, runs the preparation twice and compares the flags
// after each run. The second run must change nothing, since flags already present are not added
// again.
void PlatformTest::webEngineEnvironment() {
    QFETCH(QByteArray, given);
    QFETCH(QByteArrayList, kept);
    // The engine has read its environment at its start: later changes here are harmless.
    const QByteArray savedFlags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (given.isNull()) {
        qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    } else {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", given);
    }
    PrepareWebEngineEnvironment();
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    PrepareWebEngineEnvironment();
    const QByteArray again = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // Restored before the first check, because a failing QCOMPARE returns from the function at
    // once and would leave the row's value behind for later tests.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", savedFlags);

    // split keeps empty parts, so a leading, trailing or doubled blank in the result shows up in
    // the size check below.
    const QByteArrayList list = flags.split(' ');
    for (const QByteArray& flag : kept) QCOMPARE(list.count(flag), 1);
    const bool root = ::geteuid() == 0;
    // Builds the list of flags the program must have added for this row. For "others kept" that is
    // 4 flags, or 5 for root with --disable-gpu; with the 2 kept ones the list must have 6 or 7
    // entries. A flag the user has already decided on is left out here, as it is counted under
    // "kept".
    QByteArrayList ours = {"--disable-background-networking", "--disable-domain-reliability"};
    if (!kept.contains("--disable-component-update=1")) ours << "--disable-component-update";
    if (!kept.contains("--lang=en-GB")) ours << "--lang=ru";
    if (root) ours << "--disable-gpu";
    for (const QByteArray& flag : ours) QCOMPARE(list.count(flag), 1);
    // With the single counts checked above, the equal size proves that nothing unexpected was
    // added.
    QCOMPARE(list.size(), kept.size() + ours.size());
    QCOMPARE(list.count("--disable-gpu"), root ? 1 : 0);
    QCOMPARE(again, flags);
    // Qt reads this attribute when the application object is created, so it must have been set
    // before that; here it can only be confirmed.
    QVERIFY(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
    // The sandbox is off for root only; tests run as root.
    if (root) QCOMPARE(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), QByteArray("1"));
}

// --- Error box -------------------------------------------------------------------------------

void PlatformTest::errorBoxText_data() {
    // The rows pin one rule: a point is added when the last character has a code above that of '.'
    // (0x2E). So "x-" (0x2D) stays as it is, "x/" (0x2F) becomes "x/.", and letters, digits and
    // the closing guillemet get a point. An empty message has no last character and stays empty.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty stays empty") << QString() << QString();
    QTest::newRow("letter gets a point") << "abc"
                                         << "abc.";
    QTest::newRow("point stays") << "x."
                                 << "x.";
    QTest::newRow("'!' lies below '.'") << "x!"
                                        << "x!";
    QTest::newRow("'-' lies below '.'") << "x-"
                                        << "x-";
    QTest::newRow("blank lies below '.'") << "x "
                                          << "x ";
    QTest::newRow("'/' lies just above '.'") << "x/"
                                             << "x/.";
    QTest::newRow("digit") << "code 42"
                           << "code 42.";
    QTest::newRow("Cyrillic") << QStringLiteral("Ошибка") << QStringLiteral("Ошибка.");
    QTest::newRow("closing guillemet")
        << QStringLiteral("адрес «x»") << QStringLiteral("адрес «x».");
    QTest::newRow("only a point") << "."
                                  << ".";
}

void PlatformTest::errorBoxText() {
    QFETCH(QString, message);
    QFETCH(QString, text);
    QCOMPARE(ErrorBoxText(message), text);
}

// Checks that a callable wrapped by Guarded lets no exception out: the text goes to the error box,
// which the BoxAnswerer records in its list instead of showing it.
void PlatformTest::guardedRoutesExceptionsToHook() {
    BoxAnswerer answerer;
    const QStringList& shown = answerer.errors;

    int stepsAfterThrow = 0;
    auto failing = Guarded(nullptr, [&] {
        throw std::runtime_error("Не удалось открыть адрес «x»");
        // Never reached. The counter staying 0 shows that the callable is left at the throw and is
        // not resumed or run again.
        ++stepsAfterThrow;
    });
    failing();
    // An int is not a std::exception and has no what(), so the box must fall back to the text for
    // unknown errors.
    auto odd = Guarded(nullptr, [] { throw 42; });
    odd();
    int ran = 0;
    auto fine = Guarded(nullptr, [&] { ++ran; });
    fine();

    // The texts arrive in the order of the calls, with the final point that ErrorBoxText adds; the
    // third callable does not throw and so adds none.
    QCOMPARE(shown, QStringList({QStringLiteral("Не удалось открыть адрес «x»."),
                                 ErrorBoxText(UnknownErrorText())}));
    QCOMPARE(stepsAfterThrow, 0);
    QCOMPARE(ran, 1);
}

// clicked carries a bool. The wrapper must connect both for a callable that takes no argument and
// for one that takes the bool, and must pass the value through unchanged.
void PlatformTest::guardedPassesSignalArguments() {
    BoxAnswerer answerer;
    const QStringList& shown = answerer.errors;
    QPushButton button;
    // On a checkable button the argument changes with each click: true for the first, false for
    // the second. On a plain button it would be false both times and prove little.
    button.setCheckable(true);
    int plainCalls = 0;
    QList<bool> checkedArgs;
    QObject::connect(&button, &QPushButton::clicked, &button, Guarded(&button, [&] {
        ++plainCalls;
        // Thrown on each click, before the second handler gets its turn. That handler still sees
        // both clicks, so the exception ends inside the wrapper and never passes through Qt's
        // signal code.
        throw std::out_of_range("index");
    }));
    QObject::connect(&button, &QPushButton::clicked, &button,
                     Guarded(&button, [&](bool checked) { checkedArgs << checked; }));
    button.click();
    button.click();

    QCOMPARE(plainCalls, 2);
    QCOMPARE(checkedArgs, QList<bool>({true, false}));
    QCOMPARE(shown, QStringList({"index.", "index."}));
}

// No BoxAnswerer is alive here, so ShowErrorBox opens its real modal box, and the test has to
// answer it from within the box's own event loop.
void PlatformTest::errorBoxWithoutHook() {
    const QString savedName = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Velmora"));
    QWidget parent;
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QAbstractButton*> buttons;
    QWidget* boxParent = nullptr;
    // Queued before the blocking call below. The timer fires once the box's event loop runs,
    // copies what the box shows, and then presses OK so that ShowErrorBox can return.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->buttons();
        boxParent = box->parentWidget();
        box->button(QMessageBox::Ok)->click();
    });
    ShowErrorBox(&parent, QStringLiteral("Сбой"));
    // Put back before the checks, so that a failing one does not leave the changed name to the
    // other tests.
    QGuiApplication::setApplicationDisplayName(savedName);

    QCOMPARE(caption, QStringLiteral("Velmora"));
    QCOMPARE(text, QStringLiteral("Сбой."));
    QCOMPARE(icon, QMessageBox::Critical);
    // Only the number of buttons is used here. The pointers must not be followed any more, because
    // the box that owned them has been closed.
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(boxParent, &parent);
}

// The real box behind AskLater and AskNow: only a press of acceptLabel says yes.
void PlatformTest::questionBoxAnswers_data() {
    // Names the action that answerBox performs. A word it does not know would press nothing and
    // leave the box open.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("yes");
    QTest::newRow("accept pressed") << "accept" << true;
    QTest::newRow("refuse pressed") << "refuse" << false;
    QTest::newRow("Enter: the default") << "enter" << false;
    QTest::newRow("Escape") << "escape" << false;
    QTest::newRow("window closed") << "close" << false;
}

void PlatformTest::questionBoxAnswers() {
    QFETCH(QString, how);
    QFETCH(bool, yes);
    // The text contains markup on purpose. The box must use plain text, so that the name of a file
    // is shown as it is and not rendered as bold type.
    const Question question{QStringLiteral("Загрузка файла"),
                            QStringLiteral("Сохранить <b>файл</b>.pdf?"),
                            QStringLiteral("Сохранить"), QStringLiteral("Отмена")};
    // Checks the open box and then answers it as the row says. It serves both ways of asking, so
    // both must show the same box. The check macros return from the lambda only, not from the test
    // around it.
    const auto answerBox = [&](QMessageBox* box) {
        QCOMPARE(box->windowTitle(), question.title);
        QCOMPARE(box->text(), question.text);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->icon(), QMessageBox::Question);
        QCOMPARE(box->buttons().size(), 2);
        QCOMPARE(box->defaultButton()->text(), question.refuseLabel);
        QCOMPARE(box->escapeButton()->text(), question.refuseLabel);
        QAbstractButton* accept = nullptr;
        // Looked up by its label, because the order in which a message box lists its buttons
        // depends on the platform's layout.
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == question.acceptLabel) accept = b;
        }
        QVERIFY(accept != nullptr);
        if (how == "accept") accept->click();
        if (how == "refuse") box->defaultButton()->click();
        // Sent to the box and not to a button: Return goes to the default button, which is the
        // refusing one, so a hasty Enter never means yes.
        if (how == "enter") QTest::keyClick(box, Qt::Key_Return);
        if (how == "escape") QTest::keyClick(box, Qt::Key_Escape);
        if (how == "close") box->close();
    };

    QWidget parent;
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QList<bool> later;
    // AskLater returns while the box is still open. The box is a child of the parent, where the
    // next line finds it, and the answer comes later through the callback.
    AskLater(&parent, question, &parent, [&](bool answer) { later << answer; });
    QMessageBox* box = parent.findChild<QMessageBox*>();
    QVERIFY(box != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(box));
    answerBox(box);
    // Comparing the whole list also shows that the callback came exactly once.
    QTRY_COMPARE(later, QList<bool>{yes});

    // Starts with the wrong answer, so that the value checked at the end can only come from
    // AskNow.
    bool now = !yes;
    // AskNow blocks until the box is answered, so the answer has to be queued before the call.
    QTimer::singleShot(0, [&] {
        auto* modal = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (modal != nullptr) answerBox(modal);
    });
    now = AskNow(&parent, question);
    QCOMPARE(now, yes);
}

// --- Collapsible group box -------------------------------------------------------------------

void PlatformTest::groupBoxCollapsesAndExpands() {
    QWidget window;
    window.resize(400, 400);
    auto* box = new TglGroupBox(&window);
    box->setTitle(QStringLiteral("Настройки "));
    box->setGeometry(40, 152, 273, 257);
    box->SetAnimationDuration(60);
    auto* a = new QPushButton(QStringLiteral("О программе"), box);
    a->setGeometry(75, 87, 145, 25);
    auto* b = new QPushButton(QStringLiteral("Список операторов"), box);
    b->setGeometry(80, 216, 137, 25);
    // Hidden by its owner before the collapse. Expanding must show again only the children that
    // the box itself hid, so this one has to stay hidden at the end.
    auto* hiddenByOwner = new QPushButton(box);
    hiddenByOwner->hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // animationFinished carries the state reached: true for collapsed, false for expanded. The
    // waits of 3000 ms are only limits, as the animation takes 60 ms.
    QSignalSpy finished(box, &TglGroupBox::animationFinished);
    const QPoint onCaption(box->width() / 2, box->CaptionHeight() / 2);

    // Plain fills: button shadow under the caption, button face in the client area.
    const QImage look = box->grab().toImage();
    // The samples lie at x = 3, inside the frame and left of both buttons (which begin at 75 and
    // 80), so they hit nothing but the background fill.
    QCOMPARE(look.pixel(3, box->CaptionHeight() / 2), box->palette().color(QPalette::Dark).rgb());
    QCOMPARE(look.pixel(3, 60), box->palette().color(QPalette::Button).rgb());
    QCOMPARE(look.pixel(3, 250), box->palette().color(QPalette::Button).rgb());

    // Neither another button on the bar nor the left button below it does anything.
    QTest::mousePress(box, Qt::RightButton, Qt::NoModifier, onCaption);
    // Five pixels below the caption bar and clear of the buttons: the client area of the box does
    // not react to a press.
    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, QPoint(10, box->CaptionHeight() + 5));
    QCOMPARE(box->Collapsed(), false);
    QCOMPARE(box->Animating(), false);

    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, onCaption);
    // The flag turns at the press itself, while height and children follow with the animation.
    // Code that needs the final geometry has to wait for animationFinished.
    QCOMPARE(box->Collapsed(), true);
    QVERIFY(box->Animating());
    QVERIFY(finished.wait(3000));
    QCOMPARE(finished.last().value(0).toBool(), true);
    // Only the height changes. Position and width stay, and the height ends at that of the caption
    // bar.
    QCOMPARE(box->geometry(), QRect(40, 152, 273, box->CaptionHeight()));
    QVERIFY(a->isHidden());
    QVERIFY(b->isHidden());

    QTest::mousePress(box, Qt::LeftButton, Qt::NoModifier, onCaption);
    QCOMPARE(box->Collapsed(), false);
    QVERIFY(finished.wait(3000));
    QCOMPARE(finished.last().value(0).toBool(), false);
    // The full height of 257 has to be remembered by the box, since nothing in the collapsed
    // geometry tells it.
    QCOMPARE(box->geometry(), QRect(40, 152, 273, 257));
    QVERIFY(!a->isHidden());
    QVERIFY(!b->isHidden());
    QVERIFY(hiddenByOwner->isHidden());
    QCOMPARE(finished.count(), 2);
}

// Hiding a focused child would leave the focus to chance, so the box must give it away on
// collapsing and hand it back on expanding.
void PlatformTest::groupBoxReturnsFocus() {
    QWidget window;
    auto* box = new TglGroupBox(&window);
    box->setGeometry(0, 0, 273, 257);
    box->SetAnimationDuration(40);
    auto* a = new QPushButton(QStringLiteral("a"), box);
    a->setGeometry(75, 87, 145, 25);
    auto* b = new QPushButton(QStringLiteral("b"), box);
    b->setGeometry(80, 216, 137, 25);
    auto* outside = new QLineEdit(&window);
    outside->setGeometry(0, 270, 100, 21);
    window.resize(300, 300);
    window.show();
    window.activateWindow();
    // A widget reports hasFocus() only while its window is the active one, so the test has to wait
    // for that first.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    b->setFocus();
    QTRY_VERIFY(b->hasFocus());
    QSignalSpy finished(box, &TglGroupBox::animationFinished);

    box->SetCollapsed(true);
    QVERIFY(finished.wait(3000));
    QVERIFY(!b->hasFocus());
    // It is not enough that b has lost the focus: it must not have moved on to a, which is hidden
    // as well.
    QVERIFY(!box->isAncestorOf(QApplication::focusWidget()));

    // The focus is deliberately elsewhere when the box opens. The check below shows that expanding
    // brings it back to b even then.
    outside->setFocus();
    box->SetCollapsed(false);
    QVERIFY(finished.wait(3000));
    QCOMPARE(QApplication::focusWidget(), b);
}

// Reverses the direction while the collapse is still running. The box must turn round from where
// it is and arrive at its full size.
void PlatformTest::groupBoxTurnsRoundMidway() {
    QWidget window;
    auto* box = new TglGroupBox(&window);
    box->setGeometry(0, 0, 200, 200);
    // Long enough for the test to catch the box halfway; with the 40 or 60 ms used above the
    // collapse could be over first.
    box->SetAnimationDuration(400);
    auto* child = new QPushButton(box);
    child->setGeometry(10, 100, 50, 20);
    window.show();
    QSignalSpy finished(box, &TglGroupBox::animationFinished);

    box->SetCollapsed(true);
    // Below 190 of 200 pixels the movement has surely begun, and most of the way is still ahead.
    QTRY_VERIFY(box->height() < 190);
    box->SetCollapsed(false);
    QVERIFY(finished.wait(3000));
    // The interrupted collapse reports no end of its own: there is a single signal, and it says
    // "expanded".
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().value(0).toBool(), false);
    // The height must return to the 200 from before the collapse, not to the one the box had when
    // it turned round.
    QCOMPARE(box->height(), 200);
    QVERIFY(!child->isHidden());
}

// --- Link label ------------------------------------------------------------------------------

void PlatformTest::linkLabelOpensOnLeftPress() {
    UrlSink sink;
    // Addresses with this scheme go to the slot "open" of the sink, so the test starts no outside
    // program and can read back which address was opened.
    QDesktopServices::setUrlHandler(QStringLiteral("velmora-test"), &sink, "open");
    LinkLabel label(QStringLiteral("Сайт автора"));
    label.setUrl(QUrl(QStringLiteral("velmora-test://maker.example/")));
    QSignalSpy opened(&label, &LinkLabel::opened);

    QTest::mousePress(&label, Qt::RightButton);
    QTest::mousePress(&label, Qt::MiddleButton);
    QCOMPARE(opened.count(), 0);
    QTest::mousePress(&label, Qt::LeftButton);
    // The sink is a local object. The handler is removed before the checks, as a failing one would
    // leave the function with Qt still pointing at a destroyed object.
    QDesktopServices::unsetUrlHandler(QStringLiteral("velmora-test"));

    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.first().value(0).toUrl(), label.url());
    QCOMPARE(sink.urls, QList<QUrl>({label.url()}));

    // A label without an address ignores even the left button: no signal and nothing opened.
    LinkLabel noAddress;
    QSignalSpy none(&noAddress, &LinkLabel::opened);
    QTest::mousePress(&noAddress, Qt::LeftButton);
    QCOMPARE(none.count(), 0);
}

void PlatformTest::linkLabelColours() {
    QWidget parent;
    QPalette parentPalette = parent.palette();
    // An unusual colour, so that the hover colour can be recognised as the parent's text colour
    // and not as some default.
    parentPalette.setColor(QPalette::WindowText, QColor(10, 20, 30));
    parent.setPalette(parentPalette);
    auto* label = new LinkLabel(QStringLiteral("x"), &parent);
    QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::white));

    // The events are made by hand and sent straight to the label, so the result does not depend on
    // where the real pointer is.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(label, &enter);
    QVERIFY(label->Hovered());
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(10, 20, 30));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(label, &leave);
    QVERIFY(!label->Hovered());
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::white));
}

// --- Grid model and view ---------------------------------------------------------------------

void PlatformTest::gridModelFlagsAndData() {
    TmStrGrid grid;                                   // 5 x 5, one fixed row and one fixed column
    grid.SetCells(1, 1, "\xCF\xF0\xE8\xE2\xE5\xF2");  // "Привет" in Windows-1251
    grid.SetCells(0, 0, "\xB9 \x98");                 // numero sign; unassigned 0x98 kept
    // The grid takes column before row, the model row before column: cell (2, 3) here is model
    // index (3, 2) below.
    grid.SetCells(2, 3, "http://x/");
    StrGridModel model(grid);

    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(model.columnCount(), 5);
    // A cell has no children. A table model must answer 0 for a valid parent, or views and
    // selection code would take it for a tree.
    QCOMPARE(model.rowCount(model.index(1, 1)), 0);
    QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("Привет"));
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringView(u"\u2116 \u0098").toString());
    QCOMPARE(model.data(model.index(3, 2)).toString(), QStringLiteral("http://x/"));
    // An empty cell yields a valid, empty string. Row 5 lies outside the 5 x 5 grid, so its index,
    // and with it the data, is invalid.
    QCOMPARE(model.data(model.index(4, 4)).toString(), QString());
    QVERIFY(!model.data(model.index(5, 0)).isValid());

    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) {
            const Qt::ItemFlags flags = model.flags(model.index(r, c));
            // With one fixed row and one fixed column, 9 of the 25 cells are fixed. They stay
            // enabled, so that they are not drawn greyed out, but can never become part of a
            // selection.
            const bool fixed = r == 0 || c == 0;
            QVERIFY(!flags.testFlag(Qt::ItemIsEditable));
            QVERIFY(flags.testFlag(Qt::ItemIsEnabled));
            QCOMPARE(flags.testFlag(Qt::ItemIsSelectable), !fixed);
            QCOMPARE(model.data(model.index(r, c), StrGridModel::FixedCellRole).toBool(), fixed);
        }
    }

    // The model follows the grid's sizes once told.
    grid.SetRowCount(2);
    grid.SetColCount(3);
    // The spy is set up only after the grid has been resized, so the one signal counted comes from
    // Reset itself.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.Reset();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 3);
}

// Pins the settings of a fresh view: size and behaviour, then the drawn colours, and finally the
// column widths across changes of the column count.
void PlatformTest::gridViewSettings() {
    StrGridView view;
    QVERIFY(view.horizontalHeader()->isHidden());
    QVERIFY(view.verticalHeader()->isHidden());
    QCOMPARE(view.horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QCOMPARE(view.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QVERIFY(!view.horizontalHeader()->sectionsMovable());
    QVERIFY(!view.verticalHeader()->sectionsMovable());
    QCOMPARE(view.editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(view.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(view.selectionMode(), QAbstractItemView::ContiguousSelection);
    QVERIFY(!view.tabKeyNavigation());
    QVERIFY(view.showGrid());
    QCOMPARE(view.rowHeight(0), 16);
    QCOMPARE(view.columnWidth(4), 64);

    // Fixed cells are drawn as grey headers inside the table, other cells on the base colour.
    view.resize(400, 120);
    const QImage look = view.viewport()->grab().toImage();
    const QRect fixedCell = view.visualRect(view.gridModel()->index(0, 2));
    // Row 2, not row 1: a new view starts with its first data row selected, and the sample would
    // hit the selection colour. The cells are empty, so no text lies under the centre.
    const QRect dataCell = view.visualRect(view.gridModel()->index(2, 2));
    QCOMPARE(look.pixel(fixedCell.center()), view.palette().color(QPalette::Button).rgb());
    QCOMPARE(look.pixel(dataCell.center()), view.palette().color(QPalette::Base).rgb());

    view.SetColCount(3);
    view.SetFixedCols(0);
    view.SetColWidths({125, 238, 64});
    QCOMPARE(view.columnWidth(0), 125);
    QCOMPARE(view.columnWidth(1), 238);
    view.AddRow("a|b", '|');
    // Adding a column must keep the widths set before. Only the new column 3 gets the default of
    // 64 pixels.
    view.SetColCount(4);
    QCOMPARE(view.columnWidth(0), 125);
    QCOMPARE(view.columnWidth(1), 238);
    QCOMPARE(view.columnWidth(3), 64);
    // The five original rows have the numbers 0 to 4, so row 5 is the one added above; it must get
    // the same height as the others.
    QCOMPARE(view.rowHeight(5), 16);
}

// Each step of the script is one user action on a 3-column grid of 10 rows, row 0 fixed:
//   pN  press row N          sN  Shift-press row N     cN  Ctrl-press row N
//   mN  press held on the last row pressed, moved to row N and released there
//   up, down, home, end, pgup, pgdn (prefix S- for Shift, C- for Ctrl, SC- for both)
//   f  press the fixed row 0
void PlatformTest::gridViewRow_data() {
    // "row" is the grid's cursor row after the script, "selected" the selected rows in ascending
    // order. The two are separate on purpose, as the cursor can stand at either end of the range.
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("selected");
    QTest::newRow("initial") << "" << 1 << "1";
    QTest::newRow("press") << "p3" << 3 << "3";
    QTest::newRow("press twice") << "p3 p6" << 6 << "6";
    // Extending with the mouse leaves the cursor where the range began: after "p2 s5" the rows 2
    // to 5 are selected and Row is still 2.
    QTest::newRow("Shift-press extends down") << "p2 s5" << 2 << "2,3,4,5";
    QTest::newRow("Shift-press extends up") << "p6 s3" << 6 << "3,4,5,6";
    // The second Shift-press measures again from the first press: from 4 to 6, not from 8 to 6.
    QTest::newRow("Shift-press twice") << "p4 s8 s6" << 4 << "4,5,6";
    QTest::newRow("Ctrl-press acts as press") << "p2 c7" << 7 << "7";
    QTest::newRow("drag") << "p4 m7" << 4 << "4,5,6,7";
    QTest::newRow("drag up") << "p7 m2" << 7 << "2,3,4,5,6,7";
    // The fixed row cannot be selected, so the range stops at row 1, the first data row.
    QTest::newRow("drag onto fixed row") << "p3 m0" << 3 << "1,2,3";
    QTest::newRow("fixed row press ignored") << "p3 f" << 3 << "3";
    QTest::newRow("fixed row keeps range") << "p3 s5 f" << 3 << "3,4,5";
    QTest::newRow("down") << "p3 down" << 4 << "4";
    QTest::newRow("up") << "p3 up up" << 1 << "1";
    QTest::newRow("up stops above fixed") << "p2 up up up" << 1 << "1";
    // Extending with the keys works the other way round from the mouse: the cursor moves along
    // with the range, here from 3 to 5.
    QTest::newRow("Shift+down moves Row") << "p3 S-down S-down" << 5 << "3,4,5";
    QTest::newRow("Shift+up moves Row") << "p5 S-up" << 4 << "4,5";
    // The press left the cursor on row 2, although the range reaches to 6. The arrow key therefore
    // goes to 3 and not to 7.
    QTest::newRow("down after Shift-press starts at Row") << "p2 s6 down" << 3 << "3";
    QTest::newRow("down after drag starts at Row") << "p2 m6 down" << 3 << "3";
    QTest::newRow("home and end move along the row") << "p6 end home" << 6 << "6";
    QTest::newRow("Ctrl+home") << "p6 C-home" << 1 << "1";
    QTest::newRow("Ctrl+end") << "p2 C-end" << 9 << "9";
    QTest::newRow("Shift+Ctrl+end") << "p7 SC-end" << 9 << "7,8,9";
    QTest::newRow("page up to first data row") << "p8 pgup" << 1 << "1";
    QTest::newRow("page down") << "p1 pgdn" << 9 << "9";
    QTest::newRow("press after keys") << "p2 down down p8" << 8 << "8";
}

// Plays the script on a view that is really shown, through mouse and key events, and then compares
// the cursor, the selection and Qt's current index.
void PlatformTest::gridViewRow() {
    QFETCH(QString, script);
    QFETCH(int, row);
    QFETCH(QString, selected);

    QWidget window;
    auto* view = new StrGridView(&window);
    view->SetColCount(3);
    view->SetFixedCols(0);
    view->SetRowCount(10);
    view->setGeometry(0, 0, 433, 400);  // every row visible: pages end at the grid's ends
    window.resize(440, 410);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWidget* vp = view->viewport();
    // The centre of the row's cell in column 1, in viewport coordinates, which is also what the
    // mouse events sent to the viewport use.
    auto at = [&](int r) { return view->visualRect(view->gridModel()->index(r, 1)).center(); };
    // The last row pressed without Shift, from which a following drag starts. It begins with 1,
    // the row selected in a new view.
    int mouseRow = 1;

    // Skipping empty parts lets the empty script of the row "initial" run no step at all.
    const QStringList steps = script.split(u' ', Qt::SkipEmptyParts);
    for (const QString& step : steps) {
        const QChar op = step.at(0);
        // For the named keys this gives 0, which is not used. The operations are lower case, so
        // "s5" and "S-down" cannot be confused.
        const int n = step.mid(1).toInt();
        if (step == "f") {
            QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, at(0));
            QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, at(0));
        } else if (op == 'p' && step != "pgup" && step != "pgdn") {
            QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, at(n));
            mouseRow = n;
        } else if (op == 's') {
            QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, at(n));
        } else if (op == 'c') {
            QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, at(n));
            mouseRow = n;
        } else if (op == 'm') {
            QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, at(mouseRow));
            // Moves one row at a time, as a real drag would. For "p7 m2" stepDir is -1 and r runs
            // 6, 5, 4, 3, 2, stopping at 1. Were n equal to mouseRow, the loop would not run.
            const int stepDir = n > mouseRow ? 1 : -1;
            for (int r = mouseRow + stepDir; r != n + stepDir; r += stepDir) {
                // Built by hand so that the event states the left button as held, which makes the
                // movement a drag.
                QMouseEvent move(QEvent::MouseMove, at(r), vp->mapToGlobal(at(r)), Qt::NoButton,
                                 Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(vp, &move);
            }
            QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, at(n));
        } else {
            // Splits "SC-end" at the dash into the prefix "SC" and the name "end". Without a dash
            // indexOf gives -1, and mid(0) then takes the whole step as the name.
            const qsizetype dash = step.indexOf(u'-');
            const QString prefix = dash < 0 ? QString() : step.left(dash);
            const QString name = step.mid(dash + 1);
            Qt::KeyboardModifiers modifiers;
            if (prefix.contains(u'S')) modifiers |= Qt::ShiftModifier;
            if (prefix.contains(u'C')) modifiers |= Qt::ControlModifier;
            const Qt::Key key = name == "up"     ? Qt::Key_Up
                                : name == "down" ? Qt::Key_Down
                                : name == "home" ? Qt::Key_Home
                                : name == "end"  ? Qt::Key_End
                                : name == "pgup" ? Qt::Key_PageUp
                                                 : Qt::Key_PageDown;
            QTest::keyClick(view, key, modifiers);
        }
    }
    QCOMPARE(view->Row(), row);
    // The view, the grid behind it and Qt's current index each hold a cursor row of their own;
    // after every script they must agree.
    QCOMPARE(view->grid().Row(), row);
    QCOMPARE(SelectedRows(*view), selected);
    QCOMPARE(view->currentIndex().row(), row);
    QVERIFY(!view->selectionModel()->isSelected(view->gridModel()->index(0, 0)));
}

// Tab and Shift+Tab must leave the grid for its neighbours and not walk through its cells, or the
// keyboard user would be caught in it.
void PlatformTest::gridViewTabLeaves() {
    QWidget window;
    // Qt's default tab order follows the order of creation, so these three must be created in this
    // sequence.
    auto* before = new QLineEdit(&window);
    auto* view = new StrGridView(&window);
    auto* after = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(before);
    layout->addWidget(view);
    layout->addWidget(after);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    const int row = view->Row();

    QTest::keyClick(view, Qt::Key_Tab);
    QTRY_VERIFY(after->hasFocus());
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    // Qt reports Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier set.
    QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_VERIFY(before->hasFocus());
    QCOMPARE(view->Row(), row);
}

// Changes the grid through the methods of the view and checks after each one that the model shows
// the same content as the grid.
void PlatformTest::gridViewForwardsRefresh() {
    StrGridView view;
    view.SetColCount(3);
    view.SetFixedCols(0);
    QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath(QStringLiteral("dat.fdf")).toStdString();
    {
        QFile f(QString::fromStdString(file.string()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The bytes are Windows-1251: \xc2 must appear in the model as the Cyrillic letter "В".
        // The inner block closes the file, so that its content is on disk before it is loaded.
        f.write("Name|Link|\r\nA|http://a/|\r\nB|http://b/|\r\n\xc2|http://c/|\r\n");
    }
    view.LoadFromFile(file, "|");
    // The header line counts as a row: one header and three records.
    QCOMPARE(view.RowCount(), 4);
    QCOMPARE(view.gridModel()->rowCount(), 4);
    QCOMPARE(view.gridModel()->data(view.gridModel()->index(3, 0)).toString(), QStringLiteral("В"));
    QCOMPARE(SelectedRows(view), QString::number(view.Row()));

    view.AddRow("D|http://d/", '|');
    QCOMPARE(view.gridModel()->rowCount(), 5);
    // AddRow appends at the end: with four rows before, the new one has the number 4. Cells again
    // takes the column first.
    QCOMPARE(view.Cells(1, 4), std::string("http://d/"));
    QCOMPARE(view.gridModel()->data(view.gridModel()->index(4, 1)).toString(),
             QStringLiteral("http://d/"));

    // Deleting the last row with the cursor on it puts the cursor on the new last row.
    view.SetRow(4);
    view.DeleteRows(view.Row(), 1);
    QCOMPARE(view.gridModel()->rowCount(), 4);
    QCOMPARE(view.Row(), 3);
    QCOMPARE(SelectedRows(view), "3");
    QCOMPARE(view.currentIndex().row(), 3);

    view.SetCells(0, 1, "\xc0");
    QCOMPARE(view.gridModel()->data(view.gridModel()->index(1, 0)).toString(), QStringLiteral("А"));

    // A refused operation still leaves the view showing the grid.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, view.DeleteRows(7, 1));
    // With four rows there is no row 7, so the call throws. The view must still agree with the
    // grid after the exception.
    QCOMPARE(view.gridModel()->rowCount(), view.RowCount());

    QVERIFY(view.SaveToFile(file, "|"));
    QFile f(QString::fromStdString(file.string()));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file must come back in the same form, with the closing delimiter and CRLF on each line.
    // Only the edited cell differs: it is now \xc0, the Cyrillic "А". The row that was added and
    // deleted leaves no trace.
    QCOMPARE(f.readAll(),
             QByteArray("Name|Link|\r\n\xc0|http://a/|\r\nB|http://b/|\r\n\xc2|http://c/|\r\n"));
}

// Add and Delete tell the view which rows came and went: the selection, the cursor and the
// scroll position stay where the user left them, and the model is never reset.
void PlatformTest::gridViewKeepsSelectionAndScroll() {
    QWidget window;
    auto* view = new StrGridView(&window);
    view->SetColCount(3);
    view->SetFixedCols(0);
    view->SetRowCount(40);
    // Each row carries its own number as text, so that later checks can tell which row has moved
    // to which place.
    for (int r = 1; r < 40; ++r) view->SetCells(0, r, "r" + std::to_string(r));
    view->setGeometry(0, 0, 433, 145);  // about eight rows visible
    window.resize(440, 150);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Scrolls so that rows 18 to 20, which are clicked next, are in sight: a click needs a visible
    // cell.
    view->verticalScrollBar()->setValue(15);
    QWidget* vp = view->viewport();
    auto at = [&](int r) { return view->visualRect(view->gridModel()->index(r, 1)).center(); };
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, at(18));
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, at(20));
    QCOMPARE(SelectedRows(*view), "18,19,20");
    QCOMPARE(view->Row(), 18);
    // Read only after the clicks, since a click may itself bring a row fully into view.
    const int scroll = view->verticalScrollBar()->value();
    QVERIFY(scroll > 0);

    // Exact insert and remove signals let the view keep its state, whereas a reset would discard
    // selection and scroll position. The spies tell the two apart.
    QSignalSpy resets(view->gridModel(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(view->gridModel(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(view->gridModel(), &QAbstractItemModel::rowsRemoved);
    const uint64_t revision = view->Revision();

    view->AddRow("new|http://new/", '|');
    QCOMPARE(inserted.count(), 1);
    // The signal carries the parent, the first and the last row. The new row is number 40, the old
    // row count, and it is the only one.
    QCOMPARE(inserted[0][1].toInt(), 40);
    QCOMPARE(inserted[0][2].toInt(), 40);
    QCOMPARE(view->gridModel()->rowCount(), 41);
    QCOMPARE(view->gridModel()->data(view->gridModel()->index(40, 1)).toString(),
             QStringLiteral("http://new/"));
    QCOMPARE(SelectedRows(*view), "18,19,20");
    QCOMPARE(view->currentIndex().row(), 18);
    QCOMPARE(view->verticalScrollBar()->value(), scroll);
    QVERIFY(view->Revision() != revision);

    // The cursor's row goes; the rest of the range moves up with its texts.
    view->DeleteRows(view->Row(), 1);
    // Row 18 is removed from the selected range 18 to 20. The texts r19 and r20 move up, so the
    // selection now reads "18,19" and still covers the same two records.
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed[0][1].toInt(), 18);
    QCOMPARE(removed[0][2].toInt(), 18);
    QCOMPARE(view->gridModel()->rowCount(), 40);
    QCOMPARE(view->gridModel()->data(view->gridModel()->index(18, 0)).toString(),
             QStringLiteral("r19"));
    QCOMPARE(SelectedRows(*view), "18,19");
    QCOMPARE(view->Row(), 18);
    QCOMPARE(view->currentIndex().row(), 18);
    QCOMPARE(view->verticalScrollBar()->value(), scroll);

    // A single selected row that goes leaves the row that took its place selected.
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, at(19));
    // After the first deletion row 19 holds r20. When it goes as well, r21 moves into its place
    // and becomes the selected row.
    view->DeleteRows(view->Row(), 1);
    QCOMPARE(SelectedRows(*view), "19");
    QCOMPARE(view->gridModel()->data(view->gridModel()->index(19, 0)).toString(),
             QStringLiteral("r21"));
    QCOMPARE(view->verticalScrollBar()->value(), scroll);
    QCOMPARE(resets.count(), 0);

    // Moving the cursor is no edit.
    const uint64_t before = view->Revision();
    view->SetRow(5);
    QCOMPARE(view->Revision(), before);
    view->SetCells(0, 1, "x");
    QVERIFY(view->Revision() != before);
}

// Deletions the grid cannot make as a plain removal still reach the view without a reset: the
// last data row (the header becomes a data row) and the only row (refilled from below).
void PlatformTest::gridViewDeletesAtTheEnds() {
    StrGridView view;
    view.SetColCount(3);
    view.SetFixedCols(0);
    view.SetRowCount(2);
    view.SetCells(0, 0, "head");
    view.SetCells(0, 1, "one");
    view.SetCells(0, 2, "below");  // beyond the end: the store keeps it
    QSignalSpy resets(view.gridModel(), &QAbstractItemModel::modelReset);
    QSignalSpy changed(view.gridModel(), &QAbstractItemModel::dataChanged);

    view.SetRow(1);
    // Only the header is left, and a grid needs at least one row that is not fixed: the fixed row
    // is given up, and row 0 becomes a data row that can be selected.
    view.DeleteRows(1, 1);
    QCOMPARE(view.gridModel()->rowCount(), 1);
    QCOMPARE(view.FixedRows(), 0);
    QVERIFY(!view.gridModel()->IsFixed(0, 0));
    QCOMPARE(view.Row(), 0);
    QCOMPARE(SelectedRows(view), "0");
    QVERIFY(!changed.isEmpty());
    // The header cells have changed their look and their flags without being moved, so the view
    // has to be told about row 0 separately.
    QCOMPARE(changed.back()[0].toModelIndex().row(), 0);

    changed.clear();
    // The last remaining row cannot be removed. The count stays 1 and the row takes over the
    // content stored below it.
    view.DeleteRows(0, 1);
    QCOMPARE(view.gridModel()->rowCount(), 1);
    // Row 0 took row 1, which the first deletion had filled from row 2 beyond the end.
    QCOMPARE(view.gridModel()->data(view.gridModel()->index(0, 0)).toString(), "below");
    // A change of content in place: one dataChanged signal for the row, and no removal.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(SelectedRows(view), "0");
    QCOMPARE(resets.count(), 0);
}

// --- Termination signals ---------------------------------------------------------------------

// The handler only queues: a signal raised before the loop runs arrives there, in order; the
// previous handlers come back with the object, and a signal ignored at start stays ignored.
void PlatformTest::terminationSignalsReachTheEventLoop() {
    QList<int> got;
    struct sigaction before {};
    // With a null second argument sigaction only reads the present handler and changes nothing.
    QCOMPARE(::sigaction(SIGTERM, nullptr, &before), 0);
    {
        TerminationSignals terminations;
        connect(&terminations, &TerminationSignals::received, this,
                [&](int signal) { got << signal; });
        // raise returns only after the handler has run. The list still being empty below shows
        // that the handler itself emits nothing and leaves that to the event loop.
        QCOMPARE(::raise(SIGHUP), 0);
        QCOMPARE(::raise(SIGINT), 0);
        QCOMPARE(got, QList<int>());
        // The extra parentheses keep the comma of the list from splitting the macro's argument in
        // two.
        QTRY_COMPARE(got, (QList<int>{SIGHUP, SIGINT}));
        // Signal handlers belong to the whole process, so a second object is refused while the
        // first one lives.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, TerminationSignals{});
    }
    struct sigaction now {};
    QCOMPARE(::sigaction(SIGTERM, nullptr, &now), 0);
    // The object has gone out of scope, and its destructor must have put back the handler that was
    // there before.
    QVERIFY(now.sa_handler == before.sa_handler);

    got.clear();
    ::signal(SIGHUP, SIG_IGN);
    {
        TerminationSignals terminations;
        connect(&terminations, &TerminationSignals::received, this,
                [&](int signal) { got << signal; });
        // SIGHUP was set to be ignored before the object was made, as nohup does for a program it
        // starts. Raising it must have no effect; only SIGTERM arrives.
        QCOMPARE(::raise(SIGHUP), 0);
        QCOMPARE(::raise(SIGTERM), 0);
        QTRY_COMPARE(got, QList<int>{SIGTERM});
    }
    QCOMPARE(::sigaction(SIGHUP, nullptr, &now), 0);
    QVERIFY(now.sa_handler == SIG_IGN);
    ::signal(SIGHUP, SIG_DFL);
}

// --- Skin ------------------------------------------------------------------------------------

void PlatformTest::skinAppliesAndRestores() {
    const QString styleBefore = QApplication::style()->name();
    const QPalette paletteBefore = QApplication::palette();
    SkinManager skin;
    QCOMPARE(skin.Active(), false);

    skin.SetActive(true);
    QCOMPARE(skin.Active(), true);
    // Compared in lower case, because a style's name may be written with a capital letter.
    QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    QCOMPARE(QApplication::palette().color(QPalette::Button),
             SkinManager::SkinPalette().color(QPalette::Button));
    QCOMPARE(QApplication::palette().color(QPalette::Dark),
             SkinManager::SkinPalette().color(QPalette::Dark));

    skin.SetActive(false);
    QCOMPARE(skin.Active(), false);
    QCOMPARE(QApplication::style()->name(), styleBefore);
    QCOMPARE(QApplication::palette().color(QPalette::Button),
             paletteBefore.color(QPalette::Button));
}

// --- Single instance -------------------------------------------------------------------------

void PlatformTest::singleInstance() {
    QTemporaryDir dir;
    // Held by pointer so that the first instance can be ended in the middle of the test.
    auto first = std::make_unique<SingleInstance>(QStringLiteral("velmora"), dir.path());
    QVERIFY(first->TryLock());
    // Asking again while already holding the lock succeeds and does not fail on the instance's own
    // lock.
    QVERIFY(first->TryLock());
    QCOMPARE(first->LockFilePath(), dir.filePath(QStringLiteral("velmora.lock")));
    QVERIFY(QFile::exists(first->LockFilePath()));

    SingleInstance second(QStringLiteral("velmora"), dir.path());
    // The lock also works between two objects in one process, which lets the test do without
    // starting a second program.
    QVERIFY(!second.TryLock());
    QVERIFY(!second.Locked());
    // Destroying the holder frees the lock, and the second instance, refused before, can now take
    // it.
    first.reset();
    QVERIFY(second.TryLock());
}

void PlatformTest::singleInstanceTakesOverStaleLocks() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.lock"));
    // Left by a crashed run: a process that no longer exists.
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Three lines: process number, program name, host name. The number is far above what Linux
        // hands out, so no running process can have it. The host must be this one, because a
        // process can only be looked up on its own machine.
        f.write("2147483646\nvelmora\n" + QSysInfo::machineHostName().toLocal8Bit() + "\n");
    }
    {
        SingleInstance instance(QStringLiteral("velmora"), dir.path());
        QVERIFY(instance.TryLock());
    }
    // The instance has taken over the stale file as its own, and removed it at the end of the
    // block.
    QVERIFY(!QFile::exists(path));

    // Garbled by a crash while it was written, and old.
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("garbage");
        // Closed first, so that the buffered text is written before the time is set; a later write
        // would make the file new again.
        f.close();
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Garbled content names no process that could be looked up. Only the age shows that the
        // file is abandoned and not just being written by another instance, hence the time 60
        // seconds back.
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                              QFileDevice::FileModificationTime));
    }
    SingleInstance instance(QStringLiteral("velmora"), dir.path());
    QVERIFY(instance.TryLock());
}

// --- Web view --------------------------------------------------------------------------------

void PlatformTest::urlFromAddress_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("url");  // empty: refused
    QTest::newRow("local path") << "/opt/velmora/html/msms.htm"
                                << "file:///opt/velmora/html/msms.htm";
    QTest::newRow("missing local path with blanks")
        << QStringLiteral("/nowhere/мой файл.htm")
        << QStringLiteral("file:///nowhere/%D0%BC%D0%BE%D0%B9%20%D1%84%D0%B0%D0%B9%D0%BB.htm");
    QTest::newRow("http unchanged") << "http://velmora.example/sms.php?a=1#x"
                                    << "http://velmora.example/sms.php?a=1#x";
    QTest::newRow("https") << "https://www.mts.ru/sms/"
                           << "https://www.mts.ru/sms/";
    QTest::newRow("host without scheme") << "velmora.example/sms.php"
                                         << "http://velmora.example/sms.php";
    QTest::newRow("surrounding blanks") << "  http://a.example/ "
                                        << "http://a.example/";
    QTest::newRow("file url") << "file:///opt/x.htm"
                              << "file:///opt/x.htm";
    // Empty is not the same as refused: an empty or blank address leads to about:blank. The empty
    // "url" in the rows further down is what marks a refusal.
    QTest::newRow("empty") << ""
                           << "about:blank";
    QTest::newRow("blank") << "   "
                           << "about:blank";
    QTest::newRow("broken IPv6 host") << "http://[::1"
                                      << "";
    QTest::newRow("blank in host") << "http://exa mple.com/"
                                   << "";
    QTest::newRow("words") << "a b c"
                           << "";
}

void PlatformTest::urlFromAddress() {
    QFETCH(QString, address);
    QFETCH(QString, url);
    if (url.isEmpty()) {
        try {
            // Must throw. Otherwise the next line reports the failure; QFAIL records it and
            // returns, so the catch block does not see it.
            WebView::UrlFromAddress(U16(address));
            QFAIL("no exception");
        } catch (const std::runtime_error& e) {
            // The message quotes the address as it was entered.
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("Не удалось открыть адрес «%1»").arg(address));
        }
    } else {
        // Compared fully encoded, so that Cyrillic letters and blanks in a path are checked as
        // percent sequences and not in their readable form.
        QCOMPARE(WebView::UrlFromAddress(U16(address)).toString(QUrl::FullyEncoded), url);
    }
}

void PlatformTest::webViewLoadsServedPage() {
    TestHttpServer server;
    QVERIFY(server.isListening());
    server.setPage("/a", QStringLiteral("<html><head><title>Страница А</title></head>"
                                        "<body style='background:#00ff00'>А</body></html>")
                             .toUtf8());
    QWidget window;
    window.setWindowTitle(QStringLiteral("Velmora"));
    auto* web = new WebView(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(web);
    window.resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(web->view()->page()->profile(), web->profile());
    // An off-the-record profile would keep cookies only in memory, and logins would be lost with
    // the view.
    QVERIFY(!web->profile()->isOffTheRecord());
    QCOMPARE(web->profile()->persistentStoragePath(), WebView::ProfileStoragePath());

    // Set up before Navigate, so that the signal cannot be missed; this holds for each of the
    // loads below too.
    QSignalSpy loaded(web->view(), &QWebEngineView::loadFinished);
    // Called through the Browser interface, so the test covers the path that callers knowing only
    // that interface take.
    Browser& browser = *web;
    browser.Navigate(U16(server.url("/a").toString()));
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QCOMPARE(loaded.first().value(0).toBool(), true);
    QCOMPARE(server.requestCount("/a"), 1);
    QCOMPARE(web->view()->url(), server.url("/a"));
    QTRY_COMPARE(web->view()->title(), QStringLiteral("Страница А"));
    // The page's title must not spread to the window around the view.
    QCOMPARE(window.windowTitle(), QStringLiteral("Velmora"));

    // The page is not only loaded but drawn.
    QTRY_COMPARE_WITH_TIMEOUT(web->view()->grab().toImage().pixelColor(web->view()->width() / 2,
                                                                       web->view()->height() / 2),
                              QColor(0, 255, 0), kLoadTimeoutMs);

    // A refused address throws and leaves the page where it was.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, browser.Navigate(u"http://[::1"));
    // The address is checked before anything is loaded, so the exception leaves the shown page
    // untouched.
    QCOMPARE(web->view()->url(), server.url("/a"));
}

void PlatformTest::webViewLoadsLocalFileAndBlank() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("msms.htm"));
    {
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
    // Navigate refuses a plain path, though UrlFromAddress could turn it into a file address.
    // Opening a page from disk therefore takes this separate call.
    web.OpenLocalPage(U16(path));
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QCOMPARE(loaded.last().value(0).toBool(), true);
    QCOMPARE(web.view()->url(), QUrl::fromLocalFile(path));
    QTRY_COMPARE(web.view()->title(), QStringLiteral("local"));

    loaded.clear();
    web.Navigate(u"");
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QCOMPARE(web.view()->url(), QUrl(QStringLiteral("about:blank")));
}

void PlatformTest::webViewBlankTargetStaysInView() {
    TestHttpServer server;
    // The link fills the top 200 pixels without a margin, so the press at (20, 20) further down is
    // sure to hit it.
    server.setPage("/start",
                   "<html><head><title>start</title></head><body style='margin:0'>"
                   "<a id='l' href='/target' target='_blank' style='display:block;"
                   "height:200px'>go</a></body></html>");
    server.setPage("/target", "<html><head><title>target</title></head><body>t</body></html>");
    WebView web;
    web.resize(400, 300);
    web.show();
    QVERIFY(QTest::qWaitForWindowExposed(&web));
    // Remembered to show at the end that the link was opened in the same page object, and not in a
    // new one put in its place.
    QWebEnginePage* page = web.view()->page();
    QSignalSpy popups(&web, &WebView::popupOpened);
    QSignalSpy loaded(web.view(), &QWebEngineView::loadFinished);
    web.Navigate(U16(server.url("/start").toString()));
    QVERIFY(loaded.wait(kLoadTimeoutMs));

    // Pressed by the user: a script's press on a new-tab link counts as a pop-up and is
    // blocked. The first press may come before the page takes input.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // Looked at first in each round, so that no further press follows once the target has
            // been reached.
            if (web.view()->url() == server.url("/target")) return true;
            // The engine draws the page in a child widget that also takes the input; it is the
            // focus proxy of the view, and may not exist yet. Presses sent to the view itself
            // would not reach the page.
            if (QWidget* surface = web.view()->focusProxy()) {
                QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(20, 20));
            }
            // Gives each press up to a second to take effect. On false the macro around it calls
            // the lambda again, and the next press is made.
            return QTest::qWaitFor([&] { return web.view()->url() == server.url("/target"); },
                                   1000);
        }(),
        kLoadTimeoutMs);
    QTRY_COMPARE(web.view()->title(), QStringLiteral("target"));
    QCOMPARE(server.requestCount("/target"), 1);
    QCOMPARE(popups.count(), 0);
    QCOMPARE(web.view()->page(), page);
    QVERIFY(web.findChildren<PopupWindow*>().isEmpty());
}

void PlatformTest::webViewPopupWindow() {
    TestHttpServer server;
    // The script opens its window with a size of its own, which makes it a pop-up and not a link
    // to follow in the same view.
    server.setPage(
        "/opener",
        "<html><head><title>opener</title></head><body style='margin:0;height:100vh'><script>"
        "document.addEventListener('click', () => {"
        "  window.open('/popup', 'captcha', 'width=320,height=240'); });"
        "</script></body></html>");
    // The title is lengthened only if the page can see its opener, so the window title checked
    // below proves that the two pages are connected.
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
    // A QPointer, because the window deletes itself after closing; the pointer then becomes null,
    // which is what the last check waits for.
    QPointer<PopupWindow> popup = popups.first().value(0).value<PopupWindow*>();
    QVERIFY(popup != nullptr);
    QVERIFY(popup->isWindow());
    // Sharing the profile means sharing cookies, so what is entered in the pop-up counts for the
    // opening page as well.
    QCOMPARE(popup->page()->profile(), web.profile());
    // The title of the window begins with host and port, so the user can see whose page it is
    // whatever the page calls itself.
    QTRY_COMPARE_WITH_TIMEOUT(popup->windowTitle(),
                              QStringLiteral("127.0.0.1:%1 — Окно с владельцем").arg(server.port()),
                              kLoadTimeoutMs);
    QCOMPARE(server.requestCount("/popup"), 1);
    QCOMPARE(web.view()->url(), server.url("/opener"));
    // The requested 320 x 240 applies to the page area, not to the window with its frame.
    QTRY_COMPARE(popup->view()->size(), QSize(320, 240));

    popup->page()->runJavaScript(QStringLiteral("window.close();"));
    QTRY_VERIFY_WITH_TIMEOUT(popup.isNull(), kLoadTimeoutMs);
}

void PlatformTest::webViewCookieSurvivesRecreation() {
    // Inside the test case's folder: the engine may still touch the storage for a while after
    // the last view is gone.
    WebView::SetProfileStoragePath(profile_dir_.filePath(QStringLiteral("cookies")));
    TestHttpServer server;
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
        QFile file(QDir(WebView::ProfileStoragePath()).filePath(QStringLiteral("Cookies")));
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("velmora_login");
    };
    QTRY_VERIFY_WITH_TIMEOUT(cookiesOnDisk(), kLoadTimeoutMs);
    {
        WebView web;
        QSignalSpy loaded(web.view(), &QWebEngineView::loadFinished);
        web.Navigate(U16(server.url("/check").toString()));
        QVERIFY(loaded.wait(kLoadTimeoutMs));
        // The new view sends the cookie by itself. A browser returns only name and value, without
        // Max-Age and Path.
        QCOMPARE(server.lastRequestHeader("/check", "Cookie"), QByteArray("velmora_login=42"));
    }
    // Puts back the common folder for the tests that follow.
    WebView::SetProfileStoragePath(profile_dir_.filePath(QStringLiteral("profile")));
}

void PlatformTest::webViewDownload() {
    QTemporaryDir dir;
    TestHttpServer server;
    // The type and the "attachment" disposition make the engine download the file instead of
    // showing it, under the name given here.
    server.setPage("/file", "velmora download\n",
                   {{"Content-Type", "application/octet-stream"},
                    {"Content-Disposition", "attachment; filename=\"velmora-test.txt\""}});
    // The question is answered yes; the notice after the download is the real box.
    BoxAnswerer answerer;
    answerer.answers << QMessageBox::Yes;
    // Decides for each box whether it is really shown. A question is not, and takes its answer
    // from the list above; the notice is, so that it can be examined below.
    answerer.showReal = [](const MessageBoxSpec& content) {
        return content.icon != QMessageBox::Question;
    };
    WebView web;
    QVERIFY(!web.profile()->downloadPath().isEmpty());
    // Sends the file to the temporary folder. The check before it makes sure that the view had set
    // a folder of its own accord.
    web.profile()->setDownloadPath(dir.path());
    QSignalSpy finished(&web, &WebView::downloadFinished);
    web.Navigate(U16(server.url("/file").toString()));
    QVERIFY(finished.wait(kLoadTimeoutMs));
    const QString path = dir.filePath(QStringLiteral("velmora-test.txt"));
    // The signal carries the full path and whether the download succeeded.
    QCOMPARE(finished.first().value(0).toString(), path);
    QCOMPARE(finished.first().value(1).toBool(), true);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("velmora download\n"));

    // The user is told, without a modal box in the way.
    QMessageBox* notice = nullptr;
    for (QMessageBox* box : web.findChildren<QMessageBox*>()) notice = box;
    QVERIFY(notice != nullptr);
    // A modal notice would block the program until somebody closed it, and downloads can end at
    // any time.
    QVERIFY(!notice->isModal());
    QCOMPARE(notice->text(), WebView::DownloadNotice(path, true));
    QVERIFY(notice->text().contains(QDir::toNativeSeparators(path)));
}

void PlatformTest::webViewCertificateErrorAsks_data() {
    QTest::addColumn<bool>("accept");
    // Refused first: the engine remembers an accepted certificate for the host.
    QTest::newRow("refused") << false;
    QTest::newRow("accepted") << true;
}

// Loads a page over TLS from the test server, whose certificate the engine does not accept by
// itself. The view then has to ask the user, and the answer decides whether the page is loaded.
void PlatformTest::webViewCertificateErrorAsks() {
    QFETCH(bool, accept);
    TestHttpServer server(nullptr, TestHttpServer::Transport::kTls);
    QVERIFY(server.isListening());
    server.setPage("/secure", "<html><head><title>secure</title></head><body>s</body></html>");
    WebView web;
    web.resize(300, 200);
    web.show();
    QSignalSpy loaded(web.view(), &QWebEngineView::loadFinished);
    web.Navigate(U16(server.url("/secure").toString()));

    QMessageBox* question = nullptr;
    // The box appears while the load is held up, so the test waits for it and not for
    // loadFinished, which comes only after the answer.
    QTRY_VERIFY_WITH_TIMEOUT(!(web.findChildren<QMessageBox*>().isEmpty()), kLoadTimeoutMs);
    question = web.findChildren<QMessageBox*>().first();
    // No is the default, so pressing Enter without reading does not accept the certificate.
    QCOMPARE(question->defaultButton(), question->button(QMessageBox::No));
    QVERIFY(question->text().contains(QStringLiteral("127.0.0.1")));
    // Until the question is answered, no request for the page may have reached the server.
    QCOMPARE(server.requestCount("/secure"), 0);

    question->button(accept ? QMessageBox::Yes : QMessageBox::No)->click();
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    // A refusal ends the load with loadFinished(false) and without a request; an acceptance lets
    // the same load go on, with exactly one request.
    QCOMPARE(loaded.first().value(0).toBool(), accept);
    QCOMPARE(server.requestCount("/secure"), accept ? 1 : 0);
    if (accept) QTRY_COMPARE(web.view()->title(), QStringLiteral("secure"));
}

}  // namespace velmora

// Supplies main: it creates the QApplication and runs the slots. The generated file included below
// it is needed because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(velmora::PlatformTest)
#include "platform_test.moc"
