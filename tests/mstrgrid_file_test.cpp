// Delimited text files of TmStrGrid: SaveToFile and LoadFromFile.

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "grid/internal/cellstore.h"
#include "grid/mStrGrid.h"
#include "tests/killedsave.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using Table = std::vector<std::vector<std::string>>;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

std::set<std::string> Entries(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// The RowCount x ColCount cells as they show.
Table Shown(const TmStrGrid& g) {
    Table t(static_cast<size_t>(g.RowCount()));
    for (int32_t r = 0; r < g.RowCount(); ++r)
        for (int32_t c = 0; c < g.ColCount(); ++c)
            t[static_cast<size_t>(r)].push_back(g.Cells(c, r));
    return t;
}

// Fills cells (c, r) of the table and sizes the grid to it.
void Fill(TmStrGrid& g, const Table& t) {
    size_t width = 1;
    for (const auto& row : t) width = std::max(width, row.size());
    g.SetRowCount(static_cast<int32_t>(t.size()));
    g.SetColCount(static_cast<int32_t>(width));
    for (size_t r = 0; r < t.size(); ++r)
        for (size_t c = 0; c < t[r].size(); ++c)
            g.SetCells(static_cast<int32_t>(c), static_cast<int32_t>(r), t[r][c]);
}

// A fresh folder for each test, removed afterwards.
class GridFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "velmora-file-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr) << std::strerror(errno);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    fs::path File(const char* name = "dat.fdf") const { return dir_ / name; }

    // Loads bytes into a fresh grid (5 x 5, one fixed row and column).
    void LoadBytes(TmStrGrid& g, std::string_view bytes, std::string_view sep = "|") {
        WriteBytes(File("in.fdf"), bytes);
        g.LoadFromFile(File("in.fdf"), sep);
    }
    std::string SaveBytes(const TmStrGrid& g, std::string_view sep = "|") {
        EXPECT_TRUE(g.SaveToFile(File("out.fdf"), sep));
        return ReadBytes(File("out.fdf"));
    }

    fs::path dir_;
};

// --- Writing ---------------------------------------------------------------------------------

struct SaveCase {
    const char* name;
    Table cells;
    int32_t cols;
    int32_t rows;
    std::string sep;
    std::string want;

    friend void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }
};

class SaveFormat : public GridFileTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveFormat, WritesEveryShownCellJoinedBySeparator) {
    const SaveCase& c = GetParam();
    TmStrGrid g;
    Fill(g, c.cells);
    g.SetColCount(c.cols);
    g.SetRowCount(c.rows);
    EXPECT_EQ(SaveBytes(g, c.sep), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveFormat,
    ::testing::Values(
        SaveCase{"AllEmptyThreeByTwo", {}, 3, 2, "|", "||\r\n||\r\n"},
        SaveCase{"OperatorTable",
                 {{"\xCD\xE0\xE7\xE2\xE0\xED\xE8\xE5", "\xD1\xF1\xFB\xEB\xEA\xE0"},
                  {"MTS", "http://www.mts.ru/sms"}},
                 3,
                 2,
                 "|",
                 "\xCD\xE0\xE7\xE2\xE0\xED\xE8\xE5|\xD1\xF1\xFB\xEB\xEA\xE0|\r\nMTS|http://"
                 "www.mts.ru/sms|\r\n"},
        SaveCase{"LongSeparator", {{"a", "", "c"}}, 3, 1, "<->", "a<-><->c\r\n"},
        SaveCase{"EmptySeparator", {{"a", "b", "c"}}, 3, 1, "", "abc\r\n"},
        SaveCase{"CellsOutsideTheSizeAreNotWritten",
                 {{"a", "b", "c"}, {"d", "e", "f"}},
                 2,
                 1,
                 ";",
                 "a;b\r\n"},
        SaveCase{"TextsAreWrittenUnchanged", {{"a|b", "c\r\nd"}}, 2, 1, "|", "a|b|c\r\nd\r\n"},
        SaveCase{
            "WidthOneEmptyRowIsAnEmptyLine", {{"a"}, {""}, {"b"}}, 1, 3, "|", "a\r\n\r\nb\r\n"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(GridFileTest, SaveWritesCellsFarFromTheDenseStore) {
    // Column 100 and row 5000 lie beyond what the store keeps in its dense vectors.
    TmStrGrid g;
    g.SetColCount(102);
    g.SetRowCount(5001);
    g.SetCells(1, 0, "near");
    g.SetCells(100, 0, "far");
    g.SetCells(0, 5000, "low");
    g.SetCells(101, 5000, "corner");
    g.SetCells(102, 0, "beyond ColCount");
    g.SetCells(2147483647, 5000, "at the last column");
    const std::string seps(101, '|');
    const std::string bytes = SaveBytes(g);
    const std::string want0 = "|near" + std::string(99, '|') + "far|\r\n";
    const std::string want_last = "low" + std::string(101, '|') + "corner\r\n";
    ASSERT_EQ(bytes.size(), want0.size() + 4999 * (seps.size() + 2) + want_last.size());
    EXPECT_EQ(bytes.substr(0, want0.size()), want0);
    EXPECT_EQ(bytes.substr(want0.size(), seps.size() + 2), seps + "\r\n");
    EXPECT_EQ(bytes.substr(bytes.size() - want_last.size()), want_last);

    TmStrGrid back;
    back.LoadFromFile(File("out.fdf"), "|");
    EXPECT_EQ(back.RowCount(), 5001);
    EXPECT_EQ(back.ColCount(), 102);
    EXPECT_EQ(back.Cells(100, 0), "far");
    EXPECT_EQ(back.Cells(101, 5000), "corner");
    EXPECT_EQ(back.Cells(0, 5000), "low");

    // Read back into the grid it came from, the table is unchanged and the cells outside it
    // are still stored.
    g.LoadFromFile(File("out.fdf"), "|");
    EXPECT_EQ(g.Cells(102, 0), "beyond ColCount");
    EXPECT_EQ(g.Cells(2147483647, 5000), "at the last column");
    EXPECT_EQ(SaveBytes(g), bytes);
}

TEST_F(GridFileTest, SaveReplacesTheFileAndKeepsItsPermissions) {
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

TEST_F(GridFileTest, NewFileGetsTheUsualModeLessTheUmask) {
    const mode_t old_mask = ::umask(027);
    TmStrGrid g;
    const bool saved = g.SaveToFile(File(), "|");
    ::umask(old_mask);
    ASSERT_TRUE(saved);
    struct stat st {};
    ASSERT_EQ(::stat(File().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(GridFileTest, SaveThroughASymbolicLinkReplacesTheFileItNames) {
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

TEST_F(GridFileTest, SaveFailsWhereNoFileCanBeMade) {
    TmStrGrid g;
    EXPECT_FALSE(g.SaveToFile(dir_ / "missing" / "dat.fdf", "|"));
    fs::create_directory(dir_ / "folder");
    EXPECT_FALSE(g.SaveToFile(dir_ / "folder", "|"));
    EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
    EXPECT_EQ(Entries(dir_), std::set<std::string>{"folder"});
    EXPECT_TRUE(Entries(dir_ / "folder").empty());
}

// --- Failed saves leave the old file -----------------------------------------------------------

// Runs body in a forked child. The child exits 0 for success, kSkip for a machine that refuses
// the set-up, anything else for a failure; what it writes to msg comes back to the parent.
constexpr int kSkip = 77;

struct ChildResult {
    int code = -1;
    std::string message;
};

ChildResult RunInChild(const std::function<int(std::string& msg)>& body) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return {-1, "pipe failed"};
    const pid_t pid = ::fork();
    if (pid < 0) return {-1, "fork failed"};
    if (pid == 0) {
        ::close(pipe_fds[0]);
        std::string msg;
        int code = 1;
        try {
            code = body(msg);
        } catch (const std::exception& e) {
            msg += std::string("exception: ") + e.what();
        }
        const ssize_t ignored = ::write(pipe_fds[1], msg.data(), msg.size());
        (void)ignored;
        ::_exit(code);
    }
    ::close(pipe_fds[1]);
    ChildResult result;
    char buf[512];
    for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;)
        result.message.append(buf, static_cast<size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// A table of about `bytes` bytes, larger than the writer's buffer when bytes is.
TmStrGrid& BigGrid(TmStrGrid& g, int32_t bytes) {
    const int32_t rows = bytes / 40 + 1;
    g.SetColCount(3);
    g.SetRowCount(rows);
    for (int32_t r = 0; r < rows; ++r) {
        g.SetCells(0, r, "row " + std::to_string(r));
        g.SetCells(1, r, "http://www.example.ru/sms");
    }
    return g;
}

const std::string kOldFile = "old|table|\r\nMTS|http://www.mts.ru/|\r\n";

#define EXPECT_CHILD_OK(result)                           \
    do {                                                  \
        const ChildResult r_ = (result);                  \
        if (r_.code == kSkip) GTEST_SKIP() << r_.message; \
        EXPECT_EQ(r_.code, 0) << r_.message;              \
    } while (0)

TEST_F(GridFileTest, SaveIntoAReadOnlyFolderFailsAndKeepsTheOldFile) {
    WriteBytes(File(), kOldFile);
    // The file is the saver's and writable: only the folder refuses the save.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(File().c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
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

class SaveUnderFileSizeLimit : public GridFileTest,
                               public ::testing::WithParamInterface<LimitCase> {};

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

INSTANTIATE_TEST_SUITE_P(Cases, SaveUnderFileSizeLimit,
                         ::testing::Values(LimitCase{"NothingMayBeWritten", 0, 1000},
                                           LimitCase{"ShortWriteInsideTheFirstBuffer", 1000, 4000},
                                           LimitCase{"ShortWriteAfterWholeBuffers",
                                                     (rlim_t{5} << 20) / 2, 4 << 20}),
                         [](const auto& p) { return std::string(p.param.name); });

enum class FullHow : uint8_t { kTooSmall, kAlreadyFull, kNoInodes, kReadOnly };

struct FullCase {
    const char* name;
    FullHow how;
    const char* options;
    int32_t table_bytes;

    friend void PrintTo(const FullCase& c, std::ostream* os) { *os << c.name; }
};

class SaveOnAFullFileSystem : public GridFileTest,
                              public ::testing::WithParamInterface<FullCase> {};

// Mounts a tiny tmpfs on dir_ in a private mount namespace of the child.
int MountTinyTmpfs(const fs::path& dir, const char* options, std::string& msg) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const int flags = uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS;
    if (::unshare(flags) != 0) {
        msg = std::string("no private mount namespace: ") + std::strerror(errno);
        return kSkip;
    }
    if (uid != 0) {
        auto put = [](const char* file, const std::string& text) {
            const int fd = ::open(file, O_WRONLY);
            const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) ==
                                           static_cast<ssize_t>(text.size());
            if (fd >= 0) ::close(fd);
            return ok;
        };
        put("/proc/self/setgroups", "deny");
        if (!put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            msg = "cannot map the user into the new namespace";
            return kSkip;
        }
    }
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
    EXPECT_CHILD_OK(RunInChild([&](std::string& msg) {
        if (const int skip = MountTinyTmpfs(mount_point, c.options, msg); skip != 0) return skip;
        const fs::path file = mount_point / "dat.fdf";
        WriteBytes(file, kOldFile);
        std::set<std::string> before = {"dat.fdf"};
        if (c.how == FullHow::kAlreadyFull) {
            const int fd = ::open((mount_point / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
            const std::string block(4096, 'x');
            while (::write(fd, block.data(), block.size()) > 0) {
            }
            const std::string byte(1, 'x');
            while (::write(fd, byte.data(), 1) > 0) {
            }
            ::close(fd);
            before.insert("filler");
        } else if (c.how == FullHow::kReadOnly) {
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

constexpr uid_t kNobody = 65534;
constexpr uid_t kOtherUser = 4321;

// Everything under dir, and the watched paths, as a save could change it: type, mode, owner and
// the bytes of a file or the text of a link.
std::map<std::string, std::string> Snapshot(const fs::path& dir,
                                            const std::vector<std::string>& watched = {}) {
    std::vector<fs::path> paths(watched.begin(), watched.end());
    for (const auto& e : fs::recursive_directory_iterator(dir)) paths.push_back(e.path());
    std::map<std::string, std::string> out;
    for (const fs::path& p : paths) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) continue;
        std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " " +
                           std::to_string(st.st_gid) + " ";
        if (S_ISREG(st.st_mode)) what += ReadBytes(p);
        if (S_ISLNK(st.st_mode)) what += fs::read_symlink(p).string();
        out[p.string()] = what;
    }
    return out;
}

// Gives path (not what it links to) to the user who saves, when the test runs as root.
void Own(const fs::path& path, uid_t saver) {
    if (::geteuid() == 0) {
        ASSERT_EQ(::lchown(path.c_str(), saver, saver), 0) << path;
    }
}

struct RefuseCase {
    const char* name;
    // Builds what the save meets at dir/dat.fdf; saver is the uid that saves.
    std::function<void(const fs::path& dir, uid_t saver)> make;
    std::errc want;
    bool needs_root = false;  // only root can make another user's file
    std::vector<std::string> watched = {};
    std::string target = "dat.fdf";  // what is saved, in the folder

    friend void PrintTo(const RefuseCase& c, std::ostream* os) { *os << c.name; }
};

class SaveRefusal : public GridFileTest, public ::testing::WithParamInterface<RefuseCase> {};

// As an unprivileged user (nobody, when the test runs as root): the save fails with the cause
// and changes nothing, no byte, mode or owner, and leaves no temporary.
TEST_P(SaveRefusal, FailsWithTheCauseAndChangesNothing) {
    const RefuseCase& c = GetParam();
    const bool root = ::geteuid() == 0;
    if (c.needs_root && !root) GTEST_SKIP() << "only root can make a file of another user";
    const uid_t saver = root ? kNobody : ::getuid();
    Own(dir_, saver);
    c.make(dir_, saver);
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
    bool folder_link;  // the link names the victim's folder, not the file
    bool followed;

    friend void PrintTo(const PlantedCase& c, std::ostream* os) { *os << c.name; }
};

class PlantedLink : public GridFileTest, public ::testing::WithParamInterface<PlantedCase> {};

TEST_P(PlantedLink, IsFollowedOnlyWhenItsOwnerMayAimTheSave) {
    const PlantedCase& c = GetParam();
    if (::geteuid() != 0) GTEST_SKIP() << "only root can plant a link of another user";
    const fs::path victim_dir = dir_ / "victim";
    const fs::path pub = dir_ / "pub";
    fs::create_directory(victim_dir);
    WriteBytes(victim_dir / "dat.fdf", kOldFile);
    fs::create_directory(pub);
    ASSERT_EQ(::chown(pub.c_str(), c.folder_owner, c.folder_owner), 0);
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
        EXPECT_EQ(Entries(victim_dir), std::set<std::string>{"dat.fdf"});
    } else {
        EXPECT_FALSE(saved);
        EXPECT_EQ(ec, std::errc::permission_denied) << ec.message();
        EXPECT_EQ(Snapshot(dir_), before);
    }
}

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
TEST_F(GridFileTest, KilledSaveLeavesAWholeFileAndTheNextSaveNoTemporary) {
    TmStrGrid a;
    TmStrGrid b;
    BigGrid(a, 3 << 20);
    BigGrid(b, 2 << 20);
    ASSERT_TRUE(b.SaveToFile(File(), "|"));
    const std::string want_b = ReadBytes(File());
    ASSERT_TRUE(a.SaveToFile(File(), "|"));
    const std::string want_a = ReadBytes(File());
    const unsigned seed = std::random_device{}();
    std::mt19937 rng(seed);
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seed));
        ASSERT_TRUE(KilledWhileSaving(rng, 40000, [&](int ready) {
            if (::write(ready, "r", 1) != 1) ::_exit(3);
            for (unsigned n = 0;; ++n)
                if (!(n % 2 == 0 ? b : a).SaveToFile(File(), "|")) ::_exit(2);
        }));
        const std::string now = ReadBytes(File());
        EXPECT_TRUE(now == want_a || now == want_b) << "the file holds " << now.size() << " bytes";
        ASSERT_TRUE(a.SaveToFile(File(), "|"));
        EXPECT_EQ(Entries(dir_), std::set<std::string>{"dat.fdf"});
    }
}

// --- Reading ----------------------------------------------------------------------------------

struct LoadCase {
    const char* name;
    std::string bytes;
    Table want;  // the shown cells after loading into a fresh grid
    std::string sep = "|";

    friend void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }
};

class LoadLines : public GridFileTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadLines, ReadsLinesByTheLineRules) {
    const LoadCase& c = GetParam();
    TmStrGrid g;
    LoadBytes(g, c.bytes, c.sep);
    EXPECT_EQ(Shown(g), c.want);
    // The fresh grid's one fixed row and column stay only where the file is big enough.
    EXPECT_EQ(g.FixedRows(), g.RowCount() > 1 ? 1 : 0);
    EXPECT_EQ(g.FixedCols(), g.ColCount() > 1 ? 1 : 0);
}

const std::string kBom = "\xEF\xBB\xBF";

INSTANTIATE_TEST_SUITE_P(
    LineEnds, LoadLines,
    ::testing::Values(LoadCase{"CrLf", "a|b\r\nc|d\r\n", {{"a", "b"}, {"c", "d"}}},
                      LoadCase{"LfOnly", "a|b\nc|d\n", {{"a", "b"}, {"c", "d"}}},
                      LoadCase{"LoneCrIsDroppedAndDoesNotEndTheLine", "a\rb|c\r\n", {{"ab", "c"}}},
                      LoadCase{"CrBeforeCrLf", "a\r\r\nb\r\n", {{"a"}, {"b"}}},
                      LoadCase{"CrAsTheLastByte", "a|b\r", {{"a", "b"}}},
                      LoadCase{"NoFinalLineEnd", "a\r\nb|c", {{"a", ""}, {"b", "c"}}},
                      LoadCase{"EmptyLinesUseNoRow", "\r\n\na\n\r\n\n\r\rb\n\r\n", {{"a"}, {"b"}}},
                      LoadCase{"OnlyEmptyLines", "\r\n\n\r\n", {{""}}},
                      LoadCase{"EmptyFile", "", {{""}}},
                      LoadCase{"ByteOrderMarkStaysInTheFirstCell",
                               kBom + "a|b\r\nc\r\n",
                               {{kBom + "a", "b"}, {"c", ""}}}),
    [](const auto& p) { return std::string(p.param.name); });

INSTANTIATE_TEST_SUITE_P(
    EndOfFileByte, LoadLines,
    ::testing::Values(
        LoadCase{"AtTheStartOfTheFile",
                 "\x1A"
                 "a\r\nb\r\n",
                 {{""}}},
        LoadCase{"AtTheStartOfALine",
                 "a\r\n\x1A"
                 "b\r\nc\r\n",
                 {{"a"}}},
        LoadCase{"AfterTheLastLineEnd", "a|b\r\nc|d\r\n\x1A", {{"a", "b"}, {"c", "d"}}},
        LoadCase{"AfterAnEmptyLine",
                 "a\r\n\r\n\x1A"
                 "b\r\n",
                 {{"a"}}},
        // Inside a line it is an ordinary byte...
        LoadCase{"InsideALine",
                 "a\x1A"
                 "b|\x1A\r\nc\r\n",
                 {{"a\x1A"
                   "b",
                   "\x1A"},
                  {"c", ""}}},
        LoadCase{"AtTheStartOfALaterCell",
                 "a|\x1A"
                 "b\r\n",
                 {{"a",
                   "\x1A"
                   "b"}}},
        // ...except where only dropped CRs stand before it: the line's text would begin with it.
        LoadCase{"AfterALoneCrAtALineStart",
                 "a\r\n\r\x1A"
                 "b\r\nc\r\n",
                 {{"a"}}}),
    [](const auto& p) { return std::string(p.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Pieces, LoadLines,
    ::testing::Values(
        LoadCase{"WidthOfTheWidestLine",
                 "a\nb|c|d\ne|f\n",
                 {{"a", "", ""}, {"b", "c", "d"}, {"e", "f", ""}}},
        LoadCase{"TrailingSeparatorCountsAPiece", "a|\nb\n", {{"a", ""}, {"b", ""}}},
        LoadCase{"NoSeparatorGivesOneColumn", "a b\nc\n", {{"a b"}, {"c"}}},
        LoadCase{"LongSeparator", "a||b|||c\n", {{"a", "b", "|c"}}, "||"},
        LoadCase{"EmptySeparatorKeepsTheWholeLine", "a|b\nc\n", {{"a|b"}, {"c"}}, ""},
        LoadCase{"SeparatorWithALineBreakNeverMatches", "a\r\nb\r\n", {{"a"}, {"b"}}, "\r\n"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(GridFileTest, UnreadableFileGivesOneCellWithoutFixedRowsOrColumns) {
    for (const fs::path& path : {dir_ / "missing.fdf", dir_}) {
        TmStrGrid g;
        Fill(g, {{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}});
        g.LoadFromFile(path, "|");
        EXPECT_EQ(g.RowCount(), 1) << path;
        EXPECT_EQ(g.ColCount(), 1) << path;
        EXPECT_EQ(g.FixedRows(), 0) << path;
        EXPECT_EQ(g.FixedCols(), 0) << path;
        EXPECT_EQ(g.Cells(1, 1), "e") << "the store keeps its texts";
    }
}

// What start meets as its table file when that is no regular file it can read: the load
// returns at once, names the cause and gives the 1 x 1 grid of an unreadable file.
struct LoadFailCase {
    const char* name;
    std::function<void(const fs::path& file)> make;
    std::errc want;
    bool unprivileged = false;  // loads as nobody when the test runs as root

    friend void PrintTo(const LoadFailCase& c, std::ostream* os) { *os << c.name; }
};

class LoadFailure : public GridFileTest, public ::testing::WithParamInterface<LoadFailCase> {};

TEST_P(LoadFailure, ReturnsAtOnceWithTheCauseAndAnEmptyGrid) {
    const LoadFailCase& c = GetParam();
    const bool drop = c.unprivileged && ::geteuid() == 0;
    if (drop) {
        ASSERT_EQ(::chown(dir_.c_str(), kNobody, kNobody), 0);
    }
    c.make(File());
    const auto before = Snapshot(dir_);
    EXPECT_CHILD_OK(RunInChild([&](std::string& msg) {
        ::alarm(10);  // a load that blocks ends the child with SIGALRM
        if (drop &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            msg = std::string("cannot drop to an unprivileged user: ") + std::strerror(errno);
            return kSkip;
        }
        TmStrGrid g;
        Fill(g, {{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}});
        std::error_code ec;
        g.LoadFromFile(File(), "|", &ec);
        if (ec != c.want) {
            msg = "LoadFromFile gave " + ec.message() + " (" + std::to_string(ec.value()) +
                  "), want " + std::make_error_code(c.want).message();
            return 1;
        }
        if (g.RowCount() != 1 || g.ColCount() != 1 || g.FixedRows() != 0 || g.FixedCols() != 0) {
            msg = "the grid is " + std::to_string(g.ColCount()) + " x " +
                  std::to_string(g.RowCount()) + ", not 1 x 1 without fixed cells";
            return 1;
        }
        return 0;
    }));
    EXPECT_EQ(Snapshot(dir_), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadFailure,
    ::testing::Values(
        LoadFailCase{"Missing", [](const fs::path&) {}, std::errc::no_such_file_or_directory},
        LoadFailCase{"FifoWithoutAWriter",
                     [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); },
                     std::errc::not_supported},
        LoadFailCase{"Folder", [](const fs::path& file) { fs::create_directory(file); },
                     std::errc::is_a_directory},
        LoadFailCase{"EndlessDeviceBehindALink",
                     [](const fs::path& file) { fs::create_symlink("/dev/zero", file); },
                     std::errc::not_supported},
        LoadFailCase{"UnreadableFile",
                     [](const fs::path& file) {
                         WriteBytes(file, kOldFile);
                         ASSERT_EQ(::chmod(file.c_str(), 0200), 0);
                     },
                     std::errc::permission_denied, true},
        LoadFailCase{"SymbolicLinkLoop",
                     [](const fs::path& file) {
                         fs::create_symlink("loop.fdf", file);
                         fs::create_symlink(file.filename(), file.parent_path() / "loop.fdf");
                     },
                     std::errc::too_many_symbolic_link_levels},
        // A regular file whose first read fails (/proc/self/mem at address 0).
        LoadFailCase{"ReadFails",
                     [](const fs::path& file) { fs::create_symlink("/proc/self/mem", file); },
                     std::errc::io_error}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(GridFileTest, WhatIsNoRegularFileIsNotEvenOpened) {
    // Opening a device may act on it; a FIFO's opens show in inotify like a device's would.
    ASSERT_EQ(::mkfifo(File().c_str(), 0644), 0);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, File().c_str(), IN_OPEN), 0);
    TmStrGrid g;
    std::error_code ec;
    g.LoadFromFile(File(), "|", &ec);
    EXPECT_EQ(ec, std::errc::not_supported);
    alignas(inotify_event) char events[4096];
    EXPECT_EQ(::read(watch, events, sizeof events), -1) << "the FIFO was opened";
    ::close(watch);
}

TEST_F(GridFileTest, SingleLineLosesTheFixedRow) {
    TmStrGrid g;
    g.SetColCount(3);
    g.SetFixedCols(0);
    LoadBytes(g, "caption|address|\r\n");
    EXPECT_EQ(g.RowCount(), 1);
    EXPECT_EQ(g.FixedRows(), 0);
    EXPECT_EQ(g.Row(), 0);
    EXPECT_EQ(Shown(g), (Table{{"caption", "address", ""}}));
}

TEST_F(GridFileTest, OperatorTableKeepsItsHeaderRow) {
    TmStrGrid g;
    g.SetColCount(3);
    g.SetFixedCols(0);
    LoadBytes(g, "Name|Link|\r\nMTS|http://www.mts.ru/|\r\nLife|http://life.com.by/|\r\n");
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(g.FixedCols(), 0);
    EXPECT_EQ(g.Cells(0, 1), "MTS");
    EXPECT_EQ(g.Cells(1, 2), "http://life.com.by/");
    EXPECT_EQ(SaveBytes(g), ReadBytes(File("in.fdf")));
}

TEST_F(GridFileTest, LoadingDoesNotClearTheGrid) {
    TmStrGrid g;
    Fill(g, {{"a0", "b0", "c0", "d0"},
             {"a1", "b1", "c1", "d1"},
             {"a2", "b2", "c2", "d2"},
             {"a3", "b3", "c3", "d3"},
             {"a4", "b4", "c4", "d4"}});
    g.SetCells(7, 1, "outside the width");
    g.SetCells(2147483647, 0, "last column");
    g.SetCells(0, 2147483647, "last row");
    LoadBytes(g, "x|y\r\nz\r\n");
    EXPECT_EQ(Shown(g), (Table{{"x", "y"}, {"z", "b1"}}));
    EXPECT_EQ(g.Cells(2, 0), "c0") << "cells right of a line's last piece keep their text";
    EXPECT_EQ(g.Cells(3, 4), "d4") << "surplus rows stay in the store";
    EXPECT_EQ(g.Cells(7, 1), "outside the width");
    EXPECT_EQ(g.Cells(2147483647, 0), "last column");
    EXPECT_EQ(g.Cells(0, 2147483647), "last row");
    g.SetRowCount(5);
    g.SetColCount(4);
    EXPECT_EQ(Shown(g)[4], (std::vector<std::string>{"a4", "b4", "c4", "d4"}));
}

TEST_F(GridFileTest, EmptyPiecesBlankTheCellsTheyLandOn) {
    TmStrGrid g;
    Fill(g, {{"a0", "b0", "c0"}, {"a1", "b1", "c1"}});
    g.SetCells(200, 0, "far");
    g.SetCells(201, 1, "far too");
    LoadBytes(g, "||" + std::string(199, '|') + "\r\nx||\r\n");
    EXPECT_EQ(g.ColCount(), 202);
    EXPECT_EQ(g.Cells(0, 0), "");
    EXPECT_EQ(g.Cells(200, 0), "") << "an empty piece over a far cell blanks it";
    EXPECT_EQ(g.Cells(201, 0), "");
    EXPECT_EQ(Shown(g)[1][0], "x");
    EXPECT_EQ(g.Cells(1, 1), "");
    EXPECT_EQ(g.Cells(2, 1), "");
    EXPECT_EQ(g.Cells(201, 1), "far too");
}

// The file reader must leave the store as ModifyRow would: compare it with the rows written by
// ModifyRow one by one, on grids that hold dense, far and out-of-size cells beforehand.
TEST_F(GridFileTest, LoadStoresWhatModifyRowStores) {
    const std::vector<std::string> lines = {
        "a|b|c|d|e|f", "|", "x||||", "||||||||||y", std::string(40, '|') + "z|", "q"};
    auto prepare = [](TmStrGrid& g) {
        for (int32_t r = 0; r < 8; ++r) {
            for (int32_t c = 0; c < 12; ++c) g.SetCells(c, r, std::to_string(c * 100 + r));
            g.SetCells(30 + r, r, "far " + std::to_string(r));
            g.SetCells(1000000, r, "very far");
        }
    };
    TmStrGrid loaded, expected;
    prepare(loaded);
    prepare(expected);
    std::string bytes;
    for (const auto& l : lines) bytes += l + "\r\n";
    LoadBytes(loaded, bytes);
    int32_t widest = 0;
    for (size_t r = 0; r < lines.size(); ++r)
        widest = std::max(widest, expected.ModifyRow(static_cast<int32_t>(r), lines[r], "|"));
    expected.SetRowCount(static_cast<int32_t>(lines.size()));
    expected.SetColCount(widest);
    EXPECT_EQ(loaded.RowCount(), expected.RowCount());
    EXPECT_EQ(loaded.ColCount(), expected.ColCount());
    for (int32_t r = 0; r < 9; ++r) {
        for (int32_t c = 0; c < 50; ++c)
            EXPECT_EQ(loaded.Cells(c, r), expected.Cells(c, r)) << "cell " << c << ", " << r;
        EXPECT_EQ(loaded.Cells(1000000, r), expected.Cells(1000000, r));
    }
}

TEST_F(GridFileTest, CursorFollowsTheCountSetDuringTheLoop) {
    // With one fixed row the reader sets RowCount to 3 on the third line, which pulls a cursor
    // on row 8 up to row 2; the count grows afterwards without moving it.
    TmStrGrid g;
    g.SetRowCount(10);
    g.SetRow(8);
    LoadBytes(g, "0|a\n1|b\n2|c\n3|d\n4|e\n5|f\n");
    EXPECT_EQ(g.RowCount(), 6);
    EXPECT_EQ(g.Row(), 2);
}

TEST_F(GridFileTest, LinesLongerThanTheReadBufferAndAcrossItsEdges) {
    // One 24 MiB cell, then short lines whose ends straddle the 1 MiB read chunks.
    std::string big(24 << 20, 'x');
    big[12345] = '\r';  // dropped
    std::string bytes = big + "|end\r\n";
    for (int i = 0; i < 100000; ++i)
        bytes += "r" + std::to_string(i) + "|" + std::string(i % 37, 'y') + "\r\n";
    TmStrGrid g;
    LoadBytes(g, bytes);
    ASSERT_EQ(g.RowCount(), 100001);
    EXPECT_EQ(g.Cells(0, 0).size(), big.size() - 1);
    EXPECT_EQ(g.Cells(1, 0), "end");
    for (int i = 0; i < 100000; i += 997) {
        EXPECT_EQ(g.Cells(0, i + 1), "r" + std::to_string(i));
        EXPECT_EQ(g.Cells(1, i + 1), std::string(i % 37, 'y'));
    }
}

TEST_F(GridFileTest, AMillionColumns) {
    std::string texts;
    for (int i = 0; i < 1000000; ++i) texts += "c|";
    TmStrGrid g;
    LoadBytes(g, std::string(999999, '|') + "\r\n" + texts + "\r\n");
    EXPECT_EQ(g.ColCount(), 1000001);
    EXPECT_EQ(g.RowCount(), 2);
    EXPECT_EQ(g.Cells(999999, 1), "c");
    EXPECT_EQ(g.Cells(1000000, 1), "");
    EXPECT_FALSE(internal::GridStore::Of(g).HoldsRow(0)) << "empty pieces store nothing";
}

// --- Round trips -----------------------------------------------------------------------------

TEST_F(GridFileTest, EveryByteValueButTheFormatsOwnRoundTrips) {
    // The separator, CR, LF and 0x1A cannot live in a cell of a file; every other byte can.
    std::string all;
    for (int b = 0; b < 256; ++b)
        if (b != '|' && b != '\r' && b != '\n' && b != 0x1A) all += static_cast<char>(b);
    TmStrGrid g;
    g.SetColCount(3);
    g.SetRowCount(4);
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 3; ++c) {
            const size_t start = static_cast<size_t>(r * 3 + c) * 21;
            g.SetCells(c, r, all.substr(start, start < all.size() ? 21 : 0));
        }
    g.SetCells(2, 3, all);
    const std::string first = SaveBytes(g);
    TmStrGrid back;
    back.LoadFromFile(File("out.fdf"), "|");
    EXPECT_EQ(Shown(back), Shown(g));
    EXPECT_EQ(SaveBytes(back), first);
}

TEST_F(GridFileTest, EndOfFileByteInsideACellRoundTrips) {
    TmStrGrid g;
    Fill(g, {{"a\x1A", "\x1A"},
             {"b",
              "\x1A\x1A"
              "c"}});
    SaveBytes(g);
    TmStrGrid back;
    back.LoadFromFile(File("out.fdf"), "|");
    EXPECT_EQ(Shown(back), Shown(g));
}

struct RoundTripCase {
    const char* name;
    std::string sep;
    Table cells;

    friend void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }
};

class SaveLoadSave : public GridFileTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(SaveLoadSave, RestoresTheTableAndTheBytes) {
    const RoundTripCase& c = GetParam();
    TmStrGrid g;
    Fill(g, c.cells);
    const std::string first = SaveBytes(g, c.sep);
    TmStrGrid back;
    back.LoadFromFile(File("out.fdf"), c.sep);
    EXPECT_EQ(Shown(back), Shown(g));
    EXPECT_EQ(SaveBytes(back, c.sep), first);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveLoadSave,
    ::testing::Values(RoundTripCase{"DifferentWidths", "|", {{"a"}, {"b", "c", "d"}, {"", "e"}}},
                      RoundTripCase{"LongSeparator", "<|>", {{"a|b", "", "c>"}, {"<", "x"}}},
                      RoundTripCase{"Semicolon", ";", {{"1,5", "-2"}, {"", ""}}},
                      RoundTripCase{
                          "Cyrillic", "|", {{"\xC0\xE1\xE2", "\xB8\xA8"}, {"\xFF\xDF", "\x98"}}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(GridFileTest, GarbageLoadsAndSavesStably) {
    // Whatever a file holds, what is saved after loading it reads back to the same bytes.
    // Line ends, separators and 0x1A are made common; a 0x1A that would end the file is kept
    // only near its end, so that most of the garbage is read.
    constexpr int kSize = 3 << 20;
    uint64_t state = 12345;
    std::string bytes;
    bool line_start = true;
    for (int i = 0; i < kSize; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const auto b = static_cast<unsigned char>(state >> 56);
        static const char kSpecial[] = {'\n', '\r', '|', '\x1A'};
        char ch = (b < 24) ? kSpecial[b % 4] : static_cast<char>(b);
        if (ch == '\x1A' && line_start && i < kSize - 1000) ch = 'Z';
        if (ch != '\r') line_start = ch == '\n';
        bytes += ch;
    }
    TmStrGrid g;
    LoadBytes(g, bytes);
    EXPECT_GT(g.RowCount(), 50000);
    const std::string first = SaveBytes(g);
    TmStrGrid back;
    back.LoadFromFile(File("out.fdf"), "|");
    EXPECT_EQ(Shown(back), Shown(g));
    EXPECT_EQ(SaveBytes(back), first);
}

}  // namespace
}  // namespace velmora
