// The "Журнал" page through its real widgets: journal.fdf beside dat.fdf shown newest first, a
// header click sorts and a second reverses, the search finds as one types, "Очистить…" asks
// first and rewrites the file, the switch is kept in the file, "Экспорт CSV…" writes what is
// shown, and a journal file that could not be read is named at start and never written to.

#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>

#include "app/journal/journaldocument.h"
#include "app/journal/journalmodel.h"
#include "testsupport.h"
#include "windowtest.h"

using namespace velmora::windowtest;

namespace {

// Runs the journal page of the main window against a real journal.fdf and compares the grid with
// the bytes on disk. Each test builds its own window object with its own program folder and puts
// the journal file there before opening the window, because it is read at start. It then works the
// widgets with mouse and keys, and queues answers to message boxes and file dialogs before the
// click that raises them, as such a dialog blocks until answered. The answerer is the one object
// the tests share, so it is cleared before each.
QByteArray Cp1251(const QString& text) { return QByteArray::fromStdString(Cp(text)); }

// Three records, oldest first, as the program appends them.
QByteArray ThreeRecords() {
    // The records differ where the tests need it: two share an operator for the search, one text
    // has an escaped line break (a backslash and an n in the file), and another has a comma, which
    // CSV must quote.
    return Cp1251(QStringLiteral(
        "Дата|Оператор|Сайт|Имя|Номер|Текст|Итог|\r\n"
        "2027-01-01 10:00:00|МТС|mts.ru|Борис|+79161234567|Первое\\nвторая строка|отправлено|\r\n"
        "2027-01-01 11:00:00|Билайн|beeline.ru|Анна|+79031112233|Второе|пропущено|\r\n"
        "2027-01-01 12:00:00|МТС|mts.ru|Вера|+380441234567|Третье, с запятой|отправлено|\r\n"));
}

}  // namespace

// Helpers stay under plain private: and out of the slots section, since QtTest runs private slots
// without arguments as tests.
class WindowJournalTest : public QObject {
    Q_OBJECT

private slots:
    void init() { answerer_.Clear(); }

    void newestFirstSortAndSearch() {
        Window w(Table(2));
        WriteJournal(w, ThreeRecords());
        w.Open();
        QVERIFY(w.Show());
        QTableView* grid = Grid(w);
        // Watches the model through the sorting and searching below and reports a broken model as
        // a test failure. Declared after the window, it is destroyed before the model it watches.
        QAbstractItemModelTester tester(grid->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The reverse of the file's order: 12:00, 11:00, 10:00.
        QCOMPARE(Names(w), (QStringList{"Вера", "Анна", "Борис"}));
        // Row 2 is the oldest record; the line break escaped in its text is shown as a blank,
        // keeping the row on one line.
        QCOMPARE(Cell(w, 2, 5), QStringLiteral("Первое вторая строка"));
        QCOMPARE(Cell(w, 0, 4), QStringLiteral("+380 44 123 4567"));

        // A header click sorts by the name, a second one reverses.
        w.pg()->setCurrentIndex(3);
        const QHeaderView* header = grid->horizontalHeader();
        // A point 5 pixels into the name column, in the coordinates of the header's viewport,
        // which is why the click is sent to the viewport.
        const QPoint nameHeader(header->sectionViewportPosition(3) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, nameHeader);
        const QStringList once = Names(w);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, nameHeader);
        const QStringList twice = Names(w);
        // Either direction may come first; what is fixed is that one click gives the alphabetical
        // order and that the two orders mirror each other.
        QVERIFY(once == (QStringList{"Анна", "Борис", "Вера"}) ||
                twice == (QStringList{"Анна", "Борис", "Вера"}));
        QCOMPARE(once, QStringList({twice[2], twice[1], twice[0]}));

        // The search finds as one types, in the order shown.
        auto* search = w.Get<QLineEdit>("JournalSearchEd");
        search->setFocus();
        QTest::keyClicks(search, "");
        // QTest::keyClicks works with Latin characters, so each Cyrillic letter is sent as a key
        // event that carries its text. Lower-case "мтс" must find the two "МТС" records.
        for (const QChar ch : QStringLiteral("мтс")) {
            QTest::sendKeyEvent(QTest::Click, search, Qt::Key_unknown, QString(ch), {});
        }
        QCOMPARE(Names(w).size(), 2);
        QCOMPARE(w.Get<QLabel>("JournalFoundLabel")->text(), QStringLiteral("Найдено: 2 из 3"));
        // With the old query selected, the first new character replaces it.
        search->selectAll();
        // The number is stored as +79161234567, so the search has to treat a leading 8 as +7 and
        // ignore the blank.
        for (const QChar ch : QStringLiteral("8 916")) {
            QTest::sendKeyEvent(QTest::Click, search, Qt::Key_unknown, QString(ch), {});
        }
        QCOMPARE(Names(w), QStringList{"Борис"});
        QCOMPARE(answerer_.boxes.size(), 0);
    }

    void clearAsksFirstAndRewritesTheFile() {
        Window w(Table(2));
        WriteJournal(w, ThreeRecords());
        w.Open();
        QVERIFY(w.Show());
        w.pg()->setCurrentIndex(3);
        // Queued before the click, because the question is asked and answered inside it.
        answerer_.answers << QMessageBox::Cancel;
        QTest::mouseClick(w.Button("ClearJournalBtn"), Qt::LeftButton);
        QCOMPARE(answerer_.boxes.size(), 1);
        // Cancel is the default, so a stray Enter deletes nothing.
        QCOMPARE(answerer_.boxes[0].defaultButton, QMessageBox::Cancel);
        QCOMPARE(Names(w).size(), 3);
        // Byte for byte the same: a cancelled question must not even rewrite the file.
        QCOMPARE(ReadFile(JournalPath(w)), ThreeRecords());

        answerer_.answers << QMessageBox::Yes;
        QTest::mouseClick(w.Button("ClearJournalBtn"), Qt::LeftButton);
        QCOMPARE(Names(w).size(), 0);
        // The column heading remains, so the file is still a valid empty journal.
        QCOMPARE(ReadFile(JournalPath(w)),
                 Cp1251(QStringLiteral("Дата|Оператор|Сайт|Имя|Номер|Текст|Итог|\r\n")));
        // The rewritten file must stay readable and writable by its owner alone.
        QCOMPARE(ModeOf(JournalPath(w)), mode_t{0600});
        QVERIFY(!w.Button("ClearJournalBtn")->isEnabled());
    }

    void theSwitchIsKeptInTheFile() {
        Window w(Table(2));
        WriteJournal(w, ThreeRecords());
        w.Open();
        QVERIFY(w.Show());
        w.pg()->setCurrentIndex(3);
        auto* keep = w.Get<QCheckBox>("KeepJournalBox");
        QVERIFY(keep->isChecked());
        QTest::mouseClick(keep, Qt::LeftButton);
        QVERIFY(!keep->isChecked());
        // Checked while the window is still open, so the switch has to be saved at once and not on
        // closing. The line breaks on both sides show that it has a line of its own.
        QVERIFY(
            ReadFile(JournalPath(w)).contains(Cp1251(QStringLiteral("\r\nВести журнал|нет|\r\n"))));
        // A second window on the same folder can know the setting only from the file; the switch's
        // line must not be counted as a fourth record.
        w.form().close();
        w.Open();
        QVERIFY(!w.Get<QCheckBox>("KeepJournalBox")->isChecked());
        QCOMPARE(Names(w).size(), 3);
    }

    void exportWritesWhatIsShownAsCsv() {
        Window w(Table(2));
        WriteJournal(w, ThreeRecords());
        w.Open();
        QVERIFY(w.Show());
        w.pg()->setCurrentIndex(3);
        const QString csv = w.Root() + QStringLiteral("/журнал.csv");
        // Arranged before the click, which does not return while the file dialog is open.
        AnswerFileDialog(csv);
        QTest::mouseClick(w.Button("ExportCsvBtn"), Qt::LeftButton);
        const QByteArray bytes = ReadFile(csv);
        // The UTF-8 byte order mark, three bytes, which mid(3) below removes before the text is
        // split.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QStringList lines =
            QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0), QStringLiteral("Дата,Оператор,Сайт,Имя,Номер,Текст,Итог"));
        // The newest record comes first, as in the grid, but the number is written without the
        // grid's blanks, and the text is quoted for its comma.
        QCOMPARE(lines.value(1), QStringLiteral("2027-01-01 12:00:00,МТС,mts.ru,Вера,"
                                                "+380441234567,\"Третье, с запятой\",отправлено"));
        // The heading and three records.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(ModeOf(csv), mode_t{0600});
    }

    void anUnreadJournalIsNamedAndNeverWritten() {
        // A folder in the file's place is unread for every user, root included.
        Window w(Table(2));
        QVERIFY(QDir().mkpath(JournalPath(w)));
        w.Open();
        QVERIFY(w.Show());
        // The box may come up only after the window is shown, hence the wait.
        QTRY_COMPARE(answerer_.boxes.size(), 1);
        QVERIFY(answerer_.boxes[0].text.contains(QStringLiteral("журнала")));
        velmora::JournalEntry entry{
            u"2027-01-02 10:00:00",        u"МТС", u"mts.ru", u"Иван", "+79161234567", u"Привет",
            velmora::JournalOutcome::kSent};
        // The form gives out its journal as const; the cast lets the test call Record() directly,
        // as if a message had been sent, and get the refusal's text back.
        const QString refusal =
            const_cast<velmora::JournalDocument&>(w.form().SentJournal()).Record(entry);
        QVERIFY(refusal.contains(QStringLiteral("не прочитан")));
        w.form().close();
        // Checked after closing, so a write on exit would be caught too: the folder has not been
        // replaced by a file and nothing was put inside it.
        QVERIFY(QFileInfo(JournalPath(w)).isDir());
        QVERIFY(QDir(JournalPath(w)).isEmpty());
    }

private:
    static QString JournalPath(const Window& w) {
        return w.ProgramPath() + QStringLiteral("/journal.fdf");
    }
    // Call it before Open(). The file is closed when f goes out of scope, so the bytes are on disk
    // by the time the window reads them.
    static void WriteJournal(const Window& w, const QByteArray& bytes) {
        QFile f(JournalPath(w));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // The mask strips the file type and leaves the permission bits. If stat fails the result is 0,
    // which can't match the expected 0600.
    static mode_t ModeOf(const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }
    static QTableView* Grid(const Window& w) { return w.Get<QTableView>("JournalGrid"); }
    // Reads through the grid's own model, so row 0 is the first row as currently sorted and
    // filtered, not the first in the file.
    static QString Cell(const Window& w, int row, int column) {
        return Grid(w)->model()->index(row, column).data().toString();
    }
    // Column 3 holds the name. Rows hidden by the search are not in the list, so its size is also
    // the number found.
    static QStringList Names(const Window& w) {
        QStringList names;
        for (int r = 0; r < Grid(w)->model()->rowCount(); ++r) names << Cell(w, r, 3);
        return names;
    }

    // The qualified name is needed: this member hides the free function of the same name.
    void AnswerFileDialog(const QString& path) {
        velmora::windowtest::AnswerFileDialog(this, path);
    }

    velmora::BoxAnswerer answerer_;
};

int main(int argc, char** argv) { return RunMainWindowTest<WindowJournalTest>(argc, argv); }

#include "window_journal_test.moc"
