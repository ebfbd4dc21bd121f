// Message boxes: the error box's text and box, Guarded's routing of exceptions to it, and the
// question box's answers.

#include <stdexcept>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include "platform/boxes/errorbox.h"
#include "platform/boxes/guarded.h"
#include "platform/boxes/question.h"
#include "platform/web/policy/scriptdialogs.h"
#include "testsupport.h"

namespace velmora {

// Runs table-driven checks of the error text, of Guarded and of the real message boxes. A slot
// ending in _data fills the rows that the slot of the same name fetches. Where a BoxAnswerer
// lives, error texts land in its list and are compared there. Where a real box opens, the test
// plays the user: a call that blocks until the answer gets a zero timer queued before it, and a
// box that opens without blocking is found as a child of its parent widget and answered directly.
class BoxesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void errorBoxText_data();
    void errorBoxText();
    void guardedRoutesExceptionsToHook();
    void guardedPassesSignalArguments();
    void errorBoxWithoutHook();
    void questionBoxAnswers_data();
    void questionBoxAnswers();
    void leaveQuestionKeys_data();
    void leaveQuestionKeys();
};

// Test mode points QStandardPaths at separate folders, so the run does not touch the user's own
// files.
void BoxesTest::initTestCase() { QStandardPaths::setTestModeEnabled(true); }

// --- Error box -------------------------------------------------------------------------------

void BoxesTest::errorBoxText_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    // The rows pin a rule on the last character's code: above '.' (0x2E) a point is added, at or
    // below it the text stays. So "x/" (0x2F) becomes "x/.", while "x-" (0x2D) is left alone.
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
    // This row and the next end above U+007F; a comparison in signed bytes would put such
    // characters below '.' and lose the point.
    QTest::newRow("Cyrillic") << QStringLiteral("Ошибка") << QStringLiteral("Ошибка.");
    QTest::newRow("closing guillemet")
        << QStringLiteral("адрес «x»") << QStringLiteral("адрес «x».");
    QTest::newRow("only a point") << "."
                                  << ".";
}

void BoxesTest::errorBoxText() {
    QFETCH(QString, message);
    QFETCH(QString, text);
    QCOMPARE(ErrorBoxText(message), text);
}

void BoxesTest::guardedRoutesExceptionsToHook() {
    BoxAnswerer answerer;
    // A reference, so errors reported after this line are seen through it too.
    const QStringList& shown = answerer.errors;

    int stepsAfterThrow = 0;
    auto failing = Guarded(nullptr, [&] {
        throw std::runtime_error("Не удалось открыть адрес «x»");
        ++stepsAfterThrow;
    });
    failing();
    // An int has no what() to show, so the hook must get the text of UnknownErrorText instead.
    auto odd = Guarded(nullptr, [] { throw 42; });
    odd();
    int ran = 0;
    auto fine = Guarded(nullptr, [&] { ++ran; });
    fine();

    // Two entries in call order: the body that did not throw adds none.
    QCOMPARE(shown, QStringList({QStringLiteral("Не удалось открыть адрес «x»."),
                                 ErrorBoxText(UnknownErrorText())}));
    QCOMPARE(stepsAfterThrow, 0);
    QCOMPARE(ran, 1);
}

void BoxesTest::guardedPassesSignalArguments() {
    BoxAnswerer answerer;
    const QStringList& shown = answerer.errors;
    QPushButton button;
    // A checkable button flips with each click, so clicked carries true, then false.
    button.setCheckable(true);
    int plainCalls = 0;
    QList<bool> checkedArgs;
    // This body takes no argument although clicked sends one. It throws on every click, and the
    // exception must end inside the wrapper: Qt does not support exceptions leaving a slot, and
    // the second connection still has to run.
    QObject::connect(&button, &QPushButton::clicked, &button, Guarded(&button, [&] {
        ++plainCalls;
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

void BoxesTest::errorBoxWithoutHook() {
    const QString savedName = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Velmora"));
    QWidget parent;
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QAbstractButton*> buttons;
    QWidget* boxParent = nullptr;
    // Queued before ShowErrorBox, which returns only once the box is closed; the timer fires in
    // the box's own event loop.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        // Only the size of this list is used later, since the buttons may be gone with the box by
        // then.
        buttons = box->buttons();
        boxParent = box->parentWidget();
        box->button(QMessageBox::Ok)->click();
    });
    ShowErrorBox(&parent, QStringLiteral("Сбой"));
    // Restored before the comparisons, because a failing QCOMPARE leaves the function at once and
    // the name is global to the application.
    QGuiApplication::setApplicationDisplayName(savedName);

    QCOMPARE(caption, QStringLiteral("Velmora"));
    QCOMPARE(text, QStringLiteral("Сбой."));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(boxParent, &parent);
}

// The real box behind AskLater and AskNow: only a press of acceptLabel says yes.
void BoxesTest::questionBoxAnswers_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("yes");
    QTest::newRow("accept pressed") << "accept" << true;
    QTest::newRow("refuse pressed") << "refuse" << false;
    QTest::newRow("Enter: the default") << "enter" << false;
    QTest::newRow("Escape") << "escape" << false;
    QTest::newRow("window closed") << "close" << false;
}

void BoxesTest::questionBoxAnswers() {
    QFETCH(QString, how);
    QFETCH(bool, yes);
    const Question question{QStringLiteral("Загрузка файла"),
                            QStringLiteral("Сохранить <b>файл</b>.pdf?"),
                            QStringLiteral("Сохранить"), QStringLiteral("Отмена")};
    // Used for both AskLater and AskNow, so the two boxes must look the same and answer alike.
    const auto answerBox = [&](QMessageBox* box) {
        QCOMPARE(box->windowTitle(), question.title);
        QCOMPARE(box->text(), question.text);
        // Checked apart from the text: text() returns the tags either way, but only the plain
        // format shows them literally.
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->icon(), QMessageBox::Question);
        QCOMPARE(box->buttons().size(), 2);
        QCOMPARE(box->defaultButton()->text(), question.refuseLabel);
        // Closing the window counts as pressing the escape button, so this covers both the
        // "escape" and the "close" row.
        QCOMPARE(box->escapeButton()->text(), question.refuseLabel);
        QAbstractButton* accept = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == question.acceptLabel) accept = b;
        }
        QVERIFY(accept != nullptr);
        if (how == "accept") accept->click();
        if (how == "refuse") box->defaultButton()->click();
        if (how == "enter") QTest::keyClick(box, Qt::Key_Return);
        if (how == "escape") QTest::keyClick(box, Qt::Key_Escape);
        if (how == "close") box->close();
    };

    QWidget parent;
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    // A list tells "not answered yet" from an answer of no.
    QList<bool> later;
    AskLater(&parent, question, &parent, [&](bool answer) { later << answer; });
    QMessageBox* box = parent.findChild<QMessageBox*>();
    QVERIFY(box != nullptr);
    // Key events need a window that is already on screen.
    QVERIFY(QTest::qWaitForWindowExposed(box));
    answerBox(box);
    QTRY_COMPARE(later, QList<bool>{yes});

    bool now = !yes;
    // AskNow blocks, so its answer has to be queued first.
    QTimer::singleShot(0, [&] {
        auto* modal = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (modal != nullptr) answerBox(modal);
    });
    now = AskNow(&parent, question);
    QCOMPARE(now, yes);
}

// The question before leaving a page: Enter takes the default the box shows (leave), Escape
// stays, and a box that goes unanswered with its window leaves, so that no page can keep the
// user.
void BoxesTest::leaveQuestionKeys_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("answer");
    QTest::newRow("Enter") << "enter" << int(QMessageBox::Yes);
    QTest::newRow("Escape") << "escape" << int(QMessageBox::No);
    QTest::newRow("no answer") << "none" << int(QMessageBox::Yes);
}

void BoxesTest::leaveQuestionKeys() {
    QFETCH(QString, how);
    QFETCH(int, answer);
    const MessageBoxSpec content =
        ScriptDialogs::Box(ScriptDialogs::Kind::kLeave, QUrl(QStringLiteral("http://sms.example/")),
                           QString(), QString(), false);
    QCOMPARE(content.defaultButton, QMessageBox::Yes);
    // The answer for a box nobody pressed, which the "none" row expects below.
    QCOMPARE(DefaultAnswer(content), QMessageBox::Yes);
    QWidget parent;
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QList<int> answers;
    OpenMessageBox(&parent, content, &parent,
                   [&](QMessageBox::StandardButton pressed) { answers << pressed; });
    QMessageBox* box = parent.findChild<QMessageBox*>();
    QVERIFY(box != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(box));
    if (how == "enter") QTest::keyClick(box, Qt::Key_Return);
    if (how == "escape") QTest::keyClick(box, Qt::Key_Escape);
    // Ends the dialog without any button; Rejected is 0, which is no button's code, so the
    // callback must get the default, Yes.
    if (how == "none") box->done(QDialog::Rejected);
    QTRY_COMPARE(answers, QList<int>{answer});
}

}  // namespace velmora

QTEST_MAIN(velmora::BoxesTest)
#include "boxes_test.moc"
