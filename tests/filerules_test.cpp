// The table files' save decision (app/files/filerules.h) without a window: one row per rule.
// window_tablefile_test drives the same rules through the window's boxes.

#include <QTest>

#include "app/files/filerules.h"

using velmora::AskRetryAfterFailure;
using velmora::DecideSave;
using velmora::FileState;
using velmora::SaveDecision;
using velmora::SaveOccasion;

Q_DECLARE_METATYPE(FileState)
Q_DECLARE_METATYPE(SaveOccasion)
Q_DECLARE_METATYPE(SaveDecision)

class FileRulesTest : public QObject {
    Q_OBJECT

private slots:
    void decision_data();
    void decision();
    void retryAfterFailure_data();
    void retryAfterFailure();
};

void FileRulesTest::decision_data() {
    QTest::addColumn<FileState>("state");
    QTest::addColumn<SaveOccasion>("occasion");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<SaveDecision>("decision");

    const auto row = [](const char* name, FileState state, SaveOccasion occasion, bool changed,
                        SaveDecision decision) {
        QTest::newRow(name) << state << occasion << changed << decision;
    };
    // A file as it was read is written, whatever the occasion, changed or not.
    row("as read, unchanged, close", FileState::kAsRead, SaveOccasion::kClose, false,
        SaveDecision::kWrite);
    row("as read, changed, session end", FileState::kAsRead, SaveOccasion::kSessionEnd, true,
        SaveDecision::kWrite);
    row("as read, changed, autosave", FileState::kAsRead, SaveOccasion::kAutosave, true,
        SaveDecision::kWrite);
    // An unread file: an unchanged table is never written over it; a changed one asks first,
    // where the occasion may ask.
    row("unread, unchanged, close", FileState::kUnread, SaveOccasion::kClose, false,
        SaveDecision::kLeave);
    row("unread, changed, close", FileState::kUnread, SaveOccasion::kClose, true,
        SaveDecision::kAskReplaceUnread);
    row("unread, changed, signal", FileState::kUnread, SaveOccasion::kSignal, true,
        SaveDecision::kAskReplaceUnread);
    row("unread, changed, on request", FileState::kUnread, SaveOccasion::kOnRequest, true,
        SaveDecision::kAskReplaceUnread);
    row("unread, changed, session end", FileState::kUnread, SaveOccasion::kSessionEnd, true,
        SaveDecision::kLeave);
    row("unread, changed, autosave", FileState::kUnread, SaveOccasion::kAutosave, true,
        SaveDecision::kLeave);
    // A file changed outside: the other program's edit stands unless a changed table and the
    // user's word replace it.
    row("changed outside, unchanged, close", FileState::kChangedOutside, SaveOccasion::kClose,
        false, SaveDecision::kLeave);
    row("changed outside, changed, close", FileState::kChangedOutside, SaveOccasion::kClose, true,
        SaveDecision::kAskReplaceChanged);
    row("changed outside, changed, signal", FileState::kChangedOutside, SaveOccasion::kSignal, true,
        SaveDecision::kAskReplaceChanged);
    row("changed outside, changed, on request", FileState::kChangedOutside,
        SaveOccasion::kOnRequest, true, SaveDecision::kAskReplaceChanged);
    row("changed outside, changed, session end", FileState::kChangedOutside,
        SaveOccasion::kSessionEnd, true, SaveDecision::kLeave);
    row("changed outside, changed, autosave", FileState::kChangedOutside, SaveOccasion::kAutosave,
        true, SaveDecision::kLeave);
}

void FileRulesTest::decision() {
    QFETCH(FileState, state);
    QFETCH(SaveOccasion, occasion);
    QFETCH(bool, changed);
    QFETCH(SaveDecision, decision);
    QCOMPARE(DecideSave(state, occasion, changed), decision);
}

void FileRulesTest::retryAfterFailure_data() {
    QTest::addColumn<SaveOccasion>("occasion");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("ask");

    // Giving up an unchanged table loses nothing; an autosave never asks, the close saves again.
    QTest::newRow("changed, close") << SaveOccasion::kClose << true << true;
    QTest::newRow("unchanged, close") << SaveOccasion::kClose << false << false;
    QTest::newRow("changed, signal") << SaveOccasion::kSignal << true << true;
    QTest::newRow("changed, on request") << SaveOccasion::kOnRequest << true << true;
    QTest::newRow("changed, session end") << SaveOccasion::kSessionEnd << true << true;
    QTest::newRow("changed, autosave") << SaveOccasion::kAutosave << true << false;
}

void FileRulesTest::retryAfterFailure() {
    QFETCH(SaveOccasion, occasion);
    QFETCH(bool, changed);
    QFETCH(bool, ask);
    QCOMPARE(AskRetryAfterFailure(occasion, changed), ask);
}

QTEST_APPLESS_MAIN(FileRulesTest)

#include "filerules_test.moc"
