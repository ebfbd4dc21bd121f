#include "grid/atomicfile.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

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

TEST_F(AtomicFileTest, TemporaryLivesBesideTheTargetUntilCommit) {
    WriteOld("old");
    AtomicFileWriter w(target_);
    ASSERT_TRUE(w.Open());
    EXPECT_EQ(w.TempPath().parent_path(), dir_);
    EXPECT_TRUE(fs::exists(w.TempPath()));
    w.Append("new");
    EXPECT_EQ(ReadBytes(target_), "old");
    const fs::path temp = w.TempPath();
    ASSERT_TRUE(w.Commit());
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_TRUE(w.TempPath().empty());
    EXPECT_EQ(ReadBytes(target_), "new");
}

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

TEST_F(AtomicFileTest, LongFileNamesStillGetATemporary) {
    const fs::path target = dir_ / std::string(250, 'n');
    EXPECT_TRUE(WriteFileAtomically(target, "x"));
    EXPECT_EQ(ReadBytes(target), "x");
    EXPECT_EQ(Entries(dir_).size(), 1u);
}

TEST_F(AtomicFileTest, FailureNamesTheStepAndTheCause) {
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(dir_ / "no" / "such" / "folder.fdf", "x", &error));
    EXPECT_NE(error.find("create a temporary file in"), std::string::npos) << error;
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

}  // namespace
}  // namespace velmora
