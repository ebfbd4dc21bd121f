// The atomic writer: its own interface, and the grid's saves that go through it.

#include "grid/atomicfile.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "grid/mStrGrid.h"
#include "tests/filetest.h"
#include "tests/killedsave.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "velmora-atomic-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr) << std::strerror(errno);
        dir_ = tmpl;
        target_ = dir_ / "table.fdf";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void WriteOld(const std::string& bytes) {
        ASSERT_TRUE(WriteFileAtomically(target_, bytes));
        ASSERT_EQ(ReadBytes(target_), bytes);
    }
    // Runs write on a writer of target_ (buffer bytes) in a child process whose files may hold
    // at most limit bytes, then commits. 0: the write failed before the commit, the commit was
    // refused and the error names a write's file_too_large; 77: the limit could not be set.
    static int WriteUnderSizeLimit(const fs::path& target, size_t buffer, rlim_t limit,
                                   const std::function<void(AtomicFileWriter&)>& write) {
        const pid_t pid = ::fork();
        if (pid < 0) return -1;
        if (pid == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit lim{limit, limit};
            if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(77);
            AtomicFileWriter w(target, buffer);
            if (!w.Open()) ::_exit(2);
            write(w);
            const bool failed_already = w.Failed();
            const bool committed = w.Commit();
            const bool named =
                w.ErrorText().find("write") == 0 && w.Error() == std::errc::file_too_large;
            ::_exit(!failed_already ? 3 : committed ? 4 : !named ? 5 : 0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir_;
    fs::path target_;
};

// Appends in pieces of the given sizes through a 16-byte buffer, so that pieces smaller than,
// equal to and larger than the buffer and its remainder all occur.
struct ChunkCase {
    // Becomes the last part of the test's name, so it must be unique within the suite and hold
    // only letters and digits, or underscores.
    const char* name;
    std::vector<size_t> pieces;  // 1 means Append(char)

    // GoogleTest finds this friend by the argument's type and prints the case by its name; without
    // it a failure would show the raw bytes of the struct.
    friend void PrintTo(const ChunkCase& c, std::ostream* os) { *os << c.name; }
};

class AtomicFileChunks : public AtomicFileTest, public ::testing::WithParamInterface<ChunkCase> {};

// Builds the expected content alongside the appended pieces and compares the two after Commit.
// With {10, 10, 10} the second piece meets a buffer with 6 bytes free, so it has to be split or
// the buffer written out first.
TEST_P(AtomicFileChunks, WritesEveryByteInOrder) {
    AtomicFileWriter w(target_, 16);
    ASSERT_TRUE(w.Open()) << w.ErrorText();
    std::string want;
    // The letters run on from one piece to the next and start again after z, so a lost, doubled or
    // swapped piece changes the text as well as, in the first two cases, its length.
    char next = 'a';
    for (const size_t n : GetParam().pieces) {
        std::string piece;
        for (size_t i = 0; i < n; ++i) {
            piece += next;
            next = next == 'z' ? 'a' : static_cast<char>(next + 1);
        }
        // A piece of one byte takes the char overload. {15, 1, 1, 1} therefore mixes both: a
        // string of 15, one char that fills the 16 bytes, and two more that come after a full
        // buffer.
        if (n == 1) {
            w.Append(piece[0]);
        } else {
            w.Append(piece);
        }
        want += piece;
    }
    ASSERT_TRUE(w.Commit()) << w.ErrorText();
    EXPECT_EQ(ReadBytes(target_), want);
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"table.fdf"});
}

INSTANTIATE_TEST_SUITE_P(Cases, AtomicFileChunks,
                         ::testing::Values(ChunkCase{"Nothing", {}}, ChunkCase{"OneByte", {1}},
                                           ChunkCase{"ExactlyTheBuffer", {16}},
                                           ChunkCase{"BytesPastAFullBuffer", {15, 1, 1, 1}},
                                           ChunkCase{"OverflowingTheRemainder", {10, 10, 10}},
                                           ChunkCase{"LargerThanTheBuffer", {3, 40, 2, 33, 16, 17}},
                                           ChunkCase{"ManyBytes", std::vector<size_t>(100, 1)}),
                         [](const auto& p) { return std::string(p.param.name); });

// Parts made on several threads through a 64-byte buffer: bytes, texts shorter and longer than
// the buffer and room reserved in place, of lengths that put every part's edges and every
// buffer's edge anywhere. The file holds the parts in order, as if appended one after another.
class AtomicFileParts : public AtomicFileTest {
protected:
    static constexpr size_t kParts = 300;
    static constexpr size_t kBuffer = 64;
    enum class Op { kByte, kReserve, kAppend };
    // What part i appends, the same on every call: up to 11 pieces of 0 to 259 bytes.
    static std::vector<std::pair<Op, std::string>> Ops(size_t i) {
        std::mt19937 random(static_cast<uint32_t>(i));
        std::vector<std::pair<Op, std::string>> ops;
        const auto pieces = random() % 12;
        for (uint32_t k = 0; k < pieces; ++k) {
            const auto kind = random() % 4;
            const size_t n = kind == 3 ? 60 + random() % 200 : random() % 70;
            const char c = static_cast<char>('a' + (i + k) % 26);
            if (kind == 0) {
                ops.emplace_back(Op::kByte, std::string(1, c));
            } else if (kind == 1 && n <= kBuffer) {
                ops.emplace_back(Op::kReserve, std::string(n, c));
            } else {
                ops.emplace_back(Op::kAppend, std::string(n, c));
            }
        }
        ops.emplace_back(Op::kAppend, "|" + std::to_string(i) + "\r\n");
        return ops;
    }
    static std::string Wanted() {
        std::string want;
        for (size_t i = 0; i < kParts; ++i)
            for (const auto& [op, text] : Ops(i)) want += text;
        return want;
    }
    static void Produce(size_t i, AtomicFileWriter::Part& part) {
        for (const auto& [op, text] : Ops(i)) {
            if (op == Op::kByte) {
                part.Append(text[0]);
            } else if (op == Op::kReserve) {
                char* at = part.Reserve(text.size());
                if (at == nullptr) return;  // the save has failed
                std::memcpy(at, text.data(), text.size());
                part.Advance(text.size());
            } else {
                part.Append(text);
            }
        }
    }
};

TEST_F(AtomicFileParts, WritesThePartsInOrderWhateverThreadMadeThem) {
    const std::string want = Wanted();
    for (const size_t buffer : {kBuffer, AtomicFileWriter::kDefaultBufferSize}) {
        SCOPED_TRACE(buffer);
        WriteOld("old");
        AtomicFileWriter w(target_, buffer);
        ASSERT_TRUE(w.Open()) << w.ErrorText();
        w.Append("head:");
        w.AppendParts(kParts, [](size_t i, AtomicFileWriter::Part& part) { Produce(i, part); });
        w.Append(":tail");
        ASSERT_TRUE(w.Commit()) << w.ErrorText();
        EXPECT_EQ(ReadBytes(target_), "head:" + want + ":tail");
        EXPECT_EQ(Entries(dir_), std::set<std::string>{"table.fdf"});
    }
}

TEST_F(AtomicFileParts, AFailedWriteOrAThrowMidwayKeepsTheOldFile) {
    WriteOld("old");
    // A file-size limit stops a write a third of the way through.
    const int limited =
        WriteUnderSizeLimit(target_, kBuffer, Wanted().size() / 3, [](AtomicFileWriter& w) {
            w.AppendParts(kParts, [](size_t i, AtomicFileWriter::Part& part) { Produce(i, part); });
        });
    if (limited != 77) {
        EXPECT_EQ(limited, 0);
    }
    EXPECT_EQ(ReadBytes(target_), "old");
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"table.fdf"});

    // A part that throws stops the others; the exception comes out of AppendParts once every
    // thread is done, and nothing replaces the file.
    {
        AtomicFileWriter w(target_, kBuffer);
        ASSERT_TRUE(w.Open()) << w.ErrorText();
        EXPECT_THROW(w.AppendParts(kParts,
                                   [](size_t i, AtomicFileWriter::Part& part) {
                                       if (i == kParts / 2) throw std::runtime_error("part");
                                       Produce(i, part);
                                   }),
                     std::runtime_error);
    }
    EXPECT_EQ(ReadBytes(target_), "old");
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"table.fdf"});
}

// Where the temporary lives while the new content is written: an unnamed file shows nowhere, a
// named one sits beside the target under a name that tells whose it is.
struct TempKindCase {
    // Names the test; the flag below goes to SetUnnamedTemporary and also picks which of the two
    // expectations the test checks before Commit.
    const char* name;
    bool unnamed;

    friend void PrintTo(const TempKindCase& c, std::ostream* os) { *os << c.name; }
};

class AtomicFileTempKinds : public AtomicFileTest,
                            public ::testing::WithParamInterface<TempKindCase> {};

// Looks at the folder twice, between Append and Commit and again after Commit. In between, the
// target must still read as the old content for both kinds of temporary; afterwards the new
// content and a single entry must be there.
TEST_P(AtomicFileTempKinds, TemporaryIsUnseenOrBesideTheTargetUntilCommit) {
    WriteOld("old");
    AtomicFileWriter w(target_);
    w.SetUnnamedTemporary(GetParam().unnamed);
    ASSERT_TRUE(w.Open()) << w.ErrorText();
    // 3 << 20 is 3145728 bytes. The target read on the next line must still be "old" although all
    // of them have been appended, so none of them may go into the target before Commit.
    w.Append(std::string(3 << 20, 'n'));
    EXPECT_EQ(ReadBytes(target_), "old");
    const std::set<std::string> during = Entries(dir_);
    if (GetParam().unnamed) {
        EXPECT_TRUE(w.TempPath().empty());
        EXPECT_EQ(during, std::set<std::string>{"table.fdf"});
    } else {
        EXPECT_EQ(w.TempPath().parent_path(), dir_);
        const std::string name = w.TempPath().filename().string();
        // The name is a dot, the target's name, a dot, the pid and a dash, then 8 characters and
        // the 4 of ".tmp". For pid 1234 the prefix has 16 characters and the whole name 28.
        // StaleTemporaries relies on the same pattern.
        const std::string prefix = ".table.fdf." + std::to_string(::getpid()) + "-";
        EXPECT_EQ(name.rfind(prefix, 0), 0u) << name;
        EXPECT_EQ(name.size(), prefix.size() + 8 + 4) << name;
        EXPECT_EQ(during, (std::set<std::string>{"table.fdf", name}));
    }
    ASSERT_TRUE(w.Commit()) << w.ErrorText();
    // Once committed, the temporary has become the target, so the writer has no temporary path to
    // report.
    EXPECT_TRUE(w.TempPath().empty());
    EXPECT_EQ(ReadBytes(target_), std::string(3 << 20, 'n'));
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"table.fdf"});
}

INSTANTIATE_TEST_SUITE_P(Cases, AtomicFileTempKinds,
                         ::testing::Values(TempKindCase{"Unnamed", true},
                                           TempKindCase{"Named", false}),
                         [](const auto& p) { return std::string(p.param.name); });

// Covers the two ways of giving up a save: an explicit Discard, after which Commit must return
// false, and a writer that goes out of scope while still open. Both have bytes appended, and
// neither may change the target or leave an entry.
TEST_F(AtomicFileTest, DiscardAndDestructionLeaveTheTarget) {
    WriteOld("old");
    {
        AtomicFileWriter w(target_);
        ASSERT_TRUE(w.Open());
        w.Append(std::string(5000000, 'x'));
        w.Discard();
        EXPECT_FALSE(w.Commit());
    }
    {
        AtomicFileWriter w(target_);
        ASSERT_TRUE(w.Open());
        w.Append("never committed");
    }
    EXPECT_EQ(ReadBytes(target_), "old");
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"table.fdf"});
}

TEST_F(AtomicFileTest, KeepsThePermissionBitsOfTheReplacedFile) {
    WriteOld("old");
    // 0604 is not what a new file would get under the common umask 022 (0666 less 022 is 0644), so
    // there the bits can only come from the replaced file.
    ASSERT_EQ(::chmod(target_.c_str(), 0604), 0);
    ASSERT_TRUE(WriteFileAtomically(target_, "new"));
    struct stat st {};
    ASSERT_EQ(::stat(target_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
}

TEST_F(AtomicFileTest, RootKeepsTheOwnerAndTheModeOfAnotherUsersFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may replace another user's file";
    WriteOld("old");
    // The two ids differ from each other and need no account on the machine, since chown takes
    // plain numbers. A swap of user and group would show in the checks below.
    ASSERT_EQ(::chown(target_.c_str(), 4321, 4322), 0);
    ASSERT_EQ(::chmod(target_.c_str(), 02750), 0);  // a change of owner clears the set-id bit
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(target_, "new", &error)) << error;
    EXPECT_EQ(ReadBytes(target_), "new");
    struct stat st {};
    ASSERT_EQ(::stat(target_.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
    EXPECT_EQ(st.st_mode & 07777, 02750u);
}

TEST_F(AtomicFileTest, LongFileNamesStillGetATemporary) {
    // Common file systems allow 255 bytes for a name. The pattern of the named temporaries would
    // turn 250 characters and a four-digit pid into 1 + 250 + 1 + 4 + 1 + 12 = 269, so the whole
    // name cannot go into it.
    const fs::path target = dir_ / std::string(250, 'n');
    EXPECT_TRUE(WriteFileAtomically(target, "x"));
    EXPECT_EQ(ReadBytes(target), "x");
    EXPECT_EQ(Entries(dir_).size(), 1u);
}

// Checks both ways of learning about a failure: the text that WriteFileAtomically fills in, and
// the code a writer keeps.
TEST_F(AtomicFileTest, FailureNamesTheStepAndTheCause) {
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(dir_ / "no" / "such" / "folder.fdf", "x", &error));
    // This matches the beginning of a path as well, so the text may name the folder "no" or the
    // deeper "no/such". The cause on the next line is the system's English message and needs a
    // locale that gives it in English.
    EXPECT_NE(error.find("open " + (dir_ / "no").string()), std::string::npos) << error;
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;

    AtomicFileWriter w(dir_ / "no" / "file");
    EXPECT_FALSE(w.Open());
    EXPECT_EQ(w.Error(), std::errc::no_such_file_or_directory);
    // After a failed Open the caller may go on without a check: Append is ignored and Commit
    // reports the failure.
    w.Append("ignored");
    EXPECT_FALSE(w.Commit());
}

TEST_F(AtomicFileTest, WriteErrorFailsTheCommitAndRemovesTheTemporary) {
    // A file-size limit makes the write of the second buffer come up short, then fail.
    WriteOld("old");
    const int limited = WriteUnderSizeLimit(
        target_, 64, 100, [](AtomicFileWriter& w) { w.Append(std::string(1000, 'y')); });
    if (limited == 77) GTEST_SKIP() << "setrlimit refused";
    EXPECT_EQ(limited, 0);
    EXPECT_EQ(ReadBytes(target_), "old");
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"table.fdf"});
}

// --- Temporaries of earlier saves --------------------------------------------------------------

// A process that has ended: its pid names no process until the system reuses it.
pid_t DeadPid() {
    // The wait is what frees the pid. A child that has ended but was not waited for still counts
    // as a process, and a signal sent to test its pid would succeed.
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// A child that holds a lock on path (when given) until it is killed.
class LiveWriter {
public:
    // Returns only when the child is ready. The child writes one byte to the pipe after it has the
    // lock, and the parent blocks in read until then. If the child exits early, its end of the
    // pipe closes and, as the parent has closed its own writing end, read returns 0 and pid()
    // gives -1, which the tests check for.
    explicit LiveWriter(const fs::path& locked) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            if (!locked.empty()) {
                // An flock lock belongs to the open file, not to the path. The child opens the
                // file itself and never closes it, so the lock lasts as long as the child does.
                const int fd = ::open(locked.c_str(), O_RDONLY);
                if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
            }
            if (::write(ready[1], "r", 1) != 1) ::_exit(1);
            // pause returns after a signal that has a handler, hence the loop: the child must not
            // fall through into the rest of the test.
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        if (::read(ready[0], &byte, 1) != 1) pid_ = -1;
        ::close(ready[0]);
    }
    LiveWriter(const LiveWriter&) = delete;
    LiveWriter& operator=(const LiveWriter&) = delete;
    ~LiveWriter() {
        // The check matters: kill with -1 would signal every process this user may signal, and
        // with 0 the whole process group. After the kill, the wait ensures that the child is gone
        // and its lock released before the destructor returns.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// Whose pid the test puts into the entry's name: that of a child already ended and waited for,
// that of the test itself, or that of a LiveWriter.
enum class Writer : uint8_t { kDead, kThisProcess, kLiveChild };

// One entry found in the folder by a save of table.fdf, described by its name, the state of the
// process named in it, and any lock. The test builds the entry from these fields, saves once and
// looks whether it is still there.
struct StaleCase {
    const char* name;
    const char* entry;  // {p} stands for the writer's pid
    Writer writer;      // whose pid the name holds
    bool locked;        // someone alive holds a lock on the file
    bool symlink;       // the entry is a symbolic link to a file outside the folder
    // The expected outcome: true when the save has to delete the entry, false when it has to leave
    // it.
    bool removed;

    friend void PrintTo(const StaleCase& c, std::ostream* os) { *os << c.name; }
};

class StaleTemporaries : public AtomicFileTest, public ::testing::WithParamInterface<StaleCase> {};

// Sets the entry up, saves the target once and checks three things: the save succeeds whatever
// lies beside it, the entry is gone or kept as the case says, and the file outside the folder is
// untouched.
TEST_P(StaleTemporaries, GoOnlyWhenTheirWriterIsGone) {
    const StaleCase& c = GetParam();
    WriteOld("old");
    // This file lies beside dir_ and not in it, so TearDown does not remove it; the last line of
    // the test does. Its name is made from the unique folder name, so that tests running together
    // do not share it.
    const fs::path victim = dir_.string() + "-victim";
    ASSERT_TRUE(WriteFileAtomically(victim, "victim"));
    std::unique_ptr<LiveWriter> live;
    // Starts with the ended child or this process; for kLiveChild the pid is replaced below. That
    // child holds no lock, as it gets an empty path.
    pid_t pid = c.writer == Writer::kDead ? DeadPid() : ::getpid();
    if (c.writer == Writer::kLiveChild) {
        live = std::make_unique<LiveWriter>(fs::path());
        pid = live->pid();
        ASSERT_GT(pid, 0);
    }
    std::string entry = c.entry;
    // With pid 1234, ".table.fdf.{p}-abcdefgh.tmp" becomes ".table.fdf.1234-abcdefgh.tmp". Each
    // case must contain {p}: without it find returns npos and replace throws.
    entry.replace(entry.find("{p}"), 3, std::to_string(pid));
    const fs::path stale = dir_ / entry;
    if (c.symlink) {
        fs::create_symlink(victim, stale);
    } else {
        ASSERT_TRUE(WriteFileAtomically(stale, "stale"));
    }
    int own_lock = -1;
    // Locks through a descriptor of its own. flock sets separately opened files against each other
    // even within one process, so this stands for another save of the same process. The descriptor
    // has to stay open until the checks are done.
    if (c.locked && c.writer == Writer::kThisProcess) {
        own_lock = ::open(stale.c_str(), O_RDONLY);
        ASSERT_EQ(::flock(own_lock, LOCK_EX), 0);
    } else if (c.locked) {
        // The child that holds the lock is not the process named in the entry. No case joins
        // kLiveChild with locked; one that did would replace, and so kill, the child whose pid the
        // name already holds.
        live = std::make_unique<LiveWriter>(stale);
        ASSERT_GT(live->pid(), 0);
    }

    EXPECT_TRUE(WriteFileAtomically(target_, "new"));
    EXPECT_EQ(ReadBytes(target_), "new");
    // symlink_status looks at the entry itself. A plain exists would follow the link and report on
    // the file outside the folder.
    EXPECT_EQ(fs::exists(fs::symlink_status(stale)), !c.removed);
    EXPECT_EQ(ReadBytes(victim), "victim");
    if (own_lock >= 0) ::close(own_lock);
    fs::remove(victim);
}

// Together the cases give the rule: an entry goes only if it has the target's name, a pid, exactly
// 8 lower-case letters or digits and ".tmp" with nothing after it, is no link, is not locked, and
// names an ended process or this one. "abcdefg" has 7 characters and so is left alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, StaleTemporaries,
    ::testing::Values(StaleCase{"OfAnEndedProcess", ".table.fdf.{p}-abcdefgh.tmp", Writer::kDead,
                                false, false, true},
                      // This pid's earlier holder: no save of this process holds it.
                      StaleCase{"OfThisPidUnlocked", ".table.fdf.{p}-0123zzzz.tmp",
                                Writer::kThisProcess, false, false, true},
                      StaleCase{"OfAnotherSaveInThisProcess", ".table.fdf.{p}-abcdefgh.tmp",
                                Writer::kThisProcess, true, false, false},
                      // A live writer between creating its temporary and locking it.
                      StaleCase{"OfALiveProcessNotYetLocked", ".table.fdf.{p}-abcdefgh.tmp",
                                Writer::kLiveChild, false, false, false},
                      StaleCase{"LockedUnderAnEndedPid", ".table.fdf.{p}-abcdefgh.tmp",
                                Writer::kDead, true, false, false},
                      StaleCase{"OfAnotherFile", ".other.fdf.{p}-abcdefgh.tmp", Writer::kDead,
                                false, false, false},
                      StaleCase{"ShortSuffix", ".table.fdf.{p}-abcdefg.tmp", Writer::kDead, false,
                                false, false},
                      StaleCase{"UpperCaseSuffix", ".table.fdf.{p}-ABCDEFGH.tmp", Writer::kDead,
                                false, false, false},
                      StaleCase{"MoreAfterTheName", ".table.fdf.{p}-abcdefgh.tmp.keep",
                                Writer::kDead, false, false, false},
                      StaleCase{"SymbolicLinkNamedLikeOne", ".table.fdf.{p}-abcdefgh.tmp",
                                Writer::kDead, false, true, false}),
    [](const auto& p) { return std::string(p.param.name); });

// Saves through named temporaries (as on a file system without unnamed files), killed at random
// moments: the target is always one whole version, and the next save leaves no temporary.
TEST_F(AtomicFileTest, KilledSavesLeaveAWholeFileAndTheNextSaveClearsTheirTemporaries) {
    // The versions differ in letter and in length, so a cut, mixed or partly overwritten file
    // equals neither of them.
    const std::string a(4 << 20, 'a');
    const std::string b(3 << 20, 'b');
    WriteOld(a);
    // A new seed each run varies the moments of the kills; it is part of each trace, so that a
    // failure tells which random sequence led to it.
    const unsigned seed = std::random_device{}();
    std::mt19937 rng(seed);
    int left = 0;
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seed));
        // The child saves without end, b and a in turn, and leaves the loop by itself only through
        // ::_exit with a code for the failed step. It reports ready in the first pass between
        // Append and Commit, when a named temporary already exists. Each round starts with a in
        // the target, so b goes first and the first commit changes the file.
        ASSERT_TRUE(KilledWhileSaving(rng, 30000, [&](int ready) {
            for (unsigned n = 0;; ++n) {
                AtomicFileWriter w(target_);
                w.SetUnnamedTemporary(false);
                if (!w.Open()) ::_exit(2);
                w.Append(n % 2 == 0 ? b : a);
                if (n == 0 && ::write(ready, "r", 1) != 1) ::_exit(3);
                if (!w.Commit()) ::_exit(4);
            }
        }));
        const std::string now = ReadBytes(target_);
        EXPECT_TRUE(now == a || now == b) << "the file holds " << now.size() << " bytes";
        // More than the target in the folder means that the kill fell between the creation of a
        // temporary and its commit. Those rounds are the ones that test the clearing.
        if (Entries(dir_).size() > 1) ++left;
        // This save has two tasks: it must clear what the killed one left, and it puts a back for
        // the next round.
        ASSERT_TRUE(WriteFileAtomically(target_, a));
        EXPECT_EQ(Entries(dir_), std::set<std::string>{"table.fdf"});
    }
    // Otherwise every kill missed the saves and the clearing went untested.
    EXPECT_GT(left, 0);
    RecordProperty("kills_that_left_a_temporary", left);
}

// --- Through the grid's SaveToFile ------------------------------------------------------------

// The grid saves its files with the atomic writer: the rules above, met at the grid's entry.
class GridSaveTest : public FolderTest {};

// The old content is the longer one, so bytes of it left after the new text would show in the
// comparison. A single column gives "new" and the line end, with no separator after it.
TEST_F(GridSaveTest, SaveReplacesTheFileAndKeepsItsPermissions) {
    WriteBytes(File(), "old content that is longer than the new one\r\n");
    ASSERT_EQ(::chmod(File().c_str(), 0640), 0);
    TmStrGrid g;
    Fill(g, {{"new"}});
    EXPECT_TRUE(g.SaveToFile(File(), "|"));
    EXPECT_EQ(ReadBytes(File()), "new\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(File().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"dat.fdf"});
}

TEST_F(GridSaveTest, NewFileGetsTheUsualModeLessTheUmask) {
    // 0666 less 027 is 0640. The umask belongs to the whole process, so it is put back straight
    // after the save and before the first ASSERT, which could leave the test early.
    const mode_t old_mask = ::umask(027);
    TmStrGrid g;
    const bool saved = g.SaveToFile(File(), "|");
    ::umask(old_mask);
    ASSERT_TRUE(saved);
    struct stat st {};
    ASSERT_EQ(::stat(File().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// The save has to go to the file behind the link: a rename onto File() itself would put a plain
// file in the link's place and leave the real one old. The last check shows that the real folder
// holds no temporary either.
TEST_F(GridSaveTest, SaveThroughASymbolicLinkReplacesTheFileItNames) {
    fs::create_directory(dir_ / "real");
    WriteBytes(dir_ / "real" / "dat.fdf", "old\r\n");
    fs::create_symlink(dir_ / "real" / "dat.fdf", File());
    TmStrGrid g;
    Fill(g, {{"new"}});
    EXPECT_TRUE(g.SaveToFile(File(), "|"));
    EXPECT_TRUE(fs::is_symlink(File()));
    EXPECT_EQ(ReadBytes(dir_ / "real" / "dat.fdf"), "new\r\n");
    EXPECT_EQ(Entries(dir_ / "real"), std::set<std::string>{"dat.fdf"});
}

// Tries a path whose folder is missing and a path that is itself a folder. The entries at the end
// show that the first save did not create "missing" and that the second left nothing beside or
// inside "folder".
TEST_F(GridSaveTest, SaveFailsWhereNoFileCanBeMade) {
    TmStrGrid g;
    EXPECT_FALSE(g.SaveToFile(dir_ / "missing" / "dat.fdf", "|"));
    fs::create_directory(dir_ / "folder");
    EXPECT_FALSE(g.SaveToFile(dir_ / "folder", "|"));
    EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"folder"});
    EXPECT_TRUE(Entries(dir_ / "folder").empty());
}

// --- Failed saves leave the old file -----------------------------------------------------------

// A table of about `bytes` bytes, larger than the writer's buffer when bytes is.
TmStrGrid& BigGrid(TmStrGrid& g, int32_t bytes) {
    // A row takes a little under 40 bytes: "row 12345" has 9 characters, the second cell 25, and
    // separators and line end add about 4. The result thus falls slightly short of bytes. The
    // added 1 gives at least one row, so 10 still makes a table.
    const int32_t rows = bytes / 40 + 1;
    g.SetColCount(3);
    g.SetRowCount(rows);
    for (int32_t r = 0; r < rows; ++r) {
        g.SetCells(0, r, "row " + std::to_string(r));
        g.SetCells(1, r, "http://www.example.ru/sms");
    }
    return g;
}

TEST_F(GridSaveTest, SaveIntoAReadOnlyFolderFailsAndKeepsTheOldFile) {
    WriteBytes(File(), kOldFile);
    // The file is the saver's and writable: only the folder refuses the save.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(File().c_str(), 65534, 65534), 0);
    }
    // Creating or renaming an entry needs write permission on the folder, not on the file. With
    // 0555 the folder refuses both, while the file inside could still be written in place.
    ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
    // Giving up root cannot be undone, so it happens in a child. The groups go before the user id,
    // since after setuid the process may no longer change them. The child returns 0 for success,
    // kSkip if the setup is refused and 1 with a message otherwise.
    EXPECT_CHILD_OK(RunInChild([&](std::string& msg) {
        // Root ignores permission bits: drop to an unprivileged user first.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            msg = std::string("cannot drop to an unprivileged user: ") + std::strerror(errno);
            return kSkip;
        }
        TmStrGrid g;
        Fill(g, {{"new", "table"}});
        std::error_code ec;
        if (g.SaveToFile(File(), "|", &ec)) {
            msg = "SaveToFile reported success in a read-only folder";
            return 1;
        }
        if (ec != std::errc::permission_denied) {
            msg = "SaveToFile failed with " + ec.message();
            return 1;
        }
        return 0;
    }));
    EXPECT_EQ(ReadBytes(File()), kOldFile);
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"dat.fdf"});
}

struct LimitCase {
    const char* name;
    rlim_t limit;
    int32_t table_bytes;

    friend void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }
};

class SaveUnderFileSizeLimit : public GridSaveTest,
                               public ::testing::WithParamInterface<LimitCase> {};

// The saving runs in a child, because the limit would stay on the test process; the parent then
// checks that the old bytes are intact and that no temporary is left.
TEST_P(SaveUnderFileSizeLimit, FailsPartWayAndKeepsTheOldFile) {
    const LimitCase& c = GetParam();
    WriteBytes(File(), kOldFile);
    EXPECT_CHILD_OK(RunInChild([&](std::string& msg) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit lim{c.limit, c.limit};
        if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) {
            msg = std::string("setrlimit refused: ") + std::strerror(errno);
            return kSkip;
        }
        TmStrGrid g;
        std::error_code ec;
        // BigGrid fills g and returns the same object, so g must outlive the call chain.
        if (BigGrid(g, c.table_bytes).SaveToFile(File(), "|", &ec)) {
            msg = "SaveToFile reported success past the file-size limit";
            return 1;
        }
        if (ec != std::errc::file_too_large) {
            msg = "SaveToFile failed with " + ec.message();
            return 1;
        }
        return 0;
    }));
    EXPECT_EQ(ReadBytes(File()), kOldFile);
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"dat.fdf"});
}

// The limits stop the save at different points: at 0 not even one byte fits, at 1000 a table of
// about 4000 bytes breaks off early, and (5 << 20) / 2 is 2621440 bytes, which a table of about 4
// MiB passes after more than half of its content.
INSTANTIATE_TEST_SUITE_P(Cases, SaveUnderFileSizeLimit,
                         ::testing::Values(LimitCase{"NothingMayBeWritten", 0, 1000},
                                           LimitCase{"ShortWriteInsideTheFirstBuffer", 1000, 4000},
                                           LimitCase{"ShortWriteAfterWholeBuffers",
                                                     (rlim_t{5} << 20) / 2, 4 << 20}),
                         [](const auto& p) { return std::string(p.param.name); });

// Only kAlreadyFull and kReadOnly make the test do something after the mount. For kTooSmall and
// kNoInodes the mount options and the table size alone bring the failure about.
enum class FullHow : uint8_t { kTooSmall, kAlreadyFull, kNoInodes, kReadOnly };

struct FullCase {
    const char* name;
    FullHow how;
    // Handed to the tmpfs mount as they are; the size and the number of inodes set here decide
    // where the save runs out.
    const char* options;
    int32_t table_bytes;

    friend void PrintTo(const FullCase& c, std::ostream* os) { *os << c.name; }
};

class SaveOnAFullFileSystem : public GridSaveTest,
                              public ::testing::WithParamInterface<FullCase> {};

// Mounts a tiny tmpfs on dir_ in a private mount namespace of the child.
int MountTinyTmpfs(const fs::path& dir, const char* options, std::string& msg) {
    // Both ids are read before unshare: in a new user namespace they show as the overflow id until
    // a mapping is written.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    // Mounting needs privilege. Root only needs a mount namespace of its own; another user also
    // takes a new user namespace, in which it holds the rights to mount.
    const int flags = uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS;
    if (::unshare(flags) != 0) {
        msg = std::string("no private mount namespace: ") + std::strerror(errno);
        return kSkip;
    }
    if (uid != 0) {
        // Writes the text with a single write, since the kernel accepts an id map only as one
        // whole write, and only once.
        auto put = [](const char* file, const std::string& text) {
            const int fd = ::open(file, O_WRONLY);
            const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) ==
                                           static_cast<ssize_t>(text.size());
            if (fd >= 0) ::close(fd);
            return ok;
        };
        // An unprivileged process must deny setgroups before it may write gid_map, so this line
        // comes first. Its result is not checked: if it mattered, the write of gid_map fails and
        // the test is skipped. For uid 1000 the map reads "0 1000 1", one id, seen as 0 inside.
        put("/proc/self/setgroups", "deny");
        if (!put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            msg = "cannot map the user into the new namespace";
            return kSkip;
        }
    }
    // Mount changes may spread to the namespace this one was copied from. Making the whole tree
    // private first keeps the tmpfs, and a later read-only remount, inside the child.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("velmora-test", dir.c_str(), "tmpfs", 0, options) != 0) {
        msg = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        return kSkip;
    }
    return 0;
}

TEST_P(SaveOnAFullFileSystem, FailsAndKeepsTheOldFile) {
    const FullCase& c = GetParam();
    const fs::path mount_point = dir_ / "mnt";
    fs::create_directory(mount_point);
    // The tmpfs exists only in the child's namespace and disappears with it; the parent sees an
    // empty folder. So the old file is written, saved over and compared all within the child, and
    // failures travel back through msg.
    EXPECT_CHILD_OK(RunInChild([&](std::string& msg) {
        if (const int skip = MountTinyTmpfs(mount_point, c.options, msg); skip != 0) return skip;
        const fs::path file = mount_point / "dat.fdf";
        WriteBytes(file, kOldFile);
        std::set<std::string> before = {"dat.fdf"};
        if (c.how == FullHow::kAlreadyFull) {
            const int fd = ::open((mount_point / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
            // Fills in blocks until one is refused, then byte by byte, so that whatever a last
            // partial write left free is used up too.
            const std::string block(4096, 'x');
            while (::write(fd, block.data(), block.size()) > 0) {
            }
            const std::string byte(1, 'x');
            while (::write(fd, byte.data(), 1) > 0) {
            }
            ::close(fd);
            // The filler belongs to the expected entries; anything beyond it and the old file
            // counts as a temporary left behind.
            before.insert("filler");
        } else if (c.how == FullHow::kReadOnly) {
            // Read-only comes last, as the old file must be written while the file system still
            // takes writes.
            if (::mount(nullptr, mount_point.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) !=
                0) {
                msg = std::string("cannot remount read-only: ") + std::strerror(errno);
                return kSkip;
            }
        }
        TmStrGrid g;
        std::error_code ec;
        if (BigGrid(g, c.table_bytes).SaveToFile(file, "|", &ec)) {
            msg = "SaveToFile reported success on a full file system";
            return 1;
        }
        // Running out of inodes gives the same error as running out of bytes, so only the
        // read-only case expects another code.
        const std::errc want = c.how == FullHow::kReadOnly ? std::errc::read_only_file_system
                                                           : std::errc::no_space_on_device;
        if (ec != want) {
            msg = "SaveToFile failed with " + ec.message();
            return 1;
        }
        if (ReadBytes(file) != kOldFile) {
            msg = "the old file changed: [" + ReadBytes(file) + "]";
            return 1;
        }
        if (Entries(mount_point) != before) {
            msg = "a temporary file was left behind:";
            for (const auto& name : Entries(mount_point)) msg += " " + name;
            return 1;
        }
        return 0;
    }));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveOnAFullFileSystem,
    ::testing::Values(
        FullCase{"TableLargerThanTheFileSystem", FullHow::kTooSmall, "size=64k", 200000},
        FullCase{"TableLargerThanTheWriteBuffer", FullHow::kTooSmall, "size=1536k", 3 << 20},
        FullCase{"NoSpaceLeftAtAll", FullHow::kAlreadyFull, "size=64k", 10},
        FullCase{"NoInodeLeft", FullHow::kNoInodes, "size=64k,nr_inodes=2", 10},
        FullCase{"ReadOnlyFileSystem", FullHow::kReadOnly, "size=64k", 10}),
    [](const auto& p) { return std::string(p.param.name); });

// --- What a save may replace ------------------------------------------------------------------

constexpr uid_t kOtherUser = 4321;

// Gives path (not what it links to) to the user who saves, when the test runs as root.
void Own(const fs::path& path, uid_t saver) {
    // Without root there is nothing to do: what the test creates is the user's already. lchown
    // changes a link itself, where chown would change the file it points to.
    if (::geteuid() == 0) {
        ASSERT_EQ(::lchown(path.c_str(), saver, saver), 0) << path;
    }
}

// A case is a function that builds the obstacle and the error the save must end with. The defaults
// fit most cases, so a case spells out the later fields only up to the last one it changes.
struct RefuseCase {
    const char* name;
    // Builds what the save meets at dir/dat.fdf; saver is the uid that saves.
    std::function<void(const fs::path& dir, uid_t saver)> make;
    std::errc want;
    bool needs_root = false;  // only root can make another user's file
    // Paths outside the folder that go into the snapshot too; the /dev/null case uses it to show
    // that the device stayed as it was.
    std::vector<std::string> watched = {};
    std::string target = "dat.fdf";  // what is saved, in the folder

    friend void PrintTo(const RefuseCase& c, std::ostream* os) { *os << c.name; }
};

class SaveRefusal : public GridSaveTest, public ::testing::WithParamInterface<RefuseCase> {};

// As an unprivileged user (nobody, when the test runs as root): the save fails with the cause
// and changes nothing, no byte, mode or owner, and leaves no temporary.
TEST_P(SaveRefusal, FailsWithTheCauseAndChangesNothing) {
    const RefuseCase& c = GetParam();
    const bool root = ::geteuid() == 0;
    if (c.needs_root && !root) GTEST_SKIP() << "only root can make a file of another user";
    const uid_t saver = root ? kNobody : ::getuid();
    // The saver owns the folder and could create and rename there, so a refusal has to come from
    // what lies at the target and not from the folder.
    Own(dir_, saver);
    c.make(dir_, saver);
    // Taken after the obstacle is built and before the child starts, so the comparison at the end
    // covers just what the save did.
    const auto before = Snapshot(dir_, c.watched);
    EXPECT_CHILD_OK(RunInChild([&](std::string& msg) {
        if (root &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            msg = std::string("cannot drop to an unprivileged user: ") + std::strerror(errno);
            return kSkip;
        }
        TmStrGrid g;
        Fill(g, {{"new", "table"}});
        std::error_code ec;
        if (g.SaveToFile(dir_ / c.target, "|", &ec)) {
            msg = "SaveToFile reported success";
            return 1;
        }
        if (ec != c.want) {
            msg = "SaveToFile failed with " + ec.message() + " (" + std::to_string(ec.value()) +
                  "), want " + std::make_error_code(c.want).message();
            return 1;
        }
        return 0;
    }));
    EXPECT_EQ(Snapshot(dir_, c.watched), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveRefusal,
    ::testing::Values(
        RefuseCase{"ReadOnlyFile",
                   [](const fs::path& dir, uid_t saver) {
                       WriteBytes(dir / "dat.fdf", kOldFile);
                       Own(dir / "dat.fdf", saver);
                       // A rename asks nothing of the file it replaces, so in the saver's own
                       // folder it would succeed over a 0400 file. The refusal expected here needs
                       // a check by the writer.
                       ASSERT_EQ(::chmod((dir / "dat.fdf").c_str(), 0400), 0);
                   },
                   std::errc::permission_denied},
        RefuseCase{"ReadOnlyFileBehindALink",
                   [](const fs::path& dir, uid_t saver) {
                       fs::create_directory(dir / "real");
                       Own(dir / "real", saver);
                       WriteBytes(dir / "real" / "dat.fdf", kOldFile);
                       Own(dir / "real" / "dat.fdf", saver);
                       ASSERT_EQ(::chmod((dir / "real" / "dat.fdf").c_str(), 0444), 0);
                       // The link's text is relative and is resolved from the folder that holds
                       // the link, which makes it dir/real/dat.fdf.
                       fs::create_symlink("real/dat.fdf", dir / "dat.fdf");
                       Own(dir / "dat.fdf", saver);
                   },
                   std::errc::permission_denied},
        RefuseCase{"AnotherUsersFile",
                   [](const fs::path& dir, uid_t) {
                       WriteBytes(dir / "dat.fdf", kOldFile);
                       Own(dir / "dat.fdf", kOtherUser);
                       ASSERT_EQ(::chmod((dir / "dat.fdf").c_str(), 0644), 0);
                   },
                   std::errc::permission_denied, true},
        // The saver could write it in place, but a replaced file would change its owner.
        RefuseCase{"AnotherUsersWritableFile",
                   [](const fs::path& dir, uid_t) {
                       WriteBytes(dir / "dat.fdf", kOldFile);
                       Own(dir / "dat.fdf", kOtherUser);
                       ASSERT_EQ(::chmod((dir / "dat.fdf").c_str(), 0666), 0);
                   },
                   std::errc::permission_denied, true},
        RefuseCase{"Fifo",
                   [](const fs::path& dir, uid_t saver) {
                       // Opening a FIFO for writing waits for a reader, and a rename would swap it
                       // for a plain file. The save has to see the type and refuse without doing
                       // either.
                       ASSERT_EQ(::mkfifo((dir / "dat.fdf").c_str(), 0666), 0);
                       Own(dir / "dat.fdf", saver);
                   },
                   std::errc::not_supported},
        RefuseCase{"FifoBehindALink",
                   [](const fs::path& dir, uid_t saver) {
                       ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0666), 0);
                       Own(dir / "pipe", saver);
                       fs::create_symlink(dir / "pipe", dir / "dat.fdf");
                       Own(dir / "dat.fdf", saver);
                   },
                   std::errc::not_supported},
        RefuseCase{"DeviceBehindALink",
                   [](const fs::path& dir, uid_t saver) {
                       // The link is the saver's own but ends at a device. /dev/null takes any
                       // write without complaint, so a save that wrote through the link would
                       // report success and keep nothing.
                       fs::create_symlink("/dev/null", dir / "dat.fdf");
                       Own(dir / "dat.fdf", saver);
                   },
                   std::errc::not_supported,
                   false,
                   {"/dev/null"}},
        RefuseCase{"FolderBehindALink",
                   [](const fs::path& dir, uid_t saver) {
                       fs::create_directory(dir / "real");
                       Own(dir / "real", saver);
                       fs::create_symlink("real", dir / "dat.fdf");
                       Own(dir / "dat.fdf", saver);
                   },
                   std::errc::is_a_directory},
        RefuseCase{"SymbolicLinkLoop",
                   [](const fs::path& dir, uid_t saver) {
                       // Each of the two links names the other, so resolving never reaches a file.
                       // The error must be the system's for too many links, and both links must
                       // remain.
                       fs::create_symlink("loop.fdf", dir / "dat.fdf");
                       fs::create_symlink("dat.fdf", dir / "loop.fdf");
                       Own(dir / "dat.fdf", saver);
                       Own(dir / "loop.fdf", saver);
                   },
                   std::errc::too_many_symbolic_link_levels},
        RefuseCase{"LinkToItself",
                   [](const fs::path& dir, uid_t saver) {
                       fs::create_symlink("dat.fdf", dir / "dat.fdf");
                       Own(dir / "dat.fdf", saver);
                   },
                   std::errc::too_many_symbolic_link_levels},
        RefuseCase{"FileNamedAsAFolder",
                   [](const fs::path& dir, uid_t saver) {
                       // dat.fdf is a plain file here, but the path saved to ends in a slash and
                       // so asks for a folder. The two fields before the target are written out
                       // with their defaults only to reach it.
                       WriteBytes(dir / "dat.fdf", kOldFile);
                       Own(dir / "dat.fdf", saver);
                   },
                   std::errc::is_a_directory,
                   false,
                   {},
                   "dat.fdf/"}),
    [](const auto& p) { return std::string(p.param.name); });

// A link planted in a folder that anyone may write, aimed at a file of root's: root's save
// must not follow it (the kernel's protected_symlinks rule), whatever the machine's setting.
struct PlantedCase {
    const char* name;
    mode_t folder_mode;  // of the folder the link sits in
    uid_t folder_owner;
    uid_t link_owner;
    // When set, the link is a folder in the middle of the saved path, pub/d/dat.fdf, and not its
    // last part, so checking the last part alone would miss it.
    bool folder_link;  // the link names the victim's folder, not the file
    bool followed;

    friend void PrintTo(const PlantedCase& c, std::ostream* os) { *os << c.name; }
};

class PlantedLink : public GridSaveTest, public ::testing::WithParamInterface<PlantedCase> {};

// Root saves through a link whose owner and folder vary. Where the link may be followed, the file
// behind it gets the new table; otherwise the save fails with permission denied and the whole tree
// must equal its snapshot.
TEST_P(PlantedLink, IsFollowedOnlyWhenItsOwnerMayAimTheSave) {
    const PlantedCase& c = GetParam();
    if (::geteuid() != 0) GTEST_SKIP() << "only root can plant a link of another user";
    const fs::path victim_dir = dir_ / "victim";
    const fs::path pub = dir_ / "pub";
    fs::create_directory(victim_dir);
    WriteBytes(victim_dir / "dat.fdf", kOldFile);
    fs::create_directory(pub);
    ASSERT_EQ(::chown(pub.c_str(), c.folder_owner, c.folder_owner), 0);
    // create_directory applies the umask, which would take write permission from others; chmod
    // sets the exact bits of the case, the sticky one included.
    ASSERT_EQ(::chmod(pub.c_str(), c.folder_mode), 0);
    const fs::path link = c.folder_link ? pub / "d" : pub / "dat.fdf";
    fs::create_symlink(c.folder_link ? victim_dir : victim_dir / "dat.fdf", link);
    ASSERT_EQ(::lchown(link.c_str(), c.link_owner, c.link_owner), 0);
    const auto before = Snapshot(dir_);

    TmStrGrid g;
    Fill(g, {{"new", "table"}});
    std::error_code ec;
    const bool saved = g.SaveToFile(c.folder_link ? link / "dat.fdf" : link, "|", &ec);
    if (c.followed) {
        EXPECT_TRUE(saved) << ec.message();
        EXPECT_EQ(ReadBytes(victim_dir / "dat.fdf"), "new|table\r\n");
        // The temporary must not remain in the folder of the real file, which is where the save
        // ends up.
        EXPECT_EQ(Entries(victim_dir), std::set<std::string>{"dat.fdf"});
    } else {
        EXPECT_FALSE(saved);
        EXPECT_EQ(ec, std::errc::permission_denied) << ec.message();
        EXPECT_EQ(Snapshot(dir_), before);
    }
}

// The link is followed if others may not write its folder, or if it belongs to the saver or to the
// folder's owner. In the fourth case folder and link have different owners, neither of them root,
// so it is refused. The second case refuses a folder without the sticky bit too, where the
// kernel's own rule does not apply.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlantedLink,
    ::testing::Values(
        PlantedCase{"InAStickyWorldWritableFolder", 01777, 0, kOtherUser, false, false},
        PlantedCase{"InAWorldWritableFolder", 0777, 0, kOtherUser, false, false},
        PlantedCase{"ToTheFolderInAStickyWorldWritableFolder", 01777, 0, kOtherUser, true, false},
        PlantedCase{"InAThirdUsersStickyFolder", 01777, kNobody, kOtherUser, false, false},
        PlantedCase{"RootsOwnLinkInAStickyFolder", 01777, 0, 0, false, true},
        PlantedCase{"TheFolderOwnersLink", 01777, kOtherUser, kOtherUser, false, true},
        PlantedCase{"InAFolderOnlyRootMayWrite", 0755, 0, kOtherUser, false, true}),
    [](const auto& p) { return std::string(p.param.name); });

// A save killed at random moments: the file is always one whole version, and the next save
// leaves no temporary in the folder.
TEST_F(GridSaveTest, KilledSaveLeavesAWholeFileAndTheNextSaveNoTemporary) {
    TmStrGrid a;
    TmStrGrid b;
    BigGrid(a, 3 << 20);
    BigGrid(b, 2 << 20);
    // Both expected contents are read back from real saves, so the test needs no knowledge of the
    // format. a is saved last because each round starts with a in the file.
    ASSERT_TRUE(b.SaveToFile(File(), "|"));
    const std::string want_b = ReadBytes(File());
    ASSERT_TRUE(a.SaveToFile(File(), "|"));
    const std::string want_a = ReadBytes(File());
    const unsigned seed = std::random_device{}();
    std::mt19937 rng(seed);
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seed));
        // Here the child reports ready before its first save, so a kill may also fall before
        // anything was written. It then saves b and a in turn until it is killed; exit code 2
        // means that a save failed.
        ASSERT_TRUE(KilledWhileSaving(rng, 40000, [&](int ready) {
            if (::write(ready, "r", 1) != 1) ::_exit(3);
            for (unsigned n = 0;; ++n)
                if (!(n % 2 == 0 ? b : a).SaveToFile(File(), "|")) ::_exit(2);
        }));
        const std::string now = ReadBytes(File());
        EXPECT_TRUE(now == want_a || now == want_b) << "the file holds " << now.size() << " bytes";
        // Shows that a new save works after the kill and leaves only the file itself, and restores
        // a for the next round.
        ASSERT_TRUE(a.SaveToFile(File(), "|"));
        EXPECT_EQ(Entries(dir_), std::set<std::string>{"dat.fdf"});
    }
}

}  // namespace
}  // namespace velmora
