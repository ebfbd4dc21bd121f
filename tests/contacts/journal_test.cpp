// The journal of sent messages and journal.fdf: records appended and made durable, read back
// exactly, rows the journal does not know listed, the switch, the search.

#include "contacts/journal.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "contacts/unicode.h"
#include "grid/text.h"
#include "tests/filetest.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Builds one journal row with a fixed date, operator and site, so a test names just the recipient,
// the text and the outcome. The fixed operator matters later: the search for "мтс" and
// LastOperator both rely on it.
JournalEntry Entry(const char16_t* name, const char* number, const char16_t* text,
                   JournalOutcome outcome = JournalOutcome::kSent) {
    // The values are positional and follow the column order of journal.fdf: date, operator, site,
    // name, number, text, outcome.
    return {u"2027-01-02 14:03:11", u"МТС", u"www.mts.ru", name, number, text, outcome};
}

class JournalFile : public FolderTest {
protected:
    // The base sets itself up first, before File() is asked for a path. This names the file
    // without creating it: the mkfifo in a later test succeeds just because nothing stands there
    // yet.
    void SetUp() override {
        FolderTest::SetUp();
        file_ = File("journal.fdf");
    }
    std::string Bytes() const { return ReadBytes(file_); }
    // Replaces the whole file, since an ofstream truncates by default. The temporary stream is
    // closed at the end of the statement, so the bytes are there for the next call.
    void Write(const std::string& bytes) const { std::ofstream(file_, std::ios::binary) << bytes; }

    fs::path file_;
};

TEST_F(JournalFile, RecordAppendsWindows1251LinesWithMode0600AndReadsBack) {
    // Under 022 a file asked for with 0666 would come out as 0644. The 0600 checked below
    // therefore has to be the mode the journal itself asks for.
    const mode_t old = ::umask(022);
    Journal journal;
    // The line break, the bar and the emoji are the hard parts: the first two would break a row
    // apart, and Windows-1251 has no emoji.
    const JournalEntry first =
        Entry(u"Иван Петров", "+79161234567", u"Буду в 7\nКупи | хлеба 🙂");
    const JournalEntry second =
        Entry(u"Мария", "+380441234567", u"Пропущено", JournalOutcome::kSkipped);
    std::error_code error;
    ASSERT_TRUE(journal.Record(first, file_, &error)) << error.message();
    ASSERT_TRUE(journal.Record(second, file_, &error)) << error.message();
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(file_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Bytes(), Utf16ToCp1251(u"Дата|Оператор|Сайт|Имя|Номер|Текст|Итог|\r\n"
                                     u"2027-01-02 14:03:11|МТС|www.mts.ru|Иван Петров|+79161234567|"
                                     u"Буду в 7\\nКупи \\p хлеба \\u{1F642}|отправлено|\r\n"
                                     u"2027-01-02 14:03:11|МТС|www.mts.ru|Мария|+380441234567|"
                                     u"Пропущено|пропущено|\r\n"));
    EXPECT_EQ(journal.Count(), 2);
    // Rows are numbered from 1 here, as in the results of Find.
    EXPECT_EQ(journal.At(1), first);

    // A second journal, so that what is compared comes from the file and not from memory.
    Journal again;
    const TableLoad load = again.Load(file_);
    EXPECT_TRUE(load.Complete());
    ASSERT_EQ(again.Count(), 2);
    EXPECT_EQ(again.At(1), first);
    EXPECT_EQ(again.At(2), second);
}

// SIGKILL cannot be caught, so the child runs no destructors and flushes no buffers. What the
// parent then reads is what Record had already handed to the kernel when it returned.
TEST_F(JournalFile, RecordSurvivesAKillRightAfterIt) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Journal journal;
        journal.Load(file_);
        // The child reports through the signal it dies of: SIGKILL if Record succeeded, SIGTERM if
        // not. An ASSERT here would return into the test runner inside the child and go on as a
        // second run.
        const bool ok = journal.Record(Entry(u"Иван", "+79161234567", u"Привет"), file_);
        ::kill(::getpid(), ok ? SIGKILL : SIGTERM);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Checked before WTERMSIG, which has a meaning just for a process ended by a signal; a child
    // that reached _exit fails here.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    Journal journal;
    EXPECT_TRUE(journal.Load(file_).Complete());
    ASSERT_EQ(journal.Count(), 1);
    EXPECT_EQ(journal.At(1).text, u"Привет");
}

TEST_F(JournalFile, ALineCutShortStaysApartFromTheNextRecord) {
    Journal journal;
    ASSERT_TRUE(journal.Record(Entry(u"Иван", "+79161234567", u"Первое"), file_));
    // The tail has no line end, so a plain append would glue the next record to it and spoil both.
    Write(Bytes() + "2027-01-02 14:0");  // a write cut short
    ASSERT_TRUE(journal.Record(Entry(u"Пётр", "+79161234568", u"Второе"), file_));
    Journal again;
    const TableLoad load = again.Load(file_);
    ASSERT_EQ(load.dropped.size(), 1u);
    EXPECT_EQ(load.dropped[0].line, 3);
    ASSERT_EQ(again.Count(), 2);
    EXPECT_EQ(again.At(2).text, u"Второе");
}

TEST_F(JournalFile, RowsItDoesNotKnowAreListedAndKeptOutOfTheTable) {
    // Three rows are wrong in one cell each: a date that is a word, a number starting with 8
    // instead of +7, an unknown outcome. The fourth differs from them just in being right.
    Write(
        Utf16ToCp1251(u"Дата|Оператор|Сайт|Имя|Номер|Текст|Итог|\r\n"
                      u"вчера|МТС|mts.ru|Иван|+79161234567|т|отправлено|\r\n"
                      u"2027-01-02 14:03:11|МТС|mts.ru|Иван|89161234567|т|отправлено|\r\n"
                      u"2027-01-02 14:03:11|МТС|mts.ru|Иван|+79161234567|т|может быть|\r\n"
                      u"2027-01-02 14:03:11|МТС|mts.ru|Иван|+79161234567|т|отправлено|\r\n"));
    Journal journal;
    const TableLoad load = journal.Load(file_);
    EXPECT_FALSE(load.Complete());
    ASSERT_EQ(load.dropped.size(), 3u);
    EXPECT_EQ(load.dropped[0].line, 2);
    EXPECT_EQ(load.dropped[1].line, 3);
    EXPECT_EQ(load.dropped[2].line, 4);
    EXPECT_EQ(journal.Count(), 1);
}

TEST_F(JournalFile, TheSwitchIsKeptAndAJournalSwitchedOffRecordsNothing) {
    Journal journal;
    ASSERT_TRUE(journal.Record(Entry(u"Иван", "+79161234567", u"Раз"), file_));
    journal.SetKeeping(false);
    ASSERT_TRUE(journal.Save(file_));
    // A journal switched off answers true, so true means "no failure" and not "a row was written".
    ASSERT_TRUE(journal.Record(Entry(u"Иван", "+79161234567", u"Два"), file_));
    EXPECT_EQ(journal.Count(), 1);

    Journal again;
    EXPECT_TRUE(again.Load(file_).Complete());
    EXPECT_FALSE(again.Keeping());
    // One row in the file as well: the second text reached neither the table nor the disk.
    EXPECT_EQ(again.Count(), 1);

    again.Clear();
    ASSERT_TRUE(again.Save(file_));
    // Clear takes the rows and leaves the switch, which is stored as a row of its own with two
    // cells.
    EXPECT_EQ(Bytes(), Utf16ToCp1251(u"Дата|Оператор|Сайт|Имя|Номер|Текст|Итог|\r\n"
                                     u"Вести журнал|нет|\r\n"));
}

TEST_F(JournalFile, OnlyARegularFileTakesARecord) {
    // Opening a FIFO for writing normally waits for a reader, and there is none here. Record has
    // to refuse it instead of hanging.
    ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0);
    Journal journal;
    std::error_code error;
    EXPECT_FALSE(journal.Record(Entry(u"Иван", "+79161234567", u"Раз"), file_, &error));
    EXPECT_EQ(error, std::errc::not_supported);
    // A record that could not be written is not added to the table either, so memory and file stay
    // in step.
    EXPECT_EQ(journal.Count(), 0);
    // The FIFO has to go first, as a directory cannot be created over it.
    fs::remove(file_);
    fs::create_directory(file_);
    EXPECT_FALSE(journal.Record(Entry(u"Иван", "+79161234567", u"Раз"), file_, &error));
    EXPECT_EQ(journal.Count(), 0);
}

TEST_F(JournalFile, SearchFindsNamesNumbersAndTextsCaseIgnored) {
    Journal journal;
    ASSERT_TRUE(journal.Record(Entry(u"Семён Петров", "+79161234567", u"Счёт оплачен"), file_));
    ASSERT_TRUE(journal.Record(Entry(u"Мария", "+380441234567", u"Буду в семь"), file_));
    ASSERT_TRUE(journal.Record(Entry(u"Олег", "+79031112233", u"ПЕТРОВ звонил"), file_));
    // Row 1 matches by name, row 3 by a text in capitals; the rows come in table order.
    EXPECT_EQ(journal.Find(u"петров"), (std::vector<int32_t>{1, 3}));
    // "ё" and "е" count as the same letter, so "семен" finds "Семён"; "семь" in row 2 is no match.
    EXPECT_EQ(journal.Find(u"семен"), (std::vector<int32_t>{1}));
    // A number typed the home way is found too: 8 916 123 without its spaces, and with 8 standing
    // for +7, begins +79161234567.
    EXPECT_EQ(journal.Find(u"8 916 123"), (std::vector<int32_t>{1}));
    EXPECT_EQ(journal.Find(u"38044"), (std::vector<int32_t>{2}));
    EXPECT_EQ(journal.Find(u"мтс"), (std::vector<int32_t>{1, 2, 3}));
    // A blank query filters nothing out.
    EXPECT_EQ(journal.Find(u"  "), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_TRUE(journal.Find(u"нет такого").empty());
}

TEST_F(JournalFile, LastOperatorOfAContactElseOfAnySend) {
    Journal journal;
    EXPECT_EQ(journal.LastOperator("+79161234567"), u"");
    JournalEntry toIvan = Entry(u"Иван", "+79161234567", u"Раз");
    toIvan.operatorCaption = u"Билайн";
    ASSERT_TRUE(journal.Record(toIvan, file_));
    ASSERT_TRUE(journal.Record(Entry(u"Мария", "+380441234567", u"Два"), file_));
    JournalEntry skipped = Entry(u"Иван", "+79161234567", u"Три", JournalOutcome::kSkipped);
    skipped.operatorCaption = u"Теле2";
    ASSERT_TRUE(journal.Record(skipped, file_));
    // Two rows are passed over: the later send to another contact, and the contact's own later
    // row, which was skipped and so says nothing about a working operator.
    EXPECT_EQ(journal.LastOperator("+79161234567"), u"Билайн");
    // A number with no rows gets the operator of the last real send, here the one to Мария, and
    // not that of the skipped row after it.
    EXPECT_EQ(journal.LastOperator("+79030000000"), u"МТС");
}

TEST_F(JournalFile, CsvIsRfc4180InUtf8WithAByteOrderMark) {
    Journal journal;
    ASSERT_TRUE(journal.Record(Entry(u"Иван, старший", "+79161234567", u"Он сказал \"да\"\nи ушёл"),
                               file_));
    ASSERT_TRUE(
        journal.Record(Entry(u"Мария", "+380441234567", u"Пока", JournalOutcome::kSkipped), file_));
    // Rows follow the order of the list passed in, 2 before 1. A cell with a comma, quote or line
    // break is put in quotes and its inner quotes are doubled; its line break stays a bare LF,
    // while rows end in CRLF.
    EXPECT_EQ(JournalCsv(journal, {2, 1}),
              "\xEF\xBB\xBF"
              "Дата,Оператор,Сайт,Имя,Номер,Текст,Итог\r\n"
              "2027-01-02 14:03:11,МТС,www.mts.ru,Мария,+380441234567,Пока,пропущено\r\n"
              "2027-01-02 14:03:11,МТС,www.mts.ru,\"Иван, старший\",+79161234567,"
              "\"Он сказал \"\"да\"\"\nи ушёл\",отправлено\r\n");
}

}  // namespace
}  // namespace velmora
