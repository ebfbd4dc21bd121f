// Arbitrary bytes through LoadFromFile, SaveToFile, LoadFromFile, SaveToFile: the two saves
// must be byte-identical, and the first load must leave the grid exactly as the line rules
// applied through ModifyRow one line at a time would.
//
// Input: byte 0 picks the separator, byte 1 the starting grid (bits 0-1: ColCount - 1,
// bits 2-3: RowCount - 1, bit 4: one fixed row, bit 5: one fixed column, bit 6: cells written
// beforehand, inside and far outside the size); the rest is the file.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "grid/mStrGrid.h"

namespace {

namespace fs = std::filesystem;

// A CR or an LF alone never splits a line (the reader takes them first), yet each must read
// and save back the same.
constexpr std::string_view kSeparators[] = {"|",  ";",   "||",   "",   "\t", "ab",
                                            "aa", "|;|", "\r\n", "\r", "\n"};

// A folder of this process's own, removed when the fuzzer exits.
class ScratchFolder {
public:
    ScratchFolder() {
        const fs::path base =
            fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        path_ = base / ("velmora-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(path_);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

const fs::path& Folder() {
    static const ScratchFolder folder;
    return folder.path();
}

void Write(const fs::path& path, std::string_view bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        std::abort();
    if (std::fclose(f) != 0) std::abort();
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Prepare(velmora::TmStrGrid& g, uint8_t shape) {
    g.SetColCount(1 + (shape & 3));
    g.SetRowCount(1 + ((shape >> 2) & 3));
    g.SetFixedRows((shape & 0x10) != 0 && g.RowCount() > 1 ? 1 : 0);
    g.SetFixedCols((shape & 0x20) != 0 && g.ColCount() > 1 ? 1 : 0);
    if ((shape & 0x40) != 0) {
        for (int32_t r = 0; r < 6; ++r)
            for (int32_t c = 0; c < 6; ++c)
                g.SetCells(c, r, std::string(1, static_cast<char>('a' + c + r)));
        g.SetCells(300, 1, "far");
        g.SetCells(2147483647, 2, "last column");
        g.SetCells(1, 9000, "far row");
    }
}

// The line rules applied byte by byte, each line through ModifyRow.
void ReferenceLoad(velmora::TmStrGrid& g, std::string_view bytes, std::string_view sep) {
    int32_t row = -1;
    int32_t widest = 0;
    std::string line;
    size_t i = 0;
    while (i < bytes.size()) {
        line.clear();
        for (; i < bytes.size() && bytes[i] != '\n'; ++i)
            if (bytes[i] != '\r') line += bytes[i];
        ++i;  // past the LF
        if (line.empty()) continue;
        if (line[0] == '\x1A') break;
        ++row;
        if (row > g.FixedRows()) g.SetRowCount(row + 1);
        widest = std::max(widest, g.ModifyRow(row, line, sep));
    }
    g.SetRowCount(row + 1);
    g.SetColCount(widest);
}

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "loadsave_fuzz: %s\n", what);
        std::abort();
    }
}

void Compare(const velmora::TmStrGrid& a, const velmora::TmStrGrid& b) {
    Check(a.RowCount() == b.RowCount() && a.ColCount() == b.ColCount(), "sizes differ");
    Check(a.FixedRows() == b.FixedRows() && a.FixedCols() == b.FixedCols(), "fixed counts differ");
    Check(a.Row() == b.Row() && a.Col() == b.Col(), "cursors differ");
    // Every shown cell and a margin around them, within a budget for very wide inputs.
    const int32_t rows = std::min(a.RowCount() + 8, 1 << 12);
    const int32_t cols = std::min(a.ColCount() + 8, (1 << 16) / rows + 8);
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < cols; ++c) Check(a.Cells(c, r) == b.Cells(c, r), "cells differ");
    for (const auto& [c, r] : {std::pair{300, 1}, {2147483647, 2}, {1, 9000}})
        Check(a.Cells(c, r) == b.Cells(c, r), "far cells differ");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const std::string_view sep = kSeparators[data[0] % std::size(kSeparators)];
    const uint8_t shape = data[1];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);

    const fs::path in = Folder() / "in.fdf";
    const fs::path first = Folder() / "first.fdf";
    const fs::path second = Folder() / "second.fdf";
    Write(in, bytes);

    velmora::TmStrGrid loaded;
    Prepare(loaded, shape);
    loaded.LoadFromFile(in, sep);
    velmora::TmStrGrid reference;
    Prepare(reference, shape);
    ReferenceLoad(reference, bytes, sep);
    Compare(loaded, reference);

    Check(loaded.SaveToFile(first, sep), "first save failed");
    velmora::TmStrGrid again;
    Prepare(again, shape);
    again.LoadFromFile(first, sep);
    Check(again.SaveToFile(second, sep), "second save failed");
    Check(Read(first) == Read(second), "the second save differs from the first");
    return 0;
}
