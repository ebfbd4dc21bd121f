// A queue of three recipients killed with SIGKILL in a child process right after the first send
// was recorded, or at any moment of the sends after it: what journal.fdf and queue.fdf hold
// then is what the next start reads. The journal holds exactly the sends made, in order, and
// the queue goes on with the first recipient it has not marked (the journal is written first,
// so it is never behind the queue, and at most the one send a kill cut short is ahead).

#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "contacts/journal.h"
#include "contacts/mailqueue.h"
#include "tests/killedsave.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

const std::vector<MailQueue::Entry> kRecipients = {
    {u"Анна", "+79160000001"}, {u"Борис", "+79160000002"}, {u"Вера", "+79160000003"}};

// One send as the window records it: the journal first, then the queue's mark.
void Send(Journal& journal, MailQueue& queue, const fs::path& dir) {
    const MailQueue::Entry& entry = queue.Entries()[static_cast<size_t>(queue.Current())];
    JournalEntry record{
        u"2027-01-02 03:04:05", queue.OperatorCaption(), u"127.0.0.1", entry.name, entry.number,
        queue.Text(),           JournalOutcome::kSent};
    if (!journal.Record(record, dir / "journal.fdf")) ::_exit(3);
    queue.Mark(JournalOutcome::kSent);
    if (!queue.Save(dir / "queue.fdf")) ::_exit(4);
}

class QueueKill : public ::testing::TestWithParam<unsigned> {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "velmora-queuekill-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr) << std::strerror(errno);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

// max_delay_us: 1 kills at once after the first send; more lets the later sends get under way.
TEST_P(QueueKill, TheRestartGoesOnWithTheFirstRecipientNotDone) {
    std::mt19937 rng(GetParam());
    for (int round = 0; round < 20; ++round) {
        std::error_code ec;
        fs::remove(dir_ / "journal.fdf", ec);
        fs::remove(dir_ / "queue.fdf", ec);
        ASSERT_TRUE(KilledWhileSaving(rng, GetParam(), [&](int ready) {
            Journal journal;
            MailQueue queue;
            queue.Start(u"Первый", u"http://127.0.0.1/", u"Привет", kRecipients);
            if (!queue.Save(dir_ / "queue.fdf")) ::_exit(2);
            Send(journal, queue, dir_);  // the user's first Enter
            (void)::write(ready, "r", 1);
            while (queue.Current() >= 0) Send(journal, queue, dir_);
            for (;;) ::pause();
        }));

        Journal journal;
        MailQueue queue;
        ASSERT_TRUE(journal.Load(dir_ / "journal.fdf").Complete()) << round;
        ASSERT_TRUE(queue.Load(dir_ / "queue.fdf").Complete()) << round;
        const int32_t sent = journal.Count();
        const int32_t marked = queue.Current() < 0 ? queue.Count() : queue.Current();
        ASSERT_GE(sent, 1) << round;
        ASSERT_LE(sent, 3) << round;
        // Never a send the journal lacks; at most the one a kill caught between the two writes.
        EXPECT_TRUE(marked == sent || marked == sent - 1) << round << ": " << sent << " " << marked;
        for (int32_t row = 1; row <= sent; ++row) {
            EXPECT_EQ(journal.At(row).name, kRecipients[static_cast<size_t>(row - 1)].name);
            EXPECT_EQ(journal.At(row).outcome, JournalOutcome::kSent);
        }
        EXPECT_EQ(queue.Count(), 3);
        if (GetParam() == 1 && sent == 1) {
            // Killed right after the first Enter: the second is next.
            EXPECT_EQ(queue.Current(), 1);
            EXPECT_EQ(queue.Waiting(), 2);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Delays, QueueKill, ::testing::Values(1u, 3000u, 30000u));

}  // namespace
}  // namespace velmora
