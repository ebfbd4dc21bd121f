// The table files' rules (app/files/filerules.h) without a window: what a load made of the file
// and the save's decision, one row per rule. window_tablefile_test drives the same rules
// through the window's boxes.

#include <QTest>

#include <cerrno>
#include <system_error>

#include "app/files/filerules.h"

using velmora::AskRetryAfterFailure;
using velmora::DecideSave;
using velmora::FileState;
using velmora::LoadResult;
using velmora::OutcomeOfRead;
using velmora::ReadOutcome;
using velmora::SaveDecision;
using velmora::SaveOccasion;
using velmora::TableFileProbe;
using velmora::TableRead;

// The enums become meta types so that Qt Test can store them in its data tables and QFETCH can
// check a fetched type against its column's. The macro specialises a Qt template, so these lines
// have to stay at global scope, outside any namespace.
Q_DECLARE_METATYPE(TableFileProbe::Kind)
Q_DECLARE_METATYPE(LoadResult)
Q_DECLARE_METATYPE(FileState)
Q_DECLARE_METATYPE(SaveOccasion)
Q_DECLARE_METATYPE(SaveDecision)

class FileRulesTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name: readOutcome_data() fills the table, then readOutcome() runs
    // once for each row. Renaming one slot of a pair without the other leaves its QFETCH calls
    // with no data.
    void readOutcome_data();
    void readOutcome();
    void decision_data();
    void decision();
    void retryAfterFailure_data();
    void retryAfterFailure();
};

namespace {

// Zero gives a default-constructed code, because error codes compare by category as well as value:
// a zero in the generic category would not equal std::error_code(). Errno(ENOENT), by contrast,
// compares equal to std::errc::no_such_file_or_directory.
std::error_code Errno(int value) {
    return value == 0 ? std::error_code() : std::error_code(value, std::generic_category());
}

}  // namespace

void FileRulesTest::readOutcome_data() {
    // Each row below streams its values in the order of these columns, and QFETCH finds them by
    // these names, so an added or moved column changes every row too.
    QTest::addColumn<TableFileProbe::Kind>("kind");
    QTest::addColumn<int>("probeErrno");  // 0: none
    QTest::addColumn<int>("readErrno");
    QTest::addColumn<QString>("incomplete");
    QTest::addColumn<LoadResult>("result");
    QTest::addColumn<QString>("cause");

    // The same string is both the input and the expected cause in the last row, so the text about
    // refused rows has to come back word for word.
    const QString refused = QStringLiteral("одна строка не принята (Строка 3: …)");
    // The read error is 0 here, so kMissing has to follow from the probe's kind; the "gone before
    // the read" row reaches the same result from ENOENT with a regular file.
    QTest::newRow("missing") << TableFileProbe::kMissing << 0 << 0 << QString()
                             << LoadResult::kMissing << QString();
    QTest::newRow("read whole") << TableFileProbe::kRegular << 0 << 0 << QString()
                                << LoadResult::kRead << QString();
    // Gone between the look and the read: nothing is there to protect.
    QTest::newRow("gone before the read") << TableFileProbe::kRegular << 0 << ENOENT << QString()
                                          << LoadResult::kMissing << QString();
    QTest::newRow("no permission") << TableFileProbe::kRegular << 0 << EACCES << QString()
                                   << LoadResult::kUnread << QStringLiteral("нет прав на чтение");
    QTest::newRow("read error") << TableFileProbe::kRegular << 0 << EIO << QString()
                                << LoadResult::kUnread
                                << QStringLiteral(
                                       "ошибка ввода-вывода, файл прочитан не полностью");
    // Not opened at all: the probe's kind and error are the read's.
    QTest::newRow("folder") << TableFileProbe::kDirectory << EISDIR << EISDIR << QString()
                            << LoadResult::kUnread << QStringLiteral("это папка, а не файл");
    // ENOTSUP does not by itself say what the path is, so the text that names a FIFO depends on
    // the probe's kind.
    QTest::newRow("FIFO") << TableFileProbe::kFifo << ENOTSUP << ENOTSUP << QString()
                          << LoadResult::kUnread
                          << QStringLiteral("это именованный канал (FIFO), а не обычный файл");
    // The reverse of the FIFO row: the kind is unknown, and only ELOOP can supply the cause.
    QTest::newRow("symlink loop") << TableFileProbe::kUnknown << ELOOP << ELOOP << QString()
                                  << LoadResult::kUnread
                                  << QStringLiteral("символические ссылки на него замкнуты в круг");
    // Read, but a later save would drop rows the table refused.
    QTest::newRow("refused rows") << TableFileProbe::kRegular << 0 << 0 << refused
                                  << LoadResult::kUnread << refused;
}

void FileRulesTest::readOutcome() {
    QFETCH(TableFileProbe::Kind, kind);
    QFETCH(int, probeErrno);
    QFETCH(int, readErrno);
    QFETCH(QString, incomplete);
    QFETCH(LoadResult, result);
    QFETCH(QString, cause);
    // The two error codes go in separately because they can differ: "no permission" has a clean
    // probe and a read that ends in EACCES. QCOMPARE returns at the first mismatch, so a wrong
    // result hides whether the cause was right.
    const ReadOutcome outcome = OutcomeOfRead(TableFileProbe{kind, Errno(probeErrno)},
                                              TableRead{Errno(readErrno), incomplete});
    QCOMPARE(outcome.result, result);
    QCOMPARE(outcome.cause, cause);
}

void FileRulesTest::decision_data() {
    QTest::addColumn<FileState>("state");
    QTest::addColumn<SaveOccasion>("occasion");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<SaveDecision>("decision");

    // The typed parameters keep the column order in one place: a state and an occasion passed the
    // wrong way round do not compile.
    const auto row = [](const char* name, FileState state, SaveOccasion occasion, bool changed,
                        SaveDecision decision) {
        QTest::newRow(name) << state << occasion << changed << decision;
    };
    // A file as it was read is written, whatever the occasion, changed or not.
    row("as read, unchanged, close", FileState::kAsRead, SaveOccasion::kClose, false,
        SaveDecision::kWrite);
    // The same occasion and changed flag give kLeave for an unread file further down, so the
    // file's state alone makes the difference.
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
    // A session end may not ask, so even a changed table is left unwritten here, while a
    // termination signal, two rows up, still gets the question.
    row("unread, changed, session end", FileState::kUnread, SaveOccasion::kSessionEnd, true,
        SaveDecision::kLeave);
    row("unread, changed, autosave", FileState::kUnread, SaveOccasion::kAutosave, true,
        SaveDecision::kLeave);
    // A file changed outside: the other program's edit stands unless a changed table and the
    // user's word replace it.
    row("changed outside, unchanged, close", FileState::kChangedOutside, SaveOccasion::kClose,
        false, SaveDecision::kLeave);
    // Same inputs as "unread, changed, close" except for the state, yet a different question is
    // expected: the two ask decisions are not interchangeable.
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
    // The arguments are the whole input of the decision, which is what lets the table test it
    // without a file or a window.
    QCOMPARE(DecideSave(state, occasion, changed), decision);
}

void FileRulesTest::retryAfterFailure_data() {
    QTest::addColumn<SaveOccasion>("occasion");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("ask");

    // Giving up an unchanged table loses nothing; an autosave never asks, the close saves again.
    QTest::newRow("changed, close") << SaveOccasion::kClose << true << true;
    // Differs from the row above only in the changed flag, so that flag alone turns the question
    // off at a close.
    QTest::newRow("unchanged, close") << SaveOccasion::kClose << false << false;
    QTest::newRow("changed, signal") << SaveOccasion::kSignal << true << true;
    QTest::newRow("changed, on request") << SaveOccasion::kOnRequest << true << true;
    // A session end does ask here, although decision_data() expects kLeave without a question for
    // a changed table over an unread file. The two rules treat this occasion differently and
    // should not be merged.
    QTest::newRow("changed, session end") << SaveOccasion::kSessionEnd << true << true;
    QTest::newRow("changed, autosave") << SaveOccasion::kAutosave << true << false;
}

void FileRulesTest::retryAfterFailure() {
    QFETCH(SaveOccasion, occasion);
    QFETCH(bool, changed);
    QFETCH(bool, ask);
    QCOMPARE(AskRetryAfterFailure(occasion, changed), ask);
}

// This main creates no application object, so the rules under test must work without one and
// without an event loop. The .moc include below is needed because the Q_OBJECT class is defined in
// this .cpp file.
QTEST_APPLESS_MAIN(FileRulesTest)

#include "filerules_test.moc"
