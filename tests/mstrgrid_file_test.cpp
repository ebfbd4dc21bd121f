// Delimited text files of TmStrGrid: what SaveToFile writes and LoadFromFile reads. How a save
// replaces the file (atomically, and what it may replace) is the atomic writer's, tested with it
// in atomicfile_test.cpp.

#include <grp.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "grid/internal/cellstore.h"
#include "grid/mStrGrid.h"
#include "tests/filetest.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
// The RowCount x ColCount cells as they show.
Table Shown(const TmStrGrid& g) {
    // Table is indexed by row and then column, while Cells takes the column first.
    Table t(static_cast<size_t>(g.RowCount()));
    for (int32_t r = 0; r < g.RowCount(); ++r)
        for (int32_t c = 0; c < g.ColCount(); ++c)
            t[static_cast<size_t>(r)].push_back(g.Cells(c, r));
    return t;
}

// Gives the tests a way from bytes to grid and back. LoadBytes goes through in.fdf and SaveBytes
// through out.fdf, so neither overwrites the other and a test can compare what it loaded with what
// it saved.
class GridFileTest : public FolderTest {
protected:
    // Loads bytes into a fresh grid (5 x 5, one fixed row and column).
    void LoadBytes(TmStrGrid& g, std::string_view bytes, std::string_view sep = "|") {
        WriteBytes(File("in.fdf"), bytes);
        g.LoadFromFile(File("in.fdf"), sep);
    }
    // The file stays in the folder after the call; the round-trip tests load out.fdf again by
    // name. A failed save is recorded without ending the test.
    std::string SaveBytes(const TmStrGrid& g, std::string_view sep = "|") {
        EXPECT_TRUE(g.SaveToFile(File("out.fdf"), sep));
        return ReadBytes(File("out.fdf"));
    }
};

// --- Writing ---------------------------------------------------------------------------------

struct SaveCase {
    const char* name;
    Table cells;
    // The size to save, which may be smaller or larger than the table in cells.
    int32_t cols;
    int32_t rows;
    std::string sep;
    std::string want;

    friend void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }
};

// WithParamInterface adds the case parameter to an existing fixture; TestWithParam would bring in
// a second ::testing::Test base.
class SaveFormat : public GridFileTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveFormat, WritesEveryShownCellJoinedBySeparator) {
    const SaveCase& c = GetParam();
    TmStrGrid g;
    Fill(g, c.cells);
    // Sizes are set after the fill, so that the case and not the table decides which cells are
    // written.
    g.SetColCount(c.cols);
    g.SetRowCount(c.rows);
    EXPECT_EQ(SaveBytes(g, c.sep), c.want);
}

// A row of n columns has n - 1 separators and ends in CR LF, so three empty columns give "||".
// Nothing is quoted or escaped: a cell "a|b" is written as it is and would read back as two cells.
// Bytes above 0x7F pass through without any conversion.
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
    // 102 columns need 101 separators, which is the whole text of an empty row.
    const std::string seps(101, '|');
    const std::string bytes = SaveBytes(g);
    // Between columns 1 and 100 stand 99 separators, and one more follows for the empty column
    // 101.
    const std::string want0 = "|near" + std::string(99, '|') + "far|\r\n";
    const std::string want_last = "low" + std::string(101, '|') + "corner\r\n";
    // The 5001 rows are the first, the last and 4999 empty ones of 101 + 2 = 103 bytes each.
    // ASSERT is used because the substr calls below rely on this length.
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

TEST_F(GridFileTest, SaveWritesTextsOfEveryLengthAndKindAcrossBufferEdges) {
    // Texts of 0 to 40 bytes and, now and then, around the 4 KB a cell's shared text may have
    // and longer, kept inline, shared (loaded) or as a string of their own (set), in rows of 1
    // to 4 stored cells of 4 columns, over a few of the writer's 1 MB buffers: the bytes are the
    // texts joined by the separator, each line ended by CR LF.
    std::vector<std::string> texts;
    for (size_t n = 0; n <= 40; ++n) texts.emplace_back(n, static_cast<char>('a' + n % 26));
    const std::vector<std::string> longs = {std::string(4095, 'L'), std::string(4096, 'M'),
                                            std::string(4097, 'N'), std::string(9000, 'O')};
    constexpr int kRows = 100000;
    std::string want;
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < kRows; ++r) {
        std::vector<std::string> row;
        const int stored = 1 + r % 4;
        for (int c = 0; c < stored; ++c)
            row.push_back(r % 101 == c ? longs[r / 101 % 4]
                                       : texts[(r * 7 + c * 13) % texts.size()]);
        std::string line;
        for (int c = 0; c < 4; ++c) {
            if (c > 0) line += '|';
            if (c < stored) line += row[c];
        }
        want += line + "\r\n";
        rows.push_back(std::move(row));
    }
    // The first byte where the saved file differs, with a little of both around it.
    const auto first_difference = [&want](const std::string& got) {
        size_t at = 0;
        while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
        if (at == got.size() && at == want.size()) return std::string("none");
        return std::to_string(at) + ": \"" + got.substr(at, 20) + "\" for \"" +
               want.substr(at, 20) + "\"";
    };
    TmStrGrid loaded;
    LoadBytes(loaded, want);
    ASSERT_EQ(loaded.RowCount(), kRows);
    EXPECT_EQ(first_difference(SaveBytes(loaded)), "none") << "loaded: inline and shared texts";
    TmStrGrid set;
    set.SetColCount(4);
    set.SetRowCount(kRows);
    for (int r = 0; r < kRows; ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            set.SetCells(static_cast<int32_t>(c), r, rows[r][c]);
    EXPECT_EQ(first_difference(SaveBytes(set)), "none") << "set: texts of their own";
}

TEST_F(GridFileTest, LargeSaveMadeInPartsHoldsEveryRowInOrder) {
    // A table of several MB is formatted in parts of rows on several threads: rows of odd
    // lengths and widths (a part's edge falls anywhere), a few texts longer than a part's 1 MB
    // buffer, under a one-byte separator and a longer one. The bytes are the rows joined in order.
    constexpr int32_t kRows = 90000;
    constexpr int32_t kCols = 5;
    TmStrGrid g;
    g.SetColCount(kCols);
    g.SetRowCount(kRows);
    std::vector<std::vector<std::string>> cells(kRows);
    for (int32_t r = 0; r < kRows; ++r) {
        const int32_t stored = r % 7 == 3 ? 0 : 1 + (r * 5) % kCols;
        for (int32_t c = 0; c < stored; ++c) {
            std::string text((static_cast<size_t>(r) * 31 + static_cast<size_t>(c) * 17) % 61,
                             static_cast<char>('a' + (r + c) % 26));
            if (r % 30011 == 17 && c == 0) text = std::string((3 << 19) + r % 5, 'H');
            if (!text.empty()) g.SetCells(c, r, text);
            cells[static_cast<size_t>(r)].push_back(std::move(text));
        }
    }
    for (const std::string sep : {"|", "<->"}) {
        SCOPED_TRACE(sep);
        std::string want;
        for (const auto& row : cells) {
            for (int32_t c = 0; c < kCols; ++c) {
                if (c > 0) want += sep;
                if (static_cast<size_t>(c) < row.size()) want += row[static_cast<size_t>(c)];
            }
            want += "\r\n";
        }
        const std::string got = SaveBytes(g, sep);
        ASSERT_EQ(got.size(), want.size());
        size_t at = 0;
        while (at < got.size() && got[at] == want[at]) ++at;
        EXPECT_EQ(at, got.size()) << "first difference at byte " << at;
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

// Runs for the three groups of cases below: line ends, the 0x1A byte and the splitting into
// pieces.
TEST_P(LoadLines, ReadsLinesByTheLineRules) {
    const LoadCase& c = GetParam();
    TmStrGrid g;
    LoadBytes(g, c.bytes, c.sep);
    EXPECT_EQ(Shown(g), c.want);
    // The fresh grid's one fixed row and column stay only where the file is big enough.
    EXPECT_EQ(g.FixedRows(), g.RowCount() > 1 ? 1 : 0);
    EXPECT_EQ(g.FixedCols(), g.ColCount() > 1 ? 1 : 0);
}

// The UTF-8 byte order mark. The loader does not strip it, so a file that starts with it has these
// three bytes at the front of cell (0, 0).
const std::string kBom = "\xEF\xBB\xBF";

// LF ends a line, and CR is dropped wherever it stands. A line without text after that uses no
// row, so "\r\r\n" counts as empty and "\r\rb\n" gives the row "b". A file with no row at all
// still leaves one empty cell, because a grid is never smaller than 1 x 1.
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

// 0x1A ends the file when it is the first byte of a line's text and is plain data anywhere else.
// The literals are split after "\x1A" because a hex escape takes in every hex digit that follows:
// "\x1Ab" would be one escape and not two characters.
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
        LoadCase{"SeparatorWithALineBreakNeverMatches", "a\r\nb\r\n", {{"a"}, {"b"}}, "\r\n"},
        // A CR or LF as the separator: the CRs go before the line is split, the LF ends it.
        LoadCase{
            "CrSeparatorIsDroppedWithTheCrs", "a\rb\r\nc\r\r\nd\n", {{"ab"}, {"c"}, {"d"}}, "\r"},
        LoadCase{"LfSeparatorEndsTheLine", "a|b\r\nc\n", {{"a|b"}, {"c"}}, "\n"},
        // A CR found only after some pieces: the whole line is read again without it.
        LoadCase{"CrAfterManySeparators",
                 "a|b|c|d|e|f|g|h|i|j|k|l|m|n|o|p|q\rr|s\r\nt\n",
                 {{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p",
                   "qr", "s"},
                  {"t", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""}}},
        LoadCase{"TextsAroundTheInlineLength",
                 "0123456789abcde|0123456789abcdef|0123456789abcdefg\r\n",
                 {{"0123456789abcde", "0123456789abcdef", "0123456789abcdefg"}}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(GridFileTest, UnreadableFileGivesOneCellWithoutFixedRowsOrColumns) {
    // One path that does not exist and one that is a folder must give the same grid.
    for (const fs::path& path : {dir_ / "missing.fdf", dir_}) {
        TmStrGrid g;
        Fill(g, {{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}});
        g.LoadFromFile(path, "|");
        EXPECT_EQ(g.RowCount(), 1) << path;
        EXPECT_EQ(g.ColCount(), 1) << path;
        EXPECT_EQ(g.FixedRows(), 0) << path;
        EXPECT_EQ(g.FixedCols(), 0) << path;
        // Shrinking to 1 x 1 hides the old cells without erasing them.
        EXPECT_EQ(g.Cells(1, 1), "e") << "the store keeps its texts";
    }
}

// What start meets as its table file when that is no regular file it can read: the load
// returns at once, names the cause and gives the 1 x 1 grid of an unreadable file.
struct LoadFailCase {
    const char* name;
    // Creates the obstacle at the path that the load is then given.
    std::function<void(const fs::path& file)> make;
    std::errc want;
    bool unprivileged = false;  // loads as nobody when the test runs as root

    friend void PrintTo(const LoadFailCase& c, std::ostream* os) { *os << c.name; }
};

class LoadFailure : public GridFileTest, public ::testing::WithParamInterface<LoadFailCase> {};

TEST_P(LoadFailure, ReturnsAtOnceWithTheCauseAndAnEmptyGrid) {
    const LoadFailCase& c = GetParam();
    // Root may read a file whatever its mode bits say, so the permission case means something only
    // under another user.
    const bool drop = c.unprivileged && ::geteuid() == 0;
    if (drop) {
        // The folder is handed over so that the child can still reach the file inside it after
        // dropping its rights.
        ASSERT_EQ(::chown(dir_.c_str(), kNobody, kNobody), 0);
    }
    c.make(File());
    // Taken after the obstacle is made, so the comparison at the end shows that loading itself
    // neither created nor changed anything in the folder.
    const auto before = Snapshot(dir_);
    // A child process is used because a pending alarm and a dropped user id would otherwise stay
    // with the remaining tests. Its checks report through msg and the return value.
    EXPECT_CHILD_OK(RunInChild([&](std::string& msg) {
        ::alarm(10);  // a load that blocks ends the child with SIGALRM
        // The order matters: groups first, then the group id, then the user id. Once setuid has
        // given up root, the other two calls would be refused.
        if (drop &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            msg = std::string("cannot drop to an unprivileged user: ") + std::strerror(errno);
            return kSkip;
        }
        TmStrGrid g;
        Fill(g, {{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}});
        std::error_code ec;
        g.LoadFromFile(File(), "|", &ec);
        // Compares the error code with a portable condition, so the category the loader uses may
        // differ as long as the two are equivalent.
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

// Two of the cases would hang a careless reader: a blocking open of a FIFO waits for a writer, and
// /dev/zero never reaches an end. Both must come back as not_supported.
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
                         // Mode 0200 lets the owner write and nobody read. It is refused both to
                         // an ordinary owner and to the user the child switches to.
                         ASSERT_EQ(::chmod(file.c_str(), 0200), 0);
                     },
                     std::errc::permission_denied, true},
        LoadFailCase{"SymbolicLinkLoop",
                     [](const fs::path& file) {
                         // The two links point at each other, so resolving either never reaches a
                         // file. A link may be created before its target exists, which is why the
                         // order of the calls is free.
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
    // With IN_NONBLOCK, reading an empty event queue fails at once; without it, the read below
    // would wait for ever in the very case the test hopes for.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watch is added after the FIFO exists and before the load, so the load's own open would
    // be the event it catches.
    ASSERT_GE(::inotify_add_watch(watch, File().c_str(), IN_OPEN), 0);
    TmStrGrid g;
    std::error_code ec;
    g.LoadFromFile(File(), "|", &ec);
    EXPECT_EQ(ec, std::errc::not_supported);
    // The kernel fills the buffer with inotify_event records, so it needs their alignment.
    alignas(inotify_event) char events[4096];
    EXPECT_EQ(::read(watch, events, sizeof events), -1) << "the FIFO was opened";
    ::close(watch);
}

TEST_F(GridFileTest, SingleLineLosesTheFixedRow) {
    TmStrGrid g;
    g.SetColCount(3);
    g.SetFixedCols(0);
    // The trailing separator yields a third, empty piece, so the line fills all three columns.
    // With a single row, the fixed row is dropped and the cursor moves from row 1 to row 0.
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
    // Three lines leave room for the fixed header row. Each ends in a separator, which is the
    // empty third cell, so saving gives back the same bytes.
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
    // The second line has a single piece: it replaces a1 and leaves b1 as it was. The width
    // becomes 2 from the first line.
    LoadBytes(g, "x|y\r\nz\r\n");
    EXPECT_EQ(Shown(g), (Table{{"x", "y"}, {"z", "b1"}}));
    EXPECT_EQ(g.Cells(2, 0), "c0") << "cells right of a line's last piece keep their text";
    EXPECT_EQ(g.Cells(3, 4), "d4") << "surplus rows stay in the store";
    EXPECT_EQ(g.Cells(7, 1), "outside the width");
    EXPECT_EQ(g.Cells(2147483647, 0), "last column");
    EXPECT_EQ(g.Cells(0, 2147483647), "last row");
    // Widening the grid again brings the rows that the load had hidden back into view.
    g.SetRowCount(5);
    g.SetColCount(4);
    EXPECT_EQ(Shown(g)[4], (std::vector<std::string>{"a4", "b4", "c4", "d4"}));
}

TEST_F(GridFileTest, EmptyPiecesBlankTheCellsTheyLandOn) {
    TmStrGrid g;
    Fill(g, {{"a0", "b0", "c0"}, {"a1", "b1", "c1"}});
    g.SetCells(200, 0, "far");
    g.SetCells(201, 1, "far too");
    // The first line has 2 + 199 = 201 separators and so 202 pieces, enough to reach and blank
    // column 200. The second has three, which blanks columns 1 and 2 but never gets to column 201.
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
    // The fifth line has 42 pieces, 40 empty ones, "z" and a last empty one, so it runs over the
    // far cell that prepare puts at column 34 of row 4. The others stop before the far cells of
    // their rows.
    const std::vector<std::string> lines = {
        "a|b|c|d|e|f", "|", "x||||", "||||||||||y", std::string(40, '|') + "z|", "q"};
    auto prepare = [](TmStrGrid& g) {
        for (int32_t r = 0; r < 8; ++r) {
            // Each cell of the 12 x 8 block gets a different number, so a text left in the wrong
            // place cannot pass for the right one.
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
    // The reference takes its width from the piece counts ModifyRow returns, here 42, and sets the
    // size after the rows are written.
    int32_t widest = 0;
    for (size_t r = 0; r < lines.size(); ++r)
        widest = std::max(widest, expected.ModifyRow(static_cast<int32_t>(r), lines[r], "|"));
    expected.SetRowCount(static_cast<int32_t>(lines.size()));
    expected.SetColCount(widest);
    EXPECT_EQ(loaded.RowCount(), expected.RowCount());
    EXPECT_EQ(loaded.ColCount(), expected.ColCount());
    // Goes one row past the prepared ones and beyond column 41, so stray writes outside the loaded
    // table show up too.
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
    // If the count were set just once at the end, the cut to 6 rows would leave the cursor on row
    // 5; row 2 is the trace of the earlier cut to 3.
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
    // The second cell's length cycles through 0 to 36, so the line ends fall at shifting distances
    // from the chunk edges.
    for (int i = 0; i < 100000; ++i)
        bytes += "r" + std::to_string(i) + "|" + std::string(i % 37, 'y') + "\r\n";
    TmStrGrid g;
    LoadBytes(g, bytes);
    ASSERT_EQ(g.RowCount(), 100001);
    EXPECT_EQ(g.Cells(0, 0).size(), big.size() - 1);
    EXPECT_EQ(g.Cells(1, 0), "end");
    // Steps of 997 share no factor with 37, so the 101 rows sampled cover every length of the
    // second cell.
    for (int i = 0; i < 100000; i += 997) {
        EXPECT_EQ(g.Cells(0, i + 1), "r" + std::to_string(i));
        EXPECT_EQ(g.Cells(1, i + 1), std::string(i % 37, 'y'));
    }
}

// The first line is 999999 separators, or a million empty pieces. The second ends in a separator
// and has one piece more, which makes the width 1000001.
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
            // The 252 bytes in all fill the 12 cells with 21 each, so every byte value is tried
            // once in a short cell.
            const size_t start = static_cast<size_t>(r * 3 + c) * 21;
            g.SetCells(c, r, all.substr(start, start < all.size() ? 21 : 0));
        }
    // The last cell is then overwritten with the whole string, so the bytes also pass together in
    // one long cell.
    g.SetCells(2, 3, all);
    const std::string first = SaveBytes(g);
    TmStrGrid back;
    back.LoadFromFile(File("out.fdf"), "|");
    EXPECT_EQ(Shown(back), Shown(g));
    EXPECT_EQ(SaveBytes(back), first);
}

TEST_F(GridFileTest, EndOfFileByteInsideACellRoundTrips) {
    TmStrGrid g;
    // No 0x1A stands at the start of a row here: the first column begins with "a" and "b", and the
    // others follow a separator. At the start of column 0 it would end the file on reading.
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

// Checks both directions: the texts shown after reading back, and the bytes of a second save.
// Equal bytes alone could hide a text that was split differently.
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

// The cells "a|b", "c>" and "<" hold parts of the separator "<|>", which is harmless because the
// joined lines match it nowhere else. The row of two empty cells is saved as ";" and so keeps its
// row; with a single column it would be an empty line and vanish.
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
    // A simple generator with a fixed start gives the same bytes on every platform; the unsigned
    // arithmetic wraps by definition.
    uint64_t state = 12345;
    std::string bytes;
    bool line_start = true;
    for (int i = 0; i < kSize; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Takes the top byte, because the low bits of such a generator repeat after short periods.
        const auto b = static_cast<unsigned char>(state >> 56);
        static const char kSpecial[] = {'\n', '\r', '|', '\x1A'};
        // Values below 24 become one of the four special bytes, about one byte in eleven; the rest
        // stand for themselves.
        char ch = (b < 24) ? kSpecial[b % 4] : static_cast<char>(b);
        if (ch == '\x1A' && line_start && i < kSize - 1000) ch = 'Z';
        // A CR leaves the flag as it is, because the loader drops it and a 0x1A after it would
        // still begin the line's text.
        if (ch != '\r') line_start = ch == '\n';
        bytes += ch;
    }
    TmStrGrid g;
    LoadBytes(g, bytes);
    // Proves that the read was not cut short: about 6 in 256 of the 3 MiB are LF, which makes some
    // 73000 lines.
    EXPECT_GT(g.RowCount(), 50000);
    const std::string first = SaveBytes(g);
    TmStrGrid back;
    back.LoadFromFile(File("out.fdf"), "|");
    EXPECT_EQ(Shown(back), Shown(g));
    // The second save is compared with the first and not with the garbage, since loading has
    // already dropped CRs and empty lines and saving pads each row to the full width.
    EXPECT_EQ(SaveBytes(back), first);
}

}  // namespace
}  // namespace velmora
