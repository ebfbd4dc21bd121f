#include "grid/atomicfile.h"

#include <fcntl.h>
#include <sys/file.h>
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
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/killedsave.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> Entries(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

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

    fs::path dir_;
    fs::path target_;
};

// Appends in pieces of the given sizes through a 16-byte buffer, so that pieces smaller than,
// equal to and larger than the buffer and its remainder all occur.
struct ChunkCase {
    const char* name;
    std::vector<size_t> pieces;  // 1 means Append(char)

    friend void PrintTo(const ChunkCase& c, std::ostream* os) { *os << c.name; }
};

class AtomicFileChunks : public AtomicFileTest, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(AtomicFileChunks, WritesEveryByteInOrder) {
    AtomicFileWriter w(target_, 16);
    ASSERT_TRUE(w.Open()) << w.ErrorText();
    std::string want;
    char next = 'a';
    for (const size_t n : GetParam().pieces) {
        std::string piece;
        for (size_t i = 0; i < n; ++i) {
            piece += next;
            next = next == 'z' ? 'a' : static_cast<char>(next + 1);
        }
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

// Where the temporary lives while the new content is written: an unnamed file shows nowhere, a
// named one sits beside the target under a name that tells whose it is.
struct TempKindCase {
    const char* name;
    bool unnamed;

    friend void PrintTo(const TempKindCase& c, std::ostream* os) { *os << c.name; }
};

class AtomicFileTempKinds : public AtomicFileTest,
                            public ::testing::WithParamInterface<TempKindCase> {};

TEST_P(AtomicFileTempKinds, TemporaryIsUnseenOrBesideTheTargetUntilCommit) {
    WriteOld("old");
    AtomicFileWriter w(target_);
    w.SetUnnamedTemporary(GetParam().unnamed);
    ASSERT_TRUE(w.Open()) << w.ErrorText();
    w.Append(std::string(3 << 20, 'n'));
    EXPECT_EQ(ReadBytes(target_), "old");
    const std::set<std::string> during = Entries(dir_);
    if (GetParam().unnamed) {
        EXPECT_TRUE(w.TempPath().empty());
        EXPECT_EQ(during, std::set<std::string>{"table.fdf"});
    } else {
        EXPECT_EQ(w.TempPath().parent_path(), dir_);
        const std::string name = w.TempPath().filename().string();
        const std::string prefix = ".table.fdf." + std::to_string(::getpid()) + "-";
        EXPECT_EQ(name.rfind(prefix, 0), 0u) << name;
        EXPECT_EQ(name.size(), prefix.size() + 8 + 4) << name;
        EXPECT_EQ(during, (std::set<std::string>{"table.fdf", name}));
    }
    ASSERT_TRUE(w.Commit()) << w.ErrorText();
    EXPECT_TRUE(w.TempPath().empty());
    EXPECT_EQ(ReadBytes(target_), std::string(3 << 20, 'n'));
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"table.fdf"});
}

INSTANTIATE_TEST_SUITE_P(Cases, AtomicFileTempKinds,
                         ::testing::Values(TempKindCase{"Unnamed", true},
                                           TempKindCase{"Named", false}),
                         [](const auto& p) { return std::string(p.param.name); });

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
    ASSERT_EQ(::chmod(target_.c_str(), 0604), 0);
    ASSERT_TRUE(WriteFileAtomically(target_, "new"));
    struct stat st {};
    ASSERT_EQ(::stat(target_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
}

TEST_F(AtomicFileTest, RootKeepsTheOwnerAndTheModeOfAnotherUsersFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may replace another user's file";
    WriteOld("old");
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
    const fs::path target = dir_ / std::string(250, 'n');
    EXPECT_TRUE(WriteFileAtomically(target, "x"));
    EXPECT_EQ(ReadBytes(target), "x");
    EXPECT_EQ(Entries(dir_).size(), 1u);
}

TEST_F(AtomicFileTest, FailureNamesTheStepAndTheCause) {
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(dir_ / "no" / "such" / "folder.fdf", "x", &error));
    EXPECT_NE(error.find("open " + (dir_ / "no").string()), std::string::npos) << error;
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;

    AtomicFileWriter w(dir_ / "no" / "file");
    EXPECT_FALSE(w.Open());
    EXPECT_EQ(w.Error(), std::errc::no_such_file_or_directory);
    w.Append("ignored");
    EXPECT_FALSE(w.Commit());
}

TEST_F(AtomicFileTest, WriteErrorFailsTheCommitAndRemovesTheTemporary) {
    // A file-size limit makes the write of the second buffer come up short, then fail.
    WriteOld("old");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lim{100, 100};
        if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(77);
        AtomicFileWriter w(target_, 64);
        if (!w.Open()) ::_exit(2);
        w.Append(std::string(1000, 'y'));
        const bool failed_already = w.Failed();
        const bool committed = w.Commit();
        const bool named =
            w.ErrorText().find("write") == 0 && w.Error() == std::errc::file_too_large;
        ::_exit(!failed_already ? 3 : committed ? 4 : !named ? 5 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "setrlimit refused";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadBytes(target_), "old");
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"table.fdf"});
}

// --- Temporaries of earlier saves --------------------------------------------------------------

// A process that has ended: its pid names no process until the system reuses it.
pid_t DeadPid() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// A child that holds a lock on path (when given) until it is killed.
class LiveWriter {
public:
    explicit LiveWriter(const fs::path& locked) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            if (!locked.empty()) {
                const int fd = ::open(locked.c_str(), O_RDONLY);
                if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
            }
            if (::write(ready[1], "r", 1) != 1) ::_exit(1);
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
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

enum class Writer : uint8_t { kDead, kThisProcess, kLiveChild };

struct StaleCase {
    const char* name;
    const char* entry;  // {p} stands for the writer's pid
    Writer writer;      // whose pid the name holds
    bool locked;        // someone alive holds a lock on the file
    bool symlink;       // the entry is a symbolic link to a file outside the folder
    bool removed;

    friend void PrintTo(const StaleCase& c, std::ostream* os) { *os << c.name; }
};

class StaleTemporaries : public AtomicFileTest, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleTemporaries, GoOnlyWhenTheirWriterIsGone) {
    const StaleCase& c = GetParam();
    WriteOld("old");
    const fs::path victim = dir_.string() + "-victim";
    ASSERT_TRUE(WriteFileAtomically(victim, "victim"));
    std::unique_ptr<LiveWriter> live;
    pid_t pid = c.writer == Writer::kDead ? DeadPid() : ::getpid();
    if (c.writer == Writer::kLiveChild) {
        live = std::make_unique<LiveWriter>(fs::path());
        pid = live->pid();
        ASSERT_GT(pid, 0);
    }
    std::string entry = c.entry;
    entry.replace(entry.find("{p}"), 3, std::to_string(pid));
    const fs::path stale = dir_ / entry;
    if (c.symlink) {
        fs::create_symlink(victim, stale);
    } else {
        ASSERT_TRUE(WriteFileAtomically(stale, "stale"));
    }
    int own_lock = -1;
    if (c.locked && c.writer == Writer::kThisProcess) {
        own_lock = ::open(stale.c_str(), O_RDONLY);
        ASSERT_EQ(::flock(own_lock, LOCK_EX), 0);
    } else if (c.locked) {
        live = std::make_unique<LiveWriter>(stale);
        ASSERT_GT(live->pid(), 0);
    }

    EXPECT_TRUE(WriteFileAtomically(target_, "new"));
    EXPECT_EQ(ReadBytes(target_), "new");
    EXPECT_EQ(fs::exists(fs::symlink_status(stale)), !c.removed);
    EXPECT_EQ(ReadBytes(victim), "victim");
    if (own_lock >= 0) ::close(own_lock);
    fs::remove(victim);
}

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
    const std::string a(4 << 20, 'a');
    const std::string b(3 << 20, 'b');
    WriteOld(a);
    const unsigned seed = std::random_device{}();
    std::mt19937 rng(seed);
    int left = 0;
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seed));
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
        if (Entries(dir_).size() > 1) ++left;
        ASSERT_TRUE(WriteFileAtomically(target_, a));
        EXPECT_EQ(Entries(dir_), std::set<std::string>{"table.fdf"});
    }
    // Otherwise every kill missed the saves and the clearing went untested.
    EXPECT_GT(left, 0);
    RecordProperty("kills_that_left_a_temporary", left);
}

}  // namespace
}  // namespace velmora
