// The permission bits AtomicFileWriter gives the file: by default those of the file it replaces
// (0666 less the umask for a new one), with SetMode exactly the ones asked for, from the
// temporary's creation on.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>

#include "grid/atomicfile.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 07777;
    return st.st_mode & 07777;
}

// Sets the umask for one test and puts the old one back.
class Umask {
public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;
    ~Umask() { ::umask(old_); }

private:
    mode_t old_;
};

struct ModeCase {
    const char* name;
    mode_t umask;
    int old_mode;  // -1: no file yet
    int asked;     // -1: no SetMode
    bool unnamed;  // an unnamed temporary (O_TMPFILE) or a named one
    mode_t want;

    friend void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }
};

class AtomicFileMode : public ::testing::TestWithParam<ModeCase> {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "velmora-mode-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr) << std::strerror(errno);
        dir_ = tmpl;
        target_ = dir_ / "contacts.fdf";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    fs::path dir_;
    fs::path target_;
};

TEST_P(AtomicFileMode, GivesTheFileItsBits) {
    const ModeCase& c = GetParam();
    if (c.old_mode >= 0) {
        ASSERT_TRUE(WriteFileAtomically(target_, "old\r\n"));
        ASSERT_EQ(::chmod(target_.c_str(), static_cast<mode_t>(c.old_mode)), 0);
    }
    const Umask mask(c.umask);
    AtomicFileWriter w(target_);
    w.SetUnnamedTemporary(c.unnamed);
    if (c.asked >= 0) w.SetMode(static_cast<mode_t>(c.asked));
    ASSERT_TRUE(w.Open()) << w.ErrorText();
    // A named temporary is in the folder from Open on: it must not be more open than asked
    // before the first byte goes in.
    if (!w.TempPath().empty()) {
        EXPECT_EQ(ModeOf(w.TempPath()), c.want);
    }
    w.Append("Имя|Номер|Заметка|\r\n");
    ASSERT_TRUE(w.Commit()) << w.ErrorText();
    EXPECT_EQ(ModeOf(target_), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AtomicFileMode,
    ::testing::Values(ModeCase{"NewDefault", 022, -1, -1, true, 0644},
                      ModeCase{"ReplacedKeepsItsMode", 022, 0640, -1, true, 0640},
                      ModeCase{"NewAsked", 022, -1, 0600, true, 0600},
                      ModeCase{"NewAskedNamedTemporary", 022, -1, 0600, false, 0600},
                      ModeCase{"NewAskedUnderOpenUmask", 0, -1, 0600, true, 0600},
                      ModeCase{"AskedBitsTheUmaskTakes", 0277, -1, 0600, false, 0600},
                      ModeCase{"ReplacedOpenFileTightened", 022, 0644, 0600, true, 0600},
                      ModeCase{"ReplacedOpenFileTightenedNamed", 022, 0666, 0600, false, 0600}),
    [](const ::testing::TestParamInfo<ModeCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace velmora
