#pragma once

// What the tests of the grid's files and of the atomic writer share: a fresh folder for each
// test, bytes in and out, what a folder holds, and a forked child for the steps the test process
// must not take itself (dropping to another user, a file-size limit, a private mount).
//
//   EXPECT_CHILD_OK(RunInChild([&](std::string& msg) {
//       if (::setuid(kNobody) != 0) { msg = "cannot drop"; return kSkip; }
//       ...                       // 0 for success, anything else a failure described in msg
//       return 0;
//   }));

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "grid/mStrGrid.h"

namespace velmora {

using Table = std::vector<std::vector<std::string>>;

// The user the tests drop to when they run as root.
constexpr uid_t kNobody = 65534;

// A table file that a failed save must leave as it is.
inline const std::string kOldFile = "old|table|\r\nMTS|http://www.mts.ru/|\r\n";

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// The names in dir.
inline std::set<std::string> Entries(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// Everything under dir, and the watched paths, as a save could change it: type, mode, owner and
// the bytes of a file or the text of a link.
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& dir,
                                                   const std::vector<std::string>& watched = {}) {
    std::vector<std::filesystem::path> paths(watched.begin(), watched.end());
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        paths.push_back(e.path());
    std::map<std::string, std::string> out;
    for (const std::filesystem::path& p : paths) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) continue;
        std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " " +
                           std::to_string(st.st_gid) + " ";
        if (S_ISREG(st.st_mode)) what += ReadBytes(p);
        if (S_ISLNK(st.st_mode)) what += std::filesystem::read_symlink(p).string();
        out[p.string()] = what;
    }
    return out;
}

// Fills cells (c, r) of the table and sizes the grid to it.
inline void Fill(TmStrGrid& g, const Table& t) {
    size_t width = 1;
    for (const auto& row : t) width = std::max(width, row.size());
    g.SetRowCount(static_cast<int32_t>(t.size()));
    g.SetColCount(static_cast<int32_t>(width));
    for (size_t r = 0; r < t.size(); ++r)
        for (size_t c = 0; c < t[r].size(); ++c)
            g.SetCells(static_cast<int32_t>(c), static_cast<int32_t>(r), t[r][c]);
}

// A fresh folder for each test, removed afterwards (also when a test took its permissions).
class FolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "velmora-file-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr) << std::strerror(errno);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    std::filesystem::path File(const char* name = "dat.fdf") const { return dir_ / name; }

    std::filesystem::path dir_;
};

// Runs body in a forked child. The child exits 0 for success, kSkip for a machine that refuses
// the set-up, anything else for a failure; what it writes to msg comes back to the parent.
constexpr int kSkip = 77;

struct ChildResult {
    int code = -1;
    std::string message;
};

inline ChildResult RunInChild(const std::function<int(std::string& msg)>& body) {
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

#define EXPECT_CHILD_OK(result)                           \
    do {                                                  \
        const ChildResult r_ = (result);                  \
        if (r_.code == kSkip) GTEST_SKIP() << r_.message; \
        EXPECT_EQ(r_.code, 0) << r_.message;              \
    } while (0)

}  // namespace velmora
