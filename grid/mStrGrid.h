#pragma once

// TmStrGrid: the keyed string grid. On top of TStringGrid it edits whole rows and columns,
// reads and writes delimited text files, sorts by keys (through TmStrList) and searches cells.
//
// Key properties are plain fields; they steer sorting and search only:
//   KeyType   how keys compare (soString, soStringCaseSensitive, soNumeric)
//   KeyPos    1-based start of the key text inside a cell
//   KeyLen    maximum length of the key text
//   UseFixed  whether fixed rows and columns take part (hfNot, hfSmart, hfYes)
//   SearchSubstring  search by substring of the whole cell instead of by key
//
// Example (separator "|"):
//   g.ModifyRow(0, "a||b", "|")  // -> 3: row 0 holds "a", "", "b"; cells from 3 on keep theirs
//   g.ModifyRow(0, "a|b", "")    // -> 1: an empty separator never matches, cell 0 is "a|b"
//
// A KeyLen (or KeyPos) below 1 is taken as 1 by the sorts, which key through TmStrList, but
// the exact search reads an empty key for a KeyLen below 1:
//   KeyLen 0, UseFixed hfYes, column "ba", "ab": SortCol -> "ab", "ba" (a one-character key)
//   KeyLen 0: FindFirst("a", ...)               -> false (every key is "")
//   KeyLen 0: FindFirst("", ...)                -> true on the first cell of the area
//
// A file does not always read back into the cells it was written from:
//   one column, rows "a", "", "b"  -> SaveToFile -> "a\r\n\r\nb\r\n"
//                                  -> LoadFromFile -> rows "a", "b" (empty lines are skipped)
// and a cell holding the separator, CR or LF, or a cell 0 that begins with 0x1A (which ends
// the file when it begins a line), reads back otherwise too.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "grid/strgrid.h"
#include "grid/types.h"

namespace velmora {

class TmStrGrid : public TStringGrid {
public:
    // The base grid's construction state (5 x 5, one fixed row and column) with KeyType
    // soString, KeyPos 1, KeyLen 2147483647, UseFixed hfNot, SearchSubstring false.
    TmStrGrid();

    TMSortType KeyType() const { return key_type_; }
    void SetKeyType(TMSortType v) { key_type_ = v; }
    int32_t KeyPos() const { return key_pos_; }
    void SetKeyPos(int32_t v) { key_pos_ = v; }
    int32_t KeyLen() const { return key_len_; }
    void SetKeyLen(int32_t v) { key_len_ = v; }
    HandleFixed UseFixed() const { return use_fixed_; }
    void SetUseFixed(HandleFixed v) { use_fixed_ = v; }
    bool SearchSubstring() const { return search_substring_; }
    void SetSearchSubstring(bool v) { search_substring_ = v; }

    // --- Row and column editing -------------------------------------------------------------

    // Splits Text at every occurrence of Separator and writes the pieces into cells 0, 1, 2, ...
    // of row ARow; returns the number of pieces. ColCount does not change (pieces beyond it stay
    // stored); cells after the last piece keep their text. An empty Separator never matches, so
    // the whole Text goes to cell 0 and the result is 1.
    int32_t ModifyRow(int32_t ARow, std::string_view Text, std::string_view Separator);
    // The same down column ACol, rows 0, 1, 2, ...
    int32_t ModifyCol(int32_t ACol, std::string_view Text, std::string_view Separator);
    // RowCount + 1, then ModifyRow of the new last row. ColCount does not change.
    void AddRow(std::string_view Text, char Separator);
    // ColCount + 1, then ModifyCol of the new last column. RowCount does not change.
    void AddCol(std::string_view Text, char Separator);

    // Inserts Count blank rows at Index (0..RowCount); rows from Index move down. Cells at
    // column ColCount or beyond stay at their row, except that every cell of row Index is
    // blanked. Count 0 blanks row Index and changes no size. Throws std::out_of_range for an
    // Index outside 0..RowCount, a negative Count, or a RowCount beyond 2147483647.
    void InsertRows(int32_t Index, int32_t Count);
    // The same for columns; only rows 0..RowCount-1 of column Index are blanked.
    void InsertCols(int32_t Index, int32_t Count);
    // Removes min(Count, RowCount - Index) rows from Index (0..RowCount-1); the rows below move
    // up and the last ones are filled from the rows beyond the end (whatever the store holds
    // there). Count 0 changes nothing. RowCount shrinks under SetRowCount's rules. Throws
    // std::out_of_range for an Index outside 0..RowCount-1 or a negative Count.
    void DeleteRows(int32_t Index, int32_t Count);
    void DeleteCols(int32_t Index, int32_t Count);

    // --- Delimited text files ---------------------------------------------------------------

    // Writes rows 0..RowCount-1, each as its ColCount cells joined by Separator and ended by
    // CR LF. The file is replaced atomically: a temporary beside it is written, synced and
    // renamed over it. Returns true when FileName now holds the whole table; on any failure the
    // old file is left exactly as it was, no temporary remains, and Error (when given) receives
    // the cause (std::errc::permission_denied, no_space_on_device, file_too_large,
    // read_only_file_system, ...). Only a regular file the saver may write is replaced, as
    // AtomicFileWriter (grid/atomicfile.h) lists: a folder gives is_a_directory, a FIFO or
    // device not_supported, a link loop too_many_symbolic_link_levels, a read-only file,
    // another user's file or a link planted in a world-writable folder permission_denied.
    bool SaveToFile(const std::filesystem::path& FileName, std::string_view Separator,
                    std::error_code* Error = nullptr) const;
    // Reads the file line by line into rows 0, 1, ... (empty lines skipped) through ModifyRow,
    // then sets RowCount to the number of lines read and ColCount to the widest line. Line ends
    // are LF or CR LF; a lone CR is dropped; 0x1A at the start of a line ends the file. Never
    // throws: an unreadable file reads as an empty one (a 1 x 1 grid without fixed cells), and
    // anything that is not a regular file (a FIFO, a device, a folder) is not read at all and
    // never blocks.
    //
    // Error, when given, is cleared when the whole file was read and otherwise receives why it
    // was not: no_such_file_or_directory, permission_denied, is_a_directory, not_supported (a
    // FIFO, device or socket, which is not even opened), not_enough_memory, the error of the
    // failed read (io_error, ...), or any other error of the open as it is (such as
    // too_many_symbolic_link_levels for a link loop).
    void LoadFromFile(const std::filesystem::path& FileName, std::string_view Separator,
                      std::error_code* Error = nullptr);

    // --- Sorting (ascending, by keys as TmStrList compares them) -----------------------------

    // Sorts the cells of row ARow (of column ACol), from the start column (row) that UseFixed
    // gives; empty cells come back as a single blank " ".
    void SortRow(int32_t ARow);
    void SortCol(int32_t ACol);
    // Sorts the cells of every row (every column) on its own.
    void SortAllRows();
    void SortAllCols();
    // Reorders whole rows by the keys in column ACol (whole columns by the keys in row ARow);
    // equal keys may change their relative order, as the list's quicksort gives.
    // SortRow, SortCol and these two throw std::out_of_range for an index outside the grid.
    void SortCompleteRows(int32_t ACol);
    void SortCompleteColumns(int32_t ARow);

    // --- Search -------------------------------------------------------------------------------

    // A search walks an area fixed when it starts: FindFirst the whole grid (fixed cells as
    // UseFixed says), FindFirstInRow one row and FindFirstInCol one column (also beyond the
    // current size). FindNext tests the cells after the last hit in the same order until the
    // area ends, then keeps returning false. Each returns true with the found cell's
    // coordinates, or false with -1, -1. A negative ARow or ACol finds nothing and ends the
    // search.
    bool FindFirst(std::string_view Text, bool RowWise, int32_t& FoundCol, int32_t& FoundRow);
    bool FindFirstInRow(std::string_view Text, int32_t ARow, int32_t& FoundCol, int32_t& FoundRow);
    bool FindFirstInCol(std::string_view Text, int32_t ACol, int32_t& FoundCol, int32_t& FoundRow);
    bool FindNext(int32_t& FoundCol, int32_t& FoundRow);

private:
    TMSortType key_type_ = soString;
    int32_t key_pos_ = 1;
    int32_t key_len_ = kMaxKeyLen;
    HandleFixed use_fixed_ = hfNot;

    // Search state, kept between FindFirst* and FindNext.
    std::string search_text_;
    int32_t start_row_ = 0;
    int32_t start_col_ = 0;
    int32_t cur_row_ = 0;
    int32_t cur_col_ = 0;
    int32_t end_row_ = 0;
    int32_t end_col_ = 0;
    bool search_row_wise_ = false;
    bool search_more_ = false;

    bool search_substring_ = false;
};

}  // namespace velmora
