// The queue of one message to many contacts and queue.fdf: read back as it was left, the
// first recipient not done next, rows it does not know listed.

#include "contacts/mailqueue.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "grid/text.h"
#include "tests/filetest.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

class QueueFile : public FolderTest {
protected:
    // As with the journal, the base is set up before the path is asked for.
    void SetUp() override {
        FolderTest::SetUp();
        file_ = File("queue.fdf");
    }
    std::string Bytes() const { return ReadBytes(file_); }

    fs::path file_;
};

TEST_F(QueueFile, GoesOnWithTheFirstRecipientNotDone) {
    MailQueue queue;
    // Both the address and the text hold a bar, so both cells need escaping in the file.
    queue.Start(
        u"МТС", u"http://127.0.0.1/sms?a=1|2", u"Буду в 7\nКупи | хлеба",
        {{u"Иван", "+79161234567"}, {u"Мария", "+380441234567"}, {u"Олег", "+79031112233"}});
    EXPECT_EQ(queue.Current(), 0);
    // Mark takes no position: it settles the recipient at Current() and moves on to the next.
    ASSERT_TRUE(queue.Mark(JournalOutcome::kSent));
    ASSERT_TRUE(queue.Save(file_));
    struct stat st {};
    ASSERT_EQ(::stat(file_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A recipient not yet done has an empty outcome cell. That is all the file says about where
    // the queue stopped.
    EXPECT_EQ(Bytes(), Utf16ToCp1251(u"Вид|Значение|Адрес|Итог|\r\n"
                                     u"Оператор|МТС|http://127.0.0.1/sms?a=1\\p2|\r\n"
                                     u"Текст|Буду в 7\\nКупи \\p хлеба|\r\n"
                                     u"Получатель|Иван|+79161234567|отправлено|\r\n"
                                     u"Получатель|Мария|+380441234567||\r\n"
                                     u"Получатель|Олег|+79031112233||\r\n"));

    MailQueue again;
    EXPECT_TRUE(again.Load(file_).Complete());
    EXPECT_EQ(again.Text(), u"Буду в 7\nКупи | хлеба");
    EXPECT_EQ(again.Address(), u"http://127.0.0.1/sms?a=1|2");
    EXPECT_EQ(again.Count(), 3);
    // The place is found again from the outcomes: recipient 0 is done, so 1 is next and 3 - 1 = 2
    // are waiting.
    EXPECT_EQ(again.Current(), 1);
    EXPECT_EQ(again.Waiting(), 2);
    // Skipping settles a recipient just as sending does. After both marks none is left, Current()
    // is -1 and a further Mark is refused.
    ASSERT_TRUE(again.Mark(JournalOutcome::kSkipped));
    ASSERT_TRUE(again.Mark(JournalOutcome::kSent));
    EXPECT_EQ(again.Current(), -1);
    EXPECT_FALSE(again.Mark(JournalOutcome::kSent));

    again.Clear();
    ASSERT_TRUE(again.Save(file_));
    // A cleared queue is saved as the bare header, which loads as complete and empty rather than
    // as an error.
    EXPECT_EQ(Bytes(), Utf16ToCp1251(u"Вид|Значение|Адрес|Итог|\r\n"));
    MailQueue empty;
    EXPECT_TRUE(empty.Load(file_).Complete());
    EXPECT_TRUE(empty.Empty());
}

TEST_F(QueueFile, RowsItDoesNotKnowAreListed) {
    std::ofstream(file_, std::ios::binary) << Utf16ToCp1251(
        u"Вид|Значение|Адрес|Итог|\r\n"
        u"Получатель|Иван|89161234567||\r\n"
        u"Получатель|Мария|+380441234567|может быть|\r\n"
        u"Что-то|ещё|\r\n"
        u"Получатель|Олег|+79031112233||\r\n");
    MailQueue queue;
    const TableLoad load = queue.Load(file_);
    ASSERT_EQ(load.dropped.size(), 3u);
    EXPECT_EQ(load.dropped[0].line, 2);
    EXPECT_EQ(load.dropped[2].line, 4);
    EXPECT_EQ(queue.Count(), 1);
}

}  // namespace
}  // namespace velmora
