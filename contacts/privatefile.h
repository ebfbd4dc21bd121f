#pragma once

// The small personal tables the contacts page keeps beside dat.fdf (contacts.fdf, texts.fdf):
// read by the rules dat.fdf is read by (TmStrGrid::LoadFromFile with "|": CR LF or LF lines,
// empty lines skipped, 0x1A at a line's start ends the file), and written atomically, as rows
// of cells joined by "|" and ended by CR LF, with mode 0600 whatever the umask, since they hold
// personal data:
//
//   PrivateTableWriter w(path);
//   w.AddRow({"Имя", "Номер", "Заметка", ""});     // "Имя|Номер|Заметка|\r\n" (Windows-1251)
//   w.Commit(&error);                              // -rw------- path

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "grid/atomicfile.h"
#include "grid/mStrGrid.h"

namespace velmora {

// How a table file was found when it was read.
struct TableFileRead {
    enum Status {
        kRead,        // read whole
        kMissing,     // not there (also a dangling symbolic link): nothing to lose
        kUnreadable,  // there, but not read: never replace it without the user's word
    };
    Status status = kMissing;
    std::error_code error;  // why not, for kUnreadable (and kMissing)
};

// What a table file's load found, beyond whether it was read: the rows that were there but
// are not taken (a later save would drop them, so the caller should not replace the file
// without the user's word while any are listed).
struct TableLoad {
    TableFileRead file;
    struct Dropped {
        int32_t line = 0;  // 1-based line of the file (empty lines not counted)
        std::u16string why;
    };
    std::vector<Dropped> dropped;

    // Read whole, or not there at all: saving over it loses nothing.
    bool Complete() const { return file.status != TableFileRead::kUnreadable && dropped.empty(); }
};

// Loads path into grid (which LoadFromFile sizes by the file).
TableFileRead ReadTableFile(const std::filesystem::path& path, TmStrGrid& grid);

class PrivateTableWriter {
public:
    explicit PrivateTableWriter(const std::filesystem::path& path);

    // Cells are Windows-1251 bytes, none holding "|", CR or LF (the caller's rule).
    void AddRow(std::initializer_list<std::string_view> cells);

    // True when path now holds every row; else the old file is as it was and error (when
    // given) says why.
    bool Commit(std::error_code* error);

private:
    AtomicFileWriter writer_;
    bool open_ = false;
};

}  // namespace velmora
