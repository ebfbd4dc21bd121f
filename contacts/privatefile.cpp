/*
 * Loads "|" tables into a grid and writes them back through an atomic writer, where a failed open
 * is remembered until Commit reports it.
 */
#include "contacts/privatefile.h"

namespace velmora {

TableFileRead ReadTableFile(const std::filesystem::path& path, TmStrGrid& grid) {
    std::error_code error;
    grid.LoadFromFile(path, "|", &error);
    TableFileRead read;
    read.error = error;
    if (!error) {
        read.status = TableFileRead::kRead;
    } else if (error == std::errc::no_such_file_or_directory) {
        // Kept apart from other errors because a missing file has nothing to lose when a save
        // replaces it.
        read.status = TableFileRead::kMissing;
    } else {
        read.status = TableFileRead::kUnreadable;
    }
    return read;
}

PrivateTableWriter::PrivateTableWriter(const std::filesystem::path& path) : writer_(path) {
    // Set before Open so that the mode is known when the file is made.
    writer_.SetMode(0600);
    open_ = writer_.Open();
}

void PrivateTableWriter::AddRow(std::initializer_list<std::string_view> cells) {
    // After a failed open rows are dropped silently; Commit then returns false with the writer's
    // error.
    if (!open_) return;
    bool first = true;
    for (const std::string_view cell : cells) {
        if (!first) writer_.Append('|');
        writer_.Append(cell);
        first = false;
    }
    writer_.Append("\r\n");
}

bool PrivateTableWriter::Commit(std::error_code* error) {
    const bool ok = open_ && writer_.Commit();
    if (error != nullptr) *error = ok ? std::error_code() : writer_.Error();
    return ok;
}

}  // namespace velmora
